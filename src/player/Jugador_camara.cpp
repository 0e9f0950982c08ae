// The player's camera and first-person view: camera modes, look, shake, recoil, bob, the aiming blend and
// field of view, the hands holding the weapon, the third-person follow camera and the death orbit.
//
// Sections: modes, look, view effects, third person, death camera, hands.
#include "player/Jugador.h"

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Random.h"
#include "player/Avatares.h"
#include "player/CampoVision.h"
#include "player/ModelosArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>

// --- Modes ---

void Jugador::CargarCamara() {
    ModoCamara = static_cast<Camara>(std::clamp(Settings::getInt("camara", 0), 0, 2));
    camaraCargada = true;
}

void Jugador::CambiarCamara() {
    if (!camaraCargada) CargarCamara();
    ModoCamara = static_cast<Camara>((static_cast<int>(ModoCamara) + 1) % 3);
    Settings::setInt("camara", static_cast<int>(ModoCamara));
    Settings::save();
}

bool Jugador::TerceraActiva() const {
    return ModoCamara != Camara::Primera && !Apuntando && Vivo() && FaseAire == Aire::Suelo && !EnVehiculo();
}

bool Jugador::Telescopica() const {
    const ::ArmaEnMano* a = ArmaEnMano();
    return Apuntando && a && a->Def->Zoom > 0.0f;
}

void Jugador::Temblar(float cuanto) {
    temblor = std::max(temblor, cuanto);
}

void Jugador::Patear(float grados) {
    patada = std::min(patada + grados, 6.0f);
}

void Jugador::Armado(bool visible) {
    if (Object* m = manos.get()) m->setActive(visible);
    if (visible) return;
    if (Object* f = fogonazo.get()) f->setActive(false);
    if (luzFogonazo) luzFogonazo->intensity = 0.0f;
}

// --- Look ---

void Jugador::Mirar() {
    // 1. Through a telescopic sight the interface draws the scope instead of the hands.
    if (Object* m = manos.get()) m->setActive(!Telescopica());

    // 2. The field of view scales the look, so aiming zoomed turns the picture at the same screen speed
    // (and the unaimed view turns at the player's sensitivity whatever base field of view they chose).
    float k = fovActual / CampoVision::Base;
    float s = Apuntando ? SensibilidadMira : 1.0f;
    Yaw += k * s * mando.Mirar.x;
    Pitch = std::clamp(Pitch - k * s * mando.Mirar.y, -80.0f, 80.0f);
}

// --- View effects ---

void Jugador::VistaEfectos(float dt) {
    vec3 v = VelocidadPlano();
    float rapidez = glm::length(v);

    // 1. Shake decays.
    temblor = std::max(0.0f, temblor - 3.0f * dt);

    // 2. Bob grows with the walking speed.
    float b = std::clamp(rapidez / 4.8f, 0.0f, 1.0f);
    balanceo += rapidez * dt * 1.9f;

    // 3. Recoil recovers.
    patada = math::moveTowards(patada, 0.0f, 16.0f * dt);

    // 4. The camera looks with the pitch, lifted by the recoil and shaken.
    vec3 r = Random::global().insideUnitSphere() * temblor * 0.6f;
    Cam->transform().setLocalRotation(math::euler(Pitch - patada + r.x, r.y, r.z));

    // 5. The hands bob in a figure of steps.
    vec3 p(b * std::sin(balanceo) * 0.012f, -b * std::abs(std::cos(balanceo)) * 0.012f, 0.0f);

    // 6. Aiming over open sights brings the sight line onto the camera axis, 0.1 m closer.
    const ::ArmaEnMano* a = ArmaEnMano();
    bool abiertas = Apuntando && !Telescopica();
    apuntar = math::moveTowards(apuntar, abiertas ? 1.0f : 0.0f, 6.0f * dt);
    float c = std::clamp(apuntar, 0.0f, 1.0f);
    float e = c * c * (3.0f - 2.0f * c);
    vec3 q = p * (1.0f - 0.8f * apuntar);
    vec3 g = a ? vec3(-a->Def->EnMano.x, -a->Def->EnMano.y - a->Def->Mira, -0.1f) : q;
    if (Object* m = manos.get()) m->transform().setLocalPosition(q + (g - q) * e);

    // 7. Field of view: the scope's, the open sights' or the player's chosen one, eased.
    float fov = CampoVision::Base;
    if (Telescopica())
        fov = a->Def->Zoom;
    else if (abiertas && a)
        fov = a->Def->Acercar;
    fovActual += std::clamp(14.0f * dt, 0.0f, 1.0f) * (fov - fovActual);
    Cam->fov = fovActual;

    // 8. Third person.
    CamaraTercera(dt);
}

// --- Third person ---

void Jugador::CamaraTercera(float dt) {
    if (!TerceraActiva()) {
        camTerceraLista = false;
        return;
    }
    if (mascaraCamara == 0)
        mascaraCamara = ~Layers::mask({Layers::kIgnoreRaycast, CapaJugador, CapaEnemigo, CapaProyectil, CapaRemoto});

    // 1. No hands over the shoulder.
    if (Object* m = manos.get()) m->setActive(false);

    // 2-3. The pivot over the shoulder and the point the camera wants, behind it along the look.
    bool lejana = ModoCamara == Camara::Lejana;
    float lado = lejana ? 0.35f : 0.5f;
    vec3 offset = lejana ? vec3(0.0f, 0.35f, -4.3f) : vec3(0.0f, 0.1f, -2.4f);
    vec3 pivote = transform().position() + math::kUp * (altoCam + 0.12f) + transform().right() * lado;
    quat mira = math::euler(Pitch - patada, Yaw, 0.0f);
    vec3 deseado = pivote + mira * offset;

    // 4. Pulled in before whatever stands between.
    float largo = glm::length(offset);
    vec3 dir = glm::normalize(deseado - pivote);
    Hit h;
    if (Physics::sphereCast(pivote, 0.22f, dir, largo, h, mascaraCamara, Triggers::Ignore))
        deseado = pivote + dir * std::max(h.distance - 0.05f, 0.3f);

    // 5. Never under the ground.
    if (Mundo* mundo = Mundo::I) deseado.y = std::max(deseado.y, mundo->Altura(deseado.x, deseado.z) + 0.35f);

    // 6. An obstacle snaps the camera in at once; otherwise it eases out.
    if (!camTerceraLista || glm::distance(deseado, pivote) < glm::distance(camTercera, pivote))
        camTercera = deseado;
    else
        camTercera += (deseado - camTercera) * std::clamp(1.0f - std::exp(-12.0f * dt), 0.0f, 1.0f);
    camTerceraLista = true;

    // 7. Placed, with the shake.
    vec3 r = Random::global().insideUnitSphere() * temblor * 0.6f;
    Cam->transform().setPositionAndRotation(camTercera, mira * math::euler(r));
}

// --- Death camera ---

void Jugador::CamaraMuerte(float dt) {
    float ahora = Time::now();
    if (Enlaces.CamaraDelPartido && Enlaces.CamaraDelPartido()) return; // the match's spectator camera has taken over

    // The camera circles the body at 14 degrees a second, looking at its chest.
    Transform& t = Cam->transform();
    vec3 objetivo = math::angleAxis((ahora - MuerteEn) * 14.0f, math::kUp) * vec3(0.0f, 2.3f, -3.4f);
    t.setLocalPosition(math::lerp(t.localPosition(), objetivo, std::clamp(2.5f * dt, 0.0f, 1.0f)));
    if (Mundo* mundo = Mundo::I) {
        vec3 p = t.position();
        float suelo = mundo->Altura(p.x, p.z) + 0.5f;
        if (p.y < suelo) t.setPosition(vec3(p.x, suelo, p.z));
    }
    vec3 hacia = vec3(0.0f, 0.4f, 0.0f) - t.localPosition();
    t.setLocalRotation(math::slerp(t.localRotation(), math::lookRotation(hacia, math::kUp), 4.0f * dt));
    GolpeVisible = std::max(0.0f, GolpeVisible - 2.0f * dt);
}

// --- Hands ---

Object& Jugador::ManosConArma(const DefArma& def) {
    Object& c = Scene::create(def.Modelo);
    c.setLayer(CapaJugador);
    c.transform().setParent(manos ? &manos->transform() : &Cam->transform(), false);

    // 1. The weapon at its hands position, turned a little inwards (the bat held high and across).
    Object& arma = ModelosArma::Crear(def, &c.transform(), true);
    arma.transform().setLocalPosition(def.EnMano);
    bool bate = def.Tipo == TipoArma::Bate;
    arma.transform().setLocalRotation(bate ? math::euler(-55.0f, 12.0f, 0.0f) : math::euler(0.0f, -1.5f, 0.0f));

    // 2. Gloved hands and sleeved forearms, boxes in the look's colours.
    int avatar = Avatar, color = Color;
    auto guante = Paleta::Opaco(Avatares::Guante(avatar), 0.1f, 0.3f);
    auto manga = avatar == 6 ? Paleta::Opaco(Avatares::Manga(avatar, color), 0.8f, 0.6f)
                             : Paleta::Opaco(Avatares::Manga(avatar, color), 0.0f, 0.2f);
    vec3 m = def.EnMano;
    float agarre = bate ? 0.546f : def.Agarre;
    float delante = bate ? 0.264f : def.Delante;
    auto caja = [&](const char* nombre, vec3 centro, vec3 tam, vec3 giro, const std::shared_ptr<Material>& mat) {
        Object& o = Mundo::Pieza(Mundo::Cubo, centro, tam, mat, false);
        o.setName(nombre);
        o.setLayer(CapaJugador);
        o.transform().setParent(&c.transform(), false);
        o.transform().setLocalPosition(centro);
        o.transform().setLocalRotation(math::euler(giro));
        if (auto* r = o.get<MeshRenderer>()) {
            r->castShadows = ShadowMode::Off;
            r->receiveShadows = false;
        }
    };
    caja("ManoAtras", {m.x, m.y - 0.07f, m.z - agarre}, {0.075f, 0.09f, 0.11f}, vec3(0.0f), guante);
    caja("BrazoAtras", {m.x + 0.04f, m.y - 0.21f, m.z - agarre - 0.24f}, {0.07f, 0.07f, 0.26f}, {-20.0f, 8.0f, 0.0f},
         manga);
    if (def.Tipo != TipoArma::Pistola) {
        caja("ManoDelante", {m.x - 0.01f, m.y - 0.05f, m.z - delante}, {0.08f, 0.07f, 0.11f}, vec3(0.0f), guante);
        caja("BrazoDelante", {m.x - 0.1f, m.y - 0.17f, m.z - delante - 0.2f}, {0.07f, 0.07f, 0.32f},
             {-16.0f, 25.0f, 0.0f}, manga);
    }
    return c;
}
