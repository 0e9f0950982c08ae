// The assassin mode on the server: the free-for-all room's own rules, plus the heavy-weapon points that
// exist only in this mode, their longer restore and its announcement, and bots that seek them out.
#pragma once

#include "servidor/ReglasSala.h"

#include <vector>

namespace servidor {

class ReglasAsesino : public ReglasSala {
public:
    static constexpr float VueltaPesada = 45.0f; // s until a taken heavy point is back (the others: 25)
    static constexpr float AlcanceBot = 120.0f;  // m a bot walks for a heavy weapon

    void Iniciar(Sala& sala) override;
    void Paso(Sala& sala, float dt) override;
    void NuevaRonda(Sala& sala) override;
    bool DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) override;

    // Whether point k is one of the heavy ones (read by tests).
    bool Pesado(size_t k) const { return k < pesados.size() && pesados[k]; }

private:
    std::vector<bool> pesados; // per weapon point: exists only in this mode
    std::vector<bool> antes;   // per weapon point: available at the end of the last tick
};

} // namespace servidor
