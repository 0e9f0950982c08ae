// The match server inside the game's own process: started on 127.0.0.1 with a port the system chooses,
// on threads of its own, before the game connects when no service address is configured, and stopped
// when the game exits. The game talks to it only over the socket, like to any other server.
#pragma once

#include <cstdint>
#include <string>

namespace servidor::Embebido {

// Starts the server once (later calls return the same port); 0 when it could not start (logged).
uint16_t Arrancar();
// The base address to give the link ("http://127.0.0.1:PORT/ludomar/api/morvena"); "" when not running.
std::string Base();
// Closes every socket and joins the server's threads; safe when not running.
void Parar();

} // namespace servidor::Embebido
