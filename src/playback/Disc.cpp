/*
 * Plays the first optical drive the player lists. The drive collection and its first drive are
 * stored in program state. A drive whose driveTest answers true is ejected. Otherwise, playback
 * stops, the resume position is left, and the drive's playlist becomes current and plays.
 */
#include "playback/Disc.h"

#include <QPointer>
#include <memory>

#include "platform/player/MediaPlayer.h"
#include "playback/Resume.h"
#include "shell/ProgramState.h"

void PlayDisc()
{
    if (!Main)
        return;
    // Held as a QPointer because handlers run inside stop may destroy the player; it is checked
    // before the playlist is set.
    const QPointer<MediaPlayer> player = Main->播放器;
    std::shared_ptr<PlayerPlaylistObject> playlist; // the routine's own holder

    State.DiscDrives = player->cdromCollection();
    if (State.DiscDrives && State.DiscDrives->count() >= 1) {
        State.DiscDrive = State.DiscDrives->item(0);
        // Held here too: a handler run inside stop may replace the cell.
        const std::shared_ptr<PlayerCdromObject> drive = State.DiscDrive;
        if (drive) {
            if (drive->driveTest()) {
                drive->eject();
            } else if (!drive->driveTest()) {
                if (State.PlayerControls)
                    State.PlayerControls->stop();
                playlist = drive->playlist();
                if (player) {
                    LeaveResumeMedia(); // discs are not resumed
                    player->setCurrentPlaylist(playlist);
                    if (State.PlayerControls)
                        State.PlayerControls->play();
                }
            }
        }
    }
    playlist.reset();
}
