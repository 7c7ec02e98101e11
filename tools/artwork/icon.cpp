/*
 * Draws the icon from one set of constants on a 256-unit canvas. paintIcon paints it with QPainter
 * at any pixel size, and iconSvg writes the same tile, bands, holes, disc and triangle as SVG
 * text, so both follow any change to a constant. smallIcon paints a 48-pixel copy and reduces it
 * with buildPalette and mapToPalette to fifteen fitted colours plus one transparent entry.
 */
#include "icon.h"
#include "palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace {

// Geometry on the 256-unit canvas.
constexpr double tileX = 16, tileY = 16, tileSize = 224, tileRadius = 48;
// The bands cover rows 36 to 64 and 192 to 220, which reach into the tile's rounded corners
// (radius 48), so they are clipped to the tile.
constexpr double bandHeight = 28, topBand = 36, bottomBand = 192;
// Holes sit at x = 30 + i * 24, from 30 to 222, and the last ends at 234, inside the tile's right
// edge at 240. Each hole is centred in its band, 7 units below the band's top.
constexpr double holeWidth = 12, holeHeight = 14, holeRadius = 3, holeStart = 30, holeStep = 24;
constexpr int holes = 9;
constexpr double discX = 128, discY = 128, discRadius = 70, discStroke = 6;
// The triangle's corners are shared by the painter path and the SVG path.
constexpr QPointF triangle[] = {{110, 94}, {166, 128}, {110, 162}};

const QColor tileTop(54, 128, 236), tileBottom(22, 52, 140);
const QColor band(11, 21, 48), hole(196, 210, 234);
const QColor discTop(255, 186, 64), discBottom(236, 96, 18), discEdge(255, 255, 255);
const QColor playColour(255, 255, 255);

// Colours go into the SVG as #rrggbb, without alpha.
QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

QImage paintIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All shapes use 256-unit coordinates; a size of 48 scales them by 0.1875.
    p.scale(size / 256.0, size / 256.0);

    QPainterPath tile;
    tile.addRoundedRect(QRectF(tileX, tileY, tileSize, tileSize), tileRadius, tileRadius);
    // A vertical gradient spanning exactly the tile's height.
    QLinearGradient fill(0, tileY, 0, tileY + tileSize);
    fill.setColorAt(0, tileTop);
    fill.setColorAt(1, tileBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(tile);

    // The clip is saved and restored so that only the bands and holes are trimmed to the tile; the
    // disc is drawn without it.
    p.save();
    p.setClipPath(tile);
    for (double y : {topBand, bottomBand}) {
        p.setBrush(band);
        p.drawRect(QRectF(tileX, y, tileSize, bandHeight));
        p.setBrush(hole);
        for (int i = 0; i < holes; ++i)
            p.drawRoundedRect(
                QRectF(holeStart + i * holeStep, y + (bandHeight - holeHeight) / 2, holeWidth, holeHeight), holeRadius,
                holeRadius);
    }
    p.restore();

    // The gradient spans the disc's diameter, rows 58 to 198.
    QLinearGradient disc(0, discY - discRadius, 0, discY + discRadius);
    disc.setColorAt(0, discTop);
    disc.setColorAt(1, discBottom);
    p.setBrush(disc);
    p.setPen(QPen(discEdge, discStroke));
    p.drawEllipse(QPointF(discX, discY), discRadius, discRadius);

    QPainterPath play;
    play.moveTo(triangle[0]);
    play.lineTo(triangle[1]);
    play.lineTo(triangle[2]);
    play.closeSubpath();
    p.setBrush(playColour);
    // An 8-unit round-joined pen over the fill rounds the triangle's corners and grows it 4 units
    // outwards. The SVG path repeats this with stroke-width 8.
    p.setPen(QPen(playColour, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(play);
    return image;
}

QByteArray iconSvg()
{
    QString holesSvg;
    for (double y : {topBand, bottomBand}) {
        // Each band rectangle is followed by its nine holes, in the same order that paintIcon
        // draws them.
        holesSvg += QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                        .arg(tileX)
                        .arg(y)
                        .arg(tileSize)
                        .arg(bandHeight)
                        .arg(hex(band));
        for (int i = 0; i < holes; ++i)
            holesSvg
                += QStringLiteral("    <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" fill=\"%6\"/>\n")
                       .arg(holeStart + i * holeStep)
                       .arg(y + (bandHeight - holeHeight) / 2)
                       .arg(holeWidth)
                       .arg(holeHeight)
                       .arg(holeRadius)
                       .arg(hex(hole));
    }
    QString svg;
    svg += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        "  <defs>\n");
    // userSpaceOnUse puts the gradient ends in canvas units, matching the QLinearGradient
    // coordinates in paintIcon.
    svg += QStringLiteral(
        "    <linearGradient id=\"tile\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" gradientUnits=\"userSpaceOnUse\">"
        "<stop offset=\"0\" stop-color=\"%3\"/><stop offset=\"1\" stop-color=\"%4\"/></linearGradient>\n")
               .arg(tileY)
               .arg(tileY + tileSize)
               .arg(hex(tileTop), hex(tileBottom));
    svg += QStringLiteral(
        "    <linearGradient id=\"disc\" x1=\"0\" y1=\"%1\" x2=\"0\" y2=\"%2\" gradientUnits=\"userSpaceOnUse\">"
        "<stop offset=\"0\" stop-color=\"%3\"/><stop offset=\"1\" stop-color=\"%4\"/></linearGradient>\n")
               .arg(discY - discRadius)
               .arg(discY + discRadius)
               .arg(hex(discTop), hex(discBottom));
    // The same rounded rectangle as the tile, used to trim the bands as setClipPath does.
    svg += QStringLiteral(
        "    <clipPath id=\"tileClip\"><rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\"/></clipPath>\n"
        "  </defs>\n")
               .arg(tileX)
               .arg(tileY)
               .arg(tileSize)
               .arg(tileRadius);
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" fill=\"url(#tile)\"/>\n")
               .arg(tileX)
               .arg(tileY)
               .arg(tileSize)
               .arg(tileRadius);
    svg += QStringLiteral("  <g clip-path=\"url(#tileClip)\">\n") + holesSvg + QStringLiteral("  </g>\n");
    svg += QStringLiteral(
        "  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"url(#disc)\" stroke=\"%4\" stroke-width=\"%5\"/>\n")
               .arg(discX)
               .arg(discY)
               .arg(discRadius)
               .arg(hex(discEdge))
               .arg(discStroke);
    svg += QStringLiteral("  <path d=\"M %1 %2 L %3 %4 L %5 %6 Z\" fill=\"%7\" stroke=\"%7\" stroke-width=\"8\" "
                          "stroke-linejoin=\"round\"/>\n")
               .arg(triangle[0].x())
               .arg(triangle[0].y())
               .arg(triangle[1].x())
               .arg(triangle[1].y())
               .arg(triangle[2].x())
               .arg(triangle[2].y())
               .arg(hex(playColour));
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

QImage smallIcon()
{
    // Painted at 48 pixels and converted to plain ARGB32 before its pixels are read.
    const QImage full = paintIcon(48).convertToFormat(QImage::Format_ARGB32);
    // Fifteen colours fitted to the visible pixels; the sixteenth is clear.
    QImage visible(full.width() * full.height(), 1, QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (qAlpha(full.pixel(x, y)) >= 128)
                visible.setPixel(count++, 0, full.pixel(x, y) | 0xff000000u);
    visible = visible.copy(0, 0, count, 1);
    // buildPalette may return fewer than fifteen entries, so the clear index is taken from the
    // actual size.
    QList<QRgb> palette = buildPalette({visible}, 15);
    const std::vector<uint8_t> indices = mapToPalette(full.convertToFormat(QImage::Format_RGB32), palette);
    const int clear = int(palette.size());
    palette.append(qRgba(0, 0, 0, 0));

    QImage out(full.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            out.setPixel(x, y, qAlpha(full.pixel(x, y)) >= 128 ? indices[size_t(y * full.width() + x)] : clear);
    return out;
}
