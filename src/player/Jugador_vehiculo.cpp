// Vehicles from the local player's side: within reach, getting in and out, driving, running over and the
// camera behind the vehicle. The vehicle itself (body, smoke, sound, the server's reports) is actors/Vehiculo;
// the player reaches it through Conducible.
//
// Sections: within reach, getting in, driving, running over, getting out.
#include "audio/Sonidos.h"
#include "platform/physics/CharacterController.h"
#include "platform/render/Camera.h"
#include "platform/scene/Object.h"
#include "platform/util/EventLog.h"
#include "player/Blanco.h"
#include "player/Conducible.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "world/Bioma.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

namespace {

bool EnLinea() {
    return Jugador::Enlaces.EnLinea && Jugador::Enlaces.EnLinea();
}

// Shortest signed difference b - a in degrees.
float Diferencia(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float Hacia(float a, float b, float paso) {
    if (std::abs(b - a) <= paso) return b;
    return a + (b > a ? paso : -paso);
}

float Acelerar(float v, float u, float m, float acel, float dt) {
    return Conducible::Acelerar(v, u, m, acel, dt);
}

void Registrar(const char* que, Conducible& v) {
    eventlog::write("vehiculo", {{"que", que}, {"k", v.Indice}, {"tipo", v.Tipo}, {"p", v.Posicion()}});
}

// Getting out also says how far the vehicle went and how far from upright its body leant on the way.
void RegistrarSalida(Conducible& v, const EstadoConduccion& c) {
    eventlog::write("vehiculo", {{"que", "sale"},
                                 {"k", v.Indice},
                                 {"tipo", v.Tipo},
                                 {"p", v.Posicion()},
                                 {"recorrido", c.Recorrido},
                                 {"inclinacion", c.InclinacionMaxima}});
}

} // namespace

// Every step runs inside PasoVehiculo: its local class shares the player's access, so getting in, driving and
// getting out need nothing more of the player's header.
bool Jugador::PasoVehiculo(float dt) {
    struct Paso {
        // --- Getting in ---
        static void Entrar(Jugador& j, Conducible& v) {
            EstadoConduccion& c = j.Conduccion;
            c.Dentro = v.Indice;
            c.GiroVolante = 0.0f;
            c.SubioEn = Time::now();
            c.CamOrbita = 0.0f;
            c.CamaraLista = false;
            c.Recorrido = 0.0f;
            c.InclinacionMaxima = 0.0f;
            j.velPlano = vec3(0.0f);
            v.Velocidad = 0.0f;
            v.Manejar(true);
            j.Tendido = false;
            j.Agachar(false, true);
            j.Apuntando = false;
            j.Pitch = 10.0f;
            j.Yaw = v.Yaw;
            j.cc->setEnabled(false);
            j.transform().setPosition(v.Posicion() + vec3(0.0f, 0.2f, 0.0f));
            j.transform().setRotation(math::euler(0.0f, j.Yaw, 0.0f));
            j.cc->setHeight(2.4f);
            j.cc->setRadius(1.15f);
            j.cc->setCenter(vec3(0.0f, 1.2f, 0.0f));
            j.cc->setEnabled(true);
            j.Armado(false);
            Sonidos::Sonar(Sonidos::Recarga, 0.5f, 0.6f);
            Registrar("entra", v);
        }

        // --- Getting out ---
        // `v` is the vehicle left (null when it went with its world). A player the server put out long after
        // he left the seat (dead, respawned) keeps his place; only the controller and the camera come back.
        static void Salir(Jugador& j, Conducible* v, bool forzado) {
            EstadoConduccion& c = j.Conduccion;
            c.Dentro = -1;
            if (j.Vehiculo >= 0 && (!v || j.Vehiculo == v->Indice)) j.Vehiculo = -1;
            bool sentado = false;
            if (v) {
                vec3 d = j.transform().position() - v->Posicion();
                sentado = d.x * d.x + d.z * d.z < 9.0f;
                v->Manejar(false);
                RegistrarSalida(*v, c);
            }
            if (EnLinea() && !forzado && Conducible::Enlaces.PedirVehiculo) Conducible::Enlaces.PedirVehiculo(-1);

            // Beside the driver's door, on the ground.
            j.cc->setEnabled(false);
            j.cc->setHeight(1.8f);
            j.cc->setRadius(0.4f);
            j.cc->setCenter(vec3(0.0f, 0.9f, 0.0f));
            if (v && sentado) {
                Transform& t = v->Objeto().transform();
                vec3 p = t.position() - t.right() * (0.5f * v->Tamano.x + 1.0f);
                // On the terrain, or on whatever the vehicle stands on above it (a bridge, a platform).
                if (Mundo::I) p.y = std::max(Mundo::I->Altura(p.x, p.z), t.position().y);
                j.transform().setPosition(p + vec3(0.0f, 0.1f, 0.0f));
                j.transform().setRotation(math::euler(0.0f, j.Yaw, 0.0f));
            }
            j.cc->setEnabled(true);

            // The camera back in the head.
            if (j.Cam) {
                j.Cam->transform().setLocalPosition(vec3(0.0f, 1.62f, 0.0f));
                j.Cam->transform().setLocalRotation(quat(1.0f, 0.0f, 0.0f, 0.0f));
            }
            c.CamaraLista = false;
            j.camTerceraLista = false;
            j.Pitch = 0.0f;
            j.altoCam = 1.62f;
            if (j.Vivo()) {
                j.Armado(true);
                j.CambiarA(j.ArmaActual, false);
            }
        }

        // --- Driving ---
        static void Conducir(Jugador& j, Conducible& v, float dt) {
            EstadoConduccion& c = j.Conduccion;
            Mundo* mundo = Mundo::I;
            size_t tipo = static_cast<size_t>(std::clamp(v.Tipo, 0, Conducible::Tipos - 1));

            // 1. Hands away, nothing to take (the vehicle button was read before).
            j.Armado(false);
            j.ArmaCerca = nullptr;
            j.BotiquinCerca = nullptr;
            j.Apuntando = false;

            // 2. Steering wheel.
            c.GiroVolante = Hacia(c.GiroVolante, std::clamp(j.mando.Mover.x, -1.0f, 1.0f), 3.5f * dt);

            // 3. Water caps the speed.
            j.EnAgua = mundo && mundo->EnAgua(j.transform().position());
            float m = j.EnAgua ? 5.0f : Conducible::Maxima[tipo];

            // 4. Throttle, brake, reverse, rolling out.
            float vel = Acelerar(v.Velocidad, j.mando.Mover.y, m, Conducible::Aceleracion[tipo], dt);

            // 5. Turning needs speed and reverses when reversing; faster turns wider.
            float h = std::abs(vel) / std::max(m, 1.0f);
            float ritmo = Conducible::Giro[tipo] * (1.0f - 0.5f * std::min(h, 1.0f));
            j.Yaw += c.GiroVolante * std::clamp(vel * 0.25f, -1.0f, 1.0f) * ritmo * dt;
            v.Inclinacion = h * c.GiroVolante * -3.5f;
            j.transform().setRotation(math::euler(0.0f, j.Yaw, 0.0f));

            // 6. Gravity.
            float gravedad = Bioma::Actual ? Bioma::Actual->Gravedad : 1.0f;
            if (j.cc->isGrounded())
                j.velY = -2.0f;
            else
                j.velY -= 19.0f * gravedad * dt;

            // 7. The move; a wall bounces the vehicle back.
            vec3 frente = j.transform().forward();
            CollisionFlags f = j.cc->move((frente * vel + vec3(0.0f, j.velY, 0.0f)) * dt);
            bool lados = (static_cast<uint32_t>(f) & static_cast<uint32_t>(CollisionFlags::Sides)) != 0;
            if (lados && std::abs(vel) > 3.0f) {
                if (std::abs(vel) > 12.0f) {
                    j.temblor = std::max(j.temblor, 0.5f);
                    Sonidos::Sonar(Sonidos::Impacto, 0.9f, 0.5f);
                }
                vel = -0.2f * vel;
            }
            v.Velocidad = vel;

            // 8. The world's edge and the ground below.
            if (mundo) {
                vec3 p = j.transform().position();
                if (p.x * p.x + p.z * p.z > mundo->Limite() * mundo->Limite()) {
                    j.BordeDelMundo();
                    v.Velocidad = 0.0f;
                }
                p = j.transform().position();
                if (p.y < mundo->Altura(p.x, p.z) - 2.0f) j.Colocar(mundo->Suelo(p.x, p.z) + vec3(0.0f, 0.3f, 0.0f));
            }

            // 9. The body follows the controller.
            vec3 antes = v.Posicion();
            v.Poner(j.transform().position(), j.Yaw);
            vec3 paso = v.Posicion() - antes;
            c.Recorrido += std::sqrt(paso.x * paso.x + paso.z * paso.z);
            float arriba = std::clamp(v.Objeto().transform().up().y, -1.0f, 1.0f);
            c.InclinacionMaxima = std::max(c.InclinacionMaxima, std::acos(arriba) * math::kRad2Deg);

            // 10. Running over.
            if (std::abs(v.Velocidad) > 4.0f) Atropellar(j, v);

            // 11. The camera behind the vehicle.
            c.CamOrbita += j.mando.Mirar.x;
            float mirar2 = glm::dot(j.mando.Mirar, j.mando.Mirar);
            if (mirar2 < 0.0001f && std::abs(v.Velocidad) > 2.0f)
                c.CamOrbita += Diferencia(c.CamOrbita, 0.0f) * std::clamp(1.5f * dt, 0.0f, 1.0f);
            j.Pitch = std::clamp(j.Pitch - j.mando.Mirar.y, -5.0f, 45.0f);
            if (j.Cam) {
                Transform& t = j.Cam->transform();
                vec3 meta = math::euler(j.Pitch, c.CamOrbita, 0.0f) * vec3(0.0f, 0.0f, -8.5f) + vec3(0.0f, 2.4f, 0.0f);
                float k = c.CamaraLista ? std::clamp(6.0f * dt, 0.0f, 1.0f) : 1.0f;
                t.setLocalPosition(t.localPosition() + (meta - t.localPosition()) * k);
                if (mundo) {
                    vec3 w = t.position();
                    float suelo = mundo->Altura(w.x, w.z) + 0.6f;
                    if (w.y < suelo) t.setPosition(vec3(w.x, suelo, w.z));
                }
                vec3 mira = vec3(0.0f, 1.4f, 0.0f) - t.localPosition();
                if (glm::dot(mira, mira) > 1e-6f) {
                    quat objetivo = math::lookRotation(glm::normalize(mira), vec3(0.0f, 1.0f, 0.0f));
                    float kr = c.CamaraLista ? std::clamp(10.0f * dt, 0.0f, 1.0f) : 1.0f;
                    t.setLocalRotation(math::slerp(t.localRotation(), objetivo, kr));
                }
                c.CamaraLista = true;
                j.fovActual += std::clamp(3.0f * dt, 0.0f, 1.0f) * (72.0f + 0.5f * std::abs(v.Velocidad) - j.fovActual);
                j.Cam->fov = j.fovActual;
            }

            // 12. Fading effects and the shield.
            j.temblor = std::max(0.0f, j.temblor - 3.0f * dt);
            j.GolpeVisible = std::max(0.0f, j.GolpeVisible - 1.6f * dt);
            j.Curado = std::max(0.0f, j.Curado - 1.2f * dt);
            j.Anim = 0;
            j.Escudos(dt);
        }

        // --- Running over ---
        static void Atropellar(Jugador& j, Conducible& v) {
            EstadoConduccion& c = j.Conduccion;
            float ahora = Time::now();
            bool enLinea = EnLinea();
            if (enLinea && ahora <= c.ProximoAtropello) return;
            // Victims may leave the list as they die: walk a copy.
            std::vector<::Blanco*> blancos = ::Blanco::Todos();
            for (::Blanco* b : blancos) {
                if (!b->Vivo()) continue;
                ClaseBlanco clase = b->Clase();
                if (clase != ClaseBlanco::Enemigo && clase != ClaseBlanco::Remoto && clase != ClaseBlanco::Protegido)
                    continue;
                if (!Conducible::Atropella(v.Tipo, v.Velocidad, j.transform().inverseTransformPoint(b->Base())))
                    continue;
                if (!enLinea) {
                    // Offline only aliens are about, and they die at once.
                    if (clase != ClaseBlanco::Enemigo || !Conducible::AtropellarLocal) continue;
                    Anotar(v, *b);
                    Conducible::AtropellarLocal(*b);
                    continue;
                }
                if (ahora <= c.ProximoAtropello) return;
                if (clase == ClaseBlanco::Remoto) {
                    if (b->EnAvion() || !b->Rival()) continue;
                    if (Conducible::Enlaces.Atropello) Conducible::Enlaces.Atropello(b->Id(), false);
                } else if (clase == ClaseBlanco::Enemigo) {
                    if (Conducible::Enlaces.Atropello) Conducible::Enlaces.Atropello(b->Id(), true);
                } else {
                    int equipo = Conducible::Enlaces.MiEquipo ? Conducible::Enlaces.MiEquipo() : -1;
                    if (equipo != 0) continue;
                    if (Conducible::Enlaces.AtropelloProtegido) Conducible::Enlaces.AtropelloProtegido();
                }
                Anotar(v, *b);
                c.ProximoAtropello = ahora + 0.25f;
            }
        }
        static void Anotar(const Conducible& v, const ::Blanco& b) {
            eventlog::write("atropello",
                            {{"k", v.Indice}, {"victima", b.Id()}, {"clase", ::Blanco::Nombre(b.Clase())}});
        }
    };

    // 1. Whoever changed Vehiculo, the player is seated in it or put out of the one he was in.
    EstadoConduccion& c = Conduccion;
    if (c.Dentro != Vehiculo) {
        if (c.Dentro >= 0) Paso::Salir(*this, Conducible::De(c.Dentro), true);
        Conducible* nuevo = Conducible::De(Vehiculo);
        if (Vehiculo >= 0 && nuevo && Vivo() && !nuevo->Destruido())
            Paso::Entrar(*this, *nuevo);
        else
            Vehiculo = -1;
    }
    // A dead player, or a call that only settles the seat, goes no further.
    if (!Vivo() || dt <= 0.0f) return EnVehiculo();

    // 2. Driving: the vehicle button gets out, anything else drives.
    if (EnVehiculo()) {
        VehiculoCerca = nullptr;
        Conducible* v = Conducible::De(Vehiculo);
        if (mando.Vehiculo) {
            Paso::Salir(*this, v, false);
            return true;
        }
        Paso::Conducir(*this, *v, dt);
        return true;
    }

    // 3. Within reach; the button asks the server online and gets in offline.
    Conducible* cerca = Conducible::Cerca(transform().position(), Conducible::Alcance);
    VehiculoCerca = cerca ? &cerca->Objeto() : nullptr;
    if (!mando.Vehiculo || !cerca) return false;
    if (EnLinea()) {
        if (Conducible::Enlaces.PedirVehiculo) Conducible::Enlaces.PedirVehiculo(cerca->Indice);
        return false;
    }
    Vehiculo = cerca->Indice;
    Paso::Entrar(*this, *cerca);
    return false;
}

// A dead (or respawning) driver leaves: the driving step's first part puts him out without a request.
void Jugador::BajarMuerto() {
    Vehiculo = -1;
    PasoVehiculo(0.0f);
}
