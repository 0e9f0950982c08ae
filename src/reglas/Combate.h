// Damage numbers the client and the match server share: the most one report of each weapon code can deal,
// the range beyond which a hit cannot have happened, the shield taking damage before health and its
// regeneration, and the aliens' health, shields, speeds and plasma shots by wave.
#pragma once

#include "reglas/DefArma.h"

namespace Combate {

constexpr float Maximo = 100.0f;      // health and shield
constexpr float GranadaMax = 160.0f;  // at the centre of the blast
constexpr float GranadaRadio = 7.5f;  // m
constexpr float CoheteMax = 250.0f;   // at the centre of the blast
constexpr float CoheteRadio = 6.0f;   // m
constexpr float Asesinato = 260.0f;   // a melee strike from behind
constexpr float AlcanceMelee = 3.4f;  // m
constexpr int Plasma = 4;             // weapon code a plasma hit is reported with
constexpr int ExplosionVehiculo = 13; // weapon code of a vehicle blowing up

// The largest damage one report of weapon code `arma` can carry (every pellet a head hit, a blast at its
// centre, a melee strike from behind); 0 for a code that never deals damage in a report.
float DanoMaximo(int arma);
// How far from the victim the shooter can have stood for a hit of weapon `arma` to be real, in metres.
float AlcanceMaximo(int arma);

// Health and shield after `dano`: the shield takes it first and what it cannot hold comes off health.
struct Resultado {
    float Vida = 0.0f, Escudo = 0.0f;
    bool Roto = false;   // the shield was up and this blow took it down
    bool Muerto = false; // health reached 0
};
Resultado Aplicar(float vida, float escudo, float dano);

// Regeneration: 4 s after the last damage the shield grows at 45 a second; with a full shield and 6 s
// without damage, health grows at 10 a second.
constexpr float EsperaEscudo = 4.0f, RitmoEscudo = 45.0f;
constexpr float EsperaVida = 6.0f, RitmoVida = 10.0f;
struct Salud {
    float Vida = Maximo, Escudo = Maximo;
};
Salud Regenerar(Salud s, float desdeUltimoDano, float dt);

// --- Aliens (kind 0 grunt, 1 elite), wave n ---
float VidaAlien(int tipo, int oleada);
float EscudoAlien(int tipo, int oleada);
constexpr float VelocidadAlien(int tipo) {
    return tipo == 0 ? 3.4f : 4.6f;
}
constexpr float VelocidadPlasma(int tipo) {
    return tipo == 0 ? 22.0f : 28.0f;
}
constexpr float DanoPlasma(int tipo) {
    return tipo == 0 ? 12.0f : 14.0f;
}
constexpr float AlturaAlien(int tipo) {
    return tipo == 0 ? 1.55f : 2.25f;
}

} // namespace Combate
