// The player's state machine alone, without the engine: scripts of engine
// events and transport calls, and the exact open/play notifications each
// must give, in order. The engine tests (tst_mediaplayer, tst_playback,
// tst_badmedia, tst_networkplayback, tst_disc) see the same sequences from
// the real engine; here each moment can be hit exactly, in milliseconds.
//
// A script is a list of steps separated by ";":
//   autostart 0|1        the automatic start setting
//   url ADDRESS          setURL (a "://" address other than file:// is network)
//   urlat ADDRESS S      setURL starting S seconds in
//   noengine ADDRESS     setURL when the engine could not be made
//   waitvideo ADDRESS [S] setURL while the video surface has no render context
//   waitengine ADDRESS [S] setURL while the engine's library still loads
//   engineready [waitvideo] | enginefailed   the library is in: the engine
//                        was made (its surface not ready yet) or could not be
//   list A,B             a playlist;  emptylist: a playlist without media
//   play | pause | stop | close | seek S
//   videoready | videowait   the surface got its context / the wait ran out
// engine events, each fed as one event of a pass (what it queued is raised):
//   added N|-            the oldest unanswered load: entry N, or refused
//   start N | loaded | restart
//   duration S|-         reply to the duration asked for (- unavailable)
//   end N eof|error|stop|redirect:FIRST:COUNT [nothing]
//   prop-duration S | cache 0|1 | eof [nothing] | time S | size B | read B
//                        ("nothing": the engine showed no audio or video)
//   pass                 the end of the engine's pass (the end is examined)
//   on TOKEN STEP        runs STEP inside the handler of notification TOKEN
//                        (once); "gone" as STEP destroys the owner there
// The result lists "oN" for open state N and "pN" for play state N; a
// handler that ran shows as "(" ... ")" right after its notification.
#include <QElapsedTimer>
#include <QTest>

#include "platform/player/PlayerStateMachine.h"

namespace {

// Drives a PlayerStateMachine from script steps. The command sink records every command the
// machine issues and keeps the reply ids later steps must answer: each Load's id in a queue, and
// the latest AskDuration and WaitForVideo ids. Its return value, acceptCommands, tells the machine
// whether the engine took the command.
class Driver {
public:
    Driver()
        : m_machine([this](const EngineCommand &command) {
              commands << command;
              if (command.kind == EngineCommand::Kind::Load)
                  m_unanswered << command.replyId;
              if (command.kind == EngineCommand::Kind::AskDuration)
                  m_durationAsk = command.replyId;
              if (command.kind == EngineCommand::Kind::WaitForVideo)
                  m_waitSerial = command.replyId;
              return acceptCommands;
          })
    { }

    // Steps are split on ';', with empty steps skipped and each trimmed. After a "gone" the rest
    // of the script is dropped, so nothing touches the machine once its owner counts as destroyed.
    // run can be called again, and seen keeps what earlier runs recorded.
    void run(const QString &script)
    {
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (m_gone)
                return;
            this->step(step.trimmed());
        }
    }

    PlayerStateMachine &machine() { return m_machine; }
    // The expected strings of the tests are this text: tokens such as "o13" or "p3", separated by
    // single spaces.
    QString seenText() const { return seen.join(QLatin1Char(' ')); }

    // Tokens in delivery order, with "(", ")" and "gone" marking where a hook ran.
    QStringList seen;
    // Every notification as delivered, for checks on fields the tokens leave out, such as
    // `failed`.
    QList<PlayerStateMachine::Notification> raw;
    QList<EngineCommand> commands;
    // Read by the command sink on each command. Set it to false to make the engine refuse from
    // then on.
    bool acceptCommands = true;

private:
    bool deliver(const PlayerStateMachine::Notification &n)
    {
        raw << n;
        // "p" for a play state and "o" for an open state, followed by the value; for example, open
        // state 13 gives "o13".
        const QString token = QStringLiteral("%1%2").arg(n.play ? 'p' : 'o').arg(n.value);
        // The reported state is set before the notification is raised.
        const int reported = n.play ? m_machine.playState() : m_machine.openState();
        // The machine's own state must already equal the notified value. If it does not,
        // "!reported=N" is added, so the expected string fails and shows the difference.
        seen << (reported == n.value ? token : token + QStringLiteral("!reported=%1").arg(reported));
        const auto hook = m_hooks.find(token);
        if (hook == m_hooks.end())
            return true;
        const QString body = hook.value();
        // Erased before running, so each hook fires once, even if its own step raises the same
        // notification again.
        m_hooks.erase(hook);
        // "(" goes in before the hook's step, so notifications it raises fall between the
        // brackets. For example, "on p3 pause" gives "p3 ( p2 )".
        seen << QStringLiteral("(");
        if (body == QLatin1String("gone")) {
            m_gone = true;
            seen << QStringLiteral("gone");
            // False is handed back to the machine, and no ")" is written. The expected "( gone"
            // rows show that nothing is delivered after it.
            return false;
        }
        step(body);
        seen << QStringLiteral(")");
        // A step inside the hook can itself be "gone" only through a nested hook; m_gone is read
        // again for that case.
        return !m_gone;
    }

    PlayerStateMachine::Deliver deliverer()
    {
        // Captures this. The machine is a member of this Driver, so the Driver outlives every call
        // that uses the lambda.
        return [this](const PlayerStateMachine::Notification &n) { return deliver(n); };
    }

    // Machine calls return whether they queued notifications, and only then is the queue flushed
    // through deliver.
    void flushIf(bool asked)
    {
        if (asked)
            m_machine.flush(deliverer());
    }

    // Engine events are handed over one at a time, each with its own delivery, as one event of a
    // pass.
    void feed(const EngineEvent &event) { m_machine.take(event, deliverer()); }

    static EngineEvent event(EngineEvent::Kind kind)
    {
        EngineEvent e;
        e.kind = kind;
        return e;
    }

    void step(const QString &text)
    {
        using Kind = EngineEvent::Kind;
        // Words are split on spaces. The verb is word 0 and the first argument word 1, and missing
        // words read as empty strings.
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString verb = words.value(0);
        const QString arg = words.value(1);
        // Fresh default conditions for each step; only the steps below that need them change a
        // field.
        PlayerLoadConditions conditions;
        if (verb == QLatin1String("autostart")) {
            m_machine.setAutoStart(arg == QLatin1String("1"));
        } else if (verb == QLatin1String("url")) {
            flushIf(m_machine.setURL(arg, conditions));
        } else if (verb == QLatin1String("urlat")) {
            // The third word is the start in seconds. In waitvideo and waitengine it may be
            // missing, which reads as 0.
            flushIf(m_machine.setURL(arg, conditions, words.value(2).toDouble()));
        } else if (verb == QLatin1String("noengine")) {
            conditions.engine = false;
            flushIf(m_machine.setURL(arg, conditions));
        } else if (verb == QLatin1String("waitvideo")) {
            conditions.waitForVideo = true;
            flushIf(m_machine.setURL(arg, conditions, words.value(2).toDouble()));
        } else if (verb == QLatin1String("waitengine")) {
            conditions.waitForEngine = true;
            flushIf(m_machine.setURL(arg, conditions, words.value(2).toDouble()));
        } else if (verb == QLatin1String("engineready") || verb == QLatin1String("enginefailed")) {
            conditions.engine = verb == QLatin1String("engineready");
            // "engineready waitvideo" means the engine is made but its surface still has no render
            // context. Engine-ready steps flush unconditionally.
            conditions.waitForVideo = arg == QLatin1String("waitvideo");
            m_machine.engineReady(conditions);
            flushIf(true);
        } else if (verb == QLatin1String("list")) {
            flushIf(m_machine.setPlaylist(arg.split(QLatin1Char(',')), words.mid(2), conditions));
        } else if (verb == QLatin1String("emptylist")) {
            flushIf(m_machine.setPlaylist({}, {}, conditions));
        } else if (verb == QLatin1String("play")) {
            flushIf(m_machine.play(conditions));
        } else if (verb == QLatin1String("pause")) {
            flushIf(m_machine.pause());
        } else if (verb == QLatin1String("stop")) {
            flushIf(m_machine.stop());
        } else if (verb == QLatin1String("close")) {
            // As the player does it: stop, then forget.
            flushIf(m_machine.stop());
            m_machine.close();
            flushIf(true);
        } else if (verb == QLatin1String("seek")) {
            // Nothing is flushed after seek, videoready or videowait. Anything they queued shows
            // only with the next flush or event.
            m_machine.seek(arg.toDouble());
        } else if (verb == QLatin1String("videoready")) {
            m_machine.videoReady();
        } else if (verb == QLatin1String("videowait")) {
            // Uses the latest wait serial. When a newer load issued no wait, this is the earlier
            // load's serial, which the last commands row relies on.
            m_machine.videoWaitOver(m_waitSerial);
        } else if (verb == QLatin1String("added")) {
            // QVERIFY2 only returns from this step. The test is then marked failed, and the script
            // goes on.
            QVERIFY2(!m_unanswered.isEmpty(), "no load to answer");
            EngineEvent e = event(Kind::LoadReply);
            e.replyId = m_unanswered.takeFirst();
            // "-" answers with entry −1, the refusal of the load.
            e.entryId = arg == QLatin1String("-") ? -1 : arg.toLongLong();
            feed(e);
        } else if (verb == QLatin1String("start")) {
            EngineEvent e = event(Kind::StartFile);
            e.entryId = arg.toLongLong();
            feed(e);
        } else if (verb == QLatin1String("loaded")) {
            feed(event(Kind::FileLoaded));
        } else if (verb == QLatin1String("restart")) {
            feed(event(Kind::PlaybackRestart));
        } else if (verb == QLatin1String("duration")) {
            EngineEvent e = event(Kind::DurationReply);
            e.replyId = m_durationAsk;
            // "-" gives ok false and −1, a reply saying the duration is unavailable.
            e.ok = arg != QLatin1String("-");
            e.number = e.ok ? arg.toDouble() : -1;
            feed(e);
        } else if (verb == QLatin1String("end")) {
            EngineEvent e = event(Kind::EndFile);
            e.entryId = arg.toLongLong();
            // The third word is reason[:first:count]. For example, "redirect:2:2" gives reason
            // Redirect, insertId 2 and insertCount 2. Without the extra fields, both read as 0.
            const QStringList how = words.value(2).split(QLatin1Char(':'));
            static const QHash<QString, EngineEvent::EndReason> reasons{
                {QStringLiteral("eof"), EngineEvent::EndReason::Eof},
                {QStringLiteral("error"), EngineEvent::EndReason::Error},
                {QStringLiteral("stop"), EngineEvent::EndReason::Stop},
                {QStringLiteral("redirect"), EngineEvent::EndReason::Redirect},
            };
            QVERIFY2(reasons.contains(how.value(0)), qPrintable(text));
            e.reason = reasons.value(how.value(0));
            e.insertId = how.value(1).toLongLong();
            e.insertCount = how.value(2).toInt();
            // A fourth word "nothing" sets the error saying the engine showed no audio or video.
            if (words.value(3) == QLatin1String("nothing"))
                e.error = EngineEvent::kNothingPlayed;
            feed(e);
        } else if (verb == QLatin1String("prop-duration")) {
            // A change of the engine's duration property, unlike the DurationReply answering a
            // request.
            EngineEvent e = event(Kind::Duration);
            e.number = arg.toDouble();
            feed(e);
        } else if (verb == QLatin1String("cache")) {
            EngineEvent e = event(Kind::PausedForCache);
            e.flag = arg == QLatin1String("1");
            feed(e);
        } else if (verb == QLatin1String("eof")) {
            EngineEvent e = event(Kind::EofReached);
            e.flag = true;
            // "eof nothing" marks an end where nothing was shown.
            e.nothingPlayed = arg == QLatin1String("nothing");
            feed(e);
        } else if (verb == QLatin1String("time")) {
            EngineEvent e = event(Kind::TimePos);
            e.number = arg.toDouble();
            feed(e);
        } else if (verb == QLatin1String("size") || verb == QLatin1String("read")) {
            EngineEvent e = event(verb == QLatin1String("size") ? Kind::FileSize : Kind::StreamPos);
            e.integer = arg.toLongLong();
            feed(e);
        } else if (verb == QLatin1String("pass")) {
            // Ends the engine's pass. The end is examined here with everything the pass carried.
            m_machine.endOfPass(deliverer());
        } else if (verb == QLatin1String("on")) {
            // Keyed by token. A second "on" for the same token replaces the first.
            m_hooks.insert(arg, words.mid(2).join(QLatin1Char(' ')));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + text));
        }
    }

    // Built in the constructor with the command sink, which captures this.
    PlayerStateMachine m_machine;
    QList<quint64> m_unanswered;
    // 0 until the machine first asks for a duration.
    quint64 m_durationAsk = 0;
    quint64 m_waitSerial = 0;
    QHash<QString, QString> m_hooks;
    bool m_gone = false;
};

// The engine's usual answer to a local file given: its entry is added,
// started, loaded, its duration read, its playback started.
const QString kOpenLocal = QStringLiteral("url /media/a.wav; added 1; start 1; loaded; duration 1; restart");
// An http address counts as network, and the expected strings of network opens carry an extra o10.
const QString kOpenNetwork
    = QStringLiteral("url http://127.0.0.1:8000/a.wav; added 1; start 1; loaded; duration 10; restart");

// Renders a command as text for comparison. A load shows " append" when its flag is set, and "
// start=N" only for a start above 0, so a load from the beginning has no start.
QString cmd(const EngineCommand &c)
{
    using Kind = EngineCommand::Kind;
    switch (c.kind) {
    case Kind::Unload:
        return QStringLiteral("unload");
    case Kind::SetOption:
        return QStringLiteral("option %1=%2").arg(QString::fromUtf8(c.name), c.text);
    case Kind::SetPause:
        return QStringLiteral("pause %1").arg(int(c.flag));
    case Kind::Load:
        return QStringLiteral("load %1%2%3")
            .arg(c.text, c.flag ? QStringLiteral(" append") : QString(),
                c.number > 0 ? QStringLiteral(" start=%1").arg(c.number) : QString());
    case Kind::AskDuration:
        return QStringLiteral("ask duration");
    case Kind::Seek:
        return QStringLiteral("seek %1").arg(c.number);
    case Kind::VideoActive:
        return QStringLiteral("video %1").arg(int(c.flag));
    case Kind::WaitForVideo:
        return QStringLiteral("wait video");
    case Kind::ReselectVideo:
        return QStringLiteral("reselect video");
    }
    // Reached only for a kind not listed, which gives an empty string.
    return {};
}

} // namespace

class TestPlayerStates : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void commands_data();
    void commands();
    void refusedCommands();
    void failedOpenIsMarked_data();
    void failedOpenIsMarked();
    void durationsStayWithTheirItems();
    void positionOnlyWhileOpen();
};

void TestPlayerStates::sequences_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    // ---- a local file
    QTest::newRow("local: given, autoStart on, plays to the end") << kOpenLocal + "; time 1; eof; pass"
                                                                  << "o1 o8 o9 p9 o11 o12 o13 p3 p8 p1";
    QTest::newRow("local: given, autoStart off: Ready, then play") << "autostart 0; " + kOpenLocal + "; play; eof; pass"
                                                                   << "o1 o8 o9 p9 o11 o12 o13 p10 p3 p8 p1";
    QTest::newRow("local: setURL alone reports its first states at once") << "url /media/a.wav"
                                                                          << "o1 o8 o9 p9";
    QTest::newRow("local: play right after the URL skips Ready")
        << "autostart 0; url /media/a.wav; play; added 1; start 1; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    // Without a duration reply or duration event the open stops at o12, even though playback
    // restarted and a time arrived.
    QTest::newRow("local: opens only once the duration has answered")
        << "url /media/a.wav; added 1; start 1; loaded; restart; time 0.1"
        << "o1 o8 o9 p9 o11 o12";
    QTest::newRow("local: duration reply after playback started")
        << "url /media/a.wav; added 1; start 1; loaded; restart; duration 1"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("local: a duration change event settles it too")
        << "url /media/a.wav; added 1; start 1; loaded; restart; prop-duration 2"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("local: the entry starts before the load's reply")
        << "url /media/a.wav; start 1; added 1; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("local: the last entry released at its end") << kOpenLocal + "; end 1 eof"
                                                               << "o1 o8 o9 p9 o11 o12 o13 p3 p8 p1";
    QTest::newRow("local: play after the end opens it again")
        << kOpenLocal + "; eof; pass; play; added 2; start 2; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3 p8 p1 o8 o9 p9 o11 o12 o13 p3";
    // After the new URL, the old entry 1's stop end and restart raise nothing; only entry 2's
    // events count.
    QTest::newRow("local: events of the entry before are not ours")
        << kOpenLocal + "; url /media/b.wav; end 1 stop; start 1; added 2; start 2; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3 o1 o8 o9 p9 o11 o12 o13 p3";

    // ---- a network file
    QTest::newRow("network: plays to the end") << kOpenNetwork + "; time 10; size 1000; read 1000; eof; pass"
                                               << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p8 p1";
    QTest::newRow("network: waiting for the cache is Buffering") << kOpenNetwork + "; cache 1; cache 0"
                                                                 << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p6 p3";
    QTest::newRow("network: Buffering while paused is not reported") << kOpenNetwork + "; pause; cache 1; cache 0; play"
                                                                     << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p2 p3";
    // Entry 1 is replaced by entries 2 and 3 (insertId 2, count 2). The open state o10 shows
    // twice, and only the last entry's end brings p8.
    QTest::newRow("network: a playlist address redirects to its entries")
        << "url http://127.0.0.1:8000/list.m3u; added 1; start 1; end 1 redirect:2:2; start 2; loaded; "
           "duration 1; restart; end 2 eof; start 3; loaded; duration 1; restart; eof; pass"
        << "o1 o8 o9 p9 o10 o10 o11 o12 o13 p3 o8 o9 p9 o10 o11 o12 o13 p3 p8 p1";

    // ---- a stream cut short
    QTest::newRow("cut: position short of the duration ends as Stopped") << kOpenNetwork + "; time 3; eof; pass"
                                                                         << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p1";
    QTest::newRow("cut: bytes short of the size without a duration")
        << "url http://127.0.0.1:8000/a.wav; added 1; start 1; loaded; duration -; restart; "
           "size 1000; read 400; eof; pass"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p1";
    QTest::newRow("cut: within the tolerance it ended") << kOpenNetwork + "; time 9.6; eof; pass"
                                                        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p8 p1";
    // The position read after the end in the same pass is the one judged: time 3 after eof makes
    // the stream count as cut, though 9 had arrived before.
    QTest::newRow("cut: the position read in the same pass as the end counts")
        << kOpenNetwork + "; time 9; eof; time 3; pass"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p1";
    // The same position short of the duration ends normally for a local file.
    QTest::newRow("cut: a local file is never judged cut")
        << "url /media/a.wav; added 1; start 1; loaded; duration 10; restart; time 3; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p3 p8 p1";

    // ---- failed opens
    QTest::newRow("fail: the engine could not be made") << "noengine /media/a.wav"
                                                        << "o1 o8 o9 p9 o6 p10";
    QTest::newRow("fail: the load is refused") << "url /media/a.wav; added -"
                                               << "o1 o8 o9 p9 o6 p10";
    QTest::newRow("fail: missing local file") << "url /media/missing.wav; added 1; start 1; end 1 error"
                                              << "o1 o8 o9 p9 o11 o6 p10";
    QTest::newRow("fail: refused connection or HTTP error")
        << "url http://127.0.0.1:9/x.wav; added 1; start 1; end 1 error"
        << "o1 o8 o9 p9 o10 o6 p10";
    QTest::newRow("fail: loaded, no playable stream, error end")
        << "url /media/text.wav; added 1; start 1; loaded; end 1 error"
        << "o1 o8 o9 p9 o11 o12 o6 p10";
    QTest::newRow("fail: loaded, ends before any playback")
        << "url /media/a.wav; added 1; start 1; loaded; duration -; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o6 p10";
    QTest::newRow("fail: an end of file before it opened") << "url /media/a.wav; added 1; start 1; loaded; end 1 eof"
                                                           << "o1 o8 o9 p9 o11 o12 o6 p10";
    QTest::newRow("fail: asked to play at once, still never Playing")
        << "autostart 0; url http://127.0.0.1:9/x.wav; play; added 1; start 1; end 1 error"
        << "o1 o8 o9 p9 o10 o6 p10";
    QTest::newRow("fail: play tries the same address again")
        << "url /media/missing.wav; added 1; start 1; end 1 error; play; added 2; start 2; end 2 error"
        << "o1 o8 o9 p9 o11 o6 p10 o8 o9 p9 o11 o6 p10";
    // The second stop after a failed open reports p1 once; nothing follows for a third.
    QTest::newRow("fail: stop after a failed open") << "url /media/a.wav; added -; stop; stop"
                                                    << "o1 o8 o9 p9 o6 p10 p1";

    // ---- opened, but the engine showed nothing of it (an index it could not
    // seek to on a server without ranges, a stream that breaks before its
    // first frame): a failed open, however the engine reports its end
    QTest::newRow("nothing shown: the end while playing is a failed open")
        << kOpenNetwork + "; time 0; eof nothing; pass"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 o6 p10";
    QTest::newRow("nothing shown: a local file likewise") << kOpenLocal + "; eof nothing; pass"
                                                          << "o1 o8 o9 p9 o11 o12 o13 p3 o6 p10";
    QTest::newRow("nothing shown: the end before the duration answered")
        << "url /media/a.wav; added 1; start 1; loaded; restart; eof nothing; pass"
        << "o1 o8 o9 p9 o11 o12 o6 p10";
    QTest::newRow("nothing shown: loaded paused, Ready again after the failure")
        << "autostart 0; " + kOpenLocal + "; eof nothing; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p10 o6 p10";
    QTest::newRow("nothing shown: the engine lets go with its error") << kOpenNetwork + "; end 1 error nothing"
                                                                      << "o1 o8 o9 p9 o10 o11 o12 o13 p3 o6 p10";
    QTest::newRow("nothing shown: the error given with an end of file") << kOpenLocal + "; end 1 eof nothing"
                                                                        << "o1 o8 o9 p9 o11 o12 o13 p3 o6 p10";
    QTest::newRow("nothing shown: before it opened")
        << "url /media/a.wav; added 1; start 1; loaded; end 1 error nothing"
        << "o1 o8 o9 p9 o11 o12 o6 p10";
    QTest::newRow("nothing shown: play tries it again")
        << kOpenLocal + "; eof nothing; pass; play; added 2; start 2; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3 o6 p10 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("nothing shown: the last entry of a list after one played stops")
        << "list /m/1.wav,/m/2.wav; added 1; added 2; start 1; loaded; duration 1; restart; end 1 eof; "
           "start 2; loaded; duration 1; restart; eof nothing; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p3 o8 o9 p9 o11 o12 o13 p3 p1";
    QTest::newRow("nothing shown: an entry with nothing, the next one plays and ends")
        << "list /m/1.wav,/m/2.wav; added 1; added 2; start 1; loaded; duration 1; restart; end 1 eof nothing; "
           "start 2; loaded; duration 1; restart; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p3 o8 o9 p9 o11 o12 o13 p3 p8 p1";
    QTest::newRow("nothing shown: an error end after it played is no failed open")
        << kOpenNetwork + "; time 4; end 1 error"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p1";

    // ---- the engine's batch gives the end, the duration and the position in
    // no fixed order; the player reports the end again once the batch is
    // drained, judged with all of them, and that latest report counts
    QTest::newRow("batch: the end before the duration and a position that never moved")
        << "url http://127.0.0.1:8000/film.mp4; added 1; start 1; loaded; restart; eof; prop-duration 4; time 0; "
           "size 199944; duration 4; eof nothing; pass"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 o6 p10";
    QTest::newRow("batch: the duration first, the end with the start of playback")
        << "url http://127.0.0.1:8000/film.mp4; added 1; start 1; loaded; duration 4; prop-duration 4; time 0; pass; "
           "restart; eof nothing; eof nothing; pass"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 o6 p10";
    // A pass can carry the end twice. The later report is judged with the position 10 and still
    // ends with p8.
    QTest::newRow("batch: a played end judged again still ends") << kOpenNetwork + "; time 9.8; eof; time 10; eof; pass"
                                                                 << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p8 p1";
    QTest::newRow("batch: 0 s media judged again still ends")
        << "url /media/zero.wav; added 1; start 1; loaded; restart; eof; time 0; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p3 p8 p1";
    QTest::newRow("batch: a cut stream whose position came after its end") << kOpenNetwork + "; eof; time 3; eof; pass"
                                                                           << "o1 o8 o9 p9 o10 o11 o12 o13 p3 p1";

    // ---- 0-s media
    QTest::newRow("0 s: its end before the duration answered: it opened and ended")
        << "url /media/zero.wav; added 1; start 1; loaded; restart; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p3 p8 p1";
    QTest::newRow("0 s: paused, it opens as Ready and ends")
        << "autostart 0; url /media/zero.wav; added 1; start 1; loaded; restart; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p10 p8 p1";

    // ---- transport at each moment
    QTest::newRow("transport: nothing given, nothing reported") << "play; pause; stop; close; seek 3"
                                                                << "";
    QTest::newRow("transport: pause while loading opens as Ready")
        << "url /media/a.wav; added 1; pause; start 1; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p10";
    QTest::newRow("transport: play while loading opens as Playing")
        << "autostart 0; url /media/a.wav; added 1; start 1; play; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("transport: pause and play while playing") << kOpenLocal + "; pause; pause; play; play"
                                                             << "o1 o8 o9 p9 o11 o12 o13 p3 p2 p3";
    QTest::newRow("transport: pause after Ready stays Ready") << "autostart 0; " + kOpenLocal + "; pause"
                                                              << "o1 o8 o9 p9 o11 o12 o13 p10";
    QTest::newRow("transport: stop while loading, late events ignored")
        << "url /media/a.wav; added 1; start 1; stop; loaded; restart; end 1 stop; stop"
        << "o1 o8 o9 p9 o11 p1";
    QTest::newRow("transport: stop while playing, a second stop reports nothing")
        << kOpenLocal + "; stop; stop; eof; pass"
        << "o1 o8 o9 p9 o11 o12 o13 p3 p1";
    QTest::newRow("transport: play after stop starts from the beginning")
        << kOpenLocal + "; stop; play; added 2; start 2; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3 p1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("transport: pause when stopped does nothing") << kOpenLocal + "; stop; pause"
                                                                << "o1 o8 o9 p9 o11 o12 o13 p3 p1";
    QTest::newRow("transport: close while playing") << kOpenLocal + "; close; play"
                                                    << "o1 o8 o9 p9 o11 o12 o13 p3 p1 o0";
    QTest::newRow("transport: close after a failed open") << "url /media/a.wav; added -; close"
                                                          << "o1 o8 o9 p9 o6 p10 p1 o0";
    QTest::newRow("transport: close when stopped reports only the open state") << kOpenLocal + "; stop; close"
                                                                               << "o1 o8 o9 p9 o11 o12 o13 p3 p1 o0";
    QTest::newRow("transport: a new URL while playing") << kOpenLocal + "; url /media/b.wav"
                                                        << "o1 o8 o9 p9 o11 o12 o13 p3 o1 o8 o9 p9";
    // An empty list after playing gives o1 o6 and then p1; as the first thing given, it gives only
    // o1 o6.
    QTest::newRow("transport: a list without media closes the old one") << kOpenLocal + "; emptylist"
                                                                        << "o1 o8 o9 p9 o11 o12 o13 p3 o1 o6 p1";
    QTest::newRow("transport: a list without media first of all") << "emptylist"
                                                                  << "o1 o6";

    // ---- lists (a disc's tracks)
    QTest::newRow("list: each entry opens, only the last one ends the media")
        << "list cdda://1,cdda://2; added 1; added 2; start 1; loaded; duration 1; restart; end 1 eof; "
           "start 2; loaded; duration 1; restart; eof; pass"
        << "o1 o8 o9 p9 o10 o11 o12 o13 p3 o8 o9 p9 o10 o11 o12 o13 p3 p8 p1";
    QTest::newRow("list: a broken last entry after one played stops")
        << "list /m/1.wav,/m/2.wav; added 1; added 2; start 1; loaded; duration 1; restart; end 1 eof; "
           "start 2; end 2 error"
        << "o1 o8 o9 p9 o11 o12 o13 p3 o8 o9 p9 o11 p1";
    // The second entry's open skips p9 once the list is already under way.
    QTest::newRow("list: a broken first entry, the next one plays")
        << "list /m/1.wav,/m/2.wav; added 1; added 2; start 1; end 1 error; start 2; loaded; duration 1; "
           "restart"
        << "o1 o8 o9 p9 o11 o8 o9 o11 o12 o13 p3";

    // ---- the surface's render context
    QTest::newRow("video: the load waits for the render context")
        << "waitvideo /media/a.wav; videoready; added 1; start 1; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("video: a surface that never gets one does not hold it back")
        << "waitvideo /media/a.wav; videowait; added 1; start 1; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3";

    // ---- the engine's library, still loading when the media was given
    QTest::newRow("engine: the load waits for the library")
        << "waitengine /media/a.wav; engineready; added 1; start 1; loaded; duration 1; restart"
        << "o1 o8 o9 p9 o11 o12 o13 p3";
    QTest::newRow("engine: no engine once the library is in fails the open") << "waitengine /media/a.wav; enginefailed"
                                                                             << "o1 o8 o9 p9 o6 p10";
    QTest::newRow("engine: stopped while waiting, nothing opens") << "waitengine /media/a.wav; stop; engineready"
                                                                  << "o1 o8 o9 p9 p1";

    // ---- handlers: events and calls inside a notification's handler
    QTest::newRow("handler: values arriving inside a handler's pass raise nothing")
        << "on o13 time 0.5; " + kOpenLocal << "o1 o8 o9 p9 o11 o12 o13 ( ) p3";
    // The queued p6 from the handler's event follows p3 inside the same brackets.
    QTest::newRow("handler: an event that queues goes on with the same queue")
        << "on o13 cache 1; " + kOpenNetwork << "o1 o8 o9 p9 o10 o11 o12 o13 ( p3 p6 )";
    QTest::newRow("handler: pause inside Playing")
        << "on p3 pause; " + kOpenLocal << "o1 o8 o9 p9 o11 o12 o13 p3 ( p2 )";
    QTest::newRow("handler: stop at the end, like the program") << "on p8 stop; " + kOpenLocal + "; eof; pass"
                                                                << "o1 o8 o9 p9 o11 o12 o13 p3 p8 ( ) p1";
    QTest::newRow("handler: stop inside Transitioning of setURL") << "on p9 stop; url /media/a.wav; added 1; start 1"
                                                                  << "o1 o8 o9 p9 ( p1 )";
    // A new URL given inside o13's handler sees the pending p3 delivered first, then the new open
    // begins.
    QTest::newRow("handler: a new URL inside the open state")
        << "on o13 url /media/b.wav; " + kOpenLocal << "o1 o8 o9 p9 o11 o12 o13 ( p3 o1 o8 o9 p9 )";
    // After "gone" no ")" is written and the later eof and pass never run.
    QTest::newRow("handler: the owner destroyed inside a handler") << "on o13 gone; " + kOpenLocal + "; eof; pass"
                                                                   << "o1 o8 o9 p9 o11 o12 o13 ( gone";
}

void TestPlayerStates::sequences()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    // A fresh Driver for each row, so no state carries over.
    Driver driver;
    driver.run(script);
    QCOMPARE(driver.seenText(), expected);
}

void TestPlayerStates::commands_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Each row gives a script and the commands the engine must receive, rendered by cmd().
    QTest::newRow("a local file: paused until play, then its duration")
        << "autostart 0; url /media/a.wav; added 1; start 1; loaded"
        << QStringList{"video 0", "video 1", "pause 1", "load /media/a.wav", "ask duration"};
    QTest::newRow("a list with its options") << "list cdda://,cdda://2 cdrom-device=/dev/sr7 bad"
                                             << QStringList{"video 0", "video 1", "option cdrom-device=/dev/sr7",
                                                    "pause 0", "load cdda://", "load cdda://2 append"};
    QTest::newRow("a new URL unloads the one before")
        << kOpenLocal + "; url /media/b.wav"
        << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav", "ask duration", "unload", "video 0",
               "video 1", "pause 0", "load /media/b.wav"};
    // Stop unloads; play afterwards loads the same address with no start, which is from the
    // beginning.
    QTest::newRow("a URL given with a start loads there; play after stop loads from the beginning")
        << "urlat /media/a.wav 40.5; added 1; start 1; loaded; duration 90; restart; stop; play"
        << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav start=40.5", "ask duration", "unload",
               "video 0", "video 0", "video 1", "pause 0", "load /media/a.wav"};
    QTest::newRow("a start is for its own URL only")
        << "urlat /media/a.wav 40; added 1; start 1; loaded; duration 90; restart; url /media/b.wav"
        << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav start=40", "ask duration", "unload",
               "video 0", "video 1", "pause 0", "load /media/b.wav"};
    QTest::newRow("a start held while the surface gets ready; a failed open tried again from the beginning")
        << "waitvideo /media/x.wav 30; videoready; added -; play"
        << QStringList{"video 0", "video 1", "wait video", "pause 0", "load /media/x.wav start=30", "unload", "video 0",
               "video 0", "video 1", "pause 0", "load /media/x.wav"};
    QTest::newRow("stop unloads; stop again does nothing")
        << kOpenLocal + "; stop; stop"
        << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav", "ask duration", "unload", "video 0"};
    QTest::newRow("pause and play") << kOpenLocal + "; pause; play"
                                    << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav", "ask duration",
                                           "pause 1", "pause 0"};
    // The seek to 5 given while loading is held until the open and then clamped to the duration 2,
    // giving "seek 2"; a seek to −3 goes out as "seek 0".
    QTest::newRow("a seek while loading waits for the open, clamped to the end")
        << "url /media/a.wav; added 1; seek 5; start 1; loaded; duration 2; restart; seek -3"
        << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav", "ask duration", "seek 2", "seek 0"};
    QTest::newRow("the end unloads") << kOpenLocal + "; eof; pass"
                                     << QStringList{"video 0", "video 1", "pause 0", "load /media/a.wav",
                                            "ask duration", "unload", "video 0"};
    QTest::newRow("the load waits for the surface")
        << "waitvideo /media/a.wav; videowait; videoready"
        << QStringList{"video 0", "video 1", "wait video", "pause 0", "load /media/a.wav", "reselect video"};
    // The pause calls given while the library loads go out at once. The last of them, pause 1, is
    // repeated with the load, and the held seek follows the open.
    QTest::newRow("a pause, a play and a seek given while the library loads go with the load")
        << "waitengine /media/a.wav 30; pause; play; pause; seek 5; engineready; added 1; start 1; loaded; "
           "duration 90; restart"
        << QStringList{"video 0", "pause 1", "pause 0", "pause 1", "video 1", "pause 1", "load /media/a.wav start=30",
               "ask duration", "seek 5"};
    // Only the newest address is loaded once the library is in; the first is unloaded without ever
    // loading.
    QTest::newRow("the newest media given while the library loads is the one loaded")
        << "waitengine /media/a.wav; waitengine /media/b.wav; engineready"
        << QStringList{"video 0", "unload", "video 0", "video 1", "pause 0", "load /media/b.wav"};
    QTest::newRow("once the library is in, the load still waits for the surface")
        << "waitengine /media/a.wav; engineready waitvideo; videoready"
        << QStringList{"video 0", "video 1", "wait video", "pause 0", "load /media/a.wav"};
    // The earlier load's wait ending after b loaded adds no command.
    QTest::newRow("a wait for the surface of an earlier load is over")
        << "waitvideo /media/a.wav; url /media/b.wav; added 1; videowait"
        << QStringList{
               "video 0", "video 1", "wait video", "unload", "video 0", "video 1", "pause 0", "load /media/b.wav"};
}

void TestPlayerStates::commands()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    Driver driver;
    driver.run(script);
    QStringList issued;
    // Each recorded command is rendered through cmd() and compared in order.
    for (const EngineCommand &c : std::as_const(driver.commands))
        issued << cmd(c);
    QCOMPARE(issued, expected);
}

void TestPlayerStates::refusedCommands()
{
    // An engine that takes no load fails the open at once; one that cannot
    // be asked for the duration opens without it.
    Driver refused;
    // Refusing from the first command makes the load fail at once: o6 p10 and phase Failed.
    refused.acceptCommands = false;
    refused.run(QStringLiteral("url /media/a.wav"));
    QCOMPARE(refused.seenText(), QStringLiteral("o1 o8 o9 p9 o6 p10"));
    QCOMPARE(refused.machine().phase(), PlayerStateMachine::Phase::Failed);

    Driver noDuration;
    noDuration.run(QStringLiteral("url /media/a.wav; added 1; start 1"));
    // Accepted up to "start 1", refused from "loaded" on, so the duration request is refused. The
    // open still completes, with entryDuration −1.
    noDuration.acceptCommands = false;
    noDuration.run(QStringLiteral("loaded; restart"));
    QCOMPARE(noDuration.seenText(), QStringLiteral("o1 o8 o9 p9 o11 o12 o13 p3"));
    QCOMPARE(noDuration.machine().entryDuration(), -1.0);
}

void TestPlayerStates::failedOpenIsMarked_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("failed");
    // Scripts that must, or must not, end with one notification marked as a failed open.
    QTest::newRow("missing file") << "url /media/missing.wav; added 1; start 1; end 1 error" << true;
    QTest::newRow("nothing shown after Playing") << kOpenLocal + "; eof nothing; pass" << true;
    QTest::newRow("no engine") << "noengine /media/a.wav" << true;
    // An empty list also reports o6, but without the mark.
    QTest::newRow("a list without media") << "emptylist" << false;
    QTest::newRow("played to the end") << kOpenLocal + "; eof; pass" << false;
}

void TestPlayerStates::failedOpenIsMarked()
{
    // Whoever must tell a failed open from an empty list or an end (the
    // playlist skipping rows that cannot open) reads the mark, and the phase.
    QFETCH(QString, script);
    QFETCH(bool, failed);
    Driver driver;
    driver.run(script);
    QList<PlayerStateMachine::Notification> marked;
    for (const PlayerStateMachine::Notification &n : std::as_const(driver.raw)) {
        // Checks every delivered notification: only an open-state notification of
        // wmposPlaylistOpenNoMedia may carry the mark.
        QVERIFY2(!n.failed || (!n.play && n.value == wmposPlaylistOpenNoMedia), "only open state 6 is marked");
        if (n.failed)
            marked << n;
    }
    // A failure gives exactly one marked notification, and a non-failure none. The machine's phase
    // must agree.
    QCOMPARE(marked.size(), failed ? 1 : 0);
    QCOMPARE(driver.machine().phase() == PlayerStateMachine::Phase::Failed, failed);
}

void TestPlayerStates::durationsStayWithTheirItems()
{
    Driver driver;
    PlayerStateMachine &m = driver.machine();
    // An item id never seen reads −1.
    QCOMPARE(m.itemDuration(0), -1.0);
    driver.run(kOpenLocal);
    const quint64 first = m.item();
    QCOMPARE(m.itemDuration(first), 1.0);
    driver.run(QStringLiteral("url /media/b.wav; added 2; start 2; loaded; duration 2.5; restart"));
    // A newer item's duration does not replace the first item's.
    QCOMPARE(m.itemDuration(first), 1.0);
    QCOMPARE(m.itemDuration(m.item()), 2.5);
    // Only the latest items are kept.
    for (int i = 0; i < 70; ++i)
        driver.run(QStringLiteral("url /media/c.wav; added %1; start %1; loaded; duration 3; restart").arg(10 + i));
    QCOMPARE(m.itemDuration(first), -1.0);
    QCOMPARE(m.itemDuration(m.item()), 3.0);
}

void TestPlayerStates::positionOnlyWhileOpen()
{
    Driver driver;
    PlayerStateMachine &m = driver.machine();
    // The time 0.7 arrives before the playback restart.
    driver.run(QStringLiteral("url /media/a.wav; added 1; start 1; time 0.7; loaded; duration 2"));
    // Still loading, so it reads 0 even though a time arrived.
    QCOMPARE(m.position(), 0.0); // loading
    driver.run(QStringLiteral("restart"));
    // After the restart, the time received during loading counts.
    QCOMPARE(m.position(), 0.7);
    driver.run(QStringLiteral("time 1.25"));
    QCOMPARE(m.position(), 1.25);
    driver.run(QStringLiteral("stop"));
    // Stopped reads 0.
    QCOMPARE(m.position(), 0.0);
    // The position of the entry before is no position of the next one.
    driver.run(QStringLiteral("play; added 2; start 2; loaded; duration 2; restart"));
    // After the next entry's restart, the old entry's 1.25 is not carried over; it reads 0 until a
    // time of its own arrives.
    QCOMPARE(m.position(), 0.0);
}

QTEST_GUILESS_MAIN(TestPlayerStates)
#include "tst_playerstates.moc"
