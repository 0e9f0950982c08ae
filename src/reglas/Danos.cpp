/*
 * Turns distances and target kinds into damage, mostly through straight-line fall-offs. For a
 * blast, the raw distance goes through DistanciaBlast first and its result into the grenade or
 * rocket curve; Repartir then divides a finished amount between shield and health.
 */
#include "reglas/Danos.h"

#include <algorithm>
#include <cmath>

namespace Danos {

// --- Shots ---

float FactorDistancia(TipoArma t, float distancia) {
    if (t != TipoArma::Escopeta || distancia <= EscopetaPlena) return 1.0f;
    // At 22 m the shotgun is halfway down, with a factor of 0.675; from 32 m on it stays at 0.35.
    float u = std::clamp((distancia - EscopetaPlena) / EscopetaTramo, 0.0f, 1.0f);
    return 1.0f - EscopetaPerdida * u;
}

float FactorCabeza(TipoArma t) {
    return t == TipoArma::Francotirador ? 2.0f : DefArma::MultCabeza;
}

float DanoRayo(const DefArma& d, float distancia, bool cabeza) {
    return d.Dano * FactorDistancia(d.Tipo, distancia) * (cabeza ? FactorCabeza(d.Tipo) : 1.0f);
}

// --- Blasts ---

float DistanciaBlast(ClaseBlanco c, float bruta) {
    switch (c) {
    case ClaseBlanco::Vehiculo:
        return std::max(0.0f, bruta - 1.5f);
    case ClaseBlanco::Generador:
        // This can go below 0 close to the centre; the grenade curve raises it to 0 for
        // generators, and the rocket's is flat there.
        return bruta - 1.0f;
    default:
        return bruta;
    }
}

float DanoGranada(ClaseBlanco c, float d) {
    if (d >= RadioGranada) return 0.0f;
    switch (c) {
    case ClaseBlanco::Enemigo:
    case ClaseBlanco::Prueba:
    case ClaseBlanco::Generador:
        // At 3 m this gives 0.6 × 150 + 10 = 100. The added 10 means the damage drops from about
        // 10 straight to 0 at the edge.
        return (1.0f - std::max(d, 0.0f) / RadioGranada) * 150.0f + 10.0f;
    case ClaseBlanco::Caja:
        return 0.0f;
    default:
        return (1.0f - d / RadioGranada) * 130.0f + 10.0f;
    }
}

float DanoGranadaJugador(float d) {
    if (d >= RadioGranadaJugador) return 0.0f;
    return (1.0f - std::max(d, 0.0f) / RadioGranadaJugador) * 70.0f;
}

float DanoCohete(float d) {
    if (d >= RadioCohete) return 0.0f;
    if (d < 1.5f) return 250.0f;
    // At 3.75 m, half of the fall-off, the result is 250 × 0.575 = 143.75.
    return 250.0f * (1.0f - 0.85f * std::clamp((d - 1.5f) / 4.5f, 0.0f, 1.0f));
}

float DanoCoheteA(ClaseBlanco c, float d) {
    return c == ClaseBlanco::Caja ? 0.0f : DanoCohete(d);
}

float DanoCoheteJugador(float d) {
    if (d >= RadioCohete) return 0.0f;
    return d < 1.5f ? 200.0f : 0.8f * DanoCohete(d);
}

// --- Melee ---

bool EsAsesinato(vec3 frente, vec3 haciaAtacante) {
    float l2 = haciaAtacante.x * haciaAtacante.x + haciaAtacante.z * haciaAtacante.z;
    // Within 0.1 m on the ground plane there is no usable direction, and the division below would
    // be unsteady or by zero.
    if (l2 <= 0.01f) return false;
    float l = std::sqrt(l2);
    // Height is ignored and only the striker's vector is made unit, so frente must have unit
    // length. The limit lets through strikes from more than about 110 degrees off the front.
    return (frente.x * haciaAtacante.x + frente.z * haciaAtacante.z) / l < -0.35f;
}

float DanoGolpe(int arma, bool asesinato) {
    if (asesinato) return DanoAsesinato;
    return arma == Tipo(TipoArma::Bate) ? DanoBate : DanoCulata;
}

// --- The shield first ---

Reparto Repartir(float escudo, float vida, float dano) {
    Reparto r{escudo, vida, false};
    // A negative or non-numeric damage would heal or poison both values.
    if (!(dano > 0.0f)) return r;
    // Shield 30 and damage 50 leave -20, which is added to health: 100 becomes 80. Damage equal to
    // the shield breaks it without touching health, and a shield already at 0 does not set Roto.
    if (r.Escudo > 0.0f) {
        r.Escudo -= dano;
        if (r.Escudo <= 0.0f) {
            r.Vida += r.Escudo;
            r.Escudo = 0.0f;
            r.Roto = true;
        }
    } else {
        r.Vida -= dano;
    }
    return r;
}

} // namespace Danos
