#include "actors/BanderaVisual.h"

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "player/Jugador.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

Object& Parte(Transform& padre, int forma, vec3 pos, vec3 escala, std::shared_ptr<Material> m, bool mundo) {
    Object& p = Mundo::Pieza(forma, pos, escala, std::move(m), false);
    p.transform().setParent(&padre, mundo);
    if (!mundo) p.transform().setLocalPosition(pos);
    return p;
}

} // namespace

void BanderaVisual::Crear(vec3 baseRoja, vec3 baseAzul) {
    Limpiar();
    const std::array<vec3, 2> puntos = {baseRoja, baseAzul};
    for (size_t i = 0; i < 2; i++) {
        const vec4 c = ColorEquipo[i];
        const vec3 b = puntos[i];
        // 1. The base: a pad, a glowing disc and a light pillar 120 m tall.
        Object& base = Scene::create(std::string("Base") + NombreEquipo[i]);
        base.transform().setPosition(b);
        Parte(base.transform(), Mundo::Cilindro, b + vec3(0.0f, 0.1f, 0.0f), vec3(7.0f, 0.2f, 7.0f),
              Paleta::Opaco(vec4(0.3f, 0.32f, 0.35f, 1.0f), 0.6f, 0.5f), true);
        Parte(base.transform(), Mundo::Cilindro, b + vec3(0.0f, 0.32f, 0.0f), vec3(6.2f, 0.03f, 6.2f),
              Paleta::Emisivo(c, 1.6f * c), true);
        Object& pilar = Parte(base.transform(), Mundo::Cilindro, b + vec3(0.0f, 60.0f, 0.0f), vec3(1.4f, 60.0f, 1.4f),
                              Paleta::Brillo(vec4(c.x, c.y, c.z, 0.22f)), true);
        if (MeshRenderer* r = pilar.get<MeshRenderer>()) r->castShadows = ShadowMode::Off;
        pilar.setName("Pilar");
        bases.push_back(Ref<Object>(base));

        // 2. The flag: a pole and its cloth, standing at the base.
        Object& o = Scene::create(std::string("Bandera") + NombreEquipo[i]);
        o.transform().setPosition(b);
        BanderaVisual& f = o.add<BanderaVisual>();
        f.Equipo = static_cast<int>(i);
        f.asta = Ref<Object>(Parte(o.transform(), Mundo::Cilindro, vec3(0.0f, 1.4f, 0.0f), vec3(0.06f, 1.4f, 0.06f),
                                   Paleta::Opaco(vec4(0.75f, 0.75f, 0.78f, 1.0f), 0.8f, 0.6f), false));
        Object& tela = Parte(o.transform(), Mundo::Cubo, vec3(0.0f, 2.4f, 0.6f), vec3(0.04f, 0.75f, 1.15f),
                             Paleta::Emisivo(c, 0.6f * c), false);
        tela.setName("Tela");
        f.tela = Ref<Object>(tela);
        f.pilar = Ref<Object>(pilar);
        Todas[i] = &f;
    }
}

void BanderaVisual::Limpiar() {
    for (BanderaVisual*& f : Todas)
        if (f) {
            Scene::destroy(f->object());
            f = nullptr;
        }
    for (const Ref<Object>& b : bases)
        if (Object* o = b.get()) Scene::destroy(*o);
    bases.clear();
}

void BanderaVisual::Poner(int estado, vec3 pos, int portador) {
    // Carried: on the carrier's back, hidden from the carrier himself (it would fill his view).
    if (estado == 1) {
        const bool mio = Enlaces.MiId && portador == Enlaces.MiId();
        Transform* t = nullptr;
        if (mio && Jugador::I)
            t = &Jugador::I->transform();
        else if (!mio && Enlaces.Remoto)
            t = Enlaces.Remoto(portador);
        if (t) {
            Mostrar(!mio);
            transform().setPosition(t->position() - 0.35f * t->forward() + vec3(0.0f, 0.3f, 0.0f));
            transform().setRotation(t->rotation());
            return;
        }
    }
    // Standing (or its carrier is gone): glide to the reported place, jumping when far, turning slowly.
    Mostrar(true);
    const vec3 p = transform().position();
    if (glm::distance(p, pos) > SaltoMaximo)
        transform().setPosition(pos);
    else
        transform().setPosition(p + (pos - p) * std::clamp(10.0f * Time::dt(), 0.0f, 1.0f));
    transform().setRotation(math::euler(0.0f, 20.0f * Time::now(), 0.0f));
}

vec3 BanderaVisual::Punta() const {
    return transform().position() + vec3(0.0f, 2.8f, 0.0f);
}

bool BanderaVisual::Mostrada() const {
    const Object* t = tela.get();
    return t && t->activeSelf();
}

void BanderaVisual::Mostrar(bool si) {
    if (Object* t = tela.get()) t->setActive(si);
    if (Object* a = asta.get()) a->setActive(si);
}

void BanderaVisual::update(float) {
    // The base's light pillar marks it from afar; a camera standing in it (a capture is made there) would see
    // the whole world through its colour, so it goes while the camera is inside.
    if (Object* p = pilar.get()) {
        const Camera* cam = Camera::main();
        const vec3 c = cam ? cam->transform().position() : vec3(1e9f);
        const vec3 eje = p->transform().position();
        p->setActive(glm::distance(vec2(c.x, c.z), vec2(eje.x, eje.z)) > RadioPilarVisto);
    }
    // The cloth flutters.
    const float t = Time::now();
    if (Object* c = tela.get())
        c->transform().setLocalRotation(
            math::euler(0.0f, 12.0f * std::sin(5.0f * t + static_cast<float>(Equipo)), 4.0f * std::sin(3.3f * t)));
}

void BanderaVisual::onDestroy() {
    for (BanderaVisual*& f : Todas)
        if (f == this) f = nullptr;
}
