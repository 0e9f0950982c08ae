// The game's own command line: arguments are the input split at NUL bytes, read with every flag the game
// declares, then checked as the game checks them before it starts. Any arguments are taken or refused with
// a reason in the game's words, and what is taken is what the rules allow.
#include "FuzzCommon.h"

#include "game/Juego.h"
#include "game/LineaDeOrdenes.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::vector<std::string> args;
    std::string actual;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(actual);
            actual.clear();
        } else {
            actual.push_back(static_cast<char>(data[i]));
        }
    }
    if (!actual.empty()) args.push_back(actual);

    CommandLine cl;
    LineaDeOrdenes::Declarar(cl);
    CommandLine::Problem problema;
    if (!cl.parse(args, problema)) {
        fuzz::check(!LineaDeOrdenes::Problema(problema).empty(), "a refused command line has a reason");
        return 0;
    }
    (void)LineaDeOrdenes::Ayuda(cl);
    AppConfig config;
    std::string error;
    if (!LineaDeOrdenes::Configurar(cl, config, error)) {
        fuzz::check(!error.empty(), "a refused window option has a reason");
        return 0;
    }
    if (cl.has("ventana"))
        fuzz::check(config.width >= 64 && config.width <= 16384 && config.height >= 64 && config.height <= 16384,
                    "the window size is one a window can have");
    if (cl.has("fotogramas")) fuzz::check(config.frames >= 1, "a run has at least one frame");

    LineaDeOrdenes::OpcionesJuego opciones;
    if (!LineaDeOrdenes::LeerJuego(cl, opciones, error)) {
        fuzz::check(!error.empty(), "a refused game option has a reason");
        return 0;
    }
    if (opciones.servidor) fuzz::check(!LineaDeOrdenes::ErrorServidor(*opciones.servidor), "the address is usable");
    if (opciones.apodo) fuzz::check(!Juego::ErrorApodo(*opciones.apodo), "the nickname keeps the rule");
    if (opciones.demo)
        fuzz::check(*opciones.demo == "solo" || Juego::ModoDeClave(*opciones.demo).has_value(), "the demo is a mode");
    if (opciones.registro) fuzz::check(!opciones.registro->empty(), "the play log has a file");
    return 0;
}
