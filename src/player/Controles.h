// Turns touches (and, on desktop, keyboard and mouse) into one frame of player input, a Mando: a movement
// vector, a look delta and one-frame button flags. It also owns the on-screen layout of the touch buttons and
// the floating stick, which the interface draws from the same values, so that what is drawn is what is hit.
#pragma once

#include "platform/scene/Math.h"
#include "player/Mando.h"

#include <string>

class Controles {
public:
    struct Boton {
        vec2 centro{0.0f}; // pixels, interface coordinates (top-left origin, y down)
        float radio = 0.0f;
        std::string texto;
    };
    struct Rect {
        float x = 0.0f, y = 0.0f, ancho = 0.0f, alto = 0.0f;
        bool Contiene(vec2 p) const { return p.x >= x && p.x < x + ancho && p.y >= y && p.y < y + alto; }
    };

    // --- Outputs, rebuilt every frame ---
    static ::Mando Actual; // this frame's input, the value Actualizar returns
    static bool JoystickActivo;
    static vec2 JoystickCentro, JoystickPunta;

    // --- Inputs set by the match controller each frame ---
    static bool MostrarMira;     // a weapon other than the bat is in hand and the player is on foot
    static bool MostrarVehiculo; // driving, or a vehicle is near
    static bool MostrarTomar;    // a weapon point is near and the player is on foot
    static bool JugadorVivo;     // the local player is alive
    static bool ModoEnLinea;     // an online mode is being played
    static bool CursorLibre; // a board with buttons is open: the mouse points and clicks, it neither looks nor fires
    static bool MicrofonoDisponible;
    static float TamanoBotones; // button-size factor from the player's rank settings; 1 without one

    // --- Layout, recomputed by Distribuir ---
    static Boton BDisparar, BSaltar, BGranada, BRecargar, BArma, BPausa, BMira, BTabla, BAgachar, BHablar, BVehiculo,
        BGolpe, BIzq, BCamara;
    static Rect RGranada, RArmaActual, RArmaOtra;

    static float Sensibilidad; // general look sensitivity, 0.4-2.5, not persisted

    static float Escala();        // screen height / 1080
    static float RadioJoystick(); // 140 x Escala pixels
    static void Distribuir();
    static bool Dentro(const Boton& b, vec2 p);
    // Reads this frame's touches (and keyboard and mouse off mobile) into Actual and returns it; outside play
    // every finger is released and the frame is empty.
    static const ::Mando& Actualizar(bool jugando);
    static void Teclado();
    // Frees every finger role (leaving a match, tests).
    static void Reiniciar();

private:
    static void LimpiarBanderas();

    static int dedoJoystick, dedoMirar, dedoDisparo, dedoHablar, dedoIzq; // finger ids, -1 when free
    static bool corriendo; // sprint latched by pushing the stick far forward
};
