#pragma once
// Reduction of true-colour pictures to one shared indexed palette, as the GIF
// format needs: every frame of an animation is mapped through the same table.

#include <QColor>
#include <QImage>
#include <QList>
#include <cstdint>
#include <vector>

// A palette of at most `maxColours` entries fitted to the pixels of all
// `images` together (median cut, then a few k-means rounds).
QList<QRgb> buildPalette(const QList<QImage> &images, int maxColours);

// Palette index of every pixel of `image`, row by row, nearest colour by
// squared RGB distance. A small ordered dither hides banding in gradients; it
// depends on the pixel position and colour only, so equal pixels in two frames
// always get equal indices.
std::vector<uint8_t> mapToPalette(const QImage &image, const QList<QRgb> &palette);
