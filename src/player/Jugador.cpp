// Sections: creation, the per-frame update, respawn, stance, own body, what the match tells the player.
// The weapons, pickups and damage are in Jugador_armas.cpp.
#include "player/Jugador.h"

#include "audio/Sonidos.h"
#include "platform/audio/AudioListener.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "world/Mundo.h"

#include <algorithm>

Jugador* Jugador::I = nullptr;
Jugador::Camara Jugador::ModoCamara = Jugador::Camara::Primera;
const std::array<std::string, 3> Jugador::NombresCamara = {"FPP", "TPP", "TPP+"};

// --- Creation ---

Object& Jugador::Crear() {
    Object& o = Scene::create("Jugador");
    o.setLayer(CapaJugador);
    o.add<Jugador>();
    return o;
}

void Jugador::awake() {
    I = this;
    if (!camaraCargada) CargarCamara();
    Sonidos::Oyente = &object();

    // The character controller: a 1.8 m capsule standing on the object's origin.
    cc = &object().add<CharacterController>();
    cc->setHeight(1.8f);
    cc->setRadius(0.4f);
    cc->setCenter(vec3(0.0f, 0.9f, 0.0f));
    cc->slopeLimit = 50.0f;
    cc->stepOffset = 0.5f;

    // The camera at eye height, with the listener, and the hands holder fixed to it.
    Object& camara = Scene::create("Camara");
    camara.setLayer(CapaJugador);
    camara.transform().setParent(&transform(), false);
    camara.transform().setLocalPosition(vec3(0.0f, altoCam, 0.0f));
    Cam = &camara.add<Camera>();
    fovActual = CampoVision::Base; // the view starts at the chosen field of view
    Cam->fov = fovActual;
    Cam->nearPlane = 0.05f;
    Cam->farPlane = 6500.0f;
    Cam->allowHdr = true;
    Cam->allowMsaa = true;
    Cam->isMain = true;
    camara.add<AudioListener>();
    // (The graphics settings put their post-processing on this camera when they load.)

    Object& m = Scene::create("Manos");
    m.setLayer(CapaJugador);
    m.transform().setParent(&camara.transform(), false);
    manos = &m;

    // Shot rays hit everything but ignored objects, the player and projectiles.
    mascaraDisparo = ~Layers::mask({Layers::kIgnoreRaycast, CapaJugador, CapaProyectil});

    // The muzzle flash quad and its light, dark until a shot.
    Object& f = Mundo::Pieza(Mundo::Quad, vec3(0.0f), vec3(0.32f), Mundo::Recurso("Fogonazo"), false);
    f.setName("Fogonazo");
    f.setLayer(CapaJugador);
    f.transform().setParent(&transform(), false);
    if (auto* r = f.get<MeshRenderer>()) {
        r->castShadows = ShadowMode::Off;
        r->receiveShadows = false;
    }
    f.setActive(false);
    fogonazo = &f;
    Object& l = Scene::create("LuzFogonazo");
    l.setLayer(CapaJugador);
    l.transform().setParent(&transform(), false);
    luzFogonazo = &l.add<Light>(LightType::Point);
    luzFogonazo->color = vec4(1.0f, 0.78f, 0.45f, 1.0f);
    luzFogonazo->range = 10.0f;
    luzFogonazo->intensity = 0.0f;

    Equipar(::ArmaEnMano(DefArma::De(TipoArma::Fusil)), ::ArmaEnMano(DefArma::De(TipoArma::Pistola)));
    // The parachute on the player's layer, hidden until it opens.
    Caida.Paracaidas = &ArmarParacaidas(&transform(), CapaJugador);
}

void Jugador::onDestroy() {
    if (I == this) I = nullptr;
    if (Sonidos::Oyente.get() == &object()) Sonidos::Oyente.reset();
}

bool Jugador::Rodando() const {
    return Time::now() < rodarHasta;
}

float Jugador::AlturaSobreSuelo() const {
    vec3 p = transform().position();
    return Mundo::I ? p.y - Mundo::I->Altura(p.x, p.z) : p.y;
}

// --- The per-frame update ---

void Jugador::Actualizar(float dt, const Mando& entrada) {
    float ahora = Time::now();
    mando = entrada;
    fotogramaActualizado = Time::frameCount();

    // 1. Death edge.
    if (vivoAntes && Vida <= 0.0f) MuerteEn = ahora;
    vivoAntes = Vida > 0.0f;

    // 2. Camera mode button.
    if (mando.Camara) CambiarCamara();

    // 3. Body display: the own body reads the air phase, death, view and vehicle in its late step.

    // 4. Wind: only falling and parachuting are heard. The plane ride runs instead of the rest.
    float viento = 0.0f;
    if (Vivo() && FaseAire == Aire::Caida)
        viento = 0.9f;
    else if (Vivo() && FaseAire == Aire::Paracaidas)
        viento = 0.25f;
    Sonidos::VientoA(viento);
    if (FaseAire == Aire::Avion) {
        PasoAvion(dt);
        return;
    }

    // 5. A dead driver leaves the vehicle.
    if (!Vivo() && EnVehiculo()) BajarMuerto();

    // 6-7. On foot, or dead.
    if (Vivo())
        EnPie(dt);
    else
        Muerto(dt);
}

void Jugador::EnPie(float dt) {
    float ahora = Time::now();
    Mundo* mundo = Mundo::I;

    // 6.1 In the air after the plane: the fall runs instead.
    if (FaseAire != Aire::Suelo) {
        PasoCaida(dt);
        return;
    }

    // 6.2 Vehicles.
    if (PasoVehiculo(dt)) return;

    // 6.3 Look, then the body turns with the yaw alone.
    Mirar();
    transform().setRotation(math::euler(0.0f, Yaw, 0.0f));
    vec3 derecha = transform().right(), frente = transform().forward();

    // 6.4 Wish direction from the stick; walking backwards is slower.
    vec2 mover = mando.Mover;
    float f = mover.y < 0.0f ? 0.65f : 1.0f;
    vec3 deseo = derecha * mover.x * 0.85f + frente * mover.y * f;

    // 6.5 Water.
    EnAgua = mundo && mundo->EnAgua(transform().position());

    // 6.6 Crouch button: roll, stance down or up.
    bool enSuelo = cc->isGrounded();
    if (mando.Agachar) {
        if (Corriendo && enSuelo && !Rodando()) {
            rodarHasta = ahora + 0.95f;
            dirRodar = frente;
            ladoRodar = 0;
        } else if (!Agachado && enSuelo && !Rodando() && std::abs(mover.x) > 0.6f && mover.y < 0.4f) {
            ladoRodar = mover.x > 0.0f ? 1 : -1;
            rodarHasta = ahora + 0.85f;
            dirRodar = derecha * static_cast<float>(ladoRodar);
        } else if (Tendido) {
            Tendido = false;
            Agachar(true, true);
        } else if (Agachado) {
            if (ahora - ultimoAgachar < 0.4f)
                Tender(true);
            else
                Agachar(false, false);
        } else {
            Agachar(true, false);
        }
        ultimoAgachar = ahora;
    }

    // 6.7 A roll ends crouched (only in the frames just after its end, so a later stand-up holds).
    if (rodarHasta > 0.0f && ahora >= rodarHasta && ahora - rodarHasta < 0.1f) {
        Agachar(true, false);
        rodarHasta = 0.0f;
    }

    // 6.8-6.14 Sprint, speed, jump, gravity and the move itself.
    Mover(dt, deseo);

    // 6.15 Footsteps.
    enSuelo = cc->isGrounded();
    float rapidez2 = glm::dot(velPlano, velPlano);
    if (enSuelo && !EnAgua && rapidez2 > 0.5f) {
        distPaso += std::sqrt(rapidez2) * dt;
        if (distPaso > (Corriendo ? 2.1f : 1.7f)) {
            distPaso = 0.0f;
            Sonidos::Paso(Agachado ? 0.12f : Corriendo ? 0.4f : 0.28f);
        }
    }

    // 6.16 Teleporter pads.
    Teletransportar();

    // 6.17 Movement code and eye height.
    bool moviendo = rapidez2 > 0.3f;
    float objetivo = 1.62f, ritmo = 3.5f;
    if (Rodando()) {
        Anim = ladoRodar == 0 ? 6 : ladoRodar < 0 ? 7 : 8;
        objetivo = Tendido ? 0.42f : 0.8f;
        ritmo = 6.0f;
    } else {
        if (Tendido)
            Anim = moviendo ? 5 : 4;
        else if (Agachado)
            Anim = moviendo ? 3 : 2;
        else
            Anim = moviendo ? 1 : 0;
        objetivo = Tendido ? 0.42f : Agachado ? 1.05f : 1.62f;
    }
    altoCam = math::moveTowards(altoCam, objetivo, ritmo * dt);
    Cam->transform().setLocalPosition(vec3(0.0f, altoCam, 0.0f));

    // 6.18 Body: it holds the weapon in hand, rolls or lies and moves with velPlano and the pitch in its
    // late step, after this frame's move.

    // 6.19 Splashes while wading.
    if (EnAgua && glm::dot(deseo, deseo) > 0.1f && ahora - ultimoChapoteo > 0.45f) {
        ultimoChapoteo = ahora;
        Sonidos::Sonar(Sonidos::Chapoteo, 0.35f, Random::global().range(0.85f, 1.15f));
    }

    // 6.20-6.21 World edge and fall-through repair.
    BordeDelMundo();

    // 6.22 Camera, aiming, hands and third-person camera.
    VistaEfectos(dt);

    // 6.23 Nearby points, medical kit, overlays, weapons, shields and the muzzle flash.
    PuntosCercanos();
    Curado = std::max(0.0f, Curado - 1.2f * dt);
    ManejarArmas(dt);
    Escudos(dt);
    Fogonazos();
    GolpeVisible = std::max(0.0f, GolpeVisible - 1.6f * dt);
    MarcaImpacto = std::max(0.0f, MarcaImpacto - 4.0f * dt);
    MarcaBaja = std::max(0.0f, MarcaBaja - 2.0f * dt);
}

void Jugador::Muerto(float dt) {
    // 7. Dead: no hands, no flash; the body falls away from the last hit; the camera orbits it.
    if (Object* m = manos.get()) m->setActive(false);
    if (Object* f = fogonazo.get()) f->setActive(false);
    if (luzFogonazo) luzFogonazo->intensity = 0.0f;
    // The body falls away from DireccionUltimoGolpe and lies still in its late step.
    CamaraMuerte(dt);
}

// --- Respawn ---

void Jugador::Colocar(vec3 pos) {
    cc->setEnabled(false);
    transform().setPosition(pos);
    cc->setEnabled(true);
}

void Jugador::Reiniciar(vec3 pos, float mirarHacia, bool armasNuevas) {
    // Out of any vehicle first: the seat is left where the vehicle stands, then the player is placed.
    if (EnVehiculo() || Conduccion.Dentro >= 0) BajarMuerto();
    velPlano = vec3(0.0f);
    Colocar(pos);
    Pitch = 0.0f;
    velY = 0.0f;
    Yaw = mirarHacia;
    transform().setRotation(math::euler(0.0f, Yaw, 0.0f));
    Granadas = 4;
    Escudo = EscudoMax;
    Vida = VidaMax;
    vivoAntes = true;
    FaseAire = Aire::Suelo;
    if (Object* p = Caida.Paracaidas.get()) p->setActive(false);
    if (armasNuevas) Equipar(::ArmaEnMano(DefArma::De(TipoArma::Fusil)), ::ArmaEnMano(DefArma::De(TipoArma::Pistola)));
    Apuntando = false;
    UltimoDano = -99.0f;
    GolpeVisible = 0.0f;
    rodarHasta = 0.0f;
    Agachar(false, true);
    altoCam = 1.62f;
    Cam->transform().setLocalPosition(vec3(0.0f, altoCam, 0.0f));
    Cam->transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
    camTerceraLista = false;
    CuerpoPropio();
}

// --- Stance ---

void Jugador::Agachar(bool si, bool forzar) {
    if (si) {
        Agachado = true;
    } else {
        if (Agachado && !forzar) {
            // Room to stand: nothing of the world within 1.9 m of the feet.
            const LayerMask mundo =
                ~Layers::mask({Layers::kIgnoreRaycast, CapaJugador, CapaEnemigo, CapaProyectil, CapaRemoto});
            Hit h;
            if (Physics::raycast(transform().position() + vec3(0.0f, 1.0f, 0.0f), math::kUp, 0.9f, h, mundo,
                                 Triggers::Ignore))
                return;
        }
        Agachado = false;
        Tendido = false;
    }
    float alto = Agachado ? 1.2f : 1.8f;
    cc->setHeight(alto);
    cc->setCenter(vec3(0.0f, alto * 0.5f, 0.0f));
}

void Jugador::Tender(bool si) {
    if (si) {
        Agachar(true, false);
        Tendido = true;
        // 0.6 m is less than the capsule's width: it becomes a ball, and its centre stays one radius up
        // so the player lies on the ground instead of floating a hand above it.
        cc->setHeight(0.6f);
        cc->setCenter(vec3(0.0f, std::max(0.3f, cc->radius()), 0.0f));
    } else if (Tendido) {
        Tendido = false;
        Agachar(true, true);
    }
}

// --- Own body ---

void Jugador::Vestir(int avatar, int color) {
    Avatar = avatar;
    Color = color;
    CuerpoPropio();
}

void Jugador::CuerpoPropio() {
    // The body remembers the look it was built for and rebuilds only on a change.
    if (CuerpoEnlazado.Construir) CuerpoEnlazado.Construir();
}

// --- What the match tells the player ---

void Jugador::Sincronizar(float vida, float escudo) {
    // A shield climbing again is heard once per regeneration.
    if (escudo < EscudoMax && escudo > Escudo + 1.0f && !recargandoEscudo) {
        recargandoEscudo = true;
        Sonidos::Sonar(Sonidos::EscudoRecarga, 0.6f);
    }
    if (escudo >= EscudoMax) recargandoEscudo = false;
    Escudo = escudo;
    Vida = vida;
}

void Jugador::Matar() {
    if (Vivo()) MuerteEn = Time::now();
    // A dead player holds no shield (a late joiner, made whole and then killed, showed a full one).
    Vida = 0.0f;
    Escudo = 0.0f;
    Apuntando = false;
    vivoAntes = false;
}
