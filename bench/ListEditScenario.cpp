// "listedit": edits of a long playlist, each timed, with the longest gap
// between two events the window processed meanwhile (pings posted from
// another thread every millisecond, as in "drop"): a list of N rows filled,
// N/10 selected rows removed, N/10 rows added again, the list saved to a
// .m3u8 file, emptied and the file opened again until all N rows are back,
// the list sorted by file name until the new rows come first, and the play
// mode's advance from a row in the middle to the next one (the first advance
// loads the engine; the second is the list's own cost).
#include "VekoBench.h"
#include "XFrameWatch.h"

#include <QApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "library/CurrentRowLook.h"
#include "library/PlayOn.h"
#include "library/Playlist.h"
#include "library/PlaylistEdit.h"
#include "platform/RunDirectory.h"
#include "shell/ProgramState.h"

namespace bench {

namespace {

const QEvent::Type PingType = QEvent::Type(QEvent::User + 78);

class GapWatch : public QObject {
public:
    bool measuring = false;
    int64_t last = 0;
    double maxGapMs = 0;

    void begin()
    {
        measuring = true;
        last = monotonicNs();
        maxGapMs = 0;
    }
    bool event(QEvent *event) override
    {
        if (event->type() != PingType)
            return QObject::event(event);
        const int64_t now = monotonicNs();
        if (measuring) {
            maxGapMs = std::max(maxGapMs, double(now - last) / 1e6);
            last = now;
        }
        return true;
    }
};

struct Step {
    QString name;
    std::function<void()> start;
    std::function<bool()> done;
};

int rows()
{
    return Main ? Main->超级列表框1->topLevelItemCount() : -1;
}

QString paths(int from, int count, const QString &prefix = QString())
{
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list << QStringLiteral("/media/影片/%1第%2集 clip.mp4").arg(prefix).arg(i, 5, 10, QLatin1Char('0'));
    return list.join(QStringLiteral("\r\n"));
}

// Runs the steps one after another: each starts from the event loop with the
// watch running, and is reported 100 ms after it is done.
void runSteps(std::shared_ptr<QList<Step>> steps, int index, GapWatch *watch, std::atomic<bool> *running,
    std::shared_ptr<QStringList> results)
{
    if (index >= steps->size() || !Main) {
        running->store(false);
        report(results->join(u' '));
        if (Main)
            Main->close();
        QTimer::singleShot(50, qApp, &QCoreApplication::quit);
        return;
    }
    const Step step = steps->at(index);
    watch->begin();
    const int64_t started = monotonicNs();
    QTimer::singleShot(0, qApp, step.start);
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [=] {
        if (!step.done() && monotonicNs() - started < 120000000000LL)
            return;
        poll->stop();
        poll->deleteLater();
        const double ms = double(monotonicNs() - started) / 1e6;
        QTimer::singleShot(100, qApp, [=] {
            watch->measuring = false;
            *results << QStringLiteral("%1_ms=%2 %1_gap_ms=%3")
                            .arg(step.name)
                            .arg(ms, 0, 'f', 1)
                            .arg(watch->maxGapMs, 0, 'f', 1);
            runSteps(steps, index + 1, watch, running, results);
        });
    });
    poll->start(2);
}

} // namespace

void runListEdit(const Options &options)
{
    const int n = options.count;
    auto *watch = new GapWatch;
    auto *running = new std::atomic<bool>(true);
    std::thread([watch, running] {
        while (running->load()) {
            QCoreApplication::postEvent(watch, new QEvent(PingType));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();

    const QString listPath = RunDirectory() + QStringLiteral("/bench-list.m3u8");
    auto steps = std::make_shared<QList<Step>>();
    steps->append({QStringLiteral("fill"), [n] { AddDroppedFiles(paths(0, n)); }, [n] { return rows() >= n; }});
    // Every tenth row selected, as Ctrl+clicks leave it; then removed.
    auto selected = std::make_shared<bool>(false);
    steps->append({QStringLiteral("select"),
        [n, selected] {
            QTreeWidget *list = Main->超级列表框1;
            QItemSelection selection;
            for (int i = 0; i < n; i += 10) {
                const QModelIndex index = list->model()->index(i, 0);
                selection.select(index, index);
            }
            list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            *selected = true;
        },
        [selected] { return *selected; }});
    steps->append(
        {QStringLiteral("remove"), [] { RemoveSelectedPlaylistRows(); }, [n] { return rows() == n - (n + 9) / 10; }});
    steps->append({QStringLiteral("refill"), [n] { AddDroppedFiles(paths(n, (n + 9) / 10, QStringLiteral("0"))); },
        [n] { return rows() >= n; }});
    auto saved = std::make_shared<bool>(false);
    steps->append(
        {QStringLiteral("save"), [listPath, saved] { *saved = SavePlaylistTo(listPath); }, [saved] { return *saved; }});
    steps->append({QStringLiteral("clear"), [] { ClearPlaylist(); }, [] { return rows() == 0; }});
    steps->append({QStringLiteral("open"), [listPath] { OpenPlaylistFrom(listPath); }, [n] { return rows() >= n; }});
    // The refilled rows ("0第...") sort before the others: the sort is done
    // once one of them is first.
    steps->append({QStringLiteral("sort"), [] { SortPlaylistByFileName(); },
        [] { return rows() > 0 && Main->超级列表框1->topLevelItem(0)->text(0).contains(QStringLiteral("/0第")); }});

    // Advancing: from the middle row to the next one, twice.
    auto target = std::make_shared<QTreeWidgetItem *>(nullptr);
    steps->append({QStringLiteral("advance_first"),
        [target] {
            QTreeWidget *list = Main->超级列表框1;
            const int middle = list->topLevelItemCount() / 2;
            MarkCurrentRow(list, list->topLevelItem(middle));
            *target = list->topLevelItem(middle + 1);
            PlayNextRow();
        },
        [target] { return CurrentRow() == *target; }});
    steps->append({QStringLiteral("advance"),
        [target] {
            QTreeWidget *list = Main->超级列表框1;
            *target = list->topLevelItem(list->indexOfTopLevelItem(CurrentRow()) + 1);
            PlayNextRow();
        },
        [target] { return CurrentRow() == *target; }});

    QTimer::singleShot(1000, qApp, [=] {
        runSteps(
            steps, 0, watch, running, std::make_shared<QStringList>(QStringList{QStringLiteral("rows=%1").arg(n)}));
    });
}

} // namespace bench
