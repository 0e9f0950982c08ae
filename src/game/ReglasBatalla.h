// The battle-royale round on this side: the lobby and phases, the loot layout, the new round, the drop plane
// flying its route (and pushing out whoever is still aboard at its end), the zone as the snapshots give it,
// and the spectator camera of a dead or late player.
#pragma once

#include "game/ReglasModo.h"
#include "platform/scene/Ref.h"

#include <optional>
#include <string>
#include <vector>

class PuntoArma;

class ReglasBatalla : public ReglasModo {
public:
    explicit ReglasBatalla(Juego& partido) : ReglasModo(partido) {}
    ~ReglasBatalla() override;

    // --- Round state, read by the interface ---
    std::string FaseBR;                    // phase name as the server gives it
    float EsperaHasta = 0.0f;              // end of the lobby wait
    bool Espectador = false;               // watching until the next round
    int Quedan = 0, MiPuesto = 0;          // players standing; own final place
    std::optional<std::string> Espectando; // nickname of the watched player
    bool HayZona = false, ZonaCerrando = false;
    vec3 ZonaActual{0.0f}, ZonaSiguiente{0.0f}; // centre x, centre z, radius
    float ZonaSegundos = 0.0f;
    int ZonaFase = 0;
    std::vector<Ref<PuntoArma>> Botin;                 // the round's loot spots; a slot the server never filled is null
    vec3 CamaraPos{0.0f}, CamaraMira{0.0f};            // the spectator camera
    vec3 AvionPos{0.0f}, AvionRumbo{0.0f, 0.0f, 1.0f}; // the drop plane's pose
    bool AvionVisible = false;

    void Hola(const MsgHola& m) override;
    void Estado(const MsgEstado& m) override;
    bool Mensaje(const std::string& tipo, const MensajeServidor& m) override;
    void MuertePropia(const MsgMuerte& m) override;
    void AntesDelJugador(float dt) override;
    void DespuesDelJugador(float dt, const Mando& mando) override;
    bool CamaraPropia() const override;

    void Fase(const MsgFase& m);
    void CrearBotin(const MsgBotin& m);
    void NuevaRonda();
    void MoverAvion();
    void Espectar(float dt, const Mando& mando);
    bool PuedeSaltar() const;
    float AvionSaleEn() const;

private:
    void QuitarBotin();
    bool DebeEspectar() const; // dead, not in the plane, and watching or 4 s past the death

    vec2 avionA{0.0f}, avionB{0.0f}; // plane route, x and z
    float avionAlto = 95.0f;
    float avionDur = 14.0f;
    float avionInicio = 0.0f; // game clock at which the plane was at avionA
    bool avionEnRuta = false;
    int espectado = 0;            // index of the watched player among the candidates
    bool espectandoAntes = false; // the spectator camera ran in an earlier frame of this death
};
