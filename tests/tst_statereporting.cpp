// The status texts of the open and play states, and what each open state
// does besides its text.
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "ProgramFixture.h"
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

QTEST_MAIN(TestStateReporting)
#include "tst_statereporting.moc"
