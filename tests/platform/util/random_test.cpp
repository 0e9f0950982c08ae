/*
 * Checks the seeded random generator, the noise function and the JSON field readers. The random
 * and noise tests sample many points and test bounds and spread, while the JSON test reads one
 * small document into variables whose starting values show whether a failed read left them alone.
 */
#include "platform/util/Json.h"
#include "platform/util/Noise.h"
#include "platform/util/Random.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

TEST(RandomTest, SameSeedSameSequenceAndValuesInRange) {
    Random a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; i++) {
        // The draw is kept in va because a second a.value() would advance a and put it out of step
        // with b.
        float va = a.value();
        EXPECT_EQ(va, b.value());
        differs |= va != c.value();
        EXPECT_GE(va, 0.0f);
        EXPECT_LT(va, 1.0f);
    }
    EXPECT_TRUE(differs);

    Random r(1);
    int seen[4] = {};
    for (int i = 0; i < 4000; i++) {
        // The integer range leaves out its upper bound, so 2 to 6 gives the four values 2 to 5,
        // counted from index 0 in seen.
        int v = r.range(2, 6);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 6);
        seen[v - 2]++;
        float f = r.range(-3.0f, 3.0f);
        ASSERT_GE(f, -3.0f);
        ASSERT_LE(f, 3.0f);
        ASSERT_LE(glm::length(r.insideUnitSphere()), 1.0f);
        ASSERT_NEAR(glm::length(r.onUnitSphere()), 1.0f, 1e-4f);
    }
    // An even split would be 4000 / 4 = 1000 per value, so 800 leaves room for chance.
    for (int n : seen) EXPECT_GT(n, 800); // roughly uniform
    // An empty range gives its lower bound.
    EXPECT_EQ(r.range(5, 5), 5);
}

TEST(NoiseTest, PerlinIsSmoothAndAboutZeroToOne) {
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 200; i++)
        for (int j = 0; j < 200; j++) {
            float v = noise::perlin(i * 0.173f, j * 0.191f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // Neighbouring samples differ little.
            ASSERT_LT(std::abs(v - noise::perlin(i * 0.173f + 0.01f, j * 0.191f)), 0.05f);
        }
    EXPECT_LT(lo, 0.25f);
    EXPECT_GT(hi, 0.75f);
    // Gradient noise is zero at whole-number coordinates, which the shift towards 0..1 turns into
    // 0.5.
    EXPECT_FLOAT_EQ(noise::perlin(3.0f, 7.0f), 0.5f);
}

TEST(JsonTest, ReadsFieldsAndKeepsDefaultsForMissingOrWrongKinds) {
    auto j = json::parse(R"({"a": 3, "b": 2.5, "c": "x", "d": true, "e": [1, "no", 3], "f": "3"})");
    ASSERT_TRUE(j);
    int a = 0, f = 9;
    float b = 0.0f;
    std::string c;
    bool d = false;
    std::vector<int> e;
    EXPECT_TRUE(json::read(*j, "a", a));
    EXPECT_TRUE(json::read(*j, "b", b));
    EXPECT_TRUE(json::read(*j, "c", c));
    EXPECT_TRUE(json::read(*j, "d", d));
    EXPECT_TRUE(json::readArray(*j, "e", e));
    // The text "3" is not converted to a number, so f keeps its 9.
    EXPECT_FALSE(json::read(*j, "f", f));
    EXPECT_FALSE(json::read(*j, "missing", a));
    EXPECT_EQ(a, 3);
    EXPECT_FLOAT_EQ(b, 2.5f);
    EXPECT_EQ(c, "x");
    EXPECT_TRUE(d);
    // An element of the wrong kind keeps its place as 0, so later elements do not shift, and the
    // read still succeeds.
    EXPECT_EQ(e, (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(f, 9);
    EXPECT_FALSE(json::parse("{\"a\": "));
    // These brackets are balanced, so it is the depth of 100 that gets them refused.
    EXPECT_FALSE(json::parse(std::string(100, '[') + std::string(100, ']')));
    EXPECT_FALSE(json::parse("{}", 1));
}

} // namespace
