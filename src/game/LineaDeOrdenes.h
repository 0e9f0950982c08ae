// The game's command line: the engine's window and run options plus the game's own quick-start flags.
#pragma once

#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

#include <string>

namespace LineaDeOrdenes {

// Declares every flag the game understands.
void Declarar(CommandLine& cl);
std::string Ayuda(const CommandLine& cl);
// Fills the engine's configuration from the parsed flags; false with `error` for a bad value.
bool Configurar(const CommandLine& cl, AppConfig& config, std::string& error);

} // namespace LineaDeOrdenes
