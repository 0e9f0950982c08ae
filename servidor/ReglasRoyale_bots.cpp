// Battle-royale bots: they ride the plane, jump at a moment of their own, fall and glide toward a loot spot,
// pick up what they walk over, run back inside the zone when it leaves them out, and otherwise fight and
// explore with the room's own brain, exploring toward loot and places inside the coming circle.
//
// Sections: in the air, on the ground, places to go.
#include "servidor/Mapa.h"
#include "servidor/ReglasRoyale.h"
#include "servidor/Sala_local.h"

#include <cmath>

namespace servidor {

// --- In the air ---
void ReglasRoyale::PasoAire(Sala& sala, float dt) {
    const Mapa& mapa = sala.ElMapa();
    const float reloj = sala.Reloj();
    for (auto it = aire.begin(); it != aire.end();) {
        EnAire& e = it->second;
        Sala::Jugador* j = sala.Buscar(it->first);
        if (!j || !j->Vivo) {
            it = aire.erase(it);
            continue;
        }
        if (e.Fase == Aire::Avion) {
            ++it;
            continue;
        }
        if (!j->Bot) {
            // A person's own reports bring it down; one that stopped reporting is on the ground by now.
            it = reloj - e.Desde > 90.0f ? aire.erase(it) : std::next(it);
            continue;
        }
        // Constant speeds, as a person falls: across toward the landing spot, and down.
        const bool abierto = e.Fase == Aire::Paracaidas;
        vec3 hacia(e.Meta.x - j->Posicion.x, 0.0f, e.Meta.z - j->Posicion.z);
        float l = glm::length(hacia);
        float avance = (abierto ? AvanceParacaidas : AvanceLibre) * dt;
        vec3 p = j->Posicion + (l > 0.01f ? hacia / l * std::min(avance, l) : vec3(0.0f));
        p.y -= (abierto ? CaidaParacaidas : CaidaLibre) * dt;
        if (l > 0.5f) j->Yaw = std::atan2(hacia.x, hacia.z) * 57.29578f;
        const float suelo = mapa.Altura(p.x, p.z);
        j->Anim = 0;
        j->Muestra = reloj;
        if (p.y - suelo < AlturaParacaidas) e.Fase = Aire::Paracaidas;
        if (p.y <= suelo + 0.05f) {
            j->Posicion = mapa.Suelo(p.x, p.z);
            j->Mente.Destino = j->Posicion;
            j->Mente.ProximoProgreso = reloj + 3.0f;
            it = aire.erase(it);
            continue;
        }
        j->Posicion = p;
        ++it;
    }
}

// --- On the ground ---
bool ReglasRoyale::PensarBot(Sala& sala, Sala::Jugador& b, float dt) {
    // In the lobby, at the round's end and in the air the bot only rides (the air is stepped above).
    if (fase != Fase::Juego || aire.count(b.Id) > 0) return true;

    // 1. Loot it stands on.
    for (size_t k = 0; k < botin.size(); k++) {
        const Botin& l = botin[k];
        if (!l.Disponible) continue;
        float dx = l.Posicion.x - b.Posicion.x, dz = l.Posicion.z - b.Posicion.z;
        if (dx * dx + dz * dz < 1.8f * 1.8f) Tomar(sala, b, static_cast<int>(k));
    }

    // 2. Left outside the zone: straight back in at a run, whatever it was doing.
    if (FueraDeZona(b.Posicion, 2.0f)) {
        const Mapa& mapa = sala.ElMapa();
        vec3 centro = mapa.Suelo(zona.Actual.x, zona.Actual.y);
        vec3 dir = sala.Dirigir(b, centro);
        vec3 nueva = b.Posicion + dir * 6.9f * dt;
        if (mapa.Transitable(nueva.x, nueva.z)) b.Posicion = mapa.Suelo(nueva.x, nueva.z);
        if (glm::length(dir) > 0.01f) b.Yaw = std::atan2(dir.x, dir.z) * 57.29578f;
        b.Anim = 1;
        b.Muestra = sala.Reloj();
        b.Mente.Estado = Intencion::Explorar;
        b.Mente.Destino = centro;
        return true;
    }

    // 3. Inside: the vehicles' rules may put it at a wheel, else the room's brain fights and explores (toward
    //    the places below).
    return false;
}

// --- Places to go ---
vec3 ReglasRoyale::DentroDeZona(Sala& sala, float margen) {
    // The coming circle when it is smaller, else the current one.
    vec3 c = zona.Siguiente.z > 1.0f && zona.Siguiente.z < zona.Actual.z ? zona.Siguiente : zona.Actual;
    const Mapa& mapa = sala.ElMapa();
    Random& azar = sala.Azar();
    float r = std::max(std::min(c.z, mapa.Limite()) - margen, 0.0f);
    for (int intento = 0; intento < 10; intento++) {
        float a = azar.range(0.0f, 6.2831853f), d = std::sqrt(azar.value()) * r;
        float x = c.x + d * std::cos(a), z = c.y + d * std::sin(a);
        if (mapa.Transitable(x, z)) return mapa.Suelo(x, z);
    }
    return mapa.Suelo(c.x, c.y);
}

bool ReglasRoyale::DestinoBot(Sala& sala, Sala::Jugador& b, vec3& destino) {
    if (fase != Fase::Juego) return false;
    // Loot close by inside the coming circle first (always while it holds only the pistol), else a place
    // somewhere inside that circle.
    vec3 c = zona.Siguiente.z > 1.0f && zona.Siguiente.z < zona.Actual.z ? zona.Siguiente : zona.Actual;
    const bool buscar = b.Arma == Tipo(TipoArma::Pistola) || sala.Azar().value() < 0.6f;
    if (buscar) {
        float mejor = 70.0f;
        const Botin* elegido = nullptr;
        for (const Botin& l : botin) {
            if (!l.Disponible) continue;
            float dc = std::hypot(l.Posicion.x - c.x, l.Posicion.z - c.y);
            if (dc > c.z - 2.0f) continue;
            float d = glm::distance(l.Posicion, b.Posicion);
            if (d < mejor) {
                mejor = d;
                elegido = &l;
            }
        }
        if (elegido) {
            destino = elegido->Posicion;
            return true;
        }
    }
    destino = DentroDeZona(sala, 4.0f);
    return true;
}

} // namespace servidor
