// The match's own records: scoreboard rows, feed entries, and what the match controller knows of the
// local player, the other players, the aliens, the vehicles and the weapon points. The scene components
// that show these (player, remote bodies, aliens, vehicles, weapon points) read and drive them; until they
// exist the records are the whole state, and the server's messages land here either way.
#pragma once

#include "platform/scene/Math.h"
#include "player/DefArma.h"

#include <array>
#include <string>

// Weapon integers on the wire are TipoArma codes; weapon points add two pickup kinds.
inline constexpr int Tipo(TipoArma t) {
    return static_cast<int>(t);
}
constexpr int PuntoMunicion = 5; // ammunition
constexpr int PuntoBotiquin = 6; // medical kit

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

// The local player as the match sees it: where it is, how it stands, what it holds and how it is.
struct JugadorLocal {
    vec3 Posicion{0.0f};
    float Yaw = 0.0f, Pitch = 0.0f;                                           // degrees
    std::array<int, 2> Armas{Tipo(TipoArma::Fusil), Tipo(TipoArma::Pistola)}; // weapon kinds in the two slots; -1 empty
    int ArmaActual = 0;                                                       // slot in hand
    int Anim = 0;                                                             // stance code 0-8
    float Vida = 100.0f, Escudo = 100.0f;
    int Granadas = 4;
    int Vehiculo = -1;                           // index of the vehicle driven, -1 on foot
    bool EnAvion = false;                        // riding the drop plane
    bool ArmaVisible = true;                     // the weapon model is shown
    float MuerteEn = -99.0f;                     // game clock of the last death
    float MarcaImpacto = 0.0f, MarcaBaja = 0.0f; // hit and kill marker flashes, 0-1

    static constexpr int GranadasMax = 6;

    bool Vivo() const { return Vida > 0.0f; }
    int ArmaEnMano() const { return ArmaActual >= 0 && ArmaActual < 2 ? Armas[static_cast<size_t>(ArmaActual)] : -1; }
    // Respawn at pos facing mirarHacia: full health and shield, four grenades, on foot.
    void Reiniciar(vec3 pos, float mirarHacia, bool armasNuevas) {
        Posicion = pos;
        Yaw = mirarHacia;
        Pitch = 0.0f;
        Granadas = 4;
        Vida = Escudo = 100.0f;
        EnAvion = false;
        Vehiculo = -1;
        Anim = 0;
        if (armasNuevas) {
            Armas = {Tipo(TipoArma::Fusil), Tipo(TipoArma::Pistola)};
            ArmaActual = 0;
        }
    }
};

// Another player, as the snapshots describe him.
struct RemotoEstado {
    int Id = 0;
    std::string Apodo;
    int Color = 0;
    int Avatar = 0;
    vec3 Posicion{0.0f};
    float Yaw = 0.0f, Pitch = 0.0f;
    int ArmaTipo = -1; // hand-held weapon shown
    int Anim = 0;      // stance code
    float Vida = 100.0f, Escudo = 0.0f;
    bool Vivo = true;
    float Muestra = 0.0f; // server time of the last sample
    bool EnAvion = false, ConParacaidas = false, Maneja = false;

    bool Agachado() const { return Anim >= 2 && Anim <= 5; }
    bool Tendido() const { return Anim == 4 || Anim == 5; }
    // The aim point: lower while crouched or prone.
    vec3 Centro() const { return Posicion + vec3(0.0f, Tendido() ? 0.3f : Agachado() ? 0.8f : 1.15f, 0.0f); }
};

struct EnemigoEstado {
    int Id = -1;  // server id; -1 for an alien simulated here
    int Tipo = 0; // 0 grunt, 1 elite
    int Oleada = 0;
    float Fase = 0.0f; // personal strafe phase, radians in [0, 2pi)
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    bool Remoto = false; // owned by the server
};

struct VehiculoEstado {
    int Tipo = 0;
    vec3 Origen{0.0f}; // the world's vehicle point it returns to on a reset
    float YawOrigen = 0.0f;
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    int Conductor = -1;
    float Vida = 100.0f;
    int Dano = 0; // damage stage; 2 = destroyed and burning

    bool Destruido() const { return Dano == 2; }
    void Reiniciar() {
        Posicion = Origen;
        Yaw = YawOrigen;
        Conductor = -1;
        Vida = 100.0f;
        Dano = 0;
    }
};

// The escorted person of the escort mode.
struct ProtegidoEstado {
    vec3 Posicion{0.0f};
    float Yaw = 0.0f;
    float Vida = 100.0f;
    int Estado = 0;        // 3 = down
    vec3 Extraccion{0.0f}; // where he is taken

    bool Vivo() const { return Estado != 3; }
    vec3 Centro() const { return Posicion + vec3(0.0f, 1.15f, 0.0f); }
};

// A weapon point, a loot spot or a dropped weapon; a padded slot is empty (not Lleno).
struct PuntoArmaEstado {
    bool Lleno = true;
    int Indice = 0;
    int Tipo = 0; // weapon kind, or ammunition 5, medical kit 6
    vec3 Posicion{0.0f};
    bool Disponible = true;
    bool Suelto = false; // dropped by a player or an alien
    bool Botin = false;  // battle-royale loot
    float Expira = 0.0f; // game clock at which a dropped weapon goes; 0 never
};
