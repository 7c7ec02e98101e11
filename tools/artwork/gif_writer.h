#pragma once
// A small GIF89a writer: one global colour table of 256 entries, frames with
// a graphic control extension each, LZW-compressed image data and the
// looping application extension. Qt reads GIF but cannot write it.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <vector>

struct GifFrame {
    QRect rect;                   // position and size on the logical screen
    std::vector<uint8_t> indices; // rect.width() * rect.height() palette indices, row by row
    int delayCentiseconds = 0;
    int disposal = 0; // 0..7, the graphic control extension's disposal method
};

struct GifAnimation {
    int width = 0, height = 0;
    QList<QRgb> palette;       // up to 256 entries; the table is padded to 256
    int transparentIndex = -1; // -1: no transparent colour
    int loopCount = 0;         // 0 repeats for ever; -1 writes no looping extension
    std::vector<GifFrame> frames;
};

// The complete file; empty when a frame does not fit the screen or its data
// does not match its rectangle.
QByteArray encodeGif(const GifAnimation &animation);

// The LZW code stream of one frame, before it is cut into sub-blocks.
QByteArray lzwCompress(const std::vector<uint8_t> &indices, int minimumCodeSize);
