// The status texts of the open and play states, and what each open state
// does besides its text; a failed open says so; a later state's text is not
// written over by the handler of an earlier one.
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/StateReporting.h"
#include "ui/MainWindow.h"

class TestStateReporting : public QObject {
    Q_OBJECT
private slots:
    void openStateTable_data();
    void openStateTable();
    void playStateTable_data();
    void playStateTable();
    void playlistChangingReleasesNetworkObject();
    void otherOpenStatesKeepNetworkObject();
    void pendingEventsRunInsideHandler();
    void laterStateInsideHandlerKeepsItsText_data();
    void laterStateInsideHandlerKeepsItsText();
    void failedOpenSaysSo_data();
    void failedOpenSaysSo();
};

namespace {
void addOpenStateRows()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("caption");
    const QList<QPair<int, const char *>> rows = {
        {0, "不确定的状态"},
        {1, "新的播放列表已被加载"},
        {2, "正在定位播放列表"},
        {3, "正在连接服务器上的播放列表"},
        {4, "正在加载播放列表"},
        {5, "正在打开播放列表"},
        {6, "播放列表处于打开状态"},
        {7, "播放列表被改变"},
        {8, "新的媒体文件已被加载"},
        {9, "正在定位媒体文件"},
        {10, "正在连接服务器上的媒体文件"},
        {11, "正在加载媒体"},
        {12, "正在打开媒体文件"},
        {13, "媒体已被打开"},
        {14, "开始获取编码器"},
        {15, "结束编码器获取"},
        {20, "正在等待媒体文件"},
        {21, "正在打开一个未知类型的URL"},
    };
    for (const auto &row : rows)
        QTest::addRow("%d", row.first) << row.first << QStringLiteral(" ") + QString::fromUtf8(row.second);
    // Values without a row leave a single blank.
    for (int v : {-1, 16, 17, 18, 19, 22, 1000})
        QTest::addRow("%d (no row)", v) << v << QStringLiteral(" ");
}
} // namespace

void TestStateReporting::openStateTable_data()
{
    addOpenStateRows();
}

void TestStateReporting::openStateTable()
{
    QFETCH(int, state);
    QFETCH(QString, caption);
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    w->标签_状态->setText(QStringLiteral("before"));
    w->标签_时间->setText(QStringLiteral("12:34"));
    w->进度滑块条->setMaximum(77);
    w->进度滑块条->setValue(33);
    ReportOpenState(state);
    QCOMPARE(w->标签_状态->text(), caption);
    // No open state touches the time label, the slider or the clocks.
    QCOMPARE(w->标签_时间->text(), QStringLiteral("12:34"));
    QCOMPARE(w->进度滑块条->maximum(), 77);
    QCOMPARE(w->进度滑块条->value(), 33);
    QVERIFY(!w->实时时钟->isActive());
    QVERIFY(!w->缓冲时钟->isActive());
    QVERIFY(!w->播放时钟->isActive());
}

void TestStateReporting::playStateTable_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    const QList<QPair<int, const char *>> rows = {
        {0, "未知状态"},
        {1, "播放结束"},
        {2, "播放暂停"},
        {3, "正在播放"},
        {4, "正在向前搜索流媒体"},
        {5, "正在向后搜索流媒体"},
        {6, "正在缓冲 "},
        {7, "等待加载流媒体"},
        {8, "播放结束"},
        {9, "准备加载新的媒体"},
        {10, "准备就绪"},
        {11, "正在尝试重新连接流媒体数据"},
    };
    for (const auto &row : rows)
        QTest::addRow("%d", row.first) << row.first << QString::fromUtf8(row.second);
    for (int v : {-1, 12, 13})
        QTest::addRow("%d (no row)", v) << v << QString();
}

void TestStateReporting::playStateTable()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    const QString t = PlayStateText(state);
    QCOMPARE(t, text);
    QCOMPARE(t.isNull(), text.isNull());
    // Byte for byte as UTF-8.
    QCOMPARE(t.toUtf8(), text.toUtf8());
}

void TestStateReporting::playlistChangingReleasesNetworkObject()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    State.PlayerNetwork = w->播放器->network();
    std::weak_ptr<PlayerNetworkObject> held = State.PlayerNetwork;
    ReportOpenState(1);
    QVERIFY(!State.PlayerNetwork);
    QVERIFY(held.expired());
    // Releasing an empty cell does nothing.
    ReportOpenState(1);
    QVERIFY(!State.PlayerNetwork);
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 新的播放列表已被加载"));
}

void TestStateReporting::otherOpenStatesKeepNetworkObject()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    State.PlayerNetwork = w->播放器->network();
    const auto held = State.PlayerNetwork;
    for (int s : {0, 2, 7, 8, 13, 21, 22})
        ReportOpenState(s);
    QCOMPARE(State.PlayerNetwork, held);
}

void TestStateReporting::pendingEventsRunInsideHandler()
{
    // Work queued before the handler runs inside it, before its own write:
    // the handler's text is the last one.
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    bool ran = false;
    QTimer::singleShot(0, w, [&] {
        ran = true;
        w->标签_状态->setText(QStringLiteral("nested"));
    });
    ReportOpenState(13);
    QVERIFY(ran);
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 媒体已被打开"));
}

void TestStateReporting::laterStateInsideHandlerKeepsItsText_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::newRow("open inside changing") << int(wmposMediaChanging) << int(wmposMediaOpen);
    QTest::newRow("changing inside open") << int(wmposMediaOpen) << int(wmposMediaChanging);
    QTest::newRow("no row inside a row") << int(wmposMediaLocating) << 22;
}

void TestStateReporting::laterStateInsideHandlerKeepsItsText()
{
    // A notification handled while another handler processes events is the
    // later state: the status line ends on its text.
    QFETCH(int, outer);
    QFETCH(int, inner);
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    bool ran = false;
    QTimer::singleShot(0, w, [&] {
        ran = true;
        ReportOpenState(inner);
    });
    ReportOpenState(outer);
    QVERIFY(ran);
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" ") + OpenStateText(inner));
    // The next state is written as ever.
    ReportOpenState(outer);
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" ") + OpenStateText(outer));
}

void TestStateReporting::failedOpenSaysSo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("playingBefore");
    for (const char *kind : {"damaged", "not media", "missing playlist row", "refused address"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    // The play clock of the media before would empty the line 5 s after it
    // started playing.
    QTest::newRow("damaged, while playing") << QStringLiteral("damaged") << true;
}

void TestStateReporting::failedOpenSaysSo()
{
    QFETCH(QString, kind);
    QFETCH(bool, playingBefore);
    const QString failed = QStringLiteral(" 无法打开媒体文件");
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    const QString dir = fixture.runDir() + QStringLiteral("/media/");
    QDir().mkpath(dir);
    MediaFixtures::WavSpec tone;
    tone.seconds = 30;
    const QString good = dir + QStringLiteral("good.wav");
    QVERIFY(MediaFixtures::writeWav(good, tone));
    StatusRecorder rec(w);
    if (playingBefore) {
        OpenMedia(good);
        QVERIFY(rec.waitForPlayState(wmppsPlaying, 20000));
        QVERIFY(w->播放时钟->isActive());
    }

    QString address;
    if (kind == QLatin1String("damaged")) {
        address = dir + QStringLiteral("cut.wav");
        QVERIFY(MediaFixtures::writeBytes(address, MediaFixtures::wav(tone).left(30)));
        OpenMedia(address);
    } else if (kind == QLatin1String("not media")) {
        address = dir + QStringLiteral("page.mp4");
        QVERIFY(MediaFixtures::writeBytes(address, QByteArray("<html><body>not a film</body></html>\n").repeated(50)));
        OpenMedia(address);
    } else if (kind == QLatin1String("missing playlist row")) {
        // A double-click in the playlist starts the row without a look.
        address = dir + QStringLiteral("gone.wav");
        StartPlayback(address);
    } else {
        address = QStringLiteral("http://127.0.0.1:%1/x.wav").arg(TestHttpServer::closedPort());
        OpenMedia(address);
    }
    QCOMPARE(w->播放器->URL(), address);
    QVERIFY(QTest::qWaitFor(
        [&] { return w->播放器->openState() == wmposPlaylistOpenNoMedia && w->播放器->playState() == wmppsReady; },
        20000));
    QTRY_COMPARE_WITH_TIMEOUT(w->标签_状态->text(), failed, 5000);
    // The states, the slider and the history are those of the failure.
    QCOMPARE(w->进度滑块条->maximum(), 100);
    QCOMPARE(w->进度滑块条->value(), 0);
    QVERIFY(fixture.readConfig().contains(address.toUtf8()));
    // It stays until the user acts again.
    QTest::qWait(playingBefore ? 5500 : 800);
    QCOMPARE(w->标签_状态->text(), failed);

    rec.clear();
    OpenMedia(good);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 20000));
    QTRY_COMPARE_WITH_TIMEOUT(w->标签_状态->text(), QStringLiteral(" 正在播放"), 5000);
}

QTEST_MAIN(TestStateReporting)
#include "tst_statereporting.moc"
