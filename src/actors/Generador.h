// An alien shield generator of the arctic mission, and, larger, the alien core of the moon mission: a dark
// pylon with a glowing orb and two glowing rings that spin about it, on the alien layer so the player's shots,
// strikes and blasts find it like an alien (it is a Blanco). Hits throw sparks and raise the hit marker; at
// zero health it explodes, says so on the overlay and goes.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "player/Blanco.h"

#include <vector>

class Object;

class Generador : public Component, public Blanco {
public:
    // Above this scale a generator is the core, and its destruction says so.
    static constexpr float EscalaNucleo = 1.5f;

    // An object "Generador" at the ground point p with `vida` health, every length times `escala`, glowing
    // in `brillo`; appended to Todos.
    static Generador& Crear(vec3 p, float vida, float escala, vec4 brillo);
    // Every standing generator, in creation order.
    static const std::vector<Generador*>& Todos() { return todos; }
    // Destroys every generator and empties Todos.
    static void Limpiar();

    float Vida = 450.0f, VidaMax = 450.0f;
    float Escala() const { return escala; }

    // A hit of `dano` at world point `punto` from the player's weapons (ignored once destroyed).
    void Recibir(float dano, vec3 punto);

    // --- Blanco ---
    ClaseBlanco Clase() const override { return ClaseBlanco::Generador; }
    int Id() const override { return -1; }
    vec3 Base() const override;
    vec3 Centro() const override; // 2.2 × escala above the base
    vec3 Frente() const override;
    float AlturaCabeza() const override { return 0.0f; }
    bool Vivo() const override { return Vida > 0.0f; }
    void Golpear(float dano, vec3 punto, int arma, bool cabeza) override;

protected:
    void update(float dt) override;
    void onDestroy() override;

private:
    float escala = 1.0f;
    Ref<Object> aro1, aro2; // the rings, turning about their own axes

    static inline std::vector<Generador*> todos;
};
