// The other players of an online match. For now the player colour table, which remote bodies, the local
// player's own look, the showcase and the scoreboard all read; the remote bodies themselves come with the
// remote players.
#pragma once

#include "platform/scene/Math.h"

#include <array>
#include <cstdlib>

class JugadorRemoto {
public:
    // Indexed by a colour index c as |c| modulo 8.
    static constexpr std::array<vec4, 8> Colores = {
        vec4(0.25f, 0.42f, 0.22f, 1.0f), vec4(0.62f, 0.12f, 0.10f, 1.0f), vec4(0.12f, 0.28f, 0.66f, 1.0f),
        vec4(0.75f, 0.55f, 0.10f, 1.0f), vec4(0.45f, 0.18f, 0.55f, 1.0f), vec4(0.10f, 0.55f, 0.55f, 1.0f),
        vec4(0.80f, 0.80f, 0.80f, 1.0f), vec4(0.18f, 0.18f, 0.20f, 1.0f),
    };
    static vec4 ColorDe(int c) { return Colores[static_cast<size_t>(std::abs(c % 8))]; }
};
