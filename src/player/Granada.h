// A hand grenade: a small rigid ball that bounces and rolls under physics and explodes 2.3 s after the
// throw. Only this device's own grenades hurt anyone here; the copies of other players' grenades show and
// sound the same.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

class Granada : public Component {
public:
    static constexpr float Espera = 2.3f; // s from the throw to the blast

    // A grenade at pos thrown with `velocidad`; `propia` when the local player threw it.
    static Granada& Lanzar(vec3 pos, vec3 velocidad, bool propia);

    float estalla = 0.0f; // game clock of the blast
    bool propia = false;

protected:
    void update(float dt) override;

private:
    void Estallar();
};
