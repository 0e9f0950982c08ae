// The rig every body of the pack shares: seventeen bones named as the engine's humanoid map expects, in a
// T-pose whose bones all have identity rest rotations (arms along x, palms down, legs straight down), so a
// clip's rotation of a bone is the same turn on every body. Bodies differ only in where the joints sit.
#pragma once

#include "Malla.h"

#include <array>

namespace esqueleto {

enum Hueso {
    Cadera,
    Espina,
    Pecho,
    Cuello,
    Cabeza,
    BrazoI,
    AntebrazoI,
    ManoI,
    BrazoD,
    AntebrazoD,
    ManoD,
    MusloI,
    PiernaI,
    PieI,
    MusloD,
    PiernaD,
    PieD,
    Huesos
};

// Joint placement in metres. Left is -x.
struct Proporciones {
    float cadera = 0.98f; // hips above the soles
    float espina = 0.10f, pecho = 0.20f, cuello = 0.22f, cabeza = 0.10f;
    float adelantePecho = 0.0f;  // chest ahead of the spine (a hunch)
    float adelanteCuello = 0.0f; // neck ahead of the chest
    float hombroX = 0.17f, hombroY = 0.17f;
    float brazo = 0.31f, antebrazo = 0.30f;
    float caderaX = 0.10f, caderaY = -0.07f;
    float muslo = 0.42f, pierna = 0.41f; // the ankle is what is left of the hip height
};

struct Rig {
    Proporciones p;
    std::array<vec3, Huesos> local{}; // offset from the parent
    std::array<int, Huesos> padre{};
    vec3 Modelo(int h) const; // rest position in model space
};

Rig crear(const Proporciones& p);
const char* nombre(int h); // "Hips", "Spine", ...
// Adds the bones as nodes (Hips a root) and returns their node indexes.
std::array<int, Huesos> nodos(Escena& e, const Rig& r);

} // namespace esqueleto
