// A measured number (seconds, pixels) as a whole int for a clock, slider or
// label: rounded by the caller's rule, kept inside int's range, 0 when it is
// no finite number (a value the engine could not give).
#pragma once

#include <QtGlobal>

enum class Rounding {
    Down,       // the largest whole number not above it (a clock)
    TowardZero, // its whole part (seeking, media information)
};

qint32 WholeNumber(double value, Rounding rule);
