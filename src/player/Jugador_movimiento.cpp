// The player's movement on foot: sprint, speeds, jump and gravity, acceleration and the controller move;
// teleporter pads; the world edge and the repair after falling through the ground.
#include "player/Jugador.h"

#include "platform/physics/CharacterController.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "player/Efectos.h"
#include "world/Bioma.h"
#include "world/Mundo.h"

#include <algorithm>

namespace {
constexpr float kGravedad = 19.0f; // m/s² before the biome's factor: the game falls faster than 9.81
} // namespace

void Jugador::Mover(float dt, vec3 deseo) {
    float ahora = Time::now();
    vec2 mover = mando.Mover;
    bool enSuelo = cc->isGrounded();

    // 8. Sprint: forward on the stick, on land, standing, not firing. Starting to sprint ends aiming.
    bool antes = Corriendo;
    Corriendo = mando.Correr && !EnAgua && !Agachado && !mando.Disparando && mover.y > 0.45f;
    if (Corriendo && !antes) Apuntando = false;

    // 9. Base speed: the stick's deflection sets a walk between 1.8 and 4.8 m/s.
    float base = 0.0f;
    if (EnAgua)
        base = 3.2f;
    else if (Corriendo)
        base = 6.9f;
    else
        base = 1.8f + 3.0f * std::clamp((glm::length(mover) - 0.3f) / 0.55f, 0.0f, 1.0f);

    // 10. A diagonal wish is no faster than a straight one.
    if (glm::length(deseo) > 1.0f) deseo = glm::normalize(deseo);

    // 11. Vertical: pressed to the ground while standing on it; jump raises the stance first.
    if (enSuelo) {
        velY = -2.0f;
        if (mando.Saltar) {
            if (Tendido) {
                Tendido = false;
                Agachar(true, true);
            } else if (Agachado) {
                Agachar(false, false);
            } else {
                velY = EnAgua ? 4.5f : 7.2f;
            }
        }
    }
    const Bioma* bioma = Mundo::I ? &Mundo::I->Bioma() : Bioma::Actual;
    velY -= kGravedad * (bioma ? bioma->Gravedad : 1.0f) * dt;

    // 12. Target horizontal velocity: a roll starts at 6 m/s and slows to 2.5.
    vec3 objetivo(0.0f);
    if (Rodando()) {
        float k = (rodarHasta - ahora) / 0.95f;
        float s = k < 0.0f ? 2.5f : 2.5f + 3.5f * std::min(k, 1.0f);
        objetivo = dirRodar * s;
    } else {
        float s = base;
        if (Apuntando) s *= 0.55f;
        if (Agachado) s *= 0.5f; // prone counts as crouched too
        if (Tendido) s *= 0.9f;
        objetivo = deseo * s;
    }

    // 13. Acceleration: quick on the ground (quicker to stop), slow in the air.
    float acel = 3.0f;
    if (enSuelo) acel = glm::dot(objetivo, objetivo) > glm::dot(velPlano, velPlano) ? 14.0f : 20.0f;
    velPlano = math::moveTowards(velPlano, objetivo, acel * dt);

    // 14. The move, with collisions.
    cc->move((velPlano + math::kUp * velY) * dt);
}

// --- Teleporter pads ---

void Jugador::Teletransportar() {
    Mundo* mundo = Mundo::I;
    if (!mundo) return;
    const std::vector<vec3>& teles = mundo->Teles;
    vec3 p = transform().position();
    int en = -1;
    for (size_t i = 0; i < teles.size(); i++) {
        vec3 d = p - teles[i];
        if (d.x * d.x + d.z * d.z < 1.21f && std::abs(d.y) < 1.5f) {
            en = static_cast<int>(i);
            break;
        }
    }
    if (en < 0) {
        enTele = false;
        return;
    }
    // Only the first frame on a pad sends the player; the pad it lands beside does not send it back.
    if (enTele) return;
    size_t pareja = static_cast<size_t>(en ^ 1);
    if (pareja >= teles.size()) return; // an odd pad out has no partner
    vec3 destino = teles[pareja] + transform().forward() * 1.6f;
    destino.y = mundo->Altura(destino.x, destino.z) + 0.05f;
    Colocar(destino);
    Efectos::Teletransporte(teles[static_cast<size_t>(en)]);
    Efectos::Teletransporte(teles[pareja]);
    enTele = true;
    velY = -2.0f;
    Temblar(0.25f);
    if (Enlaces.Teletransportado) Enlaces.Teletransportado();
}

// --- World edge and falling through ---

void Jugador::BordeDelMundo() {
    Mundo* mundo = Mundo::I;
    if (!mundo) return;
    vec3 p = transform().position();

    // 20. Back onto the circle along the same bearing, never under the ground there.
    float r = std::sqrt(p.x * p.x + p.z * p.z);
    float limite = mundo->Limite();
    if (r > limite) {
        vec3 q(p.x / r * limite, p.y, p.z / r * limite);
        q.y = std::max(p.y, mundo->Altura(q.x, q.z));
        Colocar(q);
        p = q;
    }

    // 21. More than 4 m under the terrain: put back on top of it.
    if (p.y < mundo->Altura(p.x, p.z) - 4.0f) Colocar(mundo->Suelo(p.x, p.z) + math::kUp);
}
