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
    if (std::abs(n[0] - n[1]) < 2) return false;
    const int grande = n[0] > n[1] ? Rojo : Azul;
    Sala::Jugador* elegido = nullptr;
    for (auto& j : sala.Lista()) {
        if (!j->Bot || j->Equipo != grande) continue;
        if (!elegido || (!j->Vivo && elegido->Vivo)) elegido = j.get();
    }
    if (!elegido) return false; // only people on the larger side: nobody is moved against their will
    elegido->Equipo = 1 - grande;
    if (elegido->Vivo) sala.Reaparecer(*elegido);
    return true;
}

vec3 SueloCerca(const Mapa& mapa, float x, float z) {
    if (mapa.Transitable(x, z)) return mapa.Suelo(x, z);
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

void Caminar(Sala& sala, Sala::Jugador& b, vec3 destino, float velocidad, float dt) {
    const Mapa& mapa = sala.ElMapa();
    const vec3 dir = sala.Dirigir(b, destino);
    vec3 nueva = b.Posicion + dir * velocidad * dt;
    if (!mapa.Transitable(nueva.x, nueva.z)) {
        const vec3 lado(-dir.z, 0.0f, dir.x);
        nueva = b.Posicion + lado * velocidad * dt;
        if (!mapa.Transitable(nueva.x, nueva.z)) nueva = b.Posicion;
    }
    const bool movido = glm::distance(vec2(nueva.x, nueva.z), vec2(b.Posicion.x, b.Posicion.z)) > 0.001f;
    if (movido) b.Yaw = YawHacia(b.Posicion, nueva);
    b.Posicion = mapa.Suelo(nueva.x, nueva.z);
    b.Pitch *= 0.8f;
    b.Anim = movido ? 1 : 0;
    b.Muestra = sala.Reloj();
}

bool DelEquipoGanador(const Sala& sala, const Sala::Jugador& j, int ganador) {
    const Sala::Jugador* g = sala.Buscar(ganador);
    return g && g->Equipo >= 0 && j.Equipo == g->Equipo;
}

} // namespace servidor::Equipos
