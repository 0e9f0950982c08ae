// The account service plugged into a match server: its routes under the same base path (Opciones::Cuentas)
// and the players' records the rooms keep (Opciones::Progreso), on the store the options name. Built only
// when the service is linked in (TARVOK_CUENTAS); otherwise Abrir leaves the options as they are and the
// server keeps its own records (Almacen).
#pragma once

#include "servidor/Servidor.h"

#include <memory>
#include <string>

namespace servidor {

class EnlaceCuentas {
public:
    EnlaceCuentas();
    ~EnlaceCuentas();
    EnlaceCuentas(const EnlaceCuentas&) = delete;
    EnlaceCuentas& operator=(const EnlaceCuentas&) = delete;

    // Opens the service on `o.BaseCuentas` (PostgreSQL) or SQLite in `o.Datos` (memory without it) and sets
    // o.Progreso and o.Cuentas; this object must outlive the server. False with the reason in `error` (which
    // never holds a password) when the store cannot be opened. True and nothing done without the service.
    bool Abrir(Opciones& o, std::string& error);
    bool Activo() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace servidor
