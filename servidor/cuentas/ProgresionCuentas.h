// The account service as the rooms' keeper of players' records: a match socket's token names an account,
// and the experience of its matches, its mutes (from its reports) and the rounds' statistics go to the
// account store. Header only, so that the service builds without the match server.
#pragma once

#include "servidor/Progresion.h"
#include "servidor/cuentas/ServicioCuentas.h"

namespace cuentas {

class ProgresionCuentas : public servidor::Progresion {
public:
    explicit ProgresionCuentas(ServicioCuentas& s) : servicio(s) {}

    std::string Identidad(std::string_view token) override { return servicio.ValidarToken(token); }
    int Xp(const std::string& identidad) override { return identidad.empty() ? 0 : servicio.Xp(identidad); }
    int Sumar(const std::string& identidad, int ganada, const Progreso::Partida& p) override {
        return identidad.empty() ? 0 : servicio.Sumar(identidad, ganada, p);
    }
    bool Silenciado(const std::string& oyente, std::string_view apodo) override {
        return !oyente.empty() && servicio.Silenciado(oyente, apodo);
    }
    void Ronda(Modo m, int personas, int bajas) override { servicio.Ronda(m, personas, bajas); }

private:
    ServicioCuentas& servicio;
};

} // namespace cuentas
