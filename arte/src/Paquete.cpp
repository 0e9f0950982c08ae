/*
 * Turns named assets into files under the output root and keeps the name lists that become the
 * index. Textures and models go to a temporary file that `publicar` renames into place, while
 * materials, shaders and the index go through `files::writeAtomic`. A failed write doesn't throw
 * but raises `fallos`, so `Correcto` gives the full result only after `EscribirIndice`, which must
 * follow the last asset.
 */
#include "Paquete.h"

#include "platform/store/Files.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

Paquete::Paquete(std::string r, std::string f) : raiz(std::move(r)), fuentes(std::move(f)) {}

// Slashes in the name become subfolders: "Modelos/roca" with ".glb" gives raiz/Modelos/roca.glb. A
// folder that can't be created is not reported here; the write that follows fails instead.
std::string Paquete::preparar(const std::string& nombre, const std::string& extension) {
    fs::path final = fs::path(raiz) / (nombre + extension);
    std::error_code ec;
    fs::create_directories(final.parent_path(), ec);
    return final.string();
}

void Paquete::publicar(const std::string& temporal, const std::string& final, bool ok) {
    std::error_code ec;
    if (ok) fs::rename(temporal, final, ec);
    // `ec` stays clear unless the rename was tried and failed, so both kinds of failure count
    // once.
    if (!ok || ec) {
        std::fprintf(stderr, "[Arte] no se pudo escribir %s\n", final.c_str());
        fs::remove(temporal, ec);
        ++fallos;
    }
}

void Paquete::Textura(const std::string& nombre, const Lienzo& l) {
    std::string final = preparar(nombre, ".png");
    std::string tmp = final + ".tmp.png";
    publicar(tmp, final, l.Guardar(tmp));
    texturas.push_back(nombre);
}

void Paquete::Material(const std::string& nombre, const OrderedJson& j) {
    std::string final = preparar(nombre, ".mat.json");
    // Written atomically by the store's own helper; readable by everyone.
    if (!files::writeAtomic(final, j.dump(2) + "\n", false)) {
        std::fprintf(stderr, "[Arte] no se pudo escribir %s\n", final.c_str());
        ++fallos;
    }
    materiales.push_back(nombre);
}

void Paquete::Modelo(const std::string& nombre, const Escena& e) {
    std::string final = preparar(nombre, ".glb");
    std::string tmp = final + ".tmp.glb";
    std::string error;
    bool ok = escribirGlb(e, tmp, error);
    if (!ok) std::fprintf(stderr, "[Arte] %s\n", error.c_str());
    publicar(tmp, final, ok);
    mallas.push_back(nombre);
    // Copies the scene, since callers build theirs as a local that dies after the call.
    escenas.emplace_back(nombre, e);
}

void Paquete::Shader(const std::string& nombre, const std::string& archivoFuente) {
    std::string final = preparar(nombre, ".glsl");
    auto texto = files::readText((fs::path(fuentes) / archivoFuente).string());
    // The missing-source test comes first, so `*texto` is read only when it holds a value.
    if (!texto || !files::writeAtomic(final, *texto, false)) {
        std::fprintf(stderr, "[Arte] no se pudo copiar %s a %s\n", archivoFuente.c_str(), final.c_str());
        ++fallos;
    }
    shaders.push_back(nombre);
}

void Paquete::EscribirIndice() {
    OrderedJson j;
    j["mallas"] = mallas;
    j["materiales"] = materiales;
    j["texturas"] = texturas;
    j["shaders"] = shaders;
    if (!files::writeAtomic((fs::path(raiz) / "arte.json").string(), j.dump(2) + "\n", false)) ++fallos;
}
