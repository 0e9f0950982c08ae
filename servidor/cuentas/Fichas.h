// The service's secrets and codes: account tokens (256 random bits, 64 hex digits) that are kept only as
// their SHA-256, friend and recovery codes in an alphabet without 0/O or 1/I, and the constant-time
// comparison of digests.
#pragma once

#include <string>
#include <string_view>

namespace cuentas::Fichas {

constexpr const char* Alfabeto = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"; // 32 signs: every random byte maps evenly

// A new account token from the system's cryptographic generator. Throws when it has no entropy to give.
std::string NuevoToken();
// The form a token or recovery code is stored and looked up in.
std::string Huella(std::string_view secreto);
// Equal digests, in time that does not depend on where they differ.
bool Iguales(std::string_view a, std::string_view b);
// n random signs of Alfabeto.
std::string NuevoCodigo(size_t n);
// Upper case, without spaces and dashes: how a typed code is compared ("abcd-efgh " reads ABCDEFGH).
std::string Normalizado(std::string_view codigo);

} // namespace cuentas::Fichas
