#include "playback/Resume.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "library/Detached.h"
#include "library/MediaKey.h"
#include "library/ResumeStore.h"
#include "platform/DataPaths.h"
#include "platform/player/PlayerText.h"
#include "shell/ProgramState.h"
#include "shell/Settings.h"

Q_LOGGING_CATEGORY(lcResume, "veko.resume")

namespace {

constexpr double kMinDuration = 60;
constexpr double kNoResumeBefore = 10;
constexpr double kNoResumeInLast = 0.05;
constexpr int kKeepEveryMs = 5000;
// A local entry whose file is gone is dropped only when it was not written
// for this long: a file renamed or moved is still found by its content
// when it is opened again within that time.
constexpr qint64 kPruneAfterSeconds = 30LL * 24 * 3600;

const QString kSection = QStringLiteral("Program");
const QString kSettingKey = QStringLiteral("Resume");

struct Current {
    QString address; // as given to the player
    QString key;
    QString path; // the local path, or the address
    bool network = false;
    double noticeAt = 0; // a message to show once the media is open
};

Current current;
std::unique_ptr<ResumeStore> store;
bool storeFailed = false;
QPointer<MediaPlayer> watchedPlayer;
QPointer<QTimer> keepTimer;

bool isDiscAddress(const QString &address)
{
    static const QStringList schemes = {QStringLiteral("dvd://"), QStringLiteral("dvdnav://"), QStringLiteral("bd://"),
        QStringLiteral("bluray://"), QStringLiteral("cdda://"), QStringLiteral("vcd://")};
    for (const QString &scheme : schemes) {
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool positionWorthKeeping(double position, double duration)
{
    return duration >= kMinDuration && position >= kNoResumeBefore && position < duration * (1 - kNoResumeInLast);
}

void pruneMissingFiles();

ResumeStore *openStore()
{
    if (store)
        return store.get();
    if (storeFailed)
        return nullptr;
    auto opened = std::make_unique<ResumeStore>();
    if (!opened->open(StateFolder())) {
        // Said once: the program plays on without resume.
        storeFailed = true;
        qCWarning(lcResume).noquote() << "resume positions unavailable:" << opened->error();
        return nullptr;
    }
    store = std::move(opened);
    pruneMissingFiles();
    return store.get();
}

// Existence checks of paths may block on a network mount: they run on a
// thread that the exit does not wait for; the entries are removed back on the
// window's thread.
void pruneMissingFiles()
{
    const qint64 before = QDateTime::currentSecsSinceEpoch() - kPruneAfterSeconds;
    const QList<std::pair<QString, QString>> entries = store->localEntriesOlderThan(before);
    if (entries.isEmpty() || !Main)
        return;
    RunDetached(Main, [entries, before]() -> std::function<void()> {
        QStringList gone;
        for (const auto &[key, path] : entries) {
            if (!QFileInfo::exists(path))
                gone.append(key);
        }
        return [gone, before] {
            if (!store)
                return;
            for (const QString &key : gone)
                store->removeIfOlder(key, before);
        };
    });
}

MediaPlayer *currentPlayer()
{
    if (!Main || current.key.isEmpty())
        return nullptr;
    MediaPlayer *player = Main->播放器;
    // Something else (a disc) may have been given to the player since.
    return player->URL() == current.address ? player : nullptr;
}

void forgetCurrentPosition()
{
    if (!current.key.isEmpty() && ResumeEnabled())
        if (ResumeStore *s = openStore())
            s->remove(current.key);
}

void onOpenState(int state)
{
    if (state != wmposMediaOpen || current.noticeAt <= 0)
        return;
    const double at = current.noticeAt;
    current.noticeAt = 0;
    if (MediaPlayer *player = currentPlayer())
        player->showOsdMessage(ResumeNotice(at), 3000);
}

void onPlayState()
{
    MediaPlayer *player = currentPlayer();
    if (!player)
        return;
    // Played to its end: the next open starts from the beginning.
    if (player->playState() == wmppsMediaEnded)
        forgetCurrentPosition();
    // The keeping timer runs only while playing: paused, stopped or idle,
    // nothing wakes the program every few seconds.
    if (keepTimer) {
        if (player->playState() != wmppsPlaying)
            keepTimer->stop();
        else if (!keepTimer->isActive())
            keepTimer->start();
    }
}

// The signals of the window's player, and the timer that keeps the
// position while it plays; made again for a new window.
void watchPlayer()
{
    if (!Main || watchedPlayer == Main->播放器)
        return;
    watchedPlayer = Main->播放器;
    QObject::connect(watchedPlayer, &MediaPlayer::OpenStateChange, watchedPlayer, onOpenState);
    QObject::connect(watchedPlayer, &MediaPlayer::StatusChange, watchedPlayer, onPlayState);
    keepTimer = new QTimer(watchedPlayer);
    keepTimer->setInterval(kKeepEveryMs);
    QObject::connect(keepTimer, &QTimer::timeout, [] {
        if (watchedPlayer && watchedPlayer->playState() == wmppsPlaying)
            KeepResumePosition();
    });
    if (watchedPlayer->playState() == wmppsPlaying)
        keepTimer->start();
}

} // namespace

QString ResumeNotice(double seconds)
{
    return QStringLiteral("从 %1 继续播放").arg(PlayerText::position(seconds));
}

bool ResumeEnabled()
{
    return ReadSetting(kSection, kSettingKey).trimmed() != QLatin1String("0");
}

void ToggleResume()
{
    // Written only once changed from the default; turning it on again
    // writes "1".
    WriteSetting(kSection, kSettingKey, ResumeEnabled() ? QStringLiteral("0") : QStringLiteral("1"));
}

void KeepResumePosition()
{
    if (!ResumeEnabled())
        return;
    MediaPlayer *player = currentPlayer();
    if (!player || !State.PlayerControls)
        return;
    const int playState = player->playState();
    // Only open media has a position of its own: while it loads, the
    // position reads 0 and would wipe the one kept.
    if (playState != wmppsPlaying && playState != wmppsPaused && playState != wmppsBuffering)
        return;
    const double duration = player->mediaDuration();
    if (duration < kMinDuration || (current.network && !player->isSeekable()))
        return;
    ResumeStore *s = openStore();
    if (!s)
        return;
    const double position = State.PlayerControls->currentPosition();
    if (positionWorthKeeping(position, duration))
        s->save(current.key, current.path, position, duration);
    else
        s->remove(current.key);
}

double ResumeStartFor(const QString &address)
{
    KeepResumePosition();
    current = {};
    watchPlayer();
    if (!ResumeEnabled() || address.isEmpty() || isDiscAddress(address))
        return 0;
    const QString path = LocalMediaPath(address);
    if (!path.isEmpty() && !QFileInfo(path).isFile())
        return 0;
    const QString key = MediaKey(address);
    if (key.isEmpty())
        return 0;
    current.address = address;
    current.key = key;
    current.network = path.isEmpty();
    current.path = current.network ? address : QFileInfo(path).absoluteFilePath();
    ResumeStore *s = openStore();
    if (!s)
        return 0;
    const std::optional<ResumeEntry> entry = s->find(key);
    if (!entry)
        return 0;
    if (!positionWorthKeeping(entry->position, entry->duration)) {
        s->remove(key);
        return 0;
    }
    current.noticeAt = entry->position;
    return entry->position;
}

void LeaveResumeMedia()
{
    KeepResumePosition();
    current = {};
}

void RestartFromBeginning()
{
    if (!Main || !State.PlayerControls)
        return;
    forgetCurrentPosition();
    current.noticeAt = 0;
    MediaPlayer *player = Main->播放器;
    const int playState = player->playState();
    if (playState == wmppsPlaying || playState == wmppsPaused || playState == wmppsBuffering
        || playState == wmppsReady) {
        State.PlayerControls->setCurrentPosition(0);
    }
    // Stopped or ended media starts again from the beginning anyway.
    State.CurrentMedia = player->currentMedia();
    State.PlayerControls->play();
}

void FillResumeMenuItems(QMenu *menu)
{
    if (!menu)
        return;
    QAction *restart = menu->addAction(QStringLiteral("从头播放"));
    restart->setObjectName(QStringLiteral("菜单_从头播放"));
    restart->setEnabled(currentPlayer() != nullptr);
    QObject::connect(restart, &QAction::triggered, restart, [] { RestartFromBeginning(); });
    QAction *toggle = menu->addAction(QStringLiteral("记忆播放位置"));
    toggle->setObjectName(QStringLiteral("菜单_记忆播放位置"));
    toggle->setCheckable(true);
    toggle->setChecked(ResumeEnabled());
    QObject::connect(toggle, &QAction::triggered, toggle, [] { ToggleResume(); });
}

bool ClearResumePositions()
{
    if (store)
        return store->clear();
    // Not opened in this run: cleared only when there is a file to clear.
    if (!QFileInfo::exists(QDir(StateFolder()).filePath(ResumeStore::fileName())))
        return true;
    ResumeStore *s = openStore();
    return s && s->clear();
}

void CloseResumeStore()
{
    store.reset();
    storeFailed = false;
    current = {};
}

bool ResumeKeepingScheduled()
{
    return keepTimer && keepTimer->isActive();
}

ResumeStore *OpenedResumeStore()
{
    return store.get();
}
