// tarvok-arte: writes the default art pack (textures, materials, meshes, vehicle bodies, shaders) into a
// resource folder. Deterministic: the same program always writes the same files.
//   tarvok-arte --salida DIR --fuentes ARTE_DIR [--sello FILE] [--vista FILE.png [--solo TEXT]] [--texturas FILE.png]
#include "Arte.h"
#include "Lienzo.h"
#include "Paquete.h"
#include "Vista.h"

#include "platform/store/Files.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string salida, fuentes, sello, vista, solo, hoja;
    for (int i = 1; i < argc; ++i) {
        auto valor = [&](std::string& destino) {
            if (i + 1 >= argc) return false;
            destino = argv[++i];
            return true;
        };
        bool ok = false;
        if (!std::strcmp(argv[i], "--salida"))
            ok = valor(salida);
        else if (!std::strcmp(argv[i], "--fuentes"))
            ok = valor(fuentes);
        else if (!std::strcmp(argv[i], "--sello"))
            ok = valor(sello);
        else if (!std::strcmp(argv[i], "--vista"))
            ok = valor(vista);
        else if (!std::strcmp(argv[i], "--solo"))
            ok = valor(solo);
        else if (!std::strcmp(argv[i], "--texturas"))
            ok = valor(hoja);
        if (!ok) {
            std::fprintf(stderr, "uso: tarvok-arte --salida DIR --fuentes ARTE_DIR [--sello FILE] [--vista FILE.png "
                                 "[--solo TEXTO]] [--texturas FILE.png]\n");
            return 2;
        }
    }
    if (salida.empty() || fuentes.empty()) {
        std::fprintf(stderr, "tarvok-arte: faltan --salida y --fuentes\n");
        return 2;
    }
    if (!files::makeDirectories(salida, false)) {
        std::fprintf(stderr, "tarvok-arte: no se pudo crear %s\n", salida.c_str());
        return 1;
    }

    Paquete p(salida, fuentes);
    arte::Texturas(p);
    arte::Terrenos(p);
    arte::Materiales(p);
    arte::Modelos(p);
    arte::Armas(p);
    arte::Vehiculos(p);
    arte::Shaders(p);
    arte::Pasos(p);
    arte::Personajes(p);
    p.EscribirIndice();
    if (!vista.empty()) {
        // --solo keeps the models whose name contains the given text.
        std::vector<std::pair<std::string, Escena>> elegidos;
        for (const auto& e : p.Escenas())
            if (solo.empty() || e.first.find(solo) != std::string::npos) elegidos.push_back(e);
        if (!dibujarVista(elegidos, arte::Paleta(), vista)) return 1;
    }
    if (!hoja.empty() && !dibujarTexturas(p.Raiz(), p.Texturas(), hoja)) return 1;
    if (!p.Correcto()) return 1;
    // The stamp tells the build the pack is complete; it is written last.
    if (!sello.empty() && !files::writeAtomic(sello, "ok\n", false)) return 1;
    return 0;
}
