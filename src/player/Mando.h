// One frame of input for a body: where to move, how far to turn and which buttons act. The controls fill it
// from the touch screen, keyboard and mouse; a script, a bot or a replay can fill it just the same.
#pragma once

#include "platform/scene/Math.h"

struct Mando {
    vec2 Mover{0.0f}; // stick: x right, y forward, each -1..1
    vec2 Mirar{0.0f}; // look delta in degrees before field-of-view scaling: x right, y up
    bool Disparando = false;     // the trigger is held
    bool DisparoPulsado = false; // the trigger went down this frame
    bool Correr = false;         // sprint is held or latched
    bool Hablar = false;         // push to talk is held
    // One-frame presses.
    bool Granada = false, Saltar = false, Recargar = false, CambiarArma = false, Pausa = false, Mira = false,
         Tabla = false, Agachar = false, Vehiculo = false, Golpe = false, Camara = false, Tomar = false;
};
