// What the overlay's files share: the team and vehicle names of the pieces that own them, and small helpers
// for styles and rectangles in reference pixels.
#pragma once

#include "actors/BanderaVisual.h"
#include "platform/gui/Gui.h"
#include "platform/scene/Math.h"
#include "player/Conducible.h"

#include <array>
#include <string>

namespace hud {

// The teams' colours and names are the flag markers'.
inline constexpr const std::array<vec4, 2>& ColorEquipo = BanderaVisual::ColorEquipo;
inline const std::array<std::string, 2> NombreEquipo{BanderaVisual::NombreEquipo[0], BanderaVisual::NombreEquipo[1]};
constexpr float AlturaPunta = 2.8f; // m from a flag's foot to the tip of its pole

inline const std::string& NombreVehiculo(int tipo) {
    return Conducible::Nombres[static_cast<size_t>(tipo >= 0 && tipo < Conducible::Tipos ? tipo : 0)];
}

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
