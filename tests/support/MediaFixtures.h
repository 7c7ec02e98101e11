// Media files written by the tests themselves: PCM WAV audio and
// YUV4MPEG2 (y4m) video, both understood by the playback engine without
// any codec. Files are written in pieces, so an hour of audio costs only
// its size on disk.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace MediaFixtures {

struct WavSpec {
    int sampleRate = 8000;
    int channels = 1;       // 1 or 2
    int bitsPerSample = 16; // 8 (unsigned) or 16 (signed)
    double seconds = 1.0;
    double frequency = 440.0; // sine tone; 0 gives silence
    double amplitude = 0.5;   // 0..1 of full scale
};

// The whole file in memory (keep it short).
QByteArray wav(const WavSpec &spec);
// Writes the file; false when it cannot be written.
bool writeWav(const QString &path, const WavSpec &spec);

struct Y4mSpec {
    int width = 64;  // even
    int height = 48; // even
    int fps = 25;
    double seconds = 1.0;
    // Vertical bars of equal width, left to right.
    QList<QColor> bars{Qt::red, Qt::green, Qt::blue, Qt::white};
    // Instead of the bars: a white disc on grey, centred, its diameter
    // this share of the shorter side (square pixels, so it is round).
    double disc = 0;
};

QByteArray y4m(const Y4mSpec &spec);
bool writeY4m(const QString &path, const Y4mSpec &spec);

// Runs ffmpeg (the Debian package) with the given arguments after its quiet
// ones, for media the tests cannot write themselves; false when it fails,
// with its words in *output when given.
bool runFfmpeg(const QStringList &args, QString *output = nullptr);

// Any bytes to a file; false when it cannot be written.
bool writeBytes(const QString &path, const QByteArray &bytes);

// Removes everything below dir (dir stays), by the bytes of the names: Qt
// cannot name a file whose name is not UTF-8, so a temporary folder holding
// one would otherwise stay behind.
bool removeContentsByBytes(const QString &dir);

} // namespace MediaFixtures
