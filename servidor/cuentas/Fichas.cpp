/*
 * Makes random tokens and codes from OpenSSL's generator, and hashes, compares and normalizes
 * secrets; both makers draw their bytes from Azar, which throws rather than return weak ones.
 */
#include "servidor/cuentas/Fichas.h"

#include "platform/util/Digest.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace cuentas::Fichas {
namespace {

std::vector<unsigned char> Azar(size_t n) {
    std::vector<unsigned char> b(n);
    if (RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw std::runtime_error("RAND_bytes falló");
    return b;
}

} // namespace

std::string NuevoToken() {
    static constexpr char hex[] = "0123456789abcdef";
    std::string t;
    for (unsigned char c : Azar(32)) {
        // Two digits a byte, high half first: 0xA7 gives "a7".
        t.push_back(hex[c >> 4]);
        t.push_back(hex[c & 15]);
    }
    return t;
}

std::string Huella(std::string_view secreto) {
    return digest::sha256Hex(secreto);
}

bool Iguales(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp reads the same length from both sides, so unequal lengths must be refused
    // first.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string NuevoCodigo(size_t n) {
    std::string c;
    // The low five bits pick the sign: 37 & 31 is 5, which is F.
    for (unsigned char b : Azar(n)) c.push_back(Alfabeto[b & 31]);
    return c;
}

std::string Normalizado(std::string_view codigo) {
    std::string s;
    for (char c : codigo) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        s.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return s;
}

} // namespace cuentas::Fichas
