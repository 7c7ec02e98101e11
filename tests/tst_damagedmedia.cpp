// A corpus of damaged media. FFmpeg writes two seconds of real media in the
// containers and codecs users meet; the test damages them with a fixed seed:
// cut short at many points, bits flipped in the header and in the middle,
// chunks zeroed, and the header of one container put on the data of another.
// Every damaged file goes through the player component, several players at
// once; a sample goes through the program, as dropped playlist rows and as
// addresses on an HTTP server. Nothing crashes or hangs, the states follow
// the mapping documented in MediaPlayer.h (never playing before the media is
// open, always ending at rest), the window's thread keeps answering, and a
// good file plays afterwards.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "MediaFixtures.h"
#include "ModalAnswer.h"
#include "PlayLog.h"
#include "PlaylistDrop.h"
#include "ProgramFixture.h"
#include "StatusRecorder.h"
#include "TestHttpServer.h"
#include "platform/player/MediaPlayer.h"
#include "playback/OpenMedia.h"
#include "ui/MainWindow.h"

namespace {

#ifdef VEKO_SANITIZED_BUILD
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif
// A file that has neither played nor come to rest by then has hung.
constexpr int kFileBoundMs = 10000 * kSlowdown;
// A file that plays is played this long (from a quarter of its length, so
// that it usually reaches its end) and then stopped.
constexpr int kPlayMs = 1500;
// Notifications that come after the rest state would show in this time.
constexpr int kLingerMs = 150;
// The window's thread is never kept from its events longer than this (a
// thread that waits for the engine or for a file takes seconds).
constexpr qint64 kLoopBoundMs = 1000 * kSlowdown;
// Players that work through the corpus side by side.
constexpr int kPlayers = 4;
constexpr std::uint32_t kSeed = 20261213;

const QString kPlayingStatus = QStringLiteral(" 正在播放");

// One source file and how FFmpeg makes it.
struct Source {
    QString name; // file name; its suffix names the container
    bool video;
    QStringList codecArgs;
};

QList<Source> sources()
{
    const QStringList x264{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    auto vpx = [](const char *codec) {
        return QStringList{QStringLiteral("-c:v"), QString::fromLatin1(codec), QStringLiteral("-deadline"),
            QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"), QStringLiteral("-b:v"),
            QStringLiteral("200k")};
    };
    auto audio = [](const char *codec) { return QStringList{QStringLiteral("-c:a"), QString::fromLatin1(codec)}; };
    return {
        // The index at the front, as files made for the web have it, so a
        // cut file still knows its length.
        {QStringLiteral("h264-aac.mp4"), true, x264 + audio("aac") + QStringList{"-movflags", "+faststart"}},
        {QStringLiteral("vp9-opus.mkv"), true, vpx("libvpx-vp9") + audio("libopus")},
        {QStringLiteral("vp8-vorbis.webm"), true, vpx("libvpx") + audio("libvorbis")},
        {QStringLiteral("mpeg4-mp3.avi"), true, QStringList{"-c:v", "mpeg4"} + audio("libmp3lame")},
        {QStringLiteral("h264-mp2.ts"), true, x264 + audio("mp2")},
        {QStringLiteral("audio.mp3"), false, audio("libmp3lame")},
        {QStringLiteral("audio.flac"), false, audio("flac")},
        {QStringLiteral("vorbis.ogg"), false, audio("libvorbis")},
        {QStringLiteral("pcm.wav"), false, audio("pcm_s16le")},
    };
}

QStringList ffmpegArgs(const Source &source, const QString &out)
{
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    if (source.video)
        args << "-f"
             << "lavfi"
             << "-i"
             << "testsrc=size=160x120:rate=25:duration=2";
    args << "-f"
         << "lavfi"
         << "-i"
         << "sine=frequency=440:sample_rate=22050:duration=2";
    return args + source.codecArgs + QStringList{"-threads", "1", out};
}

struct Damaged {
    QString name;   // also the path below the corpus folder
    QString kind;   // the kind of damage
    QString source; // the source it was made from
    QByteArray bytes;
};

// Every damaged file, the same ones in every run for the same sources.
QList<Damaged> damage(const QList<std::pair<QString, QByteArray>> &goods)
{
    std::mt19937 rng(kSeed);
    auto below = [&](qsizetype n) { return qsizetype(rng() % quint32(std::max<qsizetype>(n, 1))); };
    QList<Damaged> out;
    auto add = [&](const QString &source, const QString &kind, const QByteArray &bytes) {
        const QString suffix = QFileInfo(source).suffix();
        const QString name = QStringLiteral("%1-%2-%3.%4")
                                 .arg(QFileInfo(source).completeBaseName(), QString(kind).replace(u' ', u'_'))
                                 .arg(out.size(), 3, 10, QChar(u'0'))
                                 .arg(suffix);
        out.append({name, kind, source, bytes});
    };

    for (const auto &[source, good] : goods) {
        const qsizetype n = good.size();
        // Cut short: inside the first headers, and at points through the data.
        QList<qsizetype> cuts{1, 8, 32, 100, 300, 1000, 3000};
        for (double f : {0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9, 0.99})
            cuts << qsizetype(n * f);
        cuts << 1 + below(n - 1);
        for (qsizetype cut : std::as_const(cuts)) {
            if (cut > 0 && cut < n)
                add(source, QStringLiteral("truncated"), good.left(cut));
        }
        // A few bits flipped in the first kilobyte, where the headers are.
        for (int bits = 1; bits <= 6; ++bits) {
            QByteArray b = good;
            for (int i = 0; i < bits; ++i)
                b[below(std::min<qsizetype>(n, 1024))] ^= char(1 << (rng() % 8));
            add(source, QStringLiteral("header flipped"), b);
        }
        // Runs of bytes flipped in the middle half.
        for (int run : {8, 16, 32, 64}) {
            QByteArray b = good;
            const qsizetype at = n / 4 + below(n / 2 - run);
            for (int i = 0; i < run; ++i)
                b[at + i] = char(b[at + i] ^ char(1 + rng() % 255));
            add(source, QStringLiteral("middle flipped"), b);
        }
        // Chunks zeroed: the very start, 4 KiB in the middle, 1 KiB of every
        // 8 KiB, the last quarter.
        QByteArray head = good, middle = good, stripes = good, tail = good;
        std::fill_n(head.data(), std::min<qsizetype>(n, 512), 0);
        std::fill_n(middle.data() + n / 2 - std::min<qsizetype>(n / 2, 2048), std::min<qsizetype>(n / 2, 4096), 0);
        for (qsizetype at = below(8192); at < n; at += 8192)
            std::fill_n(stripes.data() + at, std::min<qsizetype>(n - at, 1024), 0);
        std::fill_n(tail.data() + n * 3 / 4, n - n * 3 / 4, 0);
        for (const QByteArray &b : {head, middle, stripes, tail})
            add(source, QStringLiteral("zeroed"), b);
    }
    // The first 2 KiB (at most a quarter) of one container on the rest of
    // another; the name keeps the suffix of the header's container.
    for (const auto &[headSource, headBytes] : goods) {
        for (const auto &[dataSource, dataBytes] : goods) {
            if (headSource == dataSource)
                continue;
            const QByteArray b = headBytes.left(std::min<qsizetype>(2048, headBytes.size() / 4))
                + dataBytes.mid(std::min<qsizetype>(2048, dataBytes.size() / 4));
            add(headSource, QStringLiteral("spliced ") + QFileInfo(dataSource).suffix(), b);
        }
    }
    return out;
}

// The kind of damage without the source of spliced data.
QString damageClass(const QString &kind)
{
    return kind.startsWith(QLatin1String("spliced")) ? QStringLiteral("spliced") : kind;
}

// A timer due every 20 ms, and the longest it came late: how long the
// window's thread was kept from its events.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(kTickMs);
        connect(&m_tick, &QTimer::timeout, this, [this] { m_worst = std::max(m_worst, m_since.restart() - kTickMs); });
        m_since.start();
        m_tick.start();
    }
    qint64 worst() const { return std::max(m_worst, m_since.elapsed() - kTickMs); }

private:
    static constexpr qint64 kTickMs = 20;
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_worst = 0;
};

// One notification: a play state or an open state.
struct Note {
    bool play;
    int state;
    bool operator==(const Note &) const = default;
};

QString describe(const QList<Note> &notes)
{
    QStringList parts;
    for (const Note &n : notes)
        parts << (n.play ? u'p' : u'o') + QString::number(n.state);
    return parts.join(u' ');
}

// The notifications of a player in the order it raised them. Made before
// any other listener of the player, it hears each one first, before a
// handler that processes events lets the next ones through.
class NoteLog : public QObject {
public:
    explicit NoteLog(MediaPlayer *player)
    {
        connect(player, &MediaPlayer::StatusChange, this, [this, player] {
            m_notes.append({true, player->playState()});
        });
        connect(player, &MediaPlayer::OpenStateChange, this, [this](int s) { m_notes.append({false, s}); });
    }
    const QList<Note> &notes() const { return m_notes; }
    void clear() { m_notes.clear(); }

private:
    QList<Note> m_notes;
};

bool isRest(int playState)
{
    return playState == wmppsStopped || playState == wmppsReady;
}

// Whether the notifications of one item have come to rest.
bool atRest(const QList<Note> &notes)
{
    for (qsizetype i = notes.size() - 1; i >= 0; --i) {
        if (notes.at(i).play)
            return i >= 4 && isRest(notes.at(i).state);
    }
    return false;
}

bool sawPlaying(const QList<Note> &notes)
{
    return notes.contains(Note{true, wmppsPlaying});
}

// The notifications of one file given to the player, checked against the
// documented mapping; empty when they follow it, else what is wrong.
QString checkNotes(const QList<Note> &notes)
{
    const QList<Note> given{{false, wmposPlaylistChanging}, {false, wmposMediaChanging}, {false, wmposMediaLocating},
        {true, wmppsTransitioning}};
    if (notes.mid(0, 4) != given)
        return QStringLiteral("does not begin with open 1, 8, 9 and play 9");
    int open = wmposMediaLocating;
    int lastPlay = wmppsTransitioning;
    bool retried = false;
    for (qsizetype i = 4; i < notes.size(); ++i) {
        const Note &n = notes.at(i);
        // A file that fails at once can fail inside the handlers of its own
        // first states, before the routine that gave it calls play(); play()
        // then tries the same address again, with its open states anew.
        if (!retried && open == wmposPlaylistOpenNoMedia && lastPlay == wmppsReady && notes.mid(i, 3) == given.mid(1)) {
            retried = true;
            i += 2;
            open = wmposMediaLocating;
            lastPlay = wmppsTransitioning;
            continue;
        }
        if (lastPlay == wmppsMediaEnded && !(n.play && n.state == wmppsStopped))
            return QStringLiteral("media ended, not followed by stopped");
        if (!n.play) {
            // One file: its open states only move forward, and once it is
            // open or cannot be opened, nothing more; except that media the
            // engine opened but showed nothing of fails after all (no media,
            // then ready), whatever play state it had reported.
            if (open == wmposMediaOpen && n.state == wmposPlaylistOpenNoMedia) {
                open = n.state;
                continue;
            }
            if (open == wmposMediaOpen || open == wmposPlaylistOpenNoMedia)
                return QStringLiteral("open state %1 after %2").arg(n.state).arg(open);
            if (n.state != wmposPlaylistOpenNoMedia
                && (n.state < wmposMediaConnecting || n.state > wmposMediaOpen || n.state < open))
                return QStringLiteral("open state %1 after %2").arg(n.state).arg(open);
            open = n.state;
            continue;
        }
        if (isRest(lastPlay) && n.state != wmppsStopped)
            return QStringLiteral("play state %1 after coming to rest").arg(n.state);
        switch (n.state) {
        case wmppsPlaying:
        case wmppsPaused:
        case wmppsBuffering:
        case wmppsMediaEnded:
            if (open != wmposMediaOpen)
                return QStringLiteral("play state %1 while open state is %2").arg(n.state).arg(open);
            break;
        case wmppsReady:
            if (open != wmposMediaOpen && open != wmposPlaylistOpenNoMedia)
                return QStringLiteral("ready while open state is %1").arg(open);
            break;
        case wmppsStopped:
            if (open == wmposPlaylistOpenNoMedia)
                return QStringLiteral("stopped after no media");
            break;
        default:
            return QStringLiteral("unexpected play state %1").arg(n.state);
        }
        lastPlay = n.state;
    }
    if (!isRest(lastPlay))
        return QStringLiteral("does not end at rest");
    if (open == wmposPlaylistOpenNoMedia && lastPlay != wmppsReady)
        return QStringLiteral("no media, not ready");
    return {};
}

struct Outcome {
    const Damaged *file = nullptr;
    bool played = false;
    bool failedCleanly = false;
    QString fault; // empty when everything held
    QString notes;
};

// One player working through its share of the corpus, advanced by step()
// from the test's loop: a file is given, played for a while if it plays
// (from a quarter of its length), stopped, and checked once at rest.
class CorpusPlayer : public QObject {
public:
    explicit CorpusPlayer(const QString &folder) : m_folder(folder), m_log(&m_player) { }

    MediaPlayer &player() { return m_player; }
    bool busy() const { return m_stage != Stage::Idle; }
    const QList<Outcome> &outcomes() const { return m_outcomes; }

    void begin(const Damaged *file)
    {
        m_file = file;
        m_log.clear();
        m_stage = Stage::Opening;
        m_clock.start();
        m_player.setURL(m_folder + u'/' + file->name);
    }

    void step()
    {
        switch (m_stage) {
        case Stage::Idle:
            return;
        case Stage::Opening:
            if (atRest(m_notes)) {
                linger();
            } else if (sawPlaying(m_notes)) {
                const double duration = m_player.currentMedia()->getItemInfo(QStringLiteral("Duration")).toDouble();
                if (duration > 0)
                    m_player.controls()->setCurrentPosition(duration / 4);
                m_stage = Stage::Playing;
                m_playing.start();
            } else if (m_clock.elapsed() > kFileBoundMs) {
                m_fault = QStringLiteral("neither played nor came to rest in %1 ms").arg(kFileBoundMs);
                m_player.controls()->stop();
                linger();
            }
            return;
        case Stage::Playing:
            if (atRest(m_notes)) {
                linger();
            } else if (m_playing.elapsed() > kPlayMs) {
                m_player.controls()->stop();
                if (m_player.playState() != wmppsStopped)
                    m_fault = QStringLiteral("not stopped by stop()");
                linger();
            }
            return;
        case Stage::Lingering:
            if (m_lingering.elapsed() > kLingerMs)
                finish();
            return;
        }
    }

private:
    enum class Stage { Idle, Opening, Playing, Lingering };

    void linger()
    {
        m_stage = Stage::Lingering;
        m_lingering.start();
    }

    void finish()
    {
        Outcome o;
        o.file = m_file;
        o.played = sawPlaying(m_notes);
        o.failedCleanly = !o.played && m_notes.contains(Note{false, wmposPlaylistOpenNoMedia});
        o.notes = describe(m_notes);
        o.fault = m_fault;
        if (o.fault.isEmpty())
            o.fault = checkNotes(m_notes);
        if (o.fault.isEmpty() && !m_notes.isEmpty() && m_notes.last().play
            && m_player.playState() != m_notes.last().state)
            o.fault = QStringLiteral("play state %1 differs from the last reported").arg(m_player.playState());
        m_outcomes.append(o);
        m_fault.clear();
        m_stage = Stage::Idle;
    }

    QString m_folder;
    MediaPlayer m_player;
    NoteLog m_log;
    const QList<Note> &m_notes = m_log.notes();
    const Damaged *m_file = nullptr;
    Stage m_stage = Stage::Idle;
    QElapsedTimer m_clock, m_playing, m_lingering;
    QString m_fault;
    QList<Outcome> m_outcomes;
};

// A sample across sources and kinds of damage: from each source one file of
// each kind made from it, and every ninth splice.
QList<const Damaged *> programSample(const QList<Damaged> &corpus)
{
    QList<const Damaged *> sample;
    const QList<Source> all = sources();
    QHash<QString, int> seen; // source and kind -> files passed over
    int splices = 0;
    for (const Damaged &d : corpus) {
        if (d.kind.startsWith(QLatin1String("spliced"))) {
            if (splices++ % 9 == 0)
                sample << &d;
            continue;
        }
        // Not always the first of its kind: the n-th for the n-th source.
        const auto source = std::find_if(all.cbegin(), all.cend(), [&](const Source &s) { return s.name == d.source; });
        const int sourceIndex = int(source - all.cbegin());
        if (seen[d.source + d.kind]++ == sourceIndex % 4)
            sample << &d;
    }
    return sample;
}

} // namespace

class TestDamagedMedia : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void goodSourcesPlay();
    void playersSideBySide();
    void throughTheComponent_data();
    void throughTheComponent();
    void throughTheProgram();

private:
    QString goodPath(int i) const { return m_dir.path() + QStringLiteral("/good/") + sources().at(i).name; }
    QString corpusFolder() const { return m_dir.path() + QStringLiteral("/corpus"); }

    QTemporaryDir m_dir;
    QList<Damaged> m_corpus;
    // Totals over the sources, for the summary at the end.
    int m_componentFiles = 0;
    int m_componentPlayed = 0;
    int m_componentFailed = 0;
    qint64 m_componentMs = 0;
};

void TestDamagedMedia::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY2(!ffmpeg.isEmpty(), "ffmpeg is needed to make the sources (the Debian package of that name)");
    QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/good")));
    QVERIFY(QDir().mkpath(corpusFolder()));

    QElapsedTimer clock;
    clock.start();
    // The sources are made side by side; each encoder runs on one thread.
    const QList<Source> all = sources();
    std::vector<std::unique_ptr<QProcess>> jobs;
    for (int i = 0; i < all.size(); ++i) {
        auto job = std::make_unique<QProcess>();
        job->setProcessChannelMode(QProcess::MergedChannels);
        job->start(ffmpeg, ffmpegArgs(all.at(i), goodPath(i)));
        jobs.push_back(std::move(job));
    }
    QList<std::pair<QString, QByteArray>> goods;
    for (int i = 0; i < all.size(); ++i) {
        QProcess &job = *jobs[size_t(i)];
        QVERIFY2(job.waitForFinished(120000), qPrintable(all.at(i).name));
        QVERIFY2(job.exitStatus() == QProcess::NormalExit && job.exitCode() == 0,
            qPrintable(all.at(i).name + u' ' + QString::fromLocal8Bit(job.readAll())));
        QFile f(goodPath(i));
        QVERIFY(f.open(QIODevice::ReadOnly));
        goods.append({all.at(i).name, f.readAll()});
        QVERIFY2(goods.last().second.size() > 4096, qPrintable(all.at(i).name));
    }

    m_corpus = damage(goods);
    QVERIFY(m_corpus.size() >= 300);
    for (const Damaged &d : std::as_const(m_corpus))
        QVERIFY(MediaFixtures::writeBytes(corpusFolder() + u'/' + d.name, d.bytes));
    qInfo("%lld damaged files from %lld sources, made in %lld ms", qint64(m_corpus.size()), qint64(goods.size()),
        clock.elapsed());
}

void TestDamagedMedia::cleanupTestCase()
{
    qInfo("component, all sources: %d files, %d played, %d failed cleanly, in %lld ms", m_componentFiles,
        m_componentPlayed, m_componentFailed, m_componentMs);
}

// The undamaged sources play: what fails below fails for its damage.
void TestDamagedMedia::goodSourcesPlay()
{
    MediaPlayer player;
    PlayLog watch(&player);
    for (int i = 0; i < sources().size(); ++i) {
        watch.clear();
        player.setURL(goodPath(i));
        QVERIFY2(QTest::qWaitFor([&] { return watch.play().contains(wmppsPlaying) || watch.settled(); }, kFileBoundMs),
            qPrintable(sources().at(i).name + u' ' + watch.trace()));
        QVERIFY2(watch.play().contains(wmppsPlaying), qPrintable(sources().at(i).name + u' ' + watch.trace()));
        const double duration = player.currentMedia()->getItemInfo(QStringLiteral("Duration")).toDouble();
        QVERIFY2(duration > 1.5 && duration < 2.5, qPrintable(sources().at(i).name));
        player.controls()->stop();
        QCOMPARE(player.playState(), int(wmppsStopped));
    }
}

void TestDamagedMedia::playersSideBySide()
{
    // Several players open their audio at the same moment, again and again:
    // none of them may be kept from playing by another. (A sound output
    // whose library is not safe to open from two engines at once hung a
    // player in about one round of fifty.)
    std::vector<std::unique_ptr<MediaPlayer>> players;
    std::vector<std::unique_ptr<PlayLog>> logs;
    for (int i = 0; i < kPlayers; ++i) {
        players.push_back(std::make_unique<MediaPlayer>());
        logs.push_back(std::make_unique<PlayLog>(players.back().get()));
    }
    const QString wav = goodPath(int(sources().size()) - 1);
    for (int round = 0; round < 100; ++round) {
        for (int i = 0; i < kPlayers; ++i) {
            logs[size_t(i)]->clear();
            players[size_t(i)]->setURL(wav);
        }
        for (int i = 0; i < kPlayers; ++i) {
            PlayLog &watch = *logs[size_t(i)];
            QVERIFY2(QTest::qWaitFor([&] { return watch.play().contains(wmppsPlaying); }, kFileBoundMs),
                qPrintable(QStringLiteral("round %1, player %2: %3").arg(round).arg(i).arg(watch.trace())));
        }
        for (auto &player : players)
            player->controls()->stop();
    }
}

void TestDamagedMedia::throughTheComponent_data()
{
    QTest::addColumn<QString>("source");
    for (const Source &source : sources())
        QTest::newRow(qPrintable(source.name)) << source.name;
}

void TestDamagedMedia::throughTheComponent()
{
    QFETCH(QString, source);
    // This source's damaged files, and the splices with its header.
    QList<const Damaged *> files;
    for (const Damaged &d : std::as_const(m_corpus)) {
        if (d.source == source)
            files << &d;
    }
    QVERIFY(!files.isEmpty());

    QElapsedTimer clock;
    clock.start();
    LoopWatch loop;
    std::vector<std::unique_ptr<CorpusPlayer>> players;
    for (int i = 0; i < kPlayers; ++i)
        players.push_back(std::make_unique<CorpusPlayer>(corpusFolder()));

    qsizetype next = 0;
    const qint64 bound = qint64(kFileBoundMs + kPlayMs + 5000) * (files.size() / kPlayers + 1);
    while (clock.elapsed() < bound) {
        bool busy = false;
        for (auto &p : players) {
            p->step();
            if (!p->busy() && next < files.size())
                p->begin(files.at(next++));
            busy = busy || p->busy();
        }
        if (!busy)
            break;
        QTest::qWait(10);
    }
    QCOMPARE(next, files.size());

    QList<Outcome> outcomes;
    for (auto &p : players)
        outcomes += p->outcomes();
    QCOMPARE(outcomes.size(), files.size());

    // What became of each kind of damage, and every fault in full.
    QMap<QString, std::array<int, 3>> byKind; // played, failed cleanly, other
    QStringList faults;
    int played = 0, failed = 0;
    for (const Outcome &o : std::as_const(outcomes)) {
        byKind[damageClass(o.file->kind)][o.played ? 0 : o.failedCleanly ? 1 : 2]++;
        played += o.played;
        failed += o.failedCleanly;
        if (!o.fault.isEmpty())
            faults << QStringLiteral("%1: %2 [%3]").arg(o.file->name, o.fault, o.notes);
    }
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it)
        qInfo("%-16s played %2d, failed cleanly %2d, other %d", qPrintable(it.key()), it.value()[0], it.value()[1],
            it.value()[2]);
    m_componentFiles += int(outcomes.size());
    m_componentPlayed += played;
    m_componentFailed += failed;
    m_componentMs += clock.elapsed();
    qInfo("%lld files, %d played, %d failed cleanly, in %lld ms; the window's thread waited at most %lld ms",
        qint64(outcomes.size()), played, failed, clock.elapsed(), loop.worst());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY2(loop.worst() < kLoopBoundMs, qPrintable(QString::number(loop.worst())));
    // A file either played or was reported as no media.
    QCOMPARE(played + failed, int(outcomes.size()));

    // Every player goes on working: the good file plays on each.
    const QList<Source> all = sources();
    const auto good = std::find_if(all.cbegin(), all.cend(), [&](const Source &s) { return s.name == source; });
    for (auto &p : players) {
        MediaPlayer &player = p->player();
        PlayLog watch(&player);
        player.setURL(goodPath(int(good - all.cbegin())));
        QVERIFY2(QTest::qWaitFor([&] { return watch.play().contains(wmppsPlaying); }, kFileBoundMs),
            qPrintable(watch.trace()));
        player.controls()->stop();
        QCOMPARE(player.playState(), int(wmppsStopped));
    }
}

void TestDamagedMedia::throughTheProgram()
{
    ProgramFixture f;
    MainWindow *w = f.start();
    QVERIFY(w);
    TestHttpServer server;
    QVERIFY(server.start());
    QStringList messages;
    ModalAnswer message([](QWidget *m) { return qobject_cast<QMessageBox *>(m) != nullptr; },
        [&](QWidget *m) {
            messages << static_cast<QMessageBox *>(m)->text();
            static_cast<QMessageBox *>(m)->accept();
        },
        3600000);

    QElapsedTimer clock;
    clock.start();
    LoopWatch loop;
    NoteLog log(w->播放器); // before the recorder, which takes the place after it
    StatusRecorder recorder(w);
    const QList<const Damaged *> sample = programSample(m_corpus);
    QVERIFY(sample.size() >= 40);
    int played = 0, failed = 0, n = 0;
    QStringList faults;
    for (const Damaged *d : sample) {
        const bool asRow = n++ % 2 == 0;
        recorder.clear();
        log.clear();
        if (asRow) {
            QVERIFY(playFromPlaylist(w, QUrl::fromLocalFile(corpusFolder() + u'/' + d->name)));
        } else {
            server.serve(u'/' + d->name, d->bytes);
            OpenMedia(server.url(d->name));
        }
        QVERIFY2(QTest::qWaitFor([&] { return atRest(log.notes()) || sawPlaying(log.notes()); }, kFileBoundMs),
            qPrintable(d->name + u' ' + describe(log.notes())));
        const bool sawPlay = sawPlaying(log.notes());
        if (sawPlay && !QTest::qWaitFor([&] { return atRest(log.notes()); }, kPlayMs)) {
            QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
            QCOMPARE(w->播放器->playState(), int(wmppsStopped));
        }
        QTest::qWait(kLingerMs);
        const QList<Note> notes = log.notes();
        QString fault = checkNotes(notes);
        if (fault.isEmpty() && !sawPlay && recorder.statusTexts().contains(kPlayingStatus))
            fault = QStringLiteral("the status line said it plays");
        if (fault.isEmpty() && w->标签_状态->text() == kPlayingStatus)
            fault = QStringLiteral("the status line still says it plays");
        if (!fault.isEmpty())
            faults << QStringLiteral("%1 (%2): %3 [%4]")
                          .arg(d->name, asRow ? QStringLiteral("row") : QStringLiteral("address"), fault,
                              describe(notes));
        played += sawPlay;
        failed += !sawPlay && notes.contains(Note{false, wmposPlaylistOpenNoMedia});
    }
    qInfo("program: %lld files, %d played, %d failed cleanly, in %lld ms; the window's thread waited at most %lld ms",
        qint64(sample.size()), played, failed, clock.elapsed(), loop.worst());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
    QVERIFY2(loop.worst() < kLoopBoundMs, qPrintable(QString::number(loop.worst())));
    QCOMPARE(played + failed, int(sample.size()));

    // A good file plays afterwards, on both roads.
    for (const bool asRow : {true, false}) {
        recorder.clear();
        const QString good = goodPath(asRow ? 0 : 1);
        if (asRow) {
            QVERIFY(playFromPlaylist(w, QUrl::fromLocalFile(good)));
        } else {
            QFile file(good);
            QVERIFY(file.open(QIODevice::ReadOnly));
            server.serve(QStringLiteral("/good.mkv"), file.readAll());
            OpenMedia(server.url(QStringLiteral("good.mkv")));
        }
        QVERIFY2(recorder.waitForPlayState(wmppsPlaying, kFileBoundMs), qPrintable(describe(log.notes())));
        QVERIFY(QTest::qWaitFor([&] { return w->标签_状态->text() == kPlayingStatus; }));
        QTest::mouseClick(w->按钮_停止, Qt::LeftButton);
        QCOMPARE(w->播放器->playState(), int(wmppsStopped));
    }
}

QTEST_MAIN(TestDamagedMedia)
#include "tst_damagedmedia.moc"
