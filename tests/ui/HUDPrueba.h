// Test access to the interface's private state.
#pragma once

#include "platform/render/Texture.h"
#include "ui/HUD.h"

#include <optional>
#include <string>

// Each accessor reads the HUD passed in or its static members, so nothing is stored here. Those
// returning a non-const reference let a test write the state as well as read it.
struct HUDPrueba {
    static float s(HUD& h) { return h.s; }
    static int& elegido(HUD& h) { return h.elegido; }
    static const Gui::Style& normal(HUD& h) { return h.normal; }
    // Any name not compared here, "campo" included, gives the campo style.
    static const Gui::Style& estilo(HUD& h, const std::string& n) {
        if (n == "titulo") return h.titulo;
        if (n == "grande") return h.grande;
        if (n == "normal") return h.normal;
        if (n == "pequeno") return h.pequeno;
        if (n == "botonTexto") return h.botonTexto;
        return h.campo;
    }
    // The texture pointers are dereferenced unchecked, so they must be set before this is called;
    // any other name gives mira.
    static const Texture& textura(HUD& h, const std::string& n) {
        if (n == "blanco") return *h.blanco;
        if (n == "disco") return *h.disco;
        if (n == "aro") return *h.aro;
        if (n == "degradado") return *h.degradado;
        if (n == "vineta") return *h.vineta;
        return *h.mira;
    }
    static const Gui::Style& item(HUD& h) { return h.estiloItem; }
    // Static in HUD, so a value set here outlasts the instance and carries into the next test
    // unless reset.
    static HUD::Submenu& submenu() { return HUD::submenu; }
    static bool& tactilVisto() { return HUD::tactilVisto; }
    // The shared sheet (made on the first drawing with a GL context) and where a picture lies in it.
    static const Texture* hoja(HUD& h) { return h.hoja.get(); }
    static std::optional<Gui::Rect> enHoja(HUD& h, const Texture& t) {
        // Matches by address, not content: pass the very Texture object the HUD holds.
        for (const auto& [fuente, uv] : h.enHoja)
            if (fuente.get() == &t) return uv;
        return std::nullopt;
    }
    static void dibujar(HUD& h, const Gui::Rect& r, const Texture& t, vec4 c) { h.Imagen(r, t, c); }
};
