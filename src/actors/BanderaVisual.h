// One team flag of capture the flag, with its base pad: standing where the server says (at its base or
// lying where it fell, slowly turning) or riding on its carrier's back. It decides nothing; the match puts
// it each frame from the snapshot's flag state, position and carrier.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <array>
#include <functional>
#include <vector>

class Object;
class Transform;

class BanderaVisual : public Component {
public:
    // The team colours and names the overlay uses too.
    static constexpr std::array<vec4, 2> ColorEquipo = {vec4(0.95f, 0.18f, 0.12f, 1.0f), vec4(0.2f, 0.45f, 1.0f, 1.0f)};
    static constexpr std::array<const char*, 2> NombreEquipo = {"ROJO", "AZUL"};
    static constexpr float SaltoMaximo = 5.0f;     // m beyond which a flag jumps to its reported place
    static constexpr float RadioPilarVisto = 1.2f; // m from the pillar's axis within which the camera stands in it

    // Set by the match: the local player's id, and the transform of the remote player with an id (null when
    // he is not in the match).
    struct Servicios {
        std::function<int()> MiId;
        std::function<Transform*(int id)> Remoto;
    };
    static inline Servicios Enlaces;

    static inline std::array<BanderaVisual*, 2> Todas{nullptr, nullptr};

    // Both bases and flags at the two base points (any earlier ones are removed first).
    static void Crear(vec3 baseRoja, vec3 baseAzul);
    static void Limpiar();
    static const std::vector<Ref<Object>>& Bases() { return bases; }

    // This frame's state: 1 carried by player `portador`; any other state, standing at pos.
    void Poner(int estado, vec3 pos, int portador);

    int Equipo = 0;
    vec3 Punta() const;    // the tip of the pole, where the overlay's marker goes
    bool Mostrada() const; // the pole and cloth are drawn (not while the local player carries it)
    Object* Tela() const { return tela.get(); }

protected:
    void update(float dt) override;
    void onDestroy() override;

private:
    void Mostrar(bool si);

    static inline std::vector<Ref<Object>> bases;
    Ref<Object> tela;  // the cloth, child of this object
    Ref<Object> asta;  // the pole, child of this object
    Ref<Object> pilar; // its base's light pillar
};
