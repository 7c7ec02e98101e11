// Texts the player component gives out: the playing position and the
// duration attribute. Numbers use "." whatever the locale.
#pragma once

#include <QString>

namespace PlayerText {

// "MM:SS" below one hour, "H:MM:SS" from one hour on; whole seconds,
// fractions dropped; negative or not-a-number positions read as 0.
QString position(double seconds);

// Seconds as decimal text with "." and at most three decimals, trailing
// zeros dropped ("245.7", "3"); empty for an unknown (negative, zero or
// not finite) duration.
QString duration(double seconds);

} // namespace PlayerText
