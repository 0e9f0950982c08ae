// The battle-royale round on this side: phases, loot layout, the new round, the plane and the spectator.
#include "game/Juego.h"
#include "player/Jugador.h"

#include "platform/scene/Time.h"
#include "player/Controles.h"

#include <algorithm>
#include <cmath>

// --- Phases ---
void Juego::Fase(const MsgFase& m) {
    if (modo != Modo::Batalla) return;
    std::string f = m.f.value_or("");
    if (f == "espera") {
        // 1. The lobby: a new round once, however many "espera" arrive.
        if (FaseBR != "espera") NuevaRonda();
        EsperaHasta = Time::now() + static_cast<float>(m.seg);
    } else if (Msg::Largo(m.a) == 2 && Msg::Largo(m.b) == 2) {
        // 2. The plane's route; a late joiner sees the plane where it really is.
        avionA = vec2((*m.a)[0], (*m.a)[1]);
        avionB = vec2((*m.b)[0], (*m.b)[1]);
        avionAlto = m.alto > 0.0f ? m.alto : 95.0f;
        avionDur = std::max(m.dur, 1.0f);
        avionEnRuta = true;
        avionInicio = Time::now() - m.trans;
        InicioPartida = Time::now();
    }
    // 3. Whatever the phase, it is shown as named.
    FaseBR = f;
}

// --- Loot ---
void Juego::CrearBotin(const MsgBotin& m) {
    // TODO(#11): destroy the loot objects before forgetting them.
    Botin.clear();
    if (!m.p) return;
    // TODO(#9): one pedestal material (opaque (0.32, 0.34, 0.38), metallic 0.6, smoothness 0.45) and one
    //           light material (emissive (0.2, 0.6, 1), glow (0.3, 0.9, 1.6)) shared by every spot.
    const std::vector<float>& p = *m.p;
    for (size_t i = 0; (i + 1) * 4 <= p.size(); i++) {
        PuntoArmaEstado s;
        s.Indice = static_cast<int>(i);
        s.Tipo = Msg::Entero(p[4 * i + 3]);
        s.Posicion = vec3(p[4 * i], p[4 * i + 1], p[4 * i + 2]);
        s.Botin = true;
        s.Disponible = Msg::En(m.d, i, 1) == 1;
        Botin.push_back(s);
        // TODO(#11): an object "Botin" + i carrying the weapon point.
    }
}

// --- New round ---
void Juego::NuevaRonda() {
    // TODO(#11): destroy the loot objects.
    Botin.clear();
    // Battle-royale weapons come only from loot.
    for (int i = 0; i < PuntosMapa && i < static_cast<int>(PuntosMundo.size()); i++)
        PuntosMundo[static_cast<size_t>(i)].Disponible = false;
    // TODO(#11): Jugador::I->SubirAlAvion().
    Local.EnAvion = true;
    FinTitulo.reset();
    Espectador = false;
    MiPuesto = 0;
    avionEnRuta = false;
    HayZona = false;
    // TODO(actors): hide the zone marker; TODO(#11): remove every plasma shot and loose pickup.
}

// --- The plane ---
void Juego::MoverAvion() {
    float ahora = Time::now();
    // 1. Waiting (or between matches while aboard): the plane circles the map.
    if (FaseBR == "espera" || (FaseBR.empty() && Local.EnAvion)) {
        float a = ahora * 0.11f;
        AvionPos = vec3(150.0f * std::cos(a), avionAlto, 150.0f * std::sin(a));
        AvionRumbo = vec3(-std::sin(a), 0.0f, std::cos(a));
        AvionVisible = true;
        // TODO(#11): Avion::I takes AvionPos and AvionRumbo.
        return;
    }
    // 3. No route: hidden.
    if (!avionEnRuta) {
        AvionVisible = false;
        return;
    }
    // 2. Along the route, and a little beyond its end.
    float u = (ahora - avionInicio) / avionDur;
    vec2 d = avionB - avionA;
    vec2 xz = avionA + d * u;
    AvionPos = vec3(xz.x, avionAlto, xz.y);
    if (glm::length(d) > 0.0f) AvionRumbo = glm::normalize(vec3(d.x, 0.0f, d.y));
    AvionVisible = u <= 1.25f;
    // Whoever is still aboard at the end is pushed out 3 m below the plane; also past the 1.25 mark,
    // or a player who missed that moment would ride an invisible plane forever.
    if (u >= 1.0f && Local.EnAvion) {
        Local.EnAvion = false;
        Local.Posicion = AvionPos - vec3(0.0f, 3.0f, 0.0f);
        // TODO: the drop plane's free fall and parachute take over here (SaltarDelAvion); until then the
        //       player drops from the jump point on foot.
        if (Jugador::I) Jugador::I->Reiniciar(Local.Posicion, Local.Yaw, false);
        SaltoPropio();
    }
}

// --- Spectator ---
void Juego::Espectar(float dt) {
    // 1. Living players outside the plane, by id; the change-weapon control moves on to the next.
    std::vector<const RemotoEstado*> candidatos;
    for (const RemotoEstado& r : Remotos)
        if (r.Vivo && !r.EnAvion) candidatos.push_back(&r);
    std::sort(candidatos.begin(), candidatos.end(), [](auto* a, auto* b) { return a->Id < b->Id; });
    if (Controles::CambiarArma) espectado++;

    // 2. Nobody to watch: over the zone, looking at its centre.
    if (candidatos.empty()) {
        Espectando.reset();
        vec3 centro(ZonaActual.x, 0.0f, ZonaActual.y);
        if (ZonaActual.z > 0.0f) {
            vec3 meta(ZonaActual.x, 70.0f, ZonaActual.y - 60.0f);
            CamaraPos += (meta - CamaraPos) * std::clamp(0.8f * dt, 0.0f, 1.0f);
        }
        CamaraMira = centro;
        // TODO(#11): the player's camera takes CamaraPos and looks at CamaraMira.
        return;
    }

    // 3. Behind the watched player, 5.5 m back along his heading and 2.8 m up.
    int n = static_cast<int>(candidatos.size());
    const RemotoEstado& r = *candidatos[static_cast<size_t>(((n + espectado % n) % n))];
    Espectando = r.Apodo;
    float yaw = r.Yaw * 3.14159265f / 180.0f;
    vec3 meta = r.Posicion - vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * 5.5f + vec3(0.0f, 2.8f, 0.0f);
    if (glm::length(meta - CamaraPos) <= 30.0f)
        CamaraPos += (meta - CamaraPos) * std::clamp(5.0f * dt, 0.0f, 1.0f);
    else
        CamaraPos = meta;
    CamaraMira = r.Posicion + vec3(0.0f, 1.4f, 0.0f);
    // TODO(#11): the camera turns toward CamaraMira by a spherical step of 8 x dt.
}
