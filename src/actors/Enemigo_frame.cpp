// Sections: local frame, walking, firing, remote frame, the fallen frame and the bubble.
#include "actors/Enemigo.h"

#include "actors/Personaje.h"
#include "audio/Sonidos.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "player/Jugador.h"
#include "player/Proyectil.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

namespace {

// The line of fire passes everything the aliens' own plasma passes: queries' ignored layer, the aliens, the
// projectiles.
const uint32_t mascaraTiro = ~Layers::mask({Layers::kIgnoreRaycast, Jugador::CapaEnemigo, Jugador::CapaProyectil});

float Suelo(float x, float z, float siNo) {
    return Mundo::I ? Mundo::I->Altura(x, z) : siNo;
}

} // namespace

// --- Local frame ---
void Enemigo::Mover(vec2 dir, bool enRango, float dt) {
    if (!Vivo()) {
        Caido(dt);
        return;
    }
    float ahora = Time::now();
    Jugador* jugador = Jugador::I;

    // 1. Walk along the steering direction, glued to the ground.
    vec3 p = transform().position();
    p.x += dir.x * velocidad * dt;
    p.z += dir.y * velocidad * dt;
    p.y = Suelo(p.x, p.z, p.y);
    transform().setPosition(p);

    // 2. Face the player, turning the shorter way at 220 degrees a second at most.
    if (jugador) {
        vec3 yo = jugador->transform().position();
        if (std::abs(yo.x - p.x) + std::abs(yo.z - p.z) > 1e-4f) {
            float objetivo = std::atan2(yo.x - p.x, yo.z - p.z) * math::kRad2Deg;
            rotY = math::moveTowardsAngle(rotY, objetivo, 220.0f * dt);
        }
    }
    transform().setRotation(math::euler(0.0f, rotY, 0.0f));

    // 3. The body walks at the steered velocity.
    Andar(vec3(dir.x, 0.0f, dir.y) * velocidad, dt);

    // 4. The shield comes back 5 s after the last hit, 30 a second.
    if (EscudoMax > 0.0f && ahora - ultimoGolpe > 5.0f) Escudo = std::min(EscudoMax, Escudo + 30.0f * dt);

    // 5. The bubble's flash.
    Burbuja();

    // 6. Fire when in range, due and the player is alive.
    if (enRango && ahora >= proximoDisparo && jugador && jugador->Vivo()) Disparar();
}

// --- Walking ---
void Enemigo::Andar(vec3 vel, float dt) {
    velocidadActual += (vel - velocidadActual) * std::clamp(1.0f - std::exp(-10.0f * dt), 0.0f, 1.0f);
    // The head follows the player's camera up and down.
    float pitch = 0.0f;
    if (Jugador::I && Jugador::I->Cam) {
        vec3 ojo = transform().position() + vec3(0.0f, 0.8f * altura, 0.0f);
        vec3 d = Jugador::I->Cam->transform().position() - ojo;
        pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * math::kRad2Deg;
    }
    if (modelo) modelo->Mover(velocidadActual, false, pitch, false, false, dt);
}

// --- Firing ---
void Enemigo::Disparar() {
    Jugador* jugador = Jugador::I;
    if (!jugador || !jugador->Vivo()) return;
    float ahora = Time::now();
    Random& azar = Random::global();

    // 1. The muzzle: a little ahead of the weapon's origin, or ahead of the chest without one.
    Object* a = arma.get();
    vec3 m = a && a->activeInHierarchy() ? a->transform().position() + 0.05f * a->transform().forward()
                                         : Centro() + 0.5f * transform().forward();

    // 2. Aim a little below the player's eyes.
    vec3 ojo = jugador->Cam ? jugador->Cam->transform().position() : jugador->transform().position() + vec3(0, 1.6f, 0);
    vec3 blanco = ojo - vec3(0.0f, 0.35f, 0.0f);
    float d = glm::distance(m, blanco);
    if (d < 1e-4f) return;
    vec3 u = (blanco - m) / d;

    // 3. Something other than the player in the way: hold fire and look again in 0.6 s (a burst keeps its
    //    count).
    Hit h;
    if (Physics::raycast(m, u, d + 1.0f, h, mascaraTiro, Triggers::Ignore) && h.object &&
        !h.object->getInParent<Jugador>()) {
        proximoDisparo = ahora + 0.6f;
        return;
    }

    // 4. Spread: wider with distance, tighter as the waves go on.
    int oleada = Enlaces.Oleada ? Enlaces.Oleada() : 0;
    float cono = (d / 25.0f + 1.0f) * (4.5f - 2.7f * std::clamp(static_cast<float>(oleada) / 10.0f, 0.0f, 1.0f));
    u = math::angleAxis(azar.range(0.0f, cono), azar.onUnitSphere()) * u;

    // 5.-6. The kind's plasma; grunts fire single shots, elites bursts of three 0.18 s apart.
    Proyectil::Crear(m, ficha.VelocidadDisparo * u, ficha.DanoDisparo, ficha.ColorDisparo);
    if (Tipo == Grunon) {
        Sonidos::SonarEn(Sonidos::Plasma, m, 0.5f, 1.0f);
        proximoDisparo = ahora + azar.range(1.9f, 3.2f);
    } else {
        Sonidos::SonarEn(Sonidos::PlasmaElite, m, 0.55f, 1.0f);
        rafagaRestante -= 1;
        if (rafagaRestante > 0) {
            proximoDisparo = ahora + 0.18f;
        } else {
            rafagaRestante = 3;
            proximoDisparo = ahora + azar.range(1.9f, 2.9f);
        }
    }
    if (modelo) modelo->Disparo();
}

// --- Remote frame ---
void Enemigo::EstadoServidor(vec3 pos, float yaw) {
    posServidor = pos;
    yawServidor = yaw;
}

void Enemigo::ActualizarRemoto(float dt) {
    if (!Vivo()) {
        Caido(dt);
        return;
    }
    // Ease to the server's pose; the body walks at the speed measured, never faster than it could.
    vec3 antes = transform().position();
    vec3 p = antes + (posServidor - antes) * std::clamp(10.0f * dt, 0.0f, 1.0f);
    rotY = math::moveTowardsAngle(rotY, yawServidor, 300.0f * dt);
    transform().setPositionAndRotation(p, math::euler(0.0f, rotY, 0.0f));
    vec3 vel = (p - antes) / std::max(dt, 0.001f);
    vel.y = 0.0f;
    float rapidez = glm::length(vel), tope = 1.3f * velocidad;
    if (rapidez > tope) vel *= tope / rapidez;
    Andar(vel, dt);
    Burbuja();
}

// --- The fallen frame and the bubble ---
void Enemigo::update(float dt) {
    // A dead alien runs its own frame; the living are driven by the match controller.
    if (!Vivo() && !object().destroyed()) Caido(dt);
}

void Enemigo::Caido(float dt) {
    if (modelo) modelo->Mover(vec3(0.0f), false, 0.0f, false, true, dt);
    if (Renderer* r = burbuja.get()) r->setEnabled(false);
    if (Time::now() - muerteEn >= VidaCaido && !object().destroyed()) Scene::destroy(object());
}

float Enemigo::BurbujaAlfa() const {
    if (!burbuja) return 0.0f;
    return 0.45f * std::clamp((burbujaHasta - Time::now()) * 4.0f, 0.0f, 1.0f);
}

void Enemigo::Burbuja() {
    Renderer* r = burbuja.get();
    if (!r || !matBurbuja) return;
    float alfa = BurbujaAlfa();
    matBurbuja->setColor(vec4(0.4f, 0.75f, 1.0f, alfa));
    r->setEnabled(alfa > 0.01f);
}
