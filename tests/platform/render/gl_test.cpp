/*
 * Draws small scenes through a real GL window and checks the pixels and the renderer's counters. A
 * test builds objects in the current scene, calls shot() to run a frame, render again and load the
 * saved picture, then projects world points with the camera to find the pixels to compare. Scene,
 * settings and window are shared by the whole suite, so each test begins with a reset and tests
 * that loop over quality levels reset the scene again themselves. Counters are read straight after
 * the render they describe, because the next render replaces them.
 */
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Color.h"
#include "platform/render/Light.h"
#include "platform/render/LodGroup.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Shader.h"
#include "platform/render/StaticBatch.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Image.h"
#include "platform/util/Log.h"

#include <glm/gtx/string_cast.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// One GL context for the suite; every test starts from an empty scene and default settings.
class GlRender : public ::testing::Test {
protected:
    // Runs once for the suite. The 320 x 180 window size is built into the tests: (160, 90) is
    // used as the middle of the picture, and projected points must fall inside it.
    static void SetUpTestSuite() {
        AppConfig cfg;
        cfg.width = 320;
        cfg.height = 180;
        cfg.fixedStep = true;
        cfg.vsync = false;
        ready = App::init(cfg);
        if (ready) Render::install();
        // The folder has to exist before the first capture. This runs even when no window could be
        // opened.
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    }
    static void TearDownTestSuite() {
        if (ready) App::shutdown();
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so without a window each test
        // fails here instead of calling into a renderer that was never installed.
        ASSERT_TRUE(ready) << "no GL window (run under xvfb-run)";
        Scene::reset();
        Render::settings() = RenderSettings{};
        // One sample per pixel keeps edges unblended, so tests can compare colours exactly. The
        // multisampling test raises it for itself.
        Render::settings().msaaSamples = 1;
    }

    // The angles are in degrees, with x tilting the view down: 90 looks straight at the ground.
    // The scene owns the camera, so the returned reference ends with the next Scene::reset(). The
    // background is a plain colour, black unless given, which lets a test recognise a pixel where
    // nothing was drawn.
    Camera& camera(vec3 pos, vec3 euler, vec4 background = {0, 0, 0, 1}) {
        Object& o = Scene::create("Cam");
        o.transform().setPosition(pos);
        o.transform().setRotation(math::euler(euler));
        Camera& c = o.add<Camera>();
        c.clearFlags = CameraClear::Color;
        c.backgroundColor = background;
        c.nearPlane = 0.1f;
        return c;
    }
    static std::shared_ptr<Material> unlit(vec4 c) {
        auto m = Material::create(ShaderKind::Unlit);
        m->setColor(c);
        return m;
    }
    // Runs the frame steps, renders again and reads the window before it is swapped away.
    image::Pixels shot(const std::string& name) {
        // Two renders happen per shot, one inside the frame and one after it. Counters read after
        // a shot therefore describe the second render, when anything prepared by the first is
        // already in place.
        App::frame();
        Render::renderFrame();
        std::string path = std::string(TARVOK_TEST_OUTPUT) + "/render_" + name + ".png";
        EXPECT_TRUE(App::capture(path));
        // The picture is read back from the saved PNG, so the tests judge the same image that a
        // person can open in the output folder.
        return image::loadFile(path);
    }
    // A point off the picture is a fault of the test itself: reading there would read past the pixels.
    static vec3 at(const image::Pixels& p, vec3 screen) {
        // Screen y counts from the bottom while picture rows count from the top, hence the flip:
        // in a picture 180 high, y = 10 becomes row 169 and y = 170 becomes row 9.
        int x = static_cast<int>(std::floor(screen.x)), y = p.height - 1 - static_cast<int>(std::floor(screen.y));
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) {
            ADD_FAILURE() << "screen point " << glm::to_string(screen) << " lies off the " << p.width << "x" << p.height
                          << " picture";
            // No pixel has a negative channel, so an exact comparison cannot match this value. A
            // "less than" check could still hold, but the failure added above has already marked
            // the test.
            return vec3(-1.0f);
        }
        const uint8_t* q = p.at(x, y);
        return vec3(q[0], q[1], q[2]);
    }
    static inline bool ready = false;
};

// Turns a linear colour into the 0 to 255 sRGB scale that at() returns. It does not clamp, so the
// caller limits values to 1 first.
vec3 encoded(vec3 linear) {
    return vec3(color::linearToSrgb(linear.x), color::linearToSrgb(linear.y), color::linearToSrgb(linear.z)) * 255.0f;
}

TEST_F(GlRender, ShaderCompileErrorsNameTheFilePassAndLine) {
    // The line breaks matter: the undeclared name stands on the eighth line of the source,
    // counting the pass marker as the first, and the test expects that number in the error.
    const char* src = "// #pass 0 Broken\n"
                      "#ifdef VERTEX\n"
                      "in vec2 aPos;\n"
                      "void main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "out vec4 fragColor;\n"
                      "void main() { fragColor = vec4(missing, 1.0); }\n"
                      "#endif\n";
    std::string logged;
    logging::setSink([&](logging::Level, const std::string& line) { logged += line + "\n"; });
    auto bad = Shader::fromSource(src, "broken.glsl");
    // The sink holds a reference to the local string, so it is removed before that string goes out
    // of scope. Nothing between the two calls may leave the function early.
    logging::setSink({});
    EXPECT_FALSE(bad->valid());
    EXPECT_FALSE(bad->isSupported());
    EXPECT_NE(bad->error().find("broken.glsl pass 0 \"Broken\" (fragment)"), std::string::npos) << bad->error();
    EXPECT_NE(bad->error().find("broken.glsl:8"), std::string::npos) << bad->error();
    EXPECT_NE(logged.find("[Shader]"), std::string::npos);

    std::string good = src;
    // Seven is the length of the word replaced. The result is vec4(0.5, 0.5, 0.5, 1.0), which
    // compiles, so the same source shows that only that name was at fault.
    good.replace(good.find("missing"), 7, "0.5, 0.5, 0.5");
    auto ok = Shader::fromSource(good, "good.glsl");
    EXPECT_TRUE(ok->isSupported()) << ok->error();
    EXPECT_TRUE(ok->use(0));
    for (ShaderKind k : {ShaderKind::Lit, ShaderKind::Unlit, ShaderKind::Glow, ShaderKind::Terrain, ShaderKind::Water,
                         ShaderKind::Sky, ShaderKind::Particle, ShaderKind::Grass})
        EXPECT_TRUE(Render::builtinShader(k)->isSupported()) << Material::kindName(k);
}

TEST_F(GlRender, InstancedDrawCallsDoNotGrowWithTheNumberOfTransforms) {
    camera({0, 30, -10}, {60, 0, 0});
    auto mesh = Primitives::mesh(PrimitiveShape::Cube);
    auto mat = Material::create(ShaderKind::Lit);
    // Lays n small cubes in rows of 100, from x = -15 to 14.7 and 0.2 m apart in z, all within
    // view, and puts the extra ones far behind the camera. It returns the draw calls of one render
    // and also checks that exactly n instances survived culling.
    auto drawCalls = [&](int n, int behind) {
        std::vector<mat4> t;
        for (int i = 0; i < n; i++)
            t.push_back(math::trs({static_cast<float>(i % 100) * 0.3f - 15.0f, 0, static_cast<float>(i / 100) * 0.2f},
                                  quat(1, 0, 0, 0), vec3(0.1f)));
        for (int i = 0; i < behind; i++) t.push_back(math::trs({0, 0, -500.0f - i}, quat(1, 0, 0, 0), vec3(0.1f)));
        // The frame comes first because it renders too. Transforms handed over after it are the
        // ones the following renderFrame() draws and counts.
        App::frame();
        // 20300 transforms go out as 19 batches of 1023 and a last one of 863, while 2000 need
        // only two. The equal draw counts below therefore show that batches sharing a mesh and a
        // material are joined, whatever their number.
        for (size_t i = 0; i < t.size(); i += 1023)
            Render::drawInstanced(mesh, mat, std::span<const mat4>(t.data() + i, std::min<size_t>(1023, t.size() - i)));
        Render::renderFrame();
        EXPECT_EQ(Render::stats().instances, n) << "transforms out of view are culled one by one";
        return Render::stats().drawCalls;
    };
    int few = drawCalls(2000, 0);
    int many = drawCalls(20000, 300);
    EXPECT_EQ(few, many);
    EXPECT_LE(many, 4) << "one instanced draw, the screen encode and nothing else";
}

TEST_F(GlRender, InstancesThinOutWithDistanceAlwaysTheSameOnes) {
    Camera& cam = camera({0, 2, 0}, {0, 0, 0});
    cam.farPlane = 500.0f;
    auto mesh = Primitives::mesh(PrimitiveShape::Cube);
    auto mat = Material::create(ShaderKind::Lit);
    // A row of 200 tufts in each of four bands along the view: near, early and late in the thinning, past it.
    std::vector<mat4> t;
    // Each band holds ten rows of twenty, 0.5 m apart, so it is 4.5 m deep: 5 to 9.5, 25 to 29.5,
    // 45 to 49.5 and 80 to 84.5 m. With thinning from 20 to 60 m the first lies wholly before it
    // and the last wholly after it.
    for (float z0 : {5.0f, 25.0f, 45.0f, 80.0f})
        for (int i = 0; i < 200; i++)
            t.push_back(math::trs({static_cast<float>(i % 20) * 0.2f - 2.0f, 0, z0 + static_cast<float>(i / 20) * 0.5f},
                                  quat(1, 0, 0, 0), vec3(0.05f)));
    InstanceOptions op;
    op.thinStart = 20.0f;
    op.thinEnd = 60.0f;
    // Submits only the transforms whose z falls in the given range, so the instance counter speaks
    // for one band at a time. The transforms keep their order and values from call to call, which
    // makes a repeated call comparable.
    auto drawn = [&](float zMin, float zMax) {
        std::vector<mat4> band;
        for (const mat4& m : t)
            if (m[3].z >= zMin && m[3].z < zMax) band.push_back(m);
        App::frame();
        Render::drawInstanced(mesh, mat, band, op);
        Render::renderFrame();
        return Render::stats().instances;
    };
    EXPECT_EQ(drawn(0, 10), 200);
    int early = drawn(20, 35), late = drawn(40, 55);
    // The bounds are loose on purpose: they ask for more than half of the 200 early in the range,
    // fewer later and still some near its end, without fixing the exact thinning curve.
    EXPECT_GT(early, 100);
    EXPECT_LT(late, early);
    EXPECT_GT(late, 5);
    EXPECT_EQ(drawn(70, 100), 0);
    // The same band is drawn again after two other bands have been. An equal count shows that the
    // choice does not depend on what earlier frames drew.
    EXPECT_EQ(drawn(20, 35), early) << "the same tufts stay from frame to frame";
}

const char* kPostShader = R"(// #pass 0 Invert
#ifdef VERTEX
in vec2 aPos;
out vec2 vUV;
void main() { vUV = aPos * 0.5 + 0.5; gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
void main() { fragColor = vec4(1.0 - texture(_MainTex, vUV).rgb, 1.0); }
#endif
// #pass 1 Lift
// #blend add
#ifdef VERTEX
in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
uniform float _Lift;
void main() { fragColor = vec4(vec3(_Lift), 1.0); }
#endif
)";

TEST_F(GlRender, PostHookTurnsTheCameraPictureIntoTheScreenWithPassesAndTemporaries) {
    // In linear light this is about (0.033, 0.133, 0.319). Inverted it becomes (0.967, 0.867,
    // 0.681), and adding 0.1 gives (1.0, 0.967, 0.781) after the clamp at 1. The expected value
    // below follows the same steps, in linear light because the hook works before the picture is
    // encoded for the screen.
    vec4 bg{0.2f, 0.4f, 0.6f, 1.0f};
    Camera& cam = camera({0, 0, 0}, {0, 0, 0}, bg);
    auto mat = Material::create(Shader::fromSource(kPostShader, "post.glsl"));
    mat->setFloat("_Lift", 0.1f);
    bool hdr = false;
    glm::ivec2 size(0);
    // The lambda writes into locals of the test, so it may run only while the test is alive. It
    // fires in every render of this camera, which means both flags hold the values of the latest
    // one.
    cam.postProcess = [&](const PostContext& c) {
        hdr = c.source->isHdr();
        size = {c.source->width(), c.source->height()};
        // A half-size target, 160 x 90 here, in the source's own format, so an HDR picture stays
        // HDR on the way through. It is handed back at the end of the hook, after its last use.
        auto half = RenderTarget::getTemporary(c.source->width() / 2, c.source->height() / 2, c.source->format());
        Render::blit(*c.source, *half, mat.get(), 0);
        Render::blit(*half, *c.destination);
        // Pass 1 blends by adding, so it must follow the copy that fills the destination; run
        // before it, the lift would be overwritten.
        Render::blit(*c.source, *c.destination, mat.get(), 1);
        RenderTarget::releaseTemporary(half);
    };
    image::Pixels p = shot("post");
    EXPECT_TRUE(hdr);
    EXPECT_EQ(size, glm::ivec2(320, 180));
    vec3 expected = encoded(glm::min(vec3(1.0f) - vec3(color::toLinear(bg)) + vec3(0.1f), vec3(1.0f)));
    EXPECT_LT(glm::length(at(p, {160, 90, 0}) - expected), 4.0f) << glm::to_string(at(p, {160, 90, 0}));

    Render::settings().hdr = false;
    // The picture itself is not looked at. The shot is taken so that the hook runs again and
    // records the format it is given with HDR off.
    shot("post_ldr");
    EXPECT_FALSE(hdr);
    // Sizes below one pixel still give a target.
    auto tiny = RenderTarget::getTemporary(0, -3);
    EXPECT_EQ(tiny->width(), 1);
    EXPECT_EQ(tiny->height(), 1);
    RenderTarget::releaseTemporary(tiny);
}

TEST_F(GlRender, ShadowOnlyRenderersCastAShadowButAreNotDrawn) {
    camera({0, 10, 0}, {90, 0, 0});
    Object& sunObj = Scene::create("Sol");
    // The sun leans 0.1 in x and 0.05 in z for each metre it falls, so the shadow of the body's
    // centre, 2 m up, lands at (0.2, 0.1) on the ground. That is the point sampled below as being
    // under the cube.
    sunObj.transform().setRotation(math::lookRotation({0.1f, -1.0f, 0.05f}));
    Light& sun = sunObj.add<Light>(LightType::Directional);
    sun.shadows = LightShadows::Hard;
    Render::settings().ambientSky = Render::settings().ambientEquator =
        Render::settings().ambientGround = {0.2f, 0.2f, 0.2f, 1};
    Object& ground = Primitives::create(PrimitiveShape::Plane, Material::create(ShaderKind::Lit));
    ground.transform().setLocalScale(vec3(3.0f));
    Object& body = Primitives::create(PrimitiveShape::Cube, unlit({1, 0, 0, 1}));
    body.transform().setPosition({0, 2, 0});
    body.transform().setLocalScale(vec3(2.0f));
    body.get<MeshRenderer>()->castShadows = ShadowMode::ShadowsOnly;
    Object& ghost = Primitives::create(PrimitiveShape::Cube, unlit({0, 1, 0, 1}));
    ghost.transform().setPosition({4, 2, 0});
    ghost.get<MeshRenderer>()->castShadows = ShadowMode::Off;
    // The second cube is switched off altogether and serves as the contrast: a shadows-only
    // renderer still counts as visible, a disabled one does not.
    ghost.get<MeshRenderer>()->setEnabled(false);
    image::Pixels p = shot("shadow_only");
    Camera& cam = *Camera::main();
    vec3 under = at(p, cam.worldToScreenPoint({0.2f, 0, 0.1f}));
    vec3 open = at(p, cam.worldToScreenPoint({-6, 0, -3}));
    EXPECT_LT(under.x, 60.0f) << "no red cube, and the ground under it is dark: " << glm::to_string(under);
    EXPECT_GT(open.x, under.x + 60.0f) << glm::to_string(open);
    EXPECT_TRUE(body.get<MeshRenderer>()->isVisible()) << "drawn into the shadow map";
    EXPECT_FALSE(ghost.get<MeshRenderer>()->isVisible());
}

TEST_F(GlRender, PerRendererOverridesLeaveTheSharedMaterialAlone) {
    Camera& cam = camera({0, 0, -5}, {0, 0, 0});
    auto shared = unlit({1, 1, 1, 1});
    Object& a = Primitives::create(PrimitiveShape::Quad, shared);
    a.transform().setPosition({-1, 0, 0});
    Object& b = Primitives::create(PrimitiveShape::Quad, shared);
    b.transform().setPosition({1, 0, 0});
    // Only the second quad gets its own colour. The expected 0.07 x 255 is about 18, so its pixel
    // must be nearly black while its neighbour, using the same material, stays white.
    b.get<MeshRenderer>()->properties().setColor("_Color", {0.07f, 0.065f, 0.06f, 1});
    image::Pixels p = shot("overrides");
    EXPECT_GT(at(p, cam.worldToScreenPoint({-1, 0, 0})).x, 250.0f);
    EXPECT_NEAR(at(p, cam.worldToScreenPoint({1, 0, 0})).x, 0.07f * 255.0f, 2.0f);
    EXPECT_EQ(shared->color(), vec4(1.0f));
}

TEST_F(GlRender, SkinnedMeshesFollowTheirBonesOnTheGpu) {
    Camera& cam = camera({0, 0, -6}, {0, 0, 0});
    auto mesh = Primitives::createMesh(PrimitiveShape::Cube);
    // Every vertex hangs with full weight on joint 1, the second entry of the bone list. Weights
    // or joints read in the wrong order would leave the cube at the first bone, in the middle of
    // the picture.
    std::vector<glm::ivec4> joints(mesh->vertexCount(), glm::ivec4(1, 0, 0, 0));
    std::vector<vec4> weights(mesh->vertexCount(), vec4(1, 0, 0, 0));
    mesh->setBoneWeights(joints, weights);
    // Identity bind poses mean that a vertex simply takes its bone's transform. The hand is 2 m
    // along x from a hip at the origin, so the whole cube must appear around (2, 0, 0).
    mesh->setBindPoses({mat4(1.0f), mat4(1.0f)});
    Object& root = Scene::create("Cuerpo");
    Object& hip = Scene::create("Cadera");
    Object& hand = Scene::create("Mano");
    hip.transform().setParent(&root.transform(), false);
    hand.transform().setParent(&hip.transform(), false);
    hand.transform().setLocalPosition({2, 0, 0});
    auto& skin = root.add<SkinnedMeshRenderer>(mesh, unlit({0, 0, 1, 1}));
    skin.bones = {Ref<Object>(hip), Ref<Object>(hand)};
    image::Pixels p = shot("skinned");
    EXPECT_GT(at(p, cam.worldToScreenPoint({2, 0, 0})).z, 250.0f) << "the cube moved with the second bone";
    EXPECT_LT(at(p, cam.worldToScreenPoint({0, 0, 0})).z, 5.0f);
    // The bounds have to follow the bones as well, since a box left at the rest pose would not
    // cover the place where the mesh is drawn.
    EXPECT_TRUE(skin.bounds().contains({2, 0, 0}));
}

TEST_F(GlRender, LodGroupsAndTheFrustumDecideWhatIsDrawn) {
    camera({0, 0, 0}, {0, 0, 0});
    Object& prop = Primitives::create(PrimitiveShape::Cube);
    prop.add<LodGroup>(0.05f);
    Object& aside = Primitives::create(PrimitiveShape::Cube);
    aside.transform().setPosition({0, 0, -20});
    prop.transform().setPosition({0, 0, 40});
    shot("lod_far");
    MeshRenderer* r = prop.get<MeshRenderer>();
    EXPECT_FALSE(r->isVisible()) << "a 1 m crate at 40 m is under 5 % of the screen height";
    EXPECT_FALSE(aside.get<MeshRenderer>()->isVisible()) << "behind the camera";
    // At 8 m a 1 m cube covers about 1 / (2 x 8 x tan 30), or 0.11 of the height, well above the
    // 0.05 limit; at 40 m it was about 0.02.
    prop.transform().setPosition({0, 0, 8});
    shot("lod_near");
    EXPECT_TRUE(r->isVisible());
}

TEST_F(GlRender, CutMeshesAndStandInsDrawOnlyWhatTheViewNeeds) {
    // A 256 m ground seen from one corner, looking out over the corner: most cells lie behind the camera.
    auto ground = Mesh::create("suelo");
    {
        std::vector<vec3> pos;
        std::vector<uint32_t> idx;
        // 128 cells a side need 129 points, giving 16641 vertices and 32768 triangles. The check
        // below allows at most a quarter of them, fewer than 8192.
        const int cells = 128, n = cells + 1;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                pos.push_back({2.0f * static_cast<float>(j) - 128.0f, 0.0f, 2.0f * static_cast<float>(i) - 128.0f});
        for (int i = 0; i < cells; i++)
            for (int j = 0; j < cells; j++) {
                uint32_t c = static_cast<uint32_t>(i * n + j), up = static_cast<uint32_t>(n);
                // Two triangles per cell, both wound so that the cross product of their edges
                // points up. The second reuses the diagonal of the first, from c + 1 to c + up.
                idx.insert(idx.end(), {c, c + up, c + 1, c + 1, c + up, c + up + 1});
            }
        ground->setPositions(pos);
        ground->setIndices(idx);
    }
    Scene::create("Suelo").add<MeshRenderer>(ground, unlit({0, 1, 0, 1}));
    // The camera stands 8 m from the corner in x and z, and a yaw of 225 degrees turns it towards
    // -x and -z. Only a small patch of ground is left in front of it.
    camera({-120, 5, -120}, {20, 225, 0});
    image::Pixels p = shot("cells_corner");
    EXPECT_GT(Render::stats().triangles, 0);
    EXPECT_LT(Render::stats().triangles, static_cast<int>(ground->triangleCount()) / 4);
    EXPECT_EQ(at(p, {160, 170, 0}), vec3(0, 0, 0)) << "sky above";
    EXPECT_EQ(at(p, {160, 10, 0}), vec3(0, 255, 0)) << "the near cells are drawn";

    // A sphere small on screen draws its stand-in; close up, the full mesh.
    Scene::reset();
    Camera& cam = camera({0, 0, 0}, {0, 0, 0});
    cam.farPlane = 2000.0f;
    Object& ball = Primitives::create(PrimitiveShape::Sphere, unlit({1, 1, 1, 1}));
    auto full = Primitives::mesh(PrimitiveShape::Sphere);
    ball.transform().setPosition({0, 0, 60});
    shot("lod_ball_far");
    EXPECT_EQ(Render::stats().triangles, static_cast<int>(full->lod->triangleCount()));
    ball.transform().setPosition({0, 0, 3});
    shot("lod_ball_near");
    EXPECT_EQ(Render::stats().triangles, static_cast<int>(full->triangleCount()));
}

TEST_F(GlRender, RenderScaleDrawsASmallerPictureStretchedOverTheScreen) {
    Camera& cam = camera({0, 0, -3}, {0, 0, 0}, {0, 0, 1, 1});
    Primitives::create(PrimitiveShape::Quad, unlit({1, 1, 1, 1}));
    image::Pixels full = shot("scale_full");
    int drawsFull = Render::stats().drawCalls;
    Render::settings().renderScale = 0.5f;
    image::Pixels half = shot("scale_half");
    ASSERT_EQ(half.width, full.width);
    EXPECT_EQ(Render::stats().drawCalls, drawsFull) << "stretched as it is encoded, without a copy to the screen first";
    // The quad keeps its place and size: the same pixels a little way inside and outside its edges.
    vec3 edge = cam.worldToScreenPoint({0.5f, 0.0f, 0.0f});
    for (float dx : {-4.0f, 4.0f}) {
        vec3 s = edge + vec3(dx, 0, 0);
        EXPECT_EQ(at(half, s), at(full, s)) << dx;
    }
    EXPECT_EQ(at(half, {160, 90, 0}), vec3(255, 255, 255));
    EXPECT_EQ(at(half, {5, 5, 0}), vec3(0, 0, 255));
}

TEST_F(GlRender, SimpleLightingKeepsSunShadeAndColours) {
    camera({0, 0, -3}, {0, 0, 0});
    Object& sun = Scene::create("Sol");
    sun.transform().setRotation(math::lookRotation(glm::normalize(vec3(-1.0f, -0.3f, 0.3f))));
    sun.add<Light>(LightType::Directional).shadows = LightShadows::None;
    auto mat = Material::create(ShaderKind::Lit);
    mat->setColor({0.8f, 0.3f, 0.2f, 1});
    mat->setFloat("_Glossiness", 0.1f);
    Primitives::create(PrimitiveShape::Sphere, mat).transform().setLocalScale(vec3(2.0f));
    // The ball is 1 m in radius and these points are about 0.96 m from its centre, on the side
    // facing the camera, so they project onto its surface away from the outline.
    vec3 lit = {0.75f, 0.0f, -0.6f}, dark = {-0.75f, 0.0f, -0.6f}; // the sun shines from +x
    auto cam = Camera::main();
    image::Pixels full = shot("lighting_full");
    Render::settings().simpleLighting = true;
    image::Pixels simple = shot("lighting_simple");
    for (vec3 w : {lit, dark}) {
        vec3 a = at(full, cam->worldToScreenPoint(w)), b = at(simple, cam->worldToScreenPoint(w));
        // The two lighting levels need not match exactly. The distance allowed is over all three
        // channels together, while the checks after it hold the surface's hue and the contrast
        // between the lit and the dark side.
        EXPECT_LT(glm::length(a - b), 30.0f) << glm::to_string(a) << " vs " << glm::to_string(b);
        EXPECT_GT(b.x, b.z) << "the red surface stays red";
    }
    EXPECT_GT(at(simple, cam->worldToScreenPoint(lit)).x, at(simple, cam->worldToScreenPoint(dark)).x + 40.0f);
}

TEST_F(GlRender, StaticBatchesDrawSharedMaterialsInOneCallUntilAMemberChanges) {
    // All inside one cell of the ground.
    Camera& cam = camera({8, 4, -12}, {15, 0, 0});
    auto red = unlit({1, 0, 0, 1}), blue = unlit({0, 0, 1, 1});
    Object& root = Scene::create("Raiz");
    std::vector<Object*> cubes;
    // Eight cubes share the red material and two the blue one. Each has a turn and a place of its
    // own, so a batch that lost a member's transform would show up in the pixels.
    for (int i = 0; i < 10; i++) {
        Object& c = Primitives::create(PrimitiveShape::Cube, i < 8 ? red : blue);
        c.transform().setParent(&root.transform(), false);
        c.transform().setPosition({static_cast<float>(i) * 1.5f + 1.0f, 0, static_cast<float>(i % 3) + 1.0f});
        c.transform().setRotation(math::euler(0, 20.0f * static_cast<float>(i), 0));
        cubes.push_back(&c);
    }
    // Finds the pixel through the object's current position, so it follows a cube that has moved.
    // It must not be called for a destroyed cube, which is why the empty place is later sampled at
    // fixed coordinates.
    auto colourAt = [&](const image::Pixels& p, Object* o) {
        return at(p, cam.worldToScreenPoint(o->transform().position()));
    };
    image::Pixels before = shot("batch_before");
    int drawsBefore = Render::stats().drawCalls;

    EXPECT_EQ(StaticBatch::combine(root), 10);
    EXPECT_EQ(StaticBatch::batchCount(), 2) << "one per material";
    image::Pixels after = shot("batch_after");
    // Ten separate draws become two, one per material, which saves eight. Everything else in the
    // frame costs the same as before.
    EXPECT_EQ(Render::stats().drawCalls, drawsBefore - 8);
    for (Object* c : cubes) EXPECT_EQ(colourAt(after, c), colourAt(before, c));
    EXPECT_TRUE(cubes[0]->get<MeshRenderer>()->isVisible()) << "members count as drawn";

    // A member that moves leaves its batch and is drawn where it now is; one destroyed goes with it.
    cubes[1]->transform().setPosition({8, 2.5f, 1});
    // Destruction waits for the flush, and after that the stored pointer is dead. The list keeps
    // its entry, so the lines below use only the other indices.
    Scene::destroy(*cubes[2]);
    Scene::flushDestroys();
    image::Pixels moved = shot("batch_moved");
    // Ten members less the one that moved and the one destroyed.
    EXPECT_EQ(StaticBatch::memberCount(), 8);
    EXPECT_EQ(colourAt(moved, cubes[1]), vec3(255, 0, 0));
    EXPECT_EQ(at(moved, cam.worldToScreenPoint({4.0f, 0.0f, 3.0f})), vec3(0, 0, 0)) << "the destroyed cube is gone";
    EXPECT_EQ(colourAt(moved, cubes[9]), vec3(0, 0, 255));

    // Losing all but one member ends a batch.
    Scene::destroy(*cubes[8]);
    Scene::flushDestroys();
    shot("batch_single");
    EXPECT_EQ(StaticBatch::batchCount(), 1);
    EXPECT_TRUE(cubes[9]->get<MeshRenderer>()->isVisible());
}

TEST_F(GlRender, StaticBatchesOfSmallPropsKeepTheirScreenSizeCulling) {
    Camera& cam = camera({0, 0, 0}, {0, 0, 0});
    auto red = unlit({1, 0, 0, 1}), green = unlit({0, 1, 0, 1});
    Object& root = Scene::create("Raiz");
    // Two pairs of 1 m cubes 10 m ahead: red ones each culled below a twentieth of the screen's height,
    // green ones of which one (at x = 3.5) has no such culling.
    const float xs[4] = {-1.5f, -1.7f, 1.5f, 3.5f};
    // Only the last cube has no LodGroup. It shares a batch with the third, so the pair shows
    // whether the culling is decided for each member or for the batch as a whole.
    for (int i = 0; i < 4; i++) {
        Object& c = Primitives::create(PrimitiveShape::Cube, i < 2 ? red : green);
        c.transform().setParent(&root.transform(), false);
        c.transform().setPosition({xs[i], 0, 10});
        if (i != 3) c.add<LodGroup>(0.05f);
    }
    EXPECT_EQ(StaticBatch::combine(root), 4);
    // The red cubes overlap in x, from -2.2 to -1.2 and from -2 to -1, so a point at -1.6 lies on
    // both. It turns black only when both are culled.
    auto redAt = [&](const image::Pixels& p) { return at(p, cam.worldToScreenPoint({-1.6f, 0, 10})); };
    auto culledGreenAt = [&](const image::Pixels& p) { return at(p, cam.worldToScreenPoint({1.5f, 0, 10})); };
    auto keptGreenAt = [&](const image::Pixels& p) { return at(p, cam.worldToScreenPoint({3.5f, 0, 10})); };

    struct Case {
        float back; // metres the camera steps back
        bool drawn; // about 1 / (2 d tan 30°) of the screen: above 0.05 up to d = 17 m
    };
    // The distances are 10, 22 and 12 m, where a cube covers about 0.087, 0.039 and 0.072 of the
    // height against the limit of 0.05. Coming back to 12 m shows that culled members return.
    for (const Case& c : {Case{0.0f, true}, Case{12.0f, false}, Case{2.0f, true}}) {
        SCOPED_TRACE(c.back);
        cam.transform().setPosition({0, 0, -c.back});
        image::Pixels p = shot("batch_cull");
        EXPECT_EQ(redAt(p), c.drawn ? vec3(255, 0, 0) : vec3(0, 0, 0));
        EXPECT_EQ(culledGreenAt(p), c.drawn ? vec3(0, 255, 0) : vec3(0, 0, 0))
            << "a member goes by its own culling, whatever its neighbours have";
        EXPECT_EQ(keptGreenAt(p), vec3(0, 255, 0)) << "a member without culling stays";
    }
}

TEST_F(GlRender, StaticBatchesDrawEachMemberAtItsOwnDetailAndSkipThoseOutOfView) {
    // Three balls in one cell of the ground: one just ahead, one far ahead and one behind the camera.
    Camera& cam = camera({1, 0, 2}, {0, 0, 0});
    cam.farPlane = 2000.0f;
    auto white = unlit({1, 1, 1, 1});
    Object& root = Scene::create("Raiz");
    Object* balls[3];
    for (int i = 0; i < 3; i++) {
        balls[i] = &Primitives::create(PrimitiveShape::Sphere, white);
        balls[i]->transform().setParent(&root.transform(), false);
    }
    // From the camera at z = 2 the balls are 3 m ahead, 60 m ahead and 1.5 m behind. The last one
    // is 1 m wide, so it lies wholly behind the camera.
    balls[0]->transform().setPosition({1, 0, 5});
    balls[1]->transform().setPosition({1, 0, 62});
    balls[2]->transform().setPosition({1, 0, 0.5f});
    ASSERT_EQ(StaticBatch::combine(root), 3);
    auto sphere = Primitives::mesh(PrimitiveShape::Sphere);
    const int full = static_cast<int>(sphere->triangleCount()),
              standIn = static_cast<int>(sphere->lod->triangleCount());

    image::Pixels p = shot("batch_detail");
    EXPECT_EQ(Render::stats().triangles, full + standIn) << "the near ball in full, the far one as its stand-in";
    EXPECT_EQ(at(p, cam.worldToScreenPoint({1, 0, 5})), vec3(255, 255, 255));
    EXPECT_EQ(at(p, cam.worldToScreenPoint({1, 0, 62})), vec3(255, 255, 255));
    EXPECT_TRUE(balls[0]->get<MeshRenderer>()->isVisible());
    EXPECT_FALSE(balls[2]->get<MeshRenderer>()->isVisible()) << "behind the camera";

    // Walking up to the far ball and past the near one swaps their detail.
    cam.transform().setPosition({1, 0, 59});
    shot("batch_detail_far");
    EXPECT_EQ(Render::stats().triangles, full);
    EXPECT_FALSE(balls[0]->get<MeshRenderer>()->isVisible());

    // A member destroyed leaves at once; the others keep being drawn until the batch is rebuilt.
    cam.transform().setPosition({1, 0, 2});
    Scene::destroy(*balls[0]);
    Scene::flushDestroys();
    // Only the render runs here, without App::frame(), to look at the batch after the loss and
    // before it is rebuilt. The shot below runs a full frame and has to give the same count.
    Render::renderFrame();
    EXPECT_EQ(Render::stats().triangles, standIn);
    shot("batch_detail_rebuilt");
    EXPECT_EQ(Render::stats().triangles, standIn);
    EXPECT_EQ(StaticBatch::memberCount(), 2);
}

TEST_F(GlRender, StaticBatchesWalkEachMembersChainOfStandIns) {
    // A ball whose stand-in is a box whose own stand-in is a square, at three distances in one cell.
    auto ball = Primitives::createMesh(PrimitiveShape::Sphere);
    auto box = Primitives::createMesh(PrimitiveShape::Cube);
    auto square = Primitives::createMesh(PrimitiveShape::Quad);
    box->lod = square;
    // The shares decide how far down the chain a member goes: above 0.3 the ball is drawn, from
    // 0.3 down to 0.05 the box, and below that the square. The three sizes of about 0.5, 0.15 and
    // 0.025 fall one into each range.
    box->lodScreenShare = 0.05f;
    ball->lod = box;
    ball->lodScreenShare = 0.3f;
    Camera& cam = camera({1, 0, 2}, {0, 0, 0});
    cam.farPlane = 2000.0f;
    Object& root = Scene::create("Raiz");
    auto white = unlit({1, 1, 1, 1});
    for (float z : {5.0f, 12.0f, 62.0f}) { // about 0.5, 0.15 and 0.025 of the view's height
        Object& o = Scene::create("Bola");
        o.add<MeshRenderer>(ball, white);
        o.transform().setParent(&root.transform(), false);
        o.transform().setPosition({1, 0, z});
    }
    ASSERT_EQ(StaticBatch::combine(root), 3);
    shot("batch_chain");
    // Each mesh must be drawn exactly once for the sum to fit. Stopping the walk after one step
    // would draw the box twice and the square not at all.
    EXPECT_EQ(Render::stats().triangles,
              static_cast<int>(ball->triangleCount() + box->triangleCount() + square->triangleCount()));
}

// The shadow map keeps the static casters' depth while the sun and the view's region stay put and draws only
// the moving caster again; with nothing moving the kept depth is read as it is. At both levels: the lower one
// takes the map's coordinates from the vertices. Every point it reads lies inside the 320 x 180 picture: a
// point past its edge would read memory after the pixels and pass or fail by chance.
TEST_F(GlRender, StaticShadowsAreKeptWhileMovingCastersAreDrawnEveryFrame) {
    for (bool simple : {false, true}) {
        SCOPED_TRACE(simple ? "lower level" : "higher level");
        // SetUp runs once per test, not per pass of this loop, so the second level clears the
        // scene and the settings itself. Otherwise it would inherit the first level's objects and
        // its turned sun.
        Scene::reset();
        Render::settings() = RenderSettings{};
        Render::settings().msaaSamples = 1;
        Render::settings().simpleLighting = simple;
        Camera& cam = camera({0, 12, 0}, {90, 0, 0});
        Object& sunObj = Scene::create("Sol");
        // Low from -x: every shadow falls about two metres to the +x side of its caster.
        sunObj.transform().setRotation(math::lookRotation({0.8f, -1.0f, 0.0f}));
        Light& sun = sunObj.add<Light>(LightType::Directional);
        sun.shadows = LightShadows::Hard;
        RenderSettings& rs = Render::settings();
        rs.ambientSky = rs.ambientEquator = rs.ambientGround = {0.2f, 0.2f, 0.2f, 1};
        // A single cascade keeps the redraw counter at 0 or 1 in the checks below.
        rs.shadowCascades = 1;
        Object& root = Scene::create("Raiz");
        auto lit = Material::create(ShaderKind::Lit);
        Object& ground = Primitives::create(PrimitiveShape::Plane, lit);
        ground.transform().setLocalScale(vec3(3.0f));
        for (float x : {-6.0f, 3.0f}) {
            Object& pillar = Primitives::create(PrimitiveShape::Cube, lit);
            pillar.transform().setParent(&root.transform(), false);
            // The cube is 2 m high and the sun moves 0.8 m in x for each metre down, so the shadow
            // reaches 1.6 m past it. For the pillar at x = -6 that is from -5 to -3.4, which takes
            // in the dark point at -4; -8 lies on the lit side.
            pillar.transform().setPosition({x, 1, 4});
            pillar.transform().setLocalScale(vec3(2.0f));
        }
        // Combining makes the two pillars static casters. The ground stays outside the batch at
        // first, and the mover is created only afterwards, so it is never part of it.
        StaticBatch::combine(root);
        Object& mover = Primitives::create(PrimitiveShape::Cube, lit);
        mover.transform().setLocalScale(vec3(2.0f));
        auto dark = [&](const image::Pixels& p, vec3 w) { return at(p, cam.worldToScreenPoint(w)).x < 80.0f; };
        auto frame = [&](const char* name, image::Pixels& p) {
            App::frame();
            // The counter has to be read before the shot, which renders twice more. By then the
            // static depth has been kept, and a redraw made in the first frame would no longer
            // show.
            int redraws = Render::stats().shadowCacheRedraws;
            p = shot(std::string(name) + (simple ? "_simple" : ""));
            return redraws;
        };

        mover.transform().setPosition({-2, 1, -4});
        image::Pixels a, b;
        EXPECT_EQ(frame("shadow_cache_a", a), 1);
        EXPECT_TRUE(dark(a, {-4.0f, 0, 4.0f})) << "beside a static pillar";
        EXPECT_TRUE(dark(a, {0.0f, 0, -4.0f})) << "beside the mover";
        EXPECT_FALSE(dark(a, {-8.0f, 0, 4.0f})) << "on the sun's side of the pillar";

        // Sideways, so that the mover and its new shadow stay inside the picture (about 12 x 7 m either way).
        mover.transform().setPosition({-8, 1, -4});
        EXPECT_EQ(frame("shadow_cache_b", b), 0) << "the static casters were not drawn again";
        EXPECT_TRUE(dark(b, {-4.0f, 0, 4.0f})) << "their shadow is still there";
        EXPECT_TRUE(dark(b, {-6.0f, 0, -4.0f})) << "the mover's shadow follows it";
        EXPECT_FALSE(dark(b, {0.0f, 0, -4.0f})) << "and leaves its old place";

        // Nothing that moves casts any more: the kept depth alone is the shadow map.
        mover.setActive(false);
        // Making the ground static changes the set of kept casters, so one redraw is expected now
        // and none in the next frame, when nothing has changed.
        ground.get<MeshRenderer>()->isStatic = true;
        EXPECT_EQ(frame("shadow_cache_c", b), 1) << "a new static caster draws them again";
        EXPECT_EQ(frame("shadow_cache_d", b), 0);
        EXPECT_TRUE(dark(b, {-4.0f, 0, 4.0f})) << "the pillar's shadow from the kept depth";
        EXPECT_FALSE(dark(b, {-6.0f, 0, -4.0f})) << "the hidden mover's shadow is gone";

        // The sun turning draws them again.
        sunObj.transform().setRotation(math::lookRotation({0.7f, -1.0f, 0.1f}));
        EXPECT_EQ(frame("shadow_cache_e", b), 1);
    }
}

TEST_F(GlRender, CamerasRenderIntoTargetTexturesThatReadBack) {
    auto target = RenderTarget::create(64, 64);
    Camera& off = camera({0, 0, -3}, {0, 0, 0}, {0, 1, 0, 1});
    off.targetTexture = target;
    off.depth = -1;
    Primitives::create(PrimitiveShape::Quad, unlit({0, 0, 1, 1}));
    // The second camera draws to the window with no layer in its mask, so it shows plain red. Any
    // blue or green there would mean that the picture meant for the texture had reached the
    // screen.
    camera({0, 0, -3}, {0, 0, 0}, {1, 0, 0, 1}).cullingMask = 0;
    image::Pixels screen = shot("target_screen");
    image::Pixels tex = target->readPixels();
    ASSERT_EQ(tex.width, 64);
    // The 1 m quad at 3 m covers about 0.29 of the view, some 18 of the 64 pixels. The middle is
    // therefore on the quad and pixel (1, 1) on the green background.
    const uint8_t* mid = tex.at(32, 32);
    const uint8_t* corner = tex.at(1, 1);
    EXPECT_EQ(vec3(mid[0], mid[1], mid[2]), vec3(0, 0, 255));
    EXPECT_EQ(vec3(corner[0], corner[1], corner[2]), vec3(0, 255, 0));
    EXPECT_EQ(at(screen, {160, 90, 0}), vec3(255, 0, 0)) << "the screen camera sees no layer";
}

TEST_F(GlRender, BrokenContentShowsMagentaOrNothingButNeverStopsTheFrame) {
    Camera& cam = camera({0, 0, -4}, {0, 0, 0});
    auto broken = Material::create(Shader::fromSource(
        "// #pass 0 P\n#ifdef VERTEX\nvoid main() { nope; }\n#endif\n#ifdef FRAGMENT\n#endif\n", "roto.glsl"));
    Object& a = Primitives::create(PrimitiveShape::Quad, broken);
    a.transform().setPosition({-1, 0, 0});
    auto bad = Mesh::create("malla");
    bad->setPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Index 7 points past the three vertices. The mesh accepts the list here, and the complaint is
    // expected while the frame is drawn, so the log is caught only around the shot.
    bad->setIndices({0, 2, 7});
    Scene::create("Mala").add<MeshRenderer>(bad, unlit({1, 1, 1, 1}));
    std::string logged;
    logging::setSink([&](logging::Level, const std::string& line) { logged += line + "\n"; });
    image::Pixels p = shot("broken");
    logging::setSink({});
    // A shader that does not compile is replaced by plain magenta, which keeps the broken object
    // easy to see and lets the rest of the frame go on.
    EXPECT_EQ(at(p, cam.worldToScreenPoint({-1, 0, 0})), vec3(255, 0, 255));
    EXPECT_NE(logged.find("indexes past its 3 vertices"), std::string::npos) << logged;
}

TEST_F(GlRender, MultisamplingSmoothsEdgesAndResolvesIntoTheScreen) {
    camera({0, 0, -3}, {0, 0, 0});
    Object& q = Primitives::create(PrimitiveShape::Quad, unlit({1, 1, 1, 1}));
    // An edge at 17 degrees cuts through pixels at many different points; edges lined up with the
    // pixel grid might show no blending at all.
    q.transform().setRotation(math::euler(0, 0, 17));
    // Counts pixels whose red is neither near black nor near white. The scene holds only a white
    // quad on black, so such a pixel can come only from an edge blended between the two.
    auto partial = [](const image::Pixels& p) {
        int n = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4)
            if (p.rgba[i] > 10 && p.rgba[i] < 245) n++;
        return n;
    };
    EXPECT_EQ(partial(shot("msaa_off")), 0);
    Render::settings().msaaSamples = 4;
    image::Pixels on = shot("msaa_on");
    EXPECT_GT(partial(on), 100);
    EXPECT_EQ(at(on, {160, 90, 0}), vec3(255, 255, 255));
}

} // namespace

namespace {

TEST_F(GlRender, EachCameraIsLitByTheSunOfItsOwnLayers) {
    // The world's sun reaches every layer; a backdrop on layer 12 has a dimmer sun of its own.
    const int backdrop = 12;
    Object& worldSun = Scene::create("Sol");
    worldSun.transform().setRotation(math::lookRotation({0, -1, 0.2f}));
    Light& w = worldSun.add<Light>(LightType::Directional);
    // The world's sun has a fifth of the backdrop sun's strength, and both shine in the same
    // direction. A difference in brightness therefore tells which sun lit the ground.
    w.intensity = 0.2f;
    Object& ownSun = Scene::create("SolPortada");
    ownSun.transform().setRotation(math::lookRotation({0, -1, 0.2f}));
    Light& own = ownSun.add<Light>(LightType::Directional);
    own.intensity = 1.0f;
    // The mask holds a single layer, while the world's sun keeps its default. The camera that
    // draws every layer must still not pick this sun, although the backdrop's layer is among those
    // it sees.
    own.cullingMask = Layers::bit(backdrop);
    // Without ambient light the measured brightness comes from the sun alone.
    Render::settings().ambientSky = Render::settings().ambientEquator = Render::settings().ambientGround = {0, 0, 0, 1};

    Camera& game = camera({0, 5, -0.5f}, {85, 0, 0});
    game.cullingMask = Layers::kAll; // the player's camera draws every layer
    Object& ground = Primitives::create(PrimitiveShape::Plane, Material::create(ShaderKind::Lit));
    (void)ground;
    image::Pixels world = shot("sun_world");
    float worldLit = at(world, {160, 90, 0}).x;

    game.cullingMask = Layers::bit(backdrop);
    // The ground has to change layer together with the camera's mask, or the camera would see
    // nothing and the sample would be background.
    ground.setLayer(backdrop);
    image::Pixels title = shot("sun_backdrop");
    EXPECT_GT(at(title, {160, 90, 0}).x, worldLit + 60.0f) << "the backdrop's brighter sun lights it";
    EXPECT_LT(worldLit, 150.0f) << "the world camera does not take the backdrop's sun";
}

} // namespace

namespace {

// Both levels: the full one samples every layer per pixel, the lower one lights per vertex and reads the
// base and the first layer only.
TEST_F(GlRender, TerrainLayersFollowTheVertexColourChannels) {
    for (bool simple : {false, true}) {
        SCOPED_TRACE(simple ? "lower level" : "full level");
        Scene::reset();
        Render::settings().simpleLighting = simple;
        Camera& cam = camera({0, 0, -4}, {0, 0, 0});
        Render::settings().ambientSky = Render::settings().ambientEquator =
            Render::settings().ambientGround = {1, 1, 1, 1};
        auto terrain = Material::create(ShaderKind::Terrain);
        terrain->setTexture("_MainTex", Texture::solid(200, 200, 200));
        terrain->setTexture("_Layer0", Texture::solid(255, 0, 0));
        terrain->setTexture("_Layer2", Texture::solid(0, 0, 255));
        // Left quad: red channel only; middle: blue channel (layer 2) over red; right: no colours at all.
        auto quad = [&](float x, const std::vector<vec4>* colors) {
            auto m = Primitives::createMesh(PrimitiveShape::Quad);
            if (colors) m->setColors(*colors);
            Object& o = Scene::create("Parcela");
            o.transform().setPosition({x, 0, 0});
            o.add<MeshRenderer>(m, terrain);
        };
        // One colour for each of the quad's four corners, giving the same weights all over it. The
        // second set has red and blue both at 1: the weights are not shares of a whole, so the
        // layers' order decides which one shows.
        std::vector<vec4> red(4, vec4(1, 0, 0, 0)), blue(4, vec4(1, 0, 1, 0));
        quad(-1.2f, &red);
        quad(0.0f, &blue);
        quad(1.2f, nullptr);
        image::Pixels p = shot(simple ? "terrain_layers_simple" : "terrain_layers");
        vec3 l = at(p, cam.worldToScreenPoint({-1.2f, 0, 0})), m = at(p, cam.worldToScreenPoint({0, 0, 0})),
             r = at(p, cam.worldToScreenPoint({1.2f, 0, 0}));
        EXPECT_GT(l.x, 150.0f);
        EXPECT_LT(l.z, 80.0f);
        EXPECT_GT(m.z, 150.0f) << "the later channel lies over the earlier one";
        EXPECT_LT(m.x, 80.0f);
        EXPECT_NEAR(r.x, r.z, 12.0f) << "without colours the grey base shows: " << glm::to_string(r);
        EXPECT_GT(r.x, 100.0f);
    }
}

// The lower level tints the base's picture with the later layers' average colours: a patterned base under
// a plain green layer at half weight keeps its pattern and, on average, the colour the full level shows.
TEST_F(GlRender, TheLowerTerrainLevelKeepsTheBasePatternAndTheAverageColour) {
    std::vector<uint8_t> checker(8 * 8 * 4, 255);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            // Squares four texels wide, so the picture holds two by two of them: texel (0, 0) is
            // dark at 90 and texel (4, 0) light at 230. Alpha keeps the 255 it was filled with.
            uint8_t v = ((x / 4 + y / 4) % 2) ? 230 : 90;
            for (int c = 0; c < 3; c++) checker[static_cast<size_t>((y * 8 + x) * 4 + c)] = v;
        }
    Texture::Options point;
    // Without mipmaps and with point filtering each sample is one of the two greys. Smoothed
    // squares would shrink the contrast that the test measures.
    point.mipmaps = false;
    point.filter = TextureFilter::Point;
    auto base = Texture::fromPixels(8, 8, checker.data(), point);
    struct Caso {
        vec4 weights;
        const char* name;
    };
    // The third case uses weights that add up to 1.2, so every layer counts at once and the lower
    // level cannot pass by treating them as shares of one.
    for (const Caso& caso : {Caso{{0, 0.5f, 0, 0}, "green at half"}, Caso{{0.5f, 0, 0, 0}, "rock at half"},
                             Caso{{0.3f, 0.4f, 0.2f, 0.3f}, "all four"}}) {
        SCOPED_TRACE(caso.name);
        // Entry 0 is the full level and entry 1 the lower one, filled by the loop and compared
        // after it.
        vec3 mean[2];
        vec3 spread[2];
        for (int level = 0; level < 2; level++) {
            Scene::reset();
            Render::settings().simpleLighting = level == 1;
            Camera& cam = camera({0, 0, -1.2f}, {0, 0, 0});
            Render::settings().ambientSky = Render::settings().ambientEquator =
                Render::settings().ambientGround = {1, 1, 1, 1};
            auto terrain = Material::create(ShaderKind::Terrain);
            terrain->setTexture("_MainTex", base);
            terrain->setTexture("_Layer0", Texture::solid(150, 110, 90));
            terrain->setTexture("_Layer1", Texture::solid(40, 200, 40));
            terrain->setTexture("_Layer2", Texture::solid(40, 40, 220));
            terrain->setTexture("_Layer3", Texture::solid(220, 200, 60));
            auto m = Primitives::createMesh(PrimitiveShape::Quad);
            m->setColors(std::vector<vec4>(4, caso.weights));
            Scene::create("Parcela").add<MeshRenderer>(m, terrain);
            image::Pixels p = shot(level ? "terrain_tint_simple" : "terrain_tint");
            // Sixteen samples across the quad: the average in linear light (the levels agree there, not in
            // encoded values) and the difference between the light and dark squares.
            vec3 sum(0.0f), lo(255.0f), hi(0.0f);
            for (int i = 0; i < 4; i++)
                for (int j = 0; j < 4; j++) {
                    // The samples fall at -0.375, -0.125, 0.125 and 0.375 along each side, evenly
                    // spread and clear of the quad's edges, so both levels are measured at the
                    // same places.
                    vec3 c = at(p, cam.worldToScreenPoint({-0.375f + 0.25f * static_cast<float>(i),
                                                           -0.375f + 0.25f * static_cast<float>(j), 0}));
                    sum += vec3(color::srgbToLinear(c.x / 255.0f), color::srgbToLinear(c.y / 255.0f),
                                color::srgbToLinear(c.z / 255.0f));
                    lo = glm::min(lo, c);
                    hi = glm::max(hi, c);
                }
            mean[level] = sum / 16.0f;
            spread[level] = hi - lo;
        }
        // The averages may differ by up to 8 % of the full level's own, so a dark mix is held to a
        // tighter absolute limit than a bright one.
        EXPECT_LT(glm::length(mean[0] - mean[1]), 0.08f * glm::length(mean[0]))
            << glm::to_string(encoded(mean[0])) << " vs " << glm::to_string(encoded(mean[1]));
        // An evenly tinted ground could match the average and still lose its pattern. At least
        // half of the full level's contrast in green must therefore remain.
        EXPECT_GT(spread[1].y, 0.5f * spread[0].y) << "the base's squares still show";
    }
}

} // namespace

namespace {

TEST_F(GlRender, AMaterialMadeWhereAnOldOneWasFreedStillSendsItsOwnColour) {
    Camera& cam = camera({0, 0, -3}, {0, 0, 0});
    Object& q = Primitives::create(PrimitiveShape::Quad, unlit({1, 0, 0, 1}));
    MeshRenderer* r = q.get<MeshRenderer>();
    shot("reuse_first");
    // Effects make and drop materials all the time, and the allocator hands freed addresses back: make
    // new ones until one sits where the red one was.
    const void* old = r->material().get();
    r->setMaterial(nullptr);
    // The list keeps every new material alive. If each were dropped at once, the allocator could
    // hand out the same address again and again and the search would never move on.
    std::vector<std::shared_ptr<Material>> made;
    std::shared_ptr<Material> fresh;
    for (int i = 0; i < 200 && !fresh; i++) {
        made.push_back(unlit({0, 0, 1, 1}));
        if (made.back().get() == old) fresh = made.back();
    }
    // The allocator may never return the old address in 200 tries. The last material made is used
    // then, so the colour is still checked and the message tells which case ran.
    if (!fresh) fresh = made.back();
    r->setMaterial(fresh);
    image::Pixels p = shot("reuse_second");
    // Uniforms remembered by the material's address alone would count the new one as already sent
    // and leave the quad red.
    EXPECT_EQ(at(p, cam.worldToScreenPoint({0, 0, 0})), vec3(0, 0, 255))
        << (old == fresh.get() ? "same address" : "new address");
}

} // namespace
