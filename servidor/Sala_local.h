// The room's records, shared by the files of Sala: a player (person or bot) with the bot's mind, a
// server alien and a weapon point's state.
#pragma once

#include "servidor/ReglasSala.h"
#include "servidor/Sala.h"

#include "reglas/Combate.h"
#include "reglas/DefArma.h"

#include <glm/geometric.hpp>

namespace servidor {

// What a bot is doing.
enum class Intencion : int32_t {
    Explorar,  // walking to a weapon point or a far spawn point
    Combatir,  // a rival in sight: keep its distance, strafe and fire
    Perseguir, // the rival went out of sight: go where it was last seen
    Cubrirse,  // hurt: behind a solid record, away from the threat, until the shield is back
};

struct MenteBot {
    Intencion Estado = Intencion::Explorar;
    vec3 Destino{0.0f};
    int Blanco = 0; // player id, or alien id when BlancoAlien
    bool BlancoAlien = false;
    float ListoEn = 0.0f;     // reloj from which it may fire at the current rival (reaction time)
    vec3 VistoEn{0.0f};       // where the rival was last seen
    float VistoA = -99.0f;    // reloj of that sighting
    float ProximoTiro = 0.0f; // reloj of the next shot the weapon allows
    int EnCargador = 0;
    float FinRecarga = -1.0f;     // reloj at which the reload ends; -1 none
    float Fase = 0.0f;            // strafe phase, radians
    float ProximoVistazo = 0.0f;  // reloj of the next look around (sight tests are not every tick)
    int PuntoElegido = -1;        // weapon point it walks to
    vec3 Progreso{0.0f};          // position at the last progress check
    float ProximoProgreso = 0.0f; // reloj of the next progress check
    int Atacante = 0;             // the last player who hurt it
    float AtacadoA = -99.0f;
    bool Agachado = false;
};

struct Sala::Jugador {
    int Id = 0;
    std::string Apodo;
    int Color = 0, Avatar = 0;
    bool Bot = false;
    int Equipo = -1;

    vec3 Posicion{0.0f};
    float Yaw = 0.0f, Pitch = 0.0f;
    int Arma = Tipo(TipoArma::Fusil); // weapon kind in hand
    int Anim = 0;                     // stance code
    float Muestra = 0.0f;             // reloj of its own last sample

    float Vida = Combate::Maximo, Escudo = Combate::Maximo;
    bool Vivo = true;
    float UltimoDano = -99.0f;  // reloj
    float ReaparecerEn = -1.0f; // reloj of the respawn while dead
    vec3 Aparicion{0.0f};       // where it last appeared
    float AparecioA = -99.0f;   // reloj of that

    int Bajas = 0, Muertes = 0, Puntos = 0;
    int Puesto = 0;             // battle royale: the final place in the round, 0 while standing
    float UltimoEstado = -1.0f; // reloj of the last accepted "e"

    // Experience (people; a bot only shows a level).
    std::string Identidad;     // "" without an account: its experience lives in XpSala
    int XpSala = 0;            // experience gained in this room, for people without an account
    int Nivel = -1;            // level in the roster
    float EnRondaDesde = 0.0f; // reloj since which it plays this round
    int Oleadas = 0;           // co-op waves cleared this round while it was in the room

    // Voice: a bucket of chunks refilled at ConfigSala::VocesPorSegundo, holding one second's worth.
    float VozFichas = 0.0f;
    float VozRelleno = 0.0f; // reloj of the last refill

    MenteBot Mente; // bots only
};

struct Sala::Alien {
    int Id = 0;
    int Tipo = 0; // 0 grunt, 1 elite
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    float Vida = 0.0f, Escudo = 0.0f;
    float Fase = 0.0f; // strafe phase of the squad step, radians
    float ProximoDisparo = 0.0f;
    int Rafaga = 3; // shots left in an elite's burst
};

struct Sala::Punto {
    int Tipo = 0;
    vec3 Posicion{0.0f};
    bool Existe = true; // assassin-only points exist only in that mode
    bool Disponible = true;
    float VuelveEn = -1.0f; // reloj at which a taken point is back
};

} // namespace servidor
