// The three clocks, the buffering read-out and seeking by a press on the
// position slider, without media.
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "ProgramFixture.h"
#include "platform/Timer.h"
#include "shell/ProgramState.h"
#include "status/Clocks.h"
#include "status/Seeking.h"
#include "ui/MainWindow.h"

class TestClocks : public QObject {
    Q_OBJECT
private slots:
    void clockOperations_data();
    void clockOperations();
    void clocksIdleAtStart();
    void clearPlayingNoticeEmptiesLabelOnce();
    void bufferingText_data();
    void bufferingText();
    void bufferingTickTakesFreshNetworkObject();
    void playPositionWithoutMedia();
    void seekTarget_data();
    void seekTarget();
    void pressOnSliderSetsPosition_data();
    void pressOnSliderSetsPosition();
    void tooNarrowSliderDoesNotSeek();
};

using ClockOp = void (*)();

void TestClocks::clockOperations_data()
{
    QTest::addColumn<QString>("timer");
    QTest::addColumn<void *>("start");
    QTest::addColumn<void *>("stop");
    QTest::addColumn<int>("interval");
    QTest::newRow("real-time") << "实时时钟" << (void *)&StartRealTimeClock << (void *)&StopRealTimeClock << 1000;
    QTest::newRow("buffering") << "缓冲时钟" << (void *)&StartBufferingClock << (void *)&StopBufferingClock << 600;
    QTest::newRow("play") << "播放时钟" << (void *)&StartPlayClock << (void *)&StopPlayClock << 5000;
}

void TestClocks::clockOperations()
{
    QFETCH(QString, timer);
    QFETCH(void *, start);
    QFETCH(void *, stop);
    QFETCH(int, interval);
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    auto *t = w->findChild<QTimer *>(timer);
    QVERIFY(t);
    const QList<QTimer *> others = {w->实时时钟, w->缓冲时钟, w->播放时钟};

    reinterpret_cast<ClockOp>(start)();
    QVERIFY(t->isActive());
    QCOMPARE(t->interval(), interval);
    // Exactly one interval is written: the other clocks stay as they were.
    for (QTimer *o : others)
        if (o != t)
            QVERIFY(!o->isActive());

    // Starting again restarts the count: stop the clock's own tick from
    // interfering by measuring within its first interval.
    reinterpret_cast<ClockOp>(start)();
    QTest::qWait(interval / 2);
    const int before = t->remainingTime();
    reinterpret_cast<ClockOp>(start)();
    const int after = t->remainingTime();
    QVERIFY2(after > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    QVERIFY(after > interval * 3 / 4);

    reinterpret_cast<ClockOp>(stop)();
    QVERIFY(!t->isActive());
    QCOMPARE(TimerInterval(t), 0);
}

void TestClocks::clocksIdleAtStart()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(!w->实时时钟->isActive());
    QVERIFY(!w->缓冲时钟->isActive());
    QVERIFY(!w->播放时钟->isActive());
}

void TestClocks::clearPlayingNoticeEmptiesLabelOnce()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    w->标签_状态->setText(QStringLiteral(" 正在播放"));
    StartPlayClock();
    QVERIFY(w->播放时钟->isActive());
    // The real clock fires after its 5000 ms and stops itself.
    QTRY_COMPARE_WITH_TIMEOUT(w->标签_状态->text(), QString(), 8000);
    QVERIFY(!w->播放时钟->isActive());
    // No further tick: a new text stays.
    w->标签_状态->setText(QStringLiteral(" 播放暂停"));
    QTest::qWait(5600);
    QCOMPARE(w->标签_状态->text(), QStringLiteral(" 播放暂停"));
}

void TestClocks::bufferingText_data()
{
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("text");
    QTest::newRow("45/100") << 45 << 100 << QStringLiteral("正在缓冲 45%  已下载 100%");
    QTest::newRow("0/0") << 0 << 0 << QStringLiteral("正在缓冲 0%  已下载 0%");
    QTest::newRow("7/1000") << 7 << 1000 << QStringLiteral("正在缓冲 7%  已下载 1000%");
}

void TestClocks::bufferingText()
{
    QFETCH(int, b);
    QFETCH(int, d);
    QFETCH(QString, text);
    QCOMPARE(BufferingProgressText(b, d), text);
}

void TestClocks::bufferingTickTakesFreshNetworkObject()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QVERIFY(!State.PlayerNetwork);
    ShowBufferingProgress();
    QVERIFY(State.PlayerNetwork);
    const auto first = State.PlayerNetwork;
    // Nothing is loaded: the read-out still has its full form.
    const QRegularExpression form(QStringLiteral("^ 正在缓冲 (\\d+)%  已下载 (\\d+)%$"));
    QVERIFY2(form.match(w->标签_状态->text()).hasMatch(), qPrintable(w->标签_状态->text()));
    ShowBufferingProgress();
    QVERIFY(State.PlayerNetwork);
    QVERIFY(State.PlayerNetwork != first);
}

void TestClocks::playPositionWithoutMedia()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    w->进度滑块条->setValue(7);
    w->标签_时间->setText(QStringLiteral("old"));
    State.DurationSeconds = 0;
    ShowPlayPosition();
    // The component gives the empty text with nothing loaded; the slider is
    // left alone without a duration.
    QCOMPARE(w->标签_时间->text(), QString());
    QCOMPARE(w->进度滑块条->value(), 7);
}

namespace {

// Presses on the position slider, 440 pixels wide (half 220, divisor 425)
// with maximum 300: the second each seeks to, and the position the slider
// then shows (kept inside its range: -5 shows as 0, 303 as 300).
void addPressRows()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("position");
    QTest::newRow("x=100") << 100 << 440 << 300 << 65 << 65;
    QTest::newRow("x=219") << 219 << 440 << 300 << 149 << 149;
    QTest::newRow("x=220 (half)") << 220 << 440 << 300 << 155 << 155;
    QTest::newRow("x=221") << 221 << 440 << 300 << 156 << 156;
    QTest::newRow("x=300") << 300 << 440 << 300 << 211 << 211;
    QTest::newRow("x=0") << 0 << 440 << 300 << -5 << 0;
    QTest::newRow("x=430") << 430 << 440 << 300 << 303 << 300;
}

} // namespace

void TestClocks::seekTarget_data()
{
    addPressRows();
    // Odd width: half is truncated (441 / 2 = 220).
    QTest::newRow("odd width, x=220") << 220 << 441 << 426 << 220 << 220;
    QTest::newRow("odd width, x=219") << 219 << 441 << 426 << 214 << 214;
    // Maximum 10 of media without duration, maximum 100 of the Ready state.
    QTest::newRow("max 100, x=425") << 425 << 440 << 100 << 100 << 100;
    QTest::newRow("max 0") << 300 << 440 << 0 << 0 << 0;
    QTest::newRow("max 0, left") << 10 << 440 << 0 << -5 << 0;
}

void TestClocks::seekTarget()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, maximum);
    QFETCH(int, target);
    const std::optional<int> t = SeekTarget(x, width, maximum);
    QVERIFY(t.has_value());
    QCOMPARE(*t, target);
}

void TestClocks::pressOnSliderSetsPosition_data()
{
    addPressRows();
}

void TestClocks::pressOnSliderSetsPosition()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, maximum);
    QFETCH(int, position);
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QSlider *slider = w->进度滑块条;
    slider->resize(width, slider->height());
    slider->setMaximum(maximum);
    slider->setValue(40);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    QCOMPARE(slider->value(), position);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
    QCOMPARE(slider->value(), position);
    // Other buttons do not seek.
    slider->setValue(40);
    clickSliderAt(slider, x, Qt::RightButton);
    QCOMPARE(slider->value(), 40);
}

void TestClocks::tooNarrowSliderDoesNotSeek()
{
    QVERIFY(!SeekTarget(3, 15, 300).has_value());
    QVERIFY(!SeekTarget(3, 10, 300).has_value());
    QVERIFY(SeekTarget(3, 16, 300).has_value());

    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    QSlider *slider = w->进度滑块条;
    slider->resize(15, slider->height());
    slider->setMaximum(300);
    slider->setValue(40);
    SeekToClick(7, 0, 0);
    QCOMPARE(slider->value(), 40);
}

QTEST_MAIN(TestClocks)
#include "tst_clocks.moc"
