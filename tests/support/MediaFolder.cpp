/*
 * Writes a WAV or y4m into the temporary folder only when no file of that name exists yet, so a
 * later call with another length gets the earlier file unchanged.
 */
#include "MediaFolder.h"

#include "MediaFixtures.h"

#include <QFile>

QString MediaFolder::wav(const QString &name, double seconds, int channels)
{
    const QString file = path(name);
    if (!QFile::exists(file)) {
        MediaFixtures::WavSpec spec;
        spec.seconds = seconds;
        spec.channels = channels;
        // A failed write is not reported; the path is returned either way.
        MediaFixtures::writeWav(file, spec);
    }
    return file;
}

QString MediaFolder::y4m(const QString &name, double seconds)
{
    const QString file = path(name);
    if (!QFile::exists(file)) {
        MediaFixtures::Y4mSpec spec;
        spec.seconds = seconds;
        MediaFixtures::writeY4m(file, spec);
    }
    return file;
}
