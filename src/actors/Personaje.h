// The visible, animated body of every human-shaped actor: the local player's own body (usually only its
// shadow), remote players, aliens, the escorted person and the soldier on the operator screen. It loads a
// rigged model and the shared controller by name, drives the controller's parameters from its owner's
// movement each frame, holds a weapon in both hands by IK along the owner's aim, keeps its feet flat on
// sloped ground, plays short upper-body actions and handles death, hiding and shadow-only drawing. The owner
// moves the object; the body only turns its hips and spine relative to it.
// A model that is missing or unusable (a missing bone, a clip moving a bone it lacks, a corrupt file)
// becomes the built-in capsule body, with one warning naming the file; every call stays safe.
// Sections (Personaje.cpp): creation and fallback, showing; (Personaje_mover.cpp): per-frame parameters,
// actions, weapon, IK and feet.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Animator;
class Material;
class Object;
class Renderer;
class Transform;

class Personaje : public Component {
public:
    static constexpr float LimitePitch = 70.0f;

    // A body for "Personajes/" + recurso under padre (see the class comment for the fallback). The object
    // is named "Personaje_" + recurso and sits at padre's origin.
    static Personaje& Crear(Transform* padre, const std::string& recurso, vec4 color, int capa, bool soloSombra,
                            bool brazalete);

    // --- Posture inputs, set by the owner before each Mover ---
    bool CaidaLibre = false;
    bool ConParacaidas = false;
    bool Tendido = false;
    bool Rodando = false;
    bool Manejando = false;
    int LadoRodar = 0; // -1 left, +1 right

    // Once per frame: world velocity, crouching, aim pitch (degrees, + looks down), airborne, dead.
    void Mover(vec3 velMundo, bool agachar, float mirar, bool enAire, bool caido, float dt);
    void Disparo();
    // "recargar", "granada", "golpe", "impacto" or "disparar"; others are ignored.
    void Accion(const std::string& a, bool agachar);
    void PonerArma(int tipo);
    Transform* Arma() const;
    // The held weapon's position while it exists and is shown (third-person muzzle).
    std::optional<vec3> Boca() const;
    void Impacto(vec3 desde);
    void MorirDesde(vec3 origen);
    void Visible(bool v);
    void SoloSombra(bool si);

    // --- Read by owners, tests and the showcase ---
    bool Muerto() const { return muerto; }
    bool Humanoide() const { return humanoide; }
    bool Capsula() const { return capsula; } // the built-in fallback body
    bool ArmaVisible() const;
    bool EsVisible() const { return visible; } // as the last Visible left it (a dead body hides itself)
    float Cadera() const { return cadera; }
    float EscalaPaso() const { return escalaPaso; }
    int ArmaTipo() const { return armaTipo; }
    float OcultarEn() const { return ocultarEn; }
    float PesoArriba() const { return pesoArriba; }
    bool AccionEnCurso() const;
    const std::string& UltimaAccion() const { return accion; }
    Animator* Animador() const { return an; }
    const std::vector<Ref<Renderer>>& Renderers() const { return cuerpo; }
    Transform* Hueso(int humanBone) const; // HumanBone as int; null without a rig

    // The retextured materials of the espectro look (made once per program).
    static inline std::shared_ptr<Material> cabezaEspectro, cuerpoEspectro;

protected:
    void update(float dt) override;
    void onDestroy() override;

private:
    void pasoIK(int capa);
    void manos(quat mira, float pesoDer, float pesoIzq);
    void piesEnPendiente();
    void piesEnSuelo();
    void mostrarArma();
    bool enSuelo() const { return !aire && !muerto; }

    Animator* an = nullptr; // on the model's object; null for the capsule
    Ref<Object> arma;       // held weapon model
    int armaTipo = -1;
    int capa = 0;
    bool soloSombra = false;
    bool muerto = false, aire = false;
    float pitch = 0.0f;     // degrees, clamped to +-LimitePitch
    float agachado = 0.0f;  // 0-1 smoothed
    float ocultarEn = 0.0f; // game clock; 0 = none
    std::vector<Ref<Renderer>> cuerpo;
    Transform* hombroD = nullptr; // right upper arm (humanoid rigs)
    bool humanoide = false, capsula = false, visible = true;
    float velocidad = 0.0f; // m/s, horizontal, last Mover
    float retroceso = 0.0f; // 0-1 flinch
    float cadera = 0.0f;    // degrees, hip turn
    float pasos = 0.0f;     // step phase
    float fase = 0.0f;      // [0, 10) idle sway phase
    float ultimoDisparo = -99.0f;
    float relajado = 0.0f, disparoF = 0.0f;
    float tAire = 0.0f;
    bool rodandoAterrizaje = false;
    std::string accion;
    float accionHasta = 0.0f;
    float pesoArriba = 0.0f;
    float yawAntes = 0.0f, giroVel = 0.0f;
    bool hayYawAntes = false;
    float girarHasta = 0.0f;
    int girar = 0;
    vec3 golpeDir{0.0f, 0.0f, -1.0f};
    bool brazosRig = false; // the rig has the bones the hand IK moves
    float bajada = 0.0f;    // m the hips are lowered for the feet on uneven ground
    float pesoPies = 0.0f;  // 0-1 weight of the feet's ground goals
    quat giroPie[2] = {quat(1.0f, 0.0f, 0.0f, 0.0f), quat(1.0f, 0.0f, 0.0f, 0.0f)}; // feet as posed, before IK
    float pasoMover = 0.0f;  // s, the frame time of the last Mover (the IK pass eases with it)
    float escalaPaso = 1.0f; // the clips' rig's hip height over this body's: speeds in the clips' strides
};
