// The match server's side of the damage rules: the most one report of each weapon code can deal, the range
// beyond which a hit cannot have happened, a blow on a player's health and shield (the shield-first split
// is Danos::Repartir, the one the local player's weapons use) with its death, the regeneration, and the
// aliens' health, shields, speeds and plasma shots by wave.
#pragma once

#include "reglas/Danos.h"
#include "reglas/DefArma.h"

namespace Combate {

constexpr float Maximo = 100.0f;                    // health and shield
constexpr float GranadaMax = 150.0f + 10.0f;        // at the centre of the blast (Danos::DanoGranada)
constexpr float GranadaRadio = Danos::RadioGranada; // m
constexpr float CoheteMax = 250.0f;                 // at the centre of the blast (Danos::DanoCohete)
constexpr float CoheteRadio = Danos::RadioCohete;   // m
constexpr float Asesinato = Danos::DanoAsesinato;   // a melee strike from behind
constexpr float AlcanceMelee = 3.4f;                // m
constexpr int Plasma = 4;                           // weapon code a plasma hit is reported with
constexpr int ExplosionVehiculo = 13;               // weapon code of a vehicle blowing up

// The largest damage one report of weapon code `arma` can carry (every pellet a head hit, a blast at its
// centre, a melee strike from behind); 0 for a code that never deals damage in a report.
float DanoMaximo(int arma);
// How far from the victim the shooter can have stood for a hit of weapon `arma` to be real, in metres.
float AlcanceMaximo(int arma);

// Health and shield after `dano` (Danos::Repartir), with health held at 0 and the death it brings. Damage
// that is not a positive number changes nothing.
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
