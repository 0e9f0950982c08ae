// Nickname rules: what a player may call himself and the made-up name used when nothing usable is left.
#include "game/Juego.h"

#include "platform/store/Settings.h"
#include "platform/util/Random.h"
#include "platform/util/Utf8.h"

namespace {

constexpr size_t LargoApodo = 16; // characters kept

bool Permitido(char32_t c) {
    return c == U'_' || utf8::isLetterOrDigit(c);
}

} // namespace

bool Juego::EsApodoInventado(const std::string& s) {
    if (s.size() != 10 || s.rfind("Soldado", 0) != 0) return false;
    for (size_t i = 7; i < 10; i++)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool Juego::FaltaApodo() {
    if (!Settings::has("apodo")) return true;
    return EsApodoInventado(Settings::getString("apodo", ""));
}

std::optional<std::string> Juego::ErrorApodo(const std::string& texto) {
    std::string t = utf8::trim(texto);
    if (utf8::length(t) < 3) return std::string("Mínimo 3 caracteres");
    for (char32_t c : utf8::decode(t))
        if (!Permitido(c)) return std::string("Solo letras, números y _ (sin espacios)");
    if (EsApodoInventado(t)) return std::string("Elige un indicativo propio");
    return std::nullopt;
}

std::optional<std::string> Juego::CrearApodo(const std::string& texto) {
    std::string t = utf8::trim(texto);
    if (auto error = ErrorApodo(t)) return error;
    Apodo = utf8::cut(t, LargoApodo);
    Settings::setString("apodo", Apodo);
    Settings::setInt("color", MiColor);
    Settings::setInt("avatar", MiAvatar);
    Settings::save();
    if (Enlaces.RefrescarCuenta) Enlaces.RefrescarCuenta();
    return std::nullopt;
}

std::string Juego::Limpio(const std::string& s) {
    std::u32string kept;
    for (char32_t c : utf8::decode(utf8::trim(s)))
        if (Permitido(c)) kept.push_back(c);
    std::string out = utf8::cut(utf8::encode(kept), LargoApodo);
    if (utf8::length(out) >= 3) return out;
    return "Soldado" + std::to_string(Random::global().range(100, 999));
}
