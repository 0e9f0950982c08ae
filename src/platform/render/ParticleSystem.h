// A CPU particle system drawn as camera-facing billboards with its material (usually Particle). It emits
// over time from a cone or a box, moves particles by speed, gravity, noise and velocity over life, and
// changes their colour and size over life. It simulates in lateUpdate, with or without a GL context.
//
// The shape opens along the emitter's local +y (up); shape.rotation turns it (Euler degrees).
#pragma once

#include "platform/render/Curves.h"
#include "platform/render/Renderer.h"
#include "platform/util/Random.h"

#include <span>
#include <vector>

enum class SimulationSpace { Local, World };
enum class EmitterShape { Cone, Box };

class ParticleSystem : public Renderer {
public:
    struct Particle {
        vec3 position;     // world or local, by the simulation space
        vec3 velocity;     // from speed and gravity
        vec3 lifeVelocity; // velocity over lifetime, drawn at birth (in the simulation space)
        float age = 0.0f;
        float lifetime = 1.0f;
        float size = 1.0f;
        vec4 color{1.0f}; // linear
        float noiseSeed = 0.0f;
    };

    struct MainModule {
        float duration = 5.0f; // seconds of emission per cycle
        bool looping = true;
        bool playOnAwake = true;
        MinMax startLifetime = 5.0f;
        MinMax startSpeed = 5.0f;
        MinMax startSize = 1.0f;
        MinMaxColor startColor;
        float gravityModifier = 0.0f; // times Render::settings().gravity
        SimulationSpace simulationSpace = SimulationSpace::Local;
        int maxParticles = 1000;
    } main;
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f; // particles per second
    } emission;
    struct ShapeModule {
        bool enabled = true;
        EmitterShape shape = EmitterShape::Cone;
        float angle = 25.0f; // cone: degrees from the axis at the rim
        float radius = 1.0f; // cone: base radius
        vec3 boxSize{1.0f};  // box: full size
        vec3 rotation{0.0f}; // Euler degrees relative to the object
    } shape;
    struct NoiseModule {
        bool enabled = false;
        float strength = 1.0f;  // metres per second of wander
        float frequency = 0.5f; // per metre
        float scrollSpeed = 0.0f;
    } noise;
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        bool worldSpace = true;
        MinMax x, y, z; // drawn once per particle
    } velocityOverLifetime;
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Gradient color; // multiplies the start colour
    } colorOverLifetime;
    struct SizeOverLifetimeModule {
        bool enabled = false;
        Curve size = Curve::constant(1.0f); // multiplies the start size
    } sizeOverLifetime;
    uint32_t randomSeed = 0; // 0: a different sequence per system

    ParticleSystem();

    void play();
    void stop(bool clearParticles = false); // stops emitting; live particles finish unless cleared
    void clear();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    void emit(int count); // at once, within maxParticles
    // Advances by dt; lateUpdate calls it with the frame time.
    void simulate(float dt);
    int particleCount() const { return static_cast<int>(particles_.size()); }
    std::span<const Particle> particles() const { return particles_; }
    // A particle's size and linear colour now, with the over-life modules applied.
    float currentSize(const Particle& p) const;
    vec4 currentColor(const Particle& p) const;

protected:
    void awake() override;
    void lateUpdate(float dt) override;
    Bounds computeBounds() override;
    uint64_t boundsKey() const override { return changes_; }
    void collect(render_detail::Collector& c) override;

private:
    void spawn(const mat4& world, const quat& worldRotation);
    void rebuildColorTable();

    std::vector<Particle> particles_;
    Random random_;
    bool seeded_ = false;
    bool playing_ = false;
    float time_ = 0.0f;        // seconds into the current cycle
    float emitCarry_ = 0.0f;   // fractional particles owed
    float noiseTime_ = 0.0f;
    Bounds simBounds_;         // in the simulation space
    uint64_t changes_ = 0;
    std::vector<vec4> colorTable_; // colour over life in linear light, sampled evenly
    std::vector<std::pair<float, int>> order_; // per-camera sort scratch
};
