#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>
#include <unistd.h>

#include "playback/GivenItems.h"

QStringList ArgumentTexts(int argc, char **argv)
{
    QStringList texts;
    for (int i = 0; i < argc; ++i) {
        QByteArray bytes(argv[i]);
        if (i == 0 || bytes.isValidUtf8()) {
            texts << QString::fromUtf8(bytes);
            continue;
        }
        if (!bytes.startsWith('/')) {
            char folder[4096];
            if (::getcwd(folder, sizeof folder))
                bytes = QByteArray(folder) + '/' + bytes;
        }
        texts << QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
    }
    return texts;
}

CommandLine ReadCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's own options are single-dash words ("-platform xcb"); the reader
    // runs before the window system takes them out, so it knows them too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *name :
        {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
            "session", "display", "geometry", "title", "name", "visual", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "nograb", "dograb", "sync", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.setApplicationDescription(QStringLiteral("Veko播放器：播放本地媒体文件和网络地址。"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("文件或地址"),
        QStringLiteral("要播放的文件、file:// 地址或网络地址；第一项立即播放，全部加入播放列表。"),
        QStringLiteral("[文件或地址...]"));

    CommandLine result;
    if (!parser.parse(arguments)) {
        QTextStream err(stderr);
        err << parser.errorText() << "\n\n" << parser.helpText();
        result.ExitCode = 2;
        return result;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        QTextStream(stdout) << parser.helpText();
        result.ExitCode = 0;
        return result;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion()
                            << '\n';
        result.ExitCode = 0;
        return result;
    }
    for (const QString &item : parser.positionalArguments()) {
        if (item.isEmpty())
            continue;
        // A relative path means this process's current folder, which the
        // player that may take the items over does not share.
        const QString path = LocalPathOfItem(item);
        result.Items.append(path.isEmpty() ? item : path);
    }
    return result;
}
