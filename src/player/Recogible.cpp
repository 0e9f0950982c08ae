#include "player/Recogible.h"

#include "audio/Sonidos.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "platform/util/Random.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>

Recogible& Recogible::Crear(vec3 pos, int tipo) {
    // Kinds 0 and 1 differ only in colour; both give ammunition in Recoger.
    vec3 c = tipo == 0 ? vec3(1.0f, 0.8f, 0.3f) : tipo == 1 ? vec3(0.9f, 0.9f, 1.0f) : vec3(0.35f, 0.8f, 0.3f);
    auto mat = Paleta::Emisivo(vec4(0.6f * c, 0.6f), vec4(0.9f * c, 0.9f));
    Object& o = Mundo::Pieza(Mundo::Cubo, pos + vec3(0.0f, 0.4f, 0.0f), vec3(0.45f, 0.3f, 0.3f), mat, false);
    o.setName("Recogible");
    Recogible& r = o.add<Recogible>();
    r.tipo = tipo;
    r.muere = Time::now() + Vida;
    // A random phase keeps crates dropped together from bobbing in step.
    r.fase = Random::global().value() * 6.0f;
    return r;
}

void Recogible::Limpiar() {
    for (Recogible* r : todos) Scene::destroy(r->object());
    todos.clear();
}

void Recogible::awake() {
    todos.push_back(this);
}

void Recogible::onDestroy() {
    std::erase(todos, this);
}

void Recogible::update(float dt) {
    if (object().destroyed()) return;
    float ahora = Time::now();
    // Turning and bobbing above the ground.
    transform().rotate(vec3(0.0f, 90.0f * dt, 0.0f), true);
    vec3 p = transform().position();
    // With a world, the height comes from the ground below on each frame, so the y given to Crear
    // lasts only until the first update. The crate then floats 0.35 to 0.55 m up.
    float suelo = Mundo::I ? Mundo::I->Altura(p.x, p.z) : p.y - 0.45f;
    p.y = suelo + 0.45f + 0.1f * std::sin(2.5f * ahora + fase);
    transform().setPosition(p);

    Jugador* j = Jugador::I;
    // Pickup is tested before expiry, so a crate reached in its last frame is still collected.
    if (j && j->Vivo() && glm::distance(j->transform().position() + vec3(0.0f, 0.5f, 0.0f), p) < Alcance) {
        Recoger();
        return;
    }
    if (ahora >= muere) {
        std::erase(todos, this);
        Scene::destroy(object());
    }
}

void Recogible::Recoger() {
    // Used without a check because update calls this only after finding a living player.
    Jugador& j = *Jugador::I;
    auto aviso = [](const std::string& texto) {
        // The notice is optional: with no handler set, the supply is still given.
        if (Jugador::Enlaces.Aviso) Jugador::Enlaces.Aviso(texto);
    };
    if (tipo == 2) {
        j.SumarGranada();
        aviso("SUMINISTRO  ·  +1 GRANADA");
        eventlog::write("recoge", {{"que", "suministro_granada"}});
    } else {
        j.Recargar(-1, 0, 1);
        aviso("SUMINISTRO  ·  +MUNICIÓN");
        eventlog::write("recoge", {{"que", "suministro_municion"}});
    }
    Sonidos::Sonar(Sonidos::Recoger, 0.7f);
    std::erase(todos, this);
    Scene::destroy(object());
}
