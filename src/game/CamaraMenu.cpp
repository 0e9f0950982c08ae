#include "game/CamaraMenu.h"

#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "player/Jugador.h"
#include "world/Mundo.h"

#include <cmath>

void CamaraMenu::update(float) {
    if (!Activa) return;
    // With t = clock x 0.04 the camera stands at (72 cos t, ground + 14, 72 sin t) and looks at
    // (40 cos(t + 2.4), 16, 40 sin(t + 2.4)).
    float t = Time::now() * 0.04f;
    float x = 72.0f * std::cos(t), z = 72.0f * std::sin(t);
    float suelo = Mundo::I ? Mundo::I->Altura(x, z) : 0.0f;
    Posicion = vec3(x, suelo + 14.0f, z);
    Mira = vec3(40.0f * std::cos(t + 2.4f), 16.0f, 40.0f * std::sin(t + 2.4f));
    if (Jugador* j = Jugador::I)
        if (Camera* cam = j->Cam)
            cam->transform().setPositionAndRotation(Posicion, math::lookRotation(Mira - Posicion));
}
