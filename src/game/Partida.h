// The match's own records: scoreboard rows and feed entries. The local player, the other players, the aliens,
// the vehicles, the weapon points and the escorted person are components and are asked directly.
#pragma once

#include "platform/scene/Math.h"

#include <string>

struct EntradaFeed {
    std::string Texto;
    float Hasta = 0.0f; // game clock at which it goes
    bool Mio = false;   // concerns the local player (drawn highlighted)
};

struct FilaMarcador {
    std::string Apodo;
    int Bajas = 0, Muertes = 0, Puntos = 0;
    int Color = 0;
    int Equipo = -1; // 0 red, 1 blue, -1 none
    int Puesto = 0;  // battle-royale final place
    bool Bot = false;
};

