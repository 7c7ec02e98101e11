// Crash safety of settings writes: a writer process (ini_writer_child) flips
// values of Config.ini in a loop and is killed with SIGKILL at random moments.
// After every kill the file must be whole: each key holds its old or its new
// value and every other byte is as before. Temporary files of the atomic
// replacement may be left by the killed write, but the next write removes
// them, so they never pile up.

#include "platform/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

struct Entry {
    QString section, key, a, b;
};

const QList<Entry> &entries()
{
    static const QList<Entry> list{
        {"Program", "Playerlist", "0", "1"},
        {"Program", "Openlist", QString::fromUtf8("/media/视频/电影"), "/home/user/" + QString(300, u'v')},
        {"Notelist", "1", "http://127.0.0.1:8080/live", QString::fromUtf8("/media/歌曲/") + QString(120, u'x')},
        {"Notelist", "5", "", "/last/line/without/line/end"},
    };
    return list;
}

// The whole file for the given values, in the order of entries().
QByteArray render(const QStringList &values)
{
    QByteArray filler;
    for (int i = 0; i < 1500; ++i)
        filler += "item" + QByteArray::number(i) + "=filler text that makes every write a long one\r\n";
    return "; settings of the crash test\r\n"
           "[Program]\r\n"
           "Playerlist = "
        + values[0].toUtf8()
        + "\r\n"
          "; the last folder\r\n"
          "Openlist="
        + values[1].toUtf8()
        + "\r\n"
          "\r\n"
          "[Filler]\r\n"
        + filler
        + "\r\n"
          "[Notelist]\r\n"
          "1="
        + values[2].toUtf8()
        + "\r\n"
          "5="
        + values[3].toUtf8();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Files beside Config.ini; each must look like a temporary of the
// replacement (the file name, ".veko-" and six letters or digits).
QStringList othersIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll("Config.ini");
    return names;
}

bool isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern("^Config\\.ini\\.veko-[A-Za-z0-9]{6}$");
    return pattern.match(name).hasMatch();
}

} // namespace

class TstIniCrash : public QObject {
    Q_OBJECT

private slots:
    void killedWriterLeavesAWholeFile();
};

void TstIniCrash::killedWriterLeavesAWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");

    QStringList initial;
    QStringList arguments{path};
    for (const Entry &e : entries()) {
        initial << e.a;
        arguments << e.section << e.key << e.a << e.b;
    }
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(render(initial)) > 0);
    }

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u", seed);
    QRandomGenerator random(seed);

    constexpr int Kills = 500;
    QElapsedTimer clock;
    clock.start();
    QSet<QByteArray> statesSeen;
    int readyChildren = 0;
    int allowedLeftovers = 0; // those of kills since the last child that wrote
    int mostLeftovers = 0;
    int kills = 0;
    for (; kills < Kills && clock.elapsed() < 45000; ++kills) {
        QProcess child;
        child.setProgram(INI_WRITER_CHILD);
        child.setArguments(arguments);
        child.start();
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        // Half of the kills wait for the first write, half may hit the start.
        if (kills % 2 == 0)
            QVERIFY2(child.waitForReadyRead(10000), "the writer did not report its first write");
        QThread::usleep(random.bounded(kills % 2 == 0 ? 3000 : 15000));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const bool wrote = child.readAllStandardOutput().contains("ready");
        readyChildren += wrote;
        allowedLeftovers = wrote ? 1 : allowedLeftovers + 1;

        QStringList values;
        for (const Entry &e : entries()) {
            const QString value = ReadIniValue(path, e.section, e.key);
            QVERIFY2(value == e.a || value == e.b,
                qPrintable(QString("kill %1: %2/%3 reads \"%4\"").arg(kills).arg(e.section, e.key, value)));
            values << value;
        }
        const QByteArray bytes = readBytes(path);
        QVERIFY2(bytes == render(values), qPrintable(QString("kill %1: other bytes changed").arg(kills)));
        statesSeen.insert(bytes);

        const QStringList others = othersIn(dir.path());
        for (const QString &name : others)
            QVERIFY2(isTemporaryName(name), qPrintable("unexpected file " + name));
        QVERIFY2(others.size() <= allowedLeftovers,
            qPrintable(QString("kill %1: %2 temporary files").arg(kills).arg(others.size())));
        mostLeftovers = qMax(mostLeftovers, int(others.size()));
    }
    qInfo("%d kills in %lld ms, %d after the first write, %lld file states, at most %d temporary files", kills,
        clock.elapsed(), readyChildren, qint64(statesSeen.size()), mostLeftovers);

    // The writers got somewhere: the file went through many states.
    QVERIFY(readyChildren > 0);
    QVERIFY(statesSeen.size() > 2);

    // The next write leaves nothing behind.
    QVERIFY(WriteIniValue(path, "Program", "Playerlist", "1"));
    QCOMPARE(othersIn(dir.path()), QStringList());
}

QTEST_GUILESS_MAIN(TstIniCrash)
#include "tst_inicrash.moc"
