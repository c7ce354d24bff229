// Floating-point values as text that reads back to the same value: the
// shortest form that does.
#pragma once

#include <string>

// `value` in the fewest significant digits (1 to 17) that read back to the
// same float64 bits: "0.1", "1e+300", "-0". A NaN is "nan" with its bits in
// hex ("nan(0x7ff8000000000000)"), so that a payload shows; the infinities
// are "inf" and "-inf".
std::string ShortestDoubleText(double value);
