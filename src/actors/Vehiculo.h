// A drivable vehicle at one of the world's vehicle points: its body (the art pack's model, else a simple one
// of primitives), its placement on the terrain, the smoke and fire of its damage, its engine sound and the
// charred look. The local player drives it through Conducible (player/Jugador_vehiculo.cpp); vehicles driven
// elsewhere follow the server's reports. The match controller reaches all of them through the static entry
// points at the end of the public interface, one call each.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"
#include "player/Blanco.h"
#include "player/Conducible.h"

#include <memory>
#include <string>
#include <vector>

class AudioSource;
class BoxCollider;
class Material;
class Mundo;
struct MsgAuto;
struct VehiculoEnEstado;
struct DanoVehiculo;

class Vehiculo : public Component, public Conducible, public Blanco {
public:
    static constexpr float TamanoExplosion = 2.2f;
    static constexpr vec4 ColorQuemado{0.07f, 0.065f, 0.06f, 1.0f};
    static constexpr float LisoQuemado = 0.05f;

    // Every vehicle, in creation order: a vehicle's place is its Indice, the number the server names it by.
    static std::vector<Vehiculo*> Todos;

    // An object "Vehiculo<k>" with the body of kind tipo (modulo 3), placed at pos facing yaw, appended to Todos.
    static Vehiculo& Crear(int k, int tipo, vec3 pos, float yaw);

    // --- The match controller's entry points ---
    // A vehicle at each of the world's vehicle points, in order (the ones already made are destroyed first).
    static void CrearTodos(const Mundo& mundo);
    // Destroys every vehicle (the world is about to change).
    static void QuitarTodos();
    // Every vehicle back to its start: uncharred, free, whole.
    static void ReiniciarTodos();
    // "auto", "vrevive" or "vexplota" for vehicle m.k; the local player, whose server id is miId, gets in or
    // is put out.
    static void Mensaje(const std::string& t, const MsgAuto& m, int miId);
    // The snapshot's "veh" and "vv" (each entry k for vehicle k); a local driver whose seat went to somebody
    // else is put out.
    static void Instantanea(const std::vector<VehiculoEnEstado>* veh, const std::vector<DanoVehiculo>* vv, int miId);
    // Whether player id drives some vehicle (a remote body sits then).
    static bool Conduce(int id);
    // The vehicle player id drives, or null.
    static Vehiculo* DeConductor(int id);

    // --- One vehicle ---
    void Armar();    // builds the body
    void Sencillo(); // the body of primitives
    void Poner(vec3 pos, float yaw) override;
    void Salud(int vida, int dano);    // the server's health report
    void Explotar();                   // destroyed (the server's "vexplota")
    void Revivir(vec3 pos, float yaw); // back whole at pos (the server's "vrevive")
    void Quemar(bool si);              // the charred look on every renderer
    void EstadoServidor(vec3 pos, float yaw, int conductor);
    void Manejar(bool yo) override;
    void Reiniciar();
    // The driver's seat, in world space (a remote driver's body sits there).
    vec3 Asiento() const;
    // Nobody drives it and it is not destroyed.
    bool Libre() const { return Conductor == -1 && !LoManejoYo && !Destruido(); }

    Object& Objeto() override { return object(); }
    vec3 Posicion() override { return transform().position(); }
    const std::vector<Ref<Object>>& Ruedas() const { return ruedas; }
    AudioSource* Motor() const { return motor; }
    bool ConModelo() const { return conModelo; }
    bool Quemado() const { return quemado; }
    vec3 Objetivo() const { return objetivo; }
    vec3 VelServidor() const { return velServidor; }

    // --- Blanco: shots, strikes and blasts of the local player ---
    ClaseBlanco Clase() const override { return ClaseBlanco::Vehiculo; }
    int Id() const override { return Indice; }
    vec3 Base() const override { return transform().position(); }
    vec3 Centro() const override;
    vec3 Frente() const override { return transform().forward(); }
    float AlturaCabeza() const override { return 0.0f; }
    bool Vivo() const override { return !Destruido(); }
    void Golpear(float dano, vec3 punto, int arma, bool cabeza) override;

    // One frame of following, smoke, sound and wheels (update calls it; benchmarks and tests call it too).
    void Paso(float dt);

protected:
    void update(float dt) override;
    void onDestroy() override;

private:
    void Seguir(float dt);
    void Humo();
    void Sonido(float dt);
    void Girar(float dt);

    vec3 inicio{0.0f};               // the vehicle point
    float yawInicio = 0.0f;          // degrees
    vec3 objetivo{0.0f};             // the latest position the server reported
    float yawObjetivo = 0.0f;        // degrees
    vec3 velServidor{0.0f};          // m/s, estimated from the server's reports
    float recibido = -99.0f;         // game clock of the latest report
    float ySuave = NAN;              // smoothed height; NaN until the first placement
    float pitchSuave = 0.0f;         // degrees
    float rollSuave = 0.0f;          // degrees
    vec3 ultimaPuesta{0.0f};         // position of the last placement
    float ultimaPuestaEn = -99.0f;   // game clock of the last placement
    float proximoHumo = 0.0f;        // game clock of the next smoke puff
    bool quemado = false;            // the charred look is on
    bool conModelo = false;          // the body is the art pack's model
    BoxCollider* caja = nullptr;     // on this object
    AudioSource* motor = nullptr;    // on this object
    std::vector<Ref<Object>> ruedas; // spinning wheels (the simple body's, or the model's named wheels)
};
