// Media that cannot be opened reads as a failure, never as its end, whatever
// the engine reports; the status line's tooltip says why in the user's words,
// until the next open; the engine's messages and the reason reach the log.
// Through the real program, the real engine, files and HTTP servers of the
// test's own.
#include <QLabel>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "platform/Logging.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "ui/MainWindow.h"

namespace {

constexpr int kTimeout = 30000;
const QString kFailedStatus = QStringLiteral(" 无法打开媒体文件");
const QString kEndedStatus = QStringLiteral(" 播放结束");

// Four seconds of video and sound in an MP4 with its index at the end (as
// made without moving it to the front), large enough that a client reading
// from the start cannot reach the index without seeking.
QByteArray indexAtEndMp4(const QString &dir)
{
    const QString path = dir + QStringLiteral("/index-at-end.mp4");
    QString output;
    if (!MediaFixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
                                      "sine=frequency=440:sample_rate=22050:duration=4", "-c:v", "mpeg4", "-q:v", "1",
                                      "-c:a", "aac", "-threads", "1", "-shortest", path},
            &output)) {
        qWarning().noquote() << output;
        return {};
    }
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString statusOf(MainWindow *w)
{
    return w->标签_状态->text();
}

// Messages written while it lives, with their categories.
class LogCapture {
public:
    LogCapture()
    {
        s_capture = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_capture = nullptr;
    }
    bool has(const char *category, QtMsgType type, const QString &part) const
    {
        for (const Entry &e : m_entries)
            if (e.category == category && e.type == type && e.text.contains(part))
                return true;
        return false;
    }
    QString all() const
    {
        QStringList lines;
        for (const Entry &e : m_entries)
            lines << QString::fromUtf8(e.category) + QStringLiteral(": ") + e.text;
        return lines.join(QLatin1Char('\n'));
    }

private:
    struct Entry {
        QByteArray category;
        QtMsgType type;
        QString text;
    };
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_capture)
            s_capture->m_entries.append({QByteArray(context.category ? context.category : ""), type, text});
    }
    static inline LogCapture *s_capture = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Entry> m_entries;
};

} // namespace

class TestOpenFailures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void indexOutOfReachIsAFailure();
    void indexWithinReachStillEnds();
    void reasonInTooltip_data();
    void reasonInTooltip();
    void engineMessagesReachTheLog();

private:
    QTemporaryDir m_dir;
    QByteArray m_mp4;
};

void TestOpenFailures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_mp4 = indexAtEndMp4(m_dir.path());
    QVERIFY2(m_mp4.size() > 150 * 1024, "ffmpeg is needed to make the MP4 (the Debian package of that name)");
}

void TestOpenFailures::indexOutOfReachIsAFailure()
{
    // A server that cannot seek gives the file only from its start: the
    // engine loads it, reads nothing playable and reaches its end. That is a
    // failure to open, not the end of something played.
    // The engine reports the end of this media in batches whose order
    // varies (the end may come before its duration and position): the end
    // is judged once the batch is drained.
    TestHttpServer server;
    QVERIFY(server.start());
    server.serveUnseekable(QStringLiteral("film.mp4"), m_mp4, "video/mp4");
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder recorder(w);
    StartPlayback(server.url(QStringLiteral("film.mp4")), NoHistoryTag);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(w), kFailedStatus, kTimeout);
    QVERIFY2(!recorder.sawPlayState(wmppsMediaEnded), qPrintable(recorder.statusTexts().join(u'|')));
    QVERIFY(!recorder.statusTexts().contains(kEndedStatus));
    QCOMPARE(w->播放器->lastFailure().kind, PlayerFailure::Kind::NotSeekable);
    QCOMPARE(w->标签_状态->toolTip(), QStringLiteral("服务器不支持跳转读取，无法播放此文件"));
    // The clocks its short Playing started are stopped with the failure.
    QTest::qWait(1500);
    QCOMPARE(statusOf(w), kFailedStatus);
    QVERIFY(server.requestCount(QStringLiteral("film.mp4")) >= 1);
}

void TestOpenFailures::indexWithinReachStillEnds()
{
    // The same bytes from a server that seeks play to their end as before.
    TestHttpServer server;
    QVERIFY(server.start());
    server.serve(QStringLiteral("film.mp4"), m_mp4, "video/mp4");
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder recorder(w);
    StartPlayback(server.url(QStringLiteral("film.mp4")), NoHistoryTag);
    QVERIFY(recorder.waitForPlayState(wmppsMediaEnded, kTimeout));
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(w), kEndedStatus, kTimeout);
    QVERIFY(!recorder.statusTexts().contains(kFailedStatus));
    QCOMPARE(w->播放器->lastFailure().kind, PlayerFailure::Kind::None);
    QCOMPARE(w->标签_状态->toolTip(), QString());
}

void TestOpenFailures::reasonInTooltip_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("missing file") << "missing"
                                  << "找不到文件";
    QTest::newRow("no media in any format") << "garbage"
                                            << "无法识别的格式";
    QTest::newRow("a closed port") << "refused"
                                   << "无法连接服务器";
    QTest::newRow("an HTTP error status") << "404"
                                          << "服务器返回错误";
}

void TestOpenFailures::reasonInTooltip()
{
    QFETCH(QString, what);
    QFETCH(QString, tooltip);
    TestHttpServer server;
    QVERIFY(server.start());
    QString address;
    if (what == QLatin1String("missing")) {
        address = m_dir.filePath(QStringLiteral("not-there.wav"));
    } else if (what == QLatin1String("garbage")) {
        address = m_dir.filePath(QStringLiteral("garbage.mp3"));
        QByteArray bytes;
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 7919) % 251);
        QVERIFY(MediaFixtures::writeBytes(address, bytes));
    } else if (what == QLatin1String("refused")) {
        address = QStringLiteral("http://127.0.0.1:%1/a.wav").arg(TestHttpServer::closedPort());
    } else {
        address = server.url(QStringLiteral("nothing-here.wav"));
    }
    const QString good = m_dir.filePath(QStringLiteral("good.wav"));
    MediaFixtures::WavSpec spec;
    spec.seconds = 3;
    QVERIFY(MediaFixtures::writeWav(good, spec));

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QCOMPARE(w->标签_状态->toolTip(), QString());
    StartPlayback(address, NoHistoryTag);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(w), kFailedStatus, kTimeout);
    QCOMPARE(w->标签_状态->toolTip(), tooltip);
    QVERIFY(!w->播放器->lastFailure().detail.isEmpty());

    // The next open clears it at once, and it stays clear while that plays.
    StartPlayback(good, NoHistoryTag);
    QCOMPARE(w->标签_状态->toolTip(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(w), QStringLiteral(" 正在播放"), kTimeout);
    QCOMPARE(w->标签_状态->toolTip(), QString());
    QCOMPARE(w->播放器->lastFailure().kind, PlayerFailure::Kind::None);
}

void TestOpenFailures::engineMessagesReachTheLog()
{
    // The engine's own message (why it could not open the file) and the
    // player's account of the failure are warnings of their categories.
    const QString missing = m_dir.filePath(QStringLiteral("gone.wav"));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    LogCapture log;
    StartPlayback(missing, NoHistoryTag);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(w), kFailedStatus, kTimeout);
    QVERIFY2(log.has("veko.engine", QtWarningMsg, QStringLiteral("No such file or directory")), qPrintable(log.all()));
    QVERIFY2(log.has("veko.player", QtWarningMsg, QStringLiteral("cannot open ") + missing), qPrintable(log.all()));
    // Debug detail stays off unless asked for.
    QVERIFY(!lcEngine().isDebugEnabled());
    QVERIFY(lcEngine().isWarningEnabled());
}

QTEST_MAIN(TestOpenFailures)
#include "tst_openfailures.moc"
