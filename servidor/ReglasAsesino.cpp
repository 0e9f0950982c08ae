// The rules of the assassin mode: a free-for-all in which the heavy-weapon points that exist only here (the
// rocket launcher, the second sniper rifle and the minigun) are in play. Their weapons are worth more than
// the others, so a taken heavy point stays empty longer, its return is announced to everybody, and bots with
// nobody in sight often go for one that is up.
#include "servidor/ReglasAsesino.h"

#include "reglas/DefArma.h"
#include "reglas/EscrituraServidor.h"
#include "servidor/Mapa.h"
#include "servidor/Sala_local.h"

#include <glm/geometric.hpp>

namespace servidor {

void ReglasAsesino::Iniciar(Sala& sala) {
    const auto& mapa = sala.ElMapa().PuntosArma();
    pesados.assign(sala.Puntos().size(), false);
    antes.assign(sala.Puntos().size(), true);
    for (size_t k = 0; k < sala.Puntos().size() && k < mapa.size(); k++) {
        pesados[k] = mapa[k].SoloAsesino && sala.Puntos()[k].Existe;
        antes[k] = sala.Puntos()[k].Disponible;
    }
}

void ReglasAsesino::Paso(Sala& sala, float) {
    auto& puntos = sala.Puntos();
    for (size_t k = 0; k < puntos.size() && k < pesados.size(); k++) {
        Sala::Punto& p = puntos[k];
        if (!pesados[k]) continue;
        // Just taken: the room's own wait becomes the heavy weapons' longer one.
        if (antes[k] && !p.Disponible) p.VuelveEn = sala.Reloj() + VueltaPesada;
        // Just back by its time (a new round restores every point quietly).
        if (!antes[k] && p.Disponible && !sala.EntreRondas())
            sala.Hacia().Todos(MsgServidor::Aviso(DefArma::NombreDe(p.Tipo) + " DISPONIBLE", false));
        antes[k] = p.Disponible;
    }
}

void ReglasAsesino::NuevaRonda(Sala& sala) {
    for (size_t k = 0; k < antes.size() && k < sala.Puntos().size(); k++) antes[k] = sala.Puntos()[k].Disponible;
}

bool ReglasAsesino::DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) {
    // Half the time a heavy weapon that is up within reach, unless it already holds one.
    if (sala.Azar().value() >= 0.5f) return false;
    for (size_t k = 0; k < pesados.size() && k < sala.Puntos().size(); k++)
        if (pesados[k] && sala.Puntos()[k].Tipo == b.Arma) return false;
    int mejor = -1;
    float cerca = AlcanceBot;
    for (size_t k = 0; k < pesados.size() && k < sala.Puntos().size(); k++) {
        const Sala::Punto& p = sala.Puntos()[k];
        if (!pesados[k] || !p.Disponible || !sala.ElMapa().Transitable(p.Posicion.x, p.Posicion.z)) continue;
        const float d = glm::distance(p.Posicion, b.Posicion);
        if (d < cerca) {
            cerca = d;
            mejor = static_cast<int>(k);
        }
    }
    if (mejor < 0) return false;
    b.Mente.PuntoElegido = mejor;
    destino = sala.Puntos()[static_cast<size_t>(mejor)].Posicion;
    return true;
}

std::unique_ptr<ReglasSala> CrearReglasAsesino() {
    return std::make_unique<ReglasAsesino>();
}

} // namespace servidor
