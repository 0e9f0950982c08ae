// What the rooms ask of whoever keeps players' records: who a socket's account token belongs to, the
// experience an identity holds, adding a match to it, and whom a listener has muted. The server's own
// store (Almacen, in --datos or in memory) answers today; the account service takes over by implementing
// the same interface. Rooms call it from their own threads, so every implementation is thread-safe.
#pragma once

#include "reglas/Modos.h"
#include "reglas/Progreso.h"

#include <string>
#include <string_view>

namespace servidor {

class Progresion {
public:
    virtual ~Progresion() = default;

    // The stable identity behind an account token, "" when the token is empty or not valid. The token is a
    // credential: an implementation neither logs nor keeps it in the clear.
    virtual std::string Identidad(std::string_view token) = 0;
    // The total experience of an identity (0 for one never seen).
    virtual int Xp(const std::string& identidad) = 0;
    // Adds one match (`ganada` experience, its kills, whether it was won) and returns the total before it.
    virtual int Sumar(const std::string& identidad, int ganada, const Progreso::Partida& p) = 0;
    // Whether the listener `oyente` (an identity) muted the nickname `apodo`.
    virtual bool Silenciado(const std::string& oyente, std::string_view apodo) = 0;
    // One round ended in a room of mode `m`: `personas` people in it, `bajas` kills in all (statistics).
    virtual void Ronda(Modo m, int personas, int bajas) = 0;
};

} // namespace servidor
