/*
 * Builds the text shown in the picture after seeks and volume changes, and passes it to Main's 播放器
 * through showOsdMessage.
 */
#include "status/OnScreen.h"

#include <QSlider>
#include <algorithm>

#include "platform/player/PlayerText.h"
#include "shell/ProgramState.h"

namespace {

constexpr int kBarCells = 30;

QString positionBar(double position, double duration)
{
    // Rounded to the nearest cell: 60 s of 120 s gives 15.5, so 15 cells are filled. The clamp
    // keeps a position past the end at 30 cells, and a duration of 0 fills none.
    const int filled = duration > 0 ? std::clamp(int(position / duration * kBarCells + 0.5), 0, kBarCells) : 0;
    // Full blocks, then light shades, always 30 characters together.
    return QString(filled, QChar(0x2588)) + QString(kBarCells - filled, QChar(0x2591));
}

} // namespace

void ShowSeekMessage()
{
    if (!Main)
        return;
    MediaPlayer *player = Main->播放器;
    // The slider holds the second just sought; the engine says so later.
    const double position = Main->进度滑块条->value();
    const double duration = player->duration();
    QString text = PlayerText::position(position);
    if (duration > 0)
        text += QStringLiteral(" / ") + PlayerText::position(duration);
    if (player->fullScreen())
        text += QLatin1Char('\n') + positionBar(position, duration);
    player->showOsdMessage(text);
}

void ShowVolumeMessage()
{
    if (!Main)
        return;
    MediaPlayer *player = Main->播放器;
    // The volume comes from the settings, so it still shows the set level while the player is
    // muted.
    QString text = QStringLiteral("音量 %1").arg(player->settings()->volume());
    if (player->muted())
        text += QStringLiteral("（静音）");
    player->showOsdMessage(text);
}
