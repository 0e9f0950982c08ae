// Sections: kinds, creation, lists, derived values.
#include "actors/Enemigo.h"

#include "actors/Personaje.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>

// --- Kinds ---
Enemigo::Ficha Enemigo::FichaDe(int tipo, bool mutante, bool jefe, int oleada) {
    Ficha f;
    float n = static_cast<float>(oleada);
    if (tipo == Grunon) {
        f.Nombre = "Grunon";
        f.Recurso = "alien_parasito";
        return f; // the defaults are the grunt's
    }
    f.Nombre = "Elite";
    f.Recurso = "alien_ch44";
    f.Escala = 1.12f;
    f.Altura = 2.25f;
    f.Velocidad = 4.6f;
    f.Vida = 90.0f + 4.0f * n;
    f.Escudo = 70.0f + 6.0f * n;
    f.Radio = 0.55f;
    f.Arma = 0;
    f.Canon = 0.6f;
    f.Brillo = vec3(0.4f, 0.9f, 1.8f);
    f.VelocidadDisparo = 28.0f;
    f.DanoDisparo = 14.0f;
    f.ColorDisparo = vec4(0.35f, 0.65f, 1.0f, 1.0f);
    f.ProbSuelta = 0.55f;
    if (!mutante && !jefe) return f;
    f.Recurso = "alien_mutante";
    f.Escala = 1.1f;
    f.Vida *= 1.3f;
    f.Escudo *= 1.3f;
    f.Brillo = vec3(1.8f, 0.5f, 0.3f);
    if (!jefe) return f;
    f.Escala *= 1.4f;
    f.Altura *= 1.4f;
    f.Vida *= 4.0f;
    f.Escudo *= 2.5f;
    return f;
}

// --- Creation ---
Enemigo& Enemigo::Crear(int tipo, vec3 pos, int oleada, int idRemoto) {
    // 1. An object named after the kind on the alien layer; the server's aliens keep their id.
    int clase = tipo == Grunon ? Grunon : Elite;
    Object& o = Scene::create(clase == Grunon ? "Grunon" : "Elite");
    o.setLayer(Jugador::CapaEnemigo);
    o.transform().setPosition(pos);
    Enemigo& e = o.add<Enemigo>();
    e.Tipo = clase;
    e.id = idRemoto;
    e.Remoto = idRemoto >= 0;
    e.posServidor = pos;
    e.posAnterior = pos;
    e.Fase = Random::global().range(0.0f, 6.2831853f);
    e.Armar(clase, oleada);
    // 6. Listed among the living.
    todos.push_back(&e);
    return e;
}

void Enemigo::Armar(int tipo, int oleada) {
    // 2. The kind's numbers; an elite is a mutant under the boss flag, or often from wave 6 on.
    Random& azar = Random::global();
    Mutante = tipo == Elite && (Jefe || (oleada > 5 && azar.value() < 0.4f));
    EsJefe = tipo == Elite && Jefe;
    ficha = FichaDe(tipo, Mutante, EsJefe, oleada);
    object().setName(ficha.Nombre);
    altura = ficha.Altura;
    velocidad = ficha.Velocidad;
    Vida = ficha.Vida;
    Escudo = EscudoMax = ficha.Escudo;
    if (tipo == Elite) {
        // The shield bubble has a material of its own: its alpha flashes when the shield is hit.
        matBurbuja = Paleta::Brillo(vec4(0.4f, 0.75f, 1.0f, 0.0f), true);
        Object& b = Parte(Mundo::Esfera, &transform(), vec3(0.0f, 1.15f, 0.0f), vec3(1.4f, 2.5f, 1.4f), matBurbuja);
        b.setName("Burbuja");
        if (MeshRenderer* r = b.get<MeshRenderer>()) {
            r->castShadows = ShadowMode::Off;
            r->receiveShadows = false;
            r->setEnabled(false);
            burbuja = Ref<Renderer>(static_cast<Renderer*>(r));
        }
    }

    // 3. A vertical capsule the height of the body, centred at half height.
    object().add<CapsuleCollider>(ficha.Radio, altura, vec3(0.0f, 0.5f * altura, 0.0f));

    // 4. The body under "cuerpo", holding the kind's weapon dressed as alien technology: its own renderers
    //    off, a pale hull along the barrel, a glowing rail on top and a glowing bead at the muzzle.
    Object& cuerpo = Scene::create("cuerpo");
    cuerpo.setLayer(Jugador::CapaEnemigo);
    cuerpo.transform().setParent(&transform(), false);
    cuerpo.transform().setLocalScale(vec3(ficha.Escala));
    modelo = &Personaje::Crear(&cuerpo.transform(), ficha.Recurso, vec4(1.0f), Jugador::CapaEnemigo, false, false);
    modelo->PonerArma(ficha.Arma);
    if (Transform* a = modelo->Arma()) {
        arma = Ref<Object>(a->object());
        for (Renderer* r : a->object().getAllInChildren<Renderer>(true)) r->setEnabled(false);
        float L = ficha.Canon;
        vec4 luz(ficha.Brillo, 1.0f);
        auto casco = Paleta::Opaco(vec4(0.5f, 0.46f, 0.7f, 1.0f), 0.6f, 0.75f);
        auto brillo = Paleta::Emisivo(vec4(0.5f * ficha.Brillo, 0.5f), luz);
        Parte(Mundo::Esfera, a, vec3(0.0f, -0.02f, -0.5f * L), vec3(0.12f, 0.11f, L), casco);
        Parte(Mundo::Esfera, a, vec3(0.0f, 0.035f, -0.45f * L), vec3(0.06f, 0.04f, 0.5f * L), brillo);
        Parte(Mundo::Esfera, a, vec3(0.0f), vec3(0.07f), brillo);
    }

    // 5. Facing as placed; the first shot comes 3-5 s from now at the earliest.
    rotY = transform().eulerAngles().y;
    proximoDisparo = Time::now() + azar.range(3.0f, 5.0f);
}

Object& Enemigo::Parte(int tipo, Transform* padre, vec3 pos, vec3 escala, std::shared_ptr<Material> m) {
    Object& p = Mundo::Pieza(tipo, vec3(0.0f), escala, std::move(m), false);
    p.setLayer(Jugador::CapaEnemigo);
    p.transform().setParent(padre, false);
    p.transform().setLocalPosition(pos);
    p.transform().setLocalScale(escala);
    return p;
}

// --- Lists ---
void Enemigo::awake() {
    existentes.push_back(this);
}

void Enemigo::onDestroy() {
    std::erase(todos, this);
    std::erase(existentes, this);
}

void Enemigo::SalirDeLista() {
    std::erase(todos, this);
}

void Enemigo::Quitar() {
    SalirDeLista();
    Scene::destroy(object());
}

Enemigo* Enemigo::ConId(int idServidor) {
    if (idServidor < 0) return nullptr; // local aliens have no id
    for (Enemigo* e : todos)
        if (e->id == idServidor) return e;
    return nullptr;
}

void Enemigo::Limpiar() {
    // The dead lying on the ground go too.
    for (Enemigo* e : existentes) Scene::destroy(e->object());
    todos.clear();
}

// --- Derived values ---
vec3 Enemigo::Base() const {
    return transform().position();
}

vec3 Enemigo::Centro() const {
    return transform().position() + vec3(0.0f, 0.6f * altura, 0.0f);
}

vec3 Enemigo::Tope() const {
    return transform().position() + vec3(0.0f, altura + 0.3f, 0.0f);
}

vec3 Enemigo::Frente() const {
    return transform().forward();
}
