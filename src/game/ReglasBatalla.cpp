// The battle-royale round on this side: phases, loot layout, the new round, the plane and the spectator.
//
// Sections: welcome and snapshot, messages, phases, loot, new round, the plane, spectator.
#include "game/ReglasBatalla.h"

#include "actors/Avion.h"
#include "actors/ZonaVisual.h"
#include "game/Juego.h"
#include "game/JugadorRemoto.h"
#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "player/Jugador.h"
#include "player/Mando.h"
#include "player/Proyectil.h"
#include "player/PuntoArma.h"
#include "player/Recogible.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

ReglasBatalla::~ReglasBatalla() {
    // The plane and the zone marker live for the program; outside battle royale they hide.
    QuitarBotin();
    if (Avion* a = Avion::I) a->Ocultar();
    if (ZonaVisual* z = ZonaVisual::I) z->Ocultar();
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
    // Players standing and the zone; who rides the plane or hangs under a parachute is the match's (remote players).
    Quedan = m.quedan;
    bool habia = HayZona;
    int faseAntes = ZonaFase;
    HayZona = m.zona.has_value();
    if (m.zona) {
        ZonaActual = m.zona->Actual;
        ZonaSiguiente = m.zona->Siguiente;
        ZonaSegundos = m.zona->Segundos;
        ZonaCerrando = m.zona->Cerrando;
        ZonaFase = m.zona->Fase;
        if (!habia || faseAntes != ZonaFase)
            eventlog::write("zona", {{"fase", ZonaFase},
                                     {"x", ZonaActual.x},
                                     {"z", ZonaActual.y},
                                     {"radio", ZonaActual.z},
                                     {"sx", ZonaSiguiente.x},
                                     {"sz", ZonaSiguiente.y},
                                     {"sradio", ZonaSiguiente.z}});
    }
    if (ZonaVisual* z = ZonaVisual::I) {
        if (HayZona)
            z->Poner(ZonaActual, ZonaSiguiente);
        else
            z->Ocultar();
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
    } else if (tipo == "golpeado") {
        // Every hit the server applied to this player is logged, the zone's (killer -2) among them; the hit
        // itself shows as in every mode.
        const MsgGolpeado& g = std::get<MsgGolpeado>(m);
        vec3 p = Jugador::I ? Jugador::I->transform().position() : vec3(0.0f);
        eventlog::write("golpeado", {{"de", g.k}, {"dano", g.d}, {"p", p}, {"zona", g.k == -2}});
        return false;
    } else if (tipo == "muerte") {
        // Each fall gives the victim its place; the kill itself is the match's, as in every mode.
        const MsgMuerte& d = std::get<MsgMuerte>(m);
        if (d.puesto > 0 && d.enemigo == 0)
            eventlog::write("puesto",
                            {{"id", d.v}, {"puesto", d.puesto}, {"asesino", d.k}, {"propio", d.v == juego.MiId}});
        return false;
    } else if (tipo == "salta") {
        // The server pushes the player out at its point; no "saltar" goes back.
        Jugador* j = Jugador::I;
        if (j && j->EnAvion()) j->Caida.Salto = Msg::V(std::get<MsgSalta>(m).p);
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
    // 3. Whatever the phase, it is shown as named; the log gives the route with the phase that brought it.
    if (f != FaseBR) {
        if (f != "espera" && avionEnRuta)
            eventlog::write("fase", {{"fase", f},
                                     {"seg", m.seg},
                                     {"dur", avionDur},
                                     {"alto", avionAlto},
                                     {"a", vec3(avionA.x, 0.0f, avionA.y)},
                                     {"b", vec3(avionB.x, 0.0f, avionB.y)}});
        else
            eventlog::write("fase", {{"fase", f}, {"seg", m.seg}});
    }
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
        bool disponible = Msg::En(m.d, i, 1) == 1;
        Botin.push_back(&PuntoArma::CrearBotin(static_cast<int>(i), suelo, tipo, disponible));
        if (eventlog::active())
            eventlog::write("botin",
                            {{"i", static_cast<int>(i)}, {"p", suelo}, {"tipo", tipo}, {"disponible", disponible}});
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
    if (ZonaVisual* z = ZonaVisual::I) z->Ocultar();
    Proyectil::Limpiar();
    Recogible::Limpiar();
}

// --- The plane ---
void ReglasBatalla::AntesDelJugador(float) {
    MoverAvion();
    // The parachute is only open in the air: a death or a respawn under it leaves it behind.
    if (Jugador* j = Jugador::I)
        if (Object* p = j->Caida.Paracaidas.get(); p && (!j->Vivo() || j->FaseAire != Jugador::Aire::Paracaidas))
            p->setActive(false);
}

void ReglasBatalla::MoverAvion() {
    float ahora = Time::now();
    Jugador* j = Jugador::I;
    bool aBordo = j && j->EnAvion();
    auto mostrar = [&] {
        AvionVisible = true;
        if (Avion* a = Avion::I) a->Poner(AvionPos, AvionRumbo);
        if (j) {
            j->Caida.Avion = AvionPos;
            j->Caida.PuedeSaltar = PuedeSaltar();
        }
    };
    // 1. Waiting (or between matches while aboard): the plane circles the map.
    if (FaseBR == "espera" || (FaseBR.empty() && aBordo)) {
        float a = ahora * 0.11f;
        AvionPos = vec3(150.0f * std::cos(a), avionAlto, 150.0f * std::sin(a));
        AvionRumbo = vec3(-std::sin(a), 0.0f, std::cos(a));
        mostrar();
        return;
    }
    // 3. No route: hidden.
    if (!avionEnRuta) {
        AvionVisible = false;
        if (Avion* a = Avion::I) a->Ocultar();
        if (j) j->Caida.PuedeSaltar = false;
        return;
    }
    // 2. Along the route, and a little beyond its end.
    float u = (ahora - avionInicio) / avionDur;
    vec2 d = avionB - avionA;
    vec2 xz = avionA + d * u;
    AvionPos = vec3(xz.x, avionAlto, xz.y);
    if (glm::length(d) > 0.0f) AvionRumbo = glm::normalize(vec3(d.x, 0.0f, d.y));
    if (u <= 1.25f) {
        mostrar();
    } else {
        AvionVisible = false;
        if (Avion* a = Avion::I) a->Ocultar();
        if (j) j->Caida.Avion = AvionPos;
    }
    // Whoever is still aboard at the end is pushed out 3 m below the plane; also past the 1.25 mark, or a
    // player who missed that moment would ride an invisible plane forever. The player's step makes the
    // jump in this frame; it cannot fail while the player is aboard.
    if (u >= 1.0f && aBordo && !j->Caida.Salto) {
        j->Caida.Salto = AvionPos - vec3(0.0f, 3.0f, 0.0f);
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
    // The player's own jump by the button is reported once.
    if (Jugador* j = Jugador::I; j && j->Caida.SaltoPropio) {
        j->Caida.SaltoPropio = false;
        juego.SaltoPropio();
    }
    if (DebeEspectar())
        Espectar(dt, mando);
    else {
        Espectando.reset();
        espectandoAntes = false;
    }
}

void ReglasBatalla::Espectar(float dt, const Mando& mando) {
    Camera* cam = Jugador::I ? Jugador::I->Cam : nullptr;
    if (cam && !espectandoAntes) {
        // The camera starts from where the player's view was.
        CamaraPos = cam->transform().position();
    }
    espectandoAntes = true;

    // 1. Living players outside the plane, by id; the change-weapon control moves on to the next.
    std::vector<const JugadorRemoto*> candidatos;
    for (const JugadorRemoto* r : JugadorRemoto::Todos())
        if (r->Vivo() && !r->EnAvion()) candidatos.push_back(r);
    std::sort(candidatos.begin(), candidatos.end(), [](auto* a, auto* b) { return a->Id() < b->Id(); });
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
        if (cam) {
            cam->transform().setPosition(CamaraPos);
            cam->transform().setRotation(math::lookRotation(CamaraMira - CamaraPos, math::kUp));
        }
        return;
    }

    // 3. Behind the watched player, 5.5 m back along his heading and 2.8 m up.
    int n = static_cast<int>(candidatos.size());
    const JugadorRemoto& r = *candidatos[static_cast<size_t>(((n + espectado % n) % n))];
    Espectando = r.Apodo;
    float yaw = r.Yaw() * math::kDeg2Rad;
    vec3 pie = r.Base();
    vec3 meta = pie - vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * 5.5f + vec3(0.0f, 2.8f, 0.0f);
    if (glm::length(meta - CamaraPos) <= 30.0f)
        CamaraPos += (meta - CamaraPos) * std::clamp(5.0f * dt, 0.0f, 1.0f);
    else
        CamaraPos = meta;
    CamaraMira = pie + vec3(0.0f, 1.4f, 0.0f);
    if (cam) {
        Transform& t = cam->transform();
        t.setPosition(CamaraPos);
        t.setRotation(math::slerp(t.rotation(), math::lookRotation(CamaraMira - CamaraPos, math::kUp), 8.0f * dt));
    }
}
