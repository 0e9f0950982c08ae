// The account store's connection to its database: SQLite (a file in the server's data folder, or memory)
// or PostgreSQL (libpq, shared by several server processes). Statements are written once for both, with
// parameters $1, $2 ... always bound, never spliced into the text; every value comes back as text (or
// null), which the service converts. A failing statement throws ErrorBase.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace cuentas {

struct ErrorBase : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One bound parameter: an integer or a text.
using Valor = std::variant<int64_t, std::string>;
using Fila = std::vector<std::optional<std::string>>;
using Filas = std::vector<Fila>;

class Base {
public:
    virtual ~Base() = default;

    // Runs one statement with its parameters and returns its rows (empty for statements without rows).
    virtual Filas Consultar(const std::string& sql, const std::vector<Valor>& parametros = {}) = 0;
    // Runs a script of statements without parameters (the schema).
    virtual void Script(const std::string& sql) = 0;
    // Starts a transaction that holds the store for writing until Confirmar or Deshacer; exclusiva also
    // keeps other processes out of the schema steps (a migration).
    virtual void Empezar(bool exclusiva = false) = 0;
    virtual void Confirmar() = 0;
    virtual void Deshacer() = 0;            // never throws
    virtual const char* Nombre() const = 0; // "sqlite" or "postgresql", for log lines

    // The first column of the first row as an integer, or `porDefecto` without rows.
    int64_t Entero(const std::string& sql, const std::vector<Valor>& parametros, int64_t porDefecto = 0);
};

// `direccion` empty: SQLite in memory; starting with postgresql:// or postgres://: PostgreSQL; otherwise the
// path of a SQLite file (created, WAL). Null with the reason in `error` when it cannot open; the reason
// never holds a password.
std::unique_ptr<Base> AbrirBase(const std::string& direccion, std::string& error);

// A transaction that undoes itself unless confirmed.
class Transaccion {
public:
    explicit Transaccion(Base& b, bool exclusiva = false) : base(b) { base.Empezar(exclusiva); }
    ~Transaccion() {
        if (!hecha) base.Deshacer();
    }
    Transaccion(const Transaccion&) = delete;
    Transaccion& operator=(const Transaccion&) = delete;
    void Confirmar() {
        base.Confirmar();
        hecha = true;
    }

private:
    Base& base;
    bool hecha = false;
};

} // namespace cuentas
