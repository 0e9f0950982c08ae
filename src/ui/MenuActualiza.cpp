/*
 * Draws the update notices in immediate mode: each call reads the updater's static state, lays out
 * what fits it and, when a button reports a press, calls back into the updater. Nothing is kept
 * here between passes, so a change of state shows the next time the menu draws. State, progress
 * and texts are read without an updater object, whereas the calls made through its instance
 * pointer are first guarded by a null test. Positions mix fractions of the screen size with
 * lengths multiplied by the interface scale.
 */
#include "ui/MenuActualiza.h"

#include "game/VersionJuego.h"
#include "services/Actualizador.h"
#include "ui/HUD.h"

#include <cmath>

namespace {

using Estado = Actualizador::Estado;

// Shared by the banner and the install button; without an updater instance the press does nothing.
void Instalar() {
    if (Actualizador::I) Actualizador::I->Instalar();
}

} // namespace

std::string MenuActualiza::LineaEstado() {
    // Nada leaves the switch and ends at the general "Preparando…" line, as would a state that has
    // no case here.
    switch (Actualizador::estado) {
    case Estado::Descargando:
        // Progreso is a fraction, so 0.456 becomes 45.6 and is shown as 46%. Unlike the bar, this
        // figure is not clamped.
        return "Descargando…  " + std::to_string(std::lround(Actualizador::Progreso * 100.0f)) + "%";
    case Estado::Lista:
        return "Lista para instalar";
    case Estado::Permiso:
        return "Permite que Tarvok: Royale instale sus actualizaciones (solo esta vez) y vuelve al juego";
    case Estado::Instalando:
        return "Instalando…  el juego se volverá a abrir solo";
    case Estado::Confirmar:
        return "Toca ACTUALIZAR en la ventana de Android para volver al combate";
    case Estado::Error:
        // The failure text comes from the updater; with no detail the status line is blank and
        // only the retry button tells the state.
        return Actualizador::Detalle.value_or("");
    case Estado::Nada:
        break;
    }
    return "Preparando…";
}

void MenuActualiza::Actualizacion(HUD& hud, const Estilos& e, float w, float h) {
    const float s = hud.Escala();
    const std::string version = "Versión " + Actualizador::NombreNueva;

    // Where the update does not block play: a banner whose button fetches the package in the browser.
    if (!Actualizador::Bloquea()) {
        const Gui::Rect caja(w - 560.0f * s, 30.0f * s, 530.0f * s, 150.0f * s);
        hud.Caja(caja, {0.05f, 0.25f, 0.12f, 0.85f});
        hud.Texto({caja.x, caja.y + 10.0f * s, caja.width, 50.0f * s}, version + " disponible", e.Normal);
        if (hud.Boton({caja.x + 90.0f * s, caja.y + 70.0f * s, caja.width - 180.0f * s, 66.0f * s}, "DESCARGAR"))
            Instalar();
        return;
    }

    // The blocking screen: what is coming, what is happening, and the one thing the player can do about it.
    hud.Caja({0.0f, 0.0f, w, h}, {0.01f, 0.04f, 0.07f, 0.97f});
    hud.Texto({0.0f, 0.14f * h, w, 100.0f * s}, "ACTUALIZACIÓN OBLIGATORIA", e.Grande);
    hud.Texto({0.0f, 0.14f * h + 95.0f * s, w, 50.0f * s},
              version + "  ·  tienes la " + std::string(VersionJuego::Nombre), e.Normal);
    if (Actualizador::Novedades && !Actualizador::Novedades->empty())
        hud.Texto({0.15f * w, 0.33f * h, 0.7f * w, 140.0f * s}, *Actualizador::Novedades, e.Pequeno);
    const Estado estado = Actualizador::estado;
    hud.Texto({0.0f, 0.52f * h, w, 60.0f * s}, LineaEstado(), e.Normal);

    // The progress bar: the transfer while downloading, full once there is a package (or a verdict on it).
    const Gui::Rect barra(w / 2.0f - 400.0f * s, 0.6f * h, 800.0f * s, 22.0f * s);
    hud.Caja(barra, {0.0f, 0.0f, 0.0f, 0.5f});
    float lleno = estado == Estado::Nada ? 0.0f : estado == Estado::Descargando ? Actualizador::Progreso : 1.0f;
    // Keeps the bar inside its frame: a progress of 1.2 fills it exactly, and a negative one gives
    // 0, which skips the fill below.
    lleno = std::fmin(1.0f, std::fmax(0.0f, lleno));
    if (lleno > 0.0f) hud.Caja({barra.x, barra.y, barra.width * lleno, barra.height}, HUD::Cian);
    // Only Lista needs this extra line, because in Error the same detail is already the status
    // line.
    if (estado == Estado::Lista && Actualizador::Detalle && !Actualizador::Detalle->empty())
        hud.Texto({0.0f, 0.64f * h, w, 50.0f * s}, *Actualizador::Detalle, e.Pequeno);

    const Gui::Rect boton(w / 2.0f - 330.0f * s, 0.72f * h, 660.0f * s, 100.0f * s);
    // At most one button is drawn, in the same place for the three states that need the player; in
    // the others the screen only informs.
    if (estado == Estado::Lista) {
        if (hud.Boton(boton, "INSTALAR AHORA")) Instalar();
    } else if (estado == Estado::Permiso) {
        if (hud.Boton(boton, "PERMITIR") && Actualizador::I) Actualizador::I->PedirPermisoOtraVez();
    } else if (estado == Estado::Error) {
        if (hud.Boton(boton, "REINTENTAR")) Actualizador::BuscarAhora();
    }
}

void MenuActualiza::VersionVieja(HUD& hud, const Estilos& e, float w) {
    const float s = hud.Escala();
    const Gui::Rect caja(w - 700.0f * s, 30.0f * s, 670.0f * s, 200.0f * s);
    hud.Caja(caja, {0.25f, 0.12f, 0.02f, 0.92f});
    hud.Caja({caja.x, caja.yMax() - 5.0f * s, caja.width, 5.0f * s}, HUD::Oro);
    hud.Texto({caja.x + 20.0f * s, caja.y + 10.0f * s, caja.width - 40.0f * s, 44.0f * s},
              "Tienes instalada la versión anterior", e.Normal);
    hud.Texto({caja.x + 20.0f * s, caja.y + 56.0f * s, caja.width - 40.0f * s, 40.0f * s},
              "Hay dos íconos de Tarvok: quita el viejo para no confundirte.", e.Pequeno);
    // The button stands before the instance test in the condition, so it is drawn even when there
    // is no updater to act on the press.
    if (hud.BotonDestacado({caja.x + 60.0f * s, caja.y + 106.0f * s, caja.width - 120.0f * s, 76.0f * s},
                           "QUITAR VERSIÓN ANTERIOR") &&
        Actualizador::I)
        Actualizador::I->QuitarVieja();
}
