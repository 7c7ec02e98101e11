#include "platform/IniFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Larger files are not settings files; reading them whole could exhaust memory.
constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;

const QByteArray Utf8Bom("\xEF\xBB\xBF");

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QString trimBlanks(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(begin, end - begin);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// A byte range [begin, end) of the content.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

Span trimmed(const QByteArray &data, Span s)
{
    while (s.begin < s.end && isBlank(data[s.begin]))
        ++s.begin;
    while (s.end > s.begin && isBlank(data[s.end - 1]))
        --s.end;
    return s;
}

QByteArrayView view(const QByteArray &data, Span s)
{
    return QByteArrayView(data.constData() + s.begin, s.end - s.begin);
}

// Lines of the content: text [begin, end) without the line end, and the start
// of the next line. A CR before the LF, or at the very end, is line end.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

class LineReader {
public:
    LineReader(const QByteArray &data, qsizetype start) : m_data(data), m_pos(start) { }

    bool next(Line &line)
    {
        const qsizetype size = m_data.size();
        if (m_pos >= size)
            return false;
        line.begin = m_pos;
        const void *lf = std::memchr(m_data.constData() + m_pos, '\n', size_t(size - m_pos));
        if (lf) {
            line.end = static_cast<const char *>(lf) - m_data.constData();
            line.next = line.end + 1;
        } else {
            line.end = size;
            line.next = size;
        }
        if (line.end > line.begin && m_data[line.end - 1] == '\r')
            --line.end;
        m_pos = line.next;
        return true;
    }

private:
    const QByteArray &m_data;
    qsizetype m_pos;
};

// Names and values in the file's encoding: UTF-8 or GB18030. Every piece is
// converted on its own, so a broken sequence never spills into its neighbours,
// and a U+FEFF at the start of a piece is a character like any other (only the
// file's own byte order mark is skipped, before lines are read).
class TextCodec {
public:
    explicit TextCodec(bool utf8)
        : m_utf8(utf8),
          m_decoder(
              utf8 ? QStringDecoder(QStringConverter::Utf8, DecoderFlags) : QStringDecoder("GB18030", DecoderFlags))
    { }

    QString decode(QByteArrayView bytes)
    {
        if (m_utf8)
            return m_decoder.decode(bytes);
        // The GB18030 decoder drops a sequence cut short at the end of its
        // input; a line end after it (never part of a sequence) makes it show
        // up as a replacement character instead.
        QByteArray terminated(bytes.data(), bytes.size());
        terminated.append('\n');
        QString text = m_decoder.decode(terminated);
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text;
    }

    QByteArray encode(const QString &text)
    {
        if (m_utf8)
            return text.toUtf8();
        if (!m_encoder)
            m_encoder = std::make_unique<QStringEncoder>("GB18030", QStringEncoder::Flag::Stateless);
        return m_encoder->encode(text);
    }

private:
    static constexpr QStringDecoder::Flags DecoderFlags
        = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

    bool m_utf8;
    QStringDecoder m_decoder;
    std::unique_ptr<QStringEncoder> m_encoder;
};

// One section or key name to look for. Plain ASCII on both sides (the common
// case) is compared without decoding.
class NameMatcher {
public:
    explicit NameMatcher(const QString &name) : m_name(name)
    {
        m_ascii = true;
        for (QChar c : name) {
            if (c.unicode() >= 0x80) {
                m_ascii = false;
                break;
            }
        }
        if (m_ascii)
            m_asciiLower = name.toLatin1().toLower();
    }

    bool matches(QByteArrayView bytes, TextCodec &codec) const
    {
        if (m_ascii && isAscii(bytes)) {
            if (bytes.size() != m_asciiLower.size())
                return false;
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                char c = bytes[i];
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
                if (c != m_asciiLower[i])
                    return false;
            }
            return true;
        }
        return codec.decode(bytes).compare(m_name, Qt::CaseInsensitive) == 0;
    }

private:
    static bool isAscii(QByteArrayView bytes)
    {
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        }
        return true;
    }

    QString m_name;
    bool m_ascii = false;
    QByteArray m_asciiLower;
};

qsizetype contentStart(const QByteArray &data)
{
    return data.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
}

// Where a key lives in the content, or where it would go.
struct Location {
    bool sectionFound = false;
    bool keyFound = false;
    Span value;             // the value, without surrounding blanks (keyFound)
    qsizetype insertAt = 0; // after the section's last entry (sectionFound, !keyFound)
};

// Calls visit(line, text, eq) for each line of the first section of that name
// that is neither blank nor a comment: text is the line without surrounding
// blanks, eq the position of its first '=' (-1 without one). visit returns
// false to stop. Returns whether the section exists.
template <typename Visit>
bool visitSection(const QByteArray &data, const NameMatcher &section, TextCodec &codec, Visit visit)
{
    bool inSection = false;
    LineReader lines(data, contentStart(data));
    Line line;
    while (lines.next(line)) {
        const Span text = trimmed(data, {line.begin, line.end});
        if (text.begin == text.end || data[text.begin] == ';')
            continue;
        if (data[text.begin] == '[') {
            if (inSection)
                break; // only the first section of that name counts
            qsizetype close = text.end - 1;
            while (close > text.begin && data[close] != ']')
                --close;
            const Span name = trimmed(data, {text.begin + 1, close > text.begin ? close : text.end});
            inSection = section.matches(view(data, name), codec);
            if (inSection && !visit(line, text, qsizetype(-1)))
                break;
            continue;
        }
        if (!inSection)
            continue;
        const void *eq = std::memchr(data.constData() + text.begin, '=', size_t(text.end - text.begin));
        if (!visit(line, text, eq ? static_cast<const char *>(eq) - data.constData() : qsizetype(-1)))
            break;
    }
    return inSection;
}

Location locate(const QByteArray &data, const NameMatcher &section, const NameMatcher &key, TextCodec &codec)
{
    Location at;
    at.sectionFound = visitSection(data, section, codec, [&](const Line &line, Span text, qsizetype eq) {
        // The section's own header line comes first, then its lines.
        at.insertAt = line.next;
        if (eq < 0 || data[text.begin] == '[')
            return true;
        if (!key.matches(view(data, trimmed(data, {text.begin, eq})), codec))
            return true;
        at.keyFound = true;
        // An empty value sits after the blanks that follow the '='.
        at.value = trimmed(data, {eq + 1, line.end});
        return false;
    });
    return at;
}

// The file's line end: that of its first line, LF when it has none.
QByteArray lineEndOf(const QByteArray &data)
{
    const qsizetype lf = data.indexOf('\n');
    return lf > 0 && data[lf - 1] == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// What must come before text appended at the end of data so that it starts
// on a line of its own.
QByteArray terminatorFor(const QByteArray &data, const QByteArray &lineEnd)
{
    if (data.size() <= contentStart(data) || data.endsWith('\n'))
        return {};
    if (data.endsWith('\r'))
        return QByteArrayLiteral("\n");
    return lineEnd;
}

bool validKey(const QString &key)
{
    return !key.isEmpty() && !key.contains(u'=') && key[0] != u'[' && key[0] != u';' && !hasLineBreak(key);
}

std::optional<QByteArray> readWhole(const QString &file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > MaxFileSize)
        return std::nullopt;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

// Temporary files of the atomic replacement are named "<file>.veko-XXXXXX":
// a shape no file of the user's is likely to have.
const QString TempInfix = QStringLiteral(".veko-");
constexpr int RandomPart = 6;

bool isLeftoverName(const QString &name, const QString &fileName)
{
    const QString prefix = fileName + TempInfix;
    if (name.size() != prefix.size() + RandomPart || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// A process killed in the middle of a replacement leaves its temporary file
// beside the target. The folder is searched once per process and target, at
// the first write, under the lock: a temporary file of another process's
// write in progress (which holds the lock) is never taken for a leftover.
void removeLeftovers(const QString &file)
{
    static QSet<QString> cleaned;
    const QFileInfo target(file);
    if (cleaned.contains(target.absoluteFilePath()))
        return;
    cleaned.insert(target.absoluteFilePath());
    const QString fileName = target.fileName();
    QDirIterator it(target.absolutePath(), {fileName + TempInfix + QStringLiteral("*")},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        if (isLeftoverName(it.fileName(), fileName))
            QFile::remove(it.filePath());
    }
}

// Writes data beside the file, makes it durable, then renames it over the
// file: a reader sees the old file or the new one, never a part of either.
// QSaveFile does the same, but where the file system has no unnamed temporary
// files its own temporary carries an undocumented name, which the next write
// could not recognise and remove after a crash; so the temporary is ours.
bool replaceAtomically(const QString &file, const QByteArray &data)
{
    const QFileInfo target(file);
    if (target.exists() && (target.isDir() || !target.isWritable()))
        return false;
    QTemporaryFile temp(target.absoluteFilePath() + TempInfix + QStringLiteral("XXXXXX"));
    if (!temp.open())
        return false;
    if (temp.write(data) != data.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return false;
    const QFileDevice::Permissions permissions = target.exists()
        ? QFile::permissions(file)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    temp.setPermissions(permissions);
    if (::rename(
            QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        return false;
    temp.setAutoRemove(false); // renamed: nothing is left to remove
    // The rename itself is durable only once the folder is: without this, a
    // power loss could bring the old file back. The new file is in place
    // whatever this gives, so its result does not change the answer.
    const int folder = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

// Where a write goes: a settings file that is a symbolic link (dotfiles kept
// in a repository and linked) is written through to the file it names, so
// that the link stays a link.
QString writeTarget(const QString &file)
{
    QString path = QFileInfo(file).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        const QString next = info.symLinkTarget();
        if (next.isEmpty())
            break;
        path = next;
    }
    return QDir::cleanPath(path);
}

// The lock of a settings file: a file beside it, held with flock(), so that
// writers of several processes (two windows on one Config.ini) take turns
// and none rewrites the file from a reading older than another's write. The
// holder made or found the file, locked it and found it still in place; it
// removes the file before it lets go, so a waiter that locked the removed
// file tries again. A holder that was killed leaves its file, but the system
// released its lock with the process: the next writer takes it over at once,
// and nothing of it piles up. (QLockFile, which judges staleness by the
// process number written in the file, leaves a growing chain of guard files
// when holders are killed while taking over a stale lock, and then blocks.)
const QString LockSuffix = QStringLiteral(".veko-lock");
constexpr int LockWaitMs = 10000;

struct HeldLock {
    int depth = 0;
    int fd = -1;
    struct timespec madeAt { }; // the lock file's access time when it was taken
    bool waiterSeen = false;    // another writer asked for it meanwhile
    std::chrono::steady_clock::time_point released;
};

// One transaction at a time in the process; nested ones of its thread join it.
std::recursive_mutex &transactionMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::map<QString, HeldLock> &heldLocks()
{
    static std::map<QString, HeldLock> locks;
    return locks;
}

// Waiters tell the holder that they wait by setting the lock file's access
// time, so that a process writing many values in a row lets them in between
// its writes (a waiter looks every millisecond or so, and the holder would
// otherwise take the lock again within microseconds of releasing it).
void signalWaiting(const QByteArray &lockPath)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, lockPath.constData(), times, 0);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One attempt: true with the lock held by fd; false with errno EWOULDBLOCK
// when another holds it (or it went away meanwhile), another errno when the
// file cannot be made.
bool tryLockFile(const QByteArray &lockPath, int &fd)
{
    fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::stat(lockPath.constData(), &named) == 0
        && sameFile(held, named))
        return true;
    ::close(fd);
    fd = -1;
    errno = EWOULDBLOCK;
    return false;
}

bool takeLock(const QString &target, HeldLock &held)
{
    using namespace std::chrono;
    if (held.waiterSeen && steady_clock::now() - held.released < milliseconds(3))
        std::this_thread::sleep_for(milliseconds(3));
    held.waiterSeen = false;
    const QByteArray lockPath = QFile::encodeName(target + LockSuffix);
    QElapsedTimer waited;
    waited.start();
    qint64 signalledAt = -1000;
    int fd = -1;
    while (!tryLockFile(lockPath, fd)) {
        if (errno != EWOULDBLOCK || waited.elapsed() > LockWaitMs)
            return false;
        if (waited.elapsed() - signalledAt >= 20) {
            signalWaiting(lockPath);
            signalledAt = waited.elapsed();
        }
        std::this_thread::sleep_for(microseconds(400 + QRandomGenerator::global()->bounded(600)));
    }
    struct stat info { };
    held.madeAt = ::fstat(fd, &info) == 0 ? info.st_atim : timespec{};
    held.fd = fd;
    return true;
}

void releaseLock(const QString &target, HeldLock &held)
{
    struct stat info { };
    held.waiterSeen = ::fstat(held.fd, &info) == 0
        && (info.st_atim.tv_sec != held.madeAt.tv_sec || info.st_atim.tv_nsec != held.madeAt.tv_nsec);
    ::unlink(QFile::encodeName(target + LockSuffix).constData());
    ::close(held.fd); // lets go of the lock
    held.fd = -1;
    held.released = std::chrono::steady_clock::now();
}

// The value of an entry, or nothing when there is no such entry.
std::optional<QString> findValue(const QByteArray &content, const QString &section, const QString &key)
{
    const QString keyName = trimBlanks(key);
    if (keyName.isEmpty())
        return std::nullopt;
    TextCodec codec(content.isValidUtf8());
    const Location at = locate(content, NameMatcher(trimBlanks(section)), NameMatcher(keyName), codec);
    if (!at.keyFound)
        return std::nullopt;
    return codec.decode(view(content, at.value));
}

} // namespace

IniFileTransaction::IniFileTransaction(const QString &file) : m_target(writeTarget(file))
{
    transactionMutex().lock();
    HeldLock &held = heldLocks()[m_target];
    if (held.depth == 0) {
        if (!takeLock(m_target, held)) {
            transactionMutex().unlock();
            return;
        }
    }
    ++held.depth;
    m_locked = true;
}

IniFileTransaction::~IniFileTransaction()
{
    if (!m_locked)
        return;
    HeldLock &held = heldLocks()[m_target];
    if (--held.depth == 0)
        releaseLock(m_target, held);
    transactionMutex().unlock();
}

QString IniValueFromBytes(const QByteArray &content, const QString &section, const QString &key)
{
    return findValue(content, section, key).value_or(QString());
}

QStringList IniValuesFromBytes(const QByteArray &content, const QString &section, const QStringList &keys)
{
    // One pass over the content for all the keys: a large file is read and
    // scanned once, however many values a caller needs from it.
    QStringList values(keys.size());
    std::vector<std::optional<NameMatcher>> wanted;
    qsizetype missing = 0;
    for (const QString &key : keys) {
        const QString name = trimBlanks(key);
        wanted.push_back(name.isEmpty() ? std::nullopt : std::optional<NameMatcher>(NameMatcher(name)));
        missing += name.isEmpty() ? 0 : 1;
    }
    if (missing == 0)
        return values;
    TextCodec codec(content.isValidUtf8());
    visitSection(content, NameMatcher(trimBlanks(section)), codec, [&](const Line &line, Span text, qsizetype eq) {
        if (eq < 0 || content[text.begin] == '[')
            return true;
        const QByteArrayView name = view(content, trimmed(content, {text.begin, eq}));
        for (size_t i = 0; i < wanted.size(); ++i) {
            // The first entry of a key is the one that counts.
            if (wanted[i] && wanted[i]->matches(name, codec)) {
                values[qsizetype(i)] = codec.decode(view(content, trimmed(content, {eq + 1, line.end})));
                wanted[i].reset();
                --missing;
            }
        }
        return missing > 0;
    });
    return values;
}

std::optional<QByteArray> IniContentWithValue(
    const QByteArray &content, const QString &section, const QString &key, const QString &value)
{
    const QString sectionName = trimBlanks(section);
    const QString keyName = trimBlanks(key);
    // Blanks around the value would not read back, and kept they would pile
    // up with every rewrite in place.
    const QString valueText = trimBlanks(value);
    if (hasLineBreak(sectionName) || !validKey(keyName) || hasLineBreak(valueText))
        return std::nullopt;

    const bool utf8 = content.isValidUtf8();
    TextCodec fileCodec(utf8);
    const Location at = locate(content, NameMatcher(sectionName), NameMatcher(keyName), fileCodec);

    QByteArray result;
    if (at.keyFound) {
        // The new value takes the encoding of the rest of the file. The value
        // is bounded by ASCII bytes, so the rest is valid UTF-8 exactly when
        // both sides of it are.
        const QByteArrayView before(content.constData(), at.value.begin);
        const QByteArrayView after(content.constData() + at.value.end, content.size() - at.value.end);
        TextCodec codec(before.isValidUtf8() && after.isValidUtf8());
        const QByteArray encoded = codec.encode(valueText);
        result.reserve(content.size() - (at.value.end - at.value.begin) + encoded.size());
        result.append(before).append(encoded).append(after);
    } else {
        const QByteArray lineEnd = lineEndOf(content);
        const QByteArray entry = fileCodec.encode(keyName) + '=' + fileCodec.encode(valueText) + lineEnd;
        if (at.sectionFound) {
            const QByteArray head = content.first(at.insertAt);
            result = head + terminatorFor(head, lineEnd) + entry + content.sliced(at.insertAt);
        } else {
            result = content + terminatorFor(content, lineEnd) + '[' + fileCodec.encode(sectionName) + ']' + lineEnd
                + entry;
        }
    }

    // A value that changes the file's encoding can change how its names read;
    // only store what reads back as written.
    if (findValue(result, sectionName, keyName) != valueText)
        return std::nullopt;
    return result;
}

QString ReadIniValue(const QString &file, const QString &section, const QString &key)
{
    return ReadIniValues(file, section, {key}).constFirst();
}

QStringList ReadIniValues(const QString &file, const QString &section, const QStringList &keys)
{
    return IniValuesFromBytes(readWhole(file).value_or(QByteArray()), section, keys);
}

bool WriteIniValue(const QString &file, const QString &section, const QString &key, const QString &value)
{
    return WriteIniValues(file, section, {{key, value}});
}

bool WriteIniValues(const QString &file, const QString &section, const QList<std::pair<QString, QString>> &entries)
{
    const IniFileTransaction transaction(file);
    if (!transaction.isLocked())
        return false;
    // Read under the lock: the file as the last writer left it.
    const QString target = transaction.target();
    QByteArray old;
    if (QFileInfo::exists(target)) {
        std::optional<QByteArray> content = readWhole(target);
        if (!content)
            return false; // what cannot be read cannot be kept
        old = std::move(*content);
    }
    QByteArray updated = old;
    for (const auto &[key, value] : entries) {
        std::optional<QByteArray> next = IniContentWithValue(updated, section, key, value);
        if (!next)
            return false;
        updated = std::move(*next);
    }
    removeLeftovers(target);
    return updated == old || replaceAtomically(target, updated);
}
