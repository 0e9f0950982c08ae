// Sections: lists and creation, the parachute, the clock, samples, air and driving, shots and hits, the
// victim interface.
#include "game/JugadorRemoto.h"

#include "actors/Personaje.h"
#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "player/Avatares.h"
#include "player/Caida.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "reglas/Danos.h"
#include "reglas/DefArma.h"

#include <algorithm>
#include <cmath>

namespace {

void Registrar(const char* que, int id, const std::string& apodo) {
    eventlog::write("remoto", {{"que", que}, {"id", id}, {"apodo", apodo}});
}

} // namespace

// --- Lists and creation ---
JugadorRemoto* JugadorRemoto::ConId(int id) {
    for (JugadorRemoto* r : todos)
        if (r->id == id) return r;
    return nullptr;
}

JugadorRemoto& JugadorRemoto::Crear(int id, const std::string& apodo, int color, int avatar) {
    Object& o = Scene::create("Remoto_" + apodo);
    o.setLayer(Jugador::CapaRemoto);
    JugadorRemoto& r = o.add<JugadorRemoto>();
    r.id = id;
    r.Apodo = apodo;
    r.Avatar = avatar;
    r.Color = color;
    r.Armar(color);
    todos.push_back(&r);
    Registrar("entra", id, apodo);
    return r;
}

void JugadorRemoto::Armar(int color) {
    // A capsule 1.85 m high, radius 0.42, centred 0.92 m up; the body in the player's colour; the parachute.
    capsula = &object().add<CapsuleCollider>(RadioCapsula, AlturaCapsula, vec3(0.0f, 0.92f, 0.0f));
    Personaje& p = Avatares::Construir(&transform(), Avatar, ColorDe(color), Jugador::CapaRemoto, false);
    cuerpo = Ref<Object>(p.object());
    // The same canopy as the local player's, hidden until the server says it is open.
    paracaidas = Ref<Object>(ArmarParacaidas(&transform(), Jugador::CapaRemoto));
}

void JugadorRemoto::Quitar(int id) {
    JugadorRemoto* r = ConId(id);
    if (!r) return;
    std::erase(todos, r);
    Registrar("sale", r->id, r->Apodo);
    if (!r->object().destroyed()) Scene::destroy(r->object());
}

void JugadorRemoto::Limpiar() {
    std::vector<JugadorRemoto*> idos;
    idos.swap(todos);
    for (JugadorRemoto* r : idos) {
        Registrar("sale", r->id, r->Apodo);
        if (!r->object().destroyed()) Scene::destroy(r->object());
    }
}

void JugadorRemoto::onDestroy() {
    std::erase(todos, this);
}

Personaje* JugadorRemoto::Cuerpo() const {
    Object* c = cuerpo.get();
    return c ? c->get<Personaje>() : nullptr;
}

// --- The clock ---
void JugadorRemoto::Reloj(float ts) {
    Reloj(ts, Time::now());
}

void JugadorRemoto::Reloj(float ts, float local) {
    if (ts <= 0.0f) return;
    // The fastest delivery seen sets the offset; slower ones pull it up only slowly.
    float o = local - ts;
    if (std::isnan(desfase) || o < desfase)
        desfase = o;
    else
        desfase += (o - desfase) * 0.01f;
    // This snapshot's extra delay: the smoothed delay rises fast and falls slowly.
    float j = o - desfase;
    demora += (j - demora) * (j > demora ? 0.3f : 0.01f);
}

void JugadorRemoto::ReiniciarReloj() {
    desfase = std::numeric_limits<float>::quiet_NaN();
    demora = 0.0f;
}

float JugadorRemoto::Ahora(float ts) {
    if (ts > 0.0f && !std::isnan(desfase)) return desfase + ts;
    return Time::now();
}

float JugadorRemoto::Retraso() {
    return std::clamp(demora * 1.5f + 0.1f, 0.15f, 0.4f);
}

// --- Samples ---
void JugadorRemoto::Estado(vec3 p, float yaw, float pitch, int armaTipo, bool vivoAhora, float vida, float escudo,
                           int anim, float ts) {
    // 1. The stance.
    Agachado = anim >= 2 && anim <= 5;
    Tendido = anim == 4 || anim == 5;
    Rodando = anim >= 6 && anim <= 8;
    LadoRodar = anim == 7 ? -1 : anim == 8 ? 1 : 0;

    // 2.-7. The sample, on our clock. Aboard the plane nothing is replayed: the body only follows it, and
    //       neither boarding nor the plane's move to its route flashes.
    float t = Ahora(ts);
    if (enAvion) {
        transform().setPosition(p);
    } else if (muestras.empty()) {
        // The first sample places him at once, facing its way.
        transform().setPositionAndRotation(p, math::euler(0.0f, yaw, 0.0f));
        pitchVista = pitch;
    }
    bool repetida = !muestras.empty() && std::abs(muestras.back().t - t) <= 0.0005f;
    if (!repetida && !enAvion) {
        if (!muestras.empty() && glm::distance(p, muestras.back().p) > DistanciaSalto) {
            // A respawn or a teleport: no slide across the map.
            muestras.clear();
            transform().setPosition(p);
            Efectos::Teletransporte(p);
            eventlog::write("remoto_salto", {{"id", id}, {"p", p}});
        }
        if (!muestras.empty() && t <= muestras.back().t) t = muestras.back().t + 0.001f;
        muestras.push_back({t, p, yaw, pitch});
        while (muestras.size() > MaxMuestras) muestras.pop_front();
    }

    // 8. A new hand-held weapon in his hands.
    if (armaTipo != ArmaTipo && DefArma::EsDeMano(armaTipo)) {
        ArmaTipo = armaTipo;
        if (Personaje* c = Cuerpo()) c->PonerArma(armaTipo);
    }

    // 9. Death and the way back.
    bool antes = vivo;
    Vida = vida;
    Escudo = escudo;
    vivo = vivoAhora;
    if (antes && !vivoAhora)
        Caer();
    else if (!antes && vivoAhora && !enAvion)
        Levantar(p);
}

// --- Air and driving ---
void JugadorRemoto::Aire(bool avion, bool paracaidasAbierto) {
    if (avion != enAvion) {
        enAvion = avion;
        if (Personaje* c = Cuerpo()) c->Visible(!avion && vivo);
        Colision();
        // The samples restart after the plane: none of its ride is replayed.
        muestras.clear();
    }
    conParacaidas = paracaidasAbierto && !avion;
    if (Object* pc = paracaidas.get()) pc->setActive(paracaidasAbierto && vivo && !avion);
}

void JugadorRemoto::Manejando(bool si) {
    if (si == maneja) return;
    maneja = si;
    Colision();
}

void JugadorRemoto::Colision() {
    if (capsula) capsula->setEnabled(vivo && !enAvion && !maneja);
}

// --- Shots and hits ---
void JugadorRemoto::Disparo(int tipo, vec3 o, vec3 f) {
    Personaje* c = Cuerpo();
    if (c) c->Disparo();
    // The shot leaves the weapon his body holds here: the sender's muzzle is where he was a replay delay
    // ago. A body without a weapon shown, or one far from the sender's muzzle, keeps the sender's point.
    vec3 boca = o;
    if (c)
        if (std::optional<vec3> b = c->Boca(); b && glm::distance(*b, o) < 3.0f) boca = *b;
    Efectos::DisparoAjeno(tipo, boca, f);
}

void JugadorRemoto::AccionRemota(const std::string& a) {
    if (Personaje* c = Cuerpo()) c->Accion(a, Agachado);
}

void JugadorRemoto::Golpear(float dano, vec3 punto, int arma, bool cabeza) {
    Juego* juego = Juego::I;
    if (!vivo || (juego && juego->EsAliado(id))) return;
    // The server applies it and sends his health back in a snapshot.
    if (juego) juego->GolpeJugador(id, dano, arma, cabeza);
    if (Personaje* c = Cuerpo()) {
        vec3 desde = Jugador::I ? Jugador::I->transform().position() : punto;
        c->Impacto(desde);
    }
    vec3 n = math::normalizeSafe(punto - (transform().position() + vec3(0.0f, 1.0f, 0.0f)));
    vec4 color = Escudo > 0.0f ? vec4(0.5f, 0.8f, 1.0f, 1.0f) : vec4(0.75f, 0.1f, 0.1f, 1.0f);
    Efectos::Chispas(punto, n, color, 5);
    Sonidos::SonarEn(Sonidos::Impacto, punto, 0.45f);
}

void JugadorRemoto::MorirDesde(vec3 origen) {
    if (Personaje* c = Cuerpo()) c->MorirDesde(origen);
}

// --- The victim interface ---
vec3 JugadorRemoto::Base() const {
    return transform().position();
}

vec3 JugadorRemoto::Centro() const {
    return transform().position() + vec3(0.0f, Tendido ? 0.3f : Agachado ? 0.8f : 1.15f, 0.0f);
}

vec3 JugadorRemoto::Frente() const {
    return transform().forward();
}

float JugadorRemoto::AlturaCabeza() const {
    return Agachado ? Danos::CabezaAgachado : Danos::CabezaRemoto;
}

bool JugadorRemoto::Rival() const {
    return !Juego::I || !Juego::I->EsAliado(id);
}

float JugadorRemoto::Yaw() const {
    return transform().eulerAngles().y;
}
