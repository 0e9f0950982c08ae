// The build's identity: its number and version name, shown in menus and sent to the server.
#pragma once

namespace VersionJuego {

constexpr int Codigo = 48;
constexpr const char* Nombre = "5.7";
constexpr const char* Titulo = "Tarvok: Royale";
constexpr const char* Linea = "Tarvok: Royale · Ludomar Quormal · v5.7";

} // namespace VersionJuego
