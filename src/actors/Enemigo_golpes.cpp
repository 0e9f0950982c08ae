// Sections: hits, death, run-over.
#include "actors/Enemigo.h"

#include "actors/Personaje.h"
#include "audio/Sonidos.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "platform/util/Random.h"
#include "player/Efectos.h"
#include "player/Jugador.h"
#include "player/Recogible.h"
#include "world/Mundo.h"

namespace {

vec4 Color(float r, float g, float b) {
    return vec4(r, g, b, 1.0f);
}

} // namespace

// --- Hits ---
void Enemigo::Golpear(float dano, vec3 punto, int, bool) {
    // The weapon code and the head flag are dropped here, so a headshot counts for more only if
    // `dano` already includes it.
    Recibir(dano, punto);
}

void Enemigo::Recibir(float dano, vec3 punto) {
    if (!Vivo()) return;
    float ahora = Time::now();
    vec3 n = math::normalizeSafe(punto - Centro());

    // Online the server decides: report it, show it, nothing else.
    if (Remoto) {
        if (Enlaces.GolpeRemoto) Enlaces.GolpeRemoto(id, dano);
        // Tests EscudoMax because a remote alien's Escudo is never lowered here. BurbujaAlfa
        // multiplies the time left by 4, so 0.25 s starts at the full 0.45 alpha and fades evenly
        // to 0.
        if (EscudoMax > 0.0f) burbujaHasta = ahora + 0.25f;
        Efectos::Chispas(punto, n, Tipo == Grunon ? Color(0.3f, 0.6f, 1.0f) : Color(0.5f, 0.75f, 1.0f), 5);
        Sonidos::SonarEn(Sonidos::Impacto, punto, 0.4f);
        return;
    }

    // The shield first; what it cannot hold goes to health.
    ultimoGolpe = ahora;
    if (Escudo > 0.0f) {
        Escudo -= dano;
        burbujaHasta = ahora + 0.25f;
        Efectos::Chispas(punto, n, Color(0.5f, 0.8f, 1.0f), 5);
        if (Escudo <= 0.0f) {
            // Escudo is zero or negative here, so adding it takes the excess from health: a shield
            // of 20 hit for 50 leaves -30, and Vida loses 30.
            Vida += Escudo;
            Escudo = 0.0f;
            Sonidos::SonarEn(Sonidos::EscudoRoto, punto, 0.5f, 1.3f);
        }
    } else {
        Vida -= dano;
        Efectos::Chispas(punto, n, Tipo == Grunon ? Color(0.3f, 0.6f, 1.0f) : Color(0.6f, 0.3f, 0.9f), 6);
    }
    Sonidos::SonarEn(Sonidos::Impacto, punto, 0.4f);

    // Pushed a little straight away from the player, still on the ground.
    if (Jugador* j = Jugador::I) {
        vec3 p = transform().position();
        vec3 lejos = p - j->transform().position();
        lejos.y = 0.0f;
        // With the player straight above or below there is no direction to push in, and
        // normalizing a zero vector would give NaN.
        if (glm::length(lejos) > 1e-4f) {
            p += 0.06f * glm::normalize(lejos);
            if (Mundo::I) p.y = Mundo::I->Altura(p.x, p.z);
            transform().setPosition(p);
        }
    }
    if (Vida <= 0.0f) Morir();
}

// --- Death ---
void Enemigo::Morir() {
    // Once: off the list of the living, heard, scored by the match, perhaps a crate, then the fall.
    if (!Vivo()) return;
    SalirDeLista();
    Sonidos::SonarEn(Tipo == Grunon ? Sonidos::MuerteGrunon : Sonidos::MuerteElite, Centro(), 0.8f);
    eventlog::write("enemigo_muere", {{"tipo", Tipo}, {"p", transform().position()}});
    // muerteEn is set only in Caer, so Vivo() still returns true inside this callback.
    if (Enlaces.Abatido) Enlaces.Abatido(*this);
    Random& azar = Random::global();
    if (azar.value() < ficha.ProbSuelta) {
        int clase = azar.value() < 0.25f ? 2 : azar.range(0, 2);
        Recogible::Crear(transform().position(), clase);
    }
    Caer();
}

// Neither Abatido nor a crate on this path, unlike Morir.
void Enemigo::MorirRemoto() {
    if (!Vivo()) return;
    SalirDeLista();
    Sonidos::SonarEn(Tipo == Grunon ? Sonidos::MuerteGrunon : Sonidos::MuerteElite, Centro(), 0.8f);
    Caer();
}

void Enemigo::Caer() {
    // From here Vivo() is false: hits are ignored, update() runs Caido, and the VidaCaido
    // countdown starts.
    muerteEn = Time::now();
    if (Collider* c = object().get<Collider>()) c->setEnabled(false);
    if (modelo) {
        if (Jugador::I) modelo->MorirDesde(Jugador::I->transform().position());
        modelo->Mover(vec3(0.0f), false, 0.0f, false, true, 0.0f);
    }
    if (Object* a = arma.get()) a->setActive(false);
    Efectos::Chispas(Centro(), math::kUp, Tipo == Grunon ? Color(0.4f, 1.0f, 0.4f) : Color(0.4f, 0.8f, 1.0f), 10);
}

// --- Run-over ---
void Enemigo::Atropellar() {
    if (Remoto || !Vivo()) return;
    // Skips Recibir, so there is no push and no bubble flash.
    Vida = Escudo = 0.0f;
    Efectos::Chispas(Centro(), math::kUp, Color(0.6f, 0.9f, 0.4f), 12);
    Sonidos::SonarEn(Sonidos::Impacto, Centro(), 0.9f, 0.6f);
    Morir();
}
