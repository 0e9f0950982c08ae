/*
 * Checks that world poses follow the parent chain, that changing parents keeps or rebuilds them
 * correctly, and that cached world values are refreshed when an ancestor moves. The tests set
 * poses on a parent and child pair and compare the child's world values within a small tolerance.
 * The scene is static, so it is reset around each test.
 */
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

namespace {

void expectNear(vec3 a, vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override { Scene::reset(); }
    void TearDown() override { Scene::reset(); }
};

TEST_F(TransformTest, WorldFollowsTheHierarchy) {
    Transform& p = Scene::create("P").transform();
    Transform& c = Scene::create("C").transform();
    c.setParent(&p, false);
    p.setLocalPosition({10.0f, 0.0f, 0.0f});
    p.setLocalRotation(math::euler(0.0f, 90.0f, 0.0f));
    p.setLocalScale(vec3(2.0f));
    c.setLocalPosition({0.0f, 0.0f, 1.0f});

    // Turning 90 degrees about y takes +z to +x; the parent's scale doubles the offset.
    expectNear(c.position(), {12.0f, 0.0f, 0.0f});
    expectNear(c.forward(), {1.0f, 0.0f, 0.0f});
    expectNear(c.lossyScale(), vec3(2.0f));
    // The way back undoes the steps in reverse: (12, 0, 0) less the parent's position is (2, 0,
    // 0), turned back it is (0, 0, 2), and halved it is (0, 0, 1).
    expectNear(p.inverseTransformPoint(c.position()), {0.0f, 0.0f, 1.0f});

    // Moving the parent moves the child (the cache is refreshed).
    p.setPosition({0.0f, 5.0f, 0.0f});
    expectNear(c.position(), {2.0f, 5.0f, 0.0f});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPoseWhenAsked) {
    Transform& p = Scene::create("P").transform();
    Transform& c = Scene::create("C").transform();
    p.setPositionAndRotation({3.0f, 0.0f, -2.0f}, math::euler(0.0f, 45.0f, 0.0f));
    c.setPositionAndRotation({1.0f, 2.0f, 3.0f}, math::euler(10.0f, 20.0f, 30.0f));
    quat before = c.rotation();
    c.setParent(&p, true);
    expectNear(c.position(), {1.0f, 2.0f, 3.0f});
    EXPECT_LT(math::angle(c.rotation(), before), 0.01f);
    c.setParent(nullptr, true);
    // Without a parent, local and world position are the same, so the pose must have survived both
    // changes.
    expectNear(c.localPosition(), {1.0f, 2.0f, 3.0f});
}

TEST_F(TransformTest, ATransformCannotBecomeItsOwnAncestor) {
    Transform& a = Scene::create("A").transform();
    Transform& b = Scene::create("B").transform();
    b.setParent(&a);
    // This would close a loop, so it is ignored and both links stay as they were.
    a.setParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST_F(TransformTest, VersionGrowsWhenAnAncestorMoves) {
    Transform& p = Scene::create("P").transform();
    Transform& c = Scene::create("C").transform();
    c.setParent(&p);
    uint32_t v = c.version();
    p.setPosition({1.0f, 0.0f, 0.0f});
    EXPECT_NE(c.version(), v);
    v = c.version();
    (void)c.position();
    // Reading the position may fill the cache but must not count as a change.
    EXPECT_EQ(c.version(), v);
}

} // namespace
