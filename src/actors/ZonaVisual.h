// The battle-royale safe zone as the player sees it: a tall translucent wall around the current circle
// and, while the zone is about to shrink, a glowing ring on the ground where the next circle will be. It
// decides nothing: both circles come from the server's snapshots. One instance for the program's life,
// hidden outside battle royale.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <memory>

class Mesh;
class Object;

class ZonaVisual : public Component {
public:
    static ZonaVisual* I;
    static constexpr int Lados = 128;     // wall segments
    static constexpr int LadosCerca = 96; // ring segments

    // The marker on its own object "ZonaVisual", built and hidden; sets I.
    static ZonaVisual& Crear();

    // Shows the current zone and the next one, each (centre x, centre z, radius).
    void Poner(vec3 actual, vec3 siguiente);
    // Hides the marker and forgets the ring.
    void Ocultar();

    // --- Read-only views for tests ---
    Object* Pared() const { return pared.get(); }
    Object* Cerca() const { return cerca.get(); }
    const std::shared_ptr<Mesh>& MallaCerca() const { return mallaCerca; }
    int Reconstrucciones() const { return reconstrucciones; } // ring rebuilds so far

protected:
    void awake() override;
    void onDestroy() override;

private:
    void Armar();
    void Cercar(vec3 s); // refills the ring for the zone s

    Ref<Object> pared;                   // child "Pared", scaled to the radius
    Ref<Object> cerca;                   // child "CercaSiguiente", in world coordinates
    std::shared_ptr<Mesh> mallaCerca;    // refilled, never reallocated
    vec3 ultimaSig{9999.0f, 0.0f, 0.0f}; // the next zone the ring was built for; (9999, 0, 0) none
    int reconstrucciones = 0;
};
