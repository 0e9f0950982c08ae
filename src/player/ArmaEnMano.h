// A weapon a player carries: its catalogue row, its rounds and its timers, and the first-person model the
// local player built for it. Records are replaced, never shared between players.
#pragma once

#include "platform/scene/Ref.h"
#include "reglas/DefArma.h"

class Object;

struct ArmaEnMano {
    explicit ArmaEnMano(const DefArma& def) : Def(&def), EnCargador(def.Cargador), Reserva(def.Reserva) {}

    const DefArma* Def;      // never null
    int EnCargador = 0;      // rounds in the magazine
    int Reserva = 0;         // rounds in reserve
    float Proximo = 0.0f;    // game clock of the earliest next shot
    float FinRecarga = 0.0f; // game clock at which the running reload completes
    bool Recargando = false;
    Ref<Object> Modelo; // the first-person container (hands and weapon); null for records held as data
};
