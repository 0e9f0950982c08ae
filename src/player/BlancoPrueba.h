// A stationary target for the test range and scripted runs: a soldier-sized column with a head that keeps
// the damage it takes, falls over at zero health and writes its death in the play log. It stands in for the
// aliens and remote players that shots, strikes and blasts are checked against.
#pragma once

#include "platform/scene/Component.h"
#include "player/Blanco.h"

class BlancoPrueba : public Component, public Blanco {
public:
    // A target with `vida` health standing on `suelo`, facing `rumbo` degrees about the vertical: a body of
    // 0.5 × 1.5 × 0.3 m with a head on top, or, with `tablero`, a board of that size without a head (for
    // spread weapons, where every pellet should land).
    static BlancoPrueba& Crear(vec3 suelo, float rumbo, float vida, vec3 tablero = vec3(0.0f));

    float Vida = 1000.0f;
    float Recibido = 0.0f;     // all damage taken
    int Golpes = 0;            // reports taken
    float UltimoDano = 0.0f;   // the last report
    bool UltimaCabeza = false; // the last report was a head hit (a strike from behind for melee)
    int UltimaArma = -1;

    // --- Blanco ---
    ClaseBlanco Clase() const override { return ClaseBlanco::Prueba; }
    int Id() const override { return id; }
    vec3 Base() const override;
    vec3 Centro() const override;
    vec3 Frente() const override;
    float AlturaCabeza() const override { return cabeza; }
    bool Vivo() const override { return Vida > 0.0f; }
    void Golpear(float dano, vec3 punto, int arma, bool cabeza) override;

private:
    int id = 0;          // numbered in creation order
    float cabeza = 1.5f; // m above the feet; 0 for a board
    static inline int siguiente = 0;
};
