/*
 * Turns the current media's "Duration" item into whole seconds in State.DurationSeconds, and sets
 * the position slider's maximum to it.
 */
#include "status/MediaInfo.h"

#include <QLocale>
#include <QSlider>

#include "platform/WholeNumber.h"
#include "shell/ProgramState.h"

qint32 DurationTextToSeconds(const QString &text)
{
    bool ok = false;
    // The component writes the duration with "." whatever the locale.
    const double seconds = QLocale::c().toDouble(text.trimmed(), &ok);
    // "125.8" gives 125; text that is not a number gives 0.
    return ok ? WholeNumber(seconds, Rounding::TowardZero) : 0;
}

void ReadMediaInfo()
{
    // With no current media the text is empty, so the duration becomes 0.
    const QString duration
        = State.CurrentMedia ? State.CurrentMedia->getItemInfo(QStringLiteral("Duration")) : QString();
    State.DurationSeconds = DurationTextToSeconds(duration);
    if (Main)
        Main->进度滑块条->setMaximum(State.DurationSeconds);
}
