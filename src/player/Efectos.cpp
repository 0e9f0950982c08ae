/*
 * Spawns throwaway objects and starts a component on each that carries it from there: Desvanecer
 * for glowing shapes, lines and lights, Volar for casings. The larger effects combine such pieces
 * with sounds and sparks, and DisparoAjeno picks a rocket or a tracer by weapon type. The class
 * holds no state, so calls are independent and may overlap.
 */
#include "player/Efectos.h"

#include "audio/Sonidos.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "player/Cohete.h"
#include "player/Desvanecer.h"
#include "player/Jugador.h"
#include "reglas/DefArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"
#include "world/Volar.h"

#include <algorithm>

namespace {

// A glowing primitive with a material of its own (it fades), casting no shadow.
Object& Brillante(int forma, vec3 p, float escala, vec4 c, const char* nombre) {
    // The material must not be shared: Desvanecer rewrites its alpha, which would fade everything
    // else drawn with it.
    Object& o = Mundo::Pieza(forma, p, vec3(escala), Paleta::Brillo(c, true), false);
    o.setName(nombre);
    if (auto* r = o.get<MeshRenderer>()) {
        r->castShadows = ShadowMode::Off;
        r->receiveShadows = false;
    }
    return o;
}

} // namespace

void Efectos::Trazador(vec3 a, vec3 b, vec4 c) {
    Object& o = Scene::create("Trazador");
    LineRenderer& l = o.add<LineRenderer>();
    l.setMaterial(Paleta::Brillo(c));
    l.castShadows = ShadowMode::Off;
    l.receiveShadows = false;
    l.points = {a, b};
    l.startWidth = 0.035f;
    l.endWidth = 0.015f;
    // Without growth Desvanecer only thins the line and leaves the material untouched, so this one
    // needs no copy of its own. The final size of 1 is not used.
    o.add<Desvanecer>().Iniciar(0.06f, false, 1.0f);
}

void Efectos::Chispas(vec3 p, vec3 normal, vec4 c, int cantidad) {
    Volar::Chispas(p, normal, c, cantidad);
}

void Efectos::Casquillo(vec3 p, vec3 vel, bool cartucho) {
    auto mat = cartucho ? Paleta::Opaco(vec4(0.7f, 0.12f, 0.1f, 1.0f), 0.2f, 0.5f)
                        : Paleta::Opaco(vec4(0.85f, 0.65f, 0.25f, 1.0f), 0.9f, 0.75f);
    vec3 escala = cartucho ? vec3(0.022f, 0.035f, 0.022f) : vec3(0.012f, 0.02f, 0.012f);
    Object& o = Mundo::Pieza(Mundo::Cilindro, p, escala, mat, false);
    o.setName("Casquillo");
    o.setLayer(Jugador::CapaJugador);
    if (auto* r = o.get<MeshRenderer>()) {
        r->castShadows = ShadowMode::Off;
        r->receiveShadows = false;
    }
    o.add<Volar>().Iniciar(vel, 1.2f, 12.0f);
}

void Efectos::Teletransporte(vec3 p) {
    Sonidos::SonarEn(Sonidos::Tele, p, 0.9f);
    Object& columna =
        Brillante(Mundo::Cilindro, p + vec3(0.0f, 1.2f, 0.0f), 1.2f, vec4(0.4f, 0.8f, 1.0f, 0.7f), "Teletransporte");
    columna.add<Desvanecer>().Iniciar(0.5f, true, 1.6f);
    Chispas(p + vec3(0.0f, 1.0f, 0.0f), math::kUp, vec4(0.5f, 0.85f, 1.0f, 1.0f), 14);
}

void Efectos::Explosion(vec3 p, float tamano) {
    // 1. Sound: the blast, and the second layer when the art pack has one.
    Sonidos::SonarEn(Sonidos::Explosion, p, 1.0f);
    if (Sonidos::Explosion2) Sonidos::SonarEn(Sonidos::Explosion2, p, 0.8f);

    // 2. Fireball, smoke and light, each fading on its own material.
    Brillante(Mundo::Esfera, p, 0.5f, vec4(1.0f, 0.62f, 0.2f, 0.85f), "BolaFuego")
        .add<Desvanecer>()
        .Iniciar(0.45f, true, 7.0f * tamano);
    // The smoke outlives the 0.45 s fireball by almost a second. For a `tamano` of 1.6 the
    // fireball grows from 0.5 to 11.2 and the smoke from 1 to 12.8.
    Brillante(Mundo::Esfera, p + vec3(0.0f, 0.5f, 0.0f), 1.0f, vec4(0.25f, 0.24f, 0.22f, 0.6f), "Humo")
        .add<Desvanecer>()
        .Iniciar(1.4f, true, 8.0f * tamano);
    // The light's range and brightness are the same for every `tamano`.
    Object& l = Scene::create("LuzExplosion");
    l.transform().setPosition(p + vec3(0.0f, 1.0f, 0.0f));
    Light& luz = l.add<Light>(LightType::Point);
    luz.color = vec4(1.0f, 0.6f, 0.25f, 1.0f);
    luz.range = 16.0f;
    luz.intensity = 6.0f;
    l.add<Desvanecer>().Iniciar(0.5f, false, 1.0f);

    // 3. Sparks upward.
    Chispas(p, math::kUp, vec4(1.0f, 0.7f, 0.3f, 1.0f), 14);

    // 4. The local player's camera shakes with the distance.
    if (Jugador* j = Jugador::I) j->Temblar(TemblorA(glm::distance(j->transform().position(), p)));
}

// Falls linearly between the two limits: at 18 m the result is 1.4 - 1 = 0.4.
float Efectos::TemblorA(float d) {
    return std::clamp(1.4f - d / 18.0f, 0.0f, 1.0f);
}

void Efectos::DisparoAjeno(int tipo, vec3 o, vec3 f) {
    if (tipo == Tipo(TipoArma::Cohete)) {
        Cohete::Lanzar(o, f, false);
        Sonidos::SonarEn(Sonidos::DeArma(TipoArma::Cohete), o, 0.8f, 0.7f);
        return;
    }
    Trazador(o, f, vec4(1.0f, 0.85f, 0.5f, 0.8f));
    // No surface normal is passed in, so the sparks fly back toward the shooter. The safe
    // normalize covers o and f being the same point, where there is no direction.
    Chispas(f, math::normalizeSafe(o - f), vec4(0.95f, 0.85f, 0.6f, 1.0f), 2);
    Sonidos::SonarEn(Sonidos::DeArma(DefArma::De(tipo).Tipo), o, 0.7f);
}
