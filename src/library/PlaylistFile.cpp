#include "library/PlaylistFile.h"

#include <QDir>
#include <QStringDecoder>
#include <QUrl>

namespace {

// Longer lines name no file anyone can have: skipped without decoding.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

bool hasControlCharacters(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

bool hasScheme(const QString &line)
{
    // "scheme:" of two letters or more: one letter is a drive ("C:\...").
    qsizetype i = 0;
    while (i < line.size() && line[i].unicode() < 128
        && (line[i].isLetter()
            || (i > 0 && (line[i].isDigit() || line[i] == u'+' || line[i] == u'.' || line[i] == u'-'))))
        ++i;
    return i >= 2 && i < line.size() && line[i] == u':';
}

// A path cleaned and trimmed until neither changes it: the line is trimmed,
// and a cleaned path may end in blanks again ("/a /" gives "/a "), so that
// the address reads back as written.
QString normalPath(QString path)
{
    for (QString before; before != path;) {
        before = path;
        path = QDir::cleanPath(path).trimmed();
    }
    return path;
}

// The address a line names, or empty when it names none that can be played.
QString addressOfLine(const QString &line, const QString &folder)
{
    if (hasScheme(line)) {
        if (!line.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            return line;
        const QUrl url(line);
        // Only this machine's files: "file://host/..." names another one.
        if (!url.isValid() || !url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            return QString();
        const QString path = url.toLocalFile();
        return path.startsWith(u'/') ? normalPath(path) : QString();
    }
    if (line.startsWith(u'/'))
        return normalPath(line);
    if (folder.isEmpty())
        return QString();
    return normalPath(folder + u'/' + line);
}

// "#EXTINF:<seconds>[ attributes],<title>": false when malformed.
bool parseExtinf(QStringView rest, qint64 &seconds, QString &title)
{
    const qsizetype comma = rest.indexOf(u',');
    if (comma < 0)
        return false;
    QStringView duration = rest.left(comma).trimmed();
    // Extended players write attributes after the duration: 123 tvg-id="..."
    const qsizetype blank = duration.indexOf(u' ');
    if (blank >= 0)
        duration = duration.left(blank);
    bool ok = false;
    const double value = duration.toDouble(&ok);
    if (!ok || !(value >= -1) || value > 1e12)
        return false;
    seconds = value < 0 ? -1 : qint64(value);
    title = rest.mid(comma + 1).trimmed().toString();
    return !hasControlCharacters(title);
}

} // namespace

PlaylistFileContent ParsePlaylistFile(const QByteArray &bytes, const QString &folder)
{
    PlaylistFileContent content;
    qint64 pendingSeconds = -1;
    QString pendingTitle;
    qsizetype start = 0;
    // A UTF-8 byte order mark before the first line is no part of it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView raw(bytes.constData() + start, end - start);
        start = end + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty())
            continue;
        if (raw.size() > kMaxLineBytes || !QUtf8StringView(raw).isValidUtf8()) {
            ++content.skipped;
            continue;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'#')) {
            if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
                if (!parseExtinf(QStringView(line).mid(8), pendingSeconds, pendingTitle)) {
                    ++content.skipped;
                    pendingSeconds = -1;
                    pendingTitle.clear();
                }
            }
            // #EXTM3U and other directives carry nothing the list keeps.
            continue;
        }
        // Checked after decoding too: "%0A" in a file:// URL is a line end.
        const QString address = hasControlCharacters(line) ? QString() : addressOfLine(line, folder);
        if (address.isEmpty() || hasControlCharacters(address)) {
            ++content.skipped;
        } else {
            content.entries.append({address, pendingTitle, pendingSeconds});
        }
        pendingSeconds = -1;
        pendingTitle.clear();
    }
    return content;
}

QByteArray FormatPlaylistFile(const QList<PlaylistEntry> &entries)
{
    QByteArray out = "#EXTM3U\n";
    for (const PlaylistEntry &entry : entries) {
        // A line end inside an address would split it into two lines that
        // name nothing: such an entry cannot be written.
        if (entry.address.isEmpty() || entry.address.contains(u'\n') || entry.address.contains(u'\r'))
            continue;
        QString title = entry.title;
        title.replace(u'\r', u' ').replace(u'\n', u' ');
        out += "#EXTINF:" + QByteArray::number(entry.seconds < 0 ? -1 : entry.seconds) + ',' + title.toUtf8() + '\n';
        out += entry.address.toUtf8() + '\n';
    }
    return out;
}
