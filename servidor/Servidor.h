// The match server on one port: plain HTTP and WebSocket, or HTTPS and WSS with a certificate, under the
// service base path. GET <base>/salas answers the people in each mode; <base>/ws is the match socket,
// whose query keys (modo, apodo, color, avatar, v, sala, tok) put the client in the fullest open room of
// its mode or in the room it names. Rooms run on strands of a small thread pool, one strand each, so one
// room's failure never touches another. Limits keep it up: message size and rate, handshake and
// keep-alive time-outs and caps on rooms and clients, each closing with its WebSocket code.
#pragma once

#include "reglas/MensajesServidor.h"
#include "servidor/Sala.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servidor {

class Progresion;

// An HTTP request below the service base path that the match server does not answer itself (the account
// service's routes), and its answer.
struct PeticionServicio {
    std::string Metodo; // "GET", "POST"...
    std::string Ruta;   // below the base path, without the query: "/yo"
    std::string Cuerpo; // at most 16 KB
    std::string Origen; // the peer's address, for rate limits
};
struct RespuestaServicio {
    int Estado = 200;
    std::string Cuerpo;
    std::string Tipo = "application/json";
};
// Null when the route is not the service's (the server then answers 404 or 405 as before).
using Servicio = std::function<std::optional<RespuestaServicio>(const PeticionServicio&)>;

struct Opciones {
    std::string Direccion = "127.0.0.1";
    uint16_t Puerto = 0;                       // 0: the system chooses
    std::string Ruta = "/ludomar/api/morvena"; // the service base path ("" for the root)
    std::string Datos;                         // folder for the server's records (Almacen); empty: in memory
    std::string BaseCuentas;       // the account service's store, postgresql://... (no password: libpq's own files)
    std::string TlsCert, TlsClave; // PEM files; both set: HTTPS and WSS only
    int Bots = 6;                  // a free-for-all room is filled with bots up to this many players
    int BotsCoop = 3;              // the same for co-op
    Dificultad Nivel = Dificultad::Normal;
    int Hilos = 2; // threads running the rooms and sockets
    size_t MaxSalas = 64;
    size_t MaxClientes = 512;
    size_t MaxMensaje = 65536;     // bytes; longer messages close with 1009
    int MaxPorSegundo = 60;        // messages from one client; more close with 1008
    float TiempoSaludo = 10.0f;    // s for the TLS and WebSocket handshakes
    float KeepAlive = 40.0f;       // s of silence before a socket is closed (pinged at half)
    float Tick = 1.0f / 12.0f;     // s between snapshots
    int VersionMinima = 48;        // older builds are told to update
    float DuracionRonda = 600.0f;  // s of a free-for-all round
    float Reinicio = 10.0f;        // s between rounds
    bool Agones = false;           // report Ready and Health to the local Agones SDK
    float VocesPorSegundo = 16.0f; // voice chunks one person may send; the rest are dropped
    float Guardado = 5.0f;         // s between writes of the records that changed
    // Who keeps players' records (experience, mutes): not owned, outlives the server. Null: the server's
    // own Almacen in Datos.
    Progresion* Progreso = nullptr;
    // The account service's routes under the same base path; runs on a worker thread of its own, never on a
    // room's or a socket's, so a slow store cannot stall a match. Unset: none.
    Servicio Cuentas;
};

// What the server refused or closed, since it started.
struct Contadores {
    uint64_t Conexiones = 0;      // match sockets accepted
    uint64_t Rechazadas = 0;      // handshakes refused (full, bad mode)
    uint64_t Actualiza = 0;       // clients told to update
    uint64_t CierresTamano = 0;   // closed with 1009
    uint64_t CierresRitmo = 0;    // closed with 1008 for too many messages
    uint64_t CierresInactivo = 0; // closed after a silence
    uint64_t CierresSaludo = 0;   // handshakes that took too long
    uint64_t SalasFallidas = 0;   // rooms that failed and were closed
};

class Servidor {
public:
    explicit Servidor(Opciones opciones);
    // Stops (Parar) if still running.
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    // Binds, listens and starts the threads. False with the reason in `error` when it cannot.
    bool Arrancar(std::string& error);
    // Closes every socket with 1001, ends every room and joins the threads; safe to call twice.
    void Parar();
    bool EnMarcha() const;

    uint16_t Puerto() const;
    // The service base address clients are given: http(s)://address:port + base path.
    std::string Base() const;

    MsgSalas Salas() const; // people now in each mode, all rooms summed
    Contadores Cuentas() const;
    size_t SalasAbiertas() const;
    size_t Clientes() const;
    std::vector<std::string> IdsSalas() const;
    // Runs f on room `id`'s own thread and waits for it (at most 5 s); false when there is no such room.
    // An exception out of f fails the room as any failure of its own would.
    bool EnSala(const std::string& id, std::function<void(Sala&)> f);

    struct Impl;

private:
    std::shared_ptr<Impl> impl;
};

} // namespace servidor
