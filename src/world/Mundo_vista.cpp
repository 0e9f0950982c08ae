// A way to look at a world: builds a biome and writes pictures of it from fixed viewpoints (the menu's orbit
// camera, high above the centre, and from the central clearing at eye height).
#include "world/Mundo.h"

#include "platform/app/App.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Log.h"
#include "world/Paleta.h"
#include "world/Praderas.h"

#include <cmath>

namespace {

std::string conSufijo(const std::string& png, const char* sufijo) {
    std::string base = png;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".png") == 0) base.resize(base.size() - 4);
    return base + sufijo + ".png";
}

// Lets smoke and weather reach their steady look before the first picture.
void precalentar() {
    for (Object* o : Scene::objects()) {
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        if (auto* ps = o->get<ParticleSystem>())
            for (int k = 0; k < 100; k++) ps->simulate(0.1f);
    }
}

} // namespace

std::vector<Mundo::PuntoDeVista> Mundo::PuntosDeVista() const {
    // The menu camera at the point of its orbit where it looks across the centre toward the rising ring
    // with the river on its right; high above the clearing; and from the clearing toward the river at eye
    // height.
    const float t = 1.35f;
    const float ox = 72.0f * std::cos(t), oz = 72.0f * std::sin(t);
    return {
        {"", vec3(ox, Altura(ox, oz) + 14.0f, oz), vec3(40.0f * std::cos(t + 2.4f), 16.0f, 40.0f * std::sin(t + 2.4f))},
        {"-alto", vec3(45.0f, 70.0f, -75.0f), vec3(-15.0f, 0.0f, 5.0f)},
        {"-suelo", Suelo(8.0f, -12.0f) + vec3(0.0f, 1.7f, 0.0f), vec3(-45.0f, 2.0f, 25.0f)},
    };
}

bool Mundo::Vista(const std::string& biomaId, const std::string& png) {
    const ::Bioma* b = ::Bioma::Buscar(biomaId);
    if (!b) {
        logging::warn("Mundo", "no hay ningún mundo \"" + biomaId + "\" (valle, desierto, artico, quemada, luna)");
        return false;
    }
    if (!App::hasGL()) {
        logging::warn("Mundo", "la vista de un mundo necesita una ventana");
        return false;
    }
    if (!Render::installed()) Render::install();
    Physics::install();
    Paleta::Cargar();

    Mundo* m = nullptr;
    if (Object* o = Scene::find("Mundo")) m = o->get<Mundo>();
    if (!m) m = &Scene::create("Mundo").add<Mundo>();
    Camera* cam = Camera::main();
    if (!cam) {
        cam = &Scene::create("CamaraVista").add<Camera>();
        cam->fov = 72.0f;
        cam->nearPlane = 0.1f;
        cam->farPlane = 6500.0f;
        cam->isMain = true;
    }
    m->Construir(*b);

    bool ok = true;
    bool primero = true;
    for (const PuntoDeVista& p : m->PuntosDeVista()) {
        cam->transform().setPositionAndRotation(p.Pos, math::lookRotation(p.Mira - p.Pos));
        // A few frames start every new component, move the weather to the camera and settle the culling.
        for (int k = 0; k < 3; k++) App::frame();
        if (primero) {
            precalentar();
            App::frame();
            primero = false;
        }
        // The picture is drawn and read back before the window swaps it away; grass is an immediate draw
        // and goes in again for this render.
        // Whoever else moves the main camera (the menu's orbit) is overruled for this picture.
        cam->transform().setPositionAndRotation(p.Pos, math::lookRotation(p.Mira - p.Pos));
        if (Praderas* pr = m->Pasto()) pr->Dibujar(p.Pos);
        Render::renderFrame();
        ok = App::capture(conSufijo(png, p.Sufijo.c_str())) && ok;
    }
    return ok;
}
