// The damage curves the game and the match server share: a ray's damage after head and distance factors,
// the blast curves of grenades and rockets by the kind of thing caught in them, the melee strike, and how
// the shield takes damage before health. Pure functions: no scene, no clock.
#pragma once

#include "reglas/DefArma.h"

#include <cstdint>

// What a shot, a strike or a blast can hit; it decides the blast curve and names the victim in reports.
enum class ClaseBlanco : int32_t {
    Enemigo = 0,   // an alien
    Remoto = 1,    // another player
    Protegido = 2, // the escorted person
    Generador = 3, // a campaign generator
    Vehiculo = 4,  // an intact vehicle
    Caja = 5,      // a destructible crate
    Prueba = 6,    // a stationary target of the test range
};

namespace Danos {

// --- Shots ---
constexpr float EscopetaPlena = 12.0f;   // m: the shotgun keeps full damage up to here
constexpr float EscopetaTramo = 20.0f;   // m over which it falls to its floor
constexpr float EscopetaPerdida = 0.65f; // fraction lost at the end of the fall-off
constexpr float CabezaRemoto = 1.5f;     // m above the feet where a standing player's head starts
constexpr float CabezaAgachado = 1.02f;  // the same, crouched
constexpr float CabezaProtegido = 1.5f;

// The distance factor of one ray of weapon t that hit at `distancia` metres (only the shotgun falls off).
float FactorDistancia(TipoArma t, float distancia);
// The head factor of weapon t: 2 for the sniper rifle, DefArma::MultCabeza otherwise.
float FactorCabeza(TipoArma t);
// One ray's damage: Dano × distance factor × head factor when `cabeza`.
float DanoRayo(const DefArma& d, float distancia, bool cabeza);

// --- Blasts ---
constexpr float RadioGranada = 7.5f;        // m
constexpr float RadioGranadaJugador = 6.0f; // m, for the thrower's own body
constexpr float RadioCohete = 6.0f;         // m
constexpr float CajasGranada = 150.0f;      // damage at the centre of a grenade for crates (radius 7.5)
constexpr float RadioCajasCohete = 8.0f;
constexpr float CajasCohete = 200.0f;

// The distance a blast measures to a target of class c from the raw distance to the point the class uses
// (the feet plus 1 m for players, the centre for the rest): vehicles less 1.5 m (never below 0),
// generators less 1 m.
float DistanciaBlast(ClaseBlanco c, float bruta);
// A grenade's damage to a target of class c at blast distance d: (1 − d/7.5) × 150 + 10 for aliens and
// generators, × 130 + 10 for the rest; 0 from 7.5 m, and 0 for crates (they have their own rule).
float DanoGranada(ClaseBlanco c, float d);
// A grenade's damage to the local player, d from its feet + 1 m: (1 − d/6) × 70, 0 from 6 m.
float DanoGranadaJugador(float d);
// The rocket's curve: 250 within 1.5 m, falling linearly to 37.5 at 6 m, 0 from 6 m.
float DanoCohete(float d);
// A rocket's damage to a target of class c at blast distance d (0 for crates).
float DanoCoheteA(ClaseBlanco c, float d);
// A rocket's damage to the local player: 200 within 1.5 m, else 0.8 × DanoCohete.
float DanoCoheteJugador(float d);

// --- Melee ---
constexpr float DanoAsesinato = 260.0f;
constexpr float DanoBate = 120.0f;
constexpr float DanoCulata = 105.0f;
// A strike from behind: f the target's forward axis, u the horizontal vector from the target to the
// striker; the target must face away (f·u < −0.35 with u made unit) and the two must not stand on one spot.
bool EsAsesinato(vec3 frente, vec3 haciaAtacante);
// 260 for an assassination, else 120 with the bat (7) and 105 with the rifle butt.
float DanoGolpe(int arma, bool asesinato);

// --- The shield first ---
struct Reparto {
    float Escudo = 0.0f;
    float Vida = 0.0f;
    bool Roto = false; // the shield was up and this damage took it to zero
};
// What damage does to shield and health: the shield takes it first and any excess goes to health (which may
// go below 0; the caller decides what death is). The one shield-first rule: the match server's
// Combate::Aplicar is built on it. Damage that is not a positive number changes nothing.
Reparto Repartir(float escudo, float vida, float dano);

} // namespace Danos
