// The profile module on real files: what reads as what, which bytes a write
// changes (whole files compared byte for byte), encodings, files that cannot
// be written, and names or values that cannot be stored as given (line
// breaks that would add lines, unencodable text).

#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the whole file as bytes. When the file cannot be opened it returns a marker text instead
// of an empty array, so a comparison with expected content, including an expected empty file,
// fails rather than passing by accident.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

// Plants content as a hand edit would, without going through the module. It is true only when the
// open succeeded and every byte was written. An empty array leaves an existing, empty file, since
// writing zero bytes returns 0, which equals the size.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Lists every name in the folder, hidden and system entries included, sorted by name, without "."
// and "..". Tests compare it with exact lists to show that no temporary or lock file was left
// beside Config.ini.
QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Permission checks do not apply to root, so as root the step runs in a child
// process that has become an ordinary user; the result comes back as its exit
// status.
constexpr uid_t Nobody = 65534;

// The step's bool is the only thing that reaches the caller. In the forked child, a failing
// QVERIFY inside the step does not reach the parent's test log; it only turns into a nonzero exit
// status.
bool asOrdinaryUser(const std::function<bool()> &step)
{
    // Not root, so permission bits already apply to this process and the step runs in place.
    if (geteuid() != 0)
        return step();
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is dropped before the user, because once the user is no longer root the
        // process can no longer change its group. Exit status 3 marks a failed drop, and the
        // parent reads it as a failed step.
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(3);
        // _exit skips the parent's atexit handlers and stream flushes, which the child shares
        // after fork.
        _exit(step() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait, or a child ended by a signal all count as failure, so a crash
    // in the step never reads as success.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return false;
    return WEXITSTATUS(status) == 0;
}

// Lets the ordinary user of asOrdinaryUser() reach path.
void handToOrdinaryUser(const QString &path)
{
    // Only root needs this. After setuid the child runs as Nobody and must own the folder and the
    // file for the owner permission bits set by the tests to apply to it; without root, the test
    // process already owns what it created.
    if (geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0);
}

// GB18030 bytes of the Chinese texts used below.
const QByteArray GbProgram("\xB3\xCC\xD0\xF2");           // 程序
const QByteArray GbHello("\xC4\xE3\xBA\xC3");             // 你好
const QByteArray GbOld("\xBE\xC9");                       // 旧
const QByteArray GbNewValue("\xD0\xC2\xD6\xB5");          // 新值
const QByteArray GbKey("\xBC\xFC");                       // 键
const QByteArray GbNote("\xD7\xA2\xCA\xCD");              // 注释
const QByteArray Utf8Chinese("\xE4\xB8\xAD\xE6\x96\x87"); // 中文

// Turns the UTF-8 literals of the test data into QString for the section, key and expected
// columns.
QString zh(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name, and Qt Test calls init() before each test function.
class TstIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void read_data();
    void read();
    void readAbsentFile();
    void readSeesEditsByHand();
    void readGarbage_data();
    void readGarbage();
    void readFolderNamedLikeTheFile();
    void readUnreadableFile();

    void write_data();
    void write();
    void writeCreatesFile();
    void writeKeepsPermissions();
    void writeRefusedWhenNotWritable_data();
    void writeRefusedWhenNotWritable();
    void writeIntoFolderNamedLikeTheFile();
    void refusedWrites_data();
    void refusedWrites();
    void severalValuesAtOnce();
    void leftoversOfKilledWritesAreRemoved();
    void failedWriteKeepsTheFile();
    void largeFile();
    void longLineWithoutLineEnd();
    void writeThroughSymbolicLink_data();
    void writeThroughSymbolicLink();
    void transactionIsReentrant();

private:
    // Replaced in init(), so each test starts in a new, empty folder. Destroying the previous
    // QTemporaryDir removes its folder and contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Config.ini inside m_dir. init() only builds the path and never creates the file, so tests
    // can start from an absent file.
    QString m_path;
};

void TstIniFile::init()
{
    // Assigning a new pointer deletes the previous folder object before the test runs.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Config.ini"));
}

// Each row is the raw file bytes, the names asked and the expected text. Together the rows pin the
// reading rules: names match without regard to case, blanks around names and value are dropped but
// kept inside the value, the first matching key and the first matching section win, and a ';'
// counts as a comment only at the start of a line.
void TstIniFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString p = QStringLiteral("Program");
    const QString k = QStringLiteral("Playerlist");
    QTest::newRow("plain") << QByteArray("[Program]\nPlayerlist=1\n") << p << k << "1";
    QTest::newRow("empty file") << QByteArray() << p << k << "";
    QTest::newRow("absent section") << QByteArray("[Other]\nPlayerlist=1\n") << p << k << "";
    QTest::newRow("absent key") << QByteArray("[Program]\nOpenlist=/home\n") << p << k << "";
    QTest::newRow("key only in another section")
        << QByteArray("[Program]\nOpenlist=/home\n[Other]\nPlayerlist=1\n") << p << k << "";
    QTest::newRow("key before any section") << QByteArray("Playerlist=1\n[Program]\n") << p << k << "";
    QTest::newRow("names in other case") << QByteArray("[PROGRAM]\nPLAYERLIST=1\n") << "program"
                                         << "playerList"
                                         << "1";
    // Case folding goes beyond ASCII: the upper-case Latin and Cyrillic names in the file match
    // the lower-case names asked.
    QTest::newRow("names in other case, beyond ASCII")
        << QByteArray("[\xC3\x84RGER]\n\xD0\xA1\xD0\x9B\xD0\x9E\xD0\x92\xD0\x9E=x\n") // [ÄRGER] СЛОВО
        << zh("ärger") << zh("слово") << "x";
    // The blanks are also dropped from the names asked, so " Program" and "Playerlist " find the
    // entries.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ Program ]  \n \t Playerlist \t =  \t 1 \t \n") << " Program"
        << "Playerlist "
        << "1";
    QTest::newRow("blanks inside a value kept") << QByteArray("[Program]\nfilter= a  b \n") << p << "filter"
                                                << "a  b";
    QTest::newRow("first key of a name wins") << QByteArray("[Program]\nPlayerlist=1\nplayerlist=2\n") << p << k << "1";
    QTest::newRow("first section of a name wins")
        << QByteArray("[Program]\nPlayerlist=1\n[program]\nPlayerlist=2\n") << p << k << "1";
    // A second section of the same name is not merged with the first. A key that appears only in
    // the later one reads as empty.
    QTest::newRow("later section of the same name is not searched")
        << QByteArray("[Program]\nOpenlist=x\n[Program]\nPlayerlist=2\n") << p << k << "";
    QTest::newRow("value with = and ;") << QByteArray("[Program]\nfilter=Video (*.avi;*.mkv)|a=b ; not a comment\n")
                                        << p << "filter"
                                        << "Video (*.avi;*.mkv)|a=b ; not a comment";
    QTest::newRow("empty value") << QByteArray("[Program]\nPlayerlist=\nx=1\n") << p << k << "";
    QTest::newRow("commented entry") << QByteArray("[Program]\n;Playerlist=1\n") << p << k << "";
    QTest::newRow("indented comment") << QByteArray("[Program]\n  ; Playerlist=1\n") << p << k << "";
    // ";[Program]" is a comment, so Playerlist=1 stands before any section, and the real [Program]
    // holds only Openlist.
    QTest::newRow("commented section") << QByteArray(";[Program]\nPlayerlist=1\n[Program]\nOpenlist=x\n") << p << k
                                       << "";
    // A line without '=' is skipped and does not end the section, so the later Playerlist=3 is
    // still found.
    QTest::newRow("line without = ignored") << QByteArray("[Program]\nPlayerlist\nPlayerlist=3\n") << p << k << "3";
    // Text after the closing bracket does not change the section name.
    QTest::newRow("text after the section name") << QByteArray("[Program] ; main\nPlayerlist=1\n") << p << k << "1";
    QTest::newRow("CR LF line ends") << QByteArray("[Program]\r\nPlayerlist=1\r\nx=2\r\n") << p << k << "1";
    QTest::newRow("no line end at the end") << QByteArray("[Program]\nPlayerlist=1") << p << k << "1";
    // A byte order mark is skipped at the start of the file. Compare innerMark below, where the
    // same bytes at the start of a later line stay part of the key.
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF[Program]\nPlayerlist=1\n") << p << k << "1";
    QTest::newRow("UTF-8 Chinese") << QByteArray("[\xE7\xA8\x8B\xE5\xBA\x8F]\nk=" + Utf8Chinese + "\n") << zh("程序")
                                   << "k" << zh("中文");
    // Neither the section name, the key nor the value here is valid UTF-8, yet all three read as
    // the Chinese texts, so these bytes are decoded as GB18030.
    QTest::newRow("GB18030 file") << QByteArray("[" + GbProgram + "]\r\n" + GbKey + "=" + GbHello + "\r\n")
                                  << zh("程序") << zh("键") << zh("你好");
    QTest::newRow("GB18030 value in an ASCII section")
        << QByteArray("[Notelist]\n1=/media/" + GbHello + ".avi\n") << "Notelist"
        << "1" << zh("/media/你好.avi");
    // An incomplete multibyte sequence just before '=' decodes to U+FFFD. The key matches only
    // when it is asked with that character.
    QTest::newRow("GB18030 name cut short") << QByteArray("[Program]\nkey\xD7=1\n") << p << zh("key\uFFFD") << "1";
    // The first line's key starts with U+FEFF and the second line's key does not, so "key" finds
    // the second line and the U+FEFF key finds the first.
    const QByteArray innerMark("[Program]\n\xEF\xBB\xBFkey=1\nkey=2\n");
    QTest::newRow("U+FEFF starting a key is part of it") << innerMark << p << "key"
                                                         << "2";
    QTest::newRow("key starting with U+FEFF") << innerMark << p << QString(QChar(0xFEFF)) + "key"
                                              << "1";
    // Asking for the empty key finds nothing, even though a line "=1" exists.
    QTest::newRow("empty key asked") << QByteArray("[Program]\n=1\n") << p << ""
                                     << "";
    // A header without its closing bracket still opens the section.
    QTest::newRow("section without closing bracket") << QByteArray("[Program\nPlayerlist=1\n") << p << k << "1";
}

// The same bytes are read three ways, from the file, from memory and in a batch, and all three
// must agree.
void TstIniFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QVERIFY(writeBytes(m_path, content));
    QCOMPARE(ReadIniValue(m_path, section, key), expected);
    QCOMPARE(IniValueFromBytes(content, section, key), expected);
    // Read among others in one pass, the key reads the same.
    const QStringList several = ReadIniValues(m_path, section, {QStringLiteral("absent"), key, key});
    QCOMPARE(several, QStringList({ReadIniValue(m_path, section, QStringLiteral("absent")), expected, expected}));
}

// An absent file, and a file in an absent folder, both read as the null QString.
void TstIniFile::readAbsentFile()
{
    QCOMPARE(ReadIniValue(m_path, "Program", "Playerlist"), QString());
    QCOMPARE(ReadIniValue(m_dir->filePath("missing/Config.ini"), "Program", "Playerlist"), QString());
    // Reading creates nothing.
    QVERIFY(!QFileInfo::exists(m_path));
}

// Each read goes back to the file. A value changed by hand shows up at once, and after the file is
// removed the key reads as empty, so nothing is cached between calls.
void TstIniFile::readSeesEditsByHand()
{
    QVERIFY(WriteIniValue(m_path, "Program", "filter", "a"));
    QCOMPARE(ReadIniValue(m_path, "Program", "filter"), QString("a"));
    QVERIFY(writeBytes(m_path, "[Program]\nfilter=*.mkv\n"));
    QCOMPARE(ReadIniValue(m_path, "Program", "filter"), QString("*.mkv"));
    QVERIFY(QFile::remove(m_path));
    QCOMPARE(ReadIniValue(m_path, "Program", "filter"), QString());
}

void TstIniFile::readGarbage_data()
{
    QTest::addColumn<QByteArray>("garbage");
    // A fixed seed makes the random bytes the same on every run, so a failure repeats.
    QRandomGenerator random(20240611);
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << bytes;
    QByteArray zeros(64 * 1024, '\0');
    QTest::newRow("zero bytes") << zeros;
    QByteArray brackets(64 * 1024, '[');
    QTest::newRow("brackets") << brackets;
    QByteArray broken;
    // 4096 copies of a short pattern that mixes byte sequences valid in no encoding used here with
    // lone CRs and stray '[', '=', ';' and ']'.
    for (int i = 0; i < 4096; ++i)
        broken += "\xC4[\xFF=\x81\x30\r\r;]\n";
    QTest::newRow("broken sequences and stray marks") << broken;
}

// Garbage alone yields an empty value. After that, a sound section appended behind the garbage
// must still read, and a write must leave the garbage byte for byte.
void TstIniFile::readGarbage()
{
    QFETCH(QByteArray, garbage);
    QVERIFY(writeBytes(m_path, garbage));
    QCOMPARE(ReadIniValue(m_path, "Program", "Playerlist"), QString());

    // Sound entries after the garbage still read, and a write keeps every
    // byte of the garbage.
    const QByteArray content = garbage + "\n[Program]\nPlayerlist=1\n";
    QVERIFY(writeBytes(m_path, content));
    QCOMPARE(ReadIniValue(m_path, "Program", "Playerlist"), QString("1"));
    QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "0"));
    QByteArray expected = content;
    // The content ends in "Playerlist=1\n": the last index is '\n' and the one before it is the
    // '1' that the write turns into '0'.
    expected[expected.size() - 2] = '0';
    QCOMPARE(readBytes(m_path), expected);
}

// A folder at the file's path reads as empty rather than failing.
void TstIniFile::readFolderNamedLikeTheFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Config.ini"));
    QCOMPARE(ReadIniValue(m_path, "Program", "Playerlist"), QString());
}

// The first read proves the ordinary user can reach the file. The empty result after the read bit
// is removed therefore comes from the permission, not from ownership.
void TstIniFile::readUnreadableFile()
{
    QVERIFY(writeBytes(m_path, "[Program]\nPlayerlist=1\n"));
    handToOrdinaryUser(m_dir->path());
    handToOrdinaryUser(m_path);
    const QString path = m_path;
    QVERIFY(asOrdinaryUser([&] { return ReadIniValue(path, "Program", "Playerlist") == "1"; }));
    // Only the owner's write bit is left, so the owner can no longer open the file for reading.
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::WriteOwner));
    QVERIFY(asOrdinaryUser([&] { return ReadIniValue(path, "Program", "Playerlist").isEmpty(); }));
}

// Each row gives the file before the write, the entry to write and the exact bytes after it. The
// rows check which bytes change, where new keys and sections go, and which line ends and encodings
// are kept.
void TstIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString p = QStringLiteral("Program");
    const QString k = QStringLiteral("Playerlist");
    // Shared content with comments, blank lines between sections and two sections, used by several
    // rows.
    const QByteArray commented(
        "; settings\n\n[Program]\n; panel\nPlayerlist=0\n\nOpenlist=/home/a\n\n[Notelist]\n1=x\n");

    QTest::newRow("replace, rest kept")
        << commented << p << k << "1"
        << QByteArray("; settings\n\n[Program]\n; panel\nPlayerlist=1\n\nOpenlist=/home/a\n\n[Notelist]\n1=x\n");
    QTest::newRow("replace with a longer value")
        << commented << p << "Openlist"
        << "/media/video/films"
        << QByteArray(
               "; settings\n\n[Program]\n; panel\nPlayerlist=0\n\nOpenlist=/media/video/films\n\n[Notelist]\n1=x\n");
    QTest::newRow("replace with the empty text")
        << commented << "Notelist"
        << "1"
        << "" << QByteArray("; settings\n\n[Program]\n; panel\nPlayerlist=0\n\nOpenlist=/home/a\n\n[Notelist]\n1=\n");
    // The blanks after '=' stay in place and the new value goes after them.
    QTest::newRow("replace an empty value") << QByteArray("[Notelist]\n1=\n2=  \n") << "Notelist"
                                            << "2"
                                            << "b" << QByteArray("[Notelist]\n1=\n2=  b\n");
    // Only the old value between its blanks is replaced; the blanks on both sides stay as they
    // were.
    QTest::newRow("blanks around the old value kept")
        << QByteArray("[Program]\n  Playerlist  =  0  \t\nx=1\n") << p << k << "1"
        << QByteArray("[Program]\n  Playerlist  =  1  \t\nx=1\n");
    QTest::newRow("names in other case, spelling kept") << QByteArray("[PROGRAM]\nPLAYERLIST=0\n") << "program"
                                                        << "playerlist"
                                                        << "1" << QByteArray("[PROGRAM]\nPLAYERLIST=1\n");
    QTest::newRow("CR LF kept") << QByteArray("[Program]\r\nPlayerlist=0\r\nOpenlist=/a\r\n") << p << k << "1"
                                << QByteArray("[Program]\r\nPlayerlist=1\r\nOpenlist=/a\r\n");
    // The new value is trimmed before it is stored, which matches the value.trimmed() read back in
    // write().
    QTest::newRow("blanks around the new value dropped")
        << QByteArray("[Program]\nPlayerlist = 0\n") << p << k << " \t1  " << QByteArray("[Program]\nPlayerlist = 1\n");
    QTest::newRow("value with = and ;") << QByteArray("[Program]\nfilter=x\n") << p << "filter"
                                        << "Video (*.avi;*.mkv)|a=b ; c"
                                        << QByteArray("[Program]\nfilter=Video (*.avi;*.mkv)|a=b ; c\n");
    QTest::newRow("first of two keys replaced") << QByteArray("[Program]\nPlayerlist=0\nPlayerlist=5\n") << p << k
                                                << "1" << QByteArray("[Program]\nPlayerlist=1\nPlayerlist=5\n");
    QTest::newRow("key of the same name elsewhere untouched")
        << QByteArray("Playerlist=0\n[Other]\nPlayerlist=0\n[Program]\nPlayerlist=0\n") << p << k << "1"
        << QByteArray("Playerlist=0\n[Other]\nPlayerlist=0\n[Program]\nPlayerlist=1\n");
    QTest::newRow("byte order mark kept") << QByteArray("\xEF\xBB\xBF[Program]\nPlayerlist=0\n") << p << k << "1"
                                          << QByteArray("\xEF\xBB\xBF[Program]\nPlayerlist=1\n");

    // A new key goes directly after the section's last entry, before the blank line that separates
    // it from the next section.
    QTest::newRow("new key after the section's last entry")
        << commented << p << "filter"
        << "*.avi"
        << QByteArray(
               "; settings\n\n[Program]\n; panel\nPlayerlist=0\n\nOpenlist=/home/a\nfilter=*.avi\n\n[Notelist]\n1=x\n");
    // A comment right before the next header stays after the new key, so it keeps its place in
    // front of [Notelist].
    QTest::newRow("new key before a comment that ends the section")
        << QByteArray("[Program]\nx=1\n; the history\n[Notelist]\n") << p << "y"
        << "2" << QByteArray("[Program]\nx=1\ny=2\n; the history\n[Notelist]\n");
    QTest::newRow("new key in a section without entries") << QByteArray("[Program]\n\n[Notelist]\n") << p << k << "1"
                                                          << QByteArray("[Program]\nPlayerlist=1\n\n[Notelist]\n");
    // A missing line end on the last line is added before the new key, and the new line ends with
    // the file's line end.
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[Program]\nx=1") << p << k << "1" << QByteArray("[Program]\nx=1\nPlayerlist=1\n");
    // The line end for the added text follows the file, here CR LF.
    QTest::newRow("new key in a CR LF file")
        << QByteArray("[Program]\r\nx=1") << p << k << "1" << QByteArray("[Program]\r\nx=1\r\nPlayerlist=1\r\n");
    // A file ending in a lone CR gets it completed to CR LF before the new line.
    QTest::newRow("new key after a file ending in CR")
        << QByteArray("[Program]\r\nx=1\r") << p << k << "1" << QByteArray("[Program]\r\nx=1\r\nPlayerlist=1\r\n");
    // A new section goes after everything else, including the last section's entries.
    QTest::newRow("new section at the end") << commented << "Extra"
                                            << "a"
                                            << "b" << QByteArray(commented + "[Extra]\na=b\n");
    QTest::newRow("new section after a last line without line end")
        << QByteArray("[Notelist]\n1=x") << p << k << "1" << QByteArray("[Notelist]\n1=x\n[Program]\nPlayerlist=1\n");
    QTest::newRow("new section in a CR LF file") << QByteArray("[Notelist]\r\n1=x\r\n") << p << k << "1"
                                                 << QByteArray("[Notelist]\r\n1=x\r\n[Program]\r\nPlayerlist=1\r\n");
    QTest::newRow("new section in an empty file")
        << QByteArray() << p << k << "1" << QByteArray("[Program]\nPlayerlist=1\n");
    // A byte order mark stays in front, and the new section follows it.
    QTest::newRow("new section after a byte order mark")
        << QByteArray("\xEF\xBB\xBF") << p << k << "1" << QByteArray("\xEF\xBB\xBF[Program]\nPlayerlist=1\n");
    QTest::newRow("new names without their blanks") << QByteArray() << " Program\t"
                                                    << "\tPlayerlist "
                                                    << "1" << QByteArray("[Program]\nPlayerlist=1\n");
    // The key goes into the first section of that name, just as reading searches only the first.
    QTest::newRow("later section of the same name: key goes to the first") << QByteArray(
        "[Program]\nx=1\n[Program]\n") << p << k << "1" << QByteArray("[Program]\nx=1\nPlayerlist=1\n[Program]\n");
    // A new file has no encoding to follow, and the expected bytes are UTF-8.
    QTest::newRow("Chinese into a new file is UTF-8")
        << QByteArray() << zh("程序") << zh("键") << zh("你好")
        << QByteArray("[\xE7\xA8\x8B\xE5\xBA\x8F]\n\xE9\x94\xAE=\xE4\xBD\xA0\xE5\xA5\xBD\n");

    // A file in GB18030 with CR LF line ends. Each of the next three rows writes Chinese text into
    // it and expects GB18030 bytes back.
    const QByteArray gb
        = "; " + GbNote + "\r\n[" + GbProgram + "]\r\nk=" + GbOld + "\r\n\r\n[Notelist]\r\n1=" + GbHello + "\r\n";
    QTest::newRow("GB18030 value replaced in GB18030")
        << gb << zh("程序") << "k" << zh("新值")
        << QByteArray("; " + GbNote + "\r\n[" + GbProgram + "]\r\nk=" + GbNewValue
               + "\r\n\r\n[Notelist]\r\n1=" + GbHello + "\r\n");
    QTest::newRow("GB18030 key added in GB18030")
        << gb << zh("程序") << zh("键") << zh("你好")
        << QByteArray("; " + GbNote + "\r\n[" + GbProgram + "]\r\nk=" + GbOld + "\r\n" + GbKey + "=" + GbHello
               + "\r\n\r\n[Notelist]\r\n1=" + GbHello + "\r\n");
    QTest::newRow("GB18030 section added in GB18030")
        << gb << zh("新值") << "a" << zh("旧") << QByteArray(gb + "[" + GbNewValue + "]\r\na=" + GbOld + "\r\n");
    // The file mixes a GB18030 value with a UTF-8 one. The new value is written in UTF-8 and the
    // UTF-8 line is kept, so once the only GB18030 text is replaced, the whole file is UTF-8.
    QTest::newRow("only GB18030 bytes replaced: the file becomes UTF-8")
        << QByteArray("[Program]\nk=" + GbOld + "\nm=" + Utf8Chinese + "\n") << "Program"
        << "k" << zh("新值") << QByteArray("[Program]\nk=\xE6\x96\xB0\xE5\x80\xBC\nm=" + Utf8Chinese + "\n");
}

// Checks the exact bytes, the value read back, and that no temporary or lock file is left in the
// folder.
void TstIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    QVERIFY(writeBytes(m_path, before));
    QVERIFY(WriteIniValue(m_path, section, key, value));
    QCOMPARE(readBytes(m_path), after);
    QCOMPARE(ReadIniValue(m_path, section, key), value.trimmed());
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Config.ini"});

    // Writing the same value again changes nothing.
    QVERIFY(WriteIniValue(m_path, section, key, value));
    QCOMPARE(readBytes(m_path), after);
}

void TstIniFile::writeCreatesFile()
{
    QVERIFY(!QFileInfo::exists(m_path));
    // Three writes into an absent file: the first creates it, and sections appear in the order
    // they were first written.
    QVERIFY(WriteIniValue(m_path, "Notelist", "1", "/media/a.avi"));
    QVERIFY(WriteIniValue(m_path, "Notelist", "2", ""));
    QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "1"));
    QCOMPARE(readBytes(m_path), QByteArray("[Notelist]\n1=/media/a.avi\n2=\n[Program]\nPlayerlist=1\n"));
    QCOMPARE(ReadIniValue(m_path, "Notelist", "1"), QString("/media/a.avi"));
    // An empty value reads as empty. The section also matches under another case.
    QCOMPARE(ReadIniValue(m_path, "notelist", "2"), QString());
    QCOMPARE(ReadIniValue(m_path, "PROGRAM", "playerlist"), QString("1"));
}

void TstIniFile::writeKeepsPermissions()
{
    QVERIFY(writeBytes(m_path, "[Program]\nPlayerlist=0\n"));
    // Owner read and write plus group read. The write must not reset these bits, even though it
    // replaces the file.
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(m_path, mode));
    QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "1"));
    QCOMPARE(readBytes(m_path), QByteArray("[Program]\nPlayerlist=1\n"));
    // Owner, group and others; the "user" flags only repeat the owner's.
    const QFileDevice::Permissions ugo(0x7077);
    QCOMPARE(QFile::permissions(m_path) & ugo, mode);
}

// A file without its write bit, and a folder without its write bit, each tried with an existing
// key and with a new one.
void TstIniFile::writeRefusedWhenNotWritable_data()
{
    QTest::addColumn<bool>("readOnlyFile");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("key");
    QTest::newRow("read-only file, existing key") << true << false << "Playerlist";
    QTest::newRow("read-only file, new key") << true << false << "filter";
    // The file itself stays writable in these rows, yet the write must still be refused. The write
    // does not fall back to rewriting the file in place when nothing can be created beside it.
    QTest::newRow("read-only folder, existing key") << false << true << "Playerlist";
    QTest::newRow("read-only folder, new key") << false << true << "filter";
}

void TstIniFile::writeRefusedWhenNotWritable()
{
    QFETCH(bool, readOnlyFile);
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, key);

    const QByteArray content("; keep me\r\n[Program]\r\nPlayerlist=0\r\n");
    QVERIFY(writeBytes(m_path, content));
    handToOrdinaryUser(m_dir->path());
    handToOrdinaryUser(m_path);
    // Every row keeps read access. The folder also keeps its execute bits so the file can still be
    // reached, which the read after the refusal depends on.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup;
    if (readOnlyFile)
        QVERIFY(QFile::setPermissions(m_path, readable));
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(m_dir->path(), readable | QFileDevice::ExeOwner | QFileDevice::ExeUser));

    const QString path = m_path;
    // The refusal shows up as a false return; the unchanged bytes and the folder listing then show
    // that nothing was touched and nothing was left behind.
    QVERIFY(asOrdinaryUser([&] { return !WriteIniValue(path, "Program", key, "1"); }));
    QCOMPARE(readBytes(m_path), content);
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Config.ini"});
    QVERIFY(asOrdinaryUser([&] { return ReadIniValue(path, "Program", "Playerlist") == "0"; }));

    // Once writable again, the same write goes through.
    QVERIFY(
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(asOrdinaryUser([&] { return WriteIniValue(path, "Program", key, "1"); }));
    QCOMPARE(ReadIniValue(m_path, "Program", key), QString("1"));
}

// A folder at the file's path is not replaced. It keeps its content, and nothing appears beside
// it.
void TstIniFile::writeIntoFolderNamedLikeTheFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir("Config.ini"));
    QVERIFY(writeBytes(m_path + "/inside.txt", "x"));
    QVERIFY(!WriteIniValue(m_path, "Program", "Playerlist", "1"));
    QVERIFY(QFileInfo(m_path).isDir());
    QCOMPARE(entriesOf(m_path), QStringList{"inside.txt"});
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Config.ini"});

    // A missing parent folder is not created.
    QVERIFY(!WriteIniValue(m_dir->filePath("missing/Config.ini"), "Program", "Playerlist", "1"));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("missing")));
}

// Each row is a name or value that cannot be stored as given. A line break would add lines such as
// a section named Evil. An '=' in a key would split it differently on reading. A key starting with
// '[' or ';' would read as a header or a comment. An empty or blank key trims to nothing. A lone
// surrogate has no encoding.
void TstIniFile::refusedWrites_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QString p = QStringLiteral("Program");
    QTest::newRow("LF in value") << p << "Openlist"
                                 << "/a\n[Evil]\nx=1";
    QTest::newRow("CR LF in value") << p << "Openlist"
                                    << "/a\r\n[Evil]\r\nx=1";
    QTest::newRow("CR in value") << p << "Openlist"
                                 << "/a\r[Evil]\rx=1";
    QTest::newRow("LF at the end of the value") << p << "Openlist"
                                                << "/a\n";
    QTest::newRow("LF in key") << p << "Openlist\n[Evil]\nx"
                               << "1";
    QTest::newRow("LF in section") << "Program]\n[Evil"
                                   << "x"
                                   << "1";
    QTest::newRow("CR in section") << "Evil\r"
                                   << "x"
                                   << "1";
    QTest::newRow("= in key") << p << "x=1\n"
                              << "1";
    QTest::newRow("= in key, no line break") << p << "Openlist=/evil"
                                             << "1";
    QTest::newRow("key opening a section") << p << "[Evil]"
                                           << "1";
    QTest::newRow("key that is a comment") << p << ";x"
                                           << "1";
    QTest::newRow("empty key") << p << ""
                               << "1";
    QTest::newRow("blank key") << p << " \t "
                               << "1";
    const QString loneSurrogate(QChar(0xD800));
    QTest::newRow("lone surrogate in value") << p << "Openlist"
                                             << "/a" + loneSurrogate;
    // Refused even though the value is empty, so the key is checked on its own.
    QTest::newRow("lone surrogate in key, empty value") << p << "x" + loneSurrogate << "";
    QTest::newRow("lone surrogate in section") << loneSurrogate << "x"
                                               << "1";
}

void TstIniFile::refusedWrites()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);

    // Refused without touching an existing file, and without creating one.
    const QByteArray content("[Program]\nOpenlist=/home\n");
    QVERIFY(writeBytes(m_path, content));
    QVERIFY(!WriteIniValue(m_path, section, key, value));
    QCOMPARE(readBytes(m_path), content);
    // No section named Evil appeared.
    QCOMPARE(ReadIniValue(m_path, "Evil", "x"), QString());
    // The in-memory form refuses the same input.
    QVERIFY(!IniContentWithValue(content, section, key, value));
    // In a batch, one refused entry refuses them all.
    QVERIFY(!WriteIniValues(m_path, section, {{"Openlist", "/srv"}, {key, value}}));
    QCOMPARE(readBytes(m_path), content);

    // Without a file, the refusal creates none.
    QVERIFY(QFile::remove(m_path));
    QVERIFY(!WriteIniValue(m_path, section, key, value));
    QVERIFY(!QFileInfo::exists(m_path));
}

void TstIniFile::severalValuesAtOnce()
{
    QVERIFY(writeBytes(m_path, "; kept\r\n[Notelist]\r\n1=/a.avi\r\n2=/b.avi\r\n[Program]\r\nfilter=*.avi\r\n"));
    // The section is asked as "notelist" and matches [Notelist]. Keys 1 and 2 are replaced in
    // place. Key 3 appears twice in the batch: it is added once, after the section's last entry
    // and before [Program], with the last of its values. The file's CR LF line ends are kept.
    QVERIFY(WriteIniValues(
        m_path, "notelist", {{"3", "/b.avi"}, {"2", "/a.avi"}, {"1", "/new.mp3"}, {"3", "/last wins.avi"}}));
    QCOMPARE(readBytes(m_path),
        QByteArray("; kept\r\n[Notelist]\r\n1=/new.mp3\r\n2=/a.avi\r\n3=/last wins.avi\r\n"
                   "[Program]\r\nfilter=*.avi\r\n"));
    // Answers come in the order asked. A key missing from the section, or one that lives in
    // another section, reads as empty.
    QCOMPARE(ReadIniValues(m_path, "Notelist", {"1", "2", "3", "4", "filter"}),
        QStringList({"/new.mp3", "/a.avi", "/last wins.avi", "", ""}));
    // An absent file gives one empty text per name asked.
    QCOMPARE(ReadIniValues(m_dir->filePath("absent.ini"), "Notelist", {"1", "2"}), QStringList({"", ""}));
}

void TstIniFile::leftoversOfKilledWritesAreRemoved()
{
    // Named as the atomic replacement names its temporary file, and others
    // that merely look alike.
    const QStringList leftovers{"Config.ini.veko-AbCdEf", "Config.ini.veko-q1w2e3"};
    // Each kept name differs in one way from a leftover: another suffix, five or seven characters
    // after "veko-", another base name, or another case. All of them must survive the write.
    const QStringList kept{"Config.ini.bak", "Config.ini.backup", "Config.ini.AbCdEf", "Config.ini.veko-AbCdE",
        "Config.ini.veko-AbCdEfg", "Other.ini.veko-AbCdEf", "config.ini.veko-AbCdEf"};
    // Each file holds a cut-off configuration, as a killed write would leave behind.
    for (const QString &name : leftovers + kept)
        QVERIFY(writeBytes(m_dir->filePath(name), "[Program]\nPlayer"));
    QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "1"));
    QStringList expected = kept + QStringList{"Config.ini"};
    // Sorted the same way as the listing from entriesOf.
    expected.sort();
    QCOMPARE(entriesOf(m_dir->path()), expected);
}

// A write that runs out of room (here: the file-size limit, as a full disk
// would) is reported as failed and leaves the old file as it was.
void TstIniFile::failedWriteKeepsTheFile()
{
    const QByteArray original("; settings\r\n[Program]\r\nPlayerlist=1\r\n");
    QVERIFY(writeBytes(m_path, original));
    struct rlimit old;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that going past the limit makes the write fail with an error instead
    // of ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The new value alone is twice the 4096-byte limit, so the rewritten file cannot fit.
    const bool written = WriteIniValue(m_path, "Program", "Openlist", QString(8192, QLatin1Char('x')));
    // The limit and the handler are restored before any check that could end the test early, so a
    // failure does not leave the process limited.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!written);
    QFile f(m_path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), original);
    QCOMPARE(ReadIniValue(m_path, "Program", "Playerlist"), QStringLiteral("1"));
    // No temporary file stays behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"});
}

void TstIniFile::largeFile()
{
    // About 10 MB: many sections, the key sought in the last one.
    QByteArray content;
    content.reserve(11 * 1024 * 1024);
    // Sections are added until the content reaches 10 MiB. Each has 20 keys, and [Program] comes
    // last, so the search passes through all of them.
    for (int s = 0; content.size() < 10 * 1024 * 1024; ++s) {
        content += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            content += "key" + QByteArray::number(k) + "=value " + QByteArray::number(s * 100 + k)
                + " ; padding padding padding padding\r\n";
    }
    content += "[Program]\r\nPlayerlist=0\r\nOpenlist=/home\r\n";
    QVERIFY(writeBytes(m_path, content));

    QCOMPARE(ReadIniValue(m_path, "Program", "Openlist"), QString("/home"));
    // The value for s = 7 and k = 3 is 7 * 100 + 3 = 703. The ';' inside the value is not a
    // comment, so the padding stays.
    QCOMPARE(ReadIniValue(m_path, "Section7", "key3"), QString("value 703 ; padding padding padding padding"));
    QCOMPARE(ReadIniValue(m_path, "Program", "filter"), QString());

    QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "1"));
    QByteArray expected = content;
    // "Playerlist=" is 11 characters long, so offset 11 from the match is the '0' that becomes
    // '1'.
    expected[content.lastIndexOf("Playerlist=0") + 11] = '1';
    QCOMPARE(readBytes(m_path), expected);

    QVERIFY(WriteIniValue(m_path, "Section0", "new", "v"));
    // The new key follows Section0's last entry with the file's CR LF, right before the first
    // "[Section1]".
    QVERIFY(readBytes(m_path).startsWith(content.first(content.indexOf("[Section1]")) + "new=v\r\n[Section1]"));
    QCOMPARE(ReadIniValue(m_path, "section0", "NEW"), QString("v"));
}

// A 10 MiB value on a last line without a line end reads whole. Adding a key supplies the missing
// LF and ends the new line with LF.
void TstIniFile::longLineWithoutLineEnd()
{
    QByteArray content = "[Program]\nfilter=" + QByteArray(10 * 1024 * 1024, 'x');
    QVERIFY(writeBytes(m_path, content));
    QCOMPARE(ReadIniValue(m_path, "Program", "filter"), QString(10 * 1024 * 1024, u'x'));
    QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "1"));
    QCOMPARE(readBytes(m_path), content + "\nPlayerlist=1\n");
}

// Generates main(), which runs every test slot without a GUI application.
QTEST_GUILESS_MAIN(TstIniFile)
// A Config.ini that is a symbolic link (dotfiles kept in a repository and
// linked) stays a link: the write goes to the file it names, through a
// temporary file beside that file, and the link's own folder gets nothing.
void TstIniFile::writeThroughSymbolicLink_data()
{
    QTest::addColumn<QString>("linkTo"); // the link's text; "" for a chain of two links
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("relative link") << "../dotfiles/Config.ini" << true;
    // A marker, replaced by the target's absolute path when the link is made.
    QTest::newRow("absolute link") << "ABSOLUTE" << true;
    // The chain is run/Config.ini to dotfiles/middle.ini to dotfiles/Config.ini.
    QTest::newRow("chain of links") << "" << true;
    // The write then creates the file at the link's target, not in the link's place.
    QTest::newRow("link to a file not yet made") << "../dotfiles/Config.ini" << false;
}

void TstIniFile::writeThroughSymbolicLink()
{
    QFETCH(QString, linkTo);
    QFETCH(bool, targetExists);
    const QDir root(m_dir->path());
    QVERIFY(root.mkdir("run") && root.mkdir("dotfiles"));
    const QString target = root.filePath("dotfiles/Config.ini");
    const QString link = root.filePath("run/Config.ini");
    const QByteArray original("; kept in a repository\n[Program]\nPlayerlist=0\n");
    if (targetExists) {
        QVERIFY(writeBytes(target, original));
        // Owner-only bits, which the write must not widen to group or others.
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (linkTo.isEmpty()) {
        QVERIFY(QFile::link("../dotfiles/Config.ini", root.filePath("dotfiles/middle.ini")));
        QVERIFY(QFile::link("../dotfiles/middle.ini", link));
    } else {
        QVERIFY(QFile::link(linkTo == "ABSOLUTE" ? target : linkTo, link));
    }

    // Both the single write and the batch write go through the link.
    QVERIFY(WriteIniValue(link, "Program", "Playerlist", "1"));
    QVERIFY(WriteIniValues(link, "Notelist", {{"1", "/media/a.wav"}}));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(target).isFile() && !QFileInfo(target).isSymLink());
    QCOMPARE(ReadIniValue(link, "Program", "Playerlist"), QString("1"));
    QCOMPARE(ReadIniValue(target, "Notelist", "1"), QString("/media/a.wav"));
    // Playerlist is replaced in place, and the new [Notelist] section is appended at the end of
    // the target.
    if (targetExists) {
        QCOMPARE(readBytes(target),
            QByteArray("; kept in a repository\n[Program]\nPlayerlist=1\n[Notelist]\n1=/media/a.wav\n"));
        QVERIFY(!(QFile::permissions(target) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
    }
    // Only the link is in its own folder, so no temporary file was made there.
    QCOMPARE(entriesOf(root.filePath("run")), QStringList{"Config.ini"});
    QStringList expected{"Config.ini"};
    if (linkTo.isEmpty())
        expected << "middle.ini";
    // The target's folder holds only the target, plus the middle link in the chain row, so the
    // temporary file made beside the target is gone.
    QCOMPARE(entriesOf(root.filePath("dotfiles")), expected);
}

// Reads and writes under one hold of the lock: nested holds and writes of
// the same thread join it, and the lock file exists exactly while held.
void TstIniFile::transactionIsReentrant()
{
    // The name of the lock file beside the configuration file.
    const QString lockFile = m_path + ".veko-lock";
    {
        const IniFileTransaction outer(m_path);
        QVERIFY(outer.isLocked());
        // target() gives the absolute path of the file.
        QCOMPARE(outer.target(), QFileInfo(m_path).absoluteFilePath());
        QVERIFY(QFileInfo::exists(lockFile));
        {
            // A second hold from the same thread is granted at once instead of waiting for the
            // outer one.
            const IniFileTransaction inner(m_path);
            QVERIFY(inner.isLocked());
            // A write inside both holds completes rather than waiting for a lock its own thread
            // holds.
            QVERIFY(WriteIniValue(m_path, "Program", "Playerlist", "1"));
        }
        // Ending the inner hold does not release the lock. Only the end of the outer hold removes
        // the lock file.
        QVERIFY(QFileInfo::exists(lockFile));
        QVERIFY(WriteIniValue(m_path, "Program", "Openlist", "/a"));
    }
    QVERIFY(!QFileInfo::exists(lockFile));
    QCOMPARE(ReadIniValue(m_path, "Program", "Openlist"), QString("/a"));
    // Neither a lock file nor a temporary file is left.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"Config.ini"});

    // A folder that cannot be written holds no lock, and so takes no write.
    const IniFileTransaction nowhere(m_dir->filePath("missing/Config.ini"));
    QVERIFY(!nowhere.isLocked());
}

#include "tst_inifile.moc"
