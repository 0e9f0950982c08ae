// The five full-screen panels around a match: connecting (with its cancel), the mission briefing, the pause
// screen, the defeat screen and the mission-accomplished screen. Each is a dimmed backdrop, centred texts
// and buttons that call the match controller and the campaign.
#include "game/Juego.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "platform/util/Utf8.h"
#include "player/Controles.h"
#include "ui/HUD.h"
#include "ui/HUD_local.h"
#include "world/Bioma.h"

#include <algorithm>
#include <cmath>

// Sections: helpers, connecting, briefing, pause, defeat, mission accomplished.

// --- Helpers ---
std::string HUD::Duracion(float segundos) {
    // Rounds to whole seconds before splitting, so 119.7 reads 2:00 and not 1:60. A negative span
    // is shown as 0:00, and there is no hours part: 3700 seconds read 61:40.
    int t = std::max(0, static_cast<int>(format::roundHalfEven(segundos)));
    return std::to_string(t / 60) + ":" + format::padded(t % 60, 2);
}

namespace {

// The mission being played and its world's name, when the campaign says.
struct MisionActual {
    // An indice of -1 means that there is no mission to show; the screens test for it before using
    // the other fields.
    int indice = -1, total = 0;
    HUD::Mision mision;
    std::string Mundo() const { return mision.Mundo ? mision.Mundo->Nombre : ""; }
};

// Takes a fresh snapshot from the campaign's callbacks on each call. The mission is copied out
// because the list is a local that dies on return.
MisionActual Actual() {
    MisionActual m;
    // Both callbacks are needed; if either is unset, the result keeps its default -1 and the
    // caller takes its path without a mission.
    if (!HUD::Campana.Misiones || !HUD::Campana.Indice) return m;
    std::vector<HUD::Mision> todas = HUD::Campana.Misiones();
    int i = HUD::Campana.Indice();
    m.total = static_cast<int>(todas.size());
    // An index outside the list leaves indice at -1 although total is already filled in, so total
    // alone does not prove there is a mission.
    if (i >= 0 && i < m.total) {
        m.indice = i;
        m.mision = todas[static_cast<size_t>(i)];
    }
    return m;
}

} // namespace

// --- Connecting ---
void HUD::Conectando(float w, float h) {
    Juego* juego = Juego::I;
    if (!juego) return;
    Teclado();
    Caja({0.0f, 0.0f, w, h}, {0.0f, 0.0f, 0.0f, 0.55f});
    // The dots go 1, 2, 3 and start again, changing every half second: at 0.6 s, floor(1.2) is 1,
    // which gives two dots.
    int puntos = static_cast<int>(std::floor(2.0f * Time::now())) % 3 + 1;
    Texto({0.0f, 0.38f * h, w, 90.0f * s}, "ESTABLECIENDO ENLACE" + std::string(static_cast<size_t>(puntos), '.'),
          grande);
    // This text stays for any mode that the switch does not list.
    const char* linea = "Operación Depredador · localizando objetivos…";
    switch (juego->modo) {
    case Modo::Coop:
        linea = "Operación Bastión · reuniendo escuadrón…";
        break;
    case Modo::Batalla:
        linea = "Operación Halcón · abordando el C-130…";
        break;
    case Modo::Bandera:
        linea = "Operación Estandarte · asignando bando…";
        break;
    case Modo::Escolta:
        linea = "Extracción · asignando bando…";
        break;
    default:
        break;
    }
    Texto({0.0f, 0.38f * h + 90.0f * s, w, 50.0f * s}, linea, normal);
    // Escape cancels as the button does.
    const Gui::Event& ev = Gui::event();
    bool abortar = ev.type == Gui::EventType::KeyDown && ev.key == Key::Escape;
    if (abortar) Gui::useEvent();
    // The button comes first in the condition so that it is also drawn and handled in the pass
    // where Escape was pressed; the other way round it would be skipped.
    if (Boton({w / 2.0f - 200.0f * s, 0.62f * h, 400.0f * s, 90.0f * s}, "ABORTAR") || abortar) juego->IrAlMenu();
}

// --- Briefing ---
void HUD::InformeMision(float w, float h) {
    Juego* juego = Juego::I;
    MisionActual m = Actual();
    // Without a valid mission nothing is drawn, not even the backdrop.
    if (!juego || m.indice < 0) return;
    Teclado();
    EstilosMenu();
    Caja({0.0f, 0.0f, w, h}, {0.01f, 0.03f, 0.07f, 0.9f});
    Caja({0.0f, 0.2f * h - 1.0f * s, w, 2.0f * s}, hud::ConAlfa(Cian, 0.5f));
    Caja({0.0f, 0.8f * h - 1.0f * s, w, 2.0f * s}, hud::ConAlfa(Cian, 0.5f));
    // Indices start at 0 and the player counts from 1.
    Texto({0.0f, 0.23f * h, w, 50.0f * s}, "MISIÓN " + std::to_string(m.indice + 1) + " DE " + std::to_string(m.total),
          estiloSub);
    const Bioma* b = m.mision.Mundo;
    Texto({0.1f * w, 0.29f * h, 0.8f * w, 130.0f * s}, b ? b->Nombre : "", titulo);
    Texto({0.0f, 0.29f * h + 125.0f * s, w, 50.0f * s}, b ? b->Lugar : "", normal);
    Texto({0.15f * w, 0.29f * h + 195.0f * s, 0.7f * w, 110.0f * s}, m.mision.Detalle, pequeno);
    Gui::Style objetivo = normal;
    objetivo.color = {1.0f, 0.82f, 0.35f, 1.0f};
    Texto({0.0f, 0.29f * h + 300.0f * s, w, 56.0f * s}, "OBJETIVO: " + utf8::toUpper(m.mision.Objetivo), objetivo);
    // The button is evaluated before the callback is tested, so it is visible even when Desplegar
    // is unset and the press has no effect.
    if (Boton({w / 2.0f - 280.0f * s, 0.83f * h, 560.0f * s, 100.0f * s}, "DESPLEGAR") && Campana.Desplegar)
        Campana.Desplegar();
    if (Boton({40.0f * s, 0.83f * h + 15.0f * s, 300.0f * s, 80.0f * s}, "CUARTEL")) juego->IrAlMenu();
}

// --- Pause ---
void HUD::Pausa(float w, float h) {
    Juego* juego = Juego::I;
    if (!juego) return;
    Teclado();
    // Being online changes only the wording here: the title warns that the match goes on, and the
    // second button speaks of abandoning. The calls behind the buttons are the same.
    bool enLinea = juego->EnLinea();
    Caja({0.0f, 0.0f, w, h}, {0.0f, 0.0f, 0.0f, 0.6f});
    Texto({0.0f, 0.18f * h, w, 100.0f * s}, enLinea ? "MENÚ · LA OPERACIÓN SIGUE" : "OPERACIÓN EN PAUSA", grande);
    float y0 = 0.38f * h;
    Gui::Rect boton(w / 2.0f - 260.0f * s, y0, 520.0f * s, 110.0f * s);
    // Escape (the back key) goes back to the fight, as the first button does.
    const Gui::Event& ev = Gui::event();
    // The key that paused the game this very frame is not also the one that resumes it.
    bool volver = ev.type == Gui::EventType::KeyDown && ev.key == Key::Escape && !ev.repeat &&
                  Time::frameCount() != pantallaDesde;
    // The key is consumed before the buttons run, so the same press does not reach another
    // control.
    if (volver) Gui::useEvent();
    if (Boton(boton, "VOLVER AL COMBATE") || volver) {
        // Leaves at once, so the rest of the pause screen does not act in a pass that has already
        // resumed the match.
        juego->Continuar();
        return;
    }
    // The same rectangle moves down for the second button; with a height of 110, a step of 140
    // leaves a gap of 30.
    boton.y = y0 + 140.0f * s;
    if (Boton(boton, enLinea ? "ABANDONAR OPERACIÓN" : "VOLVER AL CUARTEL")) {
        juego->IrAlMenu();
        return;
    }
    Texto({0.0f, y0 + 280.0f * s, w, 50.0f * s}, "Sensibilidad: " + format::decimals(Controles::Sensibilidad, 1, 1),
          normal);
    // Steps of 0.1 held between 0.4 and 2.5: from 0.45 this button gives 0.4, not 0.35. The value
    // is shared and static, so the figure above shows the change on the next pass.
    if (Boton({w / 2.0f - 260.0f * s, y0 + 340.0f * s, 240.0f * s, 90.0f * s}, "−"))
        Controles::Sensibilidad = std::max(0.4f, Controles::Sensibilidad - 0.1f);
    if (Boton({w / 2.0f + 20.0f * s, y0 + 340.0f * s, 240.0f * s, 90.0f * s}, "+"))
        Controles::Sensibilidad = std::min(2.5f, Controles::Sensibilidad + 0.1f);
}

// --- Defeat ---
void HUD::Derrota(float w, float h) {
    Juego* juego = Juego::I;
    if (!juego) return;
    Teclado();
    Caja({0.0f, 0.0f, w, h}, {0.15f, 0.0f, 0.0f, 0.65f});
    float top = 0.14f * h;
    Texto({0.0f, top, w, 120.0f * s}, "MISIÓN FALLIDA", titulo);
    float y0 = 0.6f * h;
    Gui::Rect boton(w / 2.0f - 260.0f * s, y0, 520.0f * s, 110.0f * s);
    // The campaign is asked only when the match is a mission; otherwise the default indice of -1
    // selects the wave summary with its score.
    MisionActual m = juego->MisionActiva() ? Actual() : MisionActual{};
    if (m.indice >= 0) {
        Texto({0.0f, top + 140.0f * s, w, 50.0f * s},
              "Misión " + std::to_string(m.indice + 1) + " · " + m.Mundo() + "  ·  " + std::to_string(juego->bajas) +
                  " bajas",
              normal);
        // Returns only if the retry was really started; with no callback set, the pass goes on and
        // still draws CUARTEL.
        if (Boton(boton, "REINTENTAR") && Campana.Reintentar) {
            Campana.Reintentar();
            return;
        }
    } else {
        Texto({0.0f, top + 140.0f * s, w, 50.0f * s},
              "Oleada " + std::to_string(juego->oleada) + "  ·  " + std::to_string(juego->bajas) + " bajas  ·  " +
                  Duracion(juego->FinPartida - juego->InicioPartida),
              normal);
        Texto({0.0f, top + 200.0f * s, w, 70.0f * s}, format::grouped(juego->puntos) + " puntos", grande);
        if (juego->NuevoRecord)
            Texto({0.0f, top + 270.0f * s, w, 50.0f * s}, "¡NUEVO RÉCORD DE SERVICIO!", normal,
                  vec4(0.4f, 0.25f, 0.0f, 0.8f));
        // Outside the campaign a retry starts a new solo match directly, without going through the
        // menu.
        if (Boton(boton, "REDESPLEGAR")) {
            juego->IniciarSolo();
            return;
        }
    }
    boton.y = y0 + 140.0f * s;
    if (Boton(boton, "CUARTEL")) juego->IrAlMenu();
}

// --- Mission accomplished ---
void HUD::MisionCumplida(float w, float h) {
    Juego* juego = Juego::I;
    MisionActual m = Actual();
    if (!juego || m.indice < 0) return;
    Teclado();
    // With six missions the last index is 5, and 5 + 1 >= 6 selects the closing texts and removes
    // the next-mission button.
    bool ultima = m.indice + 1 >= m.total;
    Caja({0.0f, 0.0f, w, h}, {0.01f, 0.05f, 0.04f, 0.72f});
    float top = 0.2f * h;
    Texto({0.0f, top, w, 120.0f * s}, ultima ? "CAMPAÑA COMPLETADA" : "MISIÓN CUMPLIDA", titulo);
    // Campana.Duracion is an optional callback that gives seconds, while the Duracion used below
    // is this class's formatter; without the callback the time reads 0:00.
    float dura = Campana.Duracion ? Campana.Duracion() : 0.0f;
    Texto({0.0f, top + 135.0f * s, w, 50.0f * s},
          m.Mundo() + "  ·  " + std::to_string(juego->bajas) + " bajas  ·  " + Duracion(dura), normal);
    float y0 = 0.58f * h;
    if (!ultima) {
        // Misiones needs no test here, because Actual() could not have returned a valid index
        // without it. The index plus one is inside the list because this is not the last mission.
        std::vector<Mision> todas = Campana.Misiones();
        const Bioma* siguiente = todas[static_cast<size_t>(m.indice + 1)].Mundo;
        if (Boton({w / 2.0f - 300.0f * s, y0, 600.0f * s, 110.0f * s},
                  "SIGUIENTE MISIÓN · " + (siguiente ? siguiente->Nombre : std::string())) &&
            Campana.Siguiente) {
            Campana.Siguiente();
            return;
        }
    } else {
        Texto({0.1f * w, top + 200.0f * s, 0.8f * w, 60.0f * s},
              "La invasión fue detenida en la cara oculta de la Luna. Bien hecho, operador.", pequeno);
    }
    // Offered after the last mission too, where it is the only way out of the screen; it keeps the
    // same height in both cases.
    if (Boton({w / 2.0f - 260.0f * s, y0 + 140.0f * s, 520.0f * s, 100.0f * s}, "CUARTEL")) juego->IrAlMenu();
}
