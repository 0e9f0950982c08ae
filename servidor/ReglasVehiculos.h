// The world's vehicles as the match server runs them (ReglasVehiculos.cpp): drivers, health, fire,
// explosions, respawns, run-over reports and the bots that drive. Made by CrearReglasVehiculos for every
// online mode; the snapshot's "veh" and "vv" come from here.
#pragma once

#include "servidor/ReglasSala.h"
#include "servidor/Sala.h"

#include <map>
#include <vector>

namespace servidor {

class ReglasVehiculos : public ReglasSala {
public:
    static constexpr float AlcanceSubir = 7.0f;       // m: the client offers vehicles within 4.5 m, plus latency
    static constexpr float UmbralFuego = 25.0f;       // health below which a vehicle burns
    static constexpr float RitmoFuego = 5.0f;         // health a burning vehicle loses per second
    static constexpr float EsperaVuelta = 25.0f;      // s from the explosion to the respawn
    static constexpr float RadioExplosion = 8.0f;     // m
    static constexpr float DanoExplosion = 120.0f;    // at the centre of the blast
    static constexpr float VelocidadAtropello = 3.0f; // m/s the server must have measured (the client needs 4)
    static constexpr float AlcanceAtropello = 7.0f;   // m from the vehicle's centre: the truck's box and latency
    static constexpr float VelocidadBot = 10.0f;      // m/s
    static constexpr float BuscaBot = 60.0f;          // m: a bot walks to a free vehicle this close
    static constexpr float EsperaBot = 15.0f;         // s from a bot's first step to its first look for one

    // One vehicle's server state.
    struct Auto {
        int Tipo = 0;
        vec3 Inicio{0.0f};
        float YawInicio = 0.0f;
        vec3 Posicion{0.0f};
        float Yaw = 0.0f;
        int Conductor = -1;     // player id; -1 free
        float Vida = 100.0f;    // 0-100
        int Dano = 0;           // 0 intact, 1 burning, 2 destroyed
        float VuelveEn = -1.0f; // reloj of the respawn while destroyed
        int Atacante = -1;      // the last player who hurt it
        vec3 Anterior{0.0f};    // position at the previous tick, for the measured speed
        float Velocidad = 0.0f; // m/s, measured from the driver's positions
    };

    explicit ReglasVehiculos(bool botsAlVolante);

    void Iniciar(Sala& sala) override;
    void Salido(Sala& sala, int id) override;
    bool Recibir(Sala& sala, Sala::Jugador& j, const MsgCliente::MensajeCliente& m) override;
    void Paso(Sala& sala, float dt) override;
    void Estado(const Sala& sala, MsgServidor::Instantanea& s) override;
    void NuevaRonda(Sala& sala) override;
    bool PensarBot(Sala& sala, Sala::Jugador& b, float dt) override;

    const std::vector<Auto>& Autos() const { return autos; }
    // The vehicle player id drives, or -1.
    int DeConductor(int id) const;
    // Damage to vehicle k from player atacante (-1 none): fire below the threshold, the explosion at 0.
    void Danar(Sala& sala, int k, float dano, int atacante);

private:
    struct Manejo {
        float Hasta = 0.0f;          // reloj at which the bot gets out
        vec3 Destino{0.0f};          // where it drives
        float ProximoIntento = 0.0f; // reloj before which it does not look for a vehicle
        int Hacia = -1;              // the vehicle it walks to; -1 none
        float Llegar = 0.0f;         // reloj by which it gives that walk up
    };

    bool Tomar(Sala& sala, Sala::Jugador& j, int k);
    bool SubirBot(Sala& sala, Sala::Jugador& b, int k);
    void Soltar(Sala& sala, int k);
    void Golpe(Sala& sala, Sala::Jugador& j, const MsgCliente::CliGolpeVehiculo& m);
    void Atropello(Sala& sala, Sala::Jugador& j, const MsgCliente::CliAtropello& m);
    void Explotar(Sala& sala, int k);
    void Revivir(Sala& sala, int k);

    bool conBots = false;              // bots of this mode drive
    std::vector<Auto> autos;           // in the world's order
    std::vector<VehiculoEnEstado> veh; // the snapshot's parts, kept between ticks
    std::vector<DanoVehiculo> vv;
    std::map<int, Manejo> bots; // bot id -> its driving
};

} // namespace servidor
