// What one family of modes adds to the match: its own state, its part of the welcome, the snapshot and the
// kill report, the messages only it knows, and its steps in the frame. The match controller creates the
// rules when a mode starts and destroys them when the match ends, so nothing a mode held outlives it and
// leaving a match never depends on resetting fields by hand. The base class is the plain online match
// (co-op waves, free-for-all, assassin); Solo, battle royale, flags and escort each have their own.
#pragma once

#include "platform/scene/Math.h"
#include "reglas/MensajesServidor.h"
#include "reglas/Modos.h"

#include <memory>
#include <string>
#include <vector>

class Juego;
struct Mando;

class ReglasModo {
public:
    explicit ReglasModo(Juego& partido) : juego(partido) {}
    virtual ~ReglasModo() = default;
    ReglasModo(const ReglasModo&) = delete;
    ReglasModo& operator=(const ReglasModo&) = delete;

    // The rules for mode m.
    static std::unique_ptr<ReglasModo> Crear(Modo m, Juego& juego);

    // The start of play (Solo, a mission); online the welcome is the start.
    virtual void Iniciar() {}
    // The welcome, after the match took the identity and the team: spawn, the mode's set-up and its banner.
    virtual void Hola(const MsgHola& m);
    // The mode's part of the snapshot, after the players, aliens, vehicles and weapon points.
    virtual void Estado(const MsgEstado&) {}
    // A message only this mode knows; false when it is not one of them.
    virtual bool Mensaje(const std::string& tipo, const MensajeServidor& m);
    // The server reported the local player's death.
    virtual void MuertePropia(const MsgMuerte&) {}
    // The frame's steps around the local player: before it (the drop plane), after it (spectating, flag
    // markers, aliens and waves).
    virtual void AntesDelJugador(float) {}
    virtual void DespuesDelJugador(float, const Mando&) {}
    // Aim targets of the mode after the remote players (the escorted person, campaign generators).
    virtual void Blancos(std::vector<vec3>&) const {}
    // The match's own camera drives the view instead of the player's death camera.
    virtual bool CamaraPropia() const { return false; }

protected:
    Juego& juego;
};
