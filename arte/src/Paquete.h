// The art pack being written: every asset goes through here, by resource name ("Modelos/roca"), so the
// pack's index lists exactly what was written. Files are written beside their final name and renamed over
// it, so a game running from the same folder never reads half a file.
#pragma once

#include "Lienzo.h"
#include "Malla.h"

#include "platform/util/Json.h"

#include <string>
#include <utility>
#include <vector>

class Paquete {
public:
    Paquete(std::string raiz, std::string fuentes);

    void Textura(const std::string& nombre, const Lienzo& l);       // nombre + ".png"
    void Material(const std::string& nombre, const OrderedJson& j); // nombre + ".mat.json"
    void Modelo(const std::string& nombre, const Escena& e);        // nombre + ".glb"
    void Shader(const std::string& nombre,
                const std::string& archivoFuente); // copies arte/<archivo> to nombre + ".glsl"
    // Writes "arte.json": the names of every asset by kind, which the gallery reads.
    void EscribirIndice();

    bool Correcto() const { return fallos == 0; }
    const std::vector<std::string>& Mallas() const { return mallas; }
    const std::vector<std::string>& Materiales() const { return materiales; }
    const std::vector<std::string>& Texturas() const { return texturas; }
    const std::string& Raiz() const { return raiz; }
    // Every model written, for the preview.
    const std::vector<std::pair<std::string, Escena>>& Escenas() const { return escenas; }

private:
    std::string preparar(const std::string& nombre, const std::string& extension);
    void publicar(const std::string& temporal, const std::string& final, bool ok);

    std::string raiz;    // output folder (build/resources)
    std::string fuentes; // the arte/ source folder (shader sources)
    int fallos = 0;
    std::vector<std::string> texturas, materiales, mallas, shaders;
    std::vector<std::pair<std::string, Escena>> escenas;
};
