// The animation controller's asset "Personajes/Soldado": the soldier rig's bones and every clip the game's
// controller blends. Clips are computed from poses: the legs of every gait are placed by a two-bone solve
// on feet that stand still on the ground while they carry the body (so a gait played at its own speed does
// not slide), arms and spine by joint angles. Loops end where they start.
// Sections: poses and solving, gaits, stances and falls, rolls and deaths, upper-body actions, writing.
#include "Arte.h"
#include "Esqueleto.h"
#include "Paquete.h"

#include <cmath>
#include <functional>

using namespace esqueleto;

namespace {

constexpr float kPi = math::kPi;

// --- Poses and solving ---

struct Postura {
    std::array<quat, Huesos> r;
    vec3 cadera{0.0f}; // hips position in model space
    explicit Postura(const Rig& rig) {
        r.fill(quat(1, 0, 0, 0));
        cadera = rig.local[Cadera];
    }
};

quat eje(float grados, vec3 a) {
    return glm::angleAxis(grados * math::kDeg2Rad, a);
}
quat rx(float g) {
    return eje(g, {1, 0, 0});
}
quat ry(float g) {
    return eje(g, {0, 1, 0});
}
quat rz(float g) {
    return eje(g, {0, 0, 1});
}

quat rotMundo(const Rig& rig, const Postura& p, int h) {
    quat q(1, 0, 0, 0);
    for (int b = h; b >= 0; b = rig.padre[static_cast<size_t>(b)]) q = p.r[static_cast<size_t>(b)] * q;
    return q;
}

vec3 posMundo(const Rig& rig, const Postura& p, int h) {
    int padre = rig.padre[static_cast<size_t>(h)];
    if (padre < 0) return p.cadera;
    return posMundo(rig, p, padre) + rotMundo(rig, p, padre) * rig.local[static_cast<size_t>(h)];
}

// A rotation taking the bone's rest axes (down the limb -y, forward +z) to `abajo` and `delante`.
quat base(vec3 abajo, vec3 delante) {
    vec3 y = -glm::normalize(abajo);
    vec3 z = delante - y * glm::dot(delante, y);
    if (glm::length(z) < 1e-5f) z = std::abs(y.z) < 0.9f ? vec3(0, 0, 1) : vec3(0, 1, 0);
    z = glm::normalize(z - y * glm::dot(z, y));
    vec3 x = glm::cross(y, z);
    return glm::quat_cast(mat3(x, y, z));
}

// Places the ankle of one leg at `tobillo` (model space) with the knee toward `rodilla`, and the foot at
// world rotation `pie`.
void pierna(const Rig& rig, Postura& p, bool izq, vec3 tobillo, quat pie = quat(1, 0, 0, 0),
            vec3 rodilla = vec3(0, 0, 1)) {
    int muslo = izq ? MusloI : MusloD, pi = izq ? PiernaI : PiernaD, pe = izq ? PieI : PieD;
    float a = rig.p.muslo, b = rig.p.pierna;
    vec3 h = posMundo(rig, p, muslo);
    vec3 d = tobillo - h;
    float l = std::clamp(glm::length(d), 0.05f, (a + b) * 0.999f);
    vec3 dir = glm::length(d) > 1e-5f ? glm::normalize(d) : vec3(0, -1, 0);
    vec3 perp = rodilla - dir * glm::dot(rodilla, dir);
    perp = glm::length(perp) > 1e-5f ? glm::normalize(perp) : vec3(0, 0, 1);
    float cosA = std::clamp((a * a + l * l - b * b) / (2 * a * l), -1.0f, 1.0f);
    vec3 k = h + a * (dir * cosA + perp * std::sqrt(1 - cosA * cosA));
    vec3 fin = h + dir * l;
    quat qm = base(k - h, rodilla), qp = base(fin - k, rodilla);
    quat padre = rotMundo(rig, p, Cadera);
    p.r[static_cast<size_t>(muslo)] = glm::inverse(padre) * qm;
    p.r[static_cast<size_t>(pi)] = glm::inverse(qm) * qp;
    p.r[static_cast<size_t>(pe)] = glm::inverse(qp) * pie;
}

// Arm angles in degrees: `bajar` from the T-pose down the side, `adelante` swings it forward, `codo` bends
// the forearm forward, `giro` turns the upper arm about its length.
void brazo(Postura& p, bool izq, float bajar, float adelante, float codo, float giro = 0.0f) {
    float s = izq ? -1.0f : 1.0f;
    p.r[izq ? BrazoI : BrazoD] = rx(-adelante) * rz(-s * bajar) * eje(giro * s, {1, 0, 0});
    p.r[izq ? AntebrazoI : AntebrazoD] = ry(-s * codo);
    p.r[izq ? ManoI : ManoD] = quat(1, 0, 0, 0);
}

// Spine, chest, neck and head by pitch (forward +) and yaw (right +), split over the bones.
void torso(Postura& p, float inclinar, float girar = 0.0f, float cabeza = 0.0f, float ladear = 0.0f) {
    p.r[Espina] = rx(inclinar * 0.5f) * ry(girar * 0.4f) * rz(ladear * 0.5f);
    p.r[Pecho] = rx(inclinar * 0.5f) * ry(girar * 0.6f) * rz(ladear * 0.5f);
    p.r[Cuello] = rx(cabeza * 0.4f - inclinar * 0.3f);
    p.r[Cabeza] = rx(cabeza * 0.6f - inclinar * 0.4f);
}

struct Clip {
    std::string nombre;
    float duracion;
    std::function<Postura(float t)> pose; // t in seconds
};

// --- Gaits ---

struct Marcha {
    vec2 vel{0.0f};       // local velocity (x right, y forward), m/s
    float periodo = 1.0f; // seconds per cycle (two steps)
    float apoyo = 0.6f;   // share of the cycle a foot is on the ground
    float alturaPaso = 0.12f;
    float caderaBaja = 0.0f; // hips lowered (crouch)
    float inclinar = 4.0f;   // spine pitch
    float brazos = 1.0f;     // arm swing factor
    float ancho = 0.11f;     // feet apart from the middle
};

Marcha marcha(vec2 v, bool agachado = false) {
    float s = glm::length(v);
    Marcha m;
    m.vel = v;
    float rapido = std::clamp((s - 1.8f) / 5.1f, 0.0f, 1.0f);
    m.periodo = agachado ? 0.95f : std::clamp(1.02f - 0.075f * s, 0.6f, 1.0f);
    m.apoyo = agachado ? 0.62f : 0.6f - 0.36f * rapido;
    m.alturaPaso = (agachado ? 0.1f : 0.11f + 0.1f * rapido);
    m.caderaBaja = agachado ? 0.36f : 0.0f;
    m.inclinar = agachado ? 24.0f : 3.0f + 9.0f * rapido;
    m.brazos = agachado ? 0.3f : 0.6f + 0.8f * rapido;
    return m;
}

Postura andar(const Rig& rig, const Marcha& m, float t) {
    Postura p(rig);
    float u = t / m.periodo;
    vec3 v(m.vel.x, 0.0f, m.vel.y);
    float s = glm::length(m.vel);
    float tobillo = rig.Modelo(PieI).y;
    float largo = s * m.periodo * m.apoyo; // ground covered while one foot is down
    vec3 dir = s > 1e-4f ? v / s : vec3(0, 0, 1);
    // Each foot: on the ground for the first `apoyo` of its cycle, moving backwards under the body, then a
    // swing forward through the air. The right foot is half a cycle behind.
    auto pie = [&](float fase, float lado, float& alzar) {
        fase -= std::floor(fase);
        vec3 lateral(lado * m.ancho, 0.0f, 0.0f);
        vec3 pos;
        float pitch = 0.0f;
        if (fase < m.apoyo) {
            float k = fase / m.apoyo;
            pos = lateral + dir * (largo * (0.5f - k));
            // The heel rises toward the end of the stance.
            float talon = std::clamp((k - 0.7f) / 0.3f, 0.0f, 1.0f);
            pitch = s > 0.2f ? 25.0f * talon * talon : 0.0f;
            alzar = 0.0f;
        } else {
            float k = (fase - m.apoyo) / (1.0f - m.apoyo);
            float e = 0.5f - 0.5f * std::cos(kPi * k);
            pos = lateral + dir * (largo * (-0.5f + e));
            alzar = std::sin(kPi * k) * m.alturaPaso * std::min(1.0f, s / 1.2f + 0.4f);
            pos.y += alzar;
            pitch = 20.0f * std::sin(kPi * k) * (1.0f - k) - 10.0f * k * (1.0f - k) * 4.0f * 0.5f;
        }
        pos.y += tobillo + 0.1f * std::sin(pitch * math::kDeg2Rad);
        return std::pair<vec3, float>(pos, pitch);
    };
    float aI = 0.0f, aD = 0.0f;
    auto [pI, gI] = pie(u, -1.0f, aI);
    auto [pD, gD] = pie(u + 0.5f, 1.0f, aD);
    // Hips: lowered so the farther foot is in reach, bobbing twice a cycle (up mid-stance when walking,
    // down mid-stance when running), swaying over the standing foot, turning with the stride.
    float alcance = (rig.p.muslo + rig.p.pierna) * 0.985f;
    float media = largo * 0.5f;
    float alto = std::sqrt(std::max(alcance * alcance - media * media - m.ancho * m.ancho * 0.2f, 0.1f)) + tobillo -
                 rig.p.caderaY;
    alto = std::min(alto, rig.p.cadera - 0.02f) - m.caderaBaja;
    float corre = std::clamp((s - 3.0f) / 3.0f, 0.0f, 1.0f);
    float bote = std::cos(4.0f * kPi * (u - m.apoyo * 0.5f)) * (0.018f - 0.04f * corre) * std::min(1.0f, s);
    p.cadera = vec3(0.0f, alto + bote - std::abs(bote) * 0.5f, 0.0f);
    float vaiven = std::sin(2.0f * kPi * u) * 8.0f * std::min(1.0f, s / 2.0f);
    p.r[Cadera] = ry(-vaiven * dir.z) * rx(m.inclinar * 0.3f);
    pierna(rig, p, true, pI, rx(gI));
    pierna(rig, p, false, pD, rx(gD));
    // Arms swing against the legs, the chest turns against the hips.
    float balanceo = std::sin(2.0f * kPi * u) * (14.0f + 14.0f * s / 5.0f) * m.brazos * dir.z;
    torso(p, m.inclinar * 0.7f, vaiven * 1.6f, -2.0f);
    brazo(p, true, 72.0f, balanceo, 18.0f + 10.0f * s);
    brazo(p, false, 72.0f, -balanceo, 18.0f + 10.0f * s);
    return p;
}

Clip gait(const Rig& rig, const std::string& nombre, vec2 v, bool agachado = false) {
    Marcha m = marcha(v, agachado);
    return {nombre, m.periodo, [&rig, m](float t) { return andar(rig, m, t); }};
}

// --- Stances and falls ---

Postura quieto(const Rig& rig, float t, float agachar = 0.0f) {
    Postura p(rig);
    float respirar = std::sin(t * 2.0f * kPi / 3.2f);
    float tob = rig.Modelo(PieI).y;
    p.cadera.y = rig.p.cadera - 0.02f - 0.36f * agachar + 0.004f * respirar;
    p.r[Cadera] = rx(6.0f * agachar);
    pierna(rig, p, true, {-0.12f, tob, 0.04f + 0.1f * agachar});
    pierna(rig, p, false, {0.13f, tob, -0.05f - 0.12f * agachar}, quat(1, 0, 0, 0), glm::normalize(vec3(0.2f, 0, 1)));
    torso(p, 2.0f + 18.0f * agachar + 1.0f * respirar, 6.0f, -1.0f);
    brazo(p, true, 74.0f + respirar, 6.0f, 20.0f);
    brazo(p, false, 74.0f - respirar, 4.0f, 16.0f);
    return p;
}

Postura girarPasos(const Rig& rig, float t, float lado) {
    Marcha m = marcha({0.0f, 0.0f});
    m.periodo = 0.7f;
    m.apoyo = 0.55f;
    m.alturaPaso = 0.08f;
    Postura p = andar(rig, m, t);
    // Feet step sideways a little toward the turn.
    float u = t / m.periodo;
    p.r[Cadera] = ry(lado * 6.0f * std::sin(2.0f * kPi * u)) * p.r[Cadera];
    return p;
}

Postura tendido(const Rig& rig, float t, float reptar) {
    Postura p(rig);
    float u = t / 1.3f;
    float onda = std::sin(2.0f * kPi * u) * reptar;
    p.cadera = vec3(0.0f, 0.16f, 0.0f);
    // Face down: the hips pitch forward a quarter turn; the head lifts to look ahead.
    p.r[Cadera] = ry(onda * 8.0f) * rx(88.0f);
    float tob = 0.1f;
    for (bool izq : {true, false}) {
        float s = izq ? -1.0f : 1.0f;
        // Crawling draws one knee up to the side while the other leg pushes.
        float k = std::max(0.0f, izq ? onda : -onda);
        vec3 pie(s * (0.16f + 0.2f * k), tob, -0.85f + 0.35f * k);
        pierna(rig, p, izq, pie, rx(-85.0f), glm::normalize(vec3(s * 0.6f * k + s * 0.05f, -1.0f, 0.0f)));
    }
    p.r[Espina] = rx(-8.0f) * ry(-onda * 5.0f);
    p.r[Pecho] = rx(-10.0f);
    p.r[Cuello] = rx(-35.0f);
    p.r[Cabeza] = rx(-30.0f);
    brazo(p, true, 20.0f, 60.0f, 70.0f);
    brazo(p, false, 20.0f, 60.0f, 70.0f);
    return p;
}

Postura aire(const Rig& rig, float t, bool alta) {
    Postura p(rig);
    float tob = rig.Modelo(PieI).y;
    float w = alta ? std::sin(t * 2.0f * kPi / 0.8f) : 0.0f;
    p.cadera.y = rig.p.cadera - 0.05f;
    p.r[Cadera] = rx(alta ? 4.0f : 8.0f);
    // Knees drawn up for a jump; legs paddling and arms up and out in a long fall.
    pierna(rig, p, true, {-0.13f, tob + 0.25f + 0.1f * w, 0.12f - 0.1f * w});
    pierna(rig, p, false, {0.13f, tob + 0.18f - 0.1f * w, -0.05f + 0.1f * w});
    torso(p, alta ? -4.0f : 8.0f, 0.0f, 0.0f);
    brazo(p, true, alta ? 10.0f + 15.0f * w : 55.0f, 25.0f, alta ? 30.0f : 35.0f);
    brazo(p, false, alta ? 10.0f - 15.0f * w : 55.0f, 25.0f, alta ? 30.0f : 35.0f);
    return p;
}

Postura caidaLibre(const Rig& rig, float t) {
    Postura p(rig);
    float w = std::sin(t * 2.0f * kPi / 1.6f);
    p.cadera.y = rig.p.cadera;
    // Belly to the earth, arms and legs spread, back arched.
    p.r[Cadera] = rx(78.0f) * rz(2.0f * w);
    for (bool izq : {true, false}) {
        float s = izq ? -1.0f : 1.0f;
        vec3 cad = rig.Modelo(izq ? MusloI : MusloD);
        (void)cad;
        p.r[izq ? MusloI : MusloD] = rz(-s * 18.0f) * rx(-12.0f);
        p.r[izq ? PiernaI : PiernaD] = rx(-40.0f - 5.0f * w * s);
        p.r[izq ? PieI : PieD] = rx(30.0f);
        brazo(p, izq, -20.0f + 4.0f * w, 30.0f, 60.0f);
    }
    p.r[Espina] = rx(-12.0f);
    p.r[Pecho] = rx(-10.0f);
    p.r[Cuello] = rx(-30.0f);
    p.r[Cabeza] = rx(-25.0f);
    return p;
}

Postura paracaidas(const Rig& rig, float t) {
    Postura p(rig);
    float w = std::sin(t * 2.0f * kPi / 2.4f);
    p.cadera.y = rig.p.cadera;
    p.r[Cadera] = rx(-6.0f + 2.0f * w);
    float tob = rig.Modelo(PieI).y;
    pierna(rig, p, true, {-0.12f, tob + 0.05f, 0.1f + 0.03f * w});
    pierna(rig, p, false, {0.12f, tob + 0.08f, 0.04f - 0.03f * w});
    torso(p, -2.0f, 0.0f, 8.0f);
    // Hands up on the steering lines.
    brazo(p, true, -62.0f, 10.0f, 55.0f + 5.0f * w);
    brazo(p, false, -62.0f, 10.0f, 55.0f - 5.0f * w);
    return p;
}

Postura manejar(const Rig& rig, float t) {
    Postura p(rig);
    float w = std::sin(t * 2.0f * kPi / 2.0f);
    // Seated: hips just above the seat point (the body's origin), feet on the pedals ahead and below.
    p.cadera = vec3(0.0f, 0.12f, 0.0f);
    p.r[Cadera] = rx(-8.0f);
    pierna(rig, p, true, {-0.14f, -0.34f, 0.52f}, rx(-10.0f));
    pierna(rig, p, false, {0.14f, -0.34f, 0.52f}, rx(-10.0f));
    torso(p, 6.0f, 2.0f * w, -4.0f);
    brazo(p, true, 35.0f, 62.0f, 55.0f, -10.0f);
    brazo(p, false, 35.0f, 62.0f, 55.0f, -10.0f);
    return p;
}

// --- Rolls and deaths ---

float suave(float a, float b, float t) {
    float k = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
    return k * k * (3.0f - 2.0f * k);
}

// A forward roll (lado 0) about the body's side axis, or a side roll about its forward axis, tucked.
Postura rodar(const Rig& rig, float t, float duracion, int lado) {
    Postura p(rig);
    float k = std::clamp(t / duracion, 0.0f, 1.0f);
    float giro = 360.0f * suave(0.08f, 0.85f, k);
    float encoger = std::sin(kPi * std::clamp(k * 1.1f, 0.0f, 1.0f));
    p.cadera.y = rig.p.cadera - 0.02f - 0.55f * encoger;
    quat vuelta = lado == 0 ? rx(giro) : rz(lado < 0 ? giro : -giro);
    p.r[Cadera] = vuelta * rx(30.0f * encoger);
    for (bool izq : {true, false}) {
        float s = izq ? -1.0f : 1.0f;
        p.r[izq ? MusloI : MusloD] = rx(-110.0f * encoger) * rz(-s * 6.0f);
        p.r[izq ? PiernaI : PiernaD] = rx(130.0f * encoger);
        brazo(p, izq, 60.0f - 20.0f * encoger, 50.0f * encoger, 90.0f * encoger);
    }
    torso(p, 40.0f * encoger, 0.0f, 25.0f * encoger);
    return p;
}

// Falling dead: backwards (shot from the front) or on the face (shot from behind), ending still.
Postura muerte(const Rig& rig, float t, bool deEspaldas) {
    Postura p(rig);
    float dobla = suave(0.0f, 0.35f, t) * (1.0f - suave(0.55f, 0.9f, t));
    float cae = suave(0.1f, 0.85f, t);
    float s = deEspaldas ? -1.0f : 1.0f;
    p.cadera = vec3(0.0f, rig.p.cadera - 0.02f - 0.25f * dobla - (rig.p.cadera - 0.16f - 0.25f) * cae, 0.45f * s * cae);
    p.r[Cadera] = rx(s * 86.0f * cae) * ry(8.0f * cae);
    for (bool izq : {true, false}) {
        float l = izq ? -1.0f : 1.0f;
        p.r[izq ? MusloI : MusloD] = rx(-60.0f * dobla - (izq ? 10.0f : 0.0f) * cae) * rz(-l * 8.0f * cae);
        p.r[izq ? PiernaI : PiernaD] = rx(80.0f * dobla + (izq ? 15.0f : 0.0f) * cae);
        p.r[izq ? PieI : PieD] = rx(s > 0 ? 60.0f * cae : 0.0f);
        brazo(p, izq, 75.0f - (deEspaldas ? 110.0f : 60.0f) * cae, s * 40.0f * cae, 40.0f - 25.0f * cae);
    }
    torso(p, s * (-10.0f * dobla) + 5.0f * cae, 10.0f * cae, s > 0 ? -40.0f * cae : 10.0f * cae);
    return p;
}

// --- Upper-body actions (the action layer plays only the spine up) ---

Postura arriba(const Rig& rig, float /*t*/) {
    Postura p(rig);
    torso(p, 3.0f, 8.0f, 0.0f);
    brazo(p, true, 60.0f, 40.0f, 60.0f);
    brazo(p, false, 62.0f, 35.0f, 75.0f);
    return p;
}

// `agachar` 1 is the crouched variant: the chest keeps the crouch's lean over the knees.
Postura recargar(const Rig& rig, float t, float agachar = 0.0f) {
    Postura p = arriba(rig, t);
    // The support hand goes down to the belt for a magazine and back up to the weapon.
    float bajar = suave(0.15f, 0.55f, t) * (1.0f - suave(1.0f, 1.55f, t));
    float meter = suave(1.45f, 1.75f, t) * (1.0f - suave(1.8f, 2.1f, t));
    torso(p, 3.0f + 15.0f * agachar + 8.0f * bajar, 8.0f - 6.0f * bajar, 18.0f * bajar + 10.0f * meter);
    brazo(p, true, 60.0f + 20.0f * bajar, 40.0f - 45.0f * bajar, 60.0f - 30.0f * bajar + 20.0f * meter);
    return p;
}

Postura granada(const Rig& rig, float t) {
    Postura p = arriba(rig, t);
    // The throwing arm winds back over the shoulder, snaps forward and follows through.
    float atras = suave(0.0f, 0.45f, t) * (1.0f - suave(0.5f, 0.62f, t));
    float lanzar = suave(0.5f, 0.65f, t) * (1.0f - suave(0.8f, 1.1f, t));
    torso(p, 3.0f - 6.0f * atras + 14.0f * lanzar, -20.0f * atras + 25.0f * lanzar, 0.0f);
    brazo(p, false, 60.0f - 130.0f * atras - 50.0f * lanzar, 35.0f - 60.0f * atras + 110.0f * lanzar,
          75.0f + 40.0f * atras - 60.0f * lanzar);
    return p;
}

Postura golpe(const Rig& rig, float t) {
    Postura p = arriba(rig, t);
    // A butt stroke: both arms drive forward from the right side with the chest.
    float cargar = suave(0.0f, 0.25f, t) * (1.0f - suave(0.3f, 0.4f, t));
    float dar = suave(0.3f, 0.42f, t) * (1.0f - suave(0.55f, 0.9f, t));
    torso(p, 3.0f + 10.0f * dar, 8.0f + 30.0f * cargar - 35.0f * dar, 0.0f);
    brazo(p, false, 60.0f + 10.0f * cargar - 20.0f * dar, 40.0f - 30.0f * cargar + 50.0f * dar,
          60.0f + 40.0f * cargar - 50.0f * dar);
    brazo(p, true, 62.0f - 10.0f * dar, 35.0f + 45.0f * dar, 75.0f - 35.0f * dar);
    return p;
}

Postura impacto(const Rig& rig, float t) {
    Postura p = arriba(rig, t);
    float k = suave(0.0f, 0.08f, t) * (1.0f - suave(0.12f, 0.5f, t));
    torso(p, 3.0f - 16.0f * k, 8.0f + 10.0f * k, -18.0f * k, 6.0f * k);
    return p;
}

Postura disparar(const Rig& rig, float t) {
    Postura p = arriba(rig, t);
    float k = suave(0.0f, 0.04f, t) * (1.0f - suave(0.05f, 0.25f, t));
    torso(p, 3.0f - 5.0f * k, 8.0f - 4.0f * k, -3.0f * k);
    return p;
}

// --- Writing ---

Animacion muestrear(const Clip& c, const std::array<int, Huesos>& nodos, bool cerrar) {
    Animacion a;
    a.Nombre = c.nombre;
    int n = std::max(2, static_cast<int>(std::ceil(c.duracion * 30.0f)) + 1);
    std::vector<Canal> rot(Huesos);
    Canal pos;
    pos.Nodo = nodos[Cadera];
    pos.Propiedad = Canal::Que::Posicion;
    for (int h = 0; h < Huesos; ++h) {
        rot[static_cast<size_t>(h)].Nodo = nodos[static_cast<size_t>(h)];
        rot[static_cast<size_t>(h)].Propiedad = Canal::Que::Rotacion;
    }
    std::array<quat, Huesos> antes{};
    for (int i = 0; i < n; ++i) {
        float t = c.duracion * static_cast<float>(i) / static_cast<float>(n - 1);
        // A loop's last key is its first, so it joins without a jump.
        Postura p = c.pose(cerrar && i == n - 1 ? 0.0f : t);
        for (int h = 0; h < Huesos; ++h) {
            quat q = glm::normalize(p.r[static_cast<size_t>(h)]);
            // Neighbouring keys on the same side of the sphere, so slerp takes the short way.
            if (i > 0 && glm::dot(q, antes[static_cast<size_t>(h)]) < 0.0f) q = -q;
            antes[static_cast<size_t>(h)] = q;
            rot[static_cast<size_t>(h)].Tiempos.push_back(t);
            rot[static_cast<size_t>(h)].Valores.push_back(vec4(q.x, q.y, q.z, q.w));
        }
        pos.Tiempos.push_back(t);
        pos.Valores.push_back(vec4(p.cadera, 0.0f));
    }
    a.Canales = std::move(rot);
    a.Canales.push_back(std::move(pos));
    return a;
}

} // namespace

void arte::Animaciones(Paquete& pq) {
    static const Rig rig = crear(Proporciones{});
    Escena e;
    auto nodos = esqueleto::nodos(e, rig);
    struct Entrada {
        Clip clip;
        bool bucle;
    };
    const float w = 1.8f, j = 4.2f, r = 6.9f, a = 1.95f;
    std::vector<Entrada> clips = {
        {{"quieto", 3.2f, [](float t) { return quieto(rig, t); }}, true},
        {gait(rig, "andar", {0, w}), true},
        {gait(rig, "trotar", {0, j}), true},
        {gait(rig, "correr", {0, r}), true},
        {gait(rig, "atras", {0, -w}), true},
        {gait(rig, "atras_trote", {0, -j}), true},
        {gait(rig, "izquierda", {-w, 0}), true},
        {gait(rig, "derecha", {w, 0}), true},
        {gait(rig, "izquierda_trote", {-j, 0}), true},
        {gait(rig, "derecha_trote", {j, 0}), true},
        {{"agachado", 3.2f, [](float t) { return quieto(rig, t, 1.0f); }}, true},
        {gait(rig, "agachado_andar", {0, a}, true), true},
        {gait(rig, "agachado_atras", {0, -a}, true), true},
        {gait(rig, "agachado_izquierda", {-a, 0}, true), true},
        {gait(rig, "agachado_derecha", {a, 0}, true), true},
        {{"girar_izquierda", 0.7f, [](float t) { return girarPasos(rig, t, -1.0f); }}, true},
        {{"girar_derecha", 0.7f, [](float t) { return girarPasos(rig, t, 1.0f); }}, true},
        {{"tendido", 1.3f, [](float t) { return tendido(rig, t, 0.0f); }}, true},
        {{"reptar", 1.3f, [](float t) { return tendido(rig, t, 1.0f); }}, true},
        {{"rodar", 0.95f, [](float t) { return rodar(rig, t, 0.95f, 0); }}, false},
        {{"rodar_izquierda", 0.85f, [](float t) { return rodar(rig, t, 0.85f, -1); }}, false},
        {{"rodar_derecha", 0.85f, [](float t) { return rodar(rig, t, 0.85f, 1); }}, false},
        {{"saltar", 0.8f, [](float t) { return aire(rig, t, false); }}, true},
        {{"caer", 0.8f, [](float t) { return aire(rig, t, true); }}, true},
        {{"caida_libre", 1.6f, [](float t) { return caidaLibre(rig, t); }}, true},
        {{"paracaidas", 2.4f, [](float t) { return paracaidas(rig, t); }}, true},
        {{"manejar", 2.0f, [](float t) { return manejar(rig, t); }}, true},
        {{"muerte_frente", 1.2f, [](float t) { return muerte(rig, t, true); }}, false},
        {{"muerte_atras", 1.2f, [](float t) { return muerte(rig, t, false); }}, false},
        {{"arriba", 1.0f, [](float t) { return arriba(rig, t); }}, true},
        {{"recargar", 2.2f, [](float t) { return recargar(rig, t); }}, false},
        {{"granada", 1.1f, [](float t) { return granada(rig, t); }}, false},
        {{"golpe", 0.9f, [](float t) { return golpe(rig, t); }}, false},
        {{"impacto", 0.55f, [](float t) { return impacto(rig, t); }}, false},
        {{"disparar", 0.25f, [](float t) { return disparar(rig, t); }}, false},
        {{"recargar_agachado", 2.2f, [](float t) { return recargar(rig, t, 1.0f); }}, false},
    };
    for (const Entrada& c : clips) e.Animaciones.push_back(muestrear(c.clip, nodos, c.bucle));
    pq.Modelo("Personajes/Soldado", e);
}
