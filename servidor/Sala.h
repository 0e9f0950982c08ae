// One match room: the server's authority over a match of one mode. It owns the identities, health and
// shield, deaths, respawns, scores and the round clock of everybody in it, the weapon points' availability,
// the bots that fill it and, in co-op, the alien waves. It knows nothing of sockets: people join and leave
// by id, their texts arrive through Recibir, and everything it says goes out through its Salida. One room
// is driven by one thread at a time (the network layer runs each room on its own strand).
#pragma once

#include "platform/util/Random.h"
#include "platform/util/Vec.h"
#include "reglas/LecturaCliente.h"
#include "reglas/Modos.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace servidor {

class Mapa;
class Progresion;
class Sala;

enum class Dificultad : int32_t { Facil = 0, Normal = 1, Dificil = 2 };
// "facil", "normal", "dificil"; false for anything else.
bool LeerDificultad(std::string_view texto, Dificultad& d);

// Where the room's words go: to one person, or to every person in the room.
class Salida {
public:
    virtual ~Salida() = default;
    virtual void A(int id, const std::string& texto) = 0;
    virtual void Todos(const std::string& texto) = 0;
};

struct ConfigSala {
    int Capacidad = 12; // people
    int Minimo = 6;     // bots fill the room up to this many players in all; 0: no bots
    Dificultad Nivel = Dificultad::Normal;
    float DuracionRonda = 600.0f;   // s of a free-for-all round
    int BajasParaGanar = 25;        // a free-for-all round also ends at this many kills
    float Reinicio = 10.0f;         // s between the end of a round and the next
    uint32_t Semilla = 1;           // the room's random generator
    Progresion* Progreso = nullptr; // players' records (not owned; outlives the room); null: this room only
    float VocesPorSegundo = 16.0f;  // voice chunks one person may send; the rest are dropped
};

// What a person brings from the socket address, already cleaned.
struct Ingreso {
    std::string Apodo;
    int Color = 0;
    int Avatar = 0;
    std::string Identidad; // the account behind the socket's token (Progresion::Identidad); "" without one
};

class ReglasSala;

class Sala {
public:
    static constexpr float VelocidadMaxima = 20.0f; // m/s on the ground: faster than any vehicle drives
    static constexpr float VueltaPunto = 25.0f;     // s until a taken weapon point is back
    static constexpr float AlcanceTomar = 4.2f;     // m from a weapon point, with room for latency
    static constexpr float HolguraAlcance = 10.0f;  // m a hit's range may exceed the weapon's (latency)
    static constexpr float EsperaCoop = 8.0f;       // s a fallen co-op player waits

    // The counts the room keeps of what it refused.
    struct Cuentas {
        uint64_t Invalidos = 0;            // texts that were not valid messages
        uint64_t GolpesDescartados = 0;    // hit reports that could not have happened
        uint64_t PosicionesRecortadas = 0; // positions that moved faster than anything can
        uint64_t Ignorados = 0;            // well-formed messages this room does not take
        uint64_t VocesDescartadas = 0;     // voice chunks over the rate, over the size or not Base64
        uint64_t VocesEnviadas = 0;        // voice chunks relayed, one per listener
        uint64_t XpEnviadas = 0;           // experience reports sent
    };

    // A read-only view of one player, for tests and the server's own counts.
    struct Vista {
        int Id = 0;
        bool Bot = false;
        std::string Apodo;
        vec3 Posicion{0.0f};
        float Vida = 0.0f, Escudo = 0.0f;
        bool Vivo = false;
        int Arma = 0;
        int Bajas = 0, Muertes = 0, Puntos = 0;
        int Nivel = -1; // the level the roster shows
        int Equipo = -1;
    };

    static constexpr size_t MaxVoz = 1708; // Base64 characters of one voice chunk (1,280 mu-law bytes)

    Sala(std::string id, Modo modo, const Mapa& mapa, ConfigSala config, Salida& salida);
    ~Sala();
    Sala(const Sala&) = delete;
    Sala& operator=(const Sala&) = delete;

    // A person joins: gets an id, the welcome and the roster; the others hear "entra". Bots make room.
    int Unir(const Ingreso& ingreso);
    // A person leaves; bots fill the room again.
    void Salir(int id);
    // One text from person `id`: read, checked and applied, or dropped and counted.
    void Recibir(int id, std::string_view texto);
    // Advances the room by dt seconds and sends the snapshot.
    void Paso(float dt);

    const std::string& Id() const { return id; }
    Modo ModoSala() const { return modo; }
    int Personas() const;
    int Bots() const;
    bool Llena() const { return Personas() >= config.Capacidad; }
    bool Vacia() const { return Personas() == 0; }
    int SiguienteId() const { return siguienteId; } // the id the next join gets
    float Reloj() const { return reloj; }
    const Cuentas& Contadores() const { return cuentas; }
    std::vector<Vista> Jugadores() const;
    int Oleada() const { return oleada; }
    int AliensVivos() const;
    // Changes a player's health and shield (tests put a player near death).
    void PonerSalud(int id, float vida, float escudo);
    void PonerPosicion(int id, vec3 p);
    // Ends the round now, as its clock running out would (tests, and an operator's command).
    void TerminarYa();
    // Adds a piece of rules (a mode's, the vehicles'); the room owns it and calls it after those it has.
    void Agregar(std::unique_ptr<ReglasSala> r);

    struct Jugador;
    struct Alien;
    struct Punto;

    // --- What a mode's rules (ReglasSala) read and do ---
    std::vector<std::unique_ptr<Jugador>>& Lista() { return jugadores; } // people and bots, in joining order
    const std::vector<std::unique_ptr<Jugador>>& Lista() const { return jugadores; }
    std::vector<Punto>& Puntos() { return puntos; } // the map's weapon points, in creation order
    const Mapa& ElMapa() const { return mapa; }
    const ConfigSala& Config() const { return config; }
    Random& Azar() { return azar; }
    Salida& Hacia() { return salida; }
    Cuentas& Contar() { return cuentas; }
    bool EntreRondas() const { return reinicioEn >= 0.0f; } // the round ended; the next has not begun
    float FinRonda() const { return finRonda; }
    void PonerFinRonda(float r) { finRonda = r; }
    Jugador* Buscar(int id);
    const Jugador* Buscar(int id) const;
    void EnviarLista();
    bool Enemigos(const Jugador& a, const Jugador& b) const;
    // Damage from `atacante` (a player id, -1 hostile forces, -2 the zone): shield first, "golpeado" to a
    // person, death when it runs out.
    void Danar(Jugador& victima, float dano, int atacante, int arma, bool cabeza, vec3 desde);
    void Morir(Jugador& victima, int asesino, int arma, bool cabeza);
    void Reaparecer(Jugador& j);
    vec3 LugarDeAparicion(const Jugador& j, float& yaw);
    void TerminarRonda(const std::string& titulo, const std::string& texto, int ganador = -1);
    // A bot's steering toward destino around solid records (a heading of length at most 1: it shrinks where
    // the pushes off records, banks and the edge meet the wish).
    // Where the mode's rules send bot b next (loot inside the zone, a flag, a heavy weapon...); false when
    // the mode has no say and the room's own choice holds.
    bool DestinoDelModo(Jugador& b, vec3& destino);
    vec3 Dirigir(const Jugador& b, vec3 destino) const;
    vec3 Dirigir(vec3 desde, vec3 destino) const;
    // A walker's progress check every three seconds: true when it moved less than a metre since the last
    // check. `desde` and `proximo` keep the last check's place and time (the bots' minds, the modes' walkers).
    bool SinAvance(vec3& desde, float& proximo, vec3 posicion) const;
    // The room's own bot brain for one tick: look, fight, take cover, explore (a mode's rules may call it
    // for a bot they steer only part of the time).
    void PensarBot(Jugador& b, float dt);

private:
    // --- Players (Sala.cpp) ---
    Jugador& Nuevo(const Ingreso& ingreso, bool bot);
    void Quitar(int id);
    void EnviarEstado();
    void Movimiento(Jugador& j, const MsgCliente::CliEstado& m);

    // --- Combat, deaths and rounds (Sala_combate.cpp) ---
    void Golpe(Jugador& tirador, const MsgCliente::CliGolpe& m);
    void DanoPropio(Jugador& j, const MsgCliente::CliDano& m);
    void Tomar(Jugador& j, int k);
    void PasoSalud(float dt);
    void PasoPuntos();
    void PasoRonda();
    void Experiencia(int ganador);
    void NuevaRonda();
    void Voz(Jugador& hablante, const MsgCliente::CliVoz& m);

    // --- Bots (Sala_bots.cpp) ---
    void AjustarBots();
    void PasoBots(float dt);
    void DispararBot(Jugador& b, vec3 blanco, float distancia, int victima, bool alien);
    vec3 Cobertura(const Jugador& b, vec3 amenaza) const;
    vec3 DestinoLibre(Jugador& b);
    void Oir(const Jugador& tirador); // bots in earshot of a shot go to see

    // --- Co-op waves (Sala_oleadas.cpp) ---
    void PasoOleadas(float dt);
    void SiguienteOleada();
    void MoverAliens(float dt);
    void DisparoAlien(Alien& a, Jugador& blanco, float distancia);
    void GolpeAlien(Jugador& tirador, const MsgCliente::CliGolpeEnemigo& m);
    void DanarAlien(Alien& a, float dano, Jugador& tirador, int arma, bool cabeza);
    Jugador* MasCercano(vec3 p, float& distancia);

    std::string id;
    Modo modo;
    const Mapa& mapa;
    ConfigSala config;
    Salida& salida;
    Random azar;

    std::vector<std::unique_ptr<Jugador>> jugadores; // people and bots, in joining order
    int siguienteId = 1;
    float reloj = 0.0f;         // s since the room opened; the snapshots' server time
    float proximoEstado = 0.0f; // reloj of the next snapshot
    std::vector<Punto> puntos;  // the map's weapon points, in creation order
    std::string buffer;         // the snapshot, rebuilt each tick

    float finRonda = 0.0f;    // reloj at which the round's clock runs out
    float reinicioEn = -1.0f; // reloj of the next round while the round is over; -1 while playing
    Cuentas cuentas;

    std::vector<Alien> aliens; // co-op: the living wave
    int oleada = 0;            // co-op: current wave
    int siguienteAlien = 1;
    float proximaOleada = -1.0f;                         // reloj of the next wave; -1 none due
    int bonoPendiente = 0;                               // bonus of the cleared wave, sent with the next one
    std::vector<float> entradaIA, objetivosIA, salidaIA; // the squad step's buffers
    std::vector<std::unique_ptr<ReglasSala>> reglas;     // the mode's rules first, then the vehicles'
};

} // namespace servidor
