// The desktop's remote control (MPRIS 2) on a session bus of the test's own:
// every property read as a desktop shell reads it, every method called, and
// the window showing what a click of its own controls would have shown.
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "MediaFixtures.h"
#include "OpenAndPlay.h"
#include "ModalAnswer.h"
#include "PlaylistDrop.h"
#include "PrivateBus.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "app/DesktopControls.h"
#include "library/PlayOn.h"
#include "playback/OpenMedia.h"
#include "playback/Speed.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"
#include "ui/MainWindow.h"

namespace {

// The bus name the program takes when it is free, the MPRIS object path, and the root and player
// interface names.
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.veko");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A map read over D-Bus inside a variant arrives as a QDBusArgument and is demarshalled here; a
// value that already holds a map is converted directly.
QVariantMap asMap(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

QString trackIdOf(const QVariantMap &metadata)
{
    // The track id is stored as an object path; a missing key gives an empty path string.
    return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

// PropertiesChanged of the player interface, as a desktop receives them.
class ChangeLog : public QObject {
    Q_OBJECT
public:
    // An empty service name matches any sender, so changes are caught whichever name the program
    // took. Made after the program starts, the log holds only changes from then on.
    explicit ChangeLog(QDBusConnection &bus)
    {
        bus.connect(QString(), kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"), this, SLOT(changed(QString, QVariantMap, QStringList)));
        bus.connect(QString(), kPath, kPlayer, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
    }
    // changes holds only the player interface's changed maps in arrival order; seeks holds each
    // Seeked position in microseconds.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;
    // The values a property was given, in order.
    QVariantList valuesOf(const QString &name) const
    {
        // For changes [{PlaybackStatus: Playing}, {Volume: 0.3}, {PlaybackStatus: Paused}], the
        // values of PlaybackStatus are [Playing, Paused].
        QVariantList values;
        for (const QVariantMap &c : changes)
            if (c.contains(name))
                values << c.value(name);
        return values;
    }

public slots:
    // Changes of the root interface are not kept; the invalidated property list is ignored.
    void changed(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == kPlayer)
            changes << changed;
    }
    void seeked(qlonglong position) { seeks << position; }
};

} // namespace

class TestMpris : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void publishesEveryProperty();
    void followsThePlayer();
    void remoteTransportActsAsTheButtons();
    void remoteSeeksActAsSliderPresses_data();
    void remoteSeeksActAsSliderPresses();
    void volumeBothWays();
    void rateBothWays();
    void openUriOfALocalFile();
    void openUriOfAMissingFile();
    void openUriOfAStream();
    void nameTakenByAnotherPlayer();
    void nextAndPreviousThroughTheList();
    void loopAndShuffleAreThePlayMode_data();
    void loopAndShuffleAreThePlayMode();

private:
    MainWindow *startProgram();
    // Reads one player property with a single Get through the desktop connection, the way a
    // desktop shell reads it.
    QVariant player(const QString &name) { return busProperty(m_client, kName, kPath, kPlayer, name); }
    QDBusMessage call(const QString &method, const QVariantList &args = {})
    {
        return callAndWait(m_client, kName, kPath, kPlayer, method, args);
    }
    QString writeWav(const QString &name, double seconds);

    // The private bus lives for the whole run, the program fixture for one test (reset in
    // cleanup), and m_media holds the clips written by writeWav.
    std::unique_ptr<PrivateBus> m_bus;
    // Default-constructed and not connected; initTestCase assigns the desktop client connection.
    QDBusConnection m_client{QString()};
    std::unique_ptr<ProgramFixture> m_fixture;
    QTemporaryDir m_media;
};

void TestMpris::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(m_bus->isRunning(), "dbus-daemon did not start");
    // The private daemon becomes the session bus before any program starts, so the program
    // registers its name there.
    m_bus->becomeSessionBus();
    m_client = m_bus->client(QStringLiteral("desktop"));
    QVERIFY(m_client.isConnected());
}

// After each test the program stops and the test waits until the name has left the bus, so the
// next startProgram can take kName again instead of the fallback name.
void TestMpris::cleanup()
{
    if (m_fixture)
        m_fixture->stop();
    m_fixture.reset();
    // The service leaves the bus with the window.
    QTRY_VERIFY(!m_client.interface()->isServiceRegistered(kName).value());
}

// Returns nullptr when StartDesktopControls reports a name other than kName, so a test's
// QVERIFY(w) fails whenever the name was taken.
MainWindow *TestMpris::startProgram()
{
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    if (StartDesktopControls() != kName)
        return nullptr;
    return w;
}

QString TestMpris::writeWav(const QString &name, double seconds)
{
    // Writes a tone clip of the given length into the temporary folder and returns its path.
    return WriteToneClip(m_media.path(), name, seconds);
}

void TestMpris::publishesEveryProperty()
{
    MainWindow *w = startProgram();
    QVERIFY(w);
    QVERIFY(m_client.interface()->isServiceRegistered(kName).value());

    // GetAll on the root interface; the player interface is read the same way below.
    const QVariantMap root = allBusProperties(m_client, kName, kPath, kRoot);
    QCOMPARE(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Veko播放器"));
    QCOMPARE(root.value(QStringLiteral("DesktopEntry")).toString(), QStringLiteral("org.veko.Player"));
    QCOMPARE(root.value(QStringLiteral("CanQuit")), QVariant(false));
    QCOMPARE(root.value(QStringLiteral("CanRaise")), QVariant(true));
    // No TrackList interface is offered.
    QCOMPARE(root.value(QStringLiteral("HasTrackList")), QVariant(false));
    const QStringList schemes = root.value(QStringLiteral("SupportedUriSchemes")).toStringList();
    for (const char *scheme : {"file", "http", "https", "rtsp"})
        QVERIFY2(schemes.contains(QLatin1String(scheme)), scheme);
    QVERIFY(root.value(QStringLiteral("SupportedMimeTypes")).toStringList().contains(QStringLiteral("video/mp4")));

    const QVariantMap p = allBusProperties(m_client, kName, kPath, kPlayer);
    // Before any media the status is Stopped and the metadata carries the NoTrack id.
    QCOMPARE(p.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(trackIdOf(asMap(p.value(QStringLiteral("Metadata")))),
        QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    QCOMPARE(p.value(QStringLiteral("Volume")).toDouble(), 1.0); // the slider at 10 of 10
    QCOMPARE(p.value(QStringLiteral("Position")).toLongLong(), 0);
    QCOMPARE(p.value(QStringLiteral("Rate")).toDouble(), 1.0);
    // The rate range 0.25 to 4.0; rateBothWays checks that rates set over the bus are clamped to
    // it.
    QCOMPARE(p.value(QStringLiteral("MinimumRate")).toDouble(), 0.25);
    QCOMPARE(p.value(QStringLiteral("MaximumRate")).toDouble(), 4.0);
    for (const char *yes : {"CanPlay", "CanPause", "CanSeek", "CanControl"})
        QVERIFY2(p.value(QLatin1String(yes)) == QVariant(true), yes);
    // With an empty list there is nowhere to go.
    for (const char *no : {"CanGoNext", "CanGoPrevious"})
        QVERIFY2(p.value(QLatin1String(no)) == QVariant(false), no);

    // Read one by one as well, as most desktops do.
    QCOMPARE(busProperty(m_client, kName, kPath, kRoot, QStringLiteral("Identity")).toString(),
        QStringLiteral("Veko播放器"));
    QCOMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

    // The introspection names both interfaces; Raise and Quit answer.
    const QDBusMessage intro = callAndWait(
        m_client, kName, kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    // The Introspect reply's first argument is the XML description.
    const QString xml = intro.arguments().value(0).toString();
    QVERIFY(xml.contains(QStringLiteral("interface name=\"org.mpris.MediaPlayer2\"")));
    QVERIFY(xml.contains(QStringLiteral("interface name=\"org.mpris.MediaPlayer2.Player\"")));
    // Raise and Quit both get a normal reply, not an error.
    QCOMPARE(callAndWait(m_client, kName, kPath, kRoot, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(callAndWait(m_client, kName, kPath, kRoot, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    // Leaves time for a Quit that did act to take effect before the check.
    QTest::qWait(200);
    QVERIFY(Main); // Quit is not offered, and does nothing
}

void TestMpris::followsThePlayer()
{
    // A name with a space and non-ASCII characters, to check the title and the URL encoding below.
    const QString wav = writeWav(QStringLiteral("歌曲 一.wav"), 30);
    MainWindow *w = startProgram();
    QVERIFY(w);
    ChangeLog log(m_client);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, wav));
    QTRY_COMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    const QVariantMap metadata = asMap(player(QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("歌曲 一.wav"));
    // A URI, as desktops expect: the file's URL.
    QCOMPARE(
        metadata.value(QStringLiteral("xesam:url")).toString(), QUrl::fromLocalFile(wav).toString(QUrl::FullyEncoded));
    // 30 s of clip in microseconds: 30 × 1,000,000.
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 30'000'000);
    QVERIFY(trackIdOf(metadata).startsWith(QStringLiteral("/org/mpris/MediaPlayer2/Track/")));
    // Position grows while playing.
    QTRY_VERIFY(player(QStringLiteral("Position")).toLongLong() > 0);

    // A press on the position slider is a seek for the desktop too.
    clickSliderAt(w->进度滑块条, w->进度滑块条->width() * 3 / 4);
    QTRY_COMPARE(log.seeks.size(), 1);
    QVERIFY(w->进度滑块条->value() > 15);
    // Seeked carries the slider's second in microseconds, e.g. value 22 gives 22,000,000.
    QCOMPARE(log.seeks.constFirst(), qlonglong(w->进度滑块条->value()) * 1'000'000);

    // The window's own buttons: the desktop hears of each change.
    w->按钮_暂停->click();
    // Index 1 because index 0 is the Playing reported when the clip started; Stopped below is then
    // index 2.
    QTRY_COMPARE(log.valuesOf(QStringLiteral("PlaybackStatus")).value(1).toString(), QStringLiteral("Paused"));
    QCOMPARE(log.valuesOf(QStringLiteral("PlaybackStatus")).value(0).toString(), QStringLiteral("Playing"));
    w->按钮_停止->click();
    QTRY_COMPARE(log.valuesOf(QStringLiteral("PlaybackStatus")).value(2).toString(), QStringLiteral("Stopped"));
    // A metadata change after the stop still carries the file's URL.
    QTRY_VERIFY(!log.valuesOf(QStringLiteral("Metadata")).isEmpty());
    QCOMPARE(asMap(log.valuesOf(QStringLiteral("Metadata")).constLast()).value(QStringLiteral("xesam:url")).toString(),
        QUrl::fromLocalFile(wav).toString(QUrl::FullyEncoded));
}

void TestMpris::remoteTransportActsAsTheButtons()
{
    const QString wav = writeWav(QStringLiteral("transport.wav"), 60);
    MainWindow *w = startProgram();
    QVERIFY(w);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, wav));

    // Pause answers with a normal reply; the play state, the 标签_状态 text and the clock then match a
    // press of the pause button.
    QCOMPARE(call(QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 播放暂停"));
    QCOMPARE(w->实时时钟->interval(), 0); // as the pause button stops the clock
    QTRY_COMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));

    call(QStringLiteral("Play"));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));
    QTRY_COMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

    call(QStringLiteral("PlayPause"));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 播放暂停"));
    call(QStringLiteral("PlayPause"));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 正在播放"));

    // SetPosition takes the current track id, read from the metadata, and an absolute position:
    // 20,000,000 µs is slider second 20.
    call(QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(trackIdOf(asMap(player(QStringLiteral("Metadata")))))),
            qlonglong(20'000'000)});
    QTRY_COMPARE(w->进度滑块条->value(), 20);
    call(QStringLiteral("Stop"));
    QTRY_COMPARE(w->播放器->playState(), int(wmppsStopped));
    QTRY_COMPARE(w->标签_状态->text(), QStringLiteral(" 播放结束"));
    QCOMPARE(w->进度滑块条->value(), 0); // as the stop button leaves it
    QTRY_COMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

    // Play after a stop starts the media again, as the play button does.
    call(QStringLiteral("Play"));
    // A longer timeout, since playing restarts the media.
    QTRY_COMPARE_WITH_TIMEOUT(w->播放器->playState(), int(wmppsPlaying), 15000);
}

void TestMpris::remoteSeeksActAsSliderPresses_data()
{
    // method is the call made, micros its argument, and second the position expected afterwards.
    QTest::addColumn<QString>("method");
    QTest::addColumn<qlonglong>("micros");
    QTest::addColumn<int>("second");
    // From 20 s into a 60 s file.
    QTest::newRow("position") << "SetPosition" << qlonglong(42'500'000) << 42;
    QTest::newRow("position past the end") << "SetPosition" << qlonglong(900'000'000) << 60;
    QTest::newRow("forward") << "Seek" << qlonglong(10'000'000) << 30;
    QTest::newRow("back") << "Seek" << qlonglong(-5'000'000) << 15;
    // Clamped at the start: 20 − 300 gives 0; past the end clamps at 60.
    QTest::newRow("back before the start") << "Seek" << qlonglong(-300'000'000) << 0;
    QTest::newRow("past the end") << "Seek" << qlonglong(600'000'000) << 60;
}

void TestMpris::remoteSeeksActAsSliderPresses()
{
    QFETCH(QString, method);
    QFETCH(qlonglong, micros);
    QFETCH(int, second);
    const QString wav = writeWav(QStringLiteral("seek.wav"), 60);
    MainWindow *w = startProgram();
    QVERIFY(w);
    ChangeLog log(m_client);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, wav));
    // Paused so the position stays put between the checks.
    w->按钮_暂停->click();
    QTRY_COMPARE(w->播放器->playState(), int(wmppsPaused));
    const QString track = trackIdOf(asMap(player(QStringLiteral("Metadata"))));
    call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(20'000'000)});
    QTRY_COMPARE(w->进度滑块条->value(), 20);
    // The first seek recorded is the 20-second one.
    QTRY_COMPARE(log.seeks.value(0), qlonglong(20'000'000));
    QTRY_VERIFY(qAbs(State.PlayerControls->currentPosition() - 20.0) < 0.5);
    if (method == QLatin1String("Seek"))
        call(method, {micros});
    else
        call(method, {QVariant::fromValue(QDBusObjectPath(track)), micros});
    // The second Seeked signal is the one under test.
    QTRY_COMPARE(log.seeks.size(), 2);
    // A relative seek counts from where the engine says it is, which for
    // paused audio may be a fraction of a second before the second sought.
    const qlonglong slack = method == QLatin1String("Seek") && second > 0 && second < 60 ? 1'000'000 : 0;
    const qlonglong seeked = log.seeks.value(1);
    QVERIFY2(qAbs(seeked - qlonglong(second) * 1'000'000) <= slack, qPrintable(QString::number(seeked)));
    // Truncated to whole seconds: 29,800,000 becomes 29.
    const int target = int(seeked / 1'000'000);
    // The slider goes to the second; the window's play clock may later show
    // the engine's position there, a hair before it.
    QTRY_VERIFY2(qAbs(w->进度滑块条->value() - target) <= 1, qPrintable(QString::number(w->进度滑块条->value())));
    QTRY_VERIFY2(qAbs(State.PlayerControls->currentPosition() - target) < 0.5,
        qPrintable(QString::number(State.PlayerControls->currentPosition())));
    // The Position property agrees with the sought position to within half a second.
    QTRY_VERIFY(qAbs(player(QStringLiteral("Position")).toLongLong() - seeked) < 500'000);

    // A position for another item is out of date: ignored.
    call(QStringLiteral("SetPosition"),
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/999"))),
            qlonglong(5'000'000)});
    // Waits, then shows neither the engine nor the Seeked log moved.
    QTest::qWait(300);
    QVERIFY(qAbs(State.PlayerControls->currentPosition() - target) < 0.5);
    QCOMPARE(log.seeks.size(), 2);
}

void TestMpris::volumeBothWays()
{
    const QString wav = writeWav(QStringLiteral("volume.wav"), 30);
    MainWindow *w = startProgram();
    QVERIFY(w);
    ChangeLog log(m_client);
    StatusRecorder rec(w);
    QVERIFY(OpenAndWaitForPlaying(rec, wav));

    // A desktop volume of 0.3 moves the ten-step 滑块条_音量 slider to 3, which the player receives as
    // 30.
    QCOMPARE(setBusProperty(m_client, kName, kPath, kPlayer, QStringLiteral("Volume"), 0.3).type(),
        QDBusMessage::ReplyMessage);
    QTRY_COMPARE(w->滑块条_音量->value(), 3);
    QCOMPARE(State.PlayerSettings->volume(), 30); // the slider's routine ran
    QTRY_COMPARE(player(QStringLiteral("Volume")).toDouble(), 0.3);
    // The change is also announced through PropertiesChanged.
    QTRY_VERIFY(log.valuesOf(QStringLiteral("Volume")).contains(QVariant(0.3)));

    // Out of range is kept in it.
    setBusProperty(m_client, kName, kPath, kPlayer, QStringLiteral("Volume"), 7.0);
    // Volume 7.0 is clamped to 1.0: slider at 10, player volume at 100.
    QTRY_COMPARE(w->滑块条_音量->value(), 10);
    QCOMPARE(State.PlayerSettings->volume(), 100);

    // The window's slider moved by the user: the desktop follows.
    w->滑块条_音量->setValue(6);
    QTRY_COMPARE(player(QStringLiteral("Volume")).toDouble(), 0.6);
    QTRY_COMPARE(log.valuesOf(QStringLiteral("Volume")).constLast().toDouble(), 0.6);
}

void TestMpris::rateBothWays()
{
    const QString wav = writeWav(QStringLiteral("rate.wav"), 30);
    MainWindow *w = startProgram();
    QVERIFY(w);
    ChangeLog log(m_client);
    StatusRecorder rec(w);
    // Opens with OpenMedia and waits itself, so the count taken next covers every play state up to
    // playing.
    OpenMedia(wav);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    // Baseline for the check that changes of speed add no play state.
    const qsizetype statusChanges = rec.of(StatusRecord::PlayState).size();

    // The desktop sets the rate: the player plays at that speed.
    QCOMPARE(setBusProperty(m_client, kName, kPath, kPlayer, QStringLiteral("Rate"), 1.5).type(),
        QDBusMessage::ReplyMessage);
    QTRY_COMPARE(w->播放器->speed(), 1.5);
    QTRY_COMPARE(player(QStringLiteral("Rate")).toDouble(), 1.5);
    QTRY_VERIFY(log.valuesOf(QStringLiteral("Rate")).contains(QVariant(1.5)));

    // Out of range is kept in it.
    setBusProperty(m_client, kName, kPath, kPlayer, QStringLiteral("Rate"), 9.0);
    // 9.0 is clamped to the maximum rate of 4.0, and 0.1 to the minimum of 0.25.
    QTRY_COMPARE(w->播放器->speed(), 4.0);
    setBusProperty(m_client, kName, kPath, kPlayer, QStringLiteral("Rate"), 0.1);
    QTRY_COMPARE(w->播放器->speed(), 0.25);

    // The speed changed in the window: the desktop follows.
    SetPlaybackSpeed(0.75);
    QTRY_COMPARE(player(QStringLiteral("Rate")).toDouble(), 0.75);
    QTRY_COMPARE(log.valuesOf(QStringLiteral("Rate")).constLast().toDouble(), 0.75);
    // A change of speed is no change of the play state.
    QCOMPARE(rec.of(StatusRecord::PlayState).size(), statusChanges);
    QCOMPARE(w->播放器->playState(), int(wmppsPlaying));
    // Puts the speed back to 1.0 before the test ends.
    SetPlaybackSpeed(1.0);
}

void TestMpris::openUriOfALocalFile()
{
    // A name with a space, a percent sign and non-ASCII characters; in the file URL the percent
    // sign becomes %25.
    const QString wav = writeWav(QStringLiteral("远程 打开%.wav"), 30);
    MainWindow *w = startProgram();
    QVERIFY(w);
    // Set to 4 first so the reset to 10 by the open is visible.
    w->滑块条_音量->setValue(4);
    StatusRecorder rec(w);
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(wav).toEncoded());
    QVERIFY(uri.contains(QStringLiteral("%25"))); // percent-encoded, as a desktop sends it
    QCOMPARE(call(QStringLiteral("OpenUri"), {uri}).type(), QDBusMessage::ReplyMessage);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    // The URI is decoded back to the plain local path the window would open.
    QCOMPARE(w->播放器->URL(), wav);
    QCOMPARE(w->滑块条_音量->value(), 10); // reset as an open does
    // The config records the path as entry 1; QTRY since it is written after playing starts.
    QTRY_VERIFY(m_fixture->readConfig().contains(("1=" + wav).toUtf8()));
    QTRY_COMPARE(asMap(player(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")).toString(),
        QStringLiteral("远程 打开%.wav"));
    // xesam:url is the same encoded URI the desktop sent.
    QCOMPARE(asMap(player(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:url")).toString(), uri);
}

void TestMpris::openUriOfAMissingFile()
{
    MainWindow *w = startProgram();
    QVERIFY(w);
    QString text;
    // Clicks OK on the QMessageBox when it appears, after recording its text.
    ModalAnswer answer(ModalAnswer::ofType<QMessageBox>(), [&text](QWidget *box) {
        text = static_cast<QMessageBox *>(box)->text();
        static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    // The desktop has its answer at once, while the message waits for the user.
    QCOMPARE(call(QStringLiteral("OpenUri"), {QStringLiteral("file:///nonexistent/%E4%B8%8D%E5%9C%A8.wav")}).type(),
        QDBusMessage::ReplyMessage);
    // The reply came first; the message box shows afterwards and is answered here.
    QTRY_VERIFY(answer.answered());
    QCOMPARE(text, QStringLiteral("对不起，您要播放的媒体文件不存在！请重新打开或指定地址！"));
    // Nothing was added to the list, so no Notelist section was written.
    QVERIFY(!m_fixture->readConfig().contains("Notelist"));
    // The player never got media and stays undefined; the desktop sees Stopped.
    QCOMPARE(w->播放器->playState(), int(wmppsUndefined));
    QCOMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

void TestMpris::openUriOfAStream()
{
    TestHttpServer server;
    QVERIFY(server.start());
    MediaFixtures::WavSpec spec;
    spec.seconds = 20;
    // Registered without a leading slash; the request check below adds the counts for both forms.
    server.serve(QStringLiteral("live.wav"), MediaFixtures::wav(spec), "audio/wav");
    MainWindow *w = startProgram();
    QVERIFY(w);
    StatusRecorder rec(w);
    const QString url = server.url(QStringLiteral("live.wav"));
    call(QStringLiteral("OpenUri"), {url});
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(w->播放器->URL(), url);
    QVERIFY(server.requestCount(QStringLiteral("/live.wav")) + server.requestCount(QStringLiteral("live.wav")) > 0);
    QTRY_VERIFY(m_fixture->readConfig().contains(("1=" + url).toUtf8()));
    const QVariantMap metadata = asMap(player(QStringLiteral("Metadata")));
    // For a stream, the title is the URL itself.
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), url);
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), url);
    QTRY_COMPARE(player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
}

void TestMpris::nameTakenByAnotherPlayer()
{
    QDBusConnection other = m_bus->client(QStringLiteral("other player"));
    // Another connection holds kName first, so the program has to fall back to another name.
    QVERIFY(other.registerService(kName));
    // Started directly rather than through startProgram, which returns nullptr when the name
    // differs from kName.
    m_fixture = std::make_unique<ProgramFixture>();
    MainWindow *w = m_fixture->start();
    const QString name = StartDesktopControls();
    // The fallback is kName + ".instance" + the process id; the program runs in the test's
    // process, so its pid is the one used.
    QCOMPARE(name, kName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()));
    QCOMPARE(
        busProperty(m_client, name, kPath, kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Veko播放器"));
    QVERIFY(w);
    // Releases the other connection, then stops the program; the fallback name has to leave the
    // bus too.
    QDBusConnection::disconnectFromBus(QStringLiteral("other player"));
    m_fixture->stop();
    m_fixture.reset();
    QTRY_VERIFY(!m_client.interface()->isServiceRegistered(name).value());
}

void TestMpris::nextAndPreviousThroughTheList()
{
    const QString first = writeWav(QStringLiteral("第1集.wav"), 30);
    const QString second = writeWav(QStringLiteral("第2集.wav"), 30);
    MainWindow *w = startProgram();
    QVERIFY(w);
    ChangeLog log(m_client);
    // An empty list: nowhere to go, and Next does nothing.
    QCOMPARE(player(QStringLiteral("CanGoNext")), QVariant(false));
    // Next still answers with a normal reply, and the player gets no media.
    QCOMPARE(call(QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    QTest::qWait(300);
    QCOMPARE(w->播放器->URL(), QString());

    // Two files dropped on the window become two rows.
    QVERIFY(dropOnWindow(w, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}));
    QTRY_COMPARE(w->超级列表框1->topLevelItemCount(), 2);
    // No row current yet: next is the first row.
    QTRY_COMPARE(player(QStringLiteral("CanGoNext")), QVariant(true));
    QTRY_VERIFY(log.valuesOf(QStringLiteral("CanGoNext")).contains(QVariant(true)));
    QCOMPARE(player(QStringLiteral("CanGoPrevious")), QVariant(false));

    StatusRecorder rec(w);
    QCOMPARE(call(QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(w->播放器->URL(), first);
    // Next from no current row made the first row current.
    QCOMPARE(CurrentRow(), w->超级列表框1->topLevelItem(0));

    // Cleared so the checks below see only changes made by the second Next.
    log.changes.clear();
    rec.clear();
    call(QStringLiteral("Next"));
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(w->播放器->URL(), second);
    // The last row: nothing after it in 顺序播放, the first before it.
    QTRY_COMPARE(player(QStringLiteral("CanGoNext")), QVariant(false));
    QCOMPARE(player(QStringLiteral("CanGoPrevious")), QVariant(true));
    // Exactly one change of each: CanGoNext to false and CanGoPrevious to true.
    QTRY_COMPARE(log.valuesOf(QStringLiteral("CanGoNext")), QVariantList{false});
    QCOMPARE(log.valuesOf(QStringLiteral("CanGoPrevious")), QVariantList{true});

    rec.clear();
    call(QStringLiteral("Previous"));
    QVERIFY(rec.waitForPlayState(wmppsPlaying, 15000));
    QCOMPARE(w->播放器->URL(), first);
    QTRY_COMPARE(player(QStringLiteral("CanGoPrevious")), QVariant(false));
    QCOMPARE(player(QStringLiteral("CanGoNext")), QVariant(true));
    // The list is stored under Notelist, row 1 and row 2 in order.
    QCOMPARE(ReadSetting(QStringLiteral("Notelist"), QStringLiteral("1")), first);
    QCOMPARE(ReadSetting(QStringLiteral("Notelist"), QStringLiteral("2")), second);

    // Rows coming and going change it too: the second row removed.
    delete w->超级列表框1->takeTopLevelItem(1);
    QTRY_COMPARE(player(QStringLiteral("CanGoNext")), QVariant(false));
}

void TestMpris::loopAndShuffleAreThePlayMode_data()
{
    // before is the mode chosen in the window, property and value what the desktop writes, after
    // the mode expected, and loopStatus and shuffle what the desktop then reads.
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("loopStatus");
    QTest::addColumn<bool>("shuffle");
    // Turned into int because the columns are int.
    const int inOrder = int(PlayMode::InOrder), single = int(PlayMode::Single), one = int(PlayMode::RepeatOne),
              all = int(PlayMode::RepeatAll), shuffled = int(PlayMode::Shuffle);
    const QString loop = QStringLiteral("LoopStatus"), shuffle = QStringLiteral("Shuffle");
    // Track sets 单个循环 (RepeatOne); Playlist sets 列表循环 (RepeatAll); None drops either loop back to
    // InOrder but leaves Single as it is.
    QTest::newRow("Track") << inOrder << loop << QVariant(QStringLiteral("Track")) << one << "Track" << false;
    QTest::newRow("Playlist") << single << loop << QVariant(QStringLiteral("Playlist")) << all << "Playlist" << false;
    QTest::newRow("None leaves 单个循环")
        << one << loop << QVariant(QStringLiteral("None")) << inOrder << "None" << false;
    QTest::newRow("None leaves 列表循环")
        << all << loop << QVariant(QStringLiteral("None")) << inOrder << "None" << false;
    QTest::newRow("None keeps 单个播放") << single << loop << QVariant(QStringLiteral("None")) << single << "None"
                                         << false;
    QTest::newRow("Track leaves 随机播放")
        << shuffled << loop << QVariant(QStringLiteral("Track")) << one << "Track" << false;
    // An unknown loop status is ignored: the mode stays RepeatAll and reads back as Playlist.
    QTest::newRow("not a loop status") << all << loop << QVariant(QStringLiteral("Forever")) << all << "Playlist"
                                       << false;
    // Shuffle on selects 随机播放; off from Shuffle gives InOrder, and off from any other mode leaves
    // it unchanged.
    QTest::newRow("Shuffle on") << all << shuffle << QVariant(true) << shuffled << "None" << true;
    QTest::newRow("Shuffle off") << shuffled << shuffle << QVariant(false) << inOrder << "None" << false;
    QTest::newRow("Shuffle off keeps 单个循环") << one << shuffle << QVariant(false) << one << "Track" << false;
}

void TestMpris::loopAndShuffleAreThePlayMode()
{
    QFETCH(int, before);
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(int, after);
    QFETCH(QString, loopStatus);
    QFETCH(bool, shuffle);
    MainWindow *w = startProgram();
    QVERIFY(w);
    ChangeLog log(m_client);
    // The mode chosen in the window shows on the desktop.
    ChoosePlayMode(PlayMode(before));
    // The mode chosen in the window is already visible on the bus before the write.
    QTRY_COMPARE(player(QStringLiteral("Shuffle")).toBool(), before == int(PlayMode::Shuffle));

    setBusProperty(m_client, kName, kPath, kPlayer, property, value);
    QTRY_COMPARE(int(CurrentPlayMode()), after);
    // Checked again after 200 ms, so a later flip back would be caught.
    QTest::qWait(200);
    QCOMPARE(int(CurrentPlayMode()), after);
    QTRY_COMPARE(player(QStringLiteral("LoopStatus")).toString(), loopStatus);
    QCOMPARE(player(QStringLiteral("Shuffle")).toBool(), shuffle);
    // Only a real change is saved to the Program settings and announced, through either LoopStatus
    // or Shuffle.
    if (after != before) {
        QCOMPARE(ReadSetting(QStringLiteral("Program"), QStringLiteral("PlayMode")), QString::number(after));
        QTRY_VERIFY(log.valuesOf(QStringLiteral("LoopStatus")).contains(QVariant(loopStatus))
            || log.valuesOf(QStringLiteral("Shuffle")).contains(QVariant(shuffle)));
    }
}

QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
