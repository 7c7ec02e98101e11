#include "status/MediaInfo.h"

#include <QLocale>
#include <QSlider>
#include <cmath>
#include <limits>

#include "shell/ProgramState.h"

qint32 DurationTextToSeconds(const QString &text)
{
    bool ok = false;
    // The component writes the duration with "." whatever the locale.
    const double seconds = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(seconds))
        return 0;
    const double whole = std::trunc(seconds);
    if (whole >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (whole <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(whole);
}

void ReadMediaInfo()
{
    const QString duration
        = State.CurrentMedia ? State.CurrentMedia->getItemInfo(QStringLiteral("Duration")) : QString();
    State.DurationSeconds = DurationTextToSeconds(duration);
    if (Main)
        Main->进度滑块条->setMaximum(State.DurationSeconds);
}
