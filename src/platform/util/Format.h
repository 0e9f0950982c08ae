// Invariant-culture number formatting (point as decimal separator, comma as thousands separator), as the
// wire format and the interface write numbers.
#pragma once

#include <cstdint>
#include <string>

namespace format {

// At most maxDecimals decimals and at least minDecimals, half away from zero on the value's shortest
// decimal form: "0.###" is (v, 3, 0), "0.000" is (v, 3, 3), "0.0" is (v, 1, 1), "0.00" is (v, 2, 2).
// A result that rounds to zero is written without a sign.
std::string decimals(double v, int maxDecimals, int minDecimals = 0);
inline std::string wire(float v) { return decimals(v, 3, 0); } // "0.###"
// Thousands grouping with commas, rounded half away from zero to an integer ("N0").
std::string grouped(double v);
// Zero-padded to at least `width` digits ("00" is width 2); the sign goes before the zeros.
std::string padded(int64_t v, int width);
// Rounds half to even, as the game's integer rounding does.
int roundToInt(float v);
float roundHalfEven(float v);

} // namespace format
