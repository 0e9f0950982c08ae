// What a mode adds to a room's own rules (battle royale, capture the flag, escort, the assassin's points, the
// vehicles): its state, its part of the welcome and the snapshot, the messages only it knows, and its say at
// the moments where the modes differ (where a player appears, whether the dead come back, what a death or the
// round's clock means, what a bot does). The room owns one, made for its mode, and calls it on the room's own
// thread. Each hook's default leaves the room's own rule in place.
#pragma once

#include "platform/util/Vec.h"
#include "reglas/EscrituraServidor.h"
#include "reglas/LecturaCliente.h"
#include "reglas/Modos.h"
#include "servidor/Sala.h"

#include <memory>
#include <vector>

namespace servidor {

class ReglasSala {
public:
    virtual ~ReglasSala() = default;

    // Every piece of rules a room of mode m has beyond its own (none for co-op and free-for-all), the
    // mode's first.
    static std::vector<std::unique_ptr<ReglasSala>> Para(Modo m);
    // Whether this server plays mode m (the room's own rules, or pieces of rules made for it).
    static bool Jugable(Modo m);

    // The room took this piece (its map, points and config are there to read).
    virtual void Iniciar(Sala&) {}
    // A player (person or bot) was just made, before its spawn point and welcome: its team, a spectator.
    virtual void Unido(Sala&, Sala::Jugador&) {}
    // A player left; it is no longer in the room.
    virtual void Salido(Sala&, int /*id*/) {}
    // The welcome's mode parts for j.
    virtual void Hola(const Sala&, const Sala::Jugador&, MsgServidor::HolaModo&) {}
    // Where j appears; false leaves it to the room's spawn points.
    virtual bool Aparicion(Sala&, const Sala::Jugador&, vec3& /*p*/, float& /*yaw*/) { return false; }
    // Whether a dead j comes back when its wait is over.
    virtual bool Reaparece(const Sala&, const Sala::Jugador&) const { return true; }
    // A message from person j, before the room reads it; true when the mode took it (the room then does not).
    virtual bool Recibir(Sala&, Sala::Jugador&, const MsgCliente::MensajeCliente&) { return false; }
    // One tick, after the round's clock and before the bots.
    virtual void Paso(Sala&, float /*dt*/) {}
    // The mode's parts of the snapshot; what they point at must stay valid until the next call.
    virtual void Estado(const Sala&, MsgServidor::Instantanea&) {}
    // v was killed by asesino (-1 hostile forces, -2 the zone or the escorted person's side): the place v
    // takes in the round (battle royale), 0 elsewhere. Called before "muerte" is sent.
    virtual int Muerte(Sala&, Sala::Jugador& /*v*/, int /*asesino*/) { return 0; }
    // After "muerte": true when the mode settles whether the round ends (it may call TerminarRonda).
    virtual bool TrasMuerte(Sala&, Sala::Jugador& /*v*/, int /*asesino*/) { return false; }
    // The round's clock ran out; true when the mode ended the round its own way.
    virtual bool Tiempo(Sala&) { return false; }
    // Whether the round has a clock that ends it (battle royale ends by the last one standing).
    virtual bool ConReloj() const { return true; }
    // A new round began: scores cleared and everybody respawned.
    virtual void NuevaRonda(Sala&) {}
    // Whether j counts as a winner of the round that `ganador` won (the winner's whole team, in team modes).
    virtual bool Gano(const Sala&, const Sala::Jugador&, int /*ganador*/) const { return false; }
    // A bot's turn; true when the mode steered it this tick, and the room's own brain then skips it.
    virtual bool PensarBot(Sala&, Sala::Jugador&, float /*dt*/) { return false; }
    // A place for a bot with nobody in sight to walk to; false leaves it to the room.
    virtual bool DestinoBot(Sala&, Sala::Jugador&, vec3& /*destino*/) { return false; }
};

// The pieces, each in its own file: null while this server has no such rules (the mode is then not played).
std::unique_ptr<ReglasSala> CrearReglasRoyale();
std::unique_ptr<ReglasSala> CrearReglasBandera();
std::unique_ptr<ReglasSala> CrearReglasAsesino();
std::unique_ptr<ReglasSala> CrearReglasEscolta();
// The world's vehicles, for the modes that have them; null elsewhere.
std::unique_ptr<ReglasSala> CrearReglasVehiculos(Modo m);

} // namespace servidor
