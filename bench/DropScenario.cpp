// "drop": drops N local paths on the main window, as a file manager does,
// and measures the time until all rows are in the list and the longest gap
// between two events the window processed meanwhile. The events are pings
// posted from another thread every millisecond: a ping waits exactly as
// long as any input of the user would.
#include "VekoBench.h"
#include "XFrameWatch.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <thread>

#include "shell/ProgramState.h"

namespace bench {

namespace {

const QEvent::Type PingType = QEvent::Type(QEvent::User + 77);

class PingReceiver : public QObject {
public:
    int expectedRows = 0;
    int64_t start = 0;
    int64_t lastPing = -1;
    int64_t allRows = -1;
    double maxGapMs = 0;
    long pings = 0;

    bool event(QEvent *event) override
    {
        if (event->type() != PingType)
            return QObject::event(event);
        const int64_t now = monotonicNs();
        if (start && allRows < 0) {
            ++pings;
            const int64_t previous = lastPing > start ? lastPing : start;
            maxGapMs = std::max(maxGapMs, double(now - previous) / 1e6);
            if (Main && Main->超级列表框1->topLevelItemCount() >= expectedRows)
                allRows = now;
        }
        lastPing = now;
        return true;
    }
};

} // namespace

void runDrop(const Options &options)
{
    auto *receiver = new PingReceiver;
    receiver->expectedRows = options.count;
    auto *running = new std::atomic<bool>(true);
    std::thread([receiver, running] {
        while (running->load()) {
            QCoreApplication::postEvent(receiver, new QEvent(PingType));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();

    QTimer::singleShot(1000, qApp, [options, receiver, running] {
        if (!Main)
            return;
        QList<QUrl> urls;
        urls.reserve(options.count);
        for (int i = 0; i < options.count; ++i)
            urls << QUrl::fromLocalFile(QStringLiteral("/media/影片/第%1集 clip.mp4").arg(i, 5, 10, QLatin1Char('0')));
        auto *data = new QMimeData;
        data->setUrls(urls);
        const QPointF at(Main->width() / 2.0, Main->height() / 2.0);
        // As a drag from a file manager: it enters the window (which makes
        // the window the drop's target), then the button is released.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Main, &enter);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        receiver->start = monotonicNs();
        QApplication::sendEvent(Main, &drop);
        if (!enter.isAccepted() || !drop.isAccepted())
            report(QStringLiteral("error=drop_refused"));

        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [receiver, running, poll] {
            if (receiver->allRows < 0 && monotonicNs() - receiver->start < 60000000000LL)
                return;
            poll->stop();
            running->store(false);
            const int rows = Main ? Main->超级列表框1->topLevelItemCount() : -1;
            report(QStringLiteral("rows=%1 drop_ms=%2 max_gap_ms=%3 pings=%4")
                       .arg(rows)
                       .arg(receiver->allRows < 0 ? -1.0 : double(receiver->allRows - receiver->start) / 1e6, 0, 'f', 1)
                       .arg(receiver->maxGapMs, 0, 'f', 1)
                       .arg(receiver->pings));
            if (Main)
                Main->close();
            QTimer::singleShot(50, qApp, &QCoreApplication::quit);
        });
        poll->start(20);
    });
}

} // namespace bench
