// What the overlay's files share: tables of the pieces that will own them once they exist, and small
// helpers for styles and rectangles in reference pixels.
#pragma once

#include "platform/gui/Gui.h"
#include "platform/scene/Math.h"

#include <array>
#include <string>

namespace hud {

// TODO(flag markers): BanderaVisual::ColorEquipo and NombreEquipo, once the flag markers exist.
inline const std::array<vec4, 2> ColorEquipo{vec4(0.95f, 0.18f, 0.12f, 1.0f), vec4(0.2f, 0.45f, 1.0f, 1.0f)};
inline const std::array<std::string, 2> NombreEquipo{"ROJO", "AZUL"};
constexpr float AlturaPunta = 2.8f; // m from a flag's foot to the tip of its pole

// TODO(vehicles): Vehiculo::Nombres, once the vehicles exist.
inline const std::array<std::string, 3> NombresVehiculo{"HUMVEE", "CAMIONETA", "CAMIÓN ZETROS"};
inline const std::string& NombreVehiculo(int tipo) {
    return NombresVehiculo[static_cast<size_t>(tipo >= 0 && tipo < 3 ? tipo : 0)];
}

// TODO(aliens): Enemigo::Tope, once the aliens are components: the body height (grunt 1.55 m, elite 2.25 m)
// and 0.3 m above it.
inline vec4 ConAlfa(vec4 c, float a) {
    return {c.x, c.y, c.z, a};
}

inline Gui::Style Alineado(Gui::Style st, Gui::Anchor a) {
    st.alignment = a;
    return st;
}

inline Gui::Style ConTamano(Gui::Style st, float tam, float s) {
    st.fontSize = static_cast<int>(std::lround(tam * s));
    return st;
}

} // namespace hud
