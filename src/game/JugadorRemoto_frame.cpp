// Sections: the replay frame (pose, body, footsteps, seat, capsule), the pose of the samples, death and
// standing up, the seat.
#include "game/JugadorRemoto.h"

#include "actors/Personaje.h"
#include "actors/Vehiculo.h"
#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "platform/util/Random.h"
#include "player/Efectos.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

namespace {

// The difference b - a of two headings wrapped into (-180, 180].
float Giro(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float Fraccion(float k, float dt) {
    return std::clamp(1.0f - std::exp(-k * dt), 0.0f, 1.0f);
}

} // namespace

// --- The replay frame ---
void JugadorRemoto::update(float dt) {
    Personaje* c = Cuerpo();
    // A dead body lies where it fell; the body's own step hides it after a while.
    if (!vivo) {
        if (c && !enAvion) c->Mover(vec3(0.0f), false, pitchVista, false, true, dt);
        return;
    }
    if (muestras.empty() || enAvion) return;
    Frame(dt);
}

void JugadorRemoto::Frame(float dt) {
    // 1. The render time, a replay delay in the past.
    float r = Time::now() - Retraso();

    // 2. Pose P, angles (yaw, pitch) and velocity W from the samples around r.
    const Pose pose = PoseEn(muestras, r);
    const vec3 P = pose.P, W = pose.W;
    const float yaw = pose.yaw, pitch = pose.pitch;
    pitchVista = pitch;

    // 3. Position: eased when close, put there when far.
    vec3 pos = transform().position();
    pos = glm::distance(pos, P) <= 6.0f ? pos + (P - pos) * Fraccion(16.0f, dt) : P;
    // 4. Heading: a pure yaw, turned toward by a spherical step.
    quat rot = math::slerp(transform().rotation(), math::euler(0.0f, yaw, 0.0f), 1.0f - std::exp(-14.0f * dt));
    transform().setPositionAndRotation(pos, rot);

    // 5.-7. Smoothed velocity, walk cycle and footsteps.
    velSuave += (W - velSuave) * Fraccion(8.0f, dt);
    float s = std::sqrt(velSuave.x * velSuave.x + velSuave.z * velSuave.z);
    paso += std::min(s / 3.0f, 1.0f) * dt * (Agachado ? 7.0f : 9.0f);
    Pasos(s, dt);

    // 8. In the air under a parachute or 0.8 m above the ground; free fall without one above 6 m.
    float sobreSuelo = Mundo::I ? pos.y - Mundo::I->Altura(pos.x, pos.z) : 0.0f;
    bool enAire = conParacaidas || sobreSuelo > 0.8f;
    bool caidaLibre = !conParacaidas && sobreSuelo > 6.0f;

    // 9. The body.
    Personaje* c = Cuerpo();
    if (c) {
        c->ConParacaidas = conParacaidas;
        c->Tendido = Tendido;
        c->Rodando = Rodando;
        c->LadoRodar = LadoRodar;
        c->Manejando = maneja;
        c->CaidaLibre = caidaLibre;
        c->Mover(velSuave, Agachado, pitch, enAire, false, dt);
    }

    // 10. A driver's body sits in his vehicle's seat.
    vec3 asiento{0.0f};
    quat giro(1.0f, 0.0f, 0.0f, 0.0f);
    bool hallado = maneja && BuscarAsiento(asiento, giro);
    if (c) {
        if (hallado)
            c->transform().setPositionAndRotation(asiento, giro);
        else if (sentado) {
            c->transform().setLocalPosition(vec3(0.0f));
            c->transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    sentado = hallado;

    // 11. The capsule follows the stance, centred at half its height.
    if (capsula) {
        float alto = Tendido ? 0.6f : (Agachado || Rodando) ? 1.3f : AlturaCapsula;
        if (capsula->height() != alto) {
            capsula->setHeight(alto);
            capsula->setCenter(vec3(0.0f, 0.5f * alto, 0.0f));
        }
    }
}

// --- The pose of the samples ---
JugadorRemoto::Pose JugadorRemoto::PoseEn(const std::deque<Muestra>& muestras, float r) {
    Pose q;
    const Muestra& primera = muestras.front();
    const Muestra& ultima = muestras.back();
    if (muestras.size() == 1 || r <= primera.t) {
        q.P = primera.p;
        q.yaw = primera.yaw;
        q.pitch = primera.pitch;
    } else if (r >= ultima.t) {
        // Past the newest sample: a short, braked extrapolation.
        const Muestra& M = muestras[muestras.size() - 2];
        float h = std::max(ultima.t - M.t, 0.03f);
        q.W = (ultima.p - M.p) / h;
        float e = std::min(r - ultima.t, 0.12f);
        q.P = ultima.p + q.W * (e - 2.0f * e * e);
        q.yaw = ultima.yaw;
        q.pitch = ultima.pitch;
    } else {
        // Between two samples: a is the last one before r, at most the second newest.
        size_t i = 0;
        while (i + 2 < muestras.size() && muestras[i + 1].t < r) i++;
        const Muestra& a = muestras[i];
        const Muestra& b = muestras[i + 1];
        float u = std::clamp((r - a.t) / std::max(b.t - a.t, 0.001f), 0.0f, 1.0f);
        q.P = a.p + (b.p - a.p) * u;
        q.yaw = a.yaw + Giro(a.yaw, b.yaw) * u;
        q.pitch = a.pitch + Giro(a.pitch, b.pitch) * u;
        q.W = (b.p - a.p) / std::max(b.t - a.t, 0.01f);
    }
    return q;
}

// --- Footsteps ---
void JugadorRemoto::Pasos(float s, float dt) {
    if (s <= 1.2f || Agachado || !vivo) return;
    distPaso += dt * s;
    if (distPaso <= 1.9f) return;
    distPaso = 0.0f;
    if (Sonidos::Pasos.empty()) return;
    int i = Random::global().range(0, static_cast<int>(Sonidos::Pasos.size()));
    Sonidos::SonarEn(Sonidos::Pasos[static_cast<size_t>(i)], transform().position(), s > 5.0f ? 0.55f : 0.35f);
}

// --- Death and standing up ---
void JugadorRemoto::Caer() {
    if (Object* pc = paracaidas.get()) pc->setActive(false);
    vec3 p = transform().position();
    Efectos::Chispas(p + vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec4(0.75f, 0.1f, 0.1f, 1.0f), 8);
    if (Personaje* c = Cuerpo()) c->Mover(vec3(0.0f), false, pitchVista, false, true, Time::dt());
    velSuave = vec3(0.0f);
    Colision();
    eventlog::write("remoto", {{"que", "muere"}, {"id", id}, {"apodo", Apodo}, {"p", p}});
}

void JugadorRemoto::Levantar(vec3 p) {
    transform().setPosition(p);
    muestras.clear();
    velSuave = vec3(0.0f);
    if (Personaje* c = Cuerpo()) {
        c->Mover(vec3(0.0f), false, 0.0f, false, false, Time::dt());
        c->Visible(true);
    }
    Colision();
    eventlog::write("remoto", {{"que", "reaparece"}, {"id", id}, {"apodo", Apodo}, {"p", p}});
}

// --- The seat ---
bool JugadorRemoto::BuscarAsiento(vec3& pos, quat& rot) const {
    if (Vehiculo* v = Vehiculo::DeConductor(id)) {
        pos = v->Asiento();
        rot = v->transform().rotation();
        return true;
    }
    return false;
}
