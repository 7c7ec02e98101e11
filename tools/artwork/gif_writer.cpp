/*
 * Writes a GIF89a byte stream. encodeGif first checks the screen, the palette and every frame, and
 * returns an empty array on any mismatch. It then writes the header, a global colour table padded
 * to 256 entries and an optional looping extension. Each frame then gets a graphic control
 * extension, an image descriptor and LZW data. lzwCompress produces that data by packing
 * variable-width codes through BitSink.
 */
#include "gif_writer.h"

#include <unordered_map>

namespace {

// Little-endian, and only the low 16 bits are kept; larger values lose their high bits.
void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Codes go out least significant bit first, packed across byte borders.
class BitSink {
public:
    // ORs the code in above the bits still pending and emits every complete byte, so at most 7
    // bits remain between calls. With 9-bit codes, put(256) emits 0x00 and keeps 1 bit. Then
    // put(257) makes the buffer 515, emits 0x03 and keeps 2 bits.
    void put(int code, int width)
    {
        m_buffer |= uint32_t(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_out.append(char(m_buffer & 0xff));
            m_buffer >>= 8;
            m_bits -= 8;
        }
    }
    // Pads a partial last byte with zero bits and resets the bit state; the bytes already in m_out
    // are kept.
    QByteArray finish()
    {
        if (m_bits > 0)
            m_out.append(char(m_buffer & 0xff));
        m_buffer = 0;
        m_bits = 0;
        return m_out;
    }

private:
    QByteArray m_out;
    uint32_t m_buffer = 0;
    int m_bits = 0;
};

} // namespace

QByteArray lzwCompress(const std::vector<uint8_t> &indices, int minimumCodeSize)
{
    constexpr int maxCode = 4095; // 12-bit codes
    // With minimumCodeSize 8, the clear code is 256, the end code 257 and the first free code 258,
    // and codes start 9 bits wide. Keys put a prefix of at most 4095 above an 8-bit index, so each
    // pair gets its own key.
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    BitSink sink;
    std::unordered_map<uint32_t, int> table; // (prefix code << 8 | next index) -> code
    int nextCode = endCode + 1;
    int width = minimumCodeSize + 1;

    sink.put(clearCode, width);
    // Empty input still yields a clear code followed by the end code.
    if (indices.empty()) {
        sink.put(endCode, width);
        return sink.finish();
    }
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        const uint32_t key = uint32_t(prefix) << 8 | indices[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        sink.put(prefix, width);
        // Once the code space is used up, the pair is not added. The prefix and then the clear
        // code go out at the old width, and the table, next code and width return to their
        // starting values.
        if (nextCode >= maxCode) {
            // Table full: start afresh rather than keep a stale dictionary.
            sink.put(clearCode, width);
            table.clear();
            nextCode = endCode + 1;
            width = minimumCodeSize + 1;
        } else {
            // The decoder learns this code one step later; it widens its codes
            // at the same point in the stream as long as both widen when the
            // code just assigned no longer fits.
            table.emplace(key, nextCode);
            if (nextCode >= (1 << width) && width < 12)
                ++width;
            ++nextCode;
        }
        prefix = indices[i];
    }
    sink.put(prefix, width);
    sink.put(endCode, width);
    return sink.finish();
}

QByteArray encodeGif(const GifAnimation &animation)
{
    if (animation.width <= 0 || animation.height <= 0 || animation.width > 0xffff || animation.height > 0xffff
        || animation.palette.size() > 256)
        return {};
    const QRect screen(0, 0, animation.width, animation.height);
    for (const GifFrame &frame : animation.frames)
        if (frame.rect.isEmpty() || !screen.contains(frame.rect)
            || frame.indices.size() != size_t(frame.rect.width()) * size_t(frame.rect.height()))
            return {};

    QByteArray out("GIF89a");
    putWord(out, animation.width);
    putWord(out, animation.height);
    // Global table present, 8 bits of colour resolution, unsorted, 2^(7+1) entries.
    out.append(char(0xf7));
    out.append(char(animation.transparentIndex >= 0 ? animation.transparentIndex : 0)); // background
    out.append(char(0));                                                                // square pixels
    // Entries past the palette are black, so the table always has the 256 entries that the 0xf7
    // flags declare.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < animation.palette.size() ? animation.palette[i] : qRgb(0, 0, 0);
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }

    if (animation.loopCount >= 0) {
        out.append("\x21\xff\x0b", 3);
        out.append("NETSCAPE2.0");
        out.append("\x03\x01", 2);
        putWord(out, animation.loopCount);
        out.append(char(0));
    }

    for (const GifFrame &frame : animation.frames) {
        out.append("\x21\xf9\x04", 3);
        const bool transparent = animation.transparentIndex >= 0;
        // Disposal is masked to three bits at bits 2 to 4. The transparency bit is set on every
        // frame whenever the animation has a transparent index.
        out.append(char((frame.disposal & 7) << 2 | (transparent ? 1 : 0)));
        putWord(out, frame.delayCentiseconds);
        out.append(char(transparent ? animation.transparentIndex : 0));
        out.append(char(0));

        out.append(char(0x2c));
        putWord(out, frame.rect.x());
        putWord(out, frame.rect.y());
        putWord(out, frame.rect.width());
        putWord(out, frame.rect.height());
        out.append(char(0)); // no local table, not interlaced

        constexpr int minimumCodeSize = 8;
        out.append(char(minimumCodeSize));
        const QByteArray codes = lzwCompress(frame.indices, minimumCodeSize);
        // The data goes out in blocks of at most 255 bytes, each after its length byte, and then a
        // zero block. For example, 600 bytes become blocks of 255, 255 and 90.
        for (qsizetype at = 0; at < codes.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, codes.size() - at);
            out.append(char(n));
            out.append(codes.constData() + at, n);
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}
