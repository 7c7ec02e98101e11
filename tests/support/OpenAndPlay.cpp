/*
 * Writes default tone and bar clips into a folder, answering an empty string when writing fails,
 * and opens an address through the program's own OpenMedia before waiting on a StatusRecorder for
 * the Playing state.
 */
#include "OpenAndPlay.h"

#include "MediaFixtures.h"
#include "StatusRecorder.h"
#include "platform/player/PlayerStates.h"
#include "playback/OpenMedia.h"

QString WriteToneClip(const QString &folder, const QString &name, double seconds)
{
    const QString path = folder + QLatin1Char('/') + name;
    MediaFixtures::WavSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::writeWav(path, spec) ? path : QString();
}

QString WriteBarsClip(const QString &folder, const QString &name, double seconds)
{
    const QString path = folder + QLatin1Char('/') + name;
    MediaFixtures::Y4mSpec spec;
    spec.seconds = seconds;
    return MediaFixtures::writeY4m(path, spec) ? path : QString();
}

bool OpenAndWaitForPlaying(StatusRecorder &recorder, const QString &address, int timeoutMs)
{
    OpenMedia(address);
    return recorder.waitForPlayState(wmppsPlaying, timeoutMs);
}
