// The game's command line: the engine's window and run options plus the game's own flags: the service
// address, the quick start (nickname and a mode) that tests, demos and players use instead of the menu,
// scripted play (a timed input script and the play log), and sound files standing in for the microphone
// and the loudspeakers of a headless run.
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
    std::optional<std::string> microfono;           // a sound file (WAV or OGG) played as the first microphone
    std::optional<std::string> mezcla;              // where a headless run writes what its mixer played (WAV)
    bool sinMusica = false;                         // the music and the ambience stay stopped
    std::optional<float> latencia;                  // ms every received text is held (tests of a slow link)
    float variacionLatencia = 0.0f;                 // percent of it, 0-100
};

// Declares every flag the game understands.
void Declarar(CommandLine& cl);
// What was wrong with the arguments, in the game's words.
std::string Problema(const CommandLine::Problem& p);
// "MS" or "MS:VARIACION" of --latencia: 0-5000 ms, 0-100 %; false for anything else.
bool LeerLatencia(const std::string& texto, float& ms, float& variacion);
// A service base address the game can use: http:// or https:// with a host, printable, at most 2 KB; the
// empty text (the built-in server) too. The reason otherwise.
std::optional<std::string> ErrorServidor(const std::string& url);
std::string Ayuda(const CommandLine& cl);
// Fills the engine's configuration from the parsed flags; false with `error` for a bad value.
bool Configurar(const CommandLine& cl, AppConfig& config, std::string& error);
// Reads and checks the game's flags before anything starts; a refused nickname gives the rule's message, a
// bad script line its line number.
bool LeerJuego(const CommandLine& cl, OpcionesJuego& opciones, std::string& error);
// Before the match controller exists, with the engine's modules installed: opens the play log, creates the
// script's player (which must run first in every frame), puts the sound file in as the first microphone,
// starts the mixer's recording and keeps the music stopped when asked. False with `error` when the log cannot be
// written or the file not played.
bool Preparar(const OpcionesJuego& opciones, std::string& error);
// Once the match controller exists: checks that the demo can start, then stores the nickname and the address
// and starts the demo mode, as the menu would. False with `error`, having stored nothing, when the demo cannot
// start or the store cannot be written.
bool Aplicar(const OpcionesJuego& opciones, Juego& juego, std::string& error);

} // namespace LineaDeOrdenes
