/*
 * Lanzar builds the ball, its light and its rigid body, then adds this component with the time of
 * the blast. Physics does all the moving while update only watches the clock. When the time comes,
 * Estallar shows the blast, logs it, starts the damage wave for an own grenade and destroys the
 * object.
 */
#include "player/Granada.h"

#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "player/Onda.h"
#include "reglas/DefArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

Granada& Granada::Lanzar(vec3 pos, vec3 velocidad, bool propia) {
    // 1. A dark green ball with a red light on top, on the projectiles' layer.
    Object& o =
        Mundo::Pieza(Mundo::Esfera, pos, vec3(0.26f), Paleta::Opaco(vec4(0.25f, 0.32f, 0.22f, 1.0f), 0.5f, 0.5f), true);
    o.setName("Granada");
    o.setLayer(Jugador::CapaProyectil);
    Object& luz = Mundo::Pieza(Mundo::Esfera, pos + vec3(0.0f, 0.12f, 0.0f), vec3(0.08f),
                               Paleta::Brillo(vec4(1.0f, 0.3f, 0.2f, 1.0f)), false);
    luz.setName("Luz");
    luz.setLayer(Jugador::CapaProyectil);
    luz.transform().setParent(&o.transform(), true);
    if (auto* r = luz.get<MeshRenderer>()) r->castShadows = ShadowMode::Off;
    if (Collider* c = o.get<Collider>()) c->setMaterial(PhysicsMaterial{0.35f, 0.6f});

    RigidBody& rb = o.add<RigidBody>(0.4f);
    rb.setDrag(0.2f);
    rb.setAngularDrag(1.5f);
    // Continuous collision keeps a small, fast ball from passing through a thin wall between two
    // physics steps.
    rb.setContinuous(true);
    rb.setVelocity(velocidad);

    Granada& g = o.add<Granada>();
    g.propia = propia;
    // Set before the first update, because the default of 0 would read as a fuse already burnt. A
    // throw at 10.0 s explodes in the first frame at or after 12.3 s.
    g.estalla = Time::now() + Espera;
    return g;
}

void Granada::update(float) {
    // 2. Physics moves it until the fuse runs out.
    if (object().destroyed() || Time::now() < estalla) return;
    Estallar();
}

void Granada::Estallar() {
    // 3. The blast shows for everyone; only an own grenade hurts.
    vec3 p = transform().position();
    Efectos::Explosion(p, 1.0f);
    eventlog::write("explosion", {{"p", p}, {"arma", Tipo(TipoArma::Granada)}, {"propia", propia}});
    if (propia) Onda::Propia(p, Tipo(TipoArma::Granada));
    Scene::destroy(object());
}
