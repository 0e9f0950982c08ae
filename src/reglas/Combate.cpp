/*
 * Gives the limits for checking a reported hit and the arithmetic that changes a player's or an
 * alien's values. Nothing is stored: callers pass the current numbers in and keep the ones
 * returned.
 */
#include "reglas/Combate.h"

#include <algorithm>

namespace Combate {

float DanoMaximo(int arma) {
    switch (arma) {
    case Tipo(TipoArma::Granada):
        return GranadaMax;
    case Tipo(TipoArma::Cohete):
        return CoheteMax;
    case Tipo(TipoArma::Bate):
    case Tipo(TipoArma::Culata):
        return Asesinato;
    case Tipo(TipoArma::Atropello):
    case ExplosionVehiculo:
        // 200 is enough to empty a full shield and full health in one report.
        return Maximo * 2.0f;
    default:
        break;
    }
    if (!DefArma::EsDeMano(arma)) return 0.0f;
    return DefArma::De(arma).DanoMaximo();
}

float AlcanceMaximo(int arma) {
    switch (arma) {
    case Tipo(TipoArma::Granada):
        // A throw at 17 m/s forward and 4.5 up, bouncing for 2.3 s, plus the blast.
        return 45.0f + GranadaRadio;
    case Tipo(TipoArma::Cohete):
        return DefArma::De(arma).Alcance + CoheteRadio;
    case Tipo(TipoArma::Bate):
    case Tipo(TipoArma::Culata):
        return AlcanceMelee;
    case Tipo(TipoArma::Atropello):
    case ExplosionVehiculo:
        return 12.0f;
    default:
        break;
    }
    // Unknown codes stop here, before the catalogue is asked for them.
    if (!DefArma::EsDeMano(arma)) return 0.0f;
    return DefArma::De(arma).Alcance;
}

Resultado Aplicar(float vida, float escudo, float dano) {
    Resultado r{vida, escudo, false, false};
    if (!(dano > 0.0f)) return r;
    const Danos::Reparto p = Danos::Repartir(escudo, vida, dano);
    r.Escudo = p.Escudo;
    r.Vida = p.Vida;
    r.Roto = p.Roto;
    // With shield 30, health 100 and damage 150, the split leaves health at -20; it is raised to 0
    // and the death is flagged.
    if (r.Vida <= 0.0f) {
        r.Vida = 0.0f;
        r.Muerto = true;
    }
    return r;
}

Salud Regenerar(Salud s, float desde, float dt) {
    // Only one value grows per call, the shield first. From an empty shield it takes about 2.2 s
    // after the 4 s wait, so health starts at about 6.2 s rather than 6.
    if (desde > EsperaEscudo && s.Escudo < Maximo)
        s.Escudo = std::min(Maximo, s.Escudo + RitmoEscudo * dt);
    else if (desde > EsperaVida && s.Escudo >= Maximo && s.Vida < Maximo)
        s.Vida = std::min(Maximo, s.Vida + RitmoVida * dt);
    return s;
}

float VidaAlien(int tipo, int oleada) {
    // Grunts ignore the wave; an elite of wave 5 has 110 health and, below, 100 shield.
    return tipo == 0 ? 45.0f : 90.0f + 4.0f * static_cast<float>(oleada);
}

float EscudoAlien(int tipo, int oleada) {
    return tipo == 0 ? 0.0f : 70.0f + 6.0f * static_cast<float>(oleada);
}

} // namespace Combate
