/*
 * Checks curves, gradients, particle systems and trails in an app without a window, stepped at a
 * fixed rate. The fixture starts the app, installs rendering and then creates an emitter whose
 * particles stand still and live ten seconds, so a test turns on just the behaviour it measures.
 * Time advances in two ways: run() steps the fixture's system alone, while App::frame() moves the
 * whole app, which the trail and headless tests need. Most checks compare counts or positions with
 * rate, age and speed multiplied out by hand.
 */
#include "platform/app/App.h"
#include "platform/render/Color.h"
#include "platform/render/Curves.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.fixedStep = true;
        // If this fails the test body is not run, so no test uses the null obj and ps.
        ASSERT_TRUE(App::init(cfg));
        Render::install();
        // The settings are shared by the whole process and one test changes the gravity, so each
        // test starts from the defaults.
        Render::settings() = RenderSettings{};
        obj = &Scene::create("Emisor");
        ps = &obj->add<ParticleSystem>();
        // A fixed seed makes the random starts and speeds the same on each run.
        ps->randomSeed = 11;
        ps->main.startSpeed = 0.0f;
        ps->main.startLifetime = 10.0f;
    }
    void TearDown() override { App::shutdown(); }
    void run(float seconds) {
        // Rounding keeps the step count right when the float product lands just under a whole
        // number: 0.6 s has to be 36 steps, not 35.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0f)); i++) ps->simulate(1.0f / 60.0f);
    }
    Object* obj = nullptr;
    ParticleSystem* ps = nullptr;
};

TEST(CurvesTest, CurvesAndGradientsInterpolateBetweenKeys) {
    Curve c{{{0.0f, 0.6f}, {1.0f, 2.2f}}};
    // Halfway between the keys: 0.6 + 0.5 * (2.2 - 0.6) = 1.4. Before the first key and after the
    // last one the end values hold.
    EXPECT_FLOAT_EQ(c.evaluate(0.5f), 1.4f);
    EXPECT_FLOAT_EQ(c.evaluate(-1.0f), 0.6f);
    EXPECT_FLOAT_EQ(c.evaluate(3.0f), 2.2f);
    // A curve without keys gives 1, so it changes nothing when used as a factor.
    EXPECT_FLOAT_EQ(Curve{}.evaluate(0.3f), 1.0f);
    // Smoke: alpha 0, 0.5 at 15 %, 0; colour between two greys.
    Gradient g;
    g.colorKeys = {{0.0f, {0.2f, 0.17f, 0.15f}}, {1.0f, {0.35f, 0.33f, 0.32f}}};
    g.alphaKeys = {{0.0f, 0.0f}, {0.15f, 0.5f}, {1.0f, 0.0f}};
    EXPECT_FLOAT_EQ(g.evaluate(0.15f).w, 0.5f);
    // Alpha has keys at other times than colour and is interpolated on its own: 0.575 is halfway
    // from 0.15 to 1, so 0.5 falls to 0.25.
    EXPECT_NEAR(g.evaluate(0.575f).w, 0.25f, 1e-5f);
    EXPECT_NEAR(g.evaluate(0.5f).x, 0.275f, 1e-5f);
    EXPECT_EQ(Gradient{}.evaluate(0.4f), vec4(1.0f));
    Random r(3);
    MinMax m = MinMax::between(3.0f, 6.0f);
    for (int i = 0; i < 100; i++) {
        float v = m.sample(r);
        EXPECT_GE(v, 3.0f);
        EXPECT_LE(v, 6.0f);
    }
    // A MinMax built from one number has no range and gives that number back.
    EXPECT_FLOAT_EQ(MinMax(2.5f).sample(r), 2.5f);
}

TEST_F(Particles, EmitsAtItsRateUpToItsLimitAndRetiresByLifetime) {
    ps->emission.rateOverTime = 10.0f;
    run(1.0f);
    // The margin of one allows for a particle that falls due right at the end of the run.
    EXPECT_NEAR(ps->particleCount(), 10, 1);
    ps->main.maxParticles = 15;
    run(2.0f);
    // Three seconds at 10 per second would make 30, and none has reached its ten seconds yet, so
    // it is the limit that holds the count at 15.
    EXPECT_EQ(ps->particleCount(), 15);

    ps->clear();
    ps->main.startLifetime = 0.5f;
    run(3.0f);
    EXPECT_NEAR(ps->particleCount(), 5, 1) << "half a second of particles at a time";
    // Stopping ends the emission only. Particles already born live out their half second, which
    // the 0.6 s run covers.
    ps->stop();
    run(0.6f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isEmitting());

    // A single cycle stops emitting after its duration.
    ps->main.looping = false;
    ps->main.duration = 0.5f;
    // The long life keeps everything born in the cycle alive until the count: 10 per second for
    // 0.5 s gives 5, where a loop would give about 20.
    ps->main.startLifetime = 10.0f;
    ps->play();
    run(2.0f);
    EXPECT_NEAR(ps->particleCount(), 5, 1);
}

TEST_F(Particles, GravityAndVelocityOverLifetimeMoveThem) {
    Render::settings().gravity = {0.0f, -9.81f * 0.32f, 0.0f}; // the moon
    ps->main.gravityModifier = 0.5f;
    // With its own emission off, the system holds only what emit() adds, which makes the counts
    // exact.
    ps->emission.enabled = false;
    ps->emit(1);
    run(1.0f);
    ASSERT_EQ(ps->particleCount(), 1);
    // After one second the speed is gravity times the modifier: -9.81 * 0.32 * 0.5, about -1.57.
    EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f * 0.32f * 0.5f, 1e-3f);

    ps->clear();
    ps->main.gravityModifier = 0.0f;
    ps->shape.enabled = false; // every particle starts at the emitter
    ps->velocityOverLifetime.enabled = true;
    // Particles start at the emitter with no speed, so after one second the distance covered
    // equals the velocity. That is why the position limits below are these same ranges.
    ps->velocityOverLifetime.x = MinMax::between(1.6f, 3.0f);
    ps->velocityOverLifetime.y = MinMax::between(-2.2f, -1.4f);
    ps->velocityOverLifetime.z = MinMax::between(0.5f, 1.2f);
    ps->emit(50);
    run(1.0f);
    for (const auto& p : ps->particles()) {
        EXPECT_GE(p.position.x, 1.6f - 1e-3f);
        EXPECT_LE(p.position.x, 3.0f + 1e-3f);
        EXPECT_GE(p.position.y, -2.2f - 1e-3f);
        EXPECT_LE(p.position.y, -1.4f + 1e-3f);
        EXPECT_GE(p.position.z, 0.5f - 1e-3f);
        EXPECT_LE(p.position.z, 1.2f + 1e-3f);
    }
}

TEST_F(Particles, ShapesPlaceAndAimNewParticles) {
    ps->emission.enabled = false;
    ps->main.startSpeed = 1.0f;
    ps->shape.angle = 12.0f;
    ps->shape.radius = 0.6f;
    ps->emit(200);
    for (const auto& p : ps->particles()) {
        // No step has been simulated since emit(), so these are birth positions: a disc of the
        // given radius in the xz plane.
        EXPECT_LE(glm::length(vec2(p.position.x, p.position.z)), 0.6f + 1e-4f);
        EXPECT_NEAR(p.position.y, 0.0f, 1e-6f);
        EXPECT_LE(math::angleBetween(p.velocity, vec3(0, 1, 0)), 12.0f + 1e-3f) << "the cone opens upwards";
    }
    ps->clear();
    ps->shape.shape = EmitterShape::Box;
    // The box size is the full side, centred on the emitter, so 60 allows x from -30 to 30.
    ps->shape.boxSize = {60.0f, 1.0f, 60.0f};
    ps->emit(200);
    for (const auto& p : ps->particles()) {
        EXPECT_LE(std::abs(p.position.x), 30.0f);
        EXPECT_LE(std::abs(p.position.y), 0.5f);
        EXPECT_LE(std::abs(p.position.z), 30.0f);
    }
}

TEST_F(Particles, WorldSpaceParticlesStayWhereTheyWereBornWhenTheEmitterMoves) {
    ps->emission.enabled = false;
    ps->main.simulationSpace = SimulationSpace::World;
    obj->transform().setPosition({5, 0, 0});
    ps->emit(3);
    obj->transform().setPosition({50, 0, 0});
    run(0.5f);
    // Born at x = 5, they must stay near it although the emitter is now at 50. The margin leaves
    // room for the spread of the emitter's shape.
    for (const auto& p : ps->particles()) EXPECT_NEAR(p.position.x, 5.0f, 1.0f);
    EXPECT_LT(ps->bounds().max().x, 10.0f);

    auto& local = Scene::create("Local").add<ParticleSystem>();
    local.main.startSpeed = 0.0f;
    local.emission.enabled = false;
    local.emit(3);
    local.transform().setPosition({50, 0, 0});
    local.simulate(0.1f);
    // The bounds are in world coordinates, so they have to follow the move to x = 50.
    EXPECT_GT(local.bounds().min().x, 45.0f) << "local particles ride along";
}

TEST_F(Particles, ColourAndSizeChangeOverLifetime) {
    ps->emission.enabled = false;
    ps->main.startLifetime = 2.0f;
    ps->main.startSize = 3.0f;
    ps->main.startColor = vec4(1.0f, 1.0f, 1.0f, 0.45f);
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.color = Gradient::between({0.2f, 0.17f, 0.15f, 0.0f}, {0.35f, 0.33f, 0.32f, 1.0f});
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.size = Curve::linear(0.6f, 2.2f);
    ps->emit(1);
    run(1.0f);
    ASSERT_EQ(ps->particleCount(), 1);
    const auto& p = ps->particles()[0];
    // At age 1 of 2 the size curve gives 1.4, so the start size of 3 becomes 4.2.
    EXPECT_NEAR(ps->currentSize(p), 3.0f * 1.4f, 1e-3f);
    vec4 c = ps->currentColor(p);
    // The gradient's red is 0.275 at half life and comes back converted to linear light. Alpha is
    // not converted: 0.45 * 0.5 = 0.225.
    EXPECT_NEAR(c.x, color::srgbToLinear(0.275f), 2e-3f);
    EXPECT_NEAR(c.w, 0.45f * 0.5f, 1e-3f);
}

TEST_F(Particles, TrailsGrowWithMovementAndLoseTheirOldPoints) {
    Object& o = Scene::create("Cohete");
    auto& t = o.add<TrailRenderer>();
    t.time = 0.45f;
    t.minVertexDistance = 0.1f;
    for (int i = 0; i < 10; i++) {
        // Each frame moves a whole metre, well over the 0.1 minimum, so each one adds a point. Ten
        // frames last less than the trail's 0.45 s, so none has expired when they are counted.
        o.transform().setPosition({static_cast<float>(i), 0, 0});
        App::frame();
    }
    EXPECT_EQ(t.positionCount(), 10);
    // Standing still adds nothing; after the trail's time the old points are gone.
    for (int i = 0; i < 60; i++) App::frame();
    EXPECT_LE(t.positionCount(), 1);
    EXPECT_EQ(t.castShadows, ShadowMode::Off);
    t.clear();
    EXPECT_EQ(t.positionCount(), 0);
}

TEST_F(Particles, HeadlessFramesSimulateAndDropImmediateDraws) {
    ps->emission.rateOverTime = 30.0f;
    for (int i = 0; i < 60; i++) App::frame();
    EXPECT_NEAR(ps->particleCount(), 30, 2) << "particles live without a GL context";
    // The particles advanced although nothing was drawn and the system is not visible.
    EXPECT_EQ(Render::stats().drawCalls, 0);
    EXPECT_FALSE(ps->isVisible());
}

} // namespace
