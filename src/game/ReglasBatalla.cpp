// The battle-royale round on this side: phases, loot layout, the new round, the plane and the spectator.
//
// Sections: welcome and snapshot, messages, phases, loot, new round, the plane, spectator.
#include "game/ReglasBatalla.h"

#include "game/Juego.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/Jugador.h"
#include "player/Mando.h"
#include "player/Proyectil.h"
#include "player/PuntoArma.h"
#include "player/Recogible.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>
#include <set>

ReglasBatalla::~ReglasBatalla() {
    QuitarBotin();
}

// --- Welcome and snapshot ---
void ReglasBatalla::Hola(const MsgHola& m) {
    // A new round; a late joiner watches until the next one, dead and disarmed above the map.
    NuevaRonda();
    Espectador = m.espectador == 1;
    if (Espectador)
        if (Jugador* j = Jugador::I) {
            j->Reiniciar(vec3(0.0f, 60.0f, 0.0f), 0.0f, false);
            j->Equipar(std::nullopt, std::nullopt);
            j->Matar();
        }
    juego.Grande(Espectador ? "OPERACIÓN EN CURSO · EN ESPERA" : "OPERACIÓN HALCÓN · ÚLTIMO EN PIE", 3.0f);
}

void ReglasBatalla::Estado(const MsgEstado& m) {
    // Players standing, the zone, who is still in the plane or under a parachute.
    Quedan = m.quedan;
    HayZona = m.zona.has_value();
    if (m.zona) {
        ZonaActual = m.zona->Actual;
        ZonaSiguiente = m.zona->Siguiente;
        ZonaSegundos = m.zona->Segundos;
        ZonaCerrando = m.zona->Cerrando;
        ZonaFase = m.zona->Fase;
    }
    // TODO(zone and flag markers): ZonaVisual shows both circles, or hides.
    std::set<int> avion, paracaidas;
    if (m.av) avion.insert(m.av->begin(), m.av->end());
    if (m.pc) paracaidas.insert(m.pc->begin(), m.pc->end());
    for (RemotoEstado& r : juego.Remotos) {
        r.EnAvion = avion.count(r.Id) > 0;
        r.ConParacaidas = paracaidas.count(r.Id) > 0 && !r.EnAvion;
    }
}

void ReglasBatalla::MuertePropia(const MsgMuerte& m) {
    MiPuesto = m.puesto;
    espectado = 0;
}

// --- Messages ---
bool ReglasBatalla::Mensaje(const std::string& tipo, const MensajeServidor& m) {
    if (tipo == "fase") {
        Fase(std::get<MsgFase>(m));
    } else if (tipo == "botin") {
        CrearBotin(std::get<MsgBotin>(m));
    } else if (tipo == "salta") {
        // The server pushes the player out at its point; no "saltar" goes back.
        Jugador* j = Jugador::I;
        if (j && j->EnAvion())
            // TODO(drop plane and parachute): the free fall and parachute take over here (SaltarDelAvion).
            j->Reiniciar(Msg::V(std::get<MsgSalta>(m).p), j->Yaw, false);
    } else {
        return false;
    }
    return true;
}

// --- Phases ---
void ReglasBatalla::Fase(const MsgFase& m) {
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
        juego.InicioPartida = Time::now();
    }
    // 3. Whatever the phase, it is shown as named.
    FaseBR = f;
}

// --- Loot ---
void ReglasBatalla::QuitarBotin() {
    for (const Ref<PuntoArma>& p : Botin)
        if (PuntoArma* punto = p.get()) Scene::destroy(punto->object());
    Botin.clear();
}

void ReglasBatalla::CrearBotin(const MsgBotin& m) {
    QuitarBotin();
    if (!m.p) return;
    const std::vector<float>& p = *m.p;
    for (size_t i = 0; (i + 1) * 4 <= p.size(); i++) {
        vec3 suelo(p[4 * i], p[4 * i + 1], p[4 * i + 2]);
        int tipo = Msg::Entero(p[4 * i + 3]);
        Botin.push_back(&PuntoArma::CrearBotin(static_cast<int>(i), suelo, tipo, Msg::En(m.d, i, 1) == 1));
    }
}

// --- New round ---
void ReglasBatalla::NuevaRonda() {
    QuitarBotin();
    // Battle-royale weapons come only from loot.
    if (Mundo* mundo = Mundo::I)
        for (int i = 0; i < mundo->PuntosDelMapa && i < static_cast<int>(mundo->PuntosArma.size()); i++)
            if (PuntoArma* p = mundo->PuntosArma[static_cast<size_t>(i)].get()) p->Disponible = false;
    if (Jugador::I) Jugador::I->SubirAlAvion();
    juego.FinTitulo.reset();
    Espectador = false;
    MiPuesto = 0;
    avionEnRuta = false;
    HayZona = false;
    // TODO(zone and flag markers): hide the zone marker.
    Proyectil::Limpiar();
    Recogible::Limpiar();
}

// --- The plane ---
void ReglasBatalla::AntesDelJugador(float) {
    MoverAvion();
}

void ReglasBatalla::MoverAvion() {
    float ahora = Time::now();
    Jugador* j = Jugador::I;
    bool aBordo = j && j->EnAvion();
    // 1. Waiting (or between matches while aboard): the plane circles the map.
    if (FaseBR == "espera" || (FaseBR.empty() && aBordo)) {
        float a = ahora * 0.11f;
        AvionPos = vec3(150.0f * std::cos(a), avionAlto, 150.0f * std::sin(a));
        AvionRumbo = vec3(-std::sin(a), 0.0f, std::cos(a));
        AvionVisible = true;
        // TODO(drop plane and parachute): Avion::I takes AvionPos and AvionRumbo.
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
    // Whoever is still aboard at the end is pushed out 3 m below the plane; also past the 1.25 mark, or a
    // player who missed that moment would ride an invisible plane forever.
    if (u >= 1.0f && aBordo) {
        // TODO(drop plane and parachute): the free fall and parachute take over here (SaltarDelAvion); until
        //                                 then the player drops from the jump point on foot.
        j->Reiniciar(AvionPos - vec3(0.0f, 3.0f, 0.0f), j->Yaw, false);
        juego.SaltoPropio();
    }
}

bool ReglasBatalla::PuedeSaltar() const {
    return FaseBR == "juego" && avionEnRuta && Time::now() - avionInicio > 1.0f;
}

float ReglasBatalla::AvionSaleEn() const {
    return avionInicio + avionDur - Time::now();
}

// --- Spectator ---
bool ReglasBatalla::DebeEspectar() const {
    const Jugador* j = Jugador::I;
    return j && !j->Vivo() && !j->EnAvion() && (Espectador || Time::now() - j->MuerteEn > 4.0f);
}

bool ReglasBatalla::CamaraPropia() const {
    return Espectando.has_value() || DebeEspectar();
}

void ReglasBatalla::DespuesDelJugador(float dt, const Mando& mando) {
    if (DebeEspectar()) Espectar(dt, mando);
}

void ReglasBatalla::Espectar(float dt, const Mando& mando) {
    // 1. Living players outside the plane, by id; the change-weapon control moves on to the next.
    std::vector<const RemotoEstado*> candidatos;
    for (const RemotoEstado& r : juego.Remotos)
        if (r.Vivo && !r.EnAvion) candidatos.push_back(&r);
    std::sort(candidatos.begin(), candidatos.end(), [](auto* a, auto* b) { return a->Id < b->Id; });
    if (mando.CambiarArma) espectado++;

    // 2. Nobody to watch: over the zone, looking at its centre.
    if (candidatos.empty()) {
        Espectando.reset();
        vec3 centro(ZonaActual.x, 0.0f, ZonaActual.y);
        if (ZonaActual.z > 0.0f) {
            vec3 meta(ZonaActual.x, 70.0f, ZonaActual.y - 60.0f);
            CamaraPos += (meta - CamaraPos) * std::clamp(0.8f * dt, 0.0f, 1.0f);
        }
        CamaraMira = centro;
        // TODO(battle royale): the player's camera takes CamaraPos and looks at CamaraMira.
        return;
    }

    // 3. Behind the watched player, 5.5 m back along his heading and 2.8 m up.
    int n = static_cast<int>(candidatos.size());
    const RemotoEstado& r = *candidatos[static_cast<size_t>(((n + espectado % n) % n))];
    Espectando = r.Apodo;
    float yaw = r.Yaw * math::kDeg2Rad;
    vec3 meta = r.Posicion - vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * 5.5f + vec3(0.0f, 2.8f, 0.0f);
    if (glm::length(meta - CamaraPos) <= 30.0f)
        CamaraPos += (meta - CamaraPos) * std::clamp(5.0f * dt, 0.0f, 1.0f);
    else
        CamaraPos = meta;
    CamaraMira = r.Posicion + vec3(0.0f, 1.4f, 0.0f);
    // TODO(battle royale): the camera turns toward CamaraMira by a spherical step of 8 x dt.
}
