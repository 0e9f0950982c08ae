/*
 * Builds the generators, keeps the list of the standing ones and takes them through damage to
 * destruction. Crear assembles collider, parts and light and puts the new generator on the shared
 * list, which holds plain pointers. A weapon hit reaches Recibir directly or through Golpear, and
 * the blow that brings health to zero removes the generator from the list and destroys its object.
 * onDestroy erases the entry too, so an object destroyed by another route leaves no dangling
 * pointer behind.
 */
#include "actors/Generador.h"

#include "actors/Enemigo.h"
#include "audio/Sonidos.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Color.h"
#include "platform/render/Light.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>

Generador& Generador::Crear(vec3 p, float vida, float e, vec4 brillo) {
    Object& o = Scene::create("Generador");
    o.setLayer(Jugador::CapaEnemigo);
    o.transform().setPosition(p);
    Generador& g = o.add<Generador>();
    g.Vida = g.VidaMax = vida;
    g.escala = e;
    // The centre sits at half the height, so the capsule's foot stays on the ground at every
    // scale: at scale 2 it is 9.2 high and centred 4.6 up.
    o.add<CapsuleCollider>(1.1f * e, 4.6f * e, vec3(0.0f, 2.3f * e, 0.0f));

    // Parts without colliders, every length times the scale.
    auto oscuro = Paleta::Opaco(vec4(0.16f, 0.12f, 0.2f, 1.0f), 0.7f, 0.6f);
    auto brilla = Paleta::Emisivo(0.4f * brillo, brillo);
    auto parte = [&o, e](int forma, vec3 pos, vec3 tam, const std::shared_ptr<Material>& m) -> Object& {
        return Enemigo::Parte(forma, &o.transform(), pos * e, tam * e, m);
    };
    parte(Mundo::Cilindro, vec3(0.0f, 0.3f, 0.0f), vec3(2.4f, 0.3f, 2.4f), oscuro);
    parte(Mundo::Cilindro, vec3(0.0f, 1.4f, 0.0f), vec3(0.9f, 1.1f, 0.9f), oscuro);
    parte(Mundo::Esfera, vec3(0.0f, 3.3f, 0.0f), vec3(0.9f, 1.8f, 0.9f), brilla);
    g.aro1 = Ref<Object>(parte(Mundo::Cilindro, vec3(0.0f, 3.3f, 0.0f), vec3(2.2f, 0.04f, 2.2f), brilla));
    g.aro2 = Ref<Object>(parte(Mundo::Cilindro, vec3(0.0f, 3.3f, 0.0f), vec3(1.8f, 0.04f, 1.8f), brilla));

    Object& luz = Scene::create("Luz");
    luz.transform().setParent(&o.transform(), false);
    luz.transform().setLocalPosition(vec3(0.0f, 3.3f * e, 0.0f));
    Light& l = luz.add<Light>(LightType::Point);
    l.color = color::toLinear(brillo);
    l.range = 12.0f * e;
    l.intensity = 1.6f;

    todos.push_back(&g);
    return g;
}

void Generador::Limpiar() {
    // Destruction waits for the end of the frame, so onDestroy does not erase from the list while
    // this loop walks it.
    for (Generador* g : todos) Scene::destroy(g->object());
    todos.clear();
}

void Generador::onDestroy() {
    std::erase(todos, this);
}

void Generador::update(float dt) {
    if (Object* a = aro1.get()) a->transform().rotate(vec3(25.0f, 60.0f, 0.0f) * dt);
    if (Object* a = aro2.get()) a->transform().rotate(vec3(-40.0f, -35.0f, 0.0f) * dt);
}

vec3 Generador::Base() const {
    return transform().position();
}

vec3 Generador::Centro() const {
    return transform().position() + vec3(0.0f, 2.2f * escala, 0.0f);
}

vec3 Generador::Frente() const {
    return transform().forward();
}

// Weapon and head flag are ignored: a hit costs the same wherever it lands.
void Generador::Golpear(float dano, vec3 punto, int, bool) {
    Recibir(dano, punto);
}

void Generador::Recibir(float dano, vec3 punto) {
    // The object lasts until the end of the frame, so a second hit in the frame of its destruction
    // must stop here, or it would explode and announce itself twice.
    if (!Vivo()) return;
    Vida -= dano;
    if (Jugador::I) Jugador::I->MarcaImpacto = 1.0f;
    Efectos::Chispas(punto, math::normalizeSafe(punto - Centro()), vec4(0.6f, 0.85f, 1.0f, 1.0f), 6);
    Sonidos::SonarEn(Sonidos::Impacto, punto, 0.5f, 0.7f);
    if (Vivo()) return;

    // Destroyed: out of the list at once (the object goes at the end of the frame).
    std::erase(todos, this);
    Efectos::Explosion(Centro(), 2.2f * escala);
    if (Jugador::Enlaces.Aviso)
        Jugador::Enlaces.Aviso(escala > EscalaNucleo ? "¡NÚCLEO DESTRUIDO!" : "GENERADOR DESTRUIDO");
    Scene::destroy(object());
}
