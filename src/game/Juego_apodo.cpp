// The nickname the player keeps: the stored one, whether one is missing, and choosing a new one.
#include "game/Juego.h"

#include "platform/store/Settings.h"
#include "platform/util/Utf8.h"
#include "reglas/Apodo.h"

bool Juego::FaltaApodo() {
    if (!Settings::has("apodo")) return true;
    return Apodos::EsInventado(Settings::getString("apodo", ""));
}

std::optional<std::string> Juego::CrearApodo(const std::string& texto) {
    std::string t = utf8::trim(texto);
    if (auto error = Apodos::Error(t)) return error;
    Apodo = utf8::cut(t, Apodos::Largo);
    // A name that did not reach the disk is not reported as chosen.
    if (!GuardarIdentidad()) return std::string("No se pudo guardar el apodo");
    if (Enlaces.RefrescarCuenta) Enlaces.RefrescarCuenta();
    return std::nullopt;
}
