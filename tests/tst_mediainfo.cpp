// The media's duration: the text the player gives, turned into whole
// seconds and made the position slider's range.
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

#include "MediaFixtures.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/MediaInfo.h"
#include "ui/MainWindow.h"

// DurationTextToSeconds on its own, then ReadMediaInfo with a real clip playing and with no media
// at all.
class TestMediaInfo : public QObject {
    Q_OBJECT
private slots:
    void durationText_data();
    void durationText();
    void readFromPlayingMedia();
    void noCurrentMediaGivesZero();
};

void TestMediaInfo::durationText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("seconds");
    // Whole seconds are truncated toward zero: 245.7 gives 245, 59.99 gives 59 and -3.9 gives -3.
    QTest::newRow("245.7") << "245.7" << 245;
    QTest::newRow("59.99") << "59.99" << 59;
    QTest::newRow("1.5") << "1.5" << 1;
    QTest::newRow("3600") << "3600" << 3600;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "abc" << 0;
    // Trailing text or a decimal comma makes the whole text invalid and gives 0, while surrounding
    // blanks are tolerated.
    QTest::newRow("number then text") << "12abc" << 0;
    QTest::newRow("decimal comma") << "2,5" << 0;
    QTest::newRow("blanks around") << " 7.2 " << 7;
    QTest::newRow("exponent") << "1e3" << 1000;
    QTest::newRow("negative") << "-3.9" << -3;
    // Infinity and NaN give 0, but a finite value past the qint32 range is clamped to its maximum.
    QTest::newRow("infinite") << "inf" << 0;
    QTest::newRow("nan") << "nan" << 0;
    QTest::newRow("too large") << "1e20" << std::numeric_limits<qint32>::max();
}

void TestMediaInfo::durationText()
{
    QFETCH(QString, text);
    QFETCH(int, seconds);
    QCOMPARE(DurationTextToSeconds(text), seconds);
}

void TestMediaInfo::readFromPlayingMedia()
{
    QTemporaryDir media;
    MediaFixtures::WavSpec spec;
    // 2.75 seconds gives the Duration text "2.75" and so 2 whole seconds.
    spec.seconds = 2.75;
    const QString clip = media.filePath(QStringLiteral("clip.wav"));
    QVERIFY(MediaFixtures::writeWav(clip, spec));
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    StatusRecorder rec(w);
    OpenMedia(clip);
    // Waits up to 15000 ms for playback to start.
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(State.CurrentMedia->getItemInfo(QStringLiteral("Duration")), QStringLiteral("2.75"));
    QCOMPARE(State.DurationSeconds, 2);
    QCOMPARE(w->进度滑块条->maximum(), 2);

    // Read again: the maximum is set again, the position is left alone.
    w->进度滑块条->setMaximum(50);
    w->进度滑块条->setValue(1);
    ReadMediaInfo();
    QCOMPARE(w->进度滑块条->maximum(), 2);
    QCOMPARE(w->进度滑块条->value(), 1);

    // The value stays after the media has ended.
    QVERIFY(rec.waitForPlayState(wmppsStopped, 15000));
    QCOMPARE(State.DurationSeconds, 2);
}

void TestMediaInfo::noCurrentMediaGivesZero()
{
    ProgramFixture fixture;
    MainWindow *w = fixture.start();
    // Preset to 9 so that the 0 read below proves the value was overwritten.
    State.DurationSeconds = 9;
    State.CurrentMedia.reset();
    ReadMediaInfo();
    QCOMPARE(State.DurationSeconds, 0);
    QCOMPARE(w->进度滑块条->maximum(), 0);

    // A media cell taken with nothing loaded reports no duration either.
    State.DurationSeconds = 9;
    // Takes the player's own media cell while nothing is loaded.
    State.CurrentMedia = w->播放器->currentMedia();
    ReadMediaInfo();
    QCOMPARE(State.DurationSeconds, 0);
}

QTEST_MAIN(TestMediaInfo)
#include "tst_mediainfo.moc"
