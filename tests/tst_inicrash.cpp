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
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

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

const QString LockName = QStringLiteral("Config.ini.veko-lock");

// Files beside Config.ini but the lock file a killed writer may leave: there
// is only ever one, and the next write takes it over.
QStringList allIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(LockName);
    return names;
}

// Files beside Config.ini other than itself and the locks; each must look
// like a temporary of the replacement (the file name, ".veko-" and six
// letters or digits).
QStringList othersIn(const QString &dir)
{
    QStringList names = allIn(dir);
    names.removeAll("Config.ini");
    return names;
}

// Starts the writer process with arguments; nullptr when it did not start.
std::unique_ptr<QProcess> startWriter(const QStringList &arguments)
{
    auto child = std::make_unique<QProcess>();
    child->setProgram(INI_WRITER_CHILD);
    child->setArguments(arguments);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start();
    if (!child->waitForStarted())
        return nullptr;
    return child;
}

// Every key PREFIXi of [Keys], i < count, holds "vi".
QString missingKey(const QByteArray &content, const QString &prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString key = prefix + QString::number(i);
        if (IniValueFromBytes(content, "Keys", key) != "v" + QString::number(i))
            return key;
    }
    return {};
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
    void concurrentWritersKeepEveryKey();
    void killedLockHolderDoesNotStopOthers();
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

// Two processes write 1,000 keys each into one file at the same time, while
// short-lived writers come and go (each one's first write clears leftovers
// beside the file): no write fails and no key is lost.
void TstIniCrash::concurrentWritersKeepEveryKey()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    QVERIFY(WriteIniValue(path, "Program", "Playerlist", "1"));

    constexpr int Keys = 1000;
    auto first = startWriter({"--keys", path, "a", QString::number(Keys)});
    auto second = startWriter({"--keys", path, "b", QString::number(Keys)});
    QVERIFY(first && second);
    QElapsedTimer clock;
    clock.start();
    int shortLived = 0;
    while (first->state() != QProcess::NotRunning || second->state() != QProcess::NotRunning) {
        QVERIFY2(clock.elapsed() < 90000, "the writers did not finish");
        auto brief = startWriter({"--keys", path, QString("s%1_").arg(shortLived), "1"});
        QVERIFY(brief);
        QVERIFY(brief->waitForFinished(30000));
        QCOMPARE(brief->exitStatus(), QProcess::NormalExit);
        QVERIFY2(brief->exitCode() == 0, qPrintable(QString("short-lived writer %1 failed").arg(shortLived)));
        ++shortLived;
        first->waitForFinished(0);
        second->waitForFinished(0);
    }
    for (QProcess *writer : {first.get(), second.get()}) {
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }
    qInfo("%d keys each in %lld ms beside %d short-lived writers", Keys, clock.elapsed(), shortLived);

    const QByteArray content = readBytes(path);
    QCOMPARE(missingKey(content, "a", Keys), QString());
    QCOMPARE(missingKey(content, "b", Keys), QString());
    for (int i = 0; i < shortLived; ++i)
        QCOMPARE(missingKey(content, QString("s%1_").arg(i), 1), QString());
    QCOMPARE(IniValueFromBytes(content, "Program", "Playerlist"), QString("1"));
    QCOMPARE(allIn(dir.path()), QStringList{"Config.ini"});
    QVERIFY(!QFileInfo::exists(dir.filePath(LockName)));
}

// A process killed with SIGKILL while it holds the file's lock leaves the
// lock file behind; a writer beside it takes the stale lock over and still
// finishes in time, with every key written.
void TstIniCrash::killedLockHolderDoesNotStopOthers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Config.ini");
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u", seed);
    QRandomGenerator random(seed);

    constexpr int Keys = 300;
    auto writer = startWriter({"--keys", path, "w", QString::number(Keys)});
    QVERIFY(writer);
    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    int staleLocksSeen = 0;
    while (writer->state() != QProcess::NotRunning) {
        QVERIFY2(clock.elapsed() < 60000, "the writer did not finish within its time");
        auto holder = startWriter({"--hold", path});
        QVERIFY(holder);
        if (!holder->waitForReadyRead(15000))
            break; // the writer finished meanwhile, or the holder never got its turn
        QThread::usleep(random.bounded(8000));
        holder->kill();
        QVERIFY(holder->waitForFinished(10000));
        QCOMPARE(holder->exitStatus(), QProcess::CrashExit);
        ++kills;
        staleLocksSeen += QFileInfo::exists(dir.filePath(LockName));
        writer->waitForFinished(0);
    }
    QVERIFY(writer->state() == QProcess::NotRunning || writer->waitForFinished(60000));
    qInfo("%d holders killed (%d left their lock file), the writer done in %lld ms", kills, staleLocksSeen,
        clock.elapsed());
    QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(writer->exitCode(), 0);
    QVERIFY(kills > 0);
    QCOMPARE(missingKey(readBytes(path), "w", Keys), QString());

    // A lock file of a killed holder is taken over by the next write, which
    // leaves nothing behind.
    auto last = startWriter({"--hold", path});
    QVERIFY(last && last->waitForReadyRead(15000));
    last->kill();
    QVERIFY(last->waitForFinished(10000));
    clock.restart();
    QVERIFY(WriteIniValue(path, "Program", "Playerlist", "0"));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(allIn(dir.path()), QStringList{"Config.ini"});
    QVERIFY(!QFileInfo::exists(dir.filePath(LockName)));
}

QTEST_GUILESS_MAIN(TstIniCrash)
#include "tst_inicrash.moc"
