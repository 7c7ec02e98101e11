/*
 * Builds PCM WAV and YUV4MPEG2 files from a spec, either whole in memory or streamed through
 * writeInPieces, which writes a header and then each piece a callback returns. WAV samples are
 * computed from the absolute frame index, so any range can be made on its own; y4m repeats one
 * frame built once.
 */
#include "MediaFixtures.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ftw.h>
#include <functional>

namespace MediaFixtures {
namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

qint64 frameCount(const WavSpec &spec)
{
    // A frame is one sample per channel: 1.5 s at 8000 Hz gives 12000 frames.
    return qint64(std::llround(spec.seconds * spec.sampleRate));
}

QByteArray wavHeader(const WavSpec &spec)
{
    const int bytesPerFrame = spec.channels * spec.bitsPerSample / 8;
    const quint32 dataSize = quint32(frameCount(spec) * bytesPerFrame);
    QByteArray h;
    // The RIFF size counts everything after its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and
    // 8 for the data chunk header make 36, plus the samples.
    h += "RIFF" + le32(36 + dataSize) + "WAVE";
    // A 16-byte fmt chunk of format 1 (PCM); byte rate and block align both follow from
    // bytesPerFrame, e.g. 2 channels of 16 bits give 4.
    h += "fmt " + le32(16) + le16(1) + le16(quint16(spec.channels)) + le32(quint32(spec.sampleRate))
        + le32(quint32(spec.sampleRate * bytesPerFrame)) + le16(quint16(bytesPerFrame))
        + le16(quint16(spec.bitsPerSample));
    h += "data" + le32(dataSize);
    return h;
}

// Samples [first, first + count) of the tone, interleaved.
QByteArray wavSamples(const WavSpec &spec, qint64 first, qint64 count)
{
    QByteArray out;
    out.reserve(int(count * spec.channels * spec.bitsPerSample / 8));
    for (qint64 i = first; i < first + count; ++i) {
        // Using the absolute index means pieces written separately join without a jump in phase.
        const double v = spec.frequency > 0
            ? spec.amplitude * std::sin(2 * M_PI * spec.frequency * double(i) / spec.sampleRate)
            : 0.0;
        for (int c = 0; c < spec.channels; ++c) {
            // 8-bit is unsigned around 128 (v = 0.5 gives 192); 16-bit is signed little-endian (v
            // = 0.5 gives 16384).
            if (spec.bitsPerSample == 8)
                out += char(quint8(std::lround(128 + 127 * v)));
            else
                out += le16(quint16(qint16(std::lround(32767 * v))));
        }
    }
    return out;
}

bool writeInPieces(
    const QString &path, const QByteArray &head, qint64 pieces, const std::function<QByteArray(qint64)> &piece)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Any short write ends with false and leaves a partial file behind.
    if (file.write(head) != head.size())
        return false;
    for (qint64 i = 0; i < pieces; ++i) {
        const QByteArray bytes = piece(i);
        if (file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

// BT.601 limited range.
void toYuv(const QColor &c, quint8 &y, quint8 &u, quint8 &v)
{
    const double r = c.red(), g = c.green(), b = c.blue();
    // White gives Y 235 with U and V 128; luma spans 16..235.
    y = quint8(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0));
    u = quint8(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0));
    v = quint8(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0));
}

QByteArray y4mHeader(const Y4mSpec &spec)
{
    return QStringLiteral("YUV4MPEG2 W%1 H%2 F%3:1 Ip A1:1 C420mpeg2\n")
        .arg(spec.width)
        .arg(spec.height)
        .arg(spec.fps)
        .toLatin1();
}

QByteArray y4mFrame(const Y4mSpec &spec)
{
    const int w = spec.width, h = spec.height;
    const int bars = std::max<int>(1, int(spec.bars.size()));
    // The chroma planes hold a quarter of the luma samples, so width and height must be even for
    // the plane sizes to match the header.
    QByteArray yPlane(w * h, '\0'), uPlane((w / 2) * (h / 2), '\0'), vPlane((w / 2) * (h / 2), '\0');
    if (spec.disc > 0) {
        quint8 grey, white, u, v;
        toYuv(QColor(128, 128, 128), grey, u, v);
        toYuv(Qt::white, white, u, v);
        // Disc 0.5 on 64x48 gives a radius of 12, measured from pixel centres to the frame centre.
        const double r = spec.disc * std::min(w, h) / 2;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0, dy = row + 0.5 - h / 2.0;
                yPlane[row * w + x] = char(dx * dx + dy * dy <= r * r ? white : grey);
            }
        // Grey and white both give U and V of 128, so the chroma planes are flat.
        uPlane.fill(char(u));
        vPlane.fill(char(v));
        return "FRAME\n" + yPlane + uPlane + vPlane;
    }
    for (int x = 0; x < w; ++x) {
        quint8 y, u, v;
        // Column x takes bar x*bars/w: 4 bars over 64 columns give columns 0..15 the first colour;
        // with no bars the frame is black.
        toYuv(spec.bars.isEmpty() ? QColor(Qt::black) : spec.bars.at(x * bars / w), y, u, v);
        for (int row = 0; row < h; ++row)
            yPlane[row * w + x] = char(y);
        // Each even column fills the half-width chroma sample shared by the columns x and x+1.
        if (x % 2 == 0) {
            for (int row = 0; row < h / 2; ++row) {
                uPlane[row * (w / 2) + x / 2] = char(u);
                vPlane[row * (w / 2) + x / 2] = char(v);
            }
        }
    }
    return "FRAME\n" + yPlane + uPlane + vPlane;
}

qint64 y4mFrames(const Y4mSpec &spec)
{
    // At least one frame, so a zero length still gives a file with a frame.
    return std::max<qint64>(1, qint64(std::llround(spec.seconds * spec.fps)));
}

} // namespace

QByteArray wav(const WavSpec &spec)
{
    return wavHeader(spec) + wavSamples(spec, 0, frameCount(spec));
}

bool writeWav(const QString &path, const WavSpec &spec)
{
    const qint64 total = frameCount(spec);
    const qint64 chunk = 1 << 16;
    // Samples are made 65536 frames at a time; the piece count rounds up and the last piece takes
    // the rest, e.g. 100000 frames give 65536 and then 34464.
    return writeInPieces(path, wavHeader(spec), (total + chunk - 1) / chunk,
        [&](qint64 i) { return wavSamples(spec, i * chunk, std::min(chunk, total - i * chunk)); });
}

QByteArray y4m(const Y4mSpec &spec)
{
    const QByteArray frame = y4mFrame(spec);
    QByteArray out = y4mHeader(spec);
    for (qint64 i = 0; i < y4mFrames(spec); ++i)
        out += frame;
    return out;
}

bool writeY4m(const QString &path, const Y4mSpec &spec)
{
    const QByteArray frame = y4mFrame(spec);
    return writeInPieces(path, y4mHeader(spec), y4mFrames(spec), [&](qint64) { return frame; });
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

bool removeContentsByBytes(const QString &dir)
{
    const QByteArray top = QFile::encodeName(dir);
    if (top.isEmpty())
        return false;
    // nftw takes a plain function pointer, so the top path reaches the captureless lambda through
    // a thread-local static.
    static thread_local const char *topPath = nullptr;
    topPath = top.constData();
    const auto removeOne = [](const char *path, const struct stat *, int, struct FTW *) {
        // The top folder is skipped so it stays; FTW_DEPTH visits children before their folder, so
        // remove meets only empty folders, and FTW_PHYS removes links instead of following them.
        return std::strcmp(path, topPath) == 0 ? 0 : std::remove(path);
    };
    return nftw(top.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool runFfmpeg(const QStringList &args, QString *output)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-nostdin"), QStringLiteral("-y")}
            + args);
    // False when ffmpeg cannot start, runs over two minutes, crashes or exits non-zero; the output
    // is read either way.
    const bool ok
        = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(ffmpeg.readAll());
    return ok;
}

} // namespace MediaFixtures
