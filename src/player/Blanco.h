// What the local player's shots, strikes and blasts can hurt: aliens, remote players, the escorted person,
// campaign generators, vehicles, crates and the test range's target each implement this on the component
// that owns their health, so the player layer finds a victim from the collider a ray hit (up the hierarchy)
// and reports the damage to its owner without knowing what it is. Live implementations list themselves in
// Todos for blasts and the melee search.
#pragma once

#include "platform/scene/Math.h"
#include "reglas/Danos.h"

#include <string>
#include <vector>

class Object;

class Blanco {
public:
    Blanco();
    virtual ~Blanco();
    Blanco(const Blanco&) = delete;
    Blanco& operator=(const Blanco&) = delete;

    // Every live implementation, in creation order.
    static const std::vector<Blanco*>& Todos() { return todos; }
    // The victim that owns the collider on `o`, searched up the hierarchy; a crate gets its adapter here on
    // its first hit. Null for scenery and the ground.
    static Blanco* De(Object& o);
    // The kind's name in the play log: "enemigo", "remoto", "protegido", "generador", "vehiculo", "caja",
    // "prueba".
    static const char* Nombre(ClaseBlanco c);
    // Hands damage from the local player to b and writes the play log's "golpe" line.
    static void Herir(Blanco& b, float dano, vec3 punto, int arma, bool cabeza);

    // --- What a shot needs ---
    virtual ClaseBlanco Clase() const = 0;
    virtual int Id() const = 0;             // server id of an alien or player, a vehicle's index; -1 none
    virtual vec3 Base() const = 0;          // the feet, from which head height is measured
    virtual vec3 Centro() const = 0;        // aim point, melee target and blast centre
    virtual vec3 Frente() const = 0;        // forward axis, for strikes from behind
    virtual float AlturaCabeza() const = 0; // m above Base where the head starts; 0 or less: no head
    virtual bool Vivo() const = 0;
    // Not an ally of the local player (allies are never melee or aim targets).
    virtual bool Rival() const { return true; }
    // Out of reach of blasts and aim assistance: driving a vehicle, riding the plane.
    virtual bool Maneja() const { return false; }
    virtual bool EnAvion() const { return false; }

    // The local player's shot, strike or blast dealt `dano` at `punto` with weapon code `arma` (7 or 8 for a
    // strike); `cabeza` is a head hit (a strike from behind for melee). The owner applies or reports it.
    virtual void Golpear(float dano, vec3 punto, int arma, bool cabeza) = 0;

private:
    static inline std::vector<Blanco*> todos;
};
