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
        // Each state's screens, in drawing order.
        AnotarPantalla();
        bool mision = juego->MisionActiva();
        switch (juego->estado) {
        case Juego::Estado::Menu:
            Menu(w, h);
            break;
        case Juego::Estado::Conectando:
            Conectando(w, h);
            break;
        case Juego::Estado::Jugando:
            // A mission's briefing stands alone; once accomplished, its screen takes the touch buttons' place.
            if (mision && Campana.EnInforme && Campana.EnInforme()) {
                InformeMision(w, h);
                break;
            }
            Combate(w, h);
            if (mision && Campana.Cumplida && Campana.Cumplida())
                MisionCumplida(w, h);
            else
                Controles_(w, h);
            break;
        case Juego::Estado::Pausa:
            Combate(w, h);
            Pausa(w, h);
            break;
        case Juego::Estado::Derrota:
            Combate(w, h);
            Derrota(w, h);
            break;
        }
    }
    // The banner lies over everything, in every state.
    Notificacion(w, Avisos, juego && juego->estado == Juego::Estado::Menu);
}
