// The local player's own body: the soldier the others see, drawn for the player only as a shadow in first
// person and in full in third person, while falling from the plane and for a while after death. It sits on
// the player's object, builds the body for the player's look and colour, and in each late step reads the
// player's state (velocity, stance, roll, air, weapon in hand, aim pitch, death) to drive it; the player
// tells it of shots, actions and hits through Jugador::CuerpoEnlazado, which it fills.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <functional>

class Jugador;
class Object;
class Personaje;

class CuerpoJugador : public Component {
public:
    // The colour of a player colour index; set by the match from its colour table (unset: a neutral grey).
    std::function<vec4(int color)> ColorDe;

    // Rebuilds the body when the player's Avatar or Color differ from the ones it was built for.
    void Construir();

    // --- Read by tests and the match ---
    Personaje* Cuerpo() const;
    int AvatarHecho() const { return avatarHecho; }
    int ColorHecho() const { return colorHecho; }
    bool EnAire() const { return enAire; }     // airborne as the body is told
    bool Completo() const { return completo; } // drawn in full, not only its shadow
    bool Mostrado() const { return mostrado; } // shown at all (not in the plane, a vehicle or spectating)

protected:
    void awake() override;
    void lateUpdate(float dt) override;
    void onDestroy() override;

private:
    void moverVivo(Personaje& p, const Jugador& j, float dt);
    void moverMuerto(Personaje& p, const Jugador& j, float dt);
    void mostrar(Personaje& p, const Jugador& j);

    Jugador* jugador = nullptr; // on the same object, lives as long as it
    Ref<Object> cuerpo;         // the body's object, child of the player; null until built
    int avatarHecho = -1;       // the look and colour the body was built for
    int colorHecho = -1;
    float sinSuelo = 0.0f; // s the controller has been off the ground
    bool enAire = false;   // told to the body
    bool completo = false, mostrado = true;
    float muerteVista = -1000.0f; // the player's MuerteEn the body has already fallen for
};
