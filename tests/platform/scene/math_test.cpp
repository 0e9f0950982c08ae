#include "platform/scene/Math.h"

#include <gtest/gtest.h>

namespace {

void expectNear(vec3 a, vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << "x";
    EXPECT_NEAR(a.y, b.y, eps) << "y";
    EXPECT_NEAR(a.z, b.z, eps) << "z";
}

struct EulerCase {
    vec3 angles;
    vec3 forward; // where +z goes
    vec3 up;      // where +y goes
};

// y up, z forward, x right; positive y turns forward toward right, positive x pitches forward down,
// positive z rolls up toward the left; z is applied first, then x, then y.
TEST(MathTest, EulerFollowsTheFrameConvention) {
    const EulerCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},
        {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},  // pitch down, then turn right: up points right
        {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},   // roll, then turn: the rolled up axis (-x) turns to +z
        {{45, 0, 0}, {0, -0.70711f, 0.70711f}, {0, 0.70711f, 0.70711f}},
    };
    for (const auto& c : cases) {
        quat q = math::euler(c.angles);
        SCOPED_TRACE(testing::Message() << c.angles.x << "," << c.angles.y << "," << c.angles.z);
        expectNear(q * math::kForward, c.forward);
        expectNear(q * math::kUp, c.up);
    }
}

TEST(MathTest, EulerOfInvertsEuler) {
    const vec3 cases[] = {{10, 20, 30}, {-30, 200, 5}, {80, 359, 90}, {0, 0, 0}, {89.5f, 45, 0}, {-89.5f, 10, 0}};
    for (vec3 a : cases) {
        quat q = math::euler(a);
        vec3 e = math::eulerOf(q);
        EXPECT_LT(math::angle(math::euler(e), q), 0.05f) << a.x << "," << a.y << "," << a.z;
        for (int i = 0; i < 3; i++) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
    // Straight down: yaw survives, roll is folded into it.
    vec3 down = math::eulerOf(math::euler(90, 30, 0));
    EXPECT_NEAR(down.x, 90.0f, 0.01f);
    EXPECT_NEAR(down.y, 30.0f, 0.01f);
}

TEST(MathTest, LookRotationPointsForwardAndKeepsUp) {
    quat q = math::lookRotation({1, 0, 1});
    expectNear(q * math::kForward, glm::normalize(vec3(1, 0, 1)));
    expectNear(q * math::kUp, {0, 1, 0});
    // Looking straight up still gives a valid rotation.
    quat up = math::lookRotation({0, 1, 0});
    expectNear(up * math::kForward, {0, 1, 0});
    EXPECT_NEAR(glm::length(up), 1.0f, 1e-5f);
    // A zero direction is the identity.
    expectNear(math::lookRotation(vec3(0)) * math::kForward, {0, 0, 1});
}

TEST(MathTest, AngleHelpers) {
    EXPECT_FLOAT_EQ(math::deltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(math::deltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_FLOAT_EQ(math::deltaAngle(0.0f, 180.0f), 180.0f);
    EXPECT_FLOAT_EQ(math::deltaAngle(0.0f, 540.0f), 180.0f);
    EXPECT_FLOAT_EQ(math::repeat(-1.0f, 360.0f), 359.0f);
    EXPECT_FLOAT_EQ(math::repeat(725.0f, 360.0f), 5.0f);
    EXPECT_FLOAT_EQ(math::moveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    EXPECT_FLOAT_EQ(math::moveTowards(1.0f, 2.0f, 0.25f), 1.25f);
    EXPECT_FLOAT_EQ(math::moveTowards(1.0f, 2.0f, 5.0f), 2.0f);
    EXPECT_FLOAT_EQ(math::moveTowards(1.0f, -2.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(math::smoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(math::smoothStep(0.0f, 10.0f, 0.25f), 1.5625f);
    EXPECT_FLOAT_EQ(math::smoothStep(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ(math::lerpUnclamped(0.0f, 10.0f, 1.5f), 15.0f);
    EXPECT_FLOAT_EQ(math::lerp(0.0f, 10.0f, 1.5f), 10.0f);
}

TEST(MathTest, RotateTowardsStepsByAtMostTheGivenAngle) {
    quat a = math::euler(0, 0, 0), b = math::euler(0, 90, 0);
    quat step = math::rotateTowards(a, b, 30.0f);
    EXPECT_NEAR(math::angle(a, step), 30.0f, 0.01f);
    EXPECT_NEAR(math::angle(math::rotateTowards(a, b, 120.0f), b), 0.0f, 0.01f);
    EXPECT_NEAR(math::angle(math::slerp(a, b, 0.5f), a), 45.0f, 0.01f);
}

} // namespace
