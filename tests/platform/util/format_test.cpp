/*
 * Checks exact text and whole-number results for fixed inputs to the number formatting helpers. A
 * table drives the decimal patterns, while grouping, zero padding and integer rounding are checked
 * directly; the cases share no state.
 */
#include "platform/util/Format.h"

#include <gtest/gtest.h>

namespace {

// maxDecimals caps the digits after the point and minDecimals is how many stay even when they are
// zero: 2.0 gives "2" with 3/0 but "2.000" with 3/3.
struct DecimalCase {
    double value;
    int maxDecimals;
    int minDecimals;
    const char* expected;
};

TEST(FormatTest, DecimalPatterns) {
    const DecimalCase cases[] = {
        // "0.###"
        {2.0, 3, 0, "2"},
        {1.5, 3, 0, "1.5"},
        {0.12345, 3, 0, "0.123"},
        {0.1f, 3, 0, "0.1"},
        {-0.5, 3, 0, "-0.5"},
        {-0.0001, 3, 0, "0"},
        {0.0005, 3, 0, "0.001"},
        {0.9996, 3, 0, "1"},
        {-12.34567f, 3, 0, "-12.346"},
        {123456.0, 3, 0, "123456"},
        {1e-9, 3, 0, "0"},
        {0.0, 3, 0, "0"},
        // "0.000"
        {123.456, 3, 3, "123.456"},
        {2.0, 3, 3, "2.000"},
        {0.0004, 3, 3, "0.000"},
        // "0.0" and "0.00"
        {3.14159, 1, 1, "3.1"},
        {2.25, 1, 1, "2.3"},
        {9.96, 1, 1, "10.0"},
        {0.005, 2, 2, "0.01"},
        {7.0, 2, 2, "7.00"},
    };
    // The value 2.25 is an exact tie in binary, so its "2.3" pins ties going up here, unlike in
    // roundToInt. A result that rounds to zero also drops its sign, as -0.0001 does.
    for (const auto& c : cases)
        EXPECT_EQ(format::decimals(c.value, c.maxDecimals, c.minDecimals), c.expected)
            << c.value << " with " << c.maxDecimals << "/" << c.minDecimals;
    EXPECT_EQ(format::wire(2.0f), "2");
    EXPECT_EQ(format::wire(0.333333f), "0.333");
}

TEST(FormatTest, GroupedThousands) {
    EXPECT_EQ(format::grouped(0), "0");
    EXPECT_EQ(format::grouped(999), "999");
    EXPECT_EQ(format::grouped(1000), "1,000");
    EXPECT_EQ(format::grouped(1234567), "1,234,567");
    EXPECT_EQ(format::grouped(-45210), "-45,210");
    // Rounding has to come before grouping, or 999.5 would end as "1000" without its comma.
    EXPECT_EQ(format::grouped(999.5), "1,000");
}

TEST(FormatTest, ZeroPaddedAndRounding) {
    EXPECT_EQ(format::padded(5, 2), "05");
    EXPECT_EQ(format::padded(59, 2), "59");
    EXPECT_EQ(format::padded(123, 2), "123");
    // The width counts digits and not the sign, so -5 still gets its zero.
    EXPECT_EQ(format::padded(-5, 2), "-05");
    // Half to even.
    EXPECT_EQ(format::roundToInt(0.5f), 0);
    EXPECT_EQ(format::roundToInt(1.5f), 2);
    EXPECT_EQ(format::roundToInt(2.5f), 2);
    EXPECT_EQ(format::roundToInt(-2.5f), -2);
    EXPECT_EQ(format::roundToInt(2.6f), 3);
}

} // namespace
