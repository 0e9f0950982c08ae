#include "player/Proyectil.h"

#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>

const uint32_t Proyectil::mascara =
    ~Layers::mask({Layers::kIgnoreRaycast, Jugador::CapaEnemigo, Jugador::CapaProyectil});

namespace {

void SinSombra(Object& o) {
    if (auto* r = o.get<MeshRenderer>()) {
        r->castShadows = ShadowMode::Off;
        r->receiveShadows = false;
    }
}

} // namespace

Proyectil& Proyectil::Crear(vec3 pos, vec3 velocidad, float dano, vec4 color) {
    // 1. A bright core and a see-through halo, neither colliding.
    vec4 nucleo(0.4f + 0.6f * color.x, 0.4f + 0.6f * color.y, 0.4f + 0.6f * color.z, 1.0f);
    // The core colour is lifted towards white: a channel of 0 becomes 0.4 and one of 1 stays 1.
    Object& o = Mundo::Pieza(Mundo::Esfera, pos, vec3(0.22f), Paleta::Brillo(nucleo), false);
    o.setName("Plasma");
    o.setLayer(Jugador::CapaProyectil);
    SinSombra(o);
    Object& halo = Mundo::Pieza(Mundo::Esfera, pos, vec3(0.55f), Paleta::Brillo(vec4(vec3(color), 0.35f)), false);
    halo.setName("Halo");
    halo.setLayer(Jugador::CapaProyectil);
    halo.transform().setParent(&o.transform(), true);
    SinSombra(halo);

    Proyectil& p = o.add<Proyectil>();
    p.vel = velocidad;
    p.dano = dano;
    p.color = color;
    p.muere = Time::now() + Vida;
    return p;
}

bool Proyectil::Pausado() {
    return Jugador::Informes().EnPausa && Jugador::Informes().EnPausa();
}

void Proyectil::awake() {
    todos.push_back(this);
}

void Proyectil::onDestroy() {
    std::erase(todos, this);
}

void Proyectil::Limpiar() {
    for (Proyectil* p : todos) Scene::destroy(p->object());
    todos.clear();
}

void Proyectil::Quitar() {
    std::erase(todos, this);
    Scene::destroy(object());
}

void Proyectil::update(float dt) {
    if (object().destroyed() || Pausado()) return;
    // 2. Sweep the step; the local player is the only thing it hurts.
    vec3 paso = vel * dt;
    float largo = glm::length(paso);
    vec3 p = transform().position();
    Hit h;
    // The length test keeps paso / largo from dividing by zero. Sweeping the whole step stops a
    // fast shot from jumping over a thin body: at 28 m/s and a 0.05 s frame it covers 1.4 m.
    if (largo > 0.0f && Physics::sphereCast(p, Radio, paso / largo, largo, h, mascara, Triggers::Ignore)) {
        // The search goes up through the parents, so a hit on a child object of the player counts
        // too.
        if (Jugador* j = h.object ? h.object->getInParent<Jugador>() : nullptr)
            j->Recibir(dano, p, Tipo(TipoArma::Granada));
        Efectos::Chispas(h.point, h.normal, color, 6);
        Quitar();
        return;
    }
    transform().setPosition(p + paso);
    if (Time::now() >= muere) Quitar();
}
