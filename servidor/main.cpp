// tarvok-servidor: the match server on its own, for a LAN or the Internet. Logs go to stdout with the
// component in brackets; SIGINT and SIGTERM close every socket with 1001 and end with status 0.
#include "platform/util/Log.h"
#include "servidor/Agones.h"
#include "servidor/EnlaceCuentas.h"
#include "servidor/LineaServidor.h"
#include "servidor/Servidor.h"

#include <csignal>
#include <cstdio>
#include <iostream>

namespace {

volatile std::sig_atomic_t parar = 0;

void AlSenal(int) {
    parar = 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    servidor::Linea linea;
    std::string error;
    if (!servidor::LeerLinea(args, linea, error)) {
        std::cerr << "[Servidor] " << error << "\n";
        return 2;
    }
    if (linea.Ayuda) {
        std::cout << servidor::Ayuda();
        return 0;
    }
    logging::setSink([](logging::Level, const std::string& l) {
        std::fputs(l.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });

    // The account service, when built in, shares the port; it outlives the server.
    servidor::EnlaceCuentas cuentas;
    if (!cuentas.Abrir(linea.Opciones_, error)) {
        logging::error("Servidor", "no se pudo abrir la base de cuentas: " + error);
        return 1;
    }
    servidor::Servidor srv(linea.Opciones_);
    if (!srv.Arrancar(error)) {
        logging::error("Servidor", "no se pudo arrancar: " + error);
        return 1;
    }
    servidor::Agones agones;
    if (linea.Opciones_.Agones) agones.Empezar();

    std::signal(SIGINT, AlSenal);
    std::signal(SIGTERM, AlSenal);
    std::signal(SIGPIPE, SIG_IGN);
    while (!parar) {
        struct timespec t {
            0, 50 * 1000 * 1000
        };
        nanosleep(&t, nullptr);
    }
    logging::info("Servidor", "cerrando");
    agones.Terminar();
    srv.Parar();
    logging::info("Servidor", "cerrado");
    return 0;
}
