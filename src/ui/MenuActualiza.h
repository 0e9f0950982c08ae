// The menu's update screens: the full screen that holds the player while an update blocks play (download
// progress, the install and permission buttons, the failure and its retry), the banner that only offers the
// download where it does not block, and the panel that offers to remove the older edition. They read the
// updater's static state and call its operations; the menu draws them with its own kit and styles.
#pragma once

#include "platform/gui/Gui.h"

#include <string>

class HUD;

class MenuActualiza {
public:
    // The kit's `grande`, `normal` and `pequeno` of this pass.
    struct Estilos {
        const Gui::Style& Grande;
        const Gui::Style& Normal;
        const Gui::Style& Pequeno;
    };

    // The update screen: the blocking full screen while the update blocks play, else the banner.
    static void Actualizacion(HUD& hud, const Estilos& e, float w, float h);
    // The previous-installation panel at the top right of the main list.
    static void VersionVieja(HUD& hud, const Estilos& e, float w);
    // The blocking screen's status line for the updater's present state.
    static std::string LineaEstado();
};
