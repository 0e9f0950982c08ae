// The match server inside the game's own process: started on 127.0.0.1 with a port the system chooses,
// on threads of its own, before the game connects when no service address is configured, and stopped
// when the game exits. The game talks to it only over the socket, like to any other server.
#pragma once

#include <cstdint>
#include <string>

namespace servidor::Embebido {

// Starts the server once (later calls return the same port); 0 when it could not start (logged). `datos`
// is the folder for its records (the game gives a subfolder of its own data folder); empty keeps them in
// memory. The environment variable TARVOK_SERVIDOR may hold more of the standalone server's flags for the
// embedded one: --bots, --bots-coop, --dificultad, --ronda, --reinicio and --datos (others are ignored).
uint16_t Arrancar(const std::string& datos = {});
// The base address to give the link ("http://127.0.0.1:PORT/ludomar/api/morvena"); "" when not running.
std::string Base();
// Closes every socket and joins the server's threads; safe when not running.
void Parar();

} // namespace servidor::Embebido
