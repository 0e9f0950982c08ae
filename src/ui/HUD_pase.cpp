// The interface pass: the styles for this pass, the screens of the current game state in their order, and
// last the notification banner over everything. It runs for every input event and for the repaint, so the
// screens answer input in the same code that draws them.
#include "ui/HUD.h"

#include "game/Juego.h"
#include "ui/Iconos.h"

HUD::FuenteAvisos HUD::Avisos;

void HUD::onGui() {
    Pase();
}

bool HUD::MirandoOperador() {
    if (!Juego::I || Juego::I->estado != Juego::Estado::Menu) return false;
    return submenu == Submenu::Operador || Juego::FaltaApodo();
}

void HUD::Pase() {
    // A pass can come before start() when the interface was added late in a frame. The procedural icons
    // are made once, before anything draws them.
    if (!blanco) CrearTexturas();
    Iconos::Crear();
    Estilos();
    const float w = static_cast<float>(Gui::screenWidth());
    Juego* juego = Juego::I;
    if (juego) {
        // Each state's screens, in drawing order. A screen not built yet draws nothing in its place.
        switch (juego->estado) {
        case Juego::Estado::Menu:
            // The menu screens.
            break;
        case Juego::Estado::Conectando:
            // The connecting screen.
            break;
        case Juego::Estado::Jugando:
            // The mission briefing alone while a mission is in its briefing; otherwise the combat overlay,
            // then the mission-accomplished screen or the touch controls.
            break;
        case Juego::Estado::Pausa:
            // The combat overlay, then the pause screen.
            break;
        case Juego::Estado::Derrota:
            // The combat overlay, then the defeat screen.
            break;
        }
    }
    // The banner lies over everything, in every state.
    Notificacion(w, Avisos, juego && juego->estado == Juego::Estado::Menu);
}
