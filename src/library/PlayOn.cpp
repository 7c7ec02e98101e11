/*
 * Runs play-on for the main window's playlist through one PlayOnControl owned by the window. The
 * player's open-state signal reports new media, and newMedia moves the current-row mark to follow
 * it. Play outcomes reach outcome through the listener that InstallPlayOn sets. Ended and failed
 * media lead to playOn, which asks target for a row by mode and cause and passes it to start. A
 * generation counter, raised by each new media and by cancel, drops any advance still waiting.
 */
#include "library/PlayOn.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeWidget>

#include "library/CurrentRowLook.h"
#include "playback/OpenMedia.h"
#include "shell/ProgramState.h"
#include "status/StateReporting.h"

namespace {

// The rows played lately, for 随机播放's previous.
constexpr int kTrailLength = 100;

enum class Direction { Forward, Back };
// Why a row is looked for: the end of media, a failed open, the user's key.
enum class Cause { Ended, Failed, User };

class PlayOnControl : public QObject {
public:
    explicit PlayOnControl(MainWindow *window) : QObject(window)
    {
        m_failure.setSingleShot(true);
        // A coarse timer may fire a little early; the failure shows its full time.
        m_failure.setTimerType(Qt::PreciseTimer);
        m_failure.setInterval(kFailureShownMs);
        // Advances only if neither new media nor a cancel came since the failure, and the player
        // still has no media open.
        connect(&m_failure, &QTimer::timeout, this, [this] {
            if (m_failureGeneration == m_generation && Main && Main->播放器->openState() == wmposPlaylistOpenNoMedia)
                playOn(Cause::Failed);
        });
        connect(window->播放器, &MediaPlayer::OpenStateChange, this, [this](int state) {
            if (state == wmposPlaylistChanging)
                newMedia();
        });
    }

    std::function<void()> listener;
    // Set only while a start is running, so that newMedia marks this very row even when another
    // row has the same address.
    QTreeWidgetItem *starting = nullptr;

    void outcome(PlayOutcome what)
    {
        QTreeWidgetItem *row = CurrentRow();
        // Outcomes count only for the current row's own media. A removed row, or media not opened
        // from the row, leads nowhere.
        if (!Main || !row || row->text(0) != Main->播放器->URL())
            return;
        switch (what) {
        case PlayOutcome::Playing:
            m_failedRows = 0;
            m_failure.stop();
            break;
        case PlayOutcome::Ended: {
            const quint64 generation = m_generation;
            // Queued so the end's own steps run first. The captured generation and the recheck of
            // the play state drop the advance if anything started in between.
            QTimer::singleShot(0, this, [this, generation] {
                const int state = Main ? Main->播放器->playState() : wmppsUndefined;
                if (generation == m_generation && (state == wmppsStopped || state == wmppsMediaEnded))
                    playOn(Cause::Ended);
            });
            break;
        }
        case PlayOutcome::OpenFailed:
            m_failureGeneration = m_generation;
            m_failure.start();
            break;
        }
    }

    void cancel()
    {
        ++m_generation;
        m_failure.stop();
    }

    // Starts a row: the current row from now on.
    void start(QTreeWidgetItem *row, Cause cause)
    {
        if (!Main || !row)
            return;
        const QString address = row->text(0);
        // A row the user picks starts a fresh count of consecutive failures.
        if (cause == Cause::User)
            m_failedRows = 0;
        // The same media again (单个循环, a list of one) is not recorded anew.
        const bool again = cause != Cause::User && address == Main->播放器->URL();
        // Marks the row for Shuffle's round and moves it to the newest end of the trail. This
        // keeps each row at most once and at most kTrailLength rows.
        row->setData(0, kPlayedThisRoundRole, true);
        m_trail.removeAll(row);
        m_trail.append(row);
        if (m_trail.size() > kTrailLength)
            m_trail.removeFirst();
        starting = row;
        StartPlayback(address, again ? NoHistoryTag : QString());
        starting = nullptr;
    }

    // The row to go to from the current one, or null.
    // A query (probe) only asks whether there is one: it changes nothing.
    QTreeWidgetItem *target(Direction direction, Cause cause, bool probe = false) const
    {
        if (!Main)
            return nullptr;
        QTreeWidget *list = Main->超级列表框1;
        const int count = list->topLevelItemCount();
        if (count == 0)
            return nullptr;
        QTreeWidgetItem *current = CurrentRow();
        const int at = current ? list->indexOfTopLevelItem(current) : -1;
        const PlayMode mode = CurrentPlayMode();
        // Single and RepeatOne limit only automatic advances: a failure under RepeatOne stops. The
        // user's own steps go on in order without wrapping.
        if (cause != Cause::User) {
            if (mode == PlayMode::Single)
                return nullptr;
            if (mode == PlayMode::RepeatOne)
                return cause == Cause::Ended ? current : nullptr;
        }
        if (mode == PlayMode::Shuffle) {
            if (direction == Direction::Back)
                return played(list, current);
            // A probe takes row 0 instead of drawing, because shuffled would clear the round's
            // marks.
            return probe ? list->topLevelItem(0) : shuffled(list, current);
        }
        const bool wraps = mode == PlayMode::RepeatAll;
        // With no current row, at is -1, so forward gives row 0. Example: with three rows and the
        // current at 2, RepeatAll gives row 0 and the other modes give null.
        if (direction == Direction::Forward) {
            if (at + 1 < count)
                return list->topLevelItem(at + 1);
            return wraps ? list->topLevelItem(0) : nullptr;
        }
        if (at < 0)
            return nullptr;
        if (at > 0)
            return list->topLevelItem(at - 1);
        return wraps ? list->topLevelItem(count - 1) : nullptr;
    }

    void playOn(Cause cause)
    {
        if (!Main)
            return;
        if (cause == Cause::Failed) {
            // Every row failed one after the other: going round again would
            // fail the same way for ever.
            if (++m_failedRows >= Main->超级列表框1->topLevelItemCount()) {
                // Example: three rows failing in turn stop at the third failure, since 3 >= 3.
                m_failedRows = 0;
                return;
            }
        }
        // A null target, as at the end of an InOrder list, makes start return without playing.
        start(target(Direction::Forward, cause), cause);
    }

    void userStep(Direction direction)
    {
        QTreeWidgetItem *row = target(direction, Cause::User);
        if (!row)
            return;
        // Drops a pending failure advance so it cannot skip past the user's choice.
        m_failure.stop();
        start(row, Cause::User);
    }

private:
    // A new address was given to the player: the current row follows it.
    void newMedia()
    {
        ++m_generation;
        m_failure.stop();
        if (!Main)
            return;
        QTreeWidget *list = Main->超级列表框1;
        const QString url = Main->播放器->URL();
        QTreeWidgetItem *current = CurrentRow();
        // The row being started wins if it is still listed and holds the loaded URL. Otherwise a
        // current row with this URL keeps the mark, and failing that the first row with the URL
        // gets it.
        if (starting && list->indexOfTopLevelItem(starting) >= 0 && starting->text(0) == url)
            MarkCurrentRow(list, starting);
        else if (!current || current->text(0) != url)
            MarkCurrentRow(list, RowOfAddress(url));
        if (listener)
            listener();
    }

    // 随机播放's next: a row not yet played in this round; once every row
    // has been, a new round begins (not with the row just played).
    static QTreeWidgetItem *shuffled(QTreeWidget *list, QTreeWidgetItem *current)
    {
        const int count = list->topLevelItemCount();
        QList<QTreeWidgetItem *> left;
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            if (!row->data(0, kPlayedThisRoundRole).toBool())
                left.append(row);
        }
        // Once every row has played, the marks are cleared and the row just played sits out the
        // new round, unless it is the only row, so left is never empty.
        if (left.isEmpty()) {
            for (int i = 0; i < count; ++i) {
                QTreeWidgetItem *row = list->topLevelItem(i);
                row->setData(0, kPlayedThisRoundRole, QVariant());
                if (row != current || count == 1)
                    left.append(row);
            }
        }
        // Example: with A, B and C all played and C current, the pick is between A and B.
        return left.at(QRandomGenerator::global()->bounded(int(left.size())));
    }

    // 随机播放's previous: the row played before the current one.
    QTreeWidgetItem *played(QTreeWidget *list, QTreeWidgetItem *current) const
    {
        // Rows removed since are passed over; a pointer is only compared.
        for (qsizetype i = m_trail.size() - 1; i >= 0; --i) {
            // Newest first, skipping the current row, which start put last.
            QTreeWidgetItem *row = m_trail.at(i);
            if (row != current && list->indexOfTopLevelItem(row) >= 0)
                return row;
        }
        return nullptr;
    }

    QTimer m_failure;
    // Raised by cancel and by every new media; queued advances compare against it.
    quint64 m_generation = 0;
    quint64 m_failureGeneration = 0;
    // Consecutive failed rows, reset by Playing, by a user start and by the stop.
    int m_failedRows = 0;
    // Oldest first; it may hold rows removed since.
    QList<QTreeWidgetItem *> m_trail;
};

// Becomes null once the control dies with its window, which every free function checks.
QPointer<PlayOnControl> Control;

} // namespace

void InstallPlayOn()
{
    if (!Main)
        return;
    Control = new PlayOnControl(Main);
    InstallCurrentRowLook(Main->超级列表框1);
    SetPlayOutcomeListener([](PlayOutcome what) {
        if (Control)
            Control->outcome(what);
    });
}

void PlayRow(QTreeWidgetItem *row)
{
    if (Control)
        Control->start(row, Cause::User);
}

// A linear scan: the first marked row wins.
QTreeWidgetItem *CurrentRow()
{
    if (!Main)
        return nullptr;
    QTreeWidget *list = Main->超级列表框1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (row->data(0, kCurrentRowRole).toBool())
            return row;
    }
    return nullptr;
}

void PlayNextRow()
{
    if (Control)
        Control->userStep(Direction::Forward);
}

void PlayPreviousRow()
{
    if (Control)
        Control->userStep(Direction::Back);
}

bool HasNextRow()
{
    // Probe, so that asking never draws a shuffle row or clears the round.
    return Control && Control->target(Direction::Forward, Cause::User, true);
}

bool HasPreviousRow()
{
    return Control && Control->target(Direction::Back, Cause::User, true);
}

QTreeWidgetItem *RowOfAddress(const QString &address)
{
    if (!Main || address.isEmpty())
        return nullptr;
    QTreeWidget *list = Main->超级列表框1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (row->text(0) == address)
            return row;
    }
    return nullptr;
}

void OpenAsRow(QTreeWidgetItem *row, const std::function<void()> &open)
{
    if (!Control) {
        open();
        return;
    }
    // A local guard, because open may close the window and destroy the control; starting is reset
    // only if the control survived.
    QPointer<PlayOnControl> control = Control;
    control->starting = row;
    open();
    if (control)
        control->starting = nullptr;
}

void CancelPlayOn()
{
    if (Control)
        Control->cancel();
}

void SetPlayOnListener(std::function<void()> listener)
{
    if (Control)
        Control->listener = std::move(listener);
}

// Only notifies the listener; unlike new media, it leaves the generation as it is.
void PlayModeChanged()
{
    if (Control && Control->listener)
        Control->listener();
}
