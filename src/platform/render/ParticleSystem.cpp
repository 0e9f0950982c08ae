/*
 * Simulates particles on the CPU and writes them as per-instance data for drawing. lateUpdate
 * drives simulate, which ages, moves and emits particles, then refreshes the bounds and the colour
 * table that drawing reads. play and stop control emission only, and emit adds particles directly.
 * Positions live in the simulation space, world or local, so spawn, simulate and collect each
 * convert where the two differ. collect sorts when blending needs it and appends eight floats per
 * particle to the collector's shared array.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/render/Color.h"
#include "platform/render/Render.h"
#include "platform/render/Render_local.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "platform/util/Noise.h"

#include <algorithm>
#include <cmath>

// Sections: playback, simulation, drawing.

namespace {
constexpr int kColorTableSize = 32;
// A generator shared by the systems that leave randomSeed at 0, so that each starts from a
// different seed. It begins at a fixed value, so the seeds depend only on the order of the calls.
uint32_t nextSeed() {
    static uint32_t n = 0x51ED270Bu;
    n = n * 1664525u + 1013904223u;
    return n;
}
} // namespace

ParticleSystem::ParticleSystem() { castShadows = ShadowMode::Off; }

// --- Playback ---
void ParticleSystem::awake() {
    Renderer::awake();
    if (main.playOnAwake) play();
}

// Seeds once in the system's life, so a replay continues the random sequence instead of repeating
// it. Calling it while already playing does not rewind; after a stop, time and the emission carry
// start from zero.
void ParticleSystem::play() {
    if (!seeded_) {
        random_.setSeed(randomSeed != 0 ? randomSeed : nextSeed());
        seeded_ = true;
    }
    if (!playing_) {
        time_ = 0.0f;
        emitCarry_ = 0.0f;
    }
    playing_ = true;
}

// Without clearing, living particles keep moving and fade out on their own, because simulate ages
// them whether or not the system plays.
void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    if (clearParticles) clear();
}

void ParticleSystem::clear() {
    particles_.clear();
    simBounds_ = Bounds{};
    changes_++;
}

// A system that does not loop stops emitting at its duration but may stay playing until its last
// particle is gone.
bool ParticleSystem::isEmitting() const {
    return playing_ && emission.enabled && (main.looping || time_ < main.duration);
}

// Works on a stopped system too, hence its own seeding. The particle limit still holds: spawn
// drops what does not fit.
void ParticleSystem::emit(int count) {
    if (!seeded_) {
        random_.setSeed(randomSeed != 0 ? randomSeed : nextSeed());
        seeded_ = true;
    }
    const mat4& world = transform().localToWorld();
    quat rot = transform().rotation();
    for (int i = 0; i < count; i++) spawn(world, rot);
    changes_++;
}

// Creates one particle in the shape's frame, then carries it into the simulation space. The random
// draws come from one sequence, so adding or reordering them changes how an effect with a fixed
// seed looks.
void ParticleSystem::spawn(const mat4& world, const quat& worldRotation) {
    // At the limit new particles are refused; old ones are not replaced.
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
    // Position and direction in the shape's frame; the cone opens along +y.
    vec3 pos(0.0f), dir(0.0f, 1.0f, 0.0f);
    if (shape.enabled) {
        if (shape.shape == EmitterShape::Cone) {
            vec2 q = random_.insideUnitCircle();
            // Kept below 90 degrees, where the tangent grows without limit.
            float spread = std::tan(std::clamp(shape.angle, 0.0f, 89.0f) * math::kDeg2Rad);
            pos = vec3(q.x, 0.0f, q.y) * std::max(shape.radius, 0.0f);
            // The same point q sets both place and tilt, so particles fan out from the axis. At 45
            // degrees q = (1, 0) leans the full 45 and q = (0, 0) goes straight up.
            dir = glm::normalize(vec3(q.x * spread, 1.0f, q.y * spread));
        } else {
            // Centred on the emitter, reaching half of boxSize each way. The direction stays +y.
            pos = vec3(random_.value() - 0.5f, random_.value() - 0.5f, random_.value() - 0.5f) * shape.boxSize;
        }
        if (shape.rotation != vec3(0.0f)) {
            quat r = math::euler(shape.rotation);
            pos = r * pos;
            dir = r * dir;
        }
    }
    Particle p;
    // The lower limit keeps age / lifetime from dividing by zero.
    p.lifetime = std::max(main.startLifetime.sample(random_), 1e-3f);
    float speed = main.startSpeed.sample(random_);
    p.size = std::max(main.startSize.sample(random_), 0.0f);
    p.color = color::toLinear(main.startColor.sample(random_));
    p.noiseSeed = random_.value() * 100.0f;
    bool worldSim = main.simulationSpace == SimulationSpace::World;
    if (worldSim) {
        p.position = vec3(world * vec4(pos, 1.0f));
        // Only the rotation applies to the velocity, so the object's scale moves the spawn point
        // but does not change the speed.
        p.velocity = worldRotation * dir * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    p.lifeVelocity = vec3(0.0f);
    // Sampled once per particle and kept for its life. It is converted only when its space differs
    // from the simulation space, so simulate can add it directly.
    if (velocityOverLifetime.enabled) {
        vec3 v(velocityOverLifetime.x.sample(random_), velocityOverLifetime.y.sample(random_),
               velocityOverLifetime.z.sample(random_));
        // Stored in the simulation space.
        if (velocityOverLifetime.worldSpace && !worldSim) v = glm::inverse(worldRotation) * v;
        else if (!velocityOverLifetime.worldSpace && worldSim) v = worldRotation * v;
        p.lifeVelocity = v;
    }
    particles_.push_back(p);
}

void ParticleSystem::lateUpdate(float dt) { simulate(dt); }

// --- Simulation ---
void ParticleSystem::simulate(float dt) {
    if (dt <= 0.0f) return;
    if (!seeded_) {
        random_.setSeed(randomSeed != 0 ? randomSeed : nextSeed());
        seeded_ = true;
    }
    bool worldSim = main.simulationSpace == SimulationSpace::World;
    quat rot = transform().rotation();
    vec3 gravity = Render::settings().gravity * main.gravityModifier;
    // Gravity is given in world space, so a local simulation needs it turned into the object's
    // frame; otherwise a tilted emitter would pull particles sideways.
    if (!worldSim) gravity = glm::inverse(rot) * gravity;
    noiseTime_ += dt * noise.scrollSpeed;

    // Age and retire.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Fills the gap with the last particle instead of shifting the rest. The index stays
            // put so that the moved one is aged too: when A dies in A, B, C, the list becomes C, B
            // and C is next. Order is not kept.
            p = particles_.back();
            particles_.pop_back();
        } else {
            i++;
        }
    }

    // Move: speed and gravity, plus velocity over life and noise which do not accumulate.
    float f = noise.frequency;
    for (Particle& p : particles_) {
        p.velocity += gravity * dt;
        vec3 v = p.velocity;
        if (velocityOverLifetime.enabled) v += p.lifeVelocity;
        if (noise.enabled && noise.strength != 0.0f) {
            vec3 q = p.position * f;
            float s = p.noiseSeed;
            vec3 n(noise::perlin(q.y + s, q.z + noiseTime_) - 0.5f, noise::perlin(q.z + 31.7f + s, q.x - noiseTime_) - 0.5f,
                   noise::perlin(q.x + 67.1f - s, q.y + 12.9f + noiseTime_) - 0.5f);
            // A sample of 0.75 at strength 2 adds (0.75 - 0.5) * 4 = 1 unit per second. It goes
            // into v and not p.velocity, so it sways the path without building up speed.
            v += n * (2.0f * noise.strength);
        }
        p.position += v * dt;
    }

    // Emit.
    if (playing_) {
        if (isEmitting()) {
            // The fraction carries over, so low rates work at any frame rate. At 10 per second and
            // steps of 0.016 s each step adds 0.16; the seventh reaches 1.12, emits one and keeps
            // 0.12.
            emitCarry_ += std::max(emission.rateOverTime, 0.0f) * dt;
            int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            const mat4& world = transform().localToWorld();
            for (int i = 0; i < n; i++) spawn(world, rot);
        }
        time_ += dt;
        // The remainder is kept on wrapping: 5.1 s in a 5 s loop continues at 0.1 s.
        if (main.looping && main.duration > 0.0f) time_ = std::fmod(time_, main.duration);
        else if (!main.looping && time_ >= main.duration && particles_.empty()) playing_ = false;
    }

    // Bounds in the simulation space.
    simBounds_ = Bounds{};
    float big = 0.0f;
    for (const Particle& p : particles_) {
        simBounds_.encapsulate(p.position);
        big = std::max(big, p.size);
    }
    float grow = 1.0f;
    // The largest key stands for the whole curve, and a curve without keys counts as 1. Combined
    // with the largest start size this may overestimate, which is harmless for culling. A size of
    // 0.4 with a top key of 1.5 pads by 0.4 * 1.5 * 0.5 = 0.3.
    if (sizeOverLifetime.enabled) {
        grow = 0.0f;
        for (const vec2& k : sizeOverLifetime.size.keys) grow = std::max(grow, k.y);
        if (sizeOverLifetime.size.keys.empty()) grow = 1.0f;
    }
    simBounds_.expand(big * grow * 0.5f);
    rebuildColorTable();
    changes_++;
}

// Samples the gradient at even steps with both ends included, in linear colour, so currentColor
// need not evaluate it per particle. It is rebuilt each step, so edits to the gradient show after
// the next one.
void ParticleSystem::rebuildColorTable() {
    colorTable_.resize(kColorTableSize);
    for (int i = 0; i < kColorTableSize; i++) {
        float t = static_cast<float>(i) / static_cast<float>(kColorTableSize - 1);
        colorTable_[static_cast<size_t>(i)] =
            colorOverLifetime.enabled ? color::toLinear(colorOverLifetime.color.evaluate(t)) : vec4(1.0f);
    }
}

float ParticleSystem::currentSize(const Particle& p) const {
    float t = p.lifetime > 0.0f ? p.age / p.lifetime : 0.0f;
    return sizeOverLifetime.enabled ? p.size * sizeOverLifetime.size.evaluate(t) : p.size;
}

// The start colour multiplied by the gradient at the particle's relative age. Until the table has
// been built the gradient is evaluated directly.
vec4 ParticleSystem::currentColor(const Particle& p) const {
    if (!colorOverLifetime.enabled) return p.color;
    float t = std::clamp(p.lifetime > 0.0f ? p.age / p.lifetime : 0.0f, 0.0f, 1.0f);
    if (colorTable_.size() != kColorTableSize) return p.color * color::toLinear(colorOverLifetime.color.evaluate(t));
    float x = t * static_cast<float>(kColorTableSize - 1);
    // Stops one short of the last entry so that i + 1 stays in range. At t = 1, x is 31, i is 30
    // and f is 1, which gives exactly the last entry; at t = 0.5, x is 15.5 and blends entries 15
    // and 16 equally.
    int i = std::min(static_cast<int>(x), kColorTableSize - 2);
    float f = x - static_cast<float>(i);
    vec4 c = colorTable_[static_cast<size_t>(i)] * (1.0f - f) + colorTable_[static_cast<size_t>(i) + 1] * f;
    return p.color * c;
}

// --- Drawing ---
Bounds ParticleSystem::computeBounds() {
    // World positions need no transform; applying one would move the box away from the particles.
    if (main.simulationSpace == SimulationSpace::World) return simBounds_;
    return simBounds_.transformed(transform().localToWorld());
}

void ParticleSystem::collect(render_detail::Collector& c) {
    if (c.view.shadowPass || particles_.empty()) return;
    bool local = main.simulationSpace == SimulationSpace::Local;
    const mat4& m = transform().localToWorld();
    Material* mat = material().get();
    // No material is treated like alpha blending. Other blend modes skip the sort and keep the
    // list's order.
    bool sorted = !mat || mat->blendMode() == BlendMode::Alpha;

    // Far particles first when they blend over each other.
    order_.resize(particles_.size());
    vec3 eye = c.view.position, fwd = c.view.forward;
    for (size_t i = 0; i < particles_.size(); i++) {
        vec3 p = local ? vec3(m * vec4(particles_[i].position, 1.0f)) : particles_[i].position;
        // Depth along the view direction, not distance to the eye. order_ holds indexes, so
        // particles_ itself is not rearranged, and its storage is reused between calls.
        order_[i] = {sorted ? glm::dot(p - eye, fwd) : 0.0f, static_cast<int>(i)};
    }
    if (sorted) std::sort(order_.begin(), order_.end(), [](auto& a, auto& b) { return a.first > b.first; });

    // An offset in floats, not in particles, as the array is shared with other items. It is taken
    // before the resize, and the write pointer after it, because growing may move the storage.
    uint32_t first = static_cast<uint32_t>(c.instances.size());
    c.instances.resize(c.instances.size() + particles_.size() * 8);
    float* out = c.instances.data() + first;
    // Particles have one size, so an uneven scale is reduced to its geometric mean: (1, 1, 8) has
    // determinant 8 and gives 2. The absolute value handles mirrored transforms.
    float scale = local ? std::cbrt(std::abs(glm::determinant(mat3(m)))) : 1.0f;
    for (auto& [d, i] : order_) {
        const Particle& p = particles_[static_cast<size_t>(i)];
        vec3 pos = local ? vec3(m * vec4(p.position, 1.0f)) : p.position;
        vec4 col = currentColor(p);
        *out++ = pos.x;
        *out++ = pos.y;
        *out++ = pos.z;
        *out++ = currentSize(p) * scale;
        *out++ = col.x;
        *out++ = col.y;
        *out++ = col.z;
        *out++ = col.w;
    }
    const Bounds& b = bounds();
    render_detail::DrawItem item;
    item.kind = render_detail::ItemKind::Particles;
    item.renderer = this;
    item.material = mat;
    // The positions written above are already in world space, for local simulations too.
    item.model = &render_detail::identity();
    item.block = hasProperties() ? &properties() : nullptr;
    item.receiveShadows = receiveShadows;
    item.lightMask = c.lightMask(b, object().layer());
    item.first = first;
    // Counts particles, while first counts floats: three particles take 24 floats.
    item.count = static_cast<uint32_t>(particles_.size());
    item.distance = glm::length(b.center - eye);
    c.add(item, sortingOrder);
}
