// The account service: anonymous accounts with a friend code, friends, squads that start matches together,
// the player search, server notices, recovery on a new device, deletion, reports of players, and the rank
// and experience each account holds. It speaks JSON over POST below the service base path; the match server
// forwards those requests to Atender and asks ValidarToken who a match socket's token belongs to. Thread-safe:
// one connection to the store, taken by one request at a time.
#pragma once

#include "reglas/Modos.h"
#include "reglas/Progreso.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace cuentas {

class Base;

struct OpcionesCuentas {
    // postgresql://... for a shared store; empty: SQLite, in Datos/cuentas.sqlite or in memory without Datos.
    std::string Base;
    std::string Datos;                          // the server's data folder
    std::function<int64_t()> Reloj;             // Unix seconds; unset: the system clock
    int64_t VidaToken = 180 * 24 * 3600;        // s without a profile poll after which a token no longer opens
    int64_t VidaTransferencia = 30 * 24 * 3600; // s a recovery code is valid
    int64_t EnLinea = 30;                       // s since the last poll within which a player counts as online
    int IntentosRecuperar = 10;                 // failed recoveries from one origin in an hour before 429
    int ReportesPorHora = 20;                   // reports one account may file in an hour before 429
    size_t MaxAmigos = 200;
    size_t MaxEscuadra = 4;
};

struct RespuestaCuentas {
    int Estado = 200;
    std::string Cuerpo = "{}";
    std::string Tipo = "application/json";
};

class ServicioCuentas {
public:
    // Opens (and migrates) the store; null with the reason in `error`, which never holds a password.
    static std::unique_ptr<ServicioCuentas> Abrir(OpcionesCuentas opciones, std::string& error);
    ~ServicioCuentas();
    ServicioCuentas(const ServicioCuentas&) = delete;
    ServicioCuentas& operator=(const ServicioCuentas&) = delete;

    // Whether `ruta` (the path below the base path, "/yo") is one of the service's.
    static bool EsRuta(std::string_view ruta);
    // One request: `metodo` "POST" (or "GET" for the deletion page), `ruta` below the base path, the body
    // as received, `origen` the peer's address (for the recovery rate limit). Never throws.
    RespuestaCuentas Atender(std::string_view metodo, std::string_view ruta, std::string_view cuerpo,
                             std::string_view origen);

    // --- For the match server ---
    // The account a match socket's token belongs to ("" when empty, unknown or expired). The token is
    // neither logged nor kept.
    std::string ValidarToken(std::string_view token);
    int Xp(const std::string& cuenta);
    // Adds one match to the account and returns its experience before it (0 for an unknown account).
    int Sumar(const std::string& cuenta, int ganada, const Progreso::Partida& p);
    // Whether `oyente` (an account) reported, and so muted, the nickname `apodo`.
    bool Silenciado(const std::string& oyente, std::string_view apodo);
    // One round ended in a room of mode m (statistics).
    void Ronda(Modo m, int personas, int bajas);
    // The squad an account belongs to, "" when none: rooms keep a squad on one team.
    std::string EscuadraDe(const std::string& cuenta);

    const char* TipoBase() const; // "sqlite" or "postgresql"
    int64_t Ahora() const;

    struct Peticion;

private:
    ServicioCuentas(OpcionesCuentas o, std::unique_ptr<Base> b);

    // --- Routes (under cerrojo) ---
    RespuestaCuentas Cuenta(Peticion& p);
    RespuestaCuentas Yo(Peticion& p);
    RespuestaCuentas Agregar(Peticion& p);
    RespuestaCuentas AceptarAmigo(Peticion& p);
    RespuestaCuentas RechazarAmigo(Peticion& p);
    RespuestaCuentas QuitarAmigo(Peticion& p);
    RespuestaCuentas Invitar(Peticion& p);
    RespuestaCuentas AceptarEscuadra(Peticion& p);
    RespuestaCuentas RechazarEscuadra(Peticion& p);
    RespuestaCuentas SalirEscuadra(Peticion& p);
    RespuestaCuentas Jugar(Peticion& p);
    RespuestaCuentas Jugadores(Peticion& p);
    RespuestaCuentas Transferir(Peticion& p);
    RespuestaCuentas Recuperar(Peticion& p);
    RespuestaCuentas Borrar(Peticion& p);
    RespuestaCuentas Reportar(Peticion& p);
    RespuestaCuentas PaginaBorrar();

    // --- Helpers (under cerrojo) ---
    // The account behind the request's token, or null (the caller answers 401).
    std::optional<std::string> Autenticar(Peticion& p);
    std::string Apodo(const std::string& cuenta);
    std::string CodigoDe(const std::string& cuenta);
    std::optional<std::string> CuentaDeCodigo(const std::string& codigo);
    std::string Escuadra(const std::string& cuenta);
    bool SonAmigos(const std::string& a, const std::string& b);
    void Avisar(const std::string& cuenta, const std::string& texto, const std::string& tipo);
    void SacarDeEscuadra(const std::string& cuenta);
    void Disolver(const std::string& escuadra);
    void BorrarCuenta(const std::string& cuenta);

    OpcionesCuentas opciones;
    std::mutex cerrojo;         // guards base: one statement sequence at a time on the one connection
    std::unique_ptr<Base> base; // the store
};

} // namespace cuentas
