// The animation controller every body plays, "Personajes/Soldado": the clips of that asset, the parameters
// the bodies set (the whole contract with the asset), and two layers written as code: the base layer picks
// the body's state by priority (dead, driving, parachute, free fall, roll, air, prone, crouch, turn in
// place, locomotion blended by local velocity), the action layer (spine and arms) plays the upper-body
// actions started by their triggers. Loaded once; a missing or broken asset gives null and one warning.
#pragma once

#include "platform/anim/AnimatorController.h"

#include <memory>

class Skeleton;

class ControladorSoldado {
public:
    static constexpr const char* Recurso = "Personajes/Soldado";
    // Base-layer states, in the controller's order.
    enum Base {
        Locomocion,
        Agachado,
        GirarIzquierda,
        GirarDerecha,
        TendidoQuieto,
        Reptar,
        Rodar,
        RodarIzquierda,
        RodarDerecha,
        Saltar,
        Caer,
        CaidaLibre,
        Paracaidas,
        Manejar,
        MuerteFrente,
        MuerteAtras,
        Aterrizar,
    };
    // Action-layer states.
    // RecargarAgachado: the reload of a crouched body, leaning with the crouch instead of standing up.
    enum Arriba { Nada, Disparar, Recargar, Granada, Golpe, Impacto, RecargarAgachado };

    // The shared controller, or null when the asset is missing or unusable.
    static std::shared_ptr<const AnimatorController> Cargar();
    // Built from a rig and its clips (the asset's contents); null with a reason when a clip the layers
    // play is missing. Tests build controllers from their own rigs with it.
    static std::shared_ptr<const AnimatorController> Construir(Skeleton rig, std::vector<AnimationClip> clips,
                                                               std::string& error);
};
