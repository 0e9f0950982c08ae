// The drop plane, the free fall and the parachute of the local player: boarding, the ride with its chase
// camera, the jump, the fall at constant speeds with the parachute opening by itself at 60 m above the
// ground, the glide and the landing with the pistol in hand.
//
// Sections: the parachute, boarding, the ride, the jump, the fall.
#include "player/Jugador.h"

#include "audio/Sonidos.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/res/Model.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/EventLog.h"
#include "player/PuntoArma.h"
#include "reglas/DefArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float VelCaida = 13.0f, VelParacaidas = 3.4f;      // m/s down
constexpr float AvanceCaida = 9.0f, AvanceParacaidas = 6.0f; // m/s across
constexpr float MargenBorde = 8.0f;                          // m inside the world's edge for a jump

} // namespace

// --- The parachute ---
Object& ArmarParacaidas(Transform* padre, int capa) {
    Object& o = Scene::create("Paracaidas");
    o.transform().setParent(padre, false);
    o.transform().setLocalPosition(vec3(0.0f));
    if (std::shared_ptr<Model> modelo = Resources::model("Vehiculos/paracaidas")) {
        Object& m = modelo->instantiate(&o.transform());
        m.transform().setLocalPosition(vec3(0.0f, 4.6f, 0.0f));
        m.transform().setLocalScale(vec3(3.1f));
        for (Renderer* r : m.getAllInChildren<Renderer>(true)) r->castShadows = ShadowMode::On;
    } else {
        auto naranja = Paleta::Opaco(vec4(0.85f, 0.35f, 0.1f, 1.0f), 0.0f, 0.2f);
        auto crema = Paleta::Opaco(vec4(0.95f, 0.85f, 0.75f, 1.0f), 0.0f, 0.2f);
        auto cuerda = Paleta::Opaco(vec4(0.2f, 0.2f, 0.2f, 1.0f), 0.0f, 0.1f);
        for (int i = 0; i < 6; i++) {
            float x = (static_cast<float>(i) - 2.5f) * 0.95f;
            Object& panel =
                Mundo::Pieza(Mundo::Cubo, vec3(0.0f), vec3(1.0f, 0.12f, 2.6f), i % 2 ? crema : naranja, false);
            panel.transform().setParent(&o.transform(), false);
            panel.transform().setLocalPosition(vec3(x, 6.2f - 0.09f * x * x, 0.0f));
            panel.transform().setLocalRotation(math::euler(0.0f, 0.0f, 7.0f * x));
        }
        for (float x0 : {-2.3f, 2.3f})
            for (float z0 : {-1.1f, 1.1f}) {
                vec3 eje(0.88f * x0, 4.1f, 0.9f * z0);
                float largo = glm::length(eje);
                Object& c = Mundo::Pieza(Mundo::Cubo, vec3(0.0f), vec3(0.02f, largo, 0.02f), cuerda, false);
                c.transform().setParent(&o.transform(), false);
                c.transform().setLocalPosition(vec3(0.56f * x0, 3.55f, 0.55f * z0));
                c.transform().setLocalRotation(math::fromToRotation(vec3(0.0f, 1.0f, 0.0f), eje / largo));
            }
    }
    o.setLayer(capa, true);
    o.setActive(false);
    return o;
}

// --- Boarding ---
void Jugador::SubirAlAvion() {
    if (!Caida.Paracaidas) Caida.Paracaidas = &ArmarParacaidas(&transform(), CapaJugador);
    if (Object* p = Caida.Paracaidas.get()) p->setActive(false);
    cc->setEnabled(false);
    FaseAire = Aire::Avion;
    Apuntando = false;
    Granadas = 2;
    Escudo = EscudoMax;
    Vida = VidaMax;
    vivoAntes = true;
    UltimoDano = -99.0f;
    GolpeVisible = 0.0f;
    Equipar(::ArmaEnMano(DefArma::De(TipoArma::Pistola)), std::nullopt);
    Armado(false);
    Agachar(false, true);
    Pitch = 10.0f;
    velY = 0.0f;
    velPlano = vec3(0.0f);
    Caida.Salto.reset();
    Caida.SaltoPropio = false;
}

// --- The ride ---
void Jugador::PasoAvion(float) {
    // 1. No hands, nothing to take.
    Armado(false);
    ArmaCerca.reset();

    // 2. Look around the plane.
    Yaw += 1.2f * mando.Mirar.x;
    Pitch = std::clamp(Pitch - 1.2f * mando.Mirar.y, -30.0f, 60.0f);

    // 3. The plane carries the player (the controller is off).
    transform().setPosition(Caida.Avion);

    // 4. The chase camera behind and above the plane, looking just over it.
    vec3 d = math::euler(Pitch, Yaw, 0.0f) * math::kForward;
    Transform& t = Cam->transform();
    t.setPosition(Caida.Avion - d * 30.0f + math::kUp * 6.0f);
    t.setRotation(math::lookRotation(Caida.Avion + vec3(0.0f, 2.0f, 0.0f) - t.position(), math::kUp));
    fovActual = 72.0f;
    Cam->fov = fovActual;

    // 5. The jump: ordered by the round, or the button while the round allows it. The jump point stays
    //    inside the world's edge, keeping its bearing and height.
    auto saltar = [this](vec3 desde) {
        if (FaseAire != Aire::Avion) return false;
        if (Mundo* mundo = Mundo::I) {
            float tope = mundo->Limite() - MargenBorde;
            float r = std::sqrt(desde.x * desde.x + desde.z * desde.z);
            if (r > tope) {
                desde.x *= tope / r;
                desde.z *= tope / r;
            }
        }
        transform().setPosition(desde);
        cc->setEnabled(true);
        FaseAire = Aire::Caida;
        Pitch = 45.0f;
        velY = 0.0f;
        Cam->transform().setLocalPosition(vec3(0.0f, 1.62f, 0.0f));
        Cam->transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
        Sonidos::Sonar(Sonidos::Lanzar, 0.8f, 0.6f);
        Caida.SaltoEn = Time::now();
        Caida.SaltoDesde = desde;
        eventlog::write("salto", {{"x", desde.x}, {"y", desde.y}, {"z", desde.z}, {"alto", AlturaSobreSuelo()}});
        return true;
    };
    if (Caida.Salto) {
        vec3 desde = *Caida.Salto;
        Caida.Salto.reset();
        saltar(desde);
    } else if (mando.Saltar && Caida.PuedeSaltar) {
        if (saltar(Caida.Avion - vec3(0.0f, 3.0f, 0.0f))) Caida.SaltoPropio = true;
    }
}

// --- The fall ---
void Jugador::PasoCaida(float dt) {
    float ahora = Time::now();
    // 1. No hands, nothing to take, no aiming.
    Armado(false);
    ArmaCerca.reset();
    Apuntando = false;

    // 2. Look; the player faces the yaw.
    float k = fovActual / 72.0f;
    Yaw += k * mando.Mirar.x;
    Pitch = std::clamp(Pitch - k * mando.Mirar.y, -60.0f, 85.0f);
    transform().setRotation(math::euler(0.0f, Yaw, 0.0f));

    // 3. The chase camera, tilted with the view, buffeted in free fall.
    bool abierto = FaseAire == Aire::Paracaidas;
    {
        float a = Pitch < -10.0f ? -6.0f : 0.6f * std::min(Pitch, 60.0f);
        vec3 base = abierto ? vec3(0.0f, 1.2f, -8.5f) : vec3(0.0f, 0.6f, -5.5f);
        vec3 meta = math::angleAxis(a, math::kRight) * base + math::kUp * (abierto ? 3.2f : 1.6f);
        Transform& t = Cam->transform();
        t.setLocalPosition(t.localPosition() + (meta - t.localPosition()) * std::clamp(3.0f * dt, 0.0f, 1.0f));
        vec3 mira = (abierto ? vec3(0.0f, 2.6f, 2.0f) : vec3(0.0f, 0.9f, 3.0f)) - t.localPosition();
        quat q = math::lookRotation(mira, math::kUp);
        if (!abierto) q = q * math::euler(0.0f, 0.0f, 1.2f * std::sin(9.0f * ahora));
        t.setLocalRotation(math::slerp(t.localRotation(), q, std::clamp(5.0f * dt, 0.0f, 1.0f)));
    }

    // 4. The own body lies face down and then hangs under the canopy in its late step.

    // 5. The parachute opens by itself 60 m above the ground.
    if (!abierto && AlturaSobreSuelo() < AlturaParacaidas) {
        FaseAire = Aire::Paracaidas;
        abierto = true;
        if (!Caida.Paracaidas) Caida.Paracaidas = &ArmarParacaidas(&transform(), CapaJugador);
        if (Object* p = Caida.Paracaidas.get()) p->setActive(true);
        Sonidos::Sonar(Sonidos::Paracaidas, 0.9f);
        temblor = std::max(temblor, 0.5f);
        Caida.AperturaEn = ahora;
        vec3 p = transform().position();
        eventlog::write(
            "paracaidas",
            {{"x", p.x}, {"y", p.y}, {"z", p.z}, {"alto", AlturaSobreSuelo()}, {"caida", ahora - Caida.SaltoEn}});
    }

    // 6. Constant speeds across and down.
    vec2 m = mando.Mover;
    vec3 deseo = transform().right() * m.x + transform().forward() * m.y;
    if (glm::dot(deseo, deseo) > 1.0f) deseo = glm::normalize(deseo);
    velPlano = deseo * (abierto ? AvanceParacaidas : AvanceCaida);
    velY = -(abierto ? VelParacaidas : VelCaida);
    cc->move((velPlano + vec3(0.0f, velY, 0.0f)) * dt);

    // 7. The canopy leans with the stick.
    if (Object* p = Caida.Paracaidas.get())
        p->transform().setLocalRotation(math::euler(8.0f * m.y, 0.0f, -10.0f * m.x));

    // 8. The world's edge.
    if (Mundo* mundo = Mundo::I) {
        vec3 p = transform().position();
        float r = std::sqrt(p.x * p.x + p.z * p.z);
        if (r > mundo->Limite()) Colocar(vec3(p.x * mundo->Limite() / r, p.y, p.z * mundo->Limite() / r));
    }

    // 9. Nothing of the walk is sent while in the air.
    Anim = 0;

    // 10. Landing: on anything solid, or at the terrain.
    if (cc->isGrounded() || AlturaSobreSuelo() < 0.15f) {
        FaseAire = Aire::Suelo;
        if (Object* p = Caida.Paracaidas.get()) p->setActive(false);
        Armado(true);
        CambiarA(ArmaActual, false);
        temblor = std::max(temblor, 0.35f);
        Sonidos::Sonar(Sonidos::Recarga, 0.4f, 0.6f);
        Pitch = 0.0f;
        velY = 0.0f;
        velPlano = vec3(0.0f);
        Cam->transform().setLocalPosition(vec3(0.0f, 1.62f, 0.0f));
        Cam->transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
        altoCam = 1.62f;
        Caida.AterrizajeEn = ahora;
        Caida.Aterrizaje = transform().position();
        eventlog::write("aterrizaje",
                        {{"x", Caida.Aterrizaje.x}, {"y", Caida.Aterrizaje.y}, {"z", Caida.Aterrizaje.z}});
    }

    // 11. The shake and the hit flash fade.
    temblor = std::max(0.0f, temblor - 3.0f * dt);
    GolpeVisible = std::max(0.0f, GolpeVisible - 1.6f * dt);
}
