// The match's own records: scoreboard rows and feed entries, and the snapshot's view of the escorted person
// beside the component that shows him. The local player, the other players, the aliens, the vehicles and the
// weapon points are components and are asked directly.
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

// The escorted person of the escort mode.
struct ProtegidoEstado {
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    float Vida = 1.0f;     // share of his health, 0-1
    int Estado = 0;        // 3 = down
    vec3 Extraccion{0.0f}; // where he is taken

    bool Vivo() const { return Estado != 3; }
    vec3 Centro() const { return Posicion + vec3(0.0f, 1.15f, 0.0f); }
};
