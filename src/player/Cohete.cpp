/*
 * Builds a rocket from primitives, flies it by elapsed time along a fixed line and ends it in a
 * blast. Lanzar() creates the object and sets its start, end and duration; update() then moves it
 * and calls Estallar() once the time is up. The path is not tested for obstacles, and the blast
 * uses the stored end point.
 */
#include "player/Cohete.h"

#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/EventLog.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "player/Onda.h"
#include "reglas/Danos.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>

Cohete& Cohete::Lanzar(vec3 desde, vec3 hasta, bool propio) {
    // 1. Facing its target (straight ahead when the target is on top of it).
    Object& o = Scene::create("Cohete");
    o.setLayer(Jugador::CapaProyectil);
    vec3 hacia = hasta - desde;
    // A near-zero vector gives no usable direction, so below 0.1 m the identity rotation is used.
    quat giro = glm::length(hacia) > 0.1f ? math::lookRotation(hacia, math::kUp) : quat(1.0f, 0.0f, 0.0f, 0.0f);
    o.transform().setPositionAndRotation(desde, giro);

    auto parte = [&o](int forma, vec3 local, vec3 escala, vec3 euler, std::shared_ptr<Material> mat) {
        Object& p = Mundo::Pieza(forma, vec3(0.0f), escala, std::move(mat), false);
        p.setLayer(Jugador::CapaProyectil);
        p.transform().setParent(&o.transform(), false);
        p.transform().setLocalPosition(local);
        p.transform().setLocalRotation(math::euler(euler));
    };
    parte(Mundo::Capsula, vec3(0.0f), vec3(0.1f, 0.22f, 0.1f), vec3(90.0f, 0.0f, 0.0f),
          Paleta::Opaco(vec4(0.75f, 0.75f, 0.7f, 1.0f), 0.5f, 0.6f));
    parte(Mundo::Esfera, vec3(0.0f, 0.0f, -0.25f), vec3(0.16f), vec3(0.0f),
          Paleta::Brillo(vec4(1.0f, 0.6f, 0.2f, 1.0f)));

    TrailRenderer& estela = o.add<TrailRenderer>();
    estela.setMaterial(Paleta::Brillo(vec4(0.85f, 0.85f, 0.85f, 0.45f)));
    estela.time = 0.45f;
    estela.widthMultiplier = 0.22f;
    // Dividing by the multiplier cancels it: 0.22 × (0.02 / 0.22) leaves a width of 0.02 at the
    // curve's end.
    estela.widthCurve = Curve::linear(1.0f, 0.02f / 0.22f);
    estela.castShadows = ShadowMode::Off;
    estela.receiveShadows = false;

    Cohete& c = o.add<Cohete>();
    c.desde = desde;
    c.hasta = hasta;
    c.propio = propio;
    // 90 m takes 90 / 45 = 2 s. The floor of 0.05 s applies below 2.25 m and keeps update() from
    // dividing by zero.
    c.duracion = std::max(glm::length(hacia) / Velocidad, 0.05f);
    return c;
}

float Cohete::Dano(float d) {
    return Danos::DanoCohete(d);
}

// t stays past duracion after the blast, so without the destroyed check a further update would set
// it off again.
void Cohete::update(float dt) {
    // 2. Straight along the line; the end of the flight is the blast.
    if (object().destroyed()) return;
    t += dt;
    transform().setPosition(desde + (hasta - desde) * std::clamp(t / duracion, 0.0f, 1.0f));
    if (t >= duracion) Estallar();
}

void Cohete::Estallar() {
    Efectos::Explosion(hasta, 1.6f);
    eventlog::write("explosion", {{"p", hasta}, {"arma", Tipo(TipoArma::Cohete)}, {"propia", propio}});
    // Another player's rocket shows and logs its explosion but starts no damage here.
    if (propio) Onda::Propia(hasta, Tipo(TipoArma::Cohete));
    Scene::destroy(object());
}
