// The escorted person of the escort mode. The server simulates him completely: this body only follows his
// reported position and heading, falls and stands up as his reported state says, and is a victim of the
// local player's shots while the local player hunts him (the hit goes to the server, which applies it).
// His helipad is built here too, and the campaign's extraction uses the same builder.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "player/Blanco.h"

#include <functional>

class CapsuleCollider;
class Object;
class Personaje;

class Protegido : public Component, public Blanco {
public:
    static constexpr int Rojo = 0, Azul = 1;       // team 0 hunts him, team 1 escorts him
    static constexpr float DistanciaSalto = 30.0f; // m of a reported move beyond which he jumps there
    static constexpr int Abatido = 3;              // his state when down

    // Set by the match: the local player's team, and the report of a hit on him.
    struct Servicios {
        std::function<int()> MiEquipo;
        std::function<void(float dano, int arma, bool cabeza)> Golpe;
    };
    static inline Servicios Enlaces;

    static inline Protegido* I = nullptr;

    // The person at pos and his helipad at extraccion (a previous person goes first).
    static Protegido& Crear(vec3 pos, vec3 extraccion);
    // Removes the person and his helipad.
    static void Quitar();
    // The helipad object at ground point b.
    static Object& Helipuerto(vec3 b);

    // The server's state of this frame.
    void EstadoServidor(vec3 pos, float yaw, float vida, int estado);

    float Vida = 1.0f; // share of his health, 0-1, as the server reports it
    int Estado = 1;
    vec3 Extraccion{0.0f};
    vec3 Tope() const;
    Object* ElHelipuerto() const { return helipuerto.get(); }
    bool MostradoMuerto() const { return muerto; }

    // --- Blanco ---
    ClaseBlanco Clase() const override { return ClaseBlanco::Protegido; }
    int Id() const override { return -2; } // the victim id that names him on the wire
    vec3 Base() const override;
    vec3 Centro() const override;
    vec3 Frente() const override;
    float AlturaCabeza() const override;
    bool Vivo() const override { return Estado != Abatido; }
    bool Rival() const override;
    void Golpear(float dano, vec3 punto, int arma, bool cabeza) override;

protected:
    void update(float dt) override;
    void onDestroy() override;

private:
    void Caer();
    void Levantar();

    Personaje* cuerpo = nullptr; // on a child object; lives as long as this one
    CapsuleCollider* capsula = nullptr;
    vec3 posServidor{0.0f};
    float yawServidor = 0.0f; // degrees
    vec3 velocidad{0.0f};     // m/s, smoothed, for the walk
    bool muerto = false;      // shown as dead
    Ref<Object> helipuerto;
};
