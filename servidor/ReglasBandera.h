// Capture the flag on the server: the two teams, their bases and flags, pick-up, carry, drop, return and
// capture with their scores, the round's end, and bots that play for the flags.
#pragma once

#include "servidor/ReglasEquipo.h"
#include "servidor/ReglasSala.h"

#include <array>
#include <map>
#include <string>

namespace servidor {

class ReglasBandera : public ReglasSala {
public:
    // Flag states on the wire: at its base, on a carrier's back, lying where it fell.
    static constexpr int EnBase = 0, Llevada = 1, Caida = 2;
    static constexpr float AlcanceBandera = 2.5f;  // m (on the ground plane) at which a flag is touched
    static constexpr float AlcanceBase = 4.0f;     // m from one's own base at which a carried flag scores
    static constexpr float VueltaBandera = 20.0f;  // s a dropped flag lies before it goes home
    static constexpr float AlcanceCarrera = 25.0f; // m from the enemy flag within which an attacker ignores all else
    static constexpr float CuerpoACuerpo = 12.0f;  // m within which a bot on its way turns to fight a rival
    static constexpr float AlcanceRescate = 45.0f; // m from its own dropped flag within which a bot goes to return it
    static constexpr float EsperaReunion = 10.0f;  // s an attacker waits for its fellows short of the enemy base
    static constexpr float Flanco = 28.0f;         // m to one side of the middle a carrier runs home by
    static constexpr float Correa = 22.0f;         // m from its base a defender strays at most
    static constexpr int CapturasParaGanar = 3;
    static constexpr int PuntosCaptura = 300, PuntosEquipo = 50, PuntosDevolver = 50;

    // What a bot does for its team: attackers go for the enemy flag, defenders keep to their base.
    enum class Papel { Atacante, Defensor };

    struct Bandera {
        int Estado = EnBase;
        vec3 Posicion{0.0f};
        int Portador = -1;    // player id while carried
        float CaidaA = -1.0f; // room clock when it was dropped; -1 unless lying
    };

    void Iniciar(Sala& sala) override;
    void Unido(Sala& sala, Sala::Jugador& j) override;
    void Salido(Sala& sala, int id) override;
    void Hola(const Sala& sala, const Sala::Jugador& j, MsgServidor::HolaModo& extra) override;
    bool Gano(const Sala& sala, const Sala::Jugador& j, int ganador) const override;
    bool Aparicion(Sala& sala, const Sala::Jugador& j, vec3& p, float& yaw) override;
    void Paso(Sala& sala, float dt) override;
    void Estado(const Sala& sala, MsgServidor::Instantanea& s) override;
    int Muerte(Sala& sala, Sala::Jugador& v, int asesino) override;
    bool TrasMuerte(Sala& sala, Sala::Jugador& v, int asesino) override;
    bool Tiempo(Sala& sala) override;
    void NuevaRonda(Sala& sala) override;
    bool PensarBot(Sala& sala, Sala::Jugador& b, float dt) override;
    bool DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) override;

    // --- Read by tests ---
    const Bandera& De(int equipo) const { return banderas[static_cast<size_t>(equipo)]; }
    const std::array<vec3, 2>& Bases() const { return bases; }
    const std::array<int, 2>& Capturas() const { return capturas; }
    // A bot's role: the first one or two bots of a team of three or more (in joining order) defend, the rest
    // attack; a team of five or more has two defenders.
    Papel PapelDe(const Sala& sala, const Sala::Jugador& b) const;

private:
    void Reiniciar();
    void Soltar(Sala& sala, int i, vec3 donde, const std::string& quien);
    void Volver(Sala& sala, int i);
    void Capturar(Sala& sala, Sala::Jugador& j);
    void Ganar(Sala& sala, int equipo);
    int MejorDe(const Sala& sala, int equipo) const; // the team's top scorer, for the round's experience
    vec3 Objetivo(Sala& sala, const Sala::Jugador& b);
    vec3 Reunion(Sala& sala, const Sala::Jugador& b);
    vec3 PuntoReunion(Sala& sala, int equipo) const;
    vec3 CaminoACasa(Sala& sala, const Sala::Jugador& b) const;
    void Ir(Sala& sala, Sala::Jugador& b, vec3 destino, float dt, bool portador);

    std::array<vec3, 2> bases{vec3(0.0f), vec3(0.0f)}; // red, blue
    std::array<Bandera, 2> banderas;                   // flag i belongs to team i
    std::array<int, 2> capturas{0, 0};
    std::map<int, Equipos::Andar> carreras; // each bot's walk the mode steers, by player id
    std::map<int, float> reunidos;          // attackers at their meeting point, by player id: reloj of arrival
};

} // namespace servidor
