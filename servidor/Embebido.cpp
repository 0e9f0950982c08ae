/*
 * Keeps at most one Servidor for the process, with the EnlaceCuentas it depends on, in globals
 * guarded by one mutex. Arrancar sets fixed local options, lets Entorno override a chosen few,
 * opens the accounts, and publishes both objects only once the server has started. Parar takes
 * them back out, after which Arrancar can start a new one.
 */
#include "servidor/Embebido.h"

#include "platform/util/Log.h"
#include "servidor/EnlaceCuentas.h"
#include "servidor/LineaServidor.h"
#include "servidor/Servidor.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>

namespace servidor::Embebido {
namespace {

std::mutex cerrojo;                     // guards servidor and cuentas
std::unique_ptr<EnlaceCuentas> cuentas; // outlives servidor
// Declared after cuentas so that static destruction, which runs in reverse, also ends it first.
std::unique_ptr<Servidor> servidor;

// The flags of TARVOK_SERVIDOR that make sense inside the game; the address, port, TLS and fleet stay ours.
void Entorno(Opciones& o) {
    const char* e = std::getenv("TARVOK_SERVIDOR");
    if (!e || !*e) return;
    std::vector<std::string> args;
    std::istringstream palabras(e);
    for (std::string p; palabras >> p;) args.push_back(p);
    Linea l;
    // Parsing starts from the current options, so a flag left out keeps its value and the
    // comparisons below notice only what the text changed.
    l.Opciones_ = o;
    std::string error;
    if (!LeerOpciones(args, l, error)) {
        logging::warn("Servidor", "TARVOK_SERVIDOR no se aplica: " + error);
        return;
    }
    const Opciones& n = l.Opciones_;
    if (n.Direccion != o.Direccion || n.Puerto != o.Puerto || !n.TlsCert.empty() || n.Agones)
        logging::warn("Servidor", "TARVOK_SERVIDOR: el servidor integrado escucha solo en 127.0.0.1, sin TLS ni "
                                  "Agones; esas opciones no se aplican");
    o.Bots = n.Bots;
    o.BotsCoop = n.BotsCoop;
    o.Nivel = n.Nivel;
    o.DuracionRonda = n.DuracionRonda;
    o.Reinicio = n.Reinicio;
    o.Datos = n.Datos;
}

} // namespace

uint16_t Arrancar(const std::string& datos) {
    std::lock_guard<std::mutex> lock(cerrojo);
    // A running server keeps its first folder; `datos` is ignored here.
    if (servidor) return servidor->Puerto();
    Opciones o;
    o.Direccion = "127.0.0.1";
    o.Puerto = 0;
    o.Hilos = 2;
    o.MaxSalas = 16;
    o.MaxClientes = 64;
    o.Datos = datos;
    Entorno(o);
    auto c = std::make_unique<EnlaceCuentas>();
    std::string error;
    if (!c->Abrir(o, error)) {
        // Matches still work; the accounts wait for the next start.
        logging::warn("Servidor", "el servidor integrado sigue sin cuentas: " + error);
        o.Progreso = nullptr;
        o.Cuentas = nullptr;
    }
    auto s = std::make_unique<Servidor>(o);
    if (!s->Arrancar(error)) {
        logging::warn("Servidor", "el servidor integrado no arrancó: " + error);
        // Both objects die here, s before c, and the globals stay empty, so a later call tries
        // again.
        return 0;
    }
    cuentas = std::move(c);
    servidor = std::move(s);
    return servidor->Puerto();
}

std::string Base() {
    std::lock_guard<std::mutex> lock(cerrojo);
    return servidor ? servidor->Base() : std::string();
}

void Parar() {
    std::unique_ptr<Servidor> s;
    std::unique_ptr<EnlaceCuentas> c;
    {
        std::lock_guard<std::mutex> lock(cerrojo);
        // Moving them out under the lock lets the slow stop run without it, so Base need not wait.
        s = std::move(servidor);
        c = std::move(cuentas);
    }
    if (s) s->Parar();
    s.reset(); // the server goes before the accounts it uses
}

} // namespace servidor::Embebido
