/*
 * Writes and reads the framed hand-over message. The encoder reserves the 4-byte length, writes
 * the magic and one record per item and token, then writes the real length over the reserved
 * bytes. The reader checks the declared length and the magic as soon as they arrive. It then has
 * readBody walk the records, checking each length against the bytes that remain before slicing.
 * Any rule broken anywhere makes the whole frame invalid, never partly read.
 */
#include "platform/desktop/HandOverMessage.h"

#include <QStringDecoder>

namespace {

constexpr char kMagic[] = {'V', 'K', 'H', '1'};
constexpr qsizetype kLengthSize = 4;
constexpr char kItem = 'I';
constexpr char kActivationToken = 'X';
constexpr char kStartupId = 'S';

void appendLength(QByteArray &out, qsizetype n)
{
    // Big-endian, most significant byte first: n = 300 gives the bytes 00 00 01 2C.
    const auto v = quint32(n);
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

quint32 lengthAt(QByteArrayView bytes, qsizetype at)
{
    // Each byte goes through quint8 before widening, so a byte such as 0x80 is not sign-extended
    // into the high bits.
    const auto b = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// Tokens end up in the environment: printable ASCII only, no blanks.
bool validToken(QByteArrayView token)
{
    if (token.size() > kMaxHandOverToken)
        return false;
    for (const char c : token) {
        // Allows 0x21 to 0x7e only, which excludes spaces and control bytes. An empty token passes
        // and stands for "none".
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return true;
}

// An item is a path or an address: not empty, valid UTF-8, no NUL.
bool decodeItem(QByteArrayView bytes, QString *item)
{
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;
    // A stateless decoder reports a UTF-8 sequence cut off at the end as an error, instead of
    // waiting for more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringDecoder::Flag::Stateless);
    *item = decoder.decode(bytes);
    return !decoder.hasError();
}

bool appendRecord(QByteArray &body, char tag, QByteArrayView value)
{
    body.append(tag);
    appendLength(body, value.size());
    body.append(value);
    // body also holds the 4-byte frame length at its front, so this limits the body itself to
    // kMaxHandOverBody, the same limit the reader enforces.
    return body.size() <= kMaxHandOverBody + kLengthSize;
}

bool readBody(QByteArrayView body, HandOverMessage *message)
{
    if (!body.startsWith(QByteArrayView(kMagic, sizeof kMagic)))
        return false;
    qsizetype pos = sizeof kMagic;
    bool seenToken = false;
    bool seenStartupId = false;
    while (pos < body.size()) {
        if (body.size() - pos < 1 + kLengthSize)
            return false;
        const char tag = body[pos];
        const quint32 length = lengthAt(body, pos + 1);
        pos += 1 + kLengthSize;
        // The length comes from the sender. Comparing in 64 bits keeps a value near 4 GiB from
        // wrapping past the bytes that remain.
        if (length > quint64(body.size() - pos))
            return false;
        const QByteArrayView value = body.sliced(pos, qsizetype(length));
        pos += qsizetype(length);
        switch (tag) {
        case kItem: {
            if (message->items.size() >= kMaxHandOverItems)
                return false;
            QString item;
            if (!decodeItem(value, &item))
                return false;
            message->items.append(item);
            break;
        }
        case kActivationToken:
        case kStartupId: {
            // Each token may appear only once; a second 'X' or 'S' record rejects the frame.
            bool &seen = tag == kActivationToken ? seenToken : seenStartupId;
            if (seen || !validToken(value))
                return false;
            seen = true;
            (tag == kActivationToken ? message->activationToken : message->startupId) = value.toByteArray();
            break;
        }
        default:
            // An unknown tag rejects the frame, because its meaning cannot be skipped over safely.
            return false;
        }
    }
    return !message->items.isEmpty();
}

} // namespace

QByteArray EncodeHandOverMessage(const HandOverMessage &message)
{
    if (message.items.isEmpty() || message.items.size() > kMaxHandOverItems || !validToken(message.activationToken)
        || !validToken(message.startupId))
        return {};
    QByteArray out;
    appendLength(out, 0); // filled in below
    out.append(kMagic, sizeof kMagic);
    for (const QString &item : message.items) {
        const QByteArray bytes = item.toUtf8();
        QString back;
        // The UTF-8 bytes must decode back to the same text and pass the reader's item rule. Empty
        // items, items with NUL, and text that does not round-trip are refused here instead of
        // being sent and rejected by the reader.
        if (!decodeItem(bytes, &back) || back != item || !appendRecord(out, kItem, bytes))
            return {};
    }
    if (!message.activationToken.isEmpty() && !appendRecord(out, kActivationToken, message.activationToken))
        return {};
    if (!message.startupId.isEmpty() && !appendRecord(out, kStartupId, message.startupId))
        return {};
    const QByteArray length = [&] {
        QByteArray l;
        appendLength(l, out.size() - kLengthSize);
        return l;
    }();
    // The four placeholder bytes become the body's length, which counts the magic and records but
    // not the length field itself.
    out.replace(0, kLengthSize, length);
    return out;
}

HandOverFrame ReadHandOverFrame(QByteArrayView buffer)
{
    HandOverFrame frame;
    // Fewer than 4 bytes leave the frame Incomplete, with nothing consumed.
    if (buffer.size() < kLengthSize)
        return frame;
    const quint32 length = lengthAt(buffer, 0);
    // A body shorter than the magic can never be valid, so this is refused from the header alone.
    if (length > quint32(kMaxHandOverBody) || length < sizeof kMagic) {
        frame.status = HandOverFrame::Invalid;
        return frame;
    }
    // A wrong start is refused before the rest arrives.
    const QByteArrayView magic(kMagic, qMin<qsizetype>(sizeof kMagic, buffer.size() - kLengthSize));
    if (!buffer.sliced(kLengthSize).startsWith(magic)) {
        frame.status = HandOverFrame::Invalid;
        return frame;
    }
    if (buffer.size() - kLengthSize < qsizetype(length))
        return frame;
    if (!readBody(buffer.sliced(kLengthSize, qsizetype(length)), &frame.message)) {
        frame.message = {};
        frame.status = HandOverFrame::Invalid;
        return frame;
    }
    frame.status = HandOverFrame::Complete;
    // consumed lets the caller drop this frame from its buffer and read the next one from what
    // follows.
    frame.consumed = kLengthSize + qsizetype(length);
    return frame;
}
