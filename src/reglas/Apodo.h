// The nickname rule the game and the match server share: what a player may call himself, how a received
// or stored name is cleaned, and the made-up name used when nothing usable is left.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace Apodos {

constexpr size_t Largo = 16; // characters kept

// Null when the trimmed text is acceptable, else the message of the first rule it breaks.
std::optional<std::string> Error(const std::string& texto);
// "Soldado" and three digits: the made-up name.
bool EsInventado(const std::string& s);
// Only the letters, digits and "_" of the trimmed text, at most 16; a made-up name when fewer than 3 remain.
std::string Limpio(const std::string& s);

} // namespace Apodos
