// The about picture shipped in src/ui/about.gif: its container layout is read
// here with a parser of its own (independent of the tool that writes it), and
// Qt's reader must play it as the about window does.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMovie>
#include <QRect>
#include <QtTest>

namespace {

// The logical screen size the about window expects; the header's width and height must match it
// exactly.
constexpr int screenWidth = 450;
constexpr int screenHeight = 270;
const QRect wholeRect(0, 0, 450, 270);
// The second frame: the full width, 245 rows, down to the bottom edge.
const QRect bandRect(0, 270 - 245, 450, 245);

// One graphic control extension. The delay word sits at offset+1 and the transparent index at
// offset+3. The damage test writes through these offsets.
struct ControlExtension {
    qsizetype offset = 0; // of the block's packed byte
    int packed = 0;
    int delay = 0;
    int transparentIndex = 0;
};

// The top position word is at offset+2, which is where the band damage moves frame 2 down by one
// row.
struct ImageBlock {
    qsizetype offset = 0; // of the descriptor's left position
    QRect rect;
    int packed = 0;
    int control = -1; // index of the control extension that precedes it, or -1
};

// Filled by parseGif in file order, so index i of controls or images is the i-th such block in the
// data.
struct GifLayout {
    QByteArray version;
    int width = 0, height = 0;
    int screenPacked = 0;
    QList<ControlExtension> controls;
    QList<ImageBlock> images;
    int loopExtensions = 0;
    // The loop damage writes a new repeat count here. A value of -1 means no loop sub-block was
    // found.
    qsizetype loopOffset = -1; // of the repeat count
    int loopCount = -1;
    bool loopBeforeFirstImage = false;
    bool trailer = false;
    QString error; // structural fault; the fields above hold what was read before it
};

// Little-endian 16-bit read: bytes 0xC2 0x01 give 0x01C2 = 450. The caller must keep at+1 inside
// the data.
int word(const QByteArray &d, qsizetype at)
{
    return uchar(d[at]) | uchar(d[at + 1]) << 8;
}

// Skips a chain of data sub-blocks starting at `at`; returns the offset after
// the terminating empty block, or -1 when the data ends first.
qsizetype skipSubBlocks(const QByteArray &d, qsizetype at)
{
    // Each sub-block is a length byte followed by that many bytes, and a zero length ends the
    // chain. For example, 03 x y z 00 starting at 10 returns 15. A length that jumps past the end
    // leaves the loop and yields -1.
    while (at < d.size()) {
        const int n = uchar(d[at]);
        if (n == 0)
            return at + 1;
        at += 1 + n;
    }
    return -1;
}

// Walks the block stream from the end of the 13-byte header and screen descriptor. It stops at the
// trailer, at the first structural fault, or when the data runs out. Each stop except the trailer
// records an error.
GifLayout parseGif(const QByteArray &d)
{
    GifLayout g;
    if (d.size() < 13) {
        g.error = QStringLiteral("shorter than a header");
        return g;
    }
    g.version = d.left(6);
    g.width = word(d, 6);
    g.height = word(d, 8);
    g.screenPacked = uchar(d[10]);
    qsizetype at = 13;
    // The colour table holds 2 << n entries of three bytes each, so n = 7 gives 256 colours and
    // skips 768 bytes.
    if (g.screenPacked & 0x80)
        at += 3 * (2 << (g.screenPacked & 7));
    // A control extension belongs to the next image descriptor only; it is reset once an image
    // claims it.
    int pendingControl = -1;
    while (at < d.size()) {
        const int introducer = uchar(d[at]);
        if (introducer == 0x3b) {
            g.trailer = true;
            // The trailer must be the last byte; anything after it is reported but still returns
            // the layout read so far.
            if (at + 1 != d.size())
                g.error = QStringLiteral("data after the trailer");
            return g;
        }
        if (introducer == 0x21) {
            if (at + 2 >= d.size())
                break;
            const int label = uchar(d[at + 1]);
            if (label == 0xf9) {
                // A graphic control extension is fixed at 8 bytes: introducer, label, size 4,
                // packed byte, delay word, transparent index, terminator 0.
                if (at + 8 > d.size() || uchar(d[at + 2]) != 4 || uchar(d[at + 7]) != 0) {
                    g.error = QStringLiteral("malformed graphic control extension");
                    return g;
                }
                // The fields are ordered offset, packed, delay, transparentIndex, matching
                // ControlExtension.
                g.controls.append({at + 3, uchar(d[at + 3]), word(d, at + 4), uchar(d[at + 6])});
                pendingControl = int(g.controls.size()) - 1;
                at += 8;
                continue;
            }
            // An application extension with the 11-byte identifier is the loop extension; any
            // other extension falls to the generic skip below.
            if (label == 0xff && at + 14 <= d.size() && uchar(d[at + 2]) == 11 && d.mid(at + 3, 11) == "NETSCAPE2.0") {
                ++g.loopExtensions;
                // This is rewritten by each loop extension, so with several it reflects the last
                // one. problemsOf reports the count first in that case.
                g.loopBeforeFirstImage = g.images.isEmpty();
                // The loop sub-block is size 3, id 1, then the repeat word at at+16, so the data
                // must reach at+18.
                if (at + 19 <= d.size() && uchar(d[at + 14]) == 3 && uchar(d[at + 15]) == 1) {
                    g.loopOffset = at + 16;
                    g.loopCount = word(d, at + 16);
                }
                // Sub-blocks begin after the identifier, so this also skips the loop sub-block
                // just read.
                at = skipSubBlocks(d, at + 14);
            } else {
                at = skipSubBlocks(d, at + 2);
            }
            // A chain cut short ends the walk as "data ends without a trailer".
            if (at < 0)
                break;
            continue;
        }
        if (introducer == 0x2c) {
            // The descriptor is 10 bytes; this also requires the byte after it, which is either a
            // local table or the LZW minimum code size.
            if (at + 11 > d.size())
                break;
            ImageBlock image;
            image.offset = at + 1;
            image.rect = QRect(word(d, at + 1), word(d, at + 3), word(d, at + 5), word(d, at + 7));
            image.packed = uchar(d[at + 9]);
            image.control = pendingControl;
            pendingControl = -1;
            g.images.append(image);
            at += 10;
            if (image.packed & 0x80)
                at += 3 * (2 << (image.packed & 7));
            // The +1 steps over the one-byte LZW minimum code size that precedes the image data
            // chain.
            at = skipSubBlocks(d, at + 1); // after the LZW minimum code size
            if (at < 0)
                break;
            continue;
        }
        // An unknown introducer ends parsing, since the length of what follows cannot be known.
        g.error = QStringLiteral("unknown block 0x%1 at %2").arg(introducer, 2, 16, QChar('0')).arg(at);
        return g;
    }
    g.error = QStringLiteral("data ends without a trailer");
    return g;
}

// Every way in which the picture departs from what the about window needs.
QStringList problemsOf(const QByteArray &data)
{
    // Checks still run after a structural error, using whatever was parsed before it. The damage
    // test matches substrings of these messages.
    const GifLayout g = parseGif(data);
    QStringList p;
    if (!g.error.isEmpty())
        p << QStringLiteral("structure: ") + g.error;
    if (g.version != "GIF89a")
        p << QStringLiteral("version is %1").arg(QString::fromLatin1(g.version));
    if (g.width != screenWidth || g.height != screenHeight)
        p << QStringLiteral("screen is %1x%2").arg(g.width).arg(g.height);
    if (!(g.screenPacked & 0x80))
        p << QStringLiteral("no global colour table");
    else if ((2 << (g.screenPacked & 7)) != 256)
        p << QStringLiteral("global colour table has %1 colours").arg(2 << (g.screenPacked & 7));
    if (g.images.size() != 2)
        p << QStringLiteral("%1 frames").arg(g.images.size());
    const QRect expected[] = {wholeRect, bandRect};
    for (int i = 0; i < g.images.size(); ++i) {
        const ImageBlock &image = g.images[i];
        const QString frame = QStringLiteral("frame %1: ").arg(i + 1);
        // Frames beyond the second are only counted above and get no rectangle check.
        if (i < 2 && image.rect != expected[i])
            p << frame
                    + QStringLiteral("rectangle %1,%2 %3x%4")
                          .arg(image.rect.x())
                          .arg(image.rect.y())
                          .arg(image.rect.width())
                          .arg(image.rect.height());
        if (image.packed & 0x80)
            p << frame + QStringLiteral("has a local colour table");
        if (image.packed & 0x40)
            p << frame + QStringLiteral("is interlaced");
        if (image.control < 0)
            p << frame + QStringLiteral("no graphic control extension");
    }
    // Every control extension is checked, including one that no image follows.
    for (int i = 0; i < g.controls.size(); ++i) {
        const ControlExtension &c = g.controls[i];
        const QString ext = QStringLiteral("control extension %1: ").arg(i + 1);
        // Bit 0 of the packed byte is the transparency flag.
        if (!(c.packed & 1))
            p << ext + QStringLiteral("transparent flag not set");
        if (c.transparentIndex != 255)
            p << ext + QStringLiteral("transparent index %1").arg(c.transparentIndex);
        // Delay is in hundredths of a second, so 50 is the 500 ms that frameDelays reads through
        // Qt.
        if (c.delay != 50)
            p << ext + QStringLiteral("delay %1").arg(c.delay);
        // Disposal lives in bits 2 to 4. A value of 1 leaves the frame in place, so frame 2 draws
        // over frame 1.
        if (((c.packed >> 2) & 7) != 1)
            p << ext + QStringLiteral("disposal %1").arg((c.packed >> 2) & 7);
    }
    // Only the first failing loop condition is reported. In the loop extension, a count of 0 means
    // repeat for ever.
    if (g.loopExtensions != 1)
        p << QStringLiteral("%1 loop extensions").arg(g.loopExtensions);
    else if (g.loopCount != 0)
        p << QStringLiteral("loop count %1").arg(g.loopCount);
    else if (!g.loopBeforeFirstImage)
        p << QStringLiteral("loop extension after the first frame");
    if (!g.trailer)
        p << QStringLiteral("no trailer");
    return p;
}

// The inverse of word. It overwrites two existing bytes and never grows the array.
void putWord(QByteArray &d, qsizetype at, int value)
{
    d[at] = char(value & 0xff);
    d[at + 1] = char((value >> 8) & 0xff);
}

} // namespace

class TestAboutGif : public QObject {
    Q_OBJECT

    QByteArray m_gif;

private slots:
    void initTestCase()
    {
        // The picture is read from the source tree named by this variable, so the test fails at
        // once when it is unset.
        const QByteArray source = qgetenv("VEKO_SOURCE_DIR");
        QVERIFY2(!source.isEmpty(), "VEKO_SOURCE_DIR is not set");
        QFile file(QString::fromLocal8Bit(source) + QStringLiteral("/src/ui/about.gif"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_gif = file.readAll();
        QVERIFY(!m_gif.isEmpty());
    }

    // Each property is compared one by one so a failure names the exact field. problemsOf must
    // then agree and report nothing.
    void layoutIsAsRequired()
    {
        const GifLayout g = parseGif(m_gif);
        QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
        QCOMPARE(g.version, QByteArray("GIF89a"));
        QCOMPARE(g.width, 450);
        QCOMPARE(g.height, 270);
        QVERIFY(g.screenPacked & 0x80);
        QCOMPARE(2 << (g.screenPacked & 7), 256);
        QCOMPARE(g.images.size(), 2);
        QCOMPARE(g.images[0].rect, wholeRect);
        QCOMPARE(g.images[1].rect, bandRect);
        // bottom() is y + height - 1 = 25 + 245 - 1 = 269, so the band ends on the screen's last
        // row.
        QCOMPARE(g.images[1].rect.bottom() + 1, g.height);
        QCOMPARE(g.controls.size(), 2);
        for (const ControlExtension &c : g.controls) {
            QVERIFY(c.packed & 1);
            QCOMPARE(c.transparentIndex, 255);
            QCOMPARE(c.delay, 50);
            QCOMPARE((c.packed >> 2) & 7, 1);
        }
        // Each frame must be preceded by its own control extension, in order.
        QCOMPARE(g.images[0].control, 0);
        QCOMPARE(g.images[1].control, 1);
        QCOMPARE(g.loopExtensions, 1);
        QCOMPARE(g.loopCount, 0);
        QVERIFY(g.loopBeforeFirstImage);
        QVERIFY(g.trailer);
        const QStringList problems = problemsOf(m_gif);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // Each damage to a copy of the picture is caught, so the checks above
    // are able to fail.
    void damageIsDetected_data()
    {
        // damage selects one edit to a copy; expected is a substring that one of problemsOf's
        // messages must contain.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        QTest::newRow("GIF87a") << "version"
                                << "version";
        QTest::newRow("screen 451 wide") << "width"
                                         << "screen";
        QTest::newRow("128-colour table") << "table"
                                          << "colour table";
        // Moves the top from 25 to 26, giving "frame 2: rectangle 0,26 450x245".
        QTest::newRow("frame 2 one row lower") << "band"
                                               << "frame 2: rectangle";
        QTest::newRow("frame 1 not transparent") << "flag"
                                                 << "transparent flag";
        QTest::newRow("frame 2 transparent index 254") << "index"
                                                       << "transparent index 254";
        QTest::newRow("frame 1 delay 10") << "delay"
                                          << "delay 10";
        QTest::newRow("frame 2 restores background") << "disposal"
                                                     << "disposal 2";
        QTest::newRow("loops three times") << "loop"
                                           << "loop count 3";
        // Dropping the last byte removes the trailer, so the walk runs out and both "data ends
        // without a trailer" and "no trailer" appear.
        QTest::newRow("trailer cut off") << "trailer"
                                         << "trailer";
    }

    void damageIsDetected()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        const GifLayout g = parseGif(m_gif);
        // The offsets every damage writes through come from this parse; the guard keeps them from
        // indexing missing blocks.
        QVERIFY(g.error.isEmpty() && g.images.size() == 2 && g.controls.size() == 2 && g.loopOffset > 0);
        QByteArray d = m_gif;
        if (damage == "version")
            d.replace(0, 6, "GIF87a");
        else if (damage == "width")
            putWord(d, 6, 451);
        else if (damage == "table")
            d[10] = char((uchar(d[10]) & ~7) | 6);
        else if (damage == "band")
            putWord(d, g.images[1].offset + 2, g.images[1].rect.y() + 1);
        else if (damage == "flag")
            d[g.controls[0].offset] = char(uchar(d[g.controls[0].offset]) & ~1);
        else if (damage == "index")
            d[g.controls[1].offset + 3] = char(254);
        else if (damage == "delay")
            putWord(d, g.controls[0].offset + 1, 10);
        else if (damage == "disposal")
            d[g.controls[1].offset] = char((uchar(d[g.controls[1].offset]) & ~0x1c) | 2 << 2);
        else if (damage == "loop")
            putWord(d, g.loopOffset, 3);
        else if (damage == "trailer")
            d.chop(1);
        // Passes when any one message contains the expected text; the rest are listed in the
        // failure message.
        const QStringList problems = problemsOf(d);
        QVERIFY2(
            std::any_of(problems.cbegin(), problems.cend(), [&](const QString &p) { return p.contains(expected); }),
            qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The delays as Qt's reader hands them to the movie, in milliseconds.
    void frameDelays()
    {
        // QImageReader opens the buffer itself. The buffer wraps m_gif, which is not modified
        // here.
        QBuffer buffer(&m_gif);
        QImageReader reader(&buffer, "gif");
        for (int frame = 0; frame < 2; ++frame) {
            QVERIFY2(!reader.read().isNull(), qPrintable(reader.errorString()));
            // The GIF delay of 50 hundredths comes out as 500 milliseconds.
            QCOMPARE(reader.nextImageDelay(), 500);
        }
        // There must be no third frame.
        QVERIFY(!reader.canRead());
    }

    // Qt's reader, which shows the picture in the about window, decodes both
    // frames, loops for ever, and the second frame changes the band only.
    void qmoviePlaysBothFrames()
    {
        QBuffer buffer(&m_gif);
        QMovie movie(&buffer, "gif");
        QVERIFY(movie.isValid());
        QCOMPARE(movie.frameCount(), 2);
        // Qt reports a GIF repeat count of 0 as -1, meaning loop for ever.
        QCOMPARE(movie.loopCount(), -1);

        QVERIFY(movie.jumpToFrame(0));
        // Conversion to ARGB32 makes pixel() carry alpha, so both the comparison and the opacity
        // check see transparency.
        const QImage first = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(movie.jumpToFrame(1));
        const QImage second = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(first.size(), QSize(450, 270));
        QCOMPARE(second.size(), QSize(450, 270));

        int changedInBand = 0;
        for (int y = 0; y < 270; ++y)
            for (int x = 0; x < 450; ++x) {
                const bool same = first.pixel(x, y) == second.pixel(x, y);
                // With disposal 1 and frame 2 confined to the band, pixels outside the band must
                // stay identical.
                if (!bandRect.contains(x, y))
                    QVERIFY2(same, qPrintable(QStringLiteral("pixel %1,%2 outside the band").arg(x).arg(y)));
                else if (!same)
                    ++changedInBand;
            }
        // Requires the band to actually change, not just be redrawn with the same pixels.
        QVERIFY2(changedInBand > 500, qPrintable(QString::number(changedInBand)));
        // The first frame covers everything, and the second, drawn over it,
        // leaves no hole.
        for (int y = 0; y < 270; ++y)
            for (int x = 0; x < 450; ++x) {
                // The transparent index in frame 2 must let frame 1 show through, so no pixel may
                // be left with less than full alpha.
                QVERIFY(qAlpha(first.pixel(x, y)) == 255);
                QVERIFY(qAlpha(second.pixel(x, y)) == 255);
            }
    }
};

// Generates main() to run TestAboutGif's private slots in declaration order, with initTestCase
// first.
QTEST_MAIN(TestAboutGif)
#include "tst_aboutgif.moc"
