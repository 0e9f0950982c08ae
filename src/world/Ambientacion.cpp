// Sections: relief, free points and vegetation, builders, weather, culling and particle material.
#include "world/Ambientacion.h"

#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Camera.h"
#include "platform/render/LodGroup.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Noise.h"
#include "platform/util/Random.h"
#include "world/Bioma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Cubic ease from 0 to 1 whose slope is zero at both ends, so terrain blended with it shows no
// crease where the blend begins or ends. Input outside 0..1 is clamped; 0.25 gives 0.0625 × 2.5 =
// 0.156.
float suave(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Centre and bowl radius in metres. The raised rim lies outside R, up to 1.35 R.
struct Crater {
    float x = 0.0f, z = 0.0f, R = 1.0f;
};

// A child part of a scenery builder, placed in its parent's frame.
Object& parte(Object& padre, int tipo, vec3 local, vec3 escala, quat giro, const std::shared_ptr<Material>& mat) {
    // Made without a collider: a builder that needs one puts a single simple shape on the parent
    // instead. The position and rotation set below are local, so they turn with the parent.
    Object& o = Mundo::Pieza(tipo, vec3(0.0f), escala, mat, false);
    o.transform().setParent(&padre.transform(), false);
    o.transform().setLocalPosition(local);
    o.transform().setLocalRotation(giro);
    return o;
}

} // namespace

// --- Relief ---

void Ambientacion::Relieve(const Bioma& b, float* alturas, int n, float tam) {
    const bool desierto = b.Id == Bioma::Desierto().Id;
    const bool artico = b.Id == Bioma::Artico().Id;
    const bool luna = b.Id == Bioma::Luna().Id;
    // At least two samples per side are needed, because the spacing divides by n - 1.
    if (!(desierto || artico || luna) || !alturas || n < 2) return;

    // The craters come first from their own generator, three draws each.
    std::vector<Crater> crateres;
    if (luna) {
        // Seeding from the biome gives the same craters on each build of the same world.
        Random r(static_cast<uint32_t>(b.Semilla));
        for (int k = 0; k < 26; k++) {
            float u1 = r.value(), u2 = r.value(), u3 = r.value();
            float ang = 2.0f * math::kPi * u1;
            // The distance is uniform between 35 m and 0.42 tam, so craters sit closer together
            // near the middle. With tam = 400 the range is 35 to 168 m. It assumes tam is above
            // about 84 m; below that the two ends swap.
            float d = 35.0f + (0.42f * tam - 35.0f) * u2;
            crateres.push_back({d * std::cos(ang), d * std::sin(ang), 5.0f + 13.0f * u3});
        }
    }

    const float m = static_cast<float>(n - 1);
    // Rows run along z and columns along x, from -tam/2 to +tam/2 with both edges included.
    // Mundo::Altura reads the grid with the same layout, so the two must change together.
    for (int i = 0; i < n; i++) {
        const float z = (static_cast<float>(i) / m - 0.5f) * tam;
        for (int j = 0; j < n; j++) {
            const float x = (static_cast<float>(j) / m - 0.5f) * tam;
            // No change within 30 m of the centre, the full change beyond 60 m.
            const float w = suave((std::sqrt(x * x + z * z) - 30.0f) / 30.0f);
            if (w <= 0.0f) continue;
            float o = 0.0f;
            if (desierto) {
                // Distance along the unit direction (0.8, 0.6) in x and z; the dune crests run
                // across it.
                float q = 0.6f * z + 0.8f * x;
                // The absolute value gives two crests per sine period, about 70 m apart, and keeps
                // the base non-negative, since a fractional power of a negative number is NaN. The
                // exponent 1.6 rounds the troughs, and the noise in the phase bends the crest
                // lines. The dunes add 0 to 3.2 m, and the second term lays ripples about 7 m long
                // over them.
                o = 3.2f * std::pow(std::abs(std::sin(0.045f * q + 3.0f * noise::perlin(0.01f * x, 0.01f * z))), 1.6f) +
                    0.08f * std::sin(0.9f * q);
            } else if (artico) {
                o = 1.6f * (noise::perlin(0.03f * x + 5.0f, 0.03f * z + 9.0f) - 0.5f);
            } else {
                // Overlapping craters add up. Bowl and rim are both zero at d = 1, and the rim
                // returns to zero at 1.35, so the ground has no step. For R = 10 the centre sinks
                // 3.2 m and the rim peaks 1.2 m up at d = 1.175.
                for (const Crater& c : crateres) {
                    float dx = x - c.x, dz = z - c.z;
                    float d = std::sqrt(dx * dx + dz * dz) / c.R;
                    if (d < 1.0f)
                        o += -0.32f * c.R * (1.0f - d * d); // the bowl
                    else if (d < 1.35f)
                        o += 0.12f * c.R * std::sin(math::kPi * (d - 1.0f) / 0.35f); // the rim
                }
            }
            // Added to the generated height, not written over it, so a second call on the same
            // grid would double the relief.
            alturas[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)] += w * o;
        }
    }
}

// --- Free points and vegetation ---

vec3 Ambientacion::PuntoLibre(const Mundo& m, Random& r, float centro) {
    // Rejected tries also consume draws, so the river's course influences everything drawn
    // afterwards from r. The result is still repeatable for the same seed and world.
    for (int k = 0; k < 20; k++) {
        float u1 = r.value(), u2 = r.value();
        float ang = 2.0f * math::kPi * u1;
        // Needs a limit above centro + 6. With a limit of 150 and centro = 26, the distance runs
        // from 26 to 144 m.
        float d = centro + (m.Limite() - centro - 6.0f) * u2;
        float x = d * std::cos(ang), z = d * std::sin(ang);
        // DistRio measures along x from the river's line at this z, whether or not the biome draws
        // a river, so the desert keeps that strip clear too.
        if (m.DistRio(x, z) > 11.0f) return m.Suelo(x, z);
    }
    return m.Suelo(0.0f, 0.8f * m.Limite());
}

// Needs the limit and the finished height grid in m, which is why Construir calls it after the
// relief. The new objects are left at the top of the scene, and Construir later gathers them under
// the world root.
void Ambientacion::Vegetacion(Mundo& m, const Bioma& b) {
    // The offset gives the plants a different sequence from the craters' seed. Positions, sizes
    // and shapes share this one generator, so adding or removing a draw moves every plant that
    // follows.
    Random r(static_cast<uint32_t>(b.Semilla + 3));
    if (b.Id == Bioma::Desierto().Id) {
        auto cactus = Paleta::Opaco(vec4(0.28f, 0.42f, 0.22f, 1.0f), 0.0f, 0.25f);
        auto seco = Paleta::Opaco(vec4(0.48f, 0.4f, 0.26f, 1.0f), 0.0f, 0.15f);
        for (int k = 0; k < 70; k++) {
            vec3 p = PuntoLibre(m, r, 26.0f);
            float a = r.value(), bb = r.value();
            // About 55% cacti, scaled 0.8 to 1.6; the rest are shrubs, scaled 0.6 to 1.3.
            if (a < 0.55f) {
                float giro = r.value() * 360.0f;
                Cactus(p, 0.8f + 0.8f * bb, giro, cactus);
            } else {
                Matorral(p, 0.6f + 0.7f * bb, seco, r);
            }
        }
    } else if (b.Id == Bioma::Quemada().Id) {
        auto carbon = Paleta::Opaco(vec4(0.07f, 0.06f, 0.055f, 1.0f), 0.0f, 0.1f);
        for (int k = 0; k < 55; k++) {
            vec3 p = PuntoLibre(m, r, 24.0f);
            // Size and turn are drawn in separate statements because C++ does not fix the order in
            // which function arguments are evaluated.
            float e = 0.8f + 0.7f * r.value();
            float giro = r.value() * 360.0f;
            ArbolCalcinado(p, e, giro, carbon, r);
            // Smoke rises from k = 0, 9, 18 up to 54, which makes seven columns for 55 trees.
            if (k % 9 == 0) Humo(p + vec3(0.0f, 0.5f, 0.0f));
        }
    }
}

// --- Builders ---

Object& Ambientacion::Cactus(vec3 p, float e, float giro, const std::shared_ptr<Material>& mat) {
    // The root keeps scale 1 and e multiplies the offsets and sizes, so the plant grows from its
    // base at p. The collider lives on the root and therefore needs e as well.
    Object& c = Scene::create("Cactus");
    c.transform().setPositionAndRotation(p, math::euler(0.0f, giro, 0.0f));
    const quat recto(1.0f, 0.0f, 0.0f, 0.0f);
    const quat tumbado = math::euler(0.0f, 0.0f, 90.0f);
    parte(c, Mundo::Capsula, e * vec3(0.0f, 1.6f, 0.0f), e * vec3(0.45f, 1.6f, 0.45f), recto, mat);
    parte(c, Mundo::Capsula, e * vec3(0.45f, 1.7f, 0.0f), e * vec3(0.3f, 0.45f, 0.3f), tumbado, mat);
    parte(c, Mundo::Capsula, e * vec3(0.62f, 2.15f, 0.0f), e * vec3(0.3f, 0.5f, 0.3f), recto, mat);
    parte(c, Mundo::Capsula, e * vec3(-0.4f, 2.2f, 0.0f), e * vec3(0.28f, 0.38f, 0.28f), tumbado, mat);
    parte(c, Mundo::Capsula, e * vec3(-0.55f, 2.6f, 0.0f), e * vec3(0.28f, 0.42f, 0.28f), recto, mat);
    // One upright capsule stands in for the trunk; the arms do not collide.
    c.add<CapsuleCollider>(0.3f * e, 3.4f * e, vec3(0.0f, 1.6f * e, 0.0f));
    Lod(c, 0.012f);
    return c;
}

// Has no collider, so it does not block movement. It takes 14 draws from r, two tilts per stick.
Object& Ambientacion::Matorral(vec3 p, float e, const std::shared_ptr<Material>& mat, Random& r) {
    Object& m = Scene::create("Matorral");
    m.transform().setPosition(p);
    for (int i = 0; i < 7; i++) {
        float u = r.value(), v = r.value();
        // Seven steps of 51 degrees make 357, nearly a full turn, so the sticks fan out evenly
        // before the random tilt of up to 35 degrees on two axes.
        parte(m, Mundo::Cilindro, vec3(0.0f, 0.3f * e, 0.0f), vec3(0.05f * e, 0.4f * e, 0.05f * e),
              math::euler(70.0f * u - 35.0f, 51.0f * static_cast<float>(i), 70.0f * v - 35.0f), mat);
    }
    Lod(m, 0.02f);
    return m;
}

// Takes six draws from r: two for the trunk's lean of up to 4 degrees on two axes, then one per
// branch.
Object& Ambientacion::ArbolCalcinado(vec3 p, float e, float giro, const std::shared_ptr<Material>& mat, Random& r) {
    Object& a = Scene::create("ArbolCalcinado");
    a.transform().setPositionAndRotation(p, math::euler(0.0f, giro, 0.0f));
    float u = r.value(), v = r.value();
    parte(a, Mundo::Cilindro, vec3(0.0f, 3.2f * e, 0.0f), vec3(0.32f * e, 3.2f * e, 0.32f * e),
          math::euler(8.0f * u - 4.0f, 0.0f, 8.0f * v - 4.0f), mat);
    // Branches leave at 3.4, 4.2, 5.0 and 5.8 times e, below the trunk's top at 6.4 e. Steps of 95
    // degrees instead of 90 keep them from forming an exact cross.
    for (int i = 0; i < 4; i++) {
        quat g = math::euler(50.0f + 25.0f * r.value(), 95.0f * static_cast<float>(i), 0.0f);
        // Each branch starts at the trunk and reaches out along its own up axis.
        vec3 base(0.0f, (3.4f + 0.8f * static_cast<float>(i)) * e, 0.0f);
        parte(a, Mundo::Cilindro, base + g * vec3(0.0f, 0.85f * e, 0.0f), vec3(0.11f * e, 0.9f * e, 0.11f * e), g, mat);
    }
    // Stays upright on the root and ignores the trunk's small lean.
    a.add<CapsuleCollider>(0.3f * e, 6.4f * e, vec3(0.0f, 3.2f * e, 0.0f));
    Lod(a, 0.01f);
    return a;
}

Object& Ambientacion::Humo(vec3 p) {
    Object& h = Scene::create("Humo");
    h.transform().setPosition(p);
    ParticleSystem& ps = h.add<ParticleSystem>();
    ps.main.startLifetime = 9.0f;
    ps.main.startSpeed = 1.6f;
    ps.main.startSize = MinMax::between(3.0f, 6.0f);
    ps.main.startColor = MinMaxColor(vec4(0.12f, 0.11f, 0.1f, 0.45f));
    ps.main.maxParticles = 60;
    ps.main.simulationSpace = SimulationSpace::World;
    // Five puffs a second living 9 s make about 45 at once, under the cap of 60; raising either
    // value much needs a higher cap.
    ps.emission.rateOverTime = 5.0f;
    ps.shape.shape = EmitterShape::Cone;
    ps.shape.angle = 12.0f;
    ps.shape.radius = 0.6f;
    ps.colorOverLifetime.enabled = true;
    ps.colorOverLifetime.color.colorKeys = {{0.0f, vec3(0.2f, 0.17f, 0.15f)}, {1.0f, vec3(0.35f, 0.33f, 0.32f)}};
    // Alpha is zero at birth and at death, so puffs neither pop in nor cut off; the peak comes at
    // 15% of life, about 1.35 s.
    ps.colorOverLifetime.color.alphaKeys = {{0.0f, 0.0f}, {0.15f, 0.5f}, {1.0f, 0.0f}};
    ps.sizeOverLifetime.enabled = true;
    ps.sizeOverLifetime.size = Curve::linear(0.6f, 2.2f);
    ps.castShadows = ShadowMode::Off;
    ps.setMaterial(MaterialParticula());
    return h;
}

// --- Weather ---

void Ambientacion::Clima(const Bioma& b) {
    // Construir creates the weather after gathering its objects under the world root, so removing
    // that root does not take the weather along; it has to be removed here. Switching it off first
    // hides it at once, before the scene frees it.
    if (Object* viejo = clima.get()) {
        viejo->setActive(false);
        Scene::destroy(*viejo);
    }
    clima.reset();
    // Comes after the removal, so going to the moon still clears the previous world's weather and
    // leaves ClimaActual null.
    if (b.Id == Bioma::Luna().Id) return;

    // One row of emitter settings per biome: alto is the height above the camera, caja the
    // emission box, and vx, vy, vz are minimum and maximum world speeds. Rate times life must fit
    // under max: snow 200 × 9 = 1800 fills it exactly, dust 70 × 4 = 280 of 300, ash 90 × 8 = 720
    // of 900, pollen 22 × 10 = 220 of 250.
    struct Tabla {
        float alto;
        vec3 caja;
        float vida, tamMin, tamMax;
        vec4 colorA, colorB;
        int max;
        float ritmo;
        vec2 vx, vy, vz;
        float gravedad;
    };
    Tabla t{};
    if (b.Id == Bioma::Artico().Id) // snow storm
        t = {14.0f,  {60, 1, 60},  9.0f,           0.06f,        0.16f, {1, 1, 1, 0.9f}, {1, 1, 1, 0.9f}, 1800,
             200.0f, {1.6f, 3.0f}, {-2.2f, -1.4f}, {0.5f, 1.2f}, 0.05f};
    else if (b.Id == Bioma::Desierto().Id) // blowing dust
        t = {0.6f,
             {60, 2, 60},
             4.0f,
             0.8f,
             2.4f,
             {0.86f, 0.74f, 0.52f, 0.18f},
             {0.86f, 0.74f, 0.52f, 0.18f},
             300,
             70.0f,
             {5.0f, 9.0f},
             {0.0f, 0.4f},
             {2.0f, 4.0f},
             0.0f};
    else if (b.Id == Bioma::Quemada().Id) // ash and embers
        t = {8.0f,
             {60, 1, 60},
             8.0f,
             0.05f,
             0.14f,
             {0.3f, 0.28f, 0.27f, 0.8f},
             {1.0f, 0.45f, 0.1f, 0.9f},
             900,
             90.0f,
             {-0.5f, 1.5f},
             {-0.6f, 0.4f},
             {-0.5f, 1.0f},
             0.0f};
    else // pollen over the valley
        t = {3.0f,
             {40, 4, 40},
             10.0f,
             0.03f,
             0.07f,
             {1, 0.98f, 0.85f, 0.75f},
             {1, 0.98f, 0.85f, 0.75f},
             250,
             22.0f,
             {0.2f, 0.7f},
             {-0.1f, 0.2f},
             {-0.2f, 0.4f},
             0.0f};

    // The object's height when it starts following is its offset above the camera.
    Object& o = Scene::create("Clima");
    vec3 base(0.0f);
    if (Camera* cam = Camera::main()) base = cam->transform().position();
    // The camera's height is left out on purpose, because SeguirCamara::start reads this y as the
    // offset. With the camera at 20 and alto 14, adding it would make the offset 34 and put the
    // emitter at 54.
    o.transform().setPosition(vec3(base.x, t.alto, base.z));
    ParticleSystem& ps = o.add<ParticleSystem>();
    ps.main.startLifetime = t.vida;
    // No launch speed: the drift comes from the velocity ranges, noise and gravity set below.
    ps.main.startSpeed = 0.0f;
    ps.main.startSize = MinMax::between(t.tamMin, t.tamMax);
    ps.main.startColor = t.colorA == t.colorB ? MinMaxColor(t.colorA) : MinMaxColor::between(t.colorA, t.colorB);
    ps.main.maxParticles = t.max;
    ps.main.gravityModifier = t.gravedad;
    // Particles already in the air stay put in the world while the emitter follows the camera; in
    // local space they would be dragged along with the player.
    ps.main.simulationSpace = SimulationSpace::World;
    ps.emission.rateOverTime = t.ritmo;
    ps.shape.shape = EmitterShape::Box;
    ps.shape.boxSize = t.caja;
    ps.noise.enabled = true;
    ps.noise.strength = 0.6f;
    ps.noise.frequency = 0.3f;
    ps.velocityOverLifetime.enabled = true;
    ps.velocityOverLifetime.worldSpace = true;
    ps.velocityOverLifetime.x = MinMax::between(t.vx.x, t.vx.y);
    ps.velocityOverLifetime.y = MinMax::between(t.vy.x, t.vy.y);
    ps.velocityOverLifetime.z = MinMax::between(t.vz.x, t.vz.y);
    ps.castShadows = ShadowMode::Off;
    ps.receiveShadows = false;
    ps.setMaterial(MaterialParticula());
    o.add<SeguirCamara>();
    clima = &o;
}

void Ambientacion::SeguirCamara::start() {
    alto = transform().position().y;
}

void Ambientacion::SeguirCamara::lateUpdate(float) {
    Camera* cam = Camera::main();
    // Without a main camera the emitter stays where it last was.
    if (!cam) return;
    // Copies position but not rotation, so the emission box stays level when the camera turns.
    transform().setPosition(cam->transform().position() + vec3(0.0f, alto, 0.0f));
}

// --- Culling and particle material ---

void Ambientacion::Lod(Object& go, float fraccion) {
    // A repeated call changes the threshold of the existing group instead of adding a second one.
    if (LodGroup* l = go.get<LodGroup>()) {
        l->cullFraction = fraccion;
        return;
    }
    go.add<LodGroup>(fraccion);
}

std::shared_ptr<Material> Ambientacion::MaterialParticula() {
    // Smoke and weather hold this same material, so changing its settings affects both.
    if (particula) return particula;
    constexpr int lado = 32;
    // Colour stays at 255 throughout and the loop writes alpha alone, so filtering at the faded
    // edge cannot pull in dark pixels.
    std::vector<uint8_t> px(static_cast<size_t>(lado * lado * 4), 255);
    for (int y = 0; y < lado; y++) {
        for (int x = 0; x < lado; x++) {
            float dx = static_cast<float>(x) + 0.5f - 16.0f, dy = static_cast<float>(y) + 0.5f - 16.0f;
            // Alpha falls to zero 16 pixels from the centre. The clamp is for the corners, which
            // lie about 21.9 away and would go negative. Squaring softens the edge: 8 pixels out,
            // a = 0.5 gives 0.25 and a byte of 64.
            float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy) / 16.0f, 0.0f, 1.0f);
            px[static_cast<size_t>((y * lado + x) * 4 + 3)] = static_cast<uint8_t>(std::lround(a * a * 255.0f));
        }
    }
    Texture::Options op;
    op.wrap = TextureWrap::Clamp;
    op.filter = TextureFilter::Bilinear;
    auto tex = Texture::fromPixels(lado, lado, px.data(), op);
    tex->name = "punto";
    particula = Material::create(ShaderKind::Particle, "Particula");
    particula->setMainTexture(tex);
    particula->setFloat("_Blend", 0.0f);
    return particula;
}
