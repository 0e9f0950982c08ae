// Sections: lifecycle and the player's hooks, building, the late step (motion, then display).
#include "actors/CuerpoJugador.h"

#include "actors/Personaje.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "player/Avatares.h"
#include "player/Jugador.h"
#include "reglas/DefArma.h"

#include <algorithm>

namespace {
// A plain step down or a slope's bump leaves the controller for a frame or two; only a longer time off the
// ground (or going up) is a jump or a fall for the body.
constexpr float kAireTras = 0.15f; // s
} // namespace

// --- Lifecycle and the player's hooks ---

void CuerpoJugador::awake() {
    jugador = object().get<Jugador>();
    if (!jugador) return;
    Jugador::Cuerpo& e = jugador->CuerpoEnlazado;
    e.Construir = [this] { Construir(); };
    e.Disparo = [this] {
        if (Personaje* p = Cuerpo()) p->Disparo();
    };
    e.Accion = [this](const std::string& a, bool agachado) {
        if (Personaje* p = Cuerpo()) p->Accion(a, agachado);
    };
    e.Impacto = [this](vec3 desde) {
        if (Personaje* p = Cuerpo()) p->Impacto(desde);
    };
    e.Boca = [this]() -> std::optional<vec3> {
        Personaje* p = Cuerpo();
        return p ? p->Boca() : std::nullopt;
    };
}

void CuerpoJugador::onDestroy() {
    if (jugador) jugador->CuerpoEnlazado = {};
    // Alone, the component takes its body with it; with the player's object the body goes as its child.
    if (Object* c = cuerpo.get(); c && !c->destroyed()) Scene::destroy(*c);
}

Personaje* CuerpoJugador::Cuerpo() const {
    Object* c = cuerpo.get();
    return c ? c->get<Personaje>() : nullptr;
}

// --- Building ---

void CuerpoJugador::Construir() {
    if (!jugador) return;
    if (cuerpo.get() && avatarHecho == jugador->Avatar && colorHecho == jugador->Color) return;
    if (Object* viejo = cuerpo.get()) Scene::destroy(*viejo);
    vec4 color = ColorDe ? ColorDe(jugador->Color) : vec4(0.5f, 0.5f, 0.5f, 1.0f);
    // Shadow-only at first: the late step shows it in full when the view or the phase asks for it.
    Personaje& p = Avatares::Construir(&transform(), jugador->Avatar, color, Jugador::CapaJugador, true);
    cuerpo = Ref<Object>(p.object());
    avatarHecho = jugador->Avatar;
    colorHecho = jugador->Color;
    completo = false;
    mostrado = true;
    muerteVista = jugador->Vivo() ? -1000.0f : jugador->MuerteEn;
}

// --- The late step ---

void CuerpoJugador::lateUpdate(float dt) {
    if (!jugador) return;
    Construir();
    Personaje* p = Cuerpo();
    if (!p) return;
    const Jugador& j = *jugador;
    // The body follows the player's steps: in the menus and an offline pause it stays as it was left.
    if (!j.ActualizadoAhora()) return;
    // In the plane the body is hidden and nothing of it moves.
    if (!j.EnAvion()) {
        if (j.Vivo())
            moverVivo(*p, j, dt);
        else
            moverMuerto(*p, j, dt);
    }
    mostrar(*p, j);
}

void CuerpoJugador::moverVivo(Personaje& p, const Jugador& j, float dt) {
    // From the plane: free fall face down, leaning with the stick, then the parachute; both airborne.
    if (j.FaseAire == Jugador::Aire::Caida || j.FaseAire == Jugador::Aire::Paracaidas) {
        bool abierto = j.FaseAire == Jugador::Aire::Paracaidas;
        vec2 m = j.Entrada().Mover;
        Transform& t = p.transform();
        if (!abierto) {
            quat meta = math::euler(65.0f + 10.0f * m.y, 0.0f, -15.0f * m.x);
            t.setLocalRotation(math::slerp(t.localRotation(), meta, std::clamp(4.0f * dt, 0.0f, 1.0f)));
            t.setLocalPosition(vec3(0.0f, 0.9f, -0.6f));
        }
        p.ConParacaidas = abierto;
        p.CaidaLibre = !abierto;
        p.Tendido = p.Rodando = p.Manejando = false;
        enAire = true;
        sinSuelo = 0.0f;
        p.Mover((j.transform().right() * m.x + j.transform().forward() * m.y) * 8.0f, false, j.Pitch, true, false, dt);
        return;
    }
    // On foot or driving: the weapon in hand, the stance and roll, airborne after a while off the ground.
    if (const ::ArmaEnMano* a = j.ArmaEnMano()) p.PonerArma(Tipo(a->Def->Tipo));
    CharacterController* cc = j.Controlador();
    bool suelo = !cc || cc->isGrounded();
    sinSuelo = suelo ? 0.0f : sinSuelo + dt;
    bool rodando = j.Rodando();
    enAire = !suelo && !rodando && !j.EnVehiculo() && (j.VelocidadVertical() > 0.0f || sinSuelo > kAireTras);
    p.Tendido = j.Tendido;
    p.Rodando = rodando;
    p.LadoRodar = rodando ? j.LadoRodar() : 0;
    p.Manejando = j.EnVehiculo();
    vec3 vel = j.VelocidadPlano();
    if (enAire) vel.y = j.VelocidadVertical();
    p.Mover(vel, j.Agachado, j.Pitch, enAire, false, dt);
}

void CuerpoJugador::moverMuerto(Personaje& p, const Jugador& j, float dt) {
    // Once per death, the body falls away from where the last hit came from.
    if (j.MuerteEn != muerteVista) {
        muerteVista = j.MuerteEn;
        p.MorirDesde(j.transform().position() + j.DireccionUltimoGolpe);
    }
    p.Tendido = p.Rodando = p.Manejando = false;
    enAire = false;
    p.Mover(vec3(0.0f), false, j.Pitch, false, true, dt);
}

void CuerpoJugador::mostrar(Personaje& p, const Jugador& j) {
    // In full while falling from the plane, for the first 6 s of a death and in the third-person view;
    // otherwise only the shadow shows. Nothing at all in the plane, in a vehicle or while the match's
    // spectator camera has the view.
    float ahora = Time::now();
    bool cayendo = j.FaseAire == Jugador::Aire::Caida || j.FaseAire == Jugador::Aire::Paracaidas;
    completo = cayendo || (!j.Vivo() && ahora - j.MuerteEn < 6.0f) || j.TerceraActiva();
    p.SoloSombra(!completo);
    bool espectador = Jugador::Enlaces.CamaraDelPartido && Jugador::Enlaces.CamaraDelPartido();
    mostrado = !j.EnAvion() && !espectador && !j.EnVehiculo();
    // A dead body hides itself 6 s after its fall and stays hidden until it stands up again.
    bool oculto = p.Muerto() && !p.EsVisible() && p.OcultarEn() == 0.0f;
    bool ver = mostrado && !oculto;
    if (p.EsVisible() != ver) p.Visible(ver);
    if (j.FaseAire != Jugador::Aire::Caida) {
        p.transform().setLocalPosition(vec3(0.0f));
        p.transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}
