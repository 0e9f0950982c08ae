/*
 * Both paths use the same character test, but Error refuses a bad name with a message while Limpio
 * repairs it silently and always returns something usable.
 */
#include "reglas/Apodo.h"

#include "platform/util/Random.h"
#include "platform/util/Utf8.h"

namespace Apodos {
namespace {

bool Permitido(char32_t c) {
    return c == U'_' || utf8::isLetterOrDigit(c);
}

} // namespace

bool EsInventado(const std::string& s) {
    // The size is in bytes: seven letters and three digits, so "Soldado042" matches.
    if (s.size() != 10 || s.rfind("Soldado", 0) != 0) return false;
    for (size_t i = 7; i < 10; i++)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::optional<std::string> Error(const std::string& texto) {
    std::string t = utf8::trim(texto);
    if (utf8::length(t) < 3) return std::string("Mínimo 3 caracteres");
    for (char32_t c : utf8::decode(t))
        if (!Permitido(c)) return std::string("Solo letras, números y _ (sin espacios)");
    if (EsInventado(t)) return std::string("Elige un indicativo propio");
    return std::nullopt;
}

std::string Limpio(const std::string& s) {
    std::u32string kept;
    for (char32_t c : utf8::decode(utf8::trim(s)))
        if (Permitido(c)) kept.push_back(c);
    std::string out = utf8::cut(utf8::encode(kept), Largo);
    // The length is tested after filtering: "Ana-1" becomes "Ana1" and is kept, but "a-b" shrinks
    // to "ab" and is replaced by a made-up name.
    if (utf8::length(out) >= 3) return out;
    return "Soldado" + std::to_string(Random::global().range(100, 999));
}

} // namespace Apodos
