// The social panels of the account client: the friends panel "ALIADOS Y ESCUADRA" (the operator code, the
// friend list with adding and removing, the player search, pending requests and squad invitations, the
// squad and, for its leader, the choice of operation) and the account panel "MI CUENTA" (the recovery code
// and deletion). Every action is a call on Amigos::I; the panels draw only what Amigos holds and keep
// nothing but the fields below. Drawn with the interface kit in the menu's pass.
#pragma once

#include "platform/gui/Gui.h"

#include <optional>
#include <string>

class Amigos;
class HUD;

class Social {
public:
    // --- Panel state (kept across passes) ---
    static inline bool panelAmigos = false, panelCuenta = false; // which panel is open
    static inline std::string codigoNuevo;                       // friend code being typed
    static inline vec2 desplazar{0.0f};                          // scroll of the friend list
    static inline bool verJugadores = false;                     // the player-search tab is shown
    static inline std::string buscarTexto;                       // search text
    static inline vec2 desplazarJugadores{0.0f};                 // scroll of the search results
    static inline vec2 desplazarEscuadra{0.0f};                  // scroll of the right column, when it is long
    static inline bool confirmarBorrar = false;                  // the delete confirmation is shown
    static inline bool borrando = false;                         // a delete request runs
    static inline std::optional<std::string> errorCuenta;        // last delete error

    // Opens the friends panel on its friend list.
    static void Abrir();
    // Draws the open panel (the account panel instead of the friends panel while panelCuenta); false, drawing
    // nothing, while neither is open.
    static bool Panel(HUD& hud, float w, float h);
    // The menu's notice banner reads the account client's notices, and the scoreboard's reports go to it.
    static void Enlazar();

    // --- Pieces ---
    static void PanelAmigos(HUD& hud, float w, float h);
    static void PanelCuenta(HUD& hud, float w, float h);
    static void ListaJugadores(HUD& hud, Amigos& am, float cx, float cw, float y, float alto, const Gui::Style& izq,
                               const Gui::Style& izqP);
    // How long ago, in seconds: "hace un momento", "hace 5 min", "hace 3 h", "hace 2 días", "hace tiempo".
    static std::string Hace(int seg);
    // The operator code as its first three characters, "-", and the rest.
    static std::string Agrupado(const std::string& codigo);
    // The typed friend code without dashes or spaces.
    static std::string SinGuiones(const std::string& codigo);
    // The host of the service base address ("juego.example.org:8443").
    static std::string Host(const std::string& base);
};
