/*
 * Moves the player's A-B loop one step per call, reading the state from its loop points: no A sets
 * A, A alone sets B, both set clears them. Each step is shown in the picture.
 */
#include "playback/AbLoop.h"

#include <utility>

#include "platform/player/PlayerText.h"
#include "shell/ProgramState.h"

namespace {

// A clip shorter than this is taken for a second press at the same spot.
constexpr double kShortestClip = 0.2;

} // namespace

void StepAbLoop()
{
    if (!Main || !State.PlayerControls)
        return;
    MediaPlayer *player = Main->播放器;
    if (player->duration() <= 0 && player->loopA() < 0)
        return; // nothing open
    double a = player->loopA();
    double b = player->loopB();
    const double now = State.PlayerControls->currentPosition();
    if (a < 0) {
        player->setLoop(now, -1);
        player->showOsdMessage(QStringLiteral("A-B 循环：A 点 %1").arg(PlayerText::position(now)));
    } else if (b < 0) {
        b = now;
        // A second press within 0.2 s of A (A 12.0, now 12.1) keeps A and waits for a later press.
        if (qAbs(b - a) < kShortestClip)
            return;
        // A B before A, such as after a seek back, is swapped so the player gets the earlier point
        // first.
        if (b < a)
            std::swap(a, b);
        player->setLoop(a, b);
        player->showOsdMessage(
            QStringLiteral("A-B 循环：%1 - %2").arg(PlayerText::position(a), PlayerText::position(b)));
    } else {
        player->setLoop(-1, -1);
        player->showOsdMessage(QStringLiteral("A-B 循环已取消"));
    }
}
