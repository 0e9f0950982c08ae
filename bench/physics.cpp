// Physics queries and character moves on a world-sized scene: a 257 × 257 heightfield (400 m across) with
// 400 box and capsule colliders. Each benchmark reports the time per query or per move; the bare-terrain
// ray run is the baseline that shows what the colliders add.
#include "platform/physics/Physics.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

// 257 samples per side bound 256 cells, so one cell is 400 / 256 = 1.5625 m wide.
constexpr int kSamples = 257;
constexpr float kSize = 400.0f;
constexpr float kDt = 1.0f / 60.0f;

// Both the heightfield samples and the starting heights of props, rays, soldiers and debris come
// from this one formula, so they agree without querying physics. The two waves add up to at most 6
// + 2.5 = 8.5 m above or below zero.
float terrainHeight(float x, float z) {
    return 6.0f * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 2.5f * std::sin(x * 0.11f + z * 0.07f);
}

// The world centred on the origin; with `props`, 200 boxes and 200 capsules standing on it.
void buildWorld(bool props) {
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count, so each call starts from an empty world; otherwise the props of earlier
    // calls would pile up.
    Scene::reset();
    Physics::reset();
    Physics::setGravity(Physics::kDefaultGravity);
    float cell = kSize / (kSamples - 1);
    std::vector<float> heights(kSamples * kSamples);
    // Rows run along z and columns along x, stored at j * 257 + i. Column 0 is sampled at x =
    // -200, column 128 at x = 0 and column 256 at x = 200.
    for (int j = 0; j < kSamples; j++)
        for (int i = 0; i < kSamples; i++)
            heights[j * kSamples + i] = terrainHeight(i * cell - kSize / 2, j * cell - kSize / 2);
    Object& terrain = Scene::create("terrain");
    // Sample (0, 0) was computed for x = z = -200, so the object has to sit at that corner for the
    // collider to line up with terrainHeight.
    terrain.transform().setPosition({-kSize / 2, 0, -kSize / 2});
    terrain.add<HeightfieldCollider>().setHeights(kSamples, kSamples, heights, {cell, cell});
    if (!props) return;
    // The fixed seed gives the same props on each call, which keeps runs comparable.
    std::mt19937 rng(1977);
    std::uniform_real_distribution<float> across(-kSize / 2 + 5, kSize / 2 - 5), size(0.5f, 3.0f), turn(0, 360);
    for (int i = 0; i < 400; i++) {
        float x = across(rng), z = across(rng);
        Object& o = Scene::create(i % 2 ? "crate" : "trunk");
        if (i % 2) {
            // Braces evaluate the three draws from left to right, so the box sizes follow the seed
            // in a fixed order.
            vec3 s{size(rng), size(rng), size(rng)};
            // Position is the box's centre, hence the lift by half its height: a box 2 m tall is
            // placed 1 m above the terrain height at its centre.
            o.transform().setPositionAndRotation({x, terrainHeight(x, z) + s.y * 0.5f, z},
                                                 math::euler(0, turn(rng), 0));
            o.add<BoxCollider>(s);
        } else {
            // size gives 0.5 to 3, so trunks are 1 to 6 m tall with a radius of 0.1 to 0.6 m.
            float h = 2.0f * size(rng);
            o.transform().setPosition({x, terrainHeight(x, z) + h * 0.5f, z});
            o.add<CapsuleCollider>(0.2f * size(rng), h);
        }
    }
    // The ray and sphere benchmarks make no Physics::step, so the transforms set above are handed
    // over here, before their first query.
    Physics::syncTransforms();
}

struct Ray {
    vec3 origin;
    vec3 direction;
};

// Shots as players fire them: from eye height, mostly level, now and then down at the ground.
std::vector<Ray> makeRays(size_t n) {
    // A generator of its own, apart from the one that places the props, gives the bare and the
    // furnished world identical rays; the difference in time is then down to the colliders.
    std::mt19937 rng(48);
    std::uniform_real_distribution<float> across(-kSize / 2 + 10, kSize / 2 - 10), yaw(0, 360), pitch(-25, 8);
    std::vector<Ray> rays(n);
    for (Ray& r : rays) {
        float x = across(rng), z = across(rng);
        r.origin = {x, terrainHeight(x, z) + 1.6f, z};
        // The pitch is negated: a draw of -25 becomes a rotation of 25 degrees about x, and a draw
        // of 8 becomes -8.
        r.direction = math::euler(-pitch(rng), yaw(rng), 0) * math::kForward;
    }
    return rays;
}

void raycasts(benchmark::State& state, bool props) {
    buildWorld(props);
    std::vector<Ray> rays = makeRays(10000);
    // Hits add up over all iterations, so the share below divides by rays times iterations.
    size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays) {
            Hit hit;
            hits += Physics::raycast(r.origin, r.direction, 200.0f, hit) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / (rays.size() * state.iterations());
    // The two flags turn the count into time divided by (rays × iterations): an iteration of 5 ms
    // over 10,000 rays reads as 0.5 µs per ray.
    state.counters["per_ray"] = benchmark::Counter(
        static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Raycast10000_BareTerrain(benchmark::State& state) {
    raycasts(state, false);
}
void BM_Raycast10000(benchmark::State& state) {
    raycasts(state, true);
}

void BM_SphereCast1000(benchmark::State& state) {
    buildWorld(true);
    // With the same seed, these are the first 1,000 rays of the raycast runs.
    std::vector<Ray> rays = makeRays(1000);
    size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays) {
            Hit hit;
            hits += Physics::sphereCast(r.origin, 0.22f, r.direction, 60.0f, hit) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / (rays.size() * state.iterations());
    state.counters["per_sweep"] = benchmark::Counter(
        static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 40 soldiers walking and sprinting in changing directions across the terrain and the props for 600
// steps. Only the moves are timed.
void BM_CharacterMove40x600(benchmark::State& state) {
    buildWorld(true);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-150, 150), yaw(0, 360);
    std::vector<CharacterController*> soldiers;
    for (int i = 0; i < 40; i++) {
        float x = across(rng), z = across(rng);
        Object& o = Scene::create("soldier");
        o.setLayer(8);
        o.transform().setPosition({x, terrainHeight(x, z) + 0.5f, z});
        CharacterController& cc = o.add<CharacterController>();
        cc.setHeight(1.8f);
        cc.setRadius(0.4f);
        // Half of the 1.8 m height, so the capsule's lower end is at the object's own position.
        cc.setCenter({0, 0.9f, 0});
        cc.slopeLimit = 50.0f;
        cc.stepOffset = 0.5f;
        soldiers.push_back(&cc);
    }
    // Fall speeds and positions carry over between iterations: the world is built once, and a
    // later iteration goes on from where the last one ended.
    std::vector<float> velY(soldiers.size(), 0.0f);
    std::vector<vec3> heading(soldiers.size());
    long moves = 0;
    for (auto _ : state) {
        double seconds = 0.0;
        for (int step = 0; step < 600; step++) {
            // Headings change every 90 steps (1.5 s), outside the clock. Steps 0, 180, 360 and 540
            // pick 3 m/s, and steps 90, 270 and 450 pick 6.9 m/s.
            if (step % 90 == 0)
                for (vec3& h : heading) h = math::euler(0, yaw(rng), 0) * math::kForward * (step % 180 ? 6.9f : 3.0f);
            Time::advance(kDt);
            auto t0 = std::chrono::steady_clock::now();
            for (size_t i = 0; i < soldiers.size(); i++) {
                CharacterController& cc = *soldiers[i];
                // A grounded soldier keeps a small downward speed instead of zero, so the move
                // goes on pressing it to the ground on a descent. With this step's gravity it is
                // -2 - 0.1635 = -2.1635 m/s, about 3.6 cm per step.
                if (cc.isGrounded()) velY[i] = -2.0f;
                velY[i] -= 9.81f * kDt;
                cc.move(vec3(heading[i].x, velY[i], heading[i].z) * kDt);
            }
            // The clock stops before Physics::step, which keeps the simulation's cost out of the
            // figure.
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            moves += static_cast<long>(soldiers.size());
            Physics::step(kDt);
        }
        // This time counts only because the benchmark is registered with UseManualTime; the two
        // must stay together.
        state.SetIterationTime(seconds);
    }
    // 40 soldiers × 600 steps make 24,000 moves per iteration, so this must change with either
    // number.
    state.counters["per_move"] =
        benchmark::Counter(40.0 * 600.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(moves);
}

// One frame's step of the same world with 40 pieces of debris tumbling on it: the cost of syncing 400
// static colliders and simulating the bodies.
void BM_Step400Colliders40Bodies(benchmark::State& state) {
    buildWorld(true);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(-20, 20), unit(-1, 1);
    std::vector<RigidBody*> debris;
    for (int i = 0; i < 40; i++) {
        float x = across(rng), z = across(rng);
        Object& o = Scene::create("debris");
        o.transform().setPosition({x, terrainHeight(x, z) + 2.0f, z});
        o.add<BoxCollider>(vec3(0.5f, 0.12f, 0.3f));
        debris.push_back(&o.add<RigidBody>(0.6f));
    }
    int frame = 0;
    for (auto _ : state) {
        // Every few seconds the debris is thrown up again so that it never settles into sleep.
        if (frame++ % 180 == 0)
            for (RigidBody* rb : debris) rb->addForce(vec3(unit(rng), 6.0f, unit(rng)), ForceMode::VelocityChange);
        Time::advance(kDt);
        Physics::step(kDt);
    }
}

} // namespace

BENCHMARK(BM_Step400Colliders40Bodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raycast10000_BareTerrain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raycast10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereCast1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CharacterMove40x600)->UseManualTime()->Unit(benchmark::kMillisecond);
