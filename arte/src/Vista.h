// A software preview of the pack's models: each model drawn from three quarters in front, lit by a sun,
// in a grid on one picture. Faces seen from behind show magenta, so a face wound the wrong way stands out.
// Used to judge shapes without the game (tarvok-arte --vista FILE.png).
#pragma once

#include "Lienzo.h"
#include "Malla.h"

#include <string>
#include <utility>
#include <vector>

// Every texture written, side by side on a checkerboard (alpha shows through), 256 pixels each.
bool dibujarTexturas(const std::string& raiz, const std::vector<std::string>& nombres, const std::string& ruta);

bool dibujarVista(const std::vector<std::pair<std::string, Escena>>& modelos, const Lienzo& paleta,
                  const std::string& ruta);
