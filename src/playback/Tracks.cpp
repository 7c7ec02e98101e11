#include "playback/Tracks.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <functional>

#include "platform/OpenFileDialog.h"
#include "playback/TrackLabels.h"
#include "shell/ProgramState.h"

namespace {

using Kind = MediaTrack::Kind;

constexpr double kDelayStep = 0.5;

MediaPlayer *player()
{
    return Main ? Main->播放器 : nullptr;
}

QList<MediaTrack> tracksOf(const MediaPlayer *p, Kind kind)
{
    QList<MediaTrack> result;
    if (!p)
        return result;
    const QList<MediaTrack> all = p->tracks();
    for (const MediaTrack &t : all) {
        if (t.kind == kind)
            result.append(t);
    }
    return result;
}

// A track name in a menu: "&" is shown, not taken as an access key.
QString menuText(const QString &text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// An item with its key shown beside it. The key itself is handled once, by
// the window's key controls; the item only shows it.
QAction *addItem(QMenu *menu, const QString &text, const QString &key = QString())
{
    return menu->addAction(key.isEmpty() ? text : text + QLatin1Char('\t') + key);
}

QAction *addChoice(QMenu *menu, QActionGroup *group, const QString &text, bool checked)
{
    QAction *action = menu->addAction(menuText(text));
    action->setCheckable(true);
    action->setChecked(checked);
    group->addAction(action);
    return action;
}

void say(const QString &text)
{
    if (MediaPlayer *p = player())
        p->showOsdMessage(text);
}

QString trackNameOf(Kind kind, int id)
{
    const QList<MediaTrack> tracks = tracksOf(player(), kind);
    const MediaTrack *track = MediaTracks::find(tracks, kind, id);
    return track ? TrackName(*track) : QStringLiteral("关闭");
}

// The id after current in the list of tracks; with off, 0 comes first and
// follows the last. An unknown current starts the cycle.
int nextId(const QList<MediaTrack> &tracks, int current, bool withOff)
{
    QList<int> ids;
    if (withOff)
        ids << 0;
    for (const MediaTrack &t : tracks)
        ids << t.id;
    return ids.at((ids.indexOf(current) + 1) % ids.size());
}

void setDelay(double seconds)
{
    MediaPlayer *p = player();
    if (!p || p->tracks().isEmpty())
        return;
    p->setSubtitleDelay(seconds);
    say(QStringLiteral("字幕延迟：%1").arg(DelayText(p->subtitleDelay())));
}

} // namespace

void FillAudioTrackMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    MediaPlayer *p = player();
    const QList<MediaTrack> tracks = tracksOf(p, Kind::Audio);
    if (tracks.isEmpty()) {
        menu->addAction(QStringLiteral("无音轨"))->setEnabled(false);
        return;
    }
    auto *group = new QActionGroup(menu);
    const int current = p->audioTrack();
    for (const MediaTrack &t : tracks) {
        QAction *item = addChoice(menu, group, TrackMenuLabel(t), t.id == current);
        QObject::connect(item, &QAction::triggered, item, [id = t.id] { SelectAudioTrack(id); });
    }
    menu->addSeparator();
    QObject::connect(addItem(menu, QStringLiteral("下一音轨"), QStringLiteral("B")), &QAction::triggered, menu,
        [] { NextAudioTrack(); });
}

void FillSubtitleMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    MediaPlayer *p = player();
    const bool open = p && !p->tracks().isEmpty();
    const QList<MediaTrack> tracks = tracksOf(p, Kind::Subtitle);
    const int current = open ? p->subtitleTrack() : 0;
    const int second = open ? p->secondarySubtitleTrack() : 0;

    auto *group = new QActionGroup(menu);
    QAction *off = addChoice(menu, group, QStringLiteral("关闭字幕"), open && current == 0);
    off->setEnabled(open);
    QObject::connect(off, &QAction::triggered, off, [] { SelectSubtitleTrack(0); });
    for (const MediaTrack &t : tracks) {
        QAction *item = addChoice(menu, group, TrackMenuLabel(t), t.id == current);
        QObject::connect(item, &QAction::triggered, item, [id = t.id] { SelectSubtitleTrack(id); });
    }
    QAction *next = addItem(menu, QStringLiteral("下一字幕"), QStringLiteral("V"));
    next->setEnabled(open && !tracks.isEmpty());
    QObject::connect(next, &QAction::triggered, menu, [] { NextSubtitleTrack(); });
    menu->addSeparator();

    QAction *load = addItem(menu, QStringLiteral("加载字幕文件…"));
    load->setEnabled(open);
    // After the menu has closed: the dialog is not run inside the menu's own event handling.
    QObject::connect(
        load, &QAction::triggered, menu, [] { ChooseSubtitleFile(); }, Qt::QueuedConnection);

    QMenu *secondMenu = menu->addMenu(QStringLiteral("第二字幕"));
    secondMenu->setObjectName(QStringLiteral("第二字幕菜单"));
    secondMenu->setEnabled(open && !tracks.isEmpty());
    auto *secondGroup = new QActionGroup(secondMenu);
    QAction *secondOff = addChoice(secondMenu, secondGroup, QStringLiteral("关闭"), second == 0);
    QObject::connect(secondOff, &QAction::triggered, secondOff, [] { SelectSecondarySubtitle(0); });
    for (const MediaTrack &t : tracks) {
        QAction *item = addChoice(secondMenu, secondGroup, TrackMenuLabel(t), t.id == second);
        // The track shown as the subtitle cannot be shown twice.
        item->setEnabled(t.id != current);
        QObject::connect(item, &QAction::triggered, item, [id = t.id] { SelectSecondarySubtitle(id); });
    }
    menu->addSeparator();

    const std::pair<QString, QString> delayItems[] = {
        {QStringLiteral("字幕延迟 +0.5 秒"), QStringLiteral("X")},
        {QStringLiteral("字幕延迟 \u22120.5 秒"), QStringLiteral("Z")},
        {QStringLiteral("字幕延迟复位"), QStringLiteral("Shift+Z")},
    };
    const std::function<void()> delayActions[] = {
        [] { StepSubtitleDelay(kDelayStep); },
        [] { StepSubtitleDelay(-kDelayStep); },
        [] { ResetSubtitleDelay(); },
    };
    for (int i = 0; i < 3; ++i) {
        QAction *item = addItem(menu, delayItems[i].first, delayItems[i].second);
        item->setEnabled(open);
        QObject::connect(item, &QAction::triggered, menu, delayActions[i]);
    }
    const double delay = open ? p->subtitleDelay() : 0;
    menu->addAction(QStringLiteral("当前延迟：%1").arg(DelayText(delay)))->setEnabled(false);
}

void SelectAudioTrack(int id)
{
    MediaPlayer *p = player();
    if (!p || !MediaTracks::find(p->tracks(), Kind::Audio, id))
        return;
    p->setAudioTrack(id);
    say(QStringLiteral("音轨：%1").arg(trackNameOf(Kind::Audio, id)));
}

void SelectSubtitleTrack(int id)
{
    MediaPlayer *p = player();
    if (!p || p->tracks().isEmpty() || (id != 0 && !MediaTracks::find(p->tracks(), Kind::Subtitle, id)))
        return;
    p->setSubtitleTrack(id);
    say(QStringLiteral("字幕：%1").arg(trackNameOf(Kind::Subtitle, id)));
}

void SelectSecondarySubtitle(int id)
{
    MediaPlayer *p = player();
    if (!p || p->tracks().isEmpty() || (id != 0 && !MediaTracks::find(p->tracks(), Kind::Subtitle, id))
        || (id != 0 && id == p->subtitleTrack()))
        return;
    p->setSecondarySubtitleTrack(id);
    say(QStringLiteral("第二字幕：%1").arg(trackNameOf(Kind::Subtitle, id)));
}

void NextAudioTrack()
{
    MediaPlayer *p = player();
    const QList<MediaTrack> tracks = tracksOf(p, Kind::Audio);
    if (tracks.isEmpty())
        return;
    SelectAudioTrack(nextId(tracks, p->audioTrack(), false));
}

void NextSubtitleTrack()
{
    MediaPlayer *p = player();
    const QList<MediaTrack> tracks = tracksOf(p, Kind::Subtitle);
    if (tracks.isEmpty())
        return;
    SelectSubtitleTrack(nextId(tracks, p->subtitleTrack(), true));
}

void StepSubtitleDelay(double seconds)
{
    if (MediaPlayer *p = player())
        setDelay(p->subtitleDelay() + seconds);
}

void ResetSubtitleDelay()
{
    setDelay(0);
}

void LoadSubtitleFile(const QString &path)
{
    MediaPlayer *p = player();
    if (!p || p->tracks().isEmpty() || path.isEmpty())
        return;
    p->addSubtitle(path);
    say(QStringLiteral("字幕：%1").arg(QFileInfo(path).fileName()));
}

void ChooseSubtitleFile()
{
    MediaPlayer *p = player();
    if (!p || p->tracks().isEmpty())
        return;
    // The dialog starts in the folder of the media open.
    const QUrl media = QUrl::fromUserInput(p->URL());
    OpenFileDialog dialog;
    dialog.title = QStringLiteral("加载字幕文件");
    dialog.filter = QStringLiteral("字幕文件 (*.srt *.ass *.ssa *.vtt *.sub);;所有文件 (*)");
    dialog.initialFolder = media.isLocalFile() ? QFileInfo(media.toLocalFile()).absolutePath() : QString();
    if (!dialog.open(Main) || !Main)
        return;
    LoadSubtitleFile(dialog.fileName);
}
