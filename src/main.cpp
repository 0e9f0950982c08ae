// Tarvok: Royale. Parses the command line, opens the window and runs the frame loop.
#include "game/LineaDeOrdenes.h"
#include "platform/app/App.h"
#include "platform/app/CommandLine.h"

#include <cstdio>

int main(int argc, char** argv) {
    CommandLine cl;
    LineaDeOrdenes::Declarar(cl);
    std::string error;
    if (!cl.parse(argc, argv, error)) {
        std::fprintf(stderr, "tarvok: %s\n(tarvok --help lista las opciones)\n", error.c_str());
        return 2;
    }
    if (cl.has("help")) {
        std::printf("%s", LineaDeOrdenes::Ayuda(cl).c_str());
        return 0;
    }
    AppConfig config;
    if (!LineaDeOrdenes::Configurar(cl, config, error)) {
        std::fprintf(stderr, "tarvok: %s\n", error.c_str());
        return 2;
    }
    if (!App::init(config)) return 1;
    int code = App::run();
    App::shutdown();
    return code;
}
