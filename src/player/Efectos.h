// Short-lived effects made of primitive shapes that fade or fly and then destroy themselves: bullet tracers,
// sparks, ejected casings, the teleport flash and explosions (which also shake the local player's camera).
// Nothing is pooled or tracked.
#pragma once

#include "platform/scene/Math.h"

class Efectos {
public:
    // A tracer from a to b: a line 0.035 m wide at a and 0.015 m at b in colour c, gone in 0.06 s.
    static void Trazador(vec3 a, vec3 b, vec4 c);
    // `cantidad` sparks flying off a surface at p along its normal.
    static void Chispas(vec3 p, vec3 normal, vec4 c, int cantidad);
    // A casing ejected at p with velocity vel (a red shotgun shell when `cartucho`), on the player's layer.
    static void Casquillo(vec3 p, vec3 vel, bool cartucho);
    // The flash and sound of a teleporter pad at p.
    static void Teletransporte(vec3 p);
    // An explosion of relative size `tamano` (1 grenade, 1.6 rocket, 2.2 vehicle) at p: sound, fireball,
    // smoke, light and sparks, and a camera shake that fades with the local player's distance.
    static void Explosion(vec3 p, float tamano);
    // Another player's shot as everyone sees it: a rocket from o toward f for the rocket launcher, else a
    // tracer, two sparks at f and the weapon's sound at o.
    static void DisparoAjeno(int tipo, vec3 o, vec3 f);
    // The camera shake of an explosion d metres away: full within 7.2 m, none beyond 25.2 m.
    static float TemblorA(float d);
};
