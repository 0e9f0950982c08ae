// The vehicle's life: creation at a vehicle point, its body, the server's health, explosion and respawn, the
// charred look, the local driver taking and leaving it, and the match controller's entry points.
//
// Sections: creation, body, health, driver, match entry points.
#include "actors/Vehiculo.h"

#include "actors/Enemigo.h"
#include "audio/Sonidos.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/res/Model.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "reglas/MensajesServidor.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>

std::vector<Vehiculo*> Vehiculo::Todos;

namespace {

void Registrar(const char* que, const Vehiculo& v) {
    eventlog::write("vehiculo", {{"que", que}, {"k", v.Indice}, {"tipo", v.Tipo}});
}

// Somebody else takes the seat or leaves it: the play log names him by his server id (the local player's own
// getting in and out is logged by the driving).
void AnotarConductor(const Vehiculo& v, int nuevo, int miId) {
    int antes = v.Conductor;
    if (antes == nuevo || !eventlog::active()) return;
    vec3 p = v.transform().position();
    if (antes != -1 && antes != miId)
        eventlog::write("vehiculo", {{"que", "sale"}, {"k", v.Indice}, {"tipo", v.Tipo}, {"id", antes}, {"p", p}});
    if (nuevo != -1 && nuevo != miId)
        eventlog::write("vehiculo", {{"que", "entra"}, {"k", v.Indice}, {"tipo", v.Tipo}, {"id", nuevo}, {"p", p}});
}

// The union of the world bounds of every renderer under o; o's position with size 1 when there is none.
Bounds Limites(Object& o) {
    Bounds b;
    for (Renderer* r : o.getAllInChildren<Renderer>(true)) {
        const Bounds& rb = r->bounds();
        if (rb.empty()) continue;
        if (b.empty())
            b = rb;
        else
            b.encapsulate(rb);
    }
    if (b.empty()) b = Bounds{o.transform().position(), vec3(0.5f)};
    return b;
}

// The model's wheels are the nodes named "rueda0".."rueda3", anywhere under it.
void BuscarRuedas(Transform& t, std::vector<Ref<Object>>& ruedas) {
    for (Transform* hijo : t.children()) {
        if (hijo->object().name().rfind("rueda", 0) == 0) ruedas.push_back(&hijo->object());
        BuscarRuedas(*hijo, ruedas);
    }
}

} // namespace

// --- Creation ---

Vehiculo& Vehiculo::Crear(int k, int tipo, vec3 pos, float yaw) {
    // Offline a run-over alien dies at once.
    if (!Conducible::AtropellarLocal)
        Conducible::AtropellarLocal = [](Blanco& b) {
            if (auto* e = dynamic_cast<Enemigo*>(&b)) e->Atropellar();
        };
    Object& o = Scene::create("Vehiculo" + std::to_string(k));
    Vehiculo& v = o.add<Vehiculo>();
    v.Indice = k;
    v.Tipo = ((tipo % Tipos) + Tipos) % Tipos;
    v.inicio = v.objetivo = pos;
    v.yawInicio = v.yawObjetivo = v.Yaw = yaw;
    o.transform().setPositionAndRotation(pos, math::euler(0.0f, yaw, 0.0f));
    v.Armar();
    v.Poner(pos, yaw);
    Todos.push_back(&v);
    return v;
}

void Vehiculo::onDestroy() {
    std::erase(Todos, this);
}

void Vehiculo::update(float dt) {
    Paso(dt);
}

// --- Body ---

void Vehiculo::Armar() {
    Transform& raiz = transform();
    quat giro = raiz.rotation();
    vec3 pos = raiz.position();
    // Measured upright at the origin of the world's axes, then put back.
    raiz.setPositionAndRotation(vec3(0.0f), quat(1.0f, 0.0f, 0.0f, 0.0f));

    // 1. The art pack's model, measured, turned, scaled and centred.
    ruedas.clear();
    std::shared_ptr<Model> modelo = Resources::model("Vehiculos/" + Modelos[static_cast<size_t>(Tipo)]);
    if (modelo) {
        Object& m = modelo->instantiate(&raiz);
        Transform& t = m.transform();
        t.setLocalPosition(vec3(0.0f));
        Bounds b = Limites(m);
        // 1.1 Wider than long: a quarter turn.
        quat q(1.0f, 0.0f, 0.0f, 0.0f);
        if (b.size().x > b.size().z) {
            q = math::euler(0.0f, 90.0f, 0.0f);
            t.setLocalRotation(q);
            b = Limites(m);
        }
        // 1.2 The truck keeps that way; the others face the other way.
        if (Tipo != 2) {
            q = math::euler(0.0f, 180.0f, 0.0f) * q;
            t.setLocalRotation(q);
        }
        // 1.3 Uniform scale to the kind's length.
        float largo = Largo[static_cast<size_t>(Tipo)];
        float s = largo / std::max(b.size().z, 0.01f);
        t.setLocalScale(t.localScale() * s);
        // 1.4 Centred over the origin, lowest point at its height.
        b = Limites(m);
        t.setLocalPosition(t.localPosition() - vec3(b.center.x, b.min().y, b.center.z));
        // 1.5 Size; no collider of the model stays.
        Tamano = Limites(m).size();
        for (Collider* c : m.getAllInChildren<Collider>(true)) {
            c->setEnabled(false);
            Scene::destroy(*c);
        }
        BuscarRuedas(m.transform(), ruedas);
        conModelo = true;
    } else {
        // 2. The simple body of primitives.
        Sencillo();
        conModelo = false;
    }

    // 3. The body's collider.
    caja = &object().add<BoxCollider>(vec3(0.95f * Tamano.x, 0.8f * Tamano.y, 0.95f * Tamano.z),
                                      vec3(0.0f, 0.45f * Tamano.y, 0.0f));

    // 4. The engine, silent until somebody drives.
    motor = &object().add<AudioSource>();
    motor->setClip(Sonidos::Motor);
    motor->setLoop(true);
    motor->setSpatialBlend(1.0f);
    motor->setDistanceRange(4.0f, 70.0f);
    motor->setVolume(0.0f);
    if (Sonidos::Motor) motor->play();

    raiz.setPositionAndRotation(pos, giro);
}

void Vehiculo::Sencillo() {
    Transform& raiz = transform();
    bool humvee = Tipo == 0;
    vec4 color = humvee ? vec4(0.36f, 0.38f, 0.26f, 1.0f) : vec4(0.75f, 0.76f, 0.78f, 1.0f);
    auto carroceria = Paleta::Opaco(color, 0.5f, 0.55f);
    auto cristal = Paleta::Opaco(vec4(0.08f, 0.1f, 0.13f, 1.0f), 0.8f, 0.9f);
    auto goma = Paleta::Opaco(vec4(0.07f, 0.07f, 0.07f, 1.0f), 0.0f, 0.2f);
    auto pieza = [&](int forma, vec3 p, vec3 escala, std::shared_ptr<Material> mat, quat r) -> Object& {
        Object& o = Mundo::Pieza(forma, vec3(0.0f), escala, std::move(mat), false);
        o.setName("Pieza");
        o.transform().setParent(&raiz, false);
        o.transform().setLocalPosition(p);
        o.transform().setLocalRotation(r);
        return o;
    };
    quat recto(1.0f, 0.0f, 0.0f, 0.0f);
    pieza(Mundo::Cubo, vec3(0.0f, 0.85f, 0.0f), vec3(2.1f, 0.75f, 4.7f), carroceria, recto);
    pieza(Mundo::Cubo, vec3(0.0f, 1.55f, humvee ? -0.3f : 0.4f), vec3(1.95f, 0.7f, humvee ? 2.6f : 1.9f), carroceria,
          recto);
    pieza(Mundo::Cubo, vec3(0.0f, 1.55f, humvee ? 1.0f : 1.36f), vec3(1.8f, 0.55f, 0.05f), cristal,
          math::euler(-12.0f, 0.0f, 0.0f));
    for (float x : {-0.98f, 0.98f})
        for (float z : {1.55f, -1.55f}) {
            Object& r = pieza(Mundo::Cilindro, vec3(x, 0.45f, z), vec3(0.9f, 0.18f, 0.9f), goma,
                              math::euler(0.0f, 0.0f, 90.0f));
            r.setName("rueda");
            ruedas.push_back(&r);
        }
    Tamano = vec3(2.2f, 1.95f, 4.8f);
}

vec3 Vehiculo::Centro() const {
    return transform().position() + transform().up() * (0.5f * Tamano.y);
}

vec3 Vehiculo::Asiento() const {
    // The truck's cab sits higher and further forward.
    bool camion = Tipo == 2;
    float h = camion ? std::max(0.42f * Tamano.y - 0.45f, 0.3f) : std::max(0.3f * Tamano.y - 0.45f, 0.15f);
    float f = camion ? 0.32f : 0.04f;
    return transform().transformPoint(vec3(-0.22f * Tamano.x, h, f * Tamano.z));
}

// --- Health ---

void Vehiculo::Golpear(float dano, vec3, int arma, bool) {
    // Vehicles take damage only online, where the server keeps their health.
    if (Destruido() || !(dano > 0.0f)) return;
    if (Enlaces.Golpe) Enlaces.Golpe(Indice, dano, arma);
}

void Vehiculo::Salud(int vida, int dano) {
    if ((dano == 2) != Destruido()) Quemar(dano == 2);
    Vida = vida;
    Dano = dano;
}

void Vehiculo::Explotar() {
    if (Destruido()) return;
    Efectos::Explosion(Centro(), TamanoExplosion);
    Quemar(true);
    Vida = 0;
    Dano = 2;
    Registrar("explota", *this);
}

void Vehiculo::Revivir(vec3 pos, float yaw) {
    if (Destruido()) Quemar(false);
    Conductor = -1;
    Vida = 100;
    Dano = 0;
    objetivo = pos;
    velServidor = vec3(0.0f);
    yawObjetivo = yaw;
    ySuave = NAN;
    transform().setPosition(pos);
    Poner(pos, yaw);
    Registrar("revive", *this);
}

void Vehiculo::Quemar(bool si) {
    quemado = si;
    for (Renderer* r : object().getAllInChildren<Renderer>(true)) {
        if (si) {
            r->properties().setColor("_Color", ColorQuemado);
            r->properties().setFloat("_Glossiness", LisoQuemado);
        } else {
            r->clearProperties();
        }
    }
}

// --- Driver ---

void Vehiculo::Manejar(bool yo) {
    LoManejoYo = yo;
    if (caja) caja->setEnabled(!yo);
    if (!yo) {
        objetivo = transform().position();
        yawObjetivo = Yaw;
        velServidor = vec3(0.0f);
        Velocidad = 0.0f;
    }
}

void Vehiculo::EstadoServidor(vec3 pos, float yaw, int conductor) {
    float ahora = Time::now();
    Conductor = conductor;
    if (LoManejoYo) return;
    float pasado = ahora - recibido;
    if (conductor != -1 && pasado >= 0.02f && pasado <= 0.5f)
        velServidor += ((pos - objetivo) / pasado - velServidor) * 0.5f;
    else if (conductor == -1)
        velServidor = vec3(0.0f);
    recibido = ahora;
    objetivo = pos;
    yawObjetivo = yaw;
}

void Vehiculo::Reiniciar() {
    if (quemado) Quemar(false);
    Conductor = -1;
    Vida = 100;
    Dano = 0;
    Manejar(false);
    objetivo = inicio;
    yawObjetivo = yawInicio;
    ySuave = NAN;
    transform().setPosition(inicio);
    Poner(inicio, yawInicio);
}

// --- Match entry points ---

void Vehiculo::CrearTodos(const Mundo& mundo) {
    QuitarTodos();
    for (size_t k = 0; k < mundo.PuntosVehiculo.size(); k++) {
        const Mundo::PuntoVehiculo& p = mundo.PuntosVehiculo[k];
        Crear(static_cast<int>(k), p.Tipo, p.Pos, p.Giro);
    }
}

void Vehiculo::QuitarTodos() {
    if (Jugador* j = Jugador::I; j && j->EnVehiculo()) j->Vehiculo = -1;
    std::vector<Vehiculo*> todos = Todos;
    Todos.clear();
    for (Vehiculo* v : todos) {
        // Gone from the lists now, so a new world's vehicles take their indexes at once.
        v->LoManejoYo = false;
        v->Indice = -1;
        v->Dano = 2; // never offered again before it goes
        Scene::destroy(v->object());
    }
}

void Vehiculo::ReiniciarTodos() {
    if (Jugador* j = Jugador::I; j && j->EnVehiculo()) j->Vehiculo = -1;
    for (Vehiculo* v : Todos) v->Reiniciar();
}

void Vehiculo::Mensaje(const std::string& t, const MsgAuto& m, int miId) {
    if (m.k < 0 || m.k >= static_cast<int>(Todos.size())) return;
    Vehiculo& v = *Todos[static_cast<size_t>(m.k)];
    Jugador* jugador = Jugador::I;
    bool pose = Msg::Largo(m.p) == 3;
    if (t == "auto") {
        AnotarConductor(v, m.id, miId);
        v.Conductor = m.id;
        if (m.id == miId && m.id != -1) {
            // The next driving step seats the player.
            if (jugador && !jugador->EnVehiculo() && jugador->Vivo()) jugador->Vehiculo = m.k;
        } else if (m.id == -1) {
            // Put out, forced: no request goes back.
            if (jugador && jugador->Vehiculo == m.k) jugador->Vehiculo = -1;
            if (pose) {
                if (v.LoManejoYo) v.Manejar(false);
                v.EstadoServidor(Msg::V(m.p), m.yaw, -1);
            }
        }
    } else if (t == "vrevive") {
        if (!pose) return;
        AnotarConductor(v, -1, miId);
        if (jugador && jugador->Vehiculo == m.k) jugador->Vehiculo = -1;
        if (v.LoManejoYo) v.Manejar(false);
        v.Revivir(Msg::V(m.p), m.yaw);
    } else if (t == "vexplota") {
        v.Explotar();
    }
}

void Vehiculo::Instantanea(const std::vector<VehiculoEnEstado>* veh, const std::vector<DanoVehiculo>* vv, int miId) {
    Jugador* jugador = Jugador::I;
    if (veh)
        for (size_t k = 0; k < Todos.size() && k < veh->size(); k++) {
            const VehiculoEnEstado& e = (*veh)[k];
            if (jugador && jugador->Vehiculo == static_cast<int>(k) && e.Conductor != miId) jugador->Vehiculo = -1;
            Vehiculo& v = *Todos[k];
            AnotarConductor(v, e.Conductor, miId);
            if (v.LoManejoYo && e.Conductor != miId) v.Manejar(false);
            v.EstadoServidor(e.Posicion, e.Yaw, e.Conductor);
        }
    if (vv)
        for (size_t k = 0; k < Todos.size() && k < vv->size(); k++)
            Todos[k]->Salud(static_cast<int>((*vv)[k].Vida), (*vv)[k].Dano);
}

bool Vehiculo::Conduce(int id) {
    return DeConductor(id) != nullptr;
}

Vehiculo* Vehiculo::DeConductor(int id) {
    if (id == -1) return nullptr;
    for (Vehiculo* v : Todos)
        if (v->Conductor == id && !v->LoManejoYo) return v;
    return nullptr;
}
