// The engine's command-line parser: arguments are the input split at NUL bytes, against flags and options
// shaped like the game's. Any arguments parse or give a reason; values read back as given.
#include "FuzzCommon.h"

#include "platform/app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quiet();
    std::vector<std::string> args;
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    if (!cur.empty()) args.push_back(cur);
    CommandLine cl;
    cl.flag("help", "Lista las opciones");
    cl.flag("sin-ventana", "Sin ventana");
    cl.flag("pantalla-completa", "Pantalla completa");
    cl.option("ventana", "WxH", "Tamaño de la ventana");
    cl.option("fotogramas", "N", "Fotogramas");
    cl.option("servidor", "URL", "Servidor");
    cl.option("datos", "DIR", "Datos");
    std::string error;
    if (!cl.parse(args, error)) {
        fuzz::check(!error.empty(), "a refusal has a reason");
        return 0;
    }
    for (const char* name : {"help", "sin-ventana", "ventana", "fotogramas", "servidor", "datos"}) {
        if (!cl.has(name)) continue;
        auto v = cl.value(name);
        fuzz::check(v.has_value(), "a present option has a value");
        (void)cl.intValue(name);
    }
    (void)cl.help("tarvok [opciones]");
    return 0;
}
