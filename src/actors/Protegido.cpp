// Sections: creation and removal, the helipad, the server's state, the frame, hits.
#include "actors/Protegido.h"

#include "actors/Personaje.h"
#include "audio/Sonidos.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/EventLog.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"
#include "world/Pulso.h"

#include <algorithm>
#include <cmath>

// --- Creation and removal ---
Protegido& Protegido::Crear(vec3 pos, vec3 extraccion) {
    // The previous person goes before the new one is built, because Quitar works through I, which
    // is overwritten at the end of this function.
    Quitar();
    Object& o = Scene::create("Protegido");
    o.setLayer(Jugador::CapaRemoto);
    o.transform().setPosition(pos);
    Protegido& p = o.add<Protegido>();
    p.posServidor = pos;
    p.Extraccion = extraccion;
    p.capsula = &o.add<CapsuleCollider>(0.42f, 1.85f, vec3(0.0f, 0.92f, 0.0f));
    p.cuerpo =
        &Personaje::Crear(&o.transform(), "ch35", vec4(1.0f, 0.8f, 0.2f, 1.0f), Jugador::CapaRemoto, false, true);
    p.helipuerto = Ref<Object>(Helipuerto(extraccion));
    I = &p;
    return p;
}

void Protegido::Quitar() {
    if (!I) return;
    Protegido* p = I;
    I = nullptr;
    // The helipad is an object of its own, not a child of the person, so destroying him would
    // leave it standing.
    if (Object* h = p->helipuerto.get()) Scene::destroy(*h);
    Scene::destroy(p->object());
}

void Protegido::onDestroy() {
    if (I == this) I = nullptr;
}

// --- The helipad ---
// A dark pad with a green ring and a white H, and a pulsing green light column beside it.
Object& Protegido::Helipuerto(vec3 b) {
    Object& h = Scene::create("Helipuerto");
    h.transform().setPosition(b);
    auto oscuro = Paleta::Opaco(vec4(0.25f, 0.27f, 0.28f, 1.0f), 0.1f, 0.3f);
    auto verde = Paleta::Emisivo(vec4(0.2f, 0.9f, 0.3f, 1.0f), vec4(0.3f, 1.6f, 0.4f, 1.0f));
    auto blanco = Paleta::Opaco(vec4(0.92f, 0.92f, 0.9f, 1.0f), 0.0f, 0.4f);
    // Pieces get their world position, b + d, before they join the pad; the lamp further down is
    // parented first and then takes a local position.
    auto parte = [&h, b](int forma, vec3 d, vec3 tam, std::shared_ptr<Material> m) -> Object& {
        Object& p = Mundo::Pieza(forma, b + d, tam, std::move(m), false);
        p.transform().setParent(&h.transform(), true);
        return p;
    };
    parte(Mundo::Cilindro, vec3(0.0f, 0.1f, 0.0f), vec3(9.0f, 0.55f, 9.0f), oscuro);
    // The ring is what a dark disc 7.4 wide leaves visible of a green one 8.0 wide: a rim of (8.0
    // - 7.4) / 2 = 0.3. The centres climb from 0.67 to 0.69 to 0.71 so that each layer shows above
    // the one below.
    parte(Mundo::Cilindro, vec3(0.0f, 0.67f, 0.0f), vec3(8.0f, 0.02f, 8.0f), verde);
    parte(Mundo::Cilindro, vec3(0.0f, 0.69f, 0.0f), vec3(7.4f, 0.02f, 7.4f), oscuro);
    parte(Mundo::Cubo, vec3(-1.1f, 0.71f, 0.0f), vec3(0.5f, 0.02f, 3.4f), blanco);
    parte(Mundo::Cubo, vec3(1.1f, 0.71f, 0.0f), vec3(0.5f, 0.02f, 3.4f), blanco);
    parte(Mundo::Cubo, vec3(0.0f, 0.71f, 0.0f), vec3(1.8f, 0.02f, 0.5f), blanco);
    Object& columna = parte(Mundo::Cilindro, vec3(4.6f, 6.0f, 0.0f), vec3(1.3f, 6.0f, 1.3f),
                            Paleta::Brillo(vec4(0.35f, 1.0f, 0.45f, 0.18f), true));
    columna.setName("Columna");
    if (MeshRenderer* r = columna.get<MeshRenderer>()) r->castShadows = ShadowMode::Off;
    columna.add<Pulso>();
    Object& luz = Scene::create("Luz");
    luz.transform().setParent(&h.transform(), false);
    luz.transform().setLocalPosition(vec3(0.0f, 2.0f, 0.0f));
    Light& l = luz.add<Light>(LightType::Point);
    l.color = vec4(0.4f, 1.0f, 0.5f, 1.0f);
    l.range = 12.0f;
    l.intensity = 1.5f;
    return h;
}

// --- The server's state ---
void Protegido::EstadoServidor(vec3 pos, float yaw, float vida, int estado) {
    // The jump is measured between two successive reports, not from the body, so this test must
    // come before posServidor is overwritten. Shorter moves are left to update, which glides
    // towards the report; the heading always turns gradually.
    if (glm::distance(pos, posServidor) > DistanciaSalto) transform().setPosition(pos);
    posServidor = pos;
    yawServidor = yaw;
    if (vida != Vida) eventlog::write("protegido", {{"que", "vida"}, {"vida", vida}});
    Vida = vida;
    // The test uses muerto, so repeated reports of state 3 make him fall only once. Estado is
    // stored last because the extraction check below needs the old value to log the change a
    // single time.
    if (estado == Abatido && !muerto) Caer();
    if (estado != Abatido && muerto) Levantar();
    if (estado != Estado && estado == 2) eventlog::write("protegido", {{"que", "extraido"}});
    Estado = estado;
}

void Protegido::Caer() {
    muerto = true;
    if (capsula) capsula->setEnabled(false);
    // The fall is given the local player's position as its origin, or a point ahead of him when
    // there is no player.
    const vec3 desde = Jugador::I ? Jugador::I->transform().position() : transform().position() + Frente();
    if (cuerpo) cuerpo->MorirDesde(desde);
    Efectos::Chispas(Centro(), vec3(0.0f, 1.0f, 0.0f), vec4(1.0f, 0.8f, 0.3f, 1.0f), 14);
    eventlog::write("protegido", {{"que", "abatido"}});
}

void Protegido::Levantar() {
    muerto = false;
    if (capsula) capsula->setEnabled(true);
    if (cuerpo) cuerpo->Visible(true);
    eventlog::write("protegido", {{"que", "revive"}});
}

// --- The frame ---
void Protegido::update(float dt) {
    const vec3 antes = transform().position();
    // The share of the remaining distance covered this frame follows an exponential, so the pace
    // hardly depends on the frame rate. At 60 frames a second it is 1 - exp(-8/60), about 0.125;
    // with dt at 0 he stays put.
    const float b = std::clamp(1.0f - std::exp(-8.0f * dt), 0.0f, 1.0f);
    transform().setPosition(antes + (posServidor - antes) * b);
    transform().setRotation(
        math::slerp(transform().rotation(), math::euler(0.0f, yawServidor, 0.0f), 1.0f - std::exp(-6.0f * dt)));
    // Speed comes from the distance the body really moved in this frame, so the walk matches what
    // is seen. A jump made in EstadoServidor is already part of antes and gives no burst of speed;
    // the lower limit on dt avoids a division by zero.
    const vec3 medida = (transform().position() - antes) / std::max(dt, 0.0001f);
    const float k = std::clamp(1.0f - std::exp(-6.0f * dt), 0.0f, 1.0f);
    velocidad.x += (medida.x - velocidad.x) * k;
    velocidad.z += (medida.z - velocidad.z) * k;
    // The vertical part starts at zero and only decays, so slopes never add to the walking speed.
    velocidad.y -= velocidad.y * k;
    if (cuerpo) cuerpo->Mover(muerto ? vec3(0.0f) : velocidad, false, 0.0f, false, muerto, dt);
}

// --- Hits ---
vec3 Protegido::Base() const {
    return transform().position();
}

vec3 Protegido::Centro() const {
    return transform().position() + vec3(0.0f, 1.15f, 0.0f);
}

vec3 Protegido::Tope() const {
    return transform().position() + vec3(0.0f, 2.35f, 0.0f);
}

vec3 Protegido::Frente() const {
    return transform().forward();
}

float Protegido::AlturaCabeza() const {
    return Danos::CabezaProtegido;
}

bool Protegido::Rival() const {
    // Until the match sets MiEquipo he is nobody's rival, and Golpear then ignores hits.
    return Enlaces.MiEquipo && Enlaces.MiEquipo() == Rojo;
}

void Protegido::Golpear(float dano, vec3 punto, int arma, bool cabeza) {
    // Only the hunters hurt him, and only the server lowers his health.
    if (muerto || !Rival()) return;
    // The hit is reported and its effects play at once, but Vida stays unchanged until
    // EstadoServidor brings a new value.
    if (Enlaces.Golpe) Enlaces.Golpe(dano, arma, cabeza);
    const vec3 desde = Jugador::I ? Jugador::I->transform().position() : punto;
    if (cuerpo) cuerpo->Impacto(desde);
    Efectos::Chispas(punto, math::normalizeSafe(punto - Centro()), vec4(0.75f, 0.1f, 0.1f, 1.0f), 5);
    Sonidos::SonarEn(Sonidos::Impacto, punto, 0.45f);
}
