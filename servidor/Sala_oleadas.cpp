// Co-op waves: the room plans each wave with the native planner, places it on a ring around the living
// players, steers the squad with the native squad step toward the nearest player, fires plasma at whoever
// it can see and takes the players' hit reports. A cleared wave brings the next one 5 s later with its
// bonus; a room whose players are all down at once loses the installation.
//
// Sections: waves, steering and fire, hits.
#include "servidor/Sala.h"

#include "reglas/EscrituraServidor.h"
#include "reglas/LecturaCliente.h"
#include "reglas/Oleadas.h"
#include "servidor/Mapa.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <cmath>

namespace servidor {

// --- Waves ---
void Sala::PasoOleadas(float dt) {
    if (reinicioEn >= 0.0f) return;
    if (proximaOleada >= 0.0f && reloj >= proximaOleada) {
        proximaOleada = -1.0f;
        SiguienteOleada();
    }
    MoverAliens(dt);
    if (proximaOleada < 0.0f && aliens.empty() && oleada > 0) {
        // Cleared: every player gets the bonus, announced with the next wave.
        bonoPendiente = Oleadas::Bono(oleada);
        for (auto& j : jugadores) {
            j->Puntos += bonoPendiente;
            j->Oleadas++;
        }
        proximaOleada = reloj + Oleadas::EntreOleadas;
        EnviarLista();
    }
}

void Sala::SiguienteOleada() {
    oleada++;
    int32_t grunones = 0, elites = 0;
    Morvena::Oleada(oleada, static_cast<int32_t>(jugadores.size()), grunones, elites);

    // The ring is centred on the living players.
    vec3 centro{0.0f};
    int vivos = 0;
    for (const auto& j : jugadores)
        if (j->Vivo) {
            centro += j->Posicion;
            vivos++;
        }
    if (vivos) centro /= static_cast<float>(vivos);
    const float L = mapa.Limite();
    const float base = azar.range(0.0f, 360.0f);
    for (int i = 0; i < grunones + elites; i++) {
        float x = 0.0f, z = 0.0f;
        for (int intento = 0; intento < 12; intento++) {
            float ang = (base + (i % 2 ? 140.0f : 0.0f) + azar.range(-35.0f, 35.0f)) / 57.29578f;
            float d = azar.range(55.0f, 80.0f);
            x = std::clamp(centro.x + d * std::cos(ang), 8.0f - L, L - 8.0f);
            z = std::clamp(centro.z + d * std::sin(ang), 8.0f - L, L - 8.0f);
            if (mapa.DistRio(x, z) >= 10.0f) break;
        }
        Alien a;
        a.Id = siguienteAlien++;
        a.Tipo = i < elites ? 1 : 0;
        a.Posicion = mapa.Suelo(x, z);
        a.Vida = Combate::VidaAlien(a.Tipo, oleada);
        a.Escudo = Combate::EscudoAlien(a.Tipo, oleada);
        a.Fase = azar.range(0.0f, 6.2831853f);
        a.ProximoDisparo = reloj + azar.range(1.0f, 3.0f);
        aliens.push_back(a);
    }
    salida.Todos(MsgServidor::Oleada(oleada, bonoPendiente));
    bonoPendiente = 0;
}

Sala::Jugador* Sala::MasCercano(vec3 p, float& distancia) {
    Jugador* mejor = nullptr;
    distancia = 1.0e9f;
    for (auto& j : jugadores) {
        if (!j->Vivo) continue;
        float d = glm::distance(vec2(p.x, p.z), vec2(j->Posicion.x, j->Posicion.z));
        if (d < distancia) {
            distancia = d;
            mejor = j.get();
        }
    }
    return mejor;
}

// --- Steering and fire ---
void Sala::MoverAliens(float dt) {
    const int n = std::min(static_cast<int>(aliens.size()), Oleadas::MaxEnemigosIA);
    if (n == 0) return;
    entradaIA.resize(static_cast<size_t>(n) * 4);
    objetivosIA.resize(static_cast<size_t>(n) * 2);
    salidaIA.resize(static_cast<size_t>(n) * 3);
    std::vector<Jugador*> blancos(static_cast<size_t>(n), nullptr);
    std::vector<float> distancias(static_cast<size_t>(n), 0.0f);
    for (int i = 0; i < n; i++) {
        const Alien& a = aliens[static_cast<size_t>(i)];
        size_t k = static_cast<size_t>(i);
        entradaIA[4 * k] = a.Posicion.x;
        entradaIA[4 * k + 1] = a.Posicion.z;
        entradaIA[4 * k + 2] = static_cast<float>(a.Tipo);
        entradaIA[4 * k + 3] = a.Fase;
        blancos[k] = MasCercano(a.Posicion, distancias[k]);
        // With nobody standing the squad holds where it is.
        vec3 t = blancos[k] ? blancos[k]->Posicion : a.Posicion;
        objetivosIA[2 * k] = t.x;
        objetivosIA[2 * k + 1] = t.z;
    }
    mapa.Nucleo().Ia(entradaIA.data(), n, objetivosIA.data(), reloj, salidaIA.data());

    for (int i = 0; i < n; i++) {
        size_t k = static_cast<size_t>(i);
        Alien& a = aliens[k];
        float dx = salidaIA[3 * k], dz = salidaIA[3 * k + 1];
        bool enRango = salidaIA[3 * k + 2] > 0.5f;
        float v = Combate::VelocidadAlien(a.Tipo);
        a.Posicion = mapa.Suelo(a.Posicion.x + dx * v * dt, a.Posicion.z + dz * v * dt);
        Jugador* blanco = blancos[k];
        if (blanco)
            a.Yaw = std::atan2(blanco->Posicion.x - a.Posicion.x, blanco->Posicion.z - a.Posicion.z) * 57.29578f;
        if (blanco && enRango && reloj >= a.ProximoDisparo) DisparoAlien(a, *blanco, distancias[k]);
    }
}

void Sala::DisparoAlien(Alien& a, Jugador& blanco, float distancia) {
    const float alto = Combate::AlturaAlien(a.Tipo);
    const vec3 boca = a.Posicion + vec3(0.0f, 0.8f * alto, 0.0f);
    const vec3 centro = blanco.Posicion + vec3(0.0f, 1.0f, 0.0f);
    if (!mapa.Visible(boca, centro)) {
        a.ProximoDisparo = reloj + 0.6f;
        return;
    }
    // The next shot: a grunt every 1.9-3.2 s; an elite in bursts of three 0.18 s apart.
    if (a.Tipo == 0) {
        a.ProximoDisparo = reloj + azar.range(1.9f, 3.2f);
    } else if (--a.Rafaga > 0) {
        a.ProximoDisparo = reloj + 0.18f;
    } else {
        a.Rafaga = 3;
        a.ProximoDisparo = reloj + azar.range(1.9f, 2.9f);
    }
    const vec3 u = glm::normalize(centro - boca);
    const float dano = Combate::DanoPlasma(a.Tipo);
    salida.Todos(MsgServidor::Plasma(a.Id, a.Tipo, boca, u * Combate::VelocidadPlasma(a.Tipo), dano));
    // A person's own game flies the shot and reports the damage; for a bot the room decides whether the
    // slow shot finds it: likely close in, seldom far away or on the move.
    if (blanco.Bot) {
        float p = std::clamp(1.1f - distancia / 32.0f, 0.12f, 0.8f) * (blanco.Anim % 2 == 1 ? 0.6f : 1.0f);
        if (azar.value() < p) Danar(blanco, dano, -1, Combate::Plasma, false, boca);
    }
}

// --- Hits ---
void Sala::GolpeAlien(Jugador& tirador, const MsgCliente::CliGolpeEnemigo& m) {
    Alien* a = nullptr;
    for (Alien& x : aliens)
        if (x.Id == m.e) a = &x;
    bool valido = modo == Modo::Coop && reinicioEn < 0.0f && tirador.Vivo && a && m.d > 0.0f &&
                  m.d <= Combate::DanoMaximo(m.a) + 0.01f;
    if (valido) valido = glm::distance(tirador.Posicion, a->Posicion) <= Combate::AlcanceMaximo(m.a) + HolguraAlcance;
    if (!valido) {
        cuentas.GolpesDescartados++;
        return;
    }
    DanarAlien(*a, m.d, tirador, m.a, false);
}

void Sala::DanarAlien(Alien& a, float dano, Jugador& tirador, int arma, bool cabeza) {
    Combate::Resultado r = Combate::Aplicar(a.Vida, a.Escudo, dano);
    a.Vida = r.Vida;
    a.Escudo = r.Escudo;
    if (!r.Muerto) return;
    const int idAlien = a.Id;
    const int tipo = a.Tipo;
    aliens.erase(std::remove_if(aliens.begin(), aliens.end(), [&](const Alien& x) { return x.Id == idAlien; }),
                 aliens.end());
    tirador.Bajas++;
    tirador.Puntos += Oleadas::PuntosBaja(tipo);
    salida.Todos(MsgServidor::Muerte(idAlien, tirador.Id, arma, true, cabeza));
    EnviarLista();
}

} // namespace servidor
