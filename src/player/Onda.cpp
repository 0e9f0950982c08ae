#include "player/Onda.h"

#include "platform/scene/Object.h"
#include "player/Blanco.h"
#include "player/Jugador.h"
#include "reglas/Danos.h"
#include "world/Destructible.h"

#include <vector>

namespace Onda {

void Propia(vec3 p, int arma) {
    const bool cohete = arma == Tipo(TipoArma::Cohete);

    // 1. Every target by its kind: players are measured at their feet plus 1 m, the rest at their centre.
    std::vector<Blanco*> blancos = Blanco::Todos(); // a victim may go while the list is walked
    for (Blanco* b : blancos) {
        ClaseBlanco c = b->Clase();
        if (c == ClaseBlanco::Caja || !b->Vivo() || b->Maneja()) continue;
        vec3 punto = c == ClaseBlanco::Remoto ? b->Base() + math::kUp : b->Centro();
        float d = Danos::DistanciaBlast(c, glm::distance(p, punto));
        float dano = cohete ? Danos::DanoCoheteA(c, d) : Danos::DanoGranada(c, d);
        if (dano > 0.0f) Blanco::Herir(*b, dano, punto, arma, false);
    }

    // 2. Crates around it.
    if (cohete)
        Destructible::Explosion(p, Danos::RadioCajasCohete, Danos::CajasCohete);
    else
        Destructible::Explosion(p, Danos::RadioGranada, Danos::CajasGranada);

    // 3. The thrower's own body.
    if (Jugador* j = Jugador::I; j && j->Vivo()) {
        float d = glm::distance(p, j->transform().position() + math::kUp);
        float dano = cohete ? Danos::DanoCoheteJugador(d) : Danos::DanoGranadaJugador(d);
        if (dano > 0.0f) j->Recibir(dano, p, arma);
    }
}

} // namespace Onda
