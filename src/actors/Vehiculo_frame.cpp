// The vehicle's frame: placing the body on the terrain, following the server's reports when somebody else
// (or nobody) drives it, the smoke and fire of its damage, the engine sound and the spinning wheels.
#include "actors/Vehiculo.h"

#include "audio/Sonidos.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "player/Desvanecer.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>

namespace {

// Shortest signed difference b - a in degrees.
float Diferencia(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

constexpr vec4 HumoClaro{0.55f, 0.55f, 0.55f, 0.45f};
constexpr vec4 HumoOscuro{0.08f, 0.08f, 0.08f, 0.6f};
constexpr vec4 Fuego{1.0f, 0.5f, 0.12f, 0.85f};

// A glowing sphere with its own copy of the material, growing and fading away.
void Bocanada(vec3 p, float diametro, vec4 c, float tamano, float dura) {
    Object& o = Mundo::Pieza(Mundo::Esfera, p, vec3(diametro), Paleta::Brillo(c, true), false);
    o.setName("Humo");
    if (auto* r = o.get<MeshRenderer>()) {
        r->castShadows = ShadowMode::Off;
        r->receiveShadows = false;
    }
    o.add<Desvanecer>().Iniciar(dura, true, tamano);
}

} // namespace

// --- Placing on the terrain ---

void Vehiculo::Poner(vec3 pos, float yaw) {
    Yaw = yaw;
    Mundo* mundo = Mundo::I;
    Transform& t = transform();
    quat rumbo = math::euler(0.0f, yaw, 0.0f);
    // 1. Without a world the body stands where it is told.
    if (!mundo) {
        t.setPositionAndRotation(pos, rumbo);
        return;
    }

    // 2. The terrain under the four sides gives pitch and roll.
    vec3 frente = rumbo * math::kForward, derecha = rumbo * math::kRight;
    auto altura = [&](vec3 q) { return mundo->Altura(q.x, q.z); };
    float delante = altura(pos + frente * (0.38f * Tamano.z)), detras = altura(pos - frente * (0.38f * Tamano.z));
    float dcha = altura(pos + derecha * (0.4f * Tamano.x)), izda = altura(pos - derecha * (0.4f * Tamano.x));
    float pitch = -std::atan2(delante - detras, 0.76f * Tamano.z) * math::kRad2Deg;
    // The roll is applied negated about z (so the steering lean goes to the outside of the turn): a higher
    // right side is a negative roll, or the body would lean into the hill with its uphill wheels buried.
    float rollTerreno = -std::atan2(dcha - izda, 0.8f * Tamano.x) * math::kRad2Deg;
    float roll = rollTerreno + Inclinacion;

    // 3. Height: on the ground unless well above it (airborne). Where the ground bulges under a corner (a
    //    saddle, the foot of a slope) the body rises until that corner's wheel is on it rather than in it.
    float g = std::max(altura(pos), (delante + detras + dcha + izda) * 0.25f);
    float subeF = (delante - detras) / (0.76f * Tamano.z), subeR = (dcha - izda) / (0.8f * Tamano.x);
    for (float zf : {-0.4f, 0.4f})
        for (float xr : {-0.42f, 0.42f}) {
            float z = zf * Tamano.z, x = xr * Tamano.x;
            g = std::max(g, altura(pos + frente * z + derecha * x) - z * subeF - x * subeR);
        }
    float y = pos.y > g + 1.5f ? pos.y : g;

    // 4. Snap on the first placement, after a jump or a teleport; else ease.
    float ahora = Time::now();
    vec3 d = pos - ultimaPuesta;
    bool salto = std::isnan(ySuave) || std::abs(ySuave - y) > 3.0f || d.x * d.x + d.z * d.z > 25.0f;
    if (salto) {
        ySuave = y;
        pitchSuave = pitch;
        rollSuave = rollTerreno;
    } else {
        float dt = std::clamp(ahora - ultimaPuestaEn, 0.001f, 0.1f);
        float k = y > ySuave ? 1.0f - std::exp(-18.0f * dt) : 1.0f - std::exp(-9.0f * dt);
        ySuave += (y - ySuave) * k;
        float kg = 1.0f - std::exp(-7.0f * dt);
        pitchSuave += Diferencia(pitchSuave, pitch) * kg;
        rollSuave += Diferencia(rollSuave, roll) * kg;
    }
    ultimaPuesta = pos;
    ultimaPuestaEn = ahora;

    // 5. Heading, then pitch about x, then roll about z.
    t.setPositionAndRotation(vec3(pos.x, ySuave, pos.z), rumbo * math::euler(pitchSuave, 0.0f, -rollSuave));
}

// --- The frame ---

void Vehiculo::Paso(float dt) {
    if (!LoManejoYo) Seguir(dt);
    Humo();
    Sonido(dt);
    Girar(dt);
}

void Vehiculo::Seguir(float dt) {
    // 1. The report, carried forward at most 0.25 s.
    float ahora = Time::now();
    vec3 meta = objetivo + velServidor * std::clamp(ahora - recibido, 0.0f, 0.25f);
    // 2. Far: jump; near: glide, heading too.
    vec3 antes = transform().position();
    vec3 d = meta - antes;
    vec3 pos = meta;
    float k = std::clamp(1.0f - std::exp(-10.0f * dt), 0.0f, 1.0f);
    float yaw = yawObjetivo;
    if (glm::dot(d, d) <= 400.0f) {
        pos = antes + d * k;
        yaw = Yaw + Diferencia(Yaw, yawObjetivo) * k;
    }
    // 3. On the terrain; the measured speed spins the wheels and sets the engine's pitch.
    Poner(pos, yaw);
    vec3 movido = pos - antes;
    movido.y = 0.0f;
    Velocidad = glm::length(movido) / std::max(dt, 0.001f);
}

void Vehiculo::Humo() {
    // 1. Intact and healthy: no smoke.
    if (Vida >= 60 && Dano == 0) return;
    float ahora = Time::now();
    if (ahora < proximoHumo) return;
    bool ardiendo = Dano == 1 || Dano == 2;
    bool denso = Vida < 30 || Dano != 0;
    proximoHumo = ahora + (ardiendo ? 0.08f : denso ? 0.18f : 0.35f);
    Random& azar = Random::global();
    // A wreck smokes from its roof: from its centre the puffs would stay inside a tall body (the truck's).
    vec3 p = transform().position() + transform().up() * (0.8f * Tamano.y);
    if (!Destruido()) p += transform().forward() * (0.3f * Tamano.z);
    p += vec3(azar.range(-0.4f, 0.4f), azar.range(0.0f, 0.5f), azar.range(-0.4f, 0.4f));
    Bocanada(p, 0.4f, denso ? HumoOscuro : HumoClaro, denso ? 3.2f : 2.2f, ardiendo ? 1.2f : 1.8f);
    if (ardiendo) Bocanada(p, 0.5f, Fuego, 1.6f, 0.35f);
}

void Vehiculo::Sonido(float dt) {
    if (!motor) return;
    bool conducido = (LoManejoYo || Conductor != -1) && !Destruido();
    float v = std::abs(Velocidad);
    float meta = conducido ? 0.35f + 0.45f * std::min(v / 25.0f, 1.0f) : 0.0f;
    motor->setVolume(math::moveTowards(motor->volume(), meta, 2.0f * dt));
    motor->setPitch(0.6f + 1.1f * std::min(v / 22.0f, 1.0f));
}

void Vehiculo::Girar(float dt) {
    if (ruedas.empty() || Velocidad == 0.0f) return;
    // The simple body's wheels are cylinders lying on their side (axis y); the model's turn about x.
    quat paso = math::angleAxis(dt * Velocidad * 120.0f, conModelo ? math::kRight : math::kUp);
    for (const Ref<Object>& r : ruedas)
        if (Object* o = r.get()) o->transform().setLocalRotation(o->transform().localRotation() * paso);
}
