/*
 * Shared helpers for game modes with two teams: balancing the sides, choosing ground points and
 * moving a walker one step at a time. Team membership lives in each player's Equipo, so the counts
 * are taken afresh from the room's list on every call. Avanzar computes a step and keeps its
 * memory between ticks in the caller's Andar, which must therefore belong to one walker; Caminar
 * applies that step to a bot. Points are tested with Transitable and given their height by Suelo.
 */
#include "servidor/ReglasEquipo.h"

#include "servidor/Mapa.h"
#include "servidor/Sala_local.h"

#include <algorithm>
#include <cmath>

namespace servidor::Equipos {

const char* Nombre(int equipo) {
    return equipo == Rojo ? "ROJO" : equipo == Azul ? "AZUL" : "";
}

std::array<int, 2> Cuenta(const Sala& sala) {
    std::array<int, 2> n{0, 0};
    for (const auto& j : sala.Lista())
        if (j->Equipo == Rojo || j->Equipo == Azul) n[static_cast<size_t>(j->Equipo)]++;
    return n;
}

int Elegir(const Sala& sala) {
    std::array<int, 2> n = Cuenta(sala);
    return n[1] < n[0] ? Azul : Rojo;
}

bool Equilibrar(Sala& sala) {
    std::array<int, 2> n = Cuenta(sala);
    // A gap of one is left alone: 4 against 3 stays, 5 against 3 becomes 4 against 4. One call
    // moves one bot, so 6 against 2 needs two calls.
    if (std::abs(n[0] - n[1]) < 2) return false;
    const int grande = n[0] > n[1] ? Rojo : Azul;
    Sala::Jugador* elegido = nullptr;
    for (auto& j : sala.Lista()) {
        if (!j->Bot || j->Equipo != grande) continue;
        // The first bot found is kept unless it is alive and a later one is dead.
        if (!elegido || (!j->Vivo && elegido->Vivo)) elegido = j.get();
    }
    if (!elegido) return false; // only people on the larger side: nobody is moved against their will
    elegido->Equipo = 1 - grande;
    if (elegido->Vivo) sala.Reaparecer(*elegido);
    return true;
}

vec3 SueloCerca(const Mapa& mapa, float x, float z) {
    if (mapa.Transitable(x, z)) return mapa.Suelo(x, z);
    // Rings grow by 2 m with 16 directions each, so the result is the first hit on the smallest
    // ring that has one.
    for (float r = 2.0f; r <= 40.0f; r += 2.0f)
        for (int k = 0; k < 16; k++) {
            const float a = 6.2831853f * static_cast<float>(k) / 16.0f;
            const float px = x + r * std::cos(a), pz = z + r * std::sin(a);
            if (mapa.Transitable(px, pz)) return mapa.Suelo(px, pz);
        }
    return mapa.Suelo(x, z);
}

float YawHacia(vec3 desde, vec3 hacia) {
    return std::atan2(hacia.x - desde.x, hacia.z - desde.z) * 57.29578f;
}

vec3 AlrededorDe(Sala& sala, vec3 centro, vec3 hacia, float& yaw) {
    const Mapa& mapa = sala.ElMapa();
    vec3 p = centro;
    // If all 24 draws land on unwalkable ground, p remains centro itself.
    for (int intento = 0; intento < 24; intento++) {
        const float a = sala.Azar().range(0.0f, 6.2831853f), d = sala.Azar().range(5.0f, 14.0f);
        const float x = centro.x + d * std::cos(a), z = centro.z + d * std::sin(a);
        if (!mapa.Transitable(x, z)) continue;
        p = mapa.Suelo(x, z);
        break;
    }
    yaw = YawHacia(p, hacia);
    p.y += 0.2f;
    return p;
}

vec3 Avanzar(Sala& sala, Andar& a, vec3 desde, vec3 destino, float velocidad, float dt) {
    const Mapa& mapa = sala.ElMapa();
    const float ahora = sala.Reloj();
    // UltimoPaso starts at -99, so a fresh Andar also enters here and drops stale progress and
    // detours.
    if (ahora - a.UltimoPaso > 0.5f) {
        a.Control = desde;
        a.ProximoControl = ahora + 3.0f;
        a.RodeoHasta = -1.0f;
    }
    a.UltimoPaso = ahora;
    const auto plano = [](vec3 p, vec3 q) { return glm::distance(vec2(p.x, p.z), vec2(q.x, q.z)); };
    vec3 meta = destino;
    if (a.RodeoHasta >= 0.0f) {
        if (ahora >= a.RodeoHasta || plano(desde, a.Rodeo) < 1.5f)
            a.RodeoHasta = -1.0f;
        else
            meta = a.Rodeo;
    }
    const float falta = plano(desde, meta);
    // Returning here also keeps the division below away from zero.
    if (falta < 0.05f) return desde;
    vec3 hacia = meta - desde;
    hacia.y = 0.0f;
    hacia /= falta;
    // The steering shrinks where a record's push meets the wish; the walker keeps its pace along what is left,
    // or steps to its side when the two cancel out.
    vec3 dir = sala.Dirigir(desde, meta);
    const float largo = glm::length(dir);
    dir = largo > 0.05f ? dir / largo : vec3(-hacia.z, 0.0f, hacia.x) * a.Lado;
    const float paso = std::min(velocidad * dt, falta);
    vec3 nueva = desde + dir * paso;
    if (!mapa.Transitable(nueva.x, nueva.z)) {
        nueva = desde + vec3(-dir.z, 0.0f, dir.x) * a.Lado * paso;
        if (!mapa.Transitable(nueva.x, nueva.z)) nueva = desde;
    }
    // Stalled away from the destination: a detour to one side of the way and a little back.
    if (sala.SinAvance(a.Control, a.ProximoControl, nueva) && plano(desde, destino) > 3.0f) {
        vec3 recto = destino - desde;
        recto.y = 0.0f;
        recto = glm::normalize(recto);
        const vec3 lado = vec3(-recto.z, 0.0f, recto.x) * a.Lado;
        // Walking along +z from the origin with Lado 1, this gives (-10, -3) in x and z.
        const vec3 p = desde + lado * 10.0f - recto * 3.0f;
        a.Rodeo = SueloCerca(mapa, p.x, p.z);
        a.RodeoHasta = ahora + 4.0f;
        a.Lado = -a.Lado;
    }
    return mapa.Suelo(nueva.x, nueva.z);
}

void Caminar(Sala& sala, Sala::Jugador& b, Andar& a, vec3 destino, float velocidad, float dt) {
    const vec3 nueva = Avanzar(sala, a, b.Posicion, destino, velocidad, dt);
    const bool movido = glm::distance(vec2(nueva.x, nueva.z), vec2(b.Posicion.x, b.Posicion.z)) > 0.001f;
    if (movido) b.Yaw = YawHacia(b.Posicion, nueva);
    b.Posicion = nueva;
    b.Pitch *= 0.8f;
    b.Anim = movido ? 1 : 0;
    b.Muestra = sala.Reloj();
}

bool DelEquipoGanador(const Sala& sala, const Sala::Jugador& j, int ganador) {
    const Sala::Jugador* g = sala.Buscar(ganador);
    // Without the check for a negative team, two players with no team would count as sharing the
    // win.
    return g && g->Equipo >= 0 && j.Equipo == g->Equipo;
}

} // namespace servidor::Equipos
