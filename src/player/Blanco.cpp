/*
 * Keeps the list of live victims, finds the victim behind a hit object and passes damage to it.
 * The base constructor and destructor maintain the list, so a victim is in it for its whole
 * lifetime. Crates join late: De() gives one an adapter that reads and damages the Destructible on
 * the same object.
 */
#include "player/Blanco.h"

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/util/EventLog.h"
#include "world/Destructible.h"

#include <algorithm>

namespace {

// A crate behind the victim interface: no head, no aim point worth assisting, each hit applied at once.
class BlancoCaja : public Component, public Blanco {
public:
    ClaseBlanco Clase() const override { return ClaseBlanco::Caja; }
    int Id() const override { return -1; }
    vec3 Base() const override { return transform().position(); }
    vec3 Centro() const override { return transform().position(); }
    vec3 Frente() const override { return transform().forward(); }
    float AlturaCabeza() const override { return 0.0f; }
    bool Vivo() const override {
        const Destructible* d = object().get<Destructible>();
        return d && !d->Roto();
    }
    void Golpear(float dano, vec3 punto, int, bool) override {
        if (Destructible* d = object().get<Destructible>()) d->Recibir(dano, punto);
    }
};

} // namespace

Blanco::Blanco() {
    todos.push_back(this);
}

Blanco::~Blanco() {
    std::erase(todos, this);
}

Blanco* Blanco::De(Object& o) {
    if (Blanco* b = o.getInParent<Blanco>()) return b;
    Destructible* d = o.getInParent<Destructible>();
    if (!d || d->Roto()) return nullptr;
    return &d->object().add<BlancoCaja>();
}

void Blanco::Herir(Blanco& b, float dano, vec3 punto, int arma, bool cabeza) {
    // Logged before the damage is applied, so this line precedes anything Golpear writes, such as
    // a death.
    eventlog::write(
        "golpe", {{"victima", Nombre(b.Clase())}, {"id", b.Id()}, {"dano", dano}, {"cabeza", cabeza}, {"arma", arma}});
    b.Golpear(dano, punto, arma, cabeza);
}

const char* Blanco::Nombre(ClaseBlanco c) {
    switch (c) {
    case ClaseBlanco::Enemigo:
        return "enemigo";
    case ClaseBlanco::Remoto:
        return "remoto";
    case ClaseBlanco::Protegido:
        return "protegido";
    case ClaseBlanco::Generador:
        return "generador";
    case ClaseBlanco::Vehiculo:
        return "vehiculo";
    case ClaseBlanco::Caja:
        return "caja";
    default:
        return "prueba";
    }
}
