// Paints the program's pictures and writes them into the source tree:
//   <ui>/about.gif    the about window's animated picture, 450 x 270, two frames
//   <ui>/network.png  the picture beside the address box of the network dialog, 256 x 256,
//                     on a transparent background (it sits on the dialog of any skin)
//   <ui>/veko.png     the program's icon, 48 x 48 in 16 colours (the executable's own)
//   <data>/icons/hicolor/<N>x<N>/apps/<id>.png and .../scalable/apps/<id>.svg
//                     the icon for the desktop's icon theme
// Usage: make_artwork <ui folder> <data folder>   (src/ui data)

#include "gif_writer.h"
#include "icon.h"
#include "palette.h"
#include "platform/ApplicationId.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int aboutWidth = 450;
constexpr int aboutHeight = 270;
// The second frame repaints the band that holds everything that moves: the
// full width, 245 rows high, down to the bottom edge of the picture.
constexpr QRect aboutBand(0, aboutHeight - 245, aboutWidth, 245);
constexpr int aboutDelay = 50;   // hundredths of a second per frame
constexpr int transparent = 255; // palette index left free for "unchanged"

const QString cjkFamily = QStringLiteral("Noto Sans CJK SC");

QFont font(int pixelSize, int weight)
{
    QFont f(cjkFamily);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paintFilmStrip(QPainter &p, int top, int height)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 12, 26));
    p.drawRect(0, top, aboutWidth, height);
    p.setBrush(QColor(196, 210, 234, 210));
    const int holeHeight = height / 2 - 1;
    for (int x = 6; x < aboutWidth; x += 22)
        p.drawRoundedRect(QRectF(x, top + (height - holeHeight) / 2.0, 11, holeHeight), 2, 2);
}

void paintPlayButton(QPainter &p, QPointF centre, double radius, bool lit)
{
    // Halo behind the button; brighter and wider in the lit frame.
    const double haloRadius = radius * (lit ? 1.55 : 1.3);
    QRadialGradient halo(centre, haloRadius);
    halo.setColorAt(0.0, QColor(120, 200, 255, lit ? 150 : 80));
    halo.setColorAt(0.62, QColor(80, 160, 255, lit ? 70 : 30));
    halo.setColorAt(1.0, QColor(60, 120, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(centre, haloRadius, haloRadius);

    QLinearGradient face(centre + QPointF(-radius, -radius), centre + QPointF(radius, radius));
    face.setColorAt(0.0, lit ? QColor(110, 196, 255) : QColor(84, 166, 255));
    face.setColorAt(1.0, QColor(26, 82, 196));
    p.setBrush(face);
    p.setPen(QPen(QColor(230, 242, 255, lit ? 230 : 170), 3));
    p.drawEllipse(centre, radius, radius);

    // Rounded triangle, nudged right so it looks centred.
    QPainterPath triangle;
    const double s = radius * 0.5;
    const QPointF c = centre + QPointF(radius * 0.1, 0);
    triangle.moveTo(c + QPointF(-s * 0.7, -s));
    triangle.lineTo(c + QPointF(s * 1.05, 0));
    triangle.lineTo(c + QPointF(-s * 0.7, s));
    triangle.closeSubpath();
    p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(triangle);
}

void paintSoundWave(QPainter &p, QRectF area, double phase, bool lit)
{
    constexpr int bars = 21;
    const double step = area.width() / bars;
    const double barWidth = step * 0.55;
    const double mid = area.center().y();
    QLinearGradient fill(0, area.top(), 0, area.bottom());
    fill.setColorAt(0.0, lit ? QColor(150, 240, 255) : QColor(110, 180, 255));
    fill.setColorAt(0.5, lit ? QColor(90, 210, 255) : QColor(70, 140, 240));
    fill.setColorAt(1.0, lit ? QColor(150, 240, 255) : QColor(110, 180, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    for (int i = 0; i < bars; ++i) {
        const double t = double(i) / (bars - 1);
        const double envelope = 0.35 + 0.65 * std::sin(std::numbers::pi * t);
        const double wave = 0.55 + 0.45 * std::sin(phase + t * 9.0) * std::cos(phase * 0.5 + t * 3.7);
        const double h = std::max(4.0, area.height() * envelope * wave);
        p.drawRoundedRect(QRectF(area.left() + i * step, mid - h / 2, barWidth, h), barWidth / 2, barWidth / 2);
    }
}

// One complete state of the about picture; `lit` is the second state.
QImage paintAbout(bool lit)
{
    QImage image(aboutWidth, aboutHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, aboutWidth * 0.6, aboutHeight);
    sky.setColorAt(0.0, QColor(12, 20, 48));
    sky.setColorAt(1.0, QColor(24, 70, 118));
    p.fillRect(image.rect(), sky);

    const QPointF buttonCentre(100, 128);
    paintPlayButton(p, buttonCentre, 52, lit);

    p.setPen(QColor(255, 255, 255));
    p.setFont(font(38, QFont::Bold));
    p.drawText(QPointF(178, 122), QStringLiteral("Veko播放器"));

    p.setPen(QPen(QColor(120, 180, 255, 140), 1));
    p.drawLine(QPointF(180, 136), QPointF(392, 136));

    p.setPen(QColor(160, 205, 255));
    p.setFont(font(20, QFont::Medium));
    p.drawText(QPointF(180, 162), QStringLiteral("v3.2"));

    paintSoundWave(p, QRectF(180, 176, 212, 48), lit ? 2.2 : 0.0, lit);

    // Film strips along both edges; the lower one lies outside the part the
    // about window shows uncropped, so it carries nothing essential.
    paintFilmStrip(p, 0, 16);
    paintFilmStrip(p, aboutHeight - 16, 16);
    return image;
}

// Empty when the second state differs outside the band: the second frame
// could not show it and the animation would not loop cleanly.
QByteArray makeAboutGif()
{
    const QImage first = paintAbout(false);
    const QImage lit = paintAbout(true);
    for (int y = 0; y < aboutHeight; ++y)
        if (!aboutBand.contains(QPoint(0, y))
            && std::memcmp(first.constScanLine(y), lit.constScanLine(y), size_t(first.bytesPerLine())) != 0)
            return {};
    const QImage second = lit.copy(aboutBand);
    const QList<QRgb> palette = buildPalette({first, second}, transparent);

    GifAnimation gif;
    gif.width = aboutWidth;
    gif.height = aboutHeight;
    gif.palette = palette;
    gif.transparentIndex = transparent;
    gif.loopCount = 0;

    GifFrame whole;
    whole.rect = QRect(0, 0, aboutWidth, aboutHeight);
    whole.indices = mapToPalette(first, palette);
    whole.delayCentiseconds = aboutDelay;
    whole.disposal = 1;

    // The band is drawn over the first frame; pixels that stay as they were
    // are left transparent, which keeps the frame small.
    GifFrame band;
    band.rect = aboutBand;
    band.indices = mapToPalette(second, palette);
    band.delayCentiseconds = aboutDelay;
    band.disposal = 1;
    for (int y = 0; y < aboutBand.height(); ++y)
        for (int x = 0; x < aboutBand.width(); ++x) {
            uint8_t &index = band.indices[size_t(y) * aboutBand.width() + x];
            if (index == whole.indices[size_t(y + aboutBand.top()) * aboutWidth + x])
                index = transparent;
        }
    gif.frames = {whole, band};
    return encodeGif(gif);
}

QImage paintNetwork()
{
    constexpr int size = 256;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QPointF centre(120, 124);
    const double r = 100;
    QRadialGradient ocean(centre + QPointF(-30, -34), r * 1.4);
    ocean.setColorAt(0.0, QColor(120, 200, 255));
    ocean.setColorAt(0.7, QColor(30, 110, 210));
    ocean.setColorAt(1.0, QColor(14, 60, 150));
    p.setPen(QPen(QColor(10, 50, 120), 4));
    p.setBrush(ocean);
    p.drawEllipse(centre, r, r);

    // Meridians and parallels.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 240, 255, 190), 3));
    p.save();
    p.setClipRegion(QRegion(QRect((centre - QPointF(r, r)).toPoint(), QSize(2 * r, 2 * r)), QRegion::Ellipse));
    for (double w : {0.35, 0.72})
        p.drawEllipse(centre, r * w, r);
    p.drawLine(centre + QPointF(0, -r), centre + QPointF(0, r));
    for (double lat : {-0.55, 0.0, 0.55}) {
        const double y = centre.y() + lat * r;
        const double half = std::sqrt(std::max(0.0, r * r - (lat * r) * (lat * r)));
        p.drawLine(QPointF(centre.x() - half, y), QPointF(centre.x() + half, y));
    }
    p.restore();

    // Linked network nodes around the globe.
    const QPointF nodes[] = {{34, 42}, {210, 30}, {236, 150}, {30, 214}, {120, 124}};
    p.setPen(QPen(QColor(255, 170, 40), 6));
    for (int i = 0; i < 4; ++i)
        p.drawLine(nodes[i], nodes[(i + 1) % 4]);
    p.setPen(QPen(QColor(150, 80, 0), 3));
    p.setBrush(QColor(255, 190, 60));
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(nodes[i], 16, 16);

    // Play badge in the lower right corner.
    const QPointF badge(190, 192);
    QLinearGradient green(badge - QPointF(50, 50), badge + QPointF(50, 50));
    green.setColorAt(0.0, QColor(120, 230, 110));
    green.setColorAt(1.0, QColor(20, 140, 40));
    p.setPen(QPen(QColor(255, 255, 255), 6));
    p.setBrush(green);
    p.drawEllipse(badge, 52, 52);
    QPainterPath triangle;
    triangle.moveTo(badge + QPointF(-16, -26));
    triangle.lineTo(badge + QPointF(28, 0));
    triangle.lineTo(badge + QPointF(-16, 26));
    triangle.closeSubpath();
    p.setPen(QPen(QColor(255, 255, 255), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(255, 255, 255));
    p.drawPath(triangle);
    return image;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: make_artwork <ui folder> <data folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QDir data(QString::fromLocal8Bit(argv[2]));

    const QByteArray gif = makeAboutGif();
    if (!writeFile(out.filePath(QStringLiteral("about.gif")), gif)) {
        err << "cannot make or write about.gif\n";
        return 1;
    }
    if (!paintNetwork().save(out.filePath(QStringLiteral("network.png")), "PNG")) {
        err << "cannot write network.png\n";
        return 1;
    }
    if (!smallIcon().save(out.filePath(QStringLiteral("veko.png")), "PNG")) {
        err << "cannot write veko.png\n";
        return 1;
    }
    const QString id = QString::fromLatin1(kApplicationId);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("icons/hicolor/%1x%1/apps").arg(size);
        if (!data.mkpath(folder) || !paintIcon(size).save(data.filePath(folder + u'/' + id + ".png"), "PNG")) {
            err << "cannot write the " << size << " px icon\n";
            return 1;
        }
    }
    const QString scalable = QStringLiteral("icons/hicolor/scalable/apps");
    if (!data.mkpath(scalable) || !writeFile(data.filePath(scalable + u'/' + id + ".svg"), iconSvg())) {
        err << "cannot write the scalable icon\n";
        return 1;
    }
    err << "about.gif " << gif.size() << " bytes, network.png "
        << QFileInfo(out.filePath(QStringLiteral("network.png"))).size() << " bytes\n";
    return 0;
}
