// The interface pass: the styles for this pass, the screens of the current game state in their order, and
// last the notification banner over everything. It runs for every input event and for the repaint, so the
// screens answer input in the same code that draws them.
#include "ui/HUD.h"

#include "game/Juego.h"
#include "player/Jugador.h"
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
    const float h = static_cast<float>(Gui::screenHeight());
    Juego* juego = Juego::I;
    if (juego) {
        // The full map is the overlay's own: it closes whenever no match is on the screen.
        bool enCombate = juego->estado == Juego::Estado::Jugando || juego->estado == Juego::Estado::Pausa ||
                         juego->estado == Juego::Estado::Derrota;
        if (!enCombate) MapaAbierto = false;
        if (juego->estado == Juego::Estado::Jugando) AbrirMapa(w);
        // Each state's screens, in drawing order. A screen not built yet draws nothing in its place.
        switch (juego->estado) {
        case Juego::Estado::Menu:
            // The menu screens.
            break;
        case Juego::Estado::Conectando:
            // The connecting screen.
            break;
        case Juego::Estado::Jugando:
            // TODO(campaign): the mission briefing alone while a mission is in its briefing, and the
            // mission-accomplished screen instead of the touch controls once it is done.
            Combate(w, h);
            Controles_(w, h);
            break;
        case Juego::Estado::Pausa:
            Combate(w, h);
            // The pause screen.
            break;
        case Juego::Estado::Derrota:
            Combate(w, h);
            // The defeat screen.
            break;
        }
    }
    // The banner lies over everything, in every state.
    Notificacion(w, Avisos, juego && juego->estado == Juego::Estado::Menu);
}
