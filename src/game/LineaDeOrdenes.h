// The game's command line: the engine's window and run options plus the game's own flags: the service
// address, the quick start (nickname and a mode) that tests, demos and players use instead of the menu, and
// scripted play (a timed input script and the play log).
#pragma once

#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

#include "game/Guion.h"

#include <optional>
#include <string>
#include <vector>

class Juego;

namespace LineaDeOrdenes {

// What the game itself takes from the command line.
struct OpcionesJuego {
    std::optional<std::string> servidor;            // service base address to store; "" returns to the built-in server
    std::optional<std::string> apodo;               // nickname, already checked against the rules
    std::optional<std::string> demo;                // "solo" or an online mode key
    std::optional<std::vector<Guion::Orden>> guion; // the input script, already read
    std::optional<std::string> registro;            // where the play log goes
};

// Declares every flag the game understands.
void Declarar(CommandLine& cl);
std::string Ayuda(const CommandLine& cl);
// Fills the engine's configuration from the parsed flags; false with `error` for a bad value.
bool Configurar(const CommandLine& cl, AppConfig& config, std::string& error);
// Reads and checks the game's flags before anything starts; a refused nickname gives the rule's message, a
// bad script line its line number.
bool LeerJuego(const CommandLine& cl, OpcionesJuego& opciones, std::string& error);
// Before the match controller exists: opens the play log and creates the script's player, which must run
// first in every frame. False with `error` when the log cannot be written.
bool Preparar(const OpcionesJuego& opciones, std::string& error);
// Once the match controller exists: stores the address and the nickname and starts the demo mode, as the
// menu would. False with `error` when the demo cannot start.
bool Aplicar(const OpcionesJuego& opciones, Juego& juego, std::string& error);

} // namespace LineaDeOrdenes
