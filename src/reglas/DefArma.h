// The weapon catalogue: one read-only row per carried weapon (damage, rate, spread, sights, where the model
// sits in the first-person hands) keyed by the weapon kind. Every weapon integer of the game and the match
// server (wire messages, damage reports, weapon points) uses the kind codes of TipoArma. The sound of each
// row is the sound bank's business (Sonidos::DeArma); the carried record is ArmaEnMano.
#pragma once

#include "platform/util/Vec.h"

#include <array>
#include <cstdint>
#include <string>

enum class TipoArma : int32_t {
    Fusil = 0,         // assault rifle
    Pistola = 1,       // pistol
    Escopeta = 2,      // shotgun
    Francotirador = 3, // sniper rifle
    Granada = 4,       // hand grenade (a damage kind; no catalogue row)
    Bate = 7,          // bat, the only melee weapon that is carried
    Culata = 8,        // rifle-butt strike (a damage kind)
    Atropello = 9,     // run over by a vehicle (a damage kind)
    FusilAK = 10,      // second assault rifle
    Cohete = 11,       // rocket launcher
    Minigun = 12,      // rotary machine gun
};

struct DefArma {
    TipoArma Tipo = TipoArma::Fusil;
    std::string Nombre;         // display name in capitals
    std::string Modelo;         // model key: mesh "Modelos/arma_" + key, material "Materiales/Modelos/arma_" + key
    bool Automatica = false;    // keeps firing while the trigger is held
    float Cadencia = 0.0f;      // s between shots
    float Dano = 0.0f;          // per ray, before head and distance factors
    float Dispersion = 0.0f;    // degrees, largest angle off the aim line
    float TiempoRecarga = 0.0f; // s
    float Alcance = 0.0f;       // m: shot rays, aim-at-enemy test, rocket aiming ray
    float Retroceso = 0.0f;     // view kick in degrees per shot, shake and model kick
    float Zoom = 0.0f;          // field of view through a telescopic sight; 0 = open sights only
    float Acercar = 50.0f;      // field of view aiming over open sights
    int Perdigones = 1;         // rays per shot
    int Cargador = 0;           // magazine capacity; 0 = never reloads, never fires a ray
    int Reserva = 0;            // reserve of a freshly taken weapon
    int ReservaMax = 0;
    vec3 EnMano{0.0f};      // m, model position in the first-person hands holder (x right, y up, z forward)
    float Largo = 0.88f;    // m, weapon length
    float Agarre = 0.546f;  // m behind EnMano.z: the trigger hand
    float Delante = 0.264f; // m behind EnMano.z: the support hand
    float Mira = 0.075f;    // m, sight line above the bore

    static constexpr float MultCabeza = 1.5f; // head-shot factor (the sniper rifle doubles instead)

    // The eight rows in catalogue order, built on first use and never changed.
    static const std::array<DefArma, 8>& Todas();
    // The row of kind t; a code without a row gives the row at clamp(t, 0, 3), so any received code has
    // a model and a sound.
    static const DefArma& De(int t);
    static const DefArma& De(TipoArma t) { return De(static_cast<int>(t)); }
    // The kinds a body holds in its hands: 0-3, 7, 10, 11, 12.
    static bool EsDeMano(int t);
    // The lower-case name the kill feed prints for any weapon code.
    static std::string NombreDe(int t);

    bool CuerpoACuerpo() const { return Tipo == TipoArma::Bate; }
    // The largest damage of one shot at close range, every pellet a head hit.
    float DanoMaximo() const;
};

// Weapon integers on the wire are TipoArma codes; weapon points add two pickup kinds.
inline constexpr int Tipo(TipoArma t) {
    return static_cast<int>(t);
}
constexpr int PuntoMunicion = 5; // ammunition
constexpr int PuntoBotiquin = 6; // medical kit
