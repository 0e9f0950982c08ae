// Another person (or a server bot) in an online match, as this client shows him. It has no rules of its own:
// it takes the server's samples from the snapshots, maps the server clock onto ours, replays the samples a
// little in the past so that motion stays smooth through network jitter, and drives a character body with
// the derived velocity, stance, aim pitch, parachute and driving state. It shows his shots and actions, and
// it is a victim of the local player's shots (Blanco): their hits are reported to the server, which answers
// with his new health in a later snapshot. The clock estimate is shared by every remote player.
// Sections (JugadorRemoto.cpp): lists and creation, the clock, samples, air and driving, shots and hits;
// (JugadorRemoto_frame.cpp): the replay frame, the body, death and standing up.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "player/Blanco.h"

#include <array>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <vector>

class CapsuleCollider;
class Object;
class Personaje;

class JugadorRemoto : public Component, public Blanco {
public:
    // One server sample: `t` is the local clock time at which it is to be shown.
    struct Muestra {
        float t = 0.0f;
        vec3 p{0.0f};
        float yaw = 0.0f, pitch = 0.0f; // degrees
    };

    // What the samples give for one render time.
    struct Pose {
        vec3 P{0.0f};                   // position
        float yaw = 0.0f, pitch = 0.0f; // degrees
        vec3 W{0.0f};                   // velocity, m/s
    };

    // The player colour table, indexed by a colour index c as |c| modulo 8.
    static constexpr std::array<vec4, 8> Colores = {
        vec4(0.25f, 0.42f, 0.22f, 1.0f), vec4(0.62f, 0.12f, 0.10f, 1.0f), vec4(0.12f, 0.28f, 0.66f, 1.0f),
        vec4(0.75f, 0.55f, 0.10f, 1.0f), vec4(0.45f, 0.18f, 0.55f, 1.0f), vec4(0.10f, 0.55f, 0.55f, 1.0f),
        vec4(0.80f, 0.80f, 0.80f, 1.0f), vec4(0.18f, 0.18f, 0.20f, 1.0f),
    };
    static vec4 ColorDe(int c) { return Colores[static_cast<size_t>(std::abs(c % 8))]; }

    static constexpr size_t MaxMuestras = 30;
    static constexpr float DistanciaSalto = 20.0f; // m between samples beyond which the body snaps
    static constexpr float AlturaCapsula = 1.85f, RadioCapsula = 0.42f;

    // --- Lists ---
    // Every remote player, in creation order.
    static const std::vector<JugadorRemoto*>& Todos() { return todos; }
    static JugadorRemoto* ConId(int id);
    // A remote player on its own object "Remoto_" + apodo (layer 11), with capsule, body and hidden parachute.
    static JugadorRemoto& Crear(int id, const std::string& apodo, int color, int avatar);
    // Destroys and unlists the player with that id, if any; all of them.
    static void Quitar(int id);
    static void Limpiar();

    // --- Server clock (shared by every remote player) ---
    // Once per snapshot with its server time; ts <= 0 is ignored. `local` is the local clock (Time::now()).
    static void Reloj(float ts);
    static void Reloj(float ts, float local);
    // At each welcome: the next snapshot sets the offset afresh.
    static void ReiniciarReloj();
    // The local time of server time ts (the local clock while there is no estimate or no ts).
    static float Ahora(float ts);
    // The replay delay, s: clamp(demora x 1.5 + 0.1, 0.15, 0.4).
    static float Retraso();
    // The pose at render time r from samples (oldest first, at least one): the oldest before them, a
    // braked extrapolation of at most 0.12 s past the newest, else the interpolation of the two around r.
    static Pose PoseEn(const std::deque<Muestra>& muestras, float r);
    static float Desfase() { return desfase; } // local clock - server clock; NaN until the first snapshot
    static float Demora() { return demora; }   // smoothed network delay above the best case, s

    // --- From the server ---
    // One sample of the snapshot: position, yaw and pitch (degrees), weapon in hand, alive, health, shield,
    // stance code (0-8) and the server time of the sample.
    void Estado(vec3 p, float yaw, float pitch, int armaTipo, bool vivo, float vida, float escudo, int anim, float ts);
    // In the plane, under an open parachute.
    void Aire(bool avion, bool paracaidas);
    // Drives some vehicle.
    void Manejando(bool si);
    // He fired weapon `tipo` from the muzzle o to the end of the shot f.
    void Disparo(int tipo, vec3 o, vec3 f);
    // His body plays an action: "recargar", "golpe", "granada".
    void AccionRemota(const std::string& a);
    // His body falls away from `origen` (the killer's position).
    void MorirDesde(vec3 origen);

    // --- Blanco ---
    ClaseBlanco Clase() const override { return ClaseBlanco::Remoto; }
    int Id() const override { return id; }
    vec3 Base() const override;
    // Aim point: 0.3 m up when prone, 0.8 crouched, else 1.15.
    vec3 Centro() const override;
    vec3 Frente() const override;
    float AlturaCabeza() const override;
    bool Vivo() const override { return vivo; }
    bool Rival() const override;
    bool Maneja() const override { return maneja; }
    bool EnAvion() const override { return enAvion; }
    // The local player hit him: reported to the server (never applied here), a flinch, sparks and a sound.
    void Golpear(float dano, vec3 punto, int arma, bool cabeza) override;

    // --- State (the server's, as last received) ---
    std::string Apodo;
    int Avatar = 0;
    int Color = 0;
    float Vida = 100.0f, Escudo = 0.0f;
    int ArmaTipo = -1; // hand-held weapon shown
    bool Agachado = false, Tendido = false, Rodando = false;
    int LadoRodar = 0; // -1 rolling left, +1 right

    // --- Read-only views for the match, the interface and tests ---
    bool ConParacaidas() const { return conParacaidas; }
    bool Sentado() const { return sentado; }
    float Yaw() const;                         // the body's heading now, degrees
    float Pitch() const { return pitchVista; } // aim pitch shown, degrees
    vec3 VelSuave() const { return velSuave; }
    const std::deque<Muestra>& Muestras() const { return muestras; }
    Personaje* Cuerpo() const;
    Object* Paracaidas() const { return paracaidas.get(); }
    CapsuleCollider* Capsula() const { return capsula; }

protected:
    void update(float dt) override;
    void onDestroy() override;

private:
    void Armar(int color); // creation: capsule, body, parachute
    void Frame(float dt);  // the replay frame (JugadorRemoto_frame.cpp)
    void Caer();
    void Levantar(vec3 p);
    void Colision(); // the capsule is on exactly when alive, out of the plane and on foot
    bool BuscarAsiento(vec3& pos, quat& rot) const;
    void Pasos(float s, float dt);

    static inline std::vector<JugadorRemoto*> todos;
    static inline float desfase = std::numeric_limits<float>::quiet_NaN();
    static inline float demora = 0.0f;

    int id = -1;
    bool vivo = true;
    bool enAvion = false;               // riding the drop plane: hidden, no collision, no replay
    bool conParacaidas = false;         // under an open parachute, out of the plane
    bool maneja = false;                // drives some vehicle
    bool sentado = false;               // the body sat in a vehicle last frame
    std::deque<Muestra> muestras;       // at most MaxMuestras, oldest first
    Ref<Object> cuerpo;                 // the body's object, child of this one
    Ref<Object> paracaidas;             // the parachute model, child of this one, hidden unless open
    CapsuleCollider* capsula = nullptr; // on this object, lives as long as it
    vec3 velSuave{0.0f};                // m/s, smoothed velocity given to the body
    float paso = 0.0f;                  // walk-cycle phase
    float distPaso = 0.0f;              // m since the last footstep
    float pitchVista = 0.0f;            // degrees, the aim pitch of the last frame
};
