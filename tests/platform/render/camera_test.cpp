/*
 * Checks camera projection, frustum culling and screen-size culling by arithmetic alone, without a
 * GL window. Every test starts the headless app at 1280 x 720 with one camera at the origin, then
 * moves that camera or the objects and compares the answers with values worked out by hand. The
 * expected numbers rest on the 60 degree vertical view and the 0.1 to 100 m depth range set in the
 * fixture, so changing either breaks them.
 */
#include "platform/app/App.h"
#include "platform/render/Bounds.h"
#include "platform/render/Camera.h"
#include "platform/render/LodGroup.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class HeadlessCamera : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 1280;
        cfg.height = 720;
        ASSERT_TRUE(App::init(cfg));
        // The settings are one shared object, so they are put back to defaults here; a bias left
        // by another test would shift the culling distances.
        Render::settings() = RenderSettings{};
        Object& o = Scene::create("Cam");
        cam = &o.add<Camera>();
        cam->fov = 60.0f;
        cam->nearPlane = 0.1f;
        cam->farPlane = 100.0f;
    }
    void TearDown() override { App::shutdown(); }
    Camera* cam = nullptr;
};

TEST_F(HeadlessCamera, ProjectsInTheLeftHandedFrameLookingAlongPlusZ) {
    vec3 c = cam->worldToScreenPoint({0, 0, 10});
    EXPECT_NEAR(c.x, 640.0f, 1e-3f);
    EXPECT_NEAR(c.y, 360.0f, 1e-3f);
    EXPECT_NEAR(c.z, 10.0f, 1e-5f) << "depth is metres along the view";
    EXPECT_GT(cam->worldToScreenPoint({3, 0, 10}).x, 640.0f) << "+x is to the right";
    EXPECT_GT(cam->worldToScreenPoint({0, 3, 10}).y, 360.0f) << "+y is up, pixels count from the bottom";
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -5}).z, 0.0f) << "behind the camera";
    // The top edge of the view at 10 m is 10 tan(30) above the axis.
    EXPECT_NEAR(cam->worldToViewportPoint({0, 10.0f * std::tan(30.0f * math::kDeg2Rad), 10}).y, 1.0f, 1e-4f);

    // Turned 90 degrees about y the camera looks along +x.
    cam->transform().setRotation(math::euler(0, 90, 0));
    vec3 v = cam->worldToViewportPoint({7, 0, 0});
    EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.z, 7.0f, 1e-4f);
}

TEST_F(HeadlessCamera, ViewportPointsRoundTripThroughTheWorld) {
    cam->transform().setPosition({3, 2, -5});
    cam->transform().setRotation(math::euler(20, -35, 0));
    // x and y are shares of the view and z is metres along it. The set covers the centre, two
    // opposite corners and an uneven point, at depths from 0.5 to 30 m.
    const vec3 points[] = {{0.5f, 0.5f, 1.0f}, {0.0f, 0.0f, 4.0f}, {0.9f, 0.2f, 30.0f}, {1.0f, 1.0f, 0.5f}};
    for (vec3 v : points) {
        vec3 w = cam->viewportToWorldPoint(v);
        vec3 back = cam->worldToViewportPoint(w);
        EXPECT_NEAR(back.x, v.x, 1e-4f);
        EXPECT_NEAR(back.y, v.y, 1e-4f);
        EXPECT_NEAR(back.z, v.z, 1e-3f);
    }
    Ray r = cam->screenPointToRay({640, 360});
    EXPECT_NEAR(glm::dot(r.direction, cam->transform().forward()), 1.0f, 1e-5f);
}

// The fixture's camera is never marked here: it is main while it is alone, gives way to a marked
// one and takes over again once that one is disabled.
TEST_F(HeadlessCamera, MainCameraIsTheMarkedEnabledOne) {
    EXPECT_EQ(Camera::main(), cam);
    Camera& other = Scene::create("Other").add<Camera>();
    other.isMain = true;
    EXPECT_EQ(Camera::main(), &other);
    other.setEnabled(false);
    EXPECT_EQ(Camera::main(), cam);
}

struct CullCase {
    Bounds b;
    bool visible;
    const char* note;
};

TEST_F(HeadlessCamera, FrustumKeepsWhatTheCameraCanSee) {
    // At 10 m the view reaches 10 tan(30) x 16/9, about 10.3 m, to each side. A box centred at x =
    // -30 with half-width 0.5 ends at -29.5 and is out; with half-width 25 it ends at -5 and is
    // in. Negative extents mark an empty box, which meets nothing even at the eye.
    Frustum f = cam->frustum();
    const CullCase cases[] = {
        {{{0, 0, 10}, vec3(0.5f)}, true, "ahead"},
        {{{0, 0, -10}, vec3(0.5f)}, false, "behind"},
        {{{-30, 0, 10}, vec3(0.5f)}, false, "far to the left"},
        {{{-30, 0, 10}, vec3(25.0f, 0.5f, 0.5f)}, true, "reaching into the view from the left"},
        {{{0, 0, 150}, vec3(1.0f)}, false, "beyond the far plane"},
        {{{0, 0, 0.0f}, vec3(0.2f)}, true, "around the eye"},
        {{vec3(0.0f), vec3(-1.0f)}, false, "empty"},
    };
    for (const CullCase& c : cases) EXPECT_EQ(f.intersects(c.b), c.visible) << c.note;
    // Rotated boxes grow to hold their corners.
    Bounds unit{vec3(0.0f), vec3(0.5f)};
    // Scaling by 2 makes the half-size 1, and the 45 degree turn widens x to cos 45 + sin 45,
    // about 1.414. The turn is about y, so y stays 1.
    Bounds turned = unit.transformed(math::trs({1, 2, 3}, math::euler(0, 45, 0), vec3(2.0f)));
    EXPECT_NEAR(turned.extents.x, std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(turned.extents.y, 1.0f, 1e-5f);
    EXPECT_EQ(turned.center, vec3(1, 2, 3));
}

TEST_F(HeadlessCamera, LodGroupsCullByHeightOnScreenScaledByTheBias) {
    Object& prop = Primitives::create(PrimitiveShape::Cube);
    auto& lod = prop.add<LodGroup>(0.05f);
    lod.recalculate();
    ASSERT_EQ(prop.get<MeshRenderer>()->lodGroup(), &lod);
    // A 1 m cube covers 1 / (2 d tan 30) of the screen height at distance d.
    float threshold = 1.0f / (2.0f * 0.05f * std::tan(30.0f * math::kDeg2Rad)); // about 17.3 m
    prop.transform().setPosition({0, 0, threshold * 0.9f});
    EXPECT_FALSE(lod.culledFor(*cam));
    prop.transform().setPosition({0, 0, threshold * 1.1f});
    EXPECT_TRUE(lod.culledFor(*cam));
    EXPECT_NEAR(lod.screenFraction(*cam), 0.05f / 1.1f, 1e-4f);
    // At 1.1 times the threshold the cube covers about 0.0455 of the height; times 1.6 that is
    // 0.073, above the 0.05 limit.
    Render::settings().lodBias = 1.6f;
    EXPECT_FALSE(lod.culledFor(*cam)) << "a higher bias keeps it visible further away";
    // The group follows scale.
    prop.transform().setLocalScale(vec3(0.5f));
    Render::settings().lodBias = 1.0f;
    // Half the size halves the culling distance to about 8.7 m, so 0.6 of the old threshold, about
    // 10.4 m, is already too far.
    prop.transform().setPosition({0, 0, threshold * 0.6f});
    EXPECT_TRUE(lod.culledFor(*cam));
}

} // namespace
