// libFuzzer target of the playlist file reader (ParsePlaylistFile) and
// writer (FormatPlaylistFile).
//
// CTest runs it for 30 seconds (test list_fuzz_short, label "fuzz"). A long
// run, from the build folder that holds the fuzzer (tests/fuzz/ in the build
// tree):
//
//   mkdir -p list-corpus
//   ./list_fuzzer -max_total_time=3600 -jobs=2 -workers=2 -timeout=20 \
//       list-corpus <source>/tests/fuzz/list-seeds
//
// The input is the content of a list file. The following must hold, else
// abort():
//
//  1. Every line is either an entry or counted as skipped, or is blank or a
//     directive: entries + skipped never exceed the number of lines.
//  2. Every entry has an address without control characters that is an
//     absolute path (resolved against the list's folder) or has a scheme; its
//     title has no control characters; its seconds are -1 or more.
//  3. Writing the entries and reading them back gives the same entries and
//     skips nothing.
#include "library/PlaylistFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "list_fuzzer: %s\n", what);
    std::abort();
}

bool hasControl(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString folder = QStringLiteral("/列表/folder");
    const PlaylistFileContent read = ParsePlaylistFile(bytes, folder);

    const qsizetype lines = bytes.count('\n') + 1;
    if (read.entries.size() + read.skipped > lines)
        fail("more entries and skipped lines than lines");
    for (const PlaylistEntry &entry : read.entries) {
        if (entry.address.isEmpty() || hasControl(entry.address))
            fail("empty address or control characters in it");
        if (!entry.address.startsWith(u'/') && !entry.address.contains(u':'))
            fail("address neither absolute nor with a scheme");
        if (hasControl(entry.title))
            fail("control characters in a title");
        if (entry.seconds < -1)
            fail("seconds below -1");
    }

    const PlaylistFileContent again = ParsePlaylistFile(FormatPlaylistFile(read.entries), QStringLiteral("/other"));
    if (again.skipped != 0)
        fail("a written list has lines its reader skips");
    if (again.entries.size() != read.entries.size())
        fail("a written list reads back with another number of entries");
    for (qsizetype i = 0; i < read.entries.size(); ++i) {
        const PlaylistEntry &a = read.entries[i];
        const PlaylistEntry &b = again.entries[i];
        if (a.address != b.address || a.title != b.title || a.seconds != b.seconds)
            fail("an entry reads back changed");
    }
    return 0;
}
