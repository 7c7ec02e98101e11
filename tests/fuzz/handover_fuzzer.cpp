// libFuzzer target of the hand-over message reader (ReadHandOverFrame), the
// part of the program that reads what any process of the user may write to
// its single-instance socket.
//
// CTest runs it for 30 seconds (test handover_fuzz_short, label "fuzz"). A
// long run, from the build folder that holds the fuzzer:
//
//   mkdir -p handover-corpus
//   ./handover_fuzzer -max_total_time=3600 -jobs=2 -workers=2 -timeout=20 \
//       handover-corpus <source>/tests/fuzz/handover-seeds
//
// The input is read twice. As bytes from the socket, where the following
// must hold, else abort():
//
//  1. A complete frame took no more than the input, and its message keeps
//     the limits: one item at least, not too many, none empty, tokens of
//     printable ASCII and bounded length.
//  2. The message read encodes again, and that encoding reads back as the
//     same message, and encodes to the same bytes.
//  3. Bytes arriving in pieces: every prefix shorter than a complete frame is
//     incomplete (never refused, never complete); a prefix that is refused
//     means the whole is refused.
//
// And as the description of a message (items and tokens taken from the
// input by FuzzedDataProvider): what encodes reads back as the same message,
// taking the whole encoding.

#include "platform/desktop/HandOverMessage.h"

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "handover_fuzzer: property violated: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

bool printable(const QByteArray &token)
{
    for (const char c : token) {
        if (c < 0x21 || c > 0x7e)
            return false;
    }
    return token.size() <= kMaxHandOverToken;
}

void checkMessage(const HandOverMessage &message)
{
    check(!message.items.isEmpty(), "a message without items was read");
    check(message.items.size() <= kMaxHandOverItems, "too many items were read");
    for (const QString &item : message.items)
        check(!item.isEmpty() && !item.contains(QChar(0)), "an empty item or one with NUL was read");
    check(printable(message.activationToken) && printable(message.startupId), "a token breaks the limits");
}

void readAsBytes(const QByteArray &bytes)
{
    const HandOverFrame whole = ReadHandOverFrame(bytes);
    if (whole.status == HandOverFrame::Complete) {
        check(whole.consumed > 0 && whole.consumed <= bytes.size(), "a frame took more than was given");
        checkMessage(whole.message);
        const QByteArray again = EncodeHandOverMessage(whole.message);
        check(!again.isEmpty(), "a message read does not encode");
        const HandOverFrame reread = ReadHandOverFrame(again);
        check(reread.status == HandOverFrame::Complete && reread.consumed == again.size()
                && reread.message == whole.message,
            "an encoded message does not read back");
        check(EncodeHandOverMessage(reread.message) == again, "encoding is not stable");
    } else {
        check(whole.consumed == 0 && whole.message == HandOverMessage{}, "an unfinished frame gave a message");
    }

    // Cut points spread over the input, the frame's end among them.
    const qsizetype end = whole.status == HandOverFrame::Complete ? whole.consumed : bytes.size();
    for (qsizetype i = 0; i < 16; ++i) {
        const qsizetype cut = end * i / 16;
        const HandOverFrame part = ReadHandOverFrame(QByteArrayView(bytes).first(cut));
        if (whole.status == HandOverFrame::Complete)
            check(part.status == HandOverFrame::Incomplete, "a prefix of a complete frame was not incomplete");
        if (part.status == HandOverFrame::Invalid)
            check(whole.status == HandOverFrame::Invalid, "a refused prefix grew into an accepted frame");
        check(part.status != HandOverFrame::Complete || whole.status == HandOverFrame::Complete,
            "a prefix completed where the whole does not");
    }
}

void readAsDescription(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    HandOverMessage message;
    const std::string token = input.ConsumeRandomLengthString(64);
    const std::string startupId = input.ConsumeRandomLengthString(64);
    message.activationToken = QByteArray(token.data(), qsizetype(token.size()));
    message.startupId = QByteArray(startupId.data(), qsizetype(startupId.size()));
    while (input.remaining_bytes() > 0) {
        const std::string item = input.ConsumeRandomLengthString(256);
        message.items.append(QString::fromUtf8(item.data(), qsizetype(item.size())));
    }
    const QByteArray bytes = EncodeHandOverMessage(message);
    if (bytes.isEmpty())
        return;
    const HandOverFrame frame = ReadHandOverFrame(bytes);
    check(frame.status == HandOverFrame::Complete && frame.consumed == bytes.size(), "an encoding does not read");
    check(frame.message == message, "an encoding reads as another message");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    readAsBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    readAsDescription(data, size);
    return 0;
}
