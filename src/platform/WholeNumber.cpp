/*
 * Turns a double into a qint32 by the chosen rule. Infinity and NaN give 0, and values outside the
 * range stick at its ends; for example, -2.5 gives -3 with Down and -2 with TowardZero, and 3e9
 * gives 2147483647.
 */
#include "WholeNumber.h"

#include <cmath>
#include <limits>

qint32 WholeNumber(double value, Rounding rule)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = rule == Rounding::Down ? std::floor(value) : std::trunc(value);
    if (whole >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (whole <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(whole);
}
