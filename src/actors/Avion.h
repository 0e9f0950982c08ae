// The battle-royale drop plane: one object for the program's life, hidden outside the rides. The match's
// round places it each frame along the server's route (or circling the valley in the lobby) and hides it
// when the route is flown; it shows the art pack's plane (or one of primitives), turns its propellers, rolls
// a little and drones its engine while shown.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <vector>

class AudioSource;
class Object;

class Avion : public Component {
public:
    static Avion* I;
    static inline float GiroModelo = -90.0f; // degrees about the vertical applied to a loaded model
    static constexpr float Largo = 40.0f;    // m, the larger horizontal extent a loaded model is scaled to

    // The object "Avion" with the plane built and hidden; sets I.
    static Avion& Crear();

    // Shows the plane at pos (the engine starts when it was hidden), facing along adelante when that is not
    // near zero, with a slow roll and the propellers turning.
    void Poner(vec3 pos, vec3 adelante);
    // Hides the plane and stops its engine.
    void Ocultar();
    bool Visible() const { return visible; }
    size_t Helices() const { return helices.size(); } // propeller parts (none on a loaded model)

protected:
    void awake() override;
    void onDestroy() override;

private:
    void Armar();

    std::vector<Ref<Object>> helices; // turned about their local z
    Ref<AudioSource> motor;           // the looping engine on this object
    Ref<Object> cuerpo;               // the model or the primitives, child of this object
    bool visible = true;
};
