// A vehicle as the local player's layer sees it: the world's vehicles live above the player in the build graph
// (actors/Vehiculo), so they list themselves here, carry the state the driving step reads and writes, and
// place their own body. The tables of the three kinds are here too, so the driving numbers and the vehicle
// body agree. The match controller sets the reports that go to the server.
#pragma once

#include "platform/scene/Math.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

class Blanco;
class Object;

class Conducible {
public:
    static constexpr int Tipos = 3;
    static inline const std::array<std::string, Tipos> Modelos{"humvee", "camioneta", "camion"};
    static inline const std::array<std::string, Tipos> Nombres{"HUMVEE", "CAMIONETA", "CAMIÓN ZETROS"};
    static constexpr std::array<float, Tipos> Maxima{15.0f, 16.0f, 11.0f};      // top speed, m/s
    static constexpr std::array<float, Tipos> Aceleracion{4.2f, 4.8f, 2.6f};    // m/s2 from rest, before 1.15x
    static constexpr std::array<float, Tipos> Largo{4.9f, 5.3f, 7.4f};          // body length when scaled, m
    static constexpr std::array<float, Tipos> Giro{58.0f, 58.0f, 46.0f};        // turn rate, degrees/s
    static constexpr std::array<float, Tipos> MedioAncho{1.5f, 1.5f, 1.7f};     // run-over box half-width, m
    static constexpr std::array<float, Tipos> LargoAtropello{3.0f, 3.0f, 4.2f}; // run-over box length, m
    static constexpr float Alcance = 4.5f;                                      // m: a vehicle within reach

    // What the driving reports to the match; each hook is set by the match controller, unset in tests (and
    // then nothing is sent).
    struct Reportes {
        std::function<void(int k)> PedirVehiculo;                 // ask for vehicle k, -1 to get out
        std::function<void(int victima, bool enemigo)> Atropello; // a remote player or a server alien run over
        std::function<void()> AtropelloProtegido;                 // the escorted person run over
        std::function<int()> MiEquipo;                            // the local player's team, -1 without teams
        std::function<void(int k, float dano, int arma)> Golpe;   // a shot or blast hit vehicle k (online)
    };
    static inline Reportes Enlaces;
    // An alien of this device run over offline dies at once; the alien layer sets how.
    static inline std::function<void(Blanco&)> AtropellarLocal;

    Conducible() { todos.push_back(this); }
    virtual ~Conducible() { std::erase(todos, this); }
    Conducible(const Conducible&) = delete;
    Conducible& operator=(const Conducible&) = delete;

    // Every live vehicle, in creation order (a vehicle's place here is its Indice).
    static const std::vector<Conducible*>& Todos() { return todos; }
    // Vehicle k, or null.
    static Conducible* De(int k) {
        for (Conducible* c : todos)
            if (c->Indice == k) return c;
        return nullptr;
    }
    // The vehicle whose object is o, or null.
    static Conducible* De(const Object* o) {
        for (Conducible* c : todos)
            if (o && &c->Objeto() == o) return c;
        return nullptr;
    }
    // The nearest vehicle nobody drives and not destroyed whose horizontal distance from p is below radio.
    static Conducible* Cerca(vec3 p, float radio) {
        Conducible* mejor = nullptr;
        float d2 = radio * radio;
        for (Conducible* c : todos) {
            if (c->Destruido() || c->LoManejoYo || c->Conductor != -1) continue;
            vec3 q = c->Posicion();
            float dx = q.x - p.x, dz = q.z - p.z;
            if (dx * dx + dz * dz < d2) {
                d2 = dx * dx + dz * dz;
                mejor = c;
            }
        }
        return mejor;
    }

    // Whether a point at `local` in the driver's frame (x right, y up, z forward) lies in the run-over box of
    // a vehicle of kind `tipo` moving at `velocidad` (the box reaches forward, or back when reversing).
    static bool Atropella(int tipo, float velocidad, vec3 local) {
        size_t t = static_cast<size_t>(std::clamp(tipo, 0, Tipos - 1));
        float s = velocidad >= 0.0f ? 1.0f : -1.0f;
        float z = local.z * s;
        return std::abs(local.x) < MedioAncho[t] && z > -0.5f && z < LargoAtropello[t] && local.y > -1.5f &&
               local.y < 2.5f;
    }

    // The forward speed after one frame of throttle u (-1..1) with top speed m and acceleration `acel`:
    // forward throttle accelerates less as the speed nears m (or brakes at 11 m/s2 while reversing), back
    // throttle brakes at 11 m/s2 or reverses at 3 m/s2 up to 5 m/s, no throttle rolls out at 2.2 m/s2, and a
    // speed above m (after driving into water) falls toward it at 8 m/s2.
    static float Acelerar(float v, float u, float m, float acel, float dt) {
        auto hacia = [](float a, float b, float paso) {
            return std::abs(b - a) <= paso ? b : a + (b > a ? paso : -paso);
        };
        if (u > 0.1f) {
            if (v < 0.0f)
                v += u * 11.0f * dt;
            else if (v < m) // above the cap (into water) the throttle adds nothing: the cap's 8 m/s2 slow it
                v = std::min(v + u * acel * (1.15f - v / m) * dt, m);
        } else if (u < -0.1f) {
            if (v > 0.0f)
                v += u * 11.0f * dt;
            else
                v = std::max(v + u * 3.0f * dt, -5.0f);
        } else {
            v = hacia(v, 0.0f, 2.2f * dt);
        }
        if (v > m) v = hacia(v, m, 8.0f * dt);
        return v;
    }

    // --- State (owned by the vehicle; the local driver writes the speed and the steering roll) ---
    int Indice = 0;                 // place in Todos: the number the server names it by
    int Tipo = 0;                   // 0-2
    int Conductor = -1;             // driver id as the server reports it; -1 nobody
    bool LoManejoYo = false;        // the local player drives it
    float Velocidad = 0.0f;         // m/s, signed forward speed (negative reversing)
    float Yaw = 0.0f;               // degrees, heading
    float Inclinacion = 0.0f;       // degrees, extra roll from steering
    int Vida = 100;                 // 0-100
    int Dano = 0;                   // 0 intact, 1 burning, 2 destroyed
    vec3 Tamano{2.2f, 1.95f, 4.8f}; // m, body size

    bool Ardiendo() const { return Dano == 1; }
    bool Destruido() const { return Dano == 2; }

    virtual Object& Objeto() = 0;
    virtual vec3 Posicion() = 0;
    // Puts the body at pos facing yaw, on the terrain (with smoothing).
    virtual void Poner(vec3 pos, float yaw) = 0;
    // The local player takes (true) or leaves it.
    virtual void Manejar(bool yo) = 0;

private:
    static inline std::vector<Conducible*> todos;
};
