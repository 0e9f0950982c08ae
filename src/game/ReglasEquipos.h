// The two team modes on this side: capture the flag (both flags, their carriers and the captures, from the
// welcome's bases and the snapshots) and escort (the escorted person, made at a welcome that names where he is
// taken, and fed the snapshots; the overlay asks him).
#pragma once

#include "game/Partida.h"
#include "game/ReglasModo.h"

#include <array>

class ReglasBandera : public ReglasModo {
public:
    explicit ReglasBandera(Juego& partido);
    ~ReglasBandera() override; // the flag markers and bases go with the rules

    // --- Flags, read by the interface ---
    std::array<int, 2> Capturas{0, 0};      // captures by red and blue
    std::array<int, 2> BanderaEstado{0, 0}; // flag states as the server gives them
    std::array<int, 2> BanderaPortador{-1, -1};
    std::array<vec3, 2> BanderaPos{vec3(0.0f), vec3(0.0f)};
    std::array<vec3, 2> Bases{vec3(0.0f), vec3(0.0f)};

    void Hola(const MsgHola& m) override;
    void Estado(const MsgEstado& m) override;
    void DespuesDelJugador(float dt, const Mando& mando) override;
    // The enemy flag is carried by us.
    bool LlevoBandera() const;

private:
    // The play log's "bandera" lines for what changed between two snapshots.
    void Registrar(const std::array<int, 2>& estado, const std::array<int, 2>& portador,
                   const std::array<int, 2>& capturas);
};

class ReglasEscolta : public ReglasModo {
public:
    explicit ReglasEscolta(Juego& partido);
    ~ReglasEscolta() override; // the escorted person and his helipad go with the rules

    void Hola(const MsgHola& m) override;
    void Estado(const MsgEstado& m) override;
    void Blancos(std::vector<vec3>& out) const override;
};
