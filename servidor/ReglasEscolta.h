// Escort on the server: the red hunters against the blue escort, the escorted person who walks toward the
// helipad while an escort stands by him and waits otherwise, his health and the hits of the hunters
// (victim -2 on the wire), extraction and his death ending the round, and bots that guard or hunt him.
#pragma once

#include "servidor/ReglasEquipo.h"
#include "servidor/ReglasSala.h"

#include <string>

namespace servidor {

class ReglasEscolta : public ReglasSala {
public:
    // His states on the wire.
    static constexpr int Avanzando = 0, Detenido = 1, Extraido = 2, Abatido = 3;
    static constexpr float VidaMaxima = 400.0f;    // health points; the wire carries the share 0-1
    static constexpr float Velocidad = 2.2f;       // m/s while escorted
    static constexpr float RadioEscolta = 10.0f;   // m within which a living escort keeps him walking
    static constexpr float RadioExtraccion = 3.5f; // m from the helipad's centre at which he is out
    static constexpr float DanoAtropello = 120.0f; // a hunter's vehicle running him over
    static constexpr int PuntosAbatir = 300, PuntosExtraer = 300, PuntosEquipo = 100;
    static constexpr int Cazadores = 0, Escolta = 1; // teams

    struct Persona {
        vec3 Posicion{0.0f};
        float Yaw = 0.0f;
        float Vida = VidaMaxima;
        int Estado = Detenido;
    };

    void Iniciar(Sala& sala) override;
    void Unido(Sala& sala, Sala::Jugador& j) override;
    void Hola(const Sala& sala, const Sala::Jugador& j, MsgServidor::HolaModo& extra) override;
    bool Gano(const Sala& sala, const Sala::Jugador& j, int ganador) const override;
    bool Aparicion(Sala& sala, const Sala::Jugador& j, vec3& p, float& yaw) override;
    bool Recibir(Sala& sala, Sala::Jugador& j, const MsgCliente::MensajeCliente& m) override;
    void Paso(Sala& sala, float dt) override;
    void Estado(const Sala& sala, MsgServidor::Instantanea& s) override;
    bool TrasMuerte(Sala& sala, Sala::Jugador& v, int asesino) override;
    bool Tiempo(Sala& sala) override;
    void NuevaRonda(Sala& sala) override;
    bool PensarBot(Sala& sala, Sala::Jugador& b, float dt) override;
    bool DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) override;

    // A hunter's hit of `dano` with weapon `arma` (cabeza: a head hit): his health, and his death at 0.
    void Herir(Sala& sala, Sala::Jugador& tirador, float dano, int arma, bool cabeza);

    // --- Read by tests ---
    const Persona& ElProtegido() const { return persona; }
    vec3 Inicio() const { return salida; }
    vec3 Extraccion() const { return extraccion; }

private:
    void Reiniciar(Sala& sala);
    void DispararBot(Sala& sala, Sala::Jugador& b, float distancia);
    int MejorDe(const Sala& sala, int equipo) const;

    Persona persona;
    Equipos::Andar andar;  // his walk: the progress check and detours around solid records
    vec3 salida{0.0f};     // where he starts (the clients make him there too)
    vec3 extraccion{0.0f}; // the helipad
    vec3 campoRojo{0.0f};  // where the hunters appear
};

} // namespace servidor
