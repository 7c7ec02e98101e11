/*
 * Writes short test WAVs and drops them on the program window; ListedProgram starts the program
 * with the given config and keeps its playlist tree so drop can count the rows it adds.
 */
#include "ListedProgram.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include "MediaFixtures.h"
#include "PlaylistDrop.h"
#include "ui/MainWindow.h"

QStringList WriteWavs(const QString &dir, const QStringList &names, int seconds)
{
    QDir().mkpath(dir);
    QStringList paths;
    for (const QString &name : names) {
        MediaFixtures::WavSpec spec;
        spec.seconds = seconds;
        const QString path = dir + QLatin1Char('/') + name;
        // A file that cannot be written is left out, so the result can be shorter than names.
        if (MediaFixtures::writeWav(path, spec))
            paths << path;
    }
    return paths;
}

QList<QUrl> FileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

ListedProgram::ListedProgram(const QByteArray &config)
{
    f.writeConfig(config);
    w = f.start();
    list = w->超级列表框1;
}

QStringList ListedProgram::drop(const QString &folder, const QStringList &names, int seconds)
{
    const int before = list->topLevelItemCount();
    const QStringList paths = WriteWavs(f.runDir() + QLatin1Char('/') + folder, names, seconds);
    // A missing file, a refused drop or rows that do not all arrive within qWaitFor's default wait
    // give an empty list.
    if (paths.size() != names.size() || !dropOnWindow(w, FileUrls(paths))
        || !QTest::qWaitFor([&] { return list->topLevelItemCount() == before + paths.size(); }))
        return {};
    return paths;
}
