#include "AllocationCounter.h"
#include "TestScene.h"

#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Color.h"
#include "platform/render/Device.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Render.h"
#include "platform/scene/Transform.h"
#include "platform/util/Image.h"

#include <glm/gtx/string_cast.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>

namespace {

struct Shot {
    image::Pixels px;
    TestScene scene;
};

// Renders the test scene for a number of fixed frames and captures the last one.
// Shuts the app down however the test ends, so that a failed check leaves no window or context to the next test.
struct ClosesTheApp {
    ~ClosesTheApp() { App::shutdown(); }
};

bool renderScene(bool gles, const std::string& file, Shot& out) {
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    std::string path = std::string(TARVOK_TEST_OUTPUT) + "/" + file;
    AppConfig cfg;
    cfg.width = 1280;
    cfg.height = 720;
    cfg.fixedStep = true;
    cfg.vsync = false;
    cfg.frames = 40;
    cfg.gles = gles;
    cfg.capturePath = path;
    cfg.headless = false;
    if (!App::init(cfg)) return false;
    Render::install();
    out.scene = TestScene::build();
    App::run();
    out.px = image::loadFile(path);
    return out.px.valid();
}

// Mean sRGB colour (0-255) of a 5x5 patch around the pixel a world point projects to.
vec3 sample(const Shot& s, vec3 world) {
    vec3 sp = s.scene.camera->worldToScreenPoint(world);
    int cx = static_cast<int>(sp.x), cy = s.px.height - 1 - static_cast<int>(sp.y);
    vec3 sum(0.0f);
    int n = 0;
    for (int y = cy - 2; y <= cy + 2; y++)
        for (int x = cx - 2; x <= cx + 2; x++) {
            if (x < 0 || y < 0 || x >= s.px.width || y >= s.px.height) continue;
            const uint8_t* p = s.px.at(x, y);
            sum += vec3(p[0], p[1], p[2]);
            n++;
        }
    return n ? sum / static_cast<float>(n) : vec3(-1.0f);
}

float luminance(vec3 c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// The sRGB bytes a linear colour is written as.
vec3 encoded(vec3 linear) {
    return vec3(color::linearToSrgb(linear.x), color::linearToSrgb(linear.y), color::linearToSrgb(linear.z)) * 255.0f;
}

bool isGrass(vec3 c) {
    return c.y > c.x * 1.15f && c.y > c.z * 1.4f;
}

void checkScene(const Shot& s) {
    const TestScene& t = s.scene;
    SCOPED_TRACE(::testing::Message() << "picture " << s.px.width << "x" << s.px.height);
    ASSERT_EQ(s.px.width, 1280);
    ASSERT_EQ(s.px.height, 720);

    // Shadowed ground clearly darker than the same ground in the sun.
    vec3 shade = sample(s, t.shadowPoint), sun = sample(s, t.litPoint);
    EXPECT_LT(luminance(shade), luminance(sun) * 0.8f)
        << "shadow " << glm::to_string(shade) << " sun " << glm::to_string(sun);

    // Beyond the fog's end only the fog colour is left.
    vec3 far = sample(s, t.farPoint), fog = vec3(t.fogColor) * 255.0f;
    EXPECT_LT(glm::length(far - fog), 12.0f) << "far " << glm::to_string(far) << " fog " << glm::to_string(fog);

    // An unlit colour comes out as the same sRGB value: linear lighting with gamma-correct output.
    vec3 unlit = sample(s, t.unlitPoint);
    EXPECT_LT(glm::length(unlit - vec3(t.unlitColor) * 255.0f), 6.0f) << glm::to_string(unlit);

    // The glow quad blends over its backdrop in linear light.
    vec3 blended = sample(s, t.glowPoint);
    vec3 a = vec3(color::toLinear(t.backdropColor)), b = vec3(color::toLinear(t.glowColor));
    vec3 expected = encoded(a * (1.0f - t.glowColor.w) + b * t.glowColor.w);
    EXPECT_LT(glm::length(blended - expected), 10.0f)
        << glm::to_string(blended) << " expected " << glm::to_string(expected);

    // The lamp warms the ground under it.
    vec3 lamp = sample(s, t.lampPoint), away = sample(s, t.awayFromLampPoint);
    EXPECT_GT(lamp.x - lamp.z, (away.x - away.z) + 25.0f) << glm::to_string(lamp) << " away " << glm::to_string(away);

    // The tracer line shows its colour.
    vec3 line = sample(s, t.linePoint);
    EXPECT_GT(line.x, 200.0f);
    EXPECT_GT(line.y, 170.0f);

    // The tufts cover their field on the ground, and only there.
    int inside = 0, grassy = 0;
    for (float z = t.fieldMin.y + 2.0f; z < t.fieldMax.y - 2.0f; z += 3.0f)
        for (float x = t.fieldMin.x + 2.0f; x < t.fieldMax.x - 2.0f; x += 3.0f) {
            vec3 sp = t.camera->worldToScreenPoint({x, TestScene::groundHeight(x, z), z});
            // Fog washes the colour out further away.
            if (glm::length(vec3(x, 0.0f, z) - t.camera->transform().position()) > 55.0f) continue;
            if (sp.z <= 0.0f || sp.x < 3 || sp.y < 3 || sp.x > 1276 || sp.y > 716) continue;
            inside++;
            if (isGrass(sample(s, {x, TestScene::groundHeight(x, z), z}))) grassy++;
        }
    ASSERT_GT(inside, 20);
    EXPECT_GT(grassy, inside * 9 / 10) << grassy << " of " << inside;
    EXPECT_FALSE(isGrass(sample(s, t.fieldOutsidePoint)));

    // Smoke drifts above its emitter.
    EXPECT_GT(t.smoke->particleCount(), 5);

    // No magenta anywhere: every material found its shader.
    int magenta = 0;
    for (int y = 0; y < s.px.height; y++)
        for (int x = 0; x < s.px.width; x++) {
            const uint8_t* p = s.px.at(x, y);
            if (p[0] > 200 && p[2] > 200 && p[1] < 60) magenta++;
        }
    EXPECT_EQ(magenta, 0);
}

} // namespace

TEST(RenderSceneTest, Gl33PictureHasShadowsFogBlendingAndGrass) {
    ClosesTheApp closes;
    Shot s;
    ASSERT_TRUE(renderScene(false, "render_gl33.png", s));
    checkScene(s);

    // Timer queries give each pass of the scene its share of the GPU's time, and the total is their sum.
    for (int i = 0; i < 6; i++) App::frame();
    const RenderStats& st = Render::stats();
    if (Device::caps().gles) {
        // A build that draws with GL ES alone (the phones' path) made this context ES too: no timer queries.
        EXPECT_FALSE(st.gpuTimed);
        return;
    }
    ASSERT_TRUE(st.gpuTimed);
    for (RenderPass p : {RenderPass::Shadow0, RenderPass::Shadow1, RenderPass::Opaque, RenderPass::Grass,
                         RenderPass::Transparent, RenderPass::Particles, RenderPass::Post})
        EXPECT_GT(st.gpu(p), 0.0) << renderPassName(p);
    double sum = 0.0;
    for (double ms : st.gpuMs) sum += ms;
    EXPECT_DOUBLE_EQ(st.gpuTotalMs, sum);
}

TEST(RenderSceneTest, GlesPictureHasShadowsFogBlendingAndGrass) {
    ClosesTheApp closes;
    Shot s;
    ASSERT_TRUE(renderScene(true, "render_gles.png", s));
    checkScene(s);
    // GL ES has no timer queries: the times stay at zero rather than reading garbage.
    EXPECT_FALSE(Render::stats().gpuTimed);
    EXPECT_EQ(Render::stats().gpuTotalMs, 0.0);

    // Once running, drawing the whole scene allocates nothing: the tufts are the same immediate draws
    // every frame, and lists and buffers keep their capacity.
    for (int i = 0; i < 3; i++) App::frame();
    long before = allocationCount();
    for (int i = 0; i < 3; i++) {
        for (size_t k = 0; k < s.scene.tufts.size(); k += 1023)
            Render::drawInstanced(
                s.scene.tuft, s.scene.grass,
                std::span<const mat4>(s.scene.tufts.data() + k, std::min<size_t>(1023, s.scene.tufts.size() - k)));
        Render::renderFrame();
    }
    EXPECT_EQ(allocationCount() - before, 0);
}
