// The playlist's pure parts: the natural order of file names, list files
// (.m3u8) written and read back, the media-file table and episode siblings.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "library/MediaFiles.h"
#include "library/NaturalOrder.h"
#include "library/PlaylistFile.h"
#include "library/RowDurations.h"

namespace {

// Creates or truncates the file and writes one byte, so it exists and is not empty. It returns
// true only when the open succeeded and exactly that one byte was written.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

// QTest runs each private slot as a test. A slot ending in _data supplies the rows that the slot
// of the same name fetches with QFETCH, one run per row.
class TestPlaylistFile : public QObject {
    Q_OBJECT
private slots:
    void naturalOrder_data();
    void naturalOrder();
    void naturalSortOfAList();
    void roundTrip();
    void readsWhatOthersWrite();
    void malformedLinesAreCounted_data();
    void malformedLinesAreCounted();
    void relativePaths();
    void bigList();
    void unwritableEntriesAreLeftOut();
    void rowDurationText_data();
    void rowDurationText();
    void mediaFileNames_data();
    void mediaFileNames();
    void folderListing();
    void episodeSiblings();
};

// In each row, first must sort strictly before second. The rows cover runs of digits, leading
// zeros, Chinese numerals (with 零, 〇 and 两), one digit form against the other, several numbers per
// name, numbers too big for 64 bits, CJK text without numbers, Latin case and prefixes.
void TestPlaylistFile::naturalOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("digits") << QStringLiteral("第2集.mp4") << QStringLiteral("第10集.mp4");
    QTest::newRow("digits, one and two") << QStringLiteral("第1集.mp4") << QStringLiteral("第2集.mp4");
    QTest::newRow("leading zeros") << QStringLiteral("ep009.mkv") << QStringLiteral("ep10.mkv");
    QTest::newRow("chinese numerals") << QStringLiteral("第二集.mp4") << QStringLiteral("第十集.mp4");
    QTest::newRow("chinese ten and twelve") << QStringLiteral("第十集") << QStringLiteral("第十二集");
    QTest::newRow("chinese nine and ten") << QStringLiteral("第九集") << QStringLiteral("第十集");
    QTest::newRow("chinese twenty and twenty-one") << QStringLiteral("第二十集") << QStringLiteral("第二十一集");
    QTest::newRow("chinese hundreds with zero") << QStringLiteral("第九十九集") << QStringLiteral("第一百零五集");
    QTest::newRow("liang") << QStringLiteral("第一千集") << QStringLiteral("第两千集");
    QTest::newRow("ling digits") << QStringLiteral("二〇一九年") << QStringLiteral("二〇二〇年");
    QTest::newRow("mixed: chinese three before digit 4") << QStringLiteral("第三集") << QStringLiteral("第4集");
    QTest::newRow("mixed: digit 3 before chinese ten") << QStringLiteral("第3集") << QStringLiteral("第十集");
    QTest::newRow("several numbers") << QStringLiteral("S1E9") << QStringLiteral("S1E10");
    QTest::newRow("season first") << QStringLiteral("S2E1") << QStringLiteral("S10E1");
    // Twenty and twenty-one digits exceed the qint64 range, so the comparison has to order these
    // runs without converting them to a fixed-width integer.
    QTest::newRow("huge numbers") << QStringLiteral("a99999999999999999999")
                                  << QStringLiteral("a100000000000000000000");
    QTest::newRow("cjk collation: pinyin a before b") << QStringLiteral("阿甘正传") << QStringLiteral("霸王别姬");
    QTest::newRow("cjk collation: b before z") << QStringLiteral("霸王别姬") << QStringLiteral("中国");
    QTest::newRow("latin case-insensitive") << QStringLiteral("apple") << QStringLiteral("Banana");
    // A string that is a prefix of a longer one sorts first.
    QTest::newRow("prefix first") << QStringLiteral("片") << QStringLiteral("片段");
}

// Checks both directions and that a name equals itself. A comparator that only got one direction
// right would pass the first check and fail the second.
void TestPlaylistFile::naturalOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(NaturalCompare(first, second) < 0);
    QVERIFY(NaturalCompare(second, first) > 0);
    QCOMPARE(NaturalCompare(first, first), 0);
}

void TestPlaylistFile::naturalSortOfAList()
{
    QStringList names = {QStringLiteral("第10集.mp4"), QStringLiteral("第二集.mp4"), QStringLiteral("第1集.mp4"),
        QStringLiteral("第十一集.mp4"), QStringLiteral("第3集.mp4"), QStringLiteral("第02集.mp4")};
    // The input has 第二集 before 第02集, but the expected order has 第02集 first. So NaturalLess itself
    // separates the two equal numbers; stable_sort keeping the input order does not decide it.
    std::stable_sort(names.begin(), names.end(), NaturalLess);
    // 第02集 and 第二集 are both two: the plain texts decide between them.
    const QStringList expected
        = {QStringLiteral("第1集.mp4"), QStringLiteral("第02集.mp4"), QStringLiteral("第二集.mp4"),
            QStringLiteral("第3集.mp4"), QStringLiteral("第10集.mp4"), QStringLiteral("第十一集.mp4")};
    QCOMPARE(names, expected);
}

// The entries include a URL with a query and non-ASCII text, commas in both the path and the
// title, and -1 for an unknown duration. All of them must come back unchanged after formatting and
// parsing.
void TestPlaylistFile::roundTrip()
{
    const QList<PlaylistEntry> entries = {
        {QStringLiteral("/home/我/影片/第1集 预告.mkv"), QStringLiteral("第1集 预告"), 95},
        {QStringLiteral("http://example.org/直播/live.m3u8?a=1&b=二"), QStringLiteral("直播"), -1},
        {QStringLiteral("/media/music/song, with comma.mp3"), QStringLiteral("title, with comma"), 3725},
    };
    const QByteArray bytes = FormatPlaylistFile(entries);
    QVERIFY(bytes.startsWith("#EXTM3U\n"));
    // Each entry is written as "#EXTINF:<seconds>,<title>" followed by the address on its own
    // line.
    QVERIFY(bytes.contains("#EXTINF:95,第1集 预告\n/home/我/影片/第1集 预告.mkv\n"));
    QVERIFY(bytes.contains("#EXTINF:-1,直播\n"));
    // The base folder matches none of the addresses. If an absolute path or URL were wrongly
    // resolved against it, the address comparisons below would fail.
    const PlaylistFileContent read = ParsePlaylistFile(bytes, QStringLiteral("/elsewhere"));
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.entries.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(read.entries[i].address, entries[i].address);
        QCOMPARE(read.entries[i].title, entries[i].title);
        QCOMPARE(read.entries[i].seconds, entries[i].seconds);
    }
}

void TestPlaylistFile::readsWhatOthersWrite()
{
    // A byte order mark, CR LF, attributes after the duration, a fraction,
    // other directives, a file:// URL, no #EXTINF before an entry, blank lines.
    const QByteArray bytes = "\xEF\xBB\xBF#EXTM3U\r\n"
                             "#EXTINF:12.7 tvg-id=\"x\",甲\r\n"
                             "file:///srv/%E5%BD%B1%E7%89%87/a%20b.mp4\r\n"
                             "\r\n"
                             "#EXTVLCOPT:network-caching=1000\r\n"
                             "/srv/plain.mp3\r\n"
                             "#EXTINF:-1,电台\r\n"
                             "rtsp://example.org/stream\r\n";
    const PlaylistFileContent read = ParsePlaylistFile(bytes, QStringLiteral("/lists"));
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.entries.size(), 3);
    QCOMPARE(read.entries[0].address, QStringLiteral("/srv/影片/a b.mp4"));
    QCOMPARE(read.entries[0].title, QStringLiteral("甲"));
    QCOMPARE(read.entries[0].seconds, 12);
    QCOMPARE(read.entries[1].address, QStringLiteral("/srv/plain.mp3"));
    QCOMPARE(read.entries[1].title, QString());
    QCOMPARE(read.entries[1].seconds, -1);
    QCOMPARE(read.entries[2].address, QStringLiteral("rtsp://example.org/stream"));
    QCOMPARE(read.entries[2].title, QStringLiteral("电台"));
}

// Each row gives raw bytes, the number of entries still read and the number of lines counted as
// skipped. A bad #EXTINF line is counted, but the address after it is still read.
void TestPlaylistFile::malformedLinesAreCounted_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("skipped");
    QTest::newRow("extinf without comma") << QByteArray("#EXTM3U\n#EXTINF:12\n/a.mp3\n") << 1 << 1;
    QTest::newRow("extinf, no number") << QByteArray("#EXTINF:abc,x\n/a.mp3\n") << 1 << 1;
    QTest::newRow("extinf below -1") << QByteArray("#EXTINF:-5,x\n/a.mp3\n") << 1 << 1;
    QTest::newRow("extinf, not a number") << QByteArray("#EXTINF:nan,x\n/a.mp3\n") << 1 << 1;
    QTest::newRow("not utf-8") << QByteArray("/a\xff\xfe.mp3\n/b.mp3\n") << 1 << 1;
    QTest::newRow("control character") << QByteArray("/a\x01.mp3\n/b.mp3\n") << 1 << 1;
    QTest::newRow("file url of another host") << QByteArray("file://host/a.mp3\n/b.mp3\n") << 1 << 1;
    // A single 100000-byte line is expected to be rejected as one skipped line, while the next
    // line still yields an entry.
    QTest::newRow("very long line") << (QByteArray(100000, 'a') + "\n/b.mp3\n") << 1 << 1;
    // The explicit length of 11 keeps the embedded NULs: "/a.mp3\n" is 7 bytes, then three NULs
    // and a final newline.
    QTest::newRow("nul bytes") << QByteArray("/a.mp3\n\0\0\0\n", 11) << 1 << 1;
    // Two unusable #EXTINF lines with no address: nothing read, both counted.
    QTest::newRow("only junk") << QByteArray("#EXTINF:\n#EXTINF:,\n") << 0 << 2;
    // Empty input yields no entries and counts no skips.
    QTest::newRow("empty file") << QByteArray() << 0 << 0;
}

void TestPlaylistFile::malformedLinesAreCounted()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, entries);
    QFETCH(int, skipped);
    const PlaylistFileContent read = ParsePlaylistFile(bytes, QStringLiteral("/lists"));
    QCOMPARE(read.entries.size(), entries);
    QCOMPARE(read.skipped, skipped);
}

// Relative lines resolve against the given folder. "../其他/x.mp3" climbs to /home/me/其他, and
// "./y.mp3" loses its "./" segment.
void TestPlaylistFile::relativePaths()
{
    const QByteArray bytes = "#EXTM3U\n第1集.mp4\nsub/第2集.mp4\n../其他/x.mp3\n./y.mp3\n";
    const PlaylistFileContent read = ParsePlaylistFile(bytes, QStringLiteral("/home/me/列表"));
    QCOMPARE(read.skipped, 0);
    QStringList addresses;
    for (const PlaylistEntry &e : read.entries)
        addresses << e.address;
    const QStringList expected
        = {QStringLiteral("/home/me/列表/第1集.mp4"), QStringLiteral("/home/me/列表/sub/第2集.mp4"),
            QStringLiteral("/home/me/其他/x.mp3"), QStringLiteral("/home/me/列表/y.mp3")};
    QCOMPARE(addresses, expected);
}

// Durations are i % 4000, so row 54321 expects 54321 - 13*4000 = 2321 seconds. An empty base
// folder is enough because every address is absolute.
void TestPlaylistFile::bigList()
{
    QList<PlaylistEntry> entries;
    for (int i = 0; i < 100000; ++i)
        entries.append({QStringLiteral("/media/剧集/第%1集.mp4").arg(i), QStringLiteral("第%1集").arg(i), i % 4000});
    const QByteArray bytes = FormatPlaylistFile(entries);
    const PlaylistFileContent read = ParsePlaylistFile(bytes, QString());
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.entries.size(), 100000);
    QCOMPARE(read.entries[54321].address, QStringLiteral("/media/剧集/第54321集.mp4"));
    QCOMPARE(read.entries[54321].seconds, 54321 % 4000);
    QCOMPARE(read.entries.constLast().title, QStringLiteral("第99999集"));
}

// The entry with a newline in its address is left out when writing. The parser therefore sees
// nothing wrong and counts no skip. A newline in a title becomes a space instead, so "line\nbreak"
// reads back as "line break".
void TestPlaylistFile::unwritableEntriesAreLeftOut()
{
    // A line end inside an address would make two lines of one entry.
    const QByteArray bytes = FormatPlaylistFile({{QStringLiteral("/a\nb.mp3"), QStringLiteral("a"), 1},
        {QStringLiteral("/c.mp3"), QStringLiteral("line\nbreak"), 2}});
    const PlaylistFileContent read = ParsePlaylistFile(bytes, QString());
    QCOMPARE(read.skipped, 0);
    QCOMPARE(read.entries.size(), 1);
    QCOMPARE(read.entries[0].address, QStringLiteral("/c.mp3"));
    QCOMPARE(read.entries[0].title, QStringLiteral("line break"));
}

// 7.9 truncates to 00:07. 754 is 12*60+34, giving 12:34. 3725 is 3600+120+5, giving 1:02:05, with
// no leading zero on the hours. Zero and negative durations give empty text.
void TestPlaylistFile::rowDurationText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << 7.9 << QStringLiteral("00:07");
    QTest::newRow("minutes") << 754.0 << QStringLiteral("12:34");
    QTest::newRow("hours") << 3725.0 << QStringLiteral("1:02:05");
    QTest::newRow("unknown") << 0.0 << QString();
    QTest::newRow("negative") << -3.0 << QString();
}

void TestPlaylistFile::rowDurationText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatRowDuration(seconds), text);
    // Parsing the text back gives -1 for empty text; otherwise it gives the whole seconds, so 7.9
    // returns 7.
    QCOMPARE(RowDurationSeconds(text), text.isEmpty() ? qint64(-1) : qint64(seconds));
}

// The extension match ignores case, and .m3u8 counts as media. "mp4" and ".mp4" have no extension
// before a name, so both are rejected.
void TestPlaylistFile::mediaFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("media");
    QTest::newRow("mp4") << QStringLiteral("a.mp4") << true;
    QTest::newRow("upper case") << QStringLiteral("B.MKV") << true;
    QTest::newRow("flac") << QStringLiteral("歌.flac") << true;
    QTest::newRow("playlist") << QStringLiteral("list.m3u8") << true;
    QTest::newRow("text") << QStringLiteral("readme.txt") << false;
    QTest::newRow("subtitle") << QStringLiteral("film.srt") << false;
    QTest::newRow("no extension") << QStringLiteral("mp4") << false;
    QTest::newRow("hidden, no extension") << QStringLiteral(".mp4") << false;
}

void TestPlaylistFile::mediaFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, media);
    QCOMPARE(IsMediaFileName(name), media);
}

// Expects only media files, as full paths, in natural order (1, 2, 10). The subfolder sub.mp4 is
// left out despite its name, and its file is not listed.
void TestPlaylistFile::folderListing()
{
    QTemporaryDir dir;
    for (const char *name : {"第10集.mp4", "第2集.mp4", "第1集.mp4", "notes.txt", "cover.jpg"})
        QVERIFY(touch(dir.filePath(QString::fromUtf8(name))));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub.mp4")));
    QVERIFY(touch(dir.filePath(QStringLiteral("sub.mp4/第3集.mp4"))));
    const QStringList expected = {dir.filePath(QStringLiteral("第1集.mp4")), dir.filePath(QStringLiteral("第2集.mp4")),
        dir.filePath(QStringLiteral("第10集.mp4"))};
    QCOMPARE(MediaFilesInFolder(dir.path()), expected);
}

// From "剧 第2集.mkv", the siblings must share the text around the number and the .mkv extension. The
// .mp3, .srt, "别的" and numberless "花絮" files are excluded. The file itself is included, and 第十集
// sorts after 第2集.
void TestPlaylistFile::episodeSiblings()
{
    QTemporaryDir dir;
    for (const char *name : {"剧 第十集.mkv", "剧 第2集.mkv", "剧 第1集.mkv", "剧 第1集.mp3", "剧 花絮.mkv",
             "别的 第1集.mkv", "剧 第3集.srt"})
        QVERIFY(touch(dir.filePath(QString::fromUtf8(name))));
    const QStringList expected = {dir.filePath(QStringLiteral("剧 第1集.mkv")),
        dir.filePath(QStringLiteral("剧 第2集.mkv")), dir.filePath(QStringLiteral("剧 第十集.mkv"))};
    QCOMPARE(EpisodeSiblings(dir.filePath(QStringLiteral("剧 第2集.mkv"))), expected);
    // A name without a number has no series: only itself.
    QCOMPARE(EpisodeSiblings(dir.filePath(QStringLiteral("剧 花絮.mkv"))),
        QStringList{dir.filePath(QStringLiteral("剧 花絮.mkv"))});
}

// Runs the tests with a QCoreApplication, so no GUI application is created.
QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "tst_playlistfile.moc"
