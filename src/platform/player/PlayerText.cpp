/*
 * Turns the player's position into clock text and its duration into trimmed decimal seconds; both
 * functions keep no state and depend only on their argument.
 */
#include "PlayerText.h"

#include <cmath>

namespace PlayerText {

QString position(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Example: 3725.9 s gives whole 3725, h 1, m 2, s 5, so "1:02:05"; 59.99 s gives "00:59".
    const qint64 whole = qint64(std::floor(seconds));
    const qint64 h = whole / 3600;
    const qint64 m = (whole / 60) % 60;
    const qint64 s = whole % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString duration(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return {};
    // QString::number always writes the C locale's ".".
    QString text = QString::number(seconds, 'f', 3);
    // Example: 245.700 becomes "245.7"; 3.000 becomes "3.", and the check below then drops the
    // dot.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace PlayerText
