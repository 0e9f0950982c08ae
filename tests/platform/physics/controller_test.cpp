/*
 * Drives a character controller through small worlds of floors, ramps, ledges, walls and terrain,
 * and checks where its feet end up and which collision flags it reports. A test builds the
 * obstacles, creates the controller with soldier() and moves it with walk(), which stands in for
 * the player's code. On each frame walk() advances the time, works out the vertical speed from the
 * grounded state of the last move, moves the controller and then steps the physics. The capsule's
 * centre is half its height above the transform, so a position read through at() is the position
 * of the feet.
 */
#include "physics_fixture.h"

#include "platform/scene/Object.h"

#include <algorithm>
#include <cmath>

namespace {

class ControllerTest : public PhysicsTest {
protected:
    // A soldier-sized controller standing at `at`: height 1.8, radius 0.4, slope limit 50°, step 0.5.
    CharacterController& soldier(vec3 at = vec3(0.0f)) {
        Object& o = Scene::create("soldier");
        // A layer of its own lets raycasts pick out the controller with bit 8, or look past it
        // with another mask.
        o.setLayer(8);
        o.transform().setPosition(at);
        CharacterController& cc = o.add<CharacterController>();
        cc.setHeight(1.8f);
        cc.setRadius(0.4f);
        // Half the height, which puts the lowest point of the capsule at the transform. Height and
        // centre have to change together or the feet leave the ground.
        cc.setCenter({0, 0.9f, 0});
        cc.slopeLimit = 50.0f;
        cc.stepOffset = 0.5f;
        return cc;
    }

    struct Walk {
        CollisionFlags seen = CollisionFlags::None; // every flag of every move
        // The first move is left out because the controller may still be settling onto the ground.
        int airborneFrames = 0;                     // after the first
        float highest = -1e9f;
    };

    // Moves like a walking player: pressed to the ground while grounded, falling under gravity otherwise.
    static Walk walk(CharacterController& cc, vec3 velocity, float seconds) {
        Walk w;
        float velY = 0.0f;
        // Rounded, not truncated: a float quotient just below a whole number would otherwise lose
        // a frame.
        int n = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < n; i++) {
            Time::advance(kDt);
            // Grounded here is the result of the previous move. Resetting the speed stops gravity
            // from building up while standing, and the small downward push, about 3.6 cm per
            // frame, keeps contact on slopes and bumps.
            if (cc.isGrounded()) velY = -2.0f;
            velY -= 9.81f * kDt;
            // move() takes a distance, not a speed, hence the factor kDt.
            w.seen |= cc.move(vec3(velocity.x, velY, velocity.z) * kDt);
            if (i > 0 && !cc.isGrounded()) w.airborneFrames++;
            w.highest = std::max(w.highest, cc.transform().position().y);
            Physics::step(kDt);
        }
        return w;
    }

    static vec3 at(const CharacterController& cc) { return cc.transform().position(); }
};

TEST_F(ControllerTest, WalksOnFlatGroundGroundedAtTheRequestedSpeed) {
    floor();
    CharacterController& cc = soldier();
    Walk w = walk(cc, {0, 0, 3}, 2.0f);
    EXPECT_EQ(w.airborneFrames, 0);
    // Exact equality, so no move in the whole walk touched a side or a ceiling, not even at a
    // seam.
    EXPECT_EQ(w.seen, CollisionFlags::Below);
    EXPECT_NEAR(at(cc).z, 6.0f, 0.05f);
    EXPECT_NEAR(at(cc).y, 0.0f, 0.01f) << "the feet rest on the floor";
    EXPECT_NEAR(cc.velocity().z, 3.0f, 0.05f);
    // The walk asks for about 2 m/s downward, so a value near zero shows that velocity() reports
    // the motion achieved, not the one requested.
    EXPECT_NEAR(cc.velocity().y, 0.0f, 0.05f);
}

TEST_F(ControllerTest, ClimbsSlopesUpToTheLimitAndStandsStillBelowSteeperOnes) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // One angle on each side of the 50° limit that soldier() sets.
    const Case cases[] = {{40.0f, true}, {55.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Scene::reset();
        floor();
        // A ramp rising along +z whose surface meets the floor at z = 2.
        float a = c.degrees * math::kDeg2Rad;
        quat tilt = math::euler(-c.degrees, 0, 0);
        vec3 along = tilt * math::kForward, up = tilt * math::kUp;
        vec3 foot{0, 0, 2};
        // The box is 16 long and 1 thick. Going half its length up the slope and half its
        // thickness into it puts the lower edge of its top face exactly at foot.
        box("ramp", foot + along * 8.0f - up * 0.5f, {4, 1, 16}, 0, tilt);
        CharacterController& cc = soldier();

        Walk w = walk(cc, {0, 0, 3}, 3.0f);
        if (c.climbs) {
            // Three seconds at 3 m/s, the first 1.6 m on the flat: well up the ramp, on it, never airborne long.
            EXPECT_GT(at(cc).y, 3.0f);
            // The surface height at z is (z - 2) · tan a. The round bottom touches the slope
            // off-centre, so the feet hang above that line by 0.4 · (1 / cos 40° - 1), about 0.12
            // m, which the tolerance has to cover.
            EXPECT_NEAR(at(cc).y, (at(cc).z - foot.z) * std::tan(a), 0.35f);
            EXPECT_LE(w.airborneFrames, 3);
        } else {
            EXPECT_LT(w.highest, 0.05f) << "no creeping up the slope";
            EXPECT_LT(at(cc).z, foot.z);
            EXPECT_TRUE(hasFlag(w.seen, CollisionFlags::Sides));
            vec3 before = at(cc);
            walk(cc, {0, 0, 3}, 1.0f);
            EXPECT_LT(glm::distance(at(cc), before), 0.01f) << "it stands still";
        }

        // Set down on the slope with no input: it stays on walkable ground and slides off steeper ground.
        cc.setEnabled(false);
        // z = 5 is 3 m past the foot of the ramp, so the surface there is at 3 · tan a. The extra
        // 0.6 m starts the capsule clear of the slope. It is disabled meanwhile so that the new
        // position counts as a teleport.
        cc.transform().setPosition({0, 3.0f * std::tan(a) + 0.6f, 5});
        cc.setEnabled(true);
        // Half a second to drop and come to rest, so that the next two seconds measure creeping
        // and not the landing.
        walk(cc, vec3(0.0f), 0.5f);
        vec3 settled = at(cc);
        walk(cc, vec3(0.0f), 2.0f);
        if (c.climbs) {
            EXPECT_TRUE(cc.isGrounded());
            EXPECT_LT(glm::distance(at(cc), settled), 0.005f) << "no creeping down a walkable slope";
        } else {
            EXPECT_NEAR(at(cc).y, 0.0f, 0.01f) << "slid down to the floor";
            EXPECT_LT(at(cc).z, foot.z);
        }
    }
}

TEST_F(ControllerTest, StepsUpLedgesNoHigherThanTheStepOffset) {
    struct Case {
        float ledge;
        bool climbs;
    };
    // With a step offset of 0.5, 0.4 must be climbed and 0.6 must block. The low 0.1 ledge checks
    // that small steps aren't missed.
    const Case cases[] = {{0.4f, true}, {0.6f, false}, {0.1f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ledge);
        Scene::reset();
        floor();
        box("ledge", {0, c.ledge * 0.5f, 4}, {4, c.ledge, 4}); // its face at z = 2
        CharacterController& cc = soldier();
        Walk w = walk(cc, {0, 0, 3}, 2.0f);
        if (c.climbs) {
            EXPECT_NEAR(at(cc).y, c.ledge, 0.01f);
            EXPECT_GT(at(cc).z, 4.0f);
            EXPECT_TRUE(cc.isGrounded());
        } else {
            EXPECT_NEAR(at(cc).y, 0.0f, 0.01f);
            // Stopped with the capsule's side against the face: 2.0 less the radius 0.4 is z =
            // 1.6.
            EXPECT_NEAR(at(cc).z, 2.0f - 0.4f, 0.02f);
            EXPECT_TRUE(hasFlag(w.seen, CollisionFlags::Sides));
        }
    }
}

TEST_F(ControllerTest, AWallSetsTheSidesFlagAndTheControllerSlidesAlongIt) {
    floor();
    box("wall", {0, 2, 3}, {20, 4, 1}); // its face at z = 2.5
    CharacterController& cc = soldier();
    Walk head = walk(cc, {0, 0, 4}, 1.0f);
    EXPECT_TRUE(hasFlag(head.seen, CollisionFlags::Sides));
    // These are the flags of the last move alone, while head.seen gathers the whole walk, so the
    // controller must still be touching both wall and floor at the end.
    EXPECT_TRUE(hasFlag(cc.collisionFlags(), CollisionFlags::Sides));
    EXPECT_TRUE(hasFlag(cc.collisionFlags(), CollisionFlags::Below));
    EXPECT_FALSE(hasFlag(cc.collisionFlags(), CollisionFlags::Above));
    EXPECT_NEAR(at(cc).z, 2.5f - 0.4f, 0.02f);
    EXPECT_NEAR(cc.velocity().z, 0.0f, 0.05f);

    // Pushed diagonally into it: the along-wall part carries on.
    walk(cc, {3, 0, 3}, 1.0f);
    // The blocked z part must not slow the x part: 3 m/s for one second is still 3 m.
    EXPECT_NEAR(at(cc).x, 3.0f, 0.1f);
    EXPECT_NEAR(at(cc).z, 2.5f - 0.4f, 0.02f);
}

TEST_F(ControllerTest, NeverTunnelsThroughAThinWall) {
    struct Case {
        const char* name;
        vec3 velocity;
        float seconds;
        bool oneMove; // the whole distance in a single call
    };
    // The wall is 2 cm thick. At 20 m/s a frame covers 33 cm, and the last case asks for 10 m at
    // once, so checking only the end position of a move would miss the wall.
    const Case cases[] = {
        {"sprinting", {0, 0, 6.9f}, 2.0f, false},
        {"at 20 m/s at an angle", {8, 0, 20}, 1.0f, false},
        {"ten metres in one move", {0, 0, 10}, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene::reset();
        floor();
        box("wall", {0, 1.5f, 2}, {40, 3, 0.02f});
        CharacterController& cc = soldier();
        if (c.oneMove)
            cc.move(c.velocity * c.seconds + vec3(0, -0.05f, 0));
        else
            walk(cc, c.velocity, c.seconds);
        EXPECT_LT(at(cc).z, 2.0f - 0.4f + 0.01f);
        // Shows that the controller did reach the wall, and wasn't held or thrown back early.
        EXPECT_GT(at(cc).z, 1.0f);
    }
}

TEST_F(ControllerTest, SolidCollidersBlockItAndTriggersDoNot) {
    floor();
    // The trigger fills z 1.5 to 2.5, right across the path, so reaching the solid box behind it
    // proves that the trigger didn't block.
    box("zone", {0, 1, 2}, {4, 2, 1}).get<BoxCollider>()->setTrigger(true);
    box("alien", {0, 1, 6}, {1, 2, 1}, 9);
    CharacterController& cc = soldier();
    walk(cc, {0, 0, 3}, 3.0f);
    EXPECT_NEAR(at(cc).z, 5.5f - 0.4f, 0.02f);
}

TEST_F(ControllerTest, PushingACrateIntoAWallNeverPutsItThroughTheWall) {
    floor();
    box("wall", {0, 1.5f, 3}, {10, 3, 0.2f}); // near face at z = 2.9
    Object& crate = box("crate", {0, 0.3f, 1.5f}, vec3(0.6f));
    crate.add<RigidBody>(5.0f);
    // Lets the crate settle on the floor before it is pushed.
    frames(30);
    CharacterController& cc = soldier();
    walk(cc, {0, 0, 4}, 3.0f);
    EXPECT_LT(crate.transform().position().z, 2.9f);
    // The controller must stay behind the crate too. It asks for 12 m, far more than the room in
    // front of the wall.
    EXPECT_LT(at(cc).z, crate.transform().position().z);
}

TEST_F(ControllerTest, ADisabledControllerIgnoresMovesLeavesTheWorldAndCanBeTeleported) {
    floor();
    CharacterController& cc = soldier();
    walk(cc, {0, 0, 0}, 0.2f);
    ASSERT_TRUE(cc.isGrounded());
    Hit hit;
    ASSERT_EQ(hitName(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit, Layers::bit(8)), hit), "soldier");

    cc.setEnabled(false);
    EXPECT_FALSE(cc.isGrounded());
    // A disabled controller returns no flags and, as the exact comparison below shows, doesn't
    // move at all.
    EXPECT_EQ(cc.move({0, 0, 5}), CollisionFlags::None);
    EXPECT_EQ(at(cc), vec3(0.0f));
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit, Layers::bit(8)));

    cc.transform().setPosition({20, 0, 0});
    // Enabling puts the capsule back at the transform's current place: the ray at the old spot
    // misses and the one at x = 20 meets its top at 1.8.
    cc.setEnabled(true);
    EXPECT_FALSE(Physics::raycast({0, 5, 0}, {0, -1, 0}, 10, hit, Layers::bit(8)));
    ASSERT_TRUE(Physics::raycast({20, 5, 0}, {0, -1, 0}, 10, hit, Layers::bit(8)));
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-3f);
    walk(cc, {0, 0, 0}, 0.1f);
    EXPECT_TRUE(cc.isGrounded());
}

TEST_F(ControllerTest, ChangingHeightAndCentreLetsItPassUnderALowBeam) {
    floor();
    box("beam", {0, 2, 3}, {10, 1, 1}); // underside at 1.5 m
    CharacterController& cc = soldier();
    walk(cc, {0, 0, 3}, 1.5f);
    // The beam's edge meets the rounded top of the capsule a little inside its radius.
    EXPECT_LT(at(cc).z, 2.5f - 0.3f) << "standing, it stops at the beam";

    // Both values change together: 0.6 is half of 1.2, so the feet stay on the floor and only the
    // top comes down, below the beam's 1.5 m.
    cc.setHeight(1.2f);
    cc.setCenter({0, 0.6f, 0});
    walk(cc, {0, 0, 3}, 1.5f);
    EXPECT_GT(at(cc).z, 4.0f) << "crouched, it passes under";
    EXPECT_NEAR(at(cc).y, 0.0f, 0.01f);
    Hit hit;
    ASSERT_TRUE(Physics::raycast(at(cc) + vec3(0, 5, 0), {0, -1, 0}, 10, hit, Layers::bit(8)));
    EXPECT_NEAR(hit.point.y, 1.2f, 1e-3f);
}

TEST_F(ControllerTest, JumpingIntoACeilingSetsAboveAndLandingSetsGrounded) {
    floor();
    box("ceiling", {0, 3, 0}, {10, 1, 10}); // underside at 2.5 m
    CharacterController& cc = soldier();
    walk(cc, {0, 0, 0}, 0.1f);
    ASSERT_TRUE(cc.isGrounded());

    CollisionFlags seen = CollisionFlags::None;
    // Enough to rise 7.2² / (2 · 9.81), about 2.6 m. The gap above the head is only 0.7 m, so the
    // jump is sure to meet the ceiling.
    float velY = 7.2f;
    bool airborne = false;
    for (int i = 0; i < 90; i++) {
        Time::advance(kDt);
        velY -= 9.81f * kDt;
        seen |= cc.move({0, velY * kDt, 0});
        airborne = airborne || !cc.isGrounded();
        EXPECT_LE(at(cc).y, 2.5f - 1.8f + 1e-3f);
        // Without this the controller would press against the ceiling until gravity had used up
        // the rest of the jump speed.
        if (hasFlag(cc.collisionFlags(), CollisionFlags::Above) && velY > 0) velY = 0;
        // The speed test keeps a grounded report during take-off from ending the loop before the
        // jump has happened.
        if (cc.isGrounded() && velY < 0) break;
    }
    EXPECT_TRUE(airborne);
    EXPECT_TRUE(hasFlag(seen, CollisionFlags::Above));
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(at(cc).y, 0.0f, 0.01f);
}

TEST_F(ControllerTest, StaysOnUnevenHeightfieldTerrain) {
    Object& t = Scene::create("terrain");
    t.transform().setPosition({-32, 0, -32});
    std::vector<float> heights(65 * 65);
    for (int j = 0; j < 65; j++)
        for (int i = 0; i < 65; i++) heights[j * 65 + i] = 1.5f * std::sin(0.21f * i) * std::cos(0.17f * j);
    t.add<HeightfieldCollider>().setHeights(65, 65, heights, {1, 1});
    // Starts at y = 3, above the highest possible terrain of 1.5, and has one second to fall and
    // land before the walk.
    CharacterController& cc = soldier({0, 3, 0});
    walk(cc, {0, 0, 0}, 1.0f);
    ASSERT_TRUE(cc.isGrounded());
    Walk w = walk(cc, {4.8f, 0, 3.0f}, 4.0f);
    EXPECT_LE(w.airborneFrames, 10);
    Hit ground;
    // The ray starts 1 m above the feet, inside the capsule, so it is limited to layer 0 to find
    // the terrain and not the controller.
    ASSERT_TRUE(Physics::raycast(at(cc) + vec3(0, 1, 0), {0, -1, 0}, 5, ground, Layers::bit(0)));
    EXPECT_NEAR(at(cc).y, ground.point.y, 0.05f) << "feet on the ground, not in or above it";
    // Unhindered it would cover 4.8 · 4 = 19.2 m along x, so slopes may cost some distance but
    // must not stop it.
    EXPECT_GT(at(cc).x, 15.0f);
}

} // namespace
