// A rocket: flies in a straight line at 45 m/s from its launch point to the point the firer's ray found,
// through anything between, trailing smoke, and explodes there. Only this device's own rockets hurt
// anyone here.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

class Cohete : public Component {
public:
    static constexpr float Velocidad = 45.0f; // m/s
    static constexpr float Radio = 6.0f;      // m, damage radius
    static constexpr float DanoMax = 250.0f;

    // A rocket from desde to hasta; `propio` when the local player fired it.
    static Cohete& Lanzar(vec3 desde, vec3 hasta, bool propio);
    // The damage at d metres from the blast: 250 within 1.5 m, down to 37.5 at 6 m, none beyond.
    static float Dano(float d);

    vec3 desde{0.0f}, hasta{0.0f};
    float t = 0.0f;        // s flown
    float duracion = 0.0f; // s of flight
    bool propio = false;

protected:
    void update(float dt) override;

private:
    void Estallar();
};
