/*
 * Checks how rigid bodies fall, react to pushes, bounce, sleep and share colliders, by building
 * small scenes and comparing them with values worked out by hand. A test adds colliders and a body
 * to an object, runs a number of frames and then reads the transform, the velocity or a raycast. A
 * frame is 1/60 s, so 60 of them make the one second that several expected values assume. Scene
 * and gravity are shared by the whole program, so the loops over cases call Scene::reset() first,
 * and tests of pure motion set gravity to zero.
 */
#include "physics_fixture.h"

#include "platform/scene/Object.h"

#include <algorithm>
#include <cmath>

namespace {

using BodyTest = PhysicsTest;

// The sphere is centred on the object, so its top is one radius above the position. The tests rely
// on this when they compare ray hits and resting heights.
Object& ball(const std::string& name, vec3 position, float radius, float mass) {
    Object& o = Scene::create(name);
    o.transform().setPosition(position);
    o.add<SphereCollider>(radius);
    o.add<RigidBody>(mass);
    return o;
}

TEST_F(BodyTest, BodiesFallUnderTheGravitySetAtRunTime) {
    const float gravities[] = {9.81f, 0.32f * 9.81f};
    for (float g : gravities) {
        SCOPED_TRACE(g);
        Scene::reset();
        Physics::setGravity({0, -g, 0});
        Object& o = ball("ball", {0, 100, 0}, 0.5f, 1.0f);
        frames(60);
        // After one second the ideal fall is g/2, or 4.905 m at 9.81. A simulation in steps lands
        // slightly off: updating the speed before the position gives 9.81 · 61/120, about 4.99 m,
        // within the 3 % allowed.
        float fallen = 100.0f - o.transform().position().y;
        EXPECT_NEAR(fallen, 0.5f * g, 0.5f * g * 0.03f);
        EXPECT_NEAR(o.get<RigidBody>()->velocity().y, -g, g * 0.01f);
        // The collider went with it.
        Hit hit;
        ASSERT_TRUE(Physics::raycast({0, 200, 0}, {0, -1, 0}, 300, hit));
        EXPECT_NEAR(hit.point.y, o.transform().position().y + 0.5f, 1e-3f);
    }
}

TEST_F(BodyTest, ForcesAndImpulsesChangeVelocityByMassAndMode) {
    Physics::setGravity(vec3(0));
    struct Case {
        ForceMode mode;
        float mass;
        vec3 push;
        vec3 velocity; // after one frame
    };
    // Impulse divides by mass: 2 / 0.4 = 5 m/s. VelocityChange ignores mass and gives 2. Force
    // acts for one frame and divides by mass: 30 / 0.5 / 60 = 1. Acceleration also acts for one
    // frame but ignores mass: 60 / 60 = 1.
    const Case cases[] = {
        {ForceMode::Impulse, 0.4f, {2, 0, 0}, {5, 0, 0}},
        {ForceMode::VelocityChange, 0.4f, {2, 0, 0}, {2, 0, 0}},
        {ForceMode::Force, 0.5f, {0, 0, 30}, {0, 0, 1}},
        {ForceMode::Acceleration, 3.0f, {0, 60, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        Scene::reset();
        Object& o = ball("ball", {0, 0, 0}, 0.5f, c.mass);
        o.get<RigidBody>()->addForce(c.push, c.mode);
        frames(1);
        vec3 v = o.get<RigidBody>()->velocity();
        EXPECT_NEAR(glm::distance(v, c.velocity), 0.0f, 1e-3f) << static_cast<int>(c.mode);
    }

    // A spin impulse turns a solid sphere by the impulse over its moment of inertia, 2/5 m r².
    Scene::reset();
    Object& o = ball("spinner", {0, 0, 0}, 0.5f, 0.6f);
    o.get<RigidBody>()->addTorque({0, 0.3f, 0}, ForceMode::Impulse);
    frames(1);
    // The moment of inertia is 0.4 · 0.6 · 0.25 = 0.06, so an impulse of 0.3 gives 5 rad/s.
    EXPECT_NEAR(o.get<RigidBody>()->angularVelocity().y, 0.3f / (0.4f * 0.6f * 0.25f), 0.05f);
    // The angle comes back in degrees and is converted, since one frame at 5 rad/s turns the ball
    // 5/60, about 0.083 rad.
    EXPECT_NEAR(math::angle(o.transform().rotation(), quat(1, 0, 0, 0)) * math::kDeg2Rad, 5.0f / 60.0f, 1e-3f);
}

TEST_F(BodyTest, DragDecaysLinearAndAngularSpeedExponentially) {
    Physics::setGravity(vec3(0));
    Object& o = ball("ball", {0, 0, 0}, 0.5f, 1.0f);
    RigidBody& rb = *o.get<RigidBody>();
    rb.setDrag(0.2f);
    rb.setAngularDrag(1.5f);
    rb.setVelocity({10, 0, 0});
    rb.setAngularVelocity({0, 4, 0});
    frames(60);
    // One second of drag leaves 10 · e^-0.2, about 8.19 m/s, and 4 · e^-1.5, about 0.89 rad/s. The
    // tolerances leave room for drag applied once per step: a factor of 1 - 1.5/60 over 60 steps
    // ends near 0.876.
    EXPECT_NEAR(rb.velocity().x, 10.0f * std::exp(-0.2f), 0.05f);
    EXPECT_NEAR(rb.angularVelocity().y, 4.0f * std::exp(-1.5f), 0.02f);
}

TEST_F(BodyTest, ContinuousDetectionStopsAFastGrenadeAtAThinWall) {
    struct Case {
        bool continuous;
        bool stopped;
    };
    // Without it the same throw goes straight through: the fixture is fast and thin enough to matter.
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.continuous);
        Scene::reset();
        Physics::setGravity(vec3(0));
        // Steps of 1/3 m put the grenade at z = 2.0 and 2.33, never touching the wall between them.
        box("wall", {0, 0, 2.17f}, {4, 4, 0.02f});
        Object& g = ball("grenade", {0, 0, 0}, 0.13f, 0.4f);
        RigidBody& rb = *g.get<RigidBody>();
        rb.setContinuous(c.continuous);
        rb.setVelocity({0, 0, 20});
        frames(30);
        // The wall spans z 2.16 to 2.18. With radius 0.13 the grenade reaches forward to 2.13 at
        // one step and back to 2.20 at the next, so no step overlaps the wall. Thirty free frames
        // would carry it 10 m, so its side of 2.17 tells whether it was stopped.
        EXPECT_EQ(g.transform().position().z < 2.17f, c.stopped) << "z " << g.transform().position().z;
    }
}

TEST_F(BodyTest, BouncinessSetsTheReboundOffATerrainHeightfield) {
    struct Case {
        float bounciness;
        float minRatio, maxRatio; // rebound speed over impact speed
    };
    const Case cases[] = {{0.35f, 0.25f, 0.45f}, {0.0f, 0.0f, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounciness);
        Scene::reset();
        Object& t = Scene::create("terrain");
        t.transform().setPosition({-8, 0, -8});
        // The grid has 17 samples one metre apart, so it covers 16 m, and the object at -8 centres
        // it under the drop. The bumps are at most 2 cm high, too small to turn much of the bounce
        // sideways.
        std::vector<float> heights(17 * 17);
        for (int j = 0; j < 17; j++)
            for (int i = 0; i < 17; i++) heights[j * 17 + i] = 0.02f * std::sin(0.7f * i) * std::cos(0.5f * j);
        t.add<HeightfieldCollider>().setHeights(17, 17, heights, {1, 1});

        Object& g = ball("grenade", {0.3f, 2, 0.2f}, 0.13f, 0.4f);
        g.get<SphereCollider>()->setMaterial({c.bounciness, 0.6f});
        RigidBody& rb = *g.get<RigidBody>();
        rb.setDrag(0.2f);
        rb.setAngularDrag(1.5f);
        rb.setContinuous(true);
        float impact = 0.0f, rebound = 0.0f;
        for (int i = 0; i < 120; i++) {
            frames(1);
            float vy = rb.velocity().y;
            // Tracks the fastest fall until the first rebound, then freezes it so that a second
            // fall can't replace it.
            if (rebound == 0.0f && vy < impact) impact = vy;
            // An upward speed counts only after a fall faster than 1 m/s. With no bounce, rebound
            // may stay 0 and the loop runs all 120 frames.
            if (impact < -1.0f && vy > rebound) rebound = vy;
            if (rebound > 0.0f && vy < 0.0f) break;
        }
        // Makes sure there was a real impact, which also keeps the division below away from zero.
        // At 9.81 m/s² the 1.87 m drop would give about 6 m/s without drag.
        ASSERT_LT(impact, -5.0f);
        float ratio = rebound / -impact;
        EXPECT_GE(ratio, c.minRatio);
        EXPECT_LE(ratio, c.maxRatio);
        EXPECT_GT(g.transform().position().y, 0.0f) << "stays above the terrain";
    }
}

TEST_F(BodyTest, ARestingBodyFallsAsleepAndWakesWhenPushed) {
    floor();
    Object& crate = box("crate", {0, 0.3f, 0}, vec3(0.6f));
    RigidBody& rb = crate.add<RigidBody>(2.0f);
    // One second is too short to fall asleep and five in total are enough, so the delay before
    // sleep has to lie between them.
    frames(60);
    EXPECT_FALSE(rb.isSleeping());
    frames(240);
    EXPECT_TRUE(rb.isSleeping());
    vec3 rest = crate.transform().position();
    EXPECT_NEAR(rest.y, 0.3f, 0.02f);
    frames(10);
    // Compared exactly: a sleeping body must not move at all, not even by rounding.
    EXPECT_EQ(crate.transform().position(), rest);

    rb.addForce({0, 0, 10}, ForceMode::Impulse);
    // Checked before any frame runs, so the push itself has to wake the body. The 10 units of
    // impulse on 2 kg give 5 m/s.
    EXPECT_FALSE(rb.isSleeping());
    frames(10);
    EXPECT_GT(crate.transform().position().z, rest.z + 0.1f);

    rb.sleep();
    EXPECT_TRUE(rb.isSleeping());
    rb.wakeUp();
    EXPECT_FALSE(rb.isSleeping());
}

TEST_F(BodyTest, BodiesGoWithTheirObjectAndLeaveStaticCollidersWhenRemovedAlone) {
    floor();
    Object& a = ball("a", {0, 3, 0}, 0.5f, 1.0f);
    Object& b = ball("b", {4, 3, 0}, 0.5f, 1.0f);
    frames(5);
    Scene::destroy(a);
    // The destroy is carried out here, so the ray below must pass where the sphere was and reach
    // the floor. The reference to a must not be used after this.
    Scene::flushDestroys();
    Hit hit;
    EXPECT_EQ(hitName(Physics::raycast({0, 10, 0}, {0, -1, 0}, 20, hit), hit), "floor");
    frames(5);

    // Only the body goes: the sphere stays where it is, as a static collider.
    Scene::destroy(*b.get<RigidBody>());
    Scene::flushDestroys();
    vec3 at = b.transform().position();
    frames(30);
    EXPECT_EQ(b.transform().position(), at);
    EXPECT_EQ(hitName(Physics::raycast({4, 10, 0}, {0, -1, 0}, 20, hit), hit), "b");
    EXPECT_EQ(b.get<SphereCollider>()->attachedRigidBody(), nullptr);
}

TEST_F(BodyTest, MovingTheTransformTeleportsABodyAndKeepsItsVelocity) {
    Physics::setGravity(vec3(0));
    Object& o = ball("ball", {0, 0, 0}, 0.5f, 1.0f);
    o.get<RigidBody>()->setVelocity({0, 0, 6});
    frames(10);
    // Sets z back to 0 as well. Ten more frames at 6 m/s then give z = 1, where a lost velocity
    // would leave 0 and an ignored move would give 2.
    o.transform().setPosition({50, 0, 0});
    frames(10);
    EXPECT_NEAR(o.transform().position().x, 50.0f, 1e-3f);
    EXPECT_NEAR(o.transform().position().z, 1.0f, 0.01f);
}

TEST_F(BodyTest, HitsOnABodyOfSeveralCollidersNameTheOneHit) {
    Physics::setGravity(vec3(0));
    Object& o = Scene::create("dumbbell");
    o.add<BoxCollider>(vec3(1), vec3(-2, 0, 0));
    auto& right = o.add<SphereCollider>(0.5f, vec3(2, 0, 0));
    RigidBody& rb = o.add<RigidBody>(3.0f);
    Hit hit;
    // No frame has run since the colliders were added, so the query has to see them without a
    // step.
    ASSERT_TRUE(Physics::raycast({2, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, &right);
    EXPECT_EQ(right.attachedRigidBody(), &rb);
    ASSERT_TRUE(Physics::raycast({-2, 5, 0}, {0, -1, 0}, 10, hit));
    EXPECT_EQ(hit.collider, o.get<BoxCollider>());
    EXPECT_NEAR(right.bounds().center().x, 2.0f, 1e-3f);
}

TEST_F(BodyTest, KinematicBodiesFollowTheirTransformAndPushDynamicOnes) {
    floor();
    Object& pusher = box("pusher", {-2, 0.5f, 0}, vec3(1));
    RigidBody& k = pusher.add<RigidBody>();
    k.setKinematic(true);
    Object& crate = box("crate", {0, 0.25f, 0}, vec3(0.5f));
    crate.add<RigidBody>(1.0f);
    frames(30);
    for (int i = 0; i < 60; i++) {
        // Moves 0.05 m per frame, or 3 m/s, and ends at x = 0.95. The front face is then at 1.45,
        // so a crate that was pushed and not passed through has its centre well beyond 1.
        pusher.transform().setPosition({-2 + i * 0.05f, 0.5f, 0});
        frames(1);
    }
    EXPECT_NEAR(pusher.transform().position().y, 0.5f, 1e-4f) << "gravity leaves it alone";
    EXPECT_GT(crate.transform().position().x, 1.0f);
}

} // namespace
