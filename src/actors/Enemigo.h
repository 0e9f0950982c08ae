// One alien. Offline (the wave mode and the campaign) this program simulates it: the match controller hands
// it the squad steering's direction and fire flag each frame and it walks on the ground, turns to the player,
// fires plasma (single shots for grunts, bursts of three for elites) when the line of fire is clear, takes hits
// shield first and dies, leaving a supply crate now and then. Online (co-op) the server owns it: it eases to
// the pose the snapshots give, reports the player's hits and dies only on the server's word. Either way it is
// the victim the player's shots, strikes and blasts find (Blanco), and its body is an animated alien
// (Personaje) whose weapon is re-dressed with glowing parts. A dead alien lies 5 s and then goes.
// Sections (Enemigo.cpp): kinds, creation, lists; (Enemigo_frame.cpp): local frame, firing, remote frame, the
// fallen frame; (Enemigo_golpes.cpp): hits, death, run-over.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "player/Blanco.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Material;
class Object;
class Personaje;
class Renderer;
class Transform;

class Enemigo : public Component, public Blanco {
public:
    static constexpr int Grunon = 0, Elite = 1;
    static constexpr float VidaCaido = 5.0f; // s a dead alien lies before its object goes

    // What one kind of alien is at wave n (the kind table). `mutante` only matters for elites; `jefe` puts
    // the boss's values on top of the mutant's.
    struct Ficha {
        std::string Nombre;   // object name: "Grunon" or "Elite"
        std::string Recurso;  // body under "Personajes/"
        float Escala = 0.72f; // body scale
        float Altura = 1.55f;
        float Velocidad = 3.4f; // m/s
        float Vida = 45.0f;
        float Escudo = 0.0f; // also the shield's maximum
        float Radio = 0.45f; // collider radius
        int Arma = 1;        // weapon code held (1 pistol, 0 rifle)
        float Canon = 0.3f;  // barrel length of the alien parts, m
        vec3 Brillo{0.4f, 1.6f, 0.4f};
        float VelocidadDisparo = 22.0f; // m/s of its plasma
        float DanoDisparo = 12.0f;
        vec4 ColorDisparo{0.45f, 1.0f, 0.35f, 1.0f};
        float ProbSuelta = 0.3f; // chance of leaving a supply crate
    };
    static Ficha FichaDe(int tipo, bool mutante, bool jefe, int oleada);

    // What an alien asks of the match above it; set by the match controller, unset in tests (nothing is
    // reported, the wave counter reads 0).
    struct Servicios {
        std::function<void(int id, float dano)> GolpeRemoto; // the player hit a server-driven alien
        std::function<void(Enemigo&)> Abatido;               // a local alien died: score it, maybe a drop
        std::function<int()> Oleada;                         // the match's wave counter
    };
    static inline Servicios Enlaces;

    // The next aliens created are the boss (set by the campaign).
    static inline bool Jefe = false;

    // Every living alien, in creation order.
    static const std::vector<Enemigo*>& Todos() { return todos; }
    // The living server-driven alien with id `id`, or null (also for a negative id).
    static Enemigo* ConId(int id);

    // An alien of kind `tipo` (0 grunt, anything else elite) on the ground point `pos`, armed for wave
    // `oleada`, added to Todos; `idRemoto` >= 0 makes it server-driven with that id.
    static Enemigo& Crear(int tipo, vec3 pos, int oleada, int idRemoto = -1);
    // Removes every alien, living or dead, and empties Todos.
    static void Limpiar();
    // A unit primitive of shape `tipo` without collider, child of `padre` at local `pos` scaled `escala`,
    // with material m, on the alien layer.
    static Object& Parte(int tipo, Transform* padre, vec3 pos, vec3 escala, std::shared_ptr<Material> m);

    // --- State ---
    int Tipo = Grunon;
    bool Mutante = false;
    bool EsJefe = false;
    float Fase = 0.0f; // radians in [0, 2pi), the steering's strafe phase
    float Vida = 45.0f;
    float Escudo = 0.0f, EscudoMax = 0.0f;
    bool Remoto = false; // owned by the server

    // --- Frames ---
    // One frame of a local alien: the steering direction (x, z), whether its target is in firing range.
    void Mover(vec2 dir, bool enRango, float dt);
    // The server's latest pose of a remote alien, and one frame easing toward it.
    void EstadoServidor(vec3 pos, float yaw);
    void ActualizarRemoto(float dt);

    // --- Hits and death ---
    // A hit of `dano` at world point `punto` from the player's weapons.
    void Recibir(float dano, vec3 punto);
    void Atropellar();  // run over by a vehicle (local and alive only)
    void MorirRemoto(); // the server says it died
    void Quitar();      // leaves the list and the scene at once, without dying (the server stopped listing it)

    // --- Blanco ---
    ClaseBlanco Clase() const override { return ClaseBlanco::Enemigo; }
    int Id() const override { return id; }
    vec3 Base() const override;
    vec3 Centro() const override;
    vec3 Frente() const override;
    float AlturaCabeza() const override { return 0.86f * altura; }
    bool Vivo() const override { return muerteEn < 0.0f; }
    void Golpear(float dano, vec3 punto, int arma, bool cabeza) override;

    // --- Read-only views for the match, the interface and tests ---
    vec3 Tope() const; // above the head, for markers
    float Altura() const { return altura; }
    float Velocidad() const { return velocidad; }
    float RotY() const { return rotY; }
    float MuerteEn() const { return muerteEn; }
    float ProximoDisparo() const { return proximoDisparo; }
    int RafagaRestante() const { return rafagaRestante; }
    float UltimoGolpe() const { return ultimoGolpe; }
    float BurbujaAlfa() const; // shield bubble's alpha now; 0 without a bubble
    Personaje* Modelo() const { return modelo; }
    const Ficha& Datos() const { return ficha; }

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    void Armar(int tipo, int oleada); // creation steps 2-5
    void Andar(vec3 vel, float dt);
    void Caido(float dt);
    void Burbuja();
    void Disparar();
    void Morir();
    void Caer();
    void SalirDeLista();

    int id = -1;                          // server id; -1 for a local alien
    Ficha ficha;                          // the kind's numbers at creation
    float velocidad = 3.4f;               // m/s
    float proximoDisparo = 0.0f;          // game clock of the earliest next shot
    float ultimoGolpe = -99.0f;           // game clock of the last hit
    float rotY = 0.0f;                    // degrees, current heading
    int rafagaRestante = 3;               // shots left in an elite's burst
    float altura = 1.55f;                 // m, body height
    Personaje* modelo = nullptr;          // the body, on a child of this object (lives as long as it)
    Ref<Object> arma;                     // the held weapon model, the body's
    vec3 velocidadActual{0.0f};           // smoothed velocity given to the body
    float muerteEn = -1.0f;               // game clock of death; -1 while alive
    Ref<Renderer> burbuja;                // the elite's shield bubble, or null
    std::shared_ptr<Material> matBurbuja; // its own material (its alpha flashes)
    float burbujaHasta = -99.0f;          // game clock at which the bubble's flash ends
    vec3 posServidor{0.0f};               // last position the server sent
    float yawServidor = 0.0f;             // last heading the server sent
    vec3 posAnterior{0.0f};               // position before this remote frame, for the measured velocity

    static inline std::vector<Enemigo*> todos;      // the living, in creation order
    static inline std::vector<Enemigo*> existentes; // every alien component still in the scene
};
