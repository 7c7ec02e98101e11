// libFuzzer target of the profile module (ReadIniValue / WriteIniValue).
//
// CTest runs it for 30 seconds (test ini_fuzz_short, label "fuzz"). A long
// run, from the build folder that holds the fuzzer (tests/fuzz/ in the build
// tree), on both cores, keeping what it finds in a corpus folder:
//
//   mkdir -p ini-corpus
//   ./ini_fuzzer -max_total_time=3600 -jobs=2 -workers=2 -timeout=20 \
//       ini-corpus <source>/tests/fuzz/seeds
//
// An input is a section, a key and a value (each ended by a backslash and one
// more byte, see FuzzedDataProvider), the initial file content, and a last
// byte of flags. The content is written to Config.ini in a folder of our own,
// WriteIniValue is called, and the following must hold, else abort():
//
//  1. Acceptance. A write that breaks the documented rules (line breaks, bad
//     keys) is refused; any other is accepted, except that in a file that is
//     not valid UTF-8 it may be refused (when it would not read back). The
//     write to the file and the in-memory form agree. A refused write leaves
//     the file byte for byte as it was (or absent).
//  2. Read-back. After an accepted write, ReadIniValue gives the value, less
//     surrounding blanks; a file that was UTF-8 (or absent) is UTF-8.
//  3. Locality. Let P be the longest common prefix of old and new content and
//     S the longest common suffix not overlapping it, so old = P+R+S and
//     new = P+A+S. R (what was removed) holds no line end and, when not
//     empty, lies after the first '=' of an entry line; A adds at most three
//     line ends, and when it adds any, R is empty. So every byte outside
//     one value is kept, and a write only adds lines.
//  4. Other entries. Unless the write changed whether the file is valid
//     UTF-8 (which changes how it decodes), every other entry of the old file
//     reads the same in the new one.
//  5. Stability. Writing the same value again changes nothing.

#include "platform/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

enum Flags : unsigned {
    NoFile = 1,          // start without a file; the content is ignored
    SectionFromFile = 2, // use a section name of the content
    KeyFromFile = 4,     // use a key name of the content
    GbNames = 8,         // decode the given names and value as GB18030
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "ini_fuzzer: property violated: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.sliced(b, e - b);
}

QByteArray trimBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

constexpr QStringDecoder::Flags DecoderFlags
    = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

// As the module reads a name or value: on its own, a leading U+FEFF kept, and
// a sequence cut short at the end turned into a replacement character.
QString decodeAs(const QByteArray &bytes, bool utf8)
{
    if (utf8) {
        QStringDecoder decoder(QStringConverter::Utf8, DecoderFlags);
        return decoder.decode(bytes);
    }
    QStringDecoder decoder("GB18030", DecoderFlags);
    QString text = decoder.decode(bytes + '\n');
    text.chop(1);
    return text;
}

// The entries of a content, scanned on its own terms: raw section and key
// names of every entry line, and the raw section names of the headers.
struct Scan {
    QList<QByteArray> sections;
    QList<std::pair<QByteArray, QByteArray>> entries;
};

Scan scan(const QByteArray &content)
{
    Scan result;
    QByteArray section;
    bool inSection = false;
    qsizetype pos = content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < content.size()) {
        qsizetype lf = content.indexOf('\n', pos);
        const qsizetype next = lf < 0 ? content.size() : lf + 1;
        qsizetype end = lf < 0 ? content.size() : lf;
        if (end > pos && content[end - 1] == '\r')
            --end;
        const QByteArray line = trimBlanks(content.sliced(pos, end - pos));
        pos = next;
        if (line.isEmpty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const qsizetype close = line.lastIndexOf(']');
            section = trimBlanks(close > 0 ? line.sliced(1, close - 1) : line.sliced(1));
            result.sections.append(section);
            inSection = true;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inSection && eq >= 0)
            result.entries.append({section, trimBlanks(line.first(eq))});
    }
    return result;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::pair<bool, QByteArray> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {false, {}};
    return {true, f.readAll()};
}

bool acceptableByRules(const QString &section, const QString &key, const QString &value)
{
    const QString s = trimBlanks(section), k = trimBlanks(key);
    auto breaks = [](const QString &t) { return t.contains(u'\n') || t.contains(u'\r'); };
    return !breaks(s) && !breaks(k) && !breaks(value) && !k.isEmpty() && !k.contains(u'=') && k[0] != u'['
        && k[0] != u';';
}

void checkLocality(const QByteArray &old, const QByteArray &now)
{
    const qsizetype shorter = qMin(old.size(), now.size());
    qsizetype prefix = 0;
    while (prefix < shorter && old[prefix] == now[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const QByteArray removed = old.sliced(prefix, old.size() - prefix - suffix);
    const QByteArray added = now.sliced(prefix, now.size() - prefix - suffix);

    check(!removed.contains('\n'), "a write removed a line end");
    check(added.count('\n') <= 3, "a write added more than three lines");
    if (added.contains('\n'))
        check(removed.isEmpty(), "a write that adds lines also removed bytes");
    if (!removed.isEmpty()) {
        const qsizetype lineStart = old.lastIndexOf('\n', prefix - 1) + 1;
        qsizetype first = lineStart;
        if (lineStart == 0 && old.startsWith("\xEF\xBB\xBF"))
            first = 3;
        while (first < prefix && isBlank(old[first]))
            ++first;
        check(first < prefix && old[first] != '[' && old[first] != ';',
            "a write changed bytes of a line that is not an entry");
        check(old.sliced(lineStart, prefix - lineStart).contains('='),
            "a write changed bytes before the '=' of an entry");
    }
}

void checkOtherEntries(const QByteArray &old, const QByteArray &now, const QString &key)
{
    const bool utf8 = old.isValidUtf8();
    if (utf8 != now.isValidUtf8())
        return;
    const QString target = trimBlanks(key);
    const Scan s = scan(old);
    // Reading is linear in the content; a sample of the entries is enough.
    const qsizetype count = s.entries.size();
    for (qsizetype i = 0; i < count; i += qMax<qsizetype>(1, count / 64)) {
        const QString section = decodeAs(s.entries[i].first, utf8);
        const QString name = decodeAs(s.entries[i].second, utf8);
        if (name.compare(target, Qt::CaseInsensitive) == 0)
            continue;
        check(IniValueFromBytes(now, section, name) == IniValueFromBytes(old, section, name),
            "a write changed another entry");
        check(IniValuesFromBytes(now, section, {name, key, name})
                == QStringList({IniValueFromBytes(now, section, name), IniValueFromBytes(now, section, key),
                    IniValueFromBytes(now, section, name)}),
            "several values read at once differ from each read alone");
    }
}

QString pickName(const QList<QByteArray> &names, const QByteArray &selector, bool utf8)
{
    if (names.isEmpty())
        return decodeAs(selector, utf8);
    const unsigned index = selector.isEmpty() ? 0 : static_cast<unsigned char>(selector[0]);
    return decodeAs(names[index % names.size()], utf8);
}

// File operations take most of the time of an input; on a memory file
// system, where there is one, they are many times faster.
QString workFolderTemplate()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/ini_fuzzer-XXXXXX");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(workFolderTemplate());
    if (!dir.isValid())
        fail("no temporary folder");
    static const QString path = dir.filePath(QStringLiteral("Config.ini"));

    FuzzedDataProvider input(data, size);
    const unsigned flags = input.ConsumeIntegral<uint8_t>();
    const std::string sectionBytes = input.ConsumeRandomLengthString(64);
    const std::string keyBytes = input.ConsumeRandomLengthString(64);
    const std::string valueBytes = input.ConsumeRandomLengthString(256);
    const std::string contentBytes = input.ConsumeRemainingBytesAsString();

    const bool noFile = flags & NoFile;
    const QByteArray old = noFile ? QByteArray() : QByteArray(contentBytes.data(), qsizetype(contentBytes.size()));
    const bool oldUtf8 = old.isValidUtf8();
    const bool gbNames = flags & GbNames;

    const Scan oldScan = scan(old);
    QList<QByteArray> keyNames;
    for (const auto &entry : oldScan.entries)
        keyNames.append(entry.second);
    const QByteArray rawSection(sectionBytes.data(), qsizetype(sectionBytes.size()));
    const QByteArray rawKey(keyBytes.data(), qsizetype(keyBytes.size()));
    const QString section
        = (flags & SectionFromFile) ? pickName(oldScan.sections, rawSection, oldUtf8) : decodeAs(rawSection, !gbNames);
    const QString key = (flags & KeyFromFile) ? pickName(keyNames, rawKey, oldUtf8) : decodeAs(rawKey, !gbNames);
    const QString value = decodeAs(QByteArray(valueBytes.data(), qsizetype(valueBytes.size())), !gbNames);

    if (noFile) {
        QFile::remove(path);
    } else if (!writeFile(path, old)) {
        fail("cannot write the initial file");
    }

    const bool accepted = WriteIniValue(path, section, key, value);
    const auto [exists, now] = readFile(path);
    const bool byRules = acceptableByRules(section, key, value);

    check(accepted == IniContentWithValue(old, section, key, value).has_value(),
        "the file write and the content write disagree");
    if (!accepted) {
        check(!byRules || !oldUtf8, "a sound write into a UTF-8 file was refused");
        check(exists == !noFile, "a refused write created or removed the file");
        check(now == old, "a refused write changed the file");
        return 0;
    }
    check(byRules, "a write breaking the rules was accepted");
    check(exists, "an accepted write left no file");
    check(ReadIniValue(path, section, key) == trimBlanks(value), "the value does not read back");
    check(!oldUtf8 || now.isValidUtf8(), "a write made a UTF-8 file invalid UTF-8");
    checkLocality(old, now);
    checkOtherEntries(old, now, key);
    const std::optional<QByteArray> again = IniContentWithValue(now, section, key, value);
    check(again && *again == now, "writing the same value again changed the file");
    return 0;
}
