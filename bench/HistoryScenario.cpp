// "history": the cost of refreshing the history menu from Config.ini
// (RefreshHistoryMenu, run at start-up and after every media started), and
// of recording an address and refreshing (what starting a media adds), with
// whatever Config.ini the run directory holds.
#include "VekoBench.h"
#include "XFrameWatch.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "library/History.h"
#include "shell/ProgramState.h"

namespace bench {

namespace {

QString summary(const char *name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return QStringLiteral("%1_median_ms=%2 %1_min_ms=%3 %1_max_ms=%4")
        .arg(QLatin1String(name))
        .arg(ms[ms.size() / 2], 0, 'f', 3)
        .arg(ms.front(), 0, 'f', 3)
        .arg(ms.back(), 0, 'f', 3);
}

} // namespace

void runHistory(const Options &options)
{
    QTimer::singleShot(500, qApp, [options] {
        if (!Main)
            return;
        const int n = std::max(1, options.iterations);
        std::vector<double> refresh, record;
        for (int i = 0; i < n; ++i) {
            const int64_t t0 = monotonicNs();
            RefreshHistoryMenu();
            refresh.push_back(double(monotonicNs() - t0) / 1e6);
        }
        for (int i = 0; i < n; ++i) {
            const int64_t t0 = monotonicNs();
            RecordHistory(QStringLiteral("/media/影片/第%1集.mp4").arg(i));
            RefreshHistoryMenu();
            record.push_back(double(monotonicNs() - t0) / 1e6);
        }
        report(summary("refresh", refresh) + ' ' + summary("record_refresh", record));
        Main->close();
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

} // namespace bench
