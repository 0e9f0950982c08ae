// Scripted play: timed input read from a file and fed, frame by frame, through the same input path as the
// devices (keys, mouse and touches are OR-ed with the real ones as usual), so a script drives the game
// exactly as a player would. One command a line, time in seconds from the start of the run:
//   T tecla NOMBRE abajo|arriba        SDL key names: w, space, left shift...
//   T raton mover DX DY                pixels
//   T raton izquierdo|derecho|medio abajo|arriba
//   T raton atras abajo|arriba         the back side button: the back key, as Escape
//   T rueda N                          clicks, positive away from the player
//   T toque ID abajo|mueve|arriba X Y  X, Y as fractions 0..1 of the screen
//   T captura FILE.png                 the frame's picture, once drawn
//   T ajuste voces|microfono           flips the setting as its switch in the settings screen does
//   T salir
// "#" starts a comment. The component must be the first one to update in a frame.
#pragma once

#include "platform/input/Input.h"
#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class Guion : public Component {
public:
    enum class Tipo : int32_t { Tecla, RatonMover, RatonBoton, Rueda, Toque, Captura, Ajuste, Texto, Salir };
    static constexpr uintmax_t MaxBytes = 1u << 20; // the largest script file read
    // The settings a script can flip; their owners put what flips them in Ajustes.
    static constexpr std::array<std::string_view, 2> NombresAjuste = {"voces", "microfono"};
    static std::map<std::string, std::function<void()>> Ajustes;
    struct Orden {
        float T = 0.0f; // seconds from the start of the run (the unscaled clock)
        Tipo Que = Tipo::Salir;
        Key Tecla = Key::None;
        MouseButton Boton = MouseButton::Left;
        bool Abajo = false;  // keys and buttons: pressed (true) or released
        int Toque = 0;       // touches: the finger id
        int Fase = 0;        // touches: 0 down, 1 moving, 2 up
        vec2 V{0.0f};        // mouse motion in pixels, wheel clicks in y, touch position as fractions
        std::string Archivo; // picture to write, the setting to flip or the text to type
        int Linea = 0;       // where it was read
    };

    // Reads a script's text into orders sorted by time; false with `error` naming the first bad line.
    static bool Leer(const std::string& texto, std::vector<Orden>& ordenes, std::string& error);
    // The same for a file.
    static bool Cargar(const std::string& ruta, std::vector<Orden>& ordenes, std::string& error);

    std::vector<Orden> Ordenes; // what is left to do, in time order

    // Runs one order now, as update does when its time comes: input goes in through the devices' path, so it
    // counts for this frame when it runs before anything reads the input.
    void Ejecutar(const Orden& o);

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    size_t siguiente = 0;              // next order to run
    std::vector<std::string> capturas; // pictures to write once this frame is drawn
};
