#include "platform/SkinEngine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QWidget>
#include <cstdio>

namespace {

// A style sheet is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxSheetBytes = 8 * 1024 * 1024;

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Characters that continue an identifier: "myurl(" is a function, not url(.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'\\' || c.unicode() >= 0x80;
}

struct UrlToken {
    bool ok = false;
    qsizetype end = 0; // index after the closing ")"
    QString value;     // unescaped as Qt's scanner does: a backslash keeps the next character
};

// Appends the character at `at` to value, or the one after it when it is a
// backslash (Qt's scanner keeps an escaped character as it is); returns the
// index after what was taken.
qsizetype takeCharacter(const QString &text, qsizetype at, QString &value)
{
    if (text[at] == u'\\' && at + 1 < text.size()) {
        value += text[at + 1];
        return at + 2;
    }
    value += text[at];
    return at + 1;
}

// Reads the argument of url( starting at `at` (just after the parenthesis).
UrlToken readUrl(const QString &text, qsizetype at)
{
    UrlToken t;
    const qsizetype n = text.size();
    while (at < n && isSpace(text[at]))
        ++at;
    if (at >= n)
        return t;
    const QChar quote = text[at];
    if (quote == u'"' || quote == u'\'') {
        ++at;
        for (;;) {
            if (at >= n || text[at] == u'\n' || text[at] == u'\r' || text[at] == u'\f')
                return t;
            const QChar c = text[at];
            if (c == quote) {
                ++at;
                break;
            }
            at = takeCharacter(text, at, t.value);
        }
    } else {
        while (at < n && !isSpace(text[at]) && text[at] != u')') {
            const QChar c = text[at];
            if (c == u'"' || c == u'\'' || c == u'(')
                return t;
            at = takeCharacter(text, at, t.value);
        }
    }
    while (at < n && isSpace(text[at]))
        ++at;
    if (at >= n || text[at] != u')' || t.value.isEmpty())
        return t;
    t.end = at + 1;
    t.ok = true;
    return t;
}

bool isRelativeReference(const QString &value)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return !value.startsWith(u'/') && !value.startsWith(u':') && !scheme.match(value).hasMatch()
        && QFileInfo(value).isRelative();
}

// A double-quoted style-sheet string; empty when the path cannot be written as one.
QString quoted(const QString &path)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'\n' || c == u'\r' || c == u'\f')
            return QString();
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    out += u'"';
    return out;
}

// Qt reports an application style sheet it cannot parse only through this
// warning; it is watched while the sheet is set.
const char kParseWarning[] = "Could not parse application stylesheet";
thread_local bool t_watching = false;
thread_local bool t_parseFailed = false;
QtMessageHandler g_previousHandler = nullptr;

void watchParseWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (t_watching && type == QtWarningMsg && message.startsWith(QLatin1String(kParseWarning))) {
        t_parseFailed = true;
        return;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Sets the application's style sheet; puts the previous one back when Qt
// cannot parse the new one (Qt would otherwise keep the rules read before the
// error and drop the rest).
bool setApplicationSheet(const QString &sheet)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    const QString previous = app->styleSheet();
    // Qt parses the application sheet when it restyles a polished widget;
    // this one makes sure there is one.
    QWidget probe;
    probe.ensurePolished();

    t_parseFailed = false;
    t_watching = true;
    g_previousHandler = qInstallMessageHandler(watchParseWarning);
    app->setStyleSheet(sheet);
    qInstallMessageHandler(g_previousHandler);
    t_watching = false;

    if (t_parseFailed) {
        app->setStyleSheet(previous);
        return false;
    }
    return true;
}

} // namespace

QString ResolveSheetUrls(const QString &sheet, const QString &folder)
{
    const QDir base(folder);
    QString out;
    out.reserve(sheet.size() + 256);
    const qsizetype n = sheet.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sheet[i];
        if (c == u'/' && i + 1 < n && sheet[i + 1] == u'*') { // comment, copied as it is
            const qsizetype close = sheet.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            out += QStringView(sheet).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'"' || c == u'\'') { // a string is not a url(
            qsizetype j = i + 1;
            while (j < n && sheet[j] != c && sheet[j] != u'\n')
                j += sheet[j] == u'\\' ? 2 : 1;
            j = qMin(j + 1, n);
            out += QStringView(sheet).mid(i, j - i);
            i = j;
            continue;
        }
        // Qt's scanner knows url( in lower case only.
        if (c == u'u' && QStringView(sheet).mid(i, 4) == QLatin1String("url(")
            && (i == 0 || !isNameChar(sheet[i - 1]))) {
            const UrlToken url = readUrl(sheet, i + 4);
            if (url.ok) {
                const QString written = isRelativeReference(url.value)
                    ? quoted(QDir::cleanPath(base.absoluteFilePath(url.value)))
                    : QString();
                if (written.isEmpty())
                    out += QStringView(sheet).mid(i, url.end - i);
                else
                    out += QStringLiteral("url(") + written + u')';
                i = url.end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

SkinResult AttachSkin(const QString &path, const QString &second)
{
    Q_UNUSED(second);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return SkinResult::FileUnreadable;
    const QByteArray bytes = file.read(kMaxSheetBytes + 1);
    if (bytes.size() > kMaxSheetBytes || file.error() != QFileDevice::NoError)
        return SkinResult::FileUnreadable;

    QStringDecoder utf8(QStringDecoder::Utf8); // skips a byte-order mark
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return SkinResult::NotAStyleSheet;

    QString sheet = ResolveSheetUrls(text, QFileInfo(path).absolutePath());
    // Qt reads an application sheet that starts with "file:///" as the name
    // of another file; a skin's text is the sheet itself.
    if (sheet.startsWith(QLatin1String("file:///")))
        sheet.prepend(u'\n');
    return setApplicationSheet(sheet) ? SkinResult::Applied : SkinResult::NotAStyleSheet;
}
