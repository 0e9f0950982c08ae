// The interface pass: the styles for this pass, then the banner over everything.
#include "ui/HUD.h"

HUD::FuenteAvisos HUD::Avisos;

void HUD::onGui() { Pase(); }

void HUD::Pase() {
    Estilos();
    Notificacion(static_cast<float>(Gui::screenWidth()), Avisos, false);
}
