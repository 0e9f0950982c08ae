// Battle royale on the server: rounds of a lobby wait (bots fill the room), a drop plane flying a straight
// route over the valley from which everybody jumps (whoever is still aboard at its end is pushed out), loot
// spread over the valley, a zone that shrinks in steps and hurts whoever stands outside, places as players
// fall and the last one standing as the winner. Nobody comes back inside a round; who joins during one
// watches until the next. Bots ride, jump, fall, loot, keep inside the zone and fight with the room's brain.
//
// Sections (ReglasRoyale.cpp): set-up, joining, phases, the plane, loot, the zone, deaths and places,
// messages, the snapshot; (ReglasRoyale_bots.cpp): bots in the air and on the ground.
#pragma once

#include "servidor/ReglasSala.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace servidor {

struct ConfigRoyale {
    float Espera = 0.0f;          // s of the lobby countdown; 0: a tenth of the room's round, 5 to 20
    int MinimoJugadores = 2;      // players (people and bots) a round needs to start
    float Altura = 150.0f;        // m, the plane's altitude
    float VelocidadAvion = 26.0f; // m/s along its route
    int Lugares = 48;             // loot spots per round
    int FasesZona = 5;            // shrink steps; the last one closes to nothing
    float DuracionZona = 0.0f;    // s from take-off to the zone's end; 0: the room's round length
};

class ReglasRoyale : public ReglasSala {
public:
    enum class Fase : int32_t { Espera, Juego, Fin };
    enum class Aire : int32_t { Suelo, Avion, Caida, Paracaidas };

    static constexpr float AlturaParacaidas = 60.0f;                    // m above the ground: the parachute opens
    static constexpr float CaidaLibre = 13.0f, CaidaParacaidas = 3.4f;  // m/s down
    static constexpr float AvanceLibre = 9.0f, AvanceParacaidas = 6.0f; // m/s across
    static constexpr float MargenSalto = 8.0f;                          // m inside the valley's edge

    explicit ReglasRoyale(ConfigRoyale c = {}) : config(c) {}

    void Iniciar(Sala& sala) override;
    void Unido(Sala& sala, Sala::Jugador& j) override;
    void Salido(Sala& sala, int id) override;
    void Hola(const Sala& sala, const Sala::Jugador& j, MsgServidor::HolaModo& extra) override;
    bool Aparicion(Sala& sala, const Sala::Jugador& j, vec3& p, float& yaw) override;
    bool Reaparece(const Sala&, const Sala::Jugador&) const override { return false; }
    bool Recibir(Sala& sala, Sala::Jugador& j, const MsgCliente::MensajeCliente& m) override;
    void Paso(Sala& sala, float dt) override;
    void Estado(const Sala& sala, MsgServidor::Instantanea& s) override;
    int Muerte(Sala& sala, Sala::Jugador& v, int asesino) override;
    bool TrasMuerte(Sala& sala, Sala::Jugador& v, int asesino) override;
    bool Tiempo(Sala&) override { return true; } // the zone ends a round, never the clock
    bool ConReloj() const override { return false; }
    void NuevaRonda(Sala& sala) override;
    bool PensarBot(Sala& sala, Sala::Jugador& b, float dt) override;
    bool DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) override;

    // --- Read-only views for tests and the benchmark ---
    struct Zona {
        vec3 Actual{0.0f}, Siguiente{0.0f}; // centre x, centre z, radius
        float Segundos = 0.0f;              // until the next change
        bool Cerrando = false;
        int Fase = 0;
    };
    struct Botin {
        vec3 Posicion{0.0f};
        int Tipo = 0; // a weapon kind, PuntoMunicion or PuntoBotiquin
        bool Disponible = true;
    };
    Fase FaseActual() const { return fase; }
    Aire AireDe(int id) const;
    bool EsEspectador(int id) const { return espectadores.count(id) > 0; }
    const Zona& ZonaActual() const { return zona; }
    const std::vector<Botin>& Lugares() const { return botin; }
    vec2 RutaA() const { return rutaA; }
    vec2 RutaB() const { return rutaB; }
    float DuracionVuelo() const { return duracion; }
    vec3 PosicionAvion(float reloj) const;
    int EnPie(const Sala& sala) const;  // living players of the round
    float DanoZona(int faseZona) const; // health per second outside the zone

private:
    struct EnAire {
        Aire Fase = Aire::Avion;
        float SaltaEn = 2.0f; // bots: the fraction of the route at which they jump
        vec3 Meta{0.0f};      // bots: where they steer to land
        float Desde = 0.0f;   // reloj of the jump
    };

    // --- Phases ---
    void Esperar(Sala& sala);
    void Despegar(Sala& sala);
    void PasoVuelo(Sala& sala);
    void Saltar(Sala& sala, Sala::Jugador& j, bool avisar);
    void Enviar(Sala& sala, int id); // the round's state to a person who just arrived
    // --- Loot ---
    void Repartir(Sala& sala);
    void Tomar(Sala& sala, Sala::Jugador& j, int k);
    // --- The zone ---
    void PlanearZona(Sala& sala);
    void PasoZona(Sala& sala, float dt);
    // --- Deaths ---
    void Comprobar(Sala& sala); // ends the round when at most one stands
    // --- Bots (ReglasRoyale_bots.cpp) ---
    void PasoAire(Sala& sala, float dt);
    vec3 DentroDeZona(Sala& sala, float margen);
    bool FueraDeZona(vec3 p, float margen) const;

    ConfigRoyale config;
    Fase fase = Fase::Espera;
    float esperaFin = -1.0f;              // reloj at which the lobby ends; -1 while nobody waits
    std::unordered_map<int, EnAire> aire; // by player id; absent means on the ground
    std::unordered_set<int> espectadores; // joined during a round: watch until the next
    std::vector<int> pendientes;          // people who still need the round's state after their welcome

    vec2 rutaA{0.0f}, rutaB{0.0f};
    float inicioVuelo = 0.0f; // reloj at which the plane was at rutaA
    float duracion = 14.0f;   // s from rutaA to rutaB
    bool empujados = false;   // the end of the route pushed out who was still aboard

    std::vector<Botin> botin;
    std::vector<vec4> lugaresTexto; // the layout as sent ("botin")

    struct Tramo {
        vec3 Siguiente{0.0f};
        float EmpiezaCierre = 0.0f, TerminaCierre = 0.0f; // reloj
    };
    std::vector<Tramo> pasos; // the schedule of this round
    size_t pasoZona = 0;
    vec3 zonaDesde{0.0f}; // the circle when the current step began closing
    Zona zona;
    float proximoDano = 0.0f;

    // The snapshot's buffers (Estado hands out spans into them).
    std::vector<int> enAvion, conParacaidas, disponibles;
};

} // namespace servidor
