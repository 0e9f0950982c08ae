/*
 * Formats numbers by working on decimal digit strings, independent of the locale. shortestDigits()
 * yields the digits and the position of the point, decimals() lays them out, rounds and trims
 * them, and grouped() adds commas to a result of decimals() without a fraction. padded() and the
 * two half-to-even functions stand apart and do not use that path.
 */
#include "platform/util/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace format {
namespace {

// Shortest decimal digits and exponent of v: v = 0.d1d2d3... x 10^exp10. For doubles that came from
// floats the float's own shortest form is used, so 0.1f reads as 0.1 and not 0.100000001.
void shortestDigits(double v, std::string& digits, int& pointPos) {
    char buf[64];
    // If narrowing and widening gives v back exactly, v is representable as a float and the
    // shorter float digits identify it.
    float f = static_cast<float>(v);
    std::to_chars_result r;
    if (static_cast<double>(f) == v)
        r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    else
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // s looks like "d.ddde+XX" or "de-XX".
    size_t e = s.find('e');
    // 1234.5 prints as "1.2345e+03", giving digits "12345" and pointPos 4; 0.05 prints as "5e-02",
    // giving "5" and pointPos -1.
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    digits.clear();
    for (char c : mant)
        if (c >= '0' && c <= '9') digits += c;
    pointPos = exp + 1; // digits before the decimal point
}

} // namespace

std::string decimals(double v, int maxDecimals, int minDecimals) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    // The sign is set aside, so the rounding below works on magnitudes and is symmetric around
    // zero.
    bool negative = std::signbit(v);
    double a = std::abs(v);
    std::string digits;
    int pointPos = 1;
    if (a == 0.0) {
        digits = "0";
    } else {
        shortestDigits(a, digits, pointPos);
    }

    // Lay the digits out as integer part and fraction part.
    std::string intPart, frac;
    if (pointPos <= 0) {
        intPart = "0";
        // Digits "5" with pointPos -1 become the fraction "05", that is 0.05.
        frac = std::string(static_cast<size_t>(-pointPos), '0') + digits;
    } else if (pointPos >= static_cast<int>(digits.size())) {
        // Digits "12" with pointPos 4 become "1200": the shortest form leaves out trailing zeros,
        // which are restored here.
        intPart = digits + std::string(static_cast<size_t>(pointPos) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<size_t>(pointPos));
        frac = digits.substr(static_cast<size_t>(pointPos));
    }

    // Round half away from zero at maxDecimals.
    if (static_cast<int>(frac.size()) > maxDecimals) {
        // Looking at the first dropped digit is enough for half away from zero. Working on the
        // decimal text makes 1.005 round to 1.01 at two decimals, although the binary value lies
        // slightly below the half.
        bool up = frac[static_cast<size_t>(maxDecimals)] >= '5';
        frac.resize(static_cast<size_t>(maxDecimals));
        if (up) {
            // Both parts are joined so that a carry can cross the point. 9.996 at two decimals
            // gives "999", the nines turn to "000", a 1 goes in front, and "1000" splits into "10"
            // and "00".
            std::string all = intPart + frac;
            int i = static_cast<int>(all.size()) - 1;
            while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
            if (i < 0)
                all.insert(all.begin(), '1');
            else
                all[static_cast<size_t>(i)]++;
            // Splits from the right, because the fraction keeps its length while the integer part
            // may have gained a digit. frac must still have its old size on this line.
            intPart = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    while (static_cast<int>(frac.size()) > minDecimals && !frac.empty() && frac.back() == '0') frac.pop_back();
    while (static_cast<int>(frac.size()) < minDecimals) frac += '0';
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);

    // Checked after rounding, so -0.0004 at three decimals gives "0" and not "-0".
    bool zero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !zero) ? "-" : "";
    out += intPart;
    if (!frac.empty()) {
        out += '.';
        out += frac;
    }
    return out;
}

std::string grouped(double v) {
    std::string plain = decimals(v, 0, 0);
    bool negative = !plain.empty() && plain[0] == '-';
    std::string d = negative ? plain.substr(1) : plain;
    std::string out;
    int n = static_cast<int>(d.size());
    for (int i = 0; i < n; i++) {
        // A comma goes in wherever the number of digits still to come is a multiple of three:
        // 1234567 becomes "1,234,567". The sign was removed first so that it is not counted.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += d[static_cast<size_t>(i)];
    }
    return negative ? "-" + out : out;
}

std::string padded(int64_t v, int width) {
    std::string d = std::to_string(v < 0 ? -v : v);
    // The width counts digits only, so -5 at width 2 becomes "-05". Longer numbers are never cut.
    if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<size_t>(width) - d.size(), '0');
    return v < 0 ? "-" + d : d;
}

float roundHalfEven(float v) { return std::nearbyint(v); }

int roundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace format
