// The local player: one object in the scene, created once by the match controller and reused for every
// match and respawn. It moves on foot (walk, sprint, crouch, prone, roll, jump, wade) on a character
// controller, uses teleporter pads, stays inside the world circle, and carries the game's only camera with
// its first-person hands, aiming, shake, recoil, bob, third-person follow camera and death orbit. It fights
// with two weapon slots (shots decided by its own rays, melee, grenades, reloads, pickups) and takes damage
// with the shield first (Jugador_armas.cpp).
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Time.h"
#include "player/ArmaEnMano.h"
#include "player/Caida.h"
#include "player/CampoVision.h"
#include "player/Conduccion.h"
#include "player/Mando.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Blanco;
class Camera;
class Component;
class CharacterController;
class Light;
class Object;
class PuntoArma;

class Jugador : public Component {
public:
    // Collision and render layers.
    static constexpr int CapaJugador = 8; // the player, its hands, body and first-person models
    static constexpr int CapaEnemigo = 9; // aliens
    static constexpr int CapaProyectil = 10;
    static constexpr int CapaRemoto = 11; // remote players and the escorted person
    static constexpr float EscudoMax = 100.0f;
    static constexpr float VidaMax = 100.0f;
    static constexpr float AlturaParacaidas = 60.0f; // m above the ground where the parachute opens

    enum class Aire : int32_t { Suelo = 0, Avion = 1, Caida = 2, Paracaidas = 3 };
    enum class Camara : int32_t { Primera = 0, Tercera = 1, Lejana = 2 };

    static Jugador* I;
    // The camera mode, persisted under "camara"; read from the store when the first player is created.
    static Camara ModoCamara;
    static const std::array<std::string, 3> NombresCamara; // "FPP", "TPP", "TPP+"
    // Aim sensitivity factor of the rank settings, set by whoever owns them; 1 without them.
    static inline float SensibilidadMira = 1.0f;

    // What the player asks of the match above it; each hook is set by the match controller, unset in tests.
    struct Servicios {
        std::function<bool()> EnLinea;                 // an online match is being played
        std::function<bool()> CamaraDelPartido;        // the match's spectator camera drives the view
        std::function<void()> Teletransportado;        // the player jumped between pads: report it now
        std::function<void(const std::string&)> Aviso; // a small notice on the overlay
    };
    static inline Servicios Enlaces;
    // What the player's fighting reports to the match: shots, throws, actions and damage become server
    // messages online, a death offline ends the game. Set once for the program by the match controller; unset
    // in tests, where nothing is reported, the match counts as being played and the world's points are on offer.
    struct Reportes {
        std::function<void(int tipo, vec3 boca, vec3 fin)> Disparo;
        std::function<void(vec3 origen, vec3 velocidad)> Granada;
        std::function<void(const std::string&)> Accion;             // "recargar" or "golpe"
        std::function<void(float dano, vec3 desde, int arma)> Dano; // online damage from a local source
        std::function<void(int indice)> PedirArma;                  // online take of a weapon point
        std::function<void()> Derrota;                              // offline death
        std::function<void(const std::string&, float)> Grande;      // the big banner for some seconds
        std::function<bool()> Jugando;                              // the match is in its playing state
        std::function<bool()> EnPausa;                              // the pause screen is up
        std::function<std::vector<vec3>()> Blancos;                 // aim-assistance points
        std::function<std::vector<Ref<PuntoArma>>*()> Puntos;       // the weapon points on offer
        std::function<void(int)> ArmaGolpe;                         // the melee kind for alien reports, -1 after
    };
    static Reportes& Informes();
    // The own body's side of the player. The body lives above the player in the build graph
    // (actors/CuerpoJugador): it fills these when it joins the player's object, reads the player's public
    // state in each late step and clears them when it goes. Unset, the player simply has no body.
    struct Cuerpo {
        std::function<void()> Construir;                                      // rebuild if Avatar or Color changed
        std::function<void()> Disparo;                                        // a shot left the weapon in hand
        std::function<void(const std::string& accion, bool agachado)> Accion; // "recargar", "granada", "golpe"
        std::function<void(vec3 desde)> Impacto;                              // a hit from `desde`
        std::function<std::optional<vec3>()> Boca;                            // the body's muzzle while it shows
    };
    Cuerpo CuerpoEnlazado;

    // An object "Jugador" on the player's layer carrying the component.
    static Object& Crear();

    // --- State read by the match, the interface and the other Parts ---
    float Escudo = EscudoMax;
    float Vida = VidaMax;
    int Granadas = 4;
    std::array<std::optional<::ArmaEnMano>, 2> Armas; // slot 1 may be empty
    int ArmaActual = 0;                               // slot in hand
    bool Apuntando = false;
    bool ApuntandoEnemigo = false; // the aim line is on a rival
    bool EnAgua = false;           // the position is in water (set each frame on foot)
    Ref<PuntoArma> ArmaCerca;      // nearest offered weapon or ammunition point
    Ref<PuntoArma> BotiquinCerca;  // nearest medical kit
    bool Agachado = false;
    bool Tendido = false;
    bool Corriendo = false;
    int Vehiculo = -1;         // index of the world vehicle being driven (the server names them so); -1 on foot
    Ref<Object> VehiculoCerca; // a vehicle within reach
    float UltimoDano = -99.0f; // game clock of the last damage; -99 = never
    float Curado = 0.0f, GolpeVisible = 0.0f, MarcaImpacto = 0.0f, MarcaBaja = 0.0f; // overlay flashes 0-1
    vec3 DireccionUltimoGolpe{0.0f, 0.0f, 1.0f}; // from the player toward the source of the last hit
    float Yaw = 0.0f;                            // degrees, about the vertical
    float Pitch = 0.0f;                          // degrees, positive looks down; -80..80
    int Anim = 0;                                // movement code 0-8 sent to the others
    Aire FaseAire = Aire::Suelo;
    float MuerteEn = -99.0f;   // game clock of the last death; -99 = never
    Camera* Cam = nullptr;     // the game's camera, on the child "Camara"
    int Avatar = 1, Color = 0; // the look the own body and the first-person arms wear (set by Vestir)

    bool Vivo() const { return Vida > 0.0f; }
    bool EnVehiculo() const { return Vehiculo >= 0; }
    bool EnAvion() const { return FaseAire == Aire::Avion; }
    bool Rodando() const; // a roll is running
    ::ArmaEnMano* ArmaEnMano() {
        return Armas[static_cast<size_t>(ArmaActual)] ? &*Armas[static_cast<size_t>(ArmaActual)] : nullptr;
    }
    const ::ArmaEnMano* ArmaEnMano() const {
        return Armas[static_cast<size_t>(ArmaActual)] ? &*Armas[static_cast<size_t>(ArmaActual)] : nullptr;
    }
    float AlturaSobreSuelo() const; // feet above the terrain at the player's x, z
    bool Telescopica() const;       // aiming through a telescopic sight
    bool TerceraActiva() const;     // the third-person view is what the player sees now

    // --- Lifecycle ---
    // One frame of play driven by one frame of input; the match controller calls it after reading the controls.
    void Actualizar(float dt, const Mando& mando);
    // Respawn at pos facing mirarHacia (degrees), with new weapons when armasNuevas.
    void Reiniciar(vec3 pos, float mirarHacia, bool armasNuevas);
    // The look (body index and colour) of the own body and the first-person arms; rebuilt only on a change.
    void Vestir(int avatar, int color);

    // --- What the match tells the player ---
    void Sincronizar(float vida, float escudo); // the server's health and shield
    void Matar();                               // a death the server reported
    void SubirAlAvion();                        // boards the battle-royale plane
    void RecibirArma(int tipo);                 // a pickup: a weapon kind, 5 ammunition or 6 medical kit
    // Adds ammunition to every slot of kind indiceTipo (every slot when negative), up to each reserve's cap.
    void Recargar(int indiceTipo, int balas, int cargadores);
    void SumarGranada(); // one more grenade, up to the most a player carries
    // Damage from a grenade, rocket or plasma: online it is reported and only shown, offline the shield
    // takes it first and a death ends the game.
    void Recibir(float dano, vec3 desde, int arma);
    // The visible and audible reaction to a hit from `desde`.
    void EfectoGolpe(vec3 desde, bool escudoRoto);
    // Offline shield and health regeneration.
    void Escudos(float dt);
    // Takes what a weapon point offers (online it only asks the server).
    void TomarArma(PuntoArma& p);

    // --- Targeting ---
    // The nearest living rival (aliens first, then players) within `alcance` of the camera and `cono`
    // degrees of its forward axis, or null.
    ::Blanco* Blanco(float alcance, float cono) const;
    static vec3 CentroDe(const ::Blanco& b);
    static vec3 FrenteDe(const ::Blanco& b);
    static bool EsRival(const ::Blanco* b);

    // --- Stance ---
    void Agachar(bool si, bool forzar);
    void Tender(bool si);
    void CuerpoPropio(); // (re)builds the own body for Avatar and Color (nothing without a body)
    void Teletransportar();

    // --- Camera and first-person view ---
    static void CambiarCamara(); // next mode, saved
    static void CargarCamara();  // reads the stored mode (clamped to 0-2)
    void Temblar(float cuanto);
    void Patear(float grados); // recoil: lifts the view, at most 6 degrees in all
    void Armado(bool visible); // shows or hides the hands (and with them the muzzle flash)
    // The first-person container of a weapon: the model at its hands position and the arms holding it.
    Object& ManosConArma(const DefArma& def);
    void CamaraTercera(float dt);

    // --- Weapon slots ---
    // Puts the two records in the slots (the second may be absent), builds their hands and takes slot 0.
    void Equipar(std::optional<::ArmaEnMano> principal, std::optional<::ArmaEnMano> respaldo);
    // Takes slot i in hand; with `sonido` the switch is heard.
    void CambiarA(int i, bool sonido);

    // --- Read-only views for the interface and tests ---
    vec3 VelocidadPlano() const { return velPlano; } // m/s
    float VelocidadVertical() const { return velY; }
    float AltoCam() const { return altoCam; }
    float FovActual() const { return fovActual; }
    float Temblor() const { return temblor; }
    float PatadaActual() const { return patada; }
    float Apuntado() const { return apuntar; } // aiming blend 0-1
    bool EnTele() const { return enTele; }
    int LadoRodar() const { return ladoRodar; }    // -1 left, +1 right, 0 forward (valid while Rodando)
    const Mando& Entrada() const { return mando; } // the input of the last Actualizar
    // Actualizar ran in this frame (a match is being played and not paused offline).
    bool ActualizadoAhora() const { return fotogramaActualizado == Time::frameCount(); }
    Object* Manos() const { return manos.get(); }
    Object* Fogonazo() const { return fogonazo.get(); }
    CharacterController* Controlador() const { return cc; }
    float GolpeInicio() const { return golpeInicio; }
    bool RecargandoEscudo() const { return recargandoEscudo; }
    vec3 Boca() const; // where the next shot leaves the weapon in hand

    // The drop plane, the free fall and the parachute (Jugador_caida.cpp).
    EstadoCaida Caida;
    // Vehicles within reach, getting in and out, and driving (Jugador_vehiculo.cpp).
    EstadoConduccion Conduccion;

protected:
    void awake() override;
    void onDestroy() override;

private:
    // --- Steps of the update ---
    void PasoAvion(float dt); // the plane ride (Jugador_caida.cpp)
    void PasoCaida(float dt); // in the air after the plane (Jugador_caida.cpp)
    bool
    PasoVehiculo(float dt); // near, in or out of a vehicle; true while driving takes the frame (Jugador_vehiculo.cpp)
    void BajarMuerto();     // a dead driver leaves the vehicle (Jugador_vehiculo.cpp)
    void EnPie(float dt);
    void Muerto(float dt);
    void Mirar();
    void Mover(float dt, vec3 deseo);
    void BordeDelMundo();
    void VistaEfectos(float dt);
    void CamaraMuerte(float dt);
    void ManejarArmas(float dt);
    void Disparar(::ArmaEnMano& a);
    void Golpear(::ArmaEnMano& a);
    void ProcesarGolpe(::ArmaEnMano& a, float dt);
    void AplicarGolpe();
    void LanzarGranada();
    void PuntosCercanos();
    void Fogonazos();
    void Colocar(vec3 pos); // moves the object with the controller switched off

    // --- Movement state ---
    vec3 velPlano{0.0f};                          // m/s, horizontal
    float velY = 0.0f;                            // m/s
    float rodarHasta = 0.0f;                      // game clock at which the running roll ends; 0 after a finished roll
    float ultimoAgachar = -9.0f;                  // game clock of the last crouch press
    int ladoRodar = 0;                            // -1 left, +1 right, 0 forward
    vec3 dirRodar{0.0f};                          // unit, roll direction
    float distPaso = 0.0f;                        // m walked since the last footstep
    float ultimoChapoteo = -9.0f;                 // game clock of the last splash
    bool enTele = false;                          // standing on a teleporter pad
    bool vivoAntes = true;                        // alive at the end of the previous update
    Mando mando;                                  // this frame's input, given to Actualizar
    uint64_t fotogramaActualizado = ~uint64_t{0}; // Time::frameCount() of the last Actualizar; none yet
    bool recargandoEscudo = false;                // the shield regeneration sound has played for this regeneration
    float altoCam = 1.62f;                        // m, current eye height
    float proximoBotiquin = 0.0f;                 // game clock of the next allowed medical kit
    CharacterController* cc = nullptr;            // on this object, lives as long as it

    // --- Weapons state used by the view ---
    float golpeInicio = -9.0f;   // game clock of the last melee strike
    bool golpeAplicado = true;   // the strike's hit was resolved
    int golpeArma = 8;           // 7 bat or 8 rifle butt
    Ref<Component> golpeBlanco;  // the victim chosen when the strike started (a Blanco), or null
    float finFogonazo = 0.0f;    // game clock until which the muzzle flash shows
    uint32_t mascaraDisparo = 0; // layers shot rays hit
    Ref<Object> fogonazo;        // the muzzle flash quad
    Ref<Light> luzFogonazo;      // its point light, on a child of this object

    // --- Camera state ---
    float apuntar = 0.0f;                      // aiming blend 0-1
    float fovActual = CampoVision::PorDefecto; // degrees
    float temblor = 0.0f;                      // shake strength
    float patada = 0.0f;                       // degrees, recoil kick lifting the view
    float balanceo = 0.0f;                     // radians, bob phase
    vec3 camTercera{0.0f};                     // current third-person camera position (world)
    bool camTerceraLista = false;              // camTercera is valid
    uint32_t mascaraCamara = 0;                // layers the third-person camera collides with; set on first use
    Ref<Object> manos;                         // the hands holder, child of the camera

    static inline bool camaraCargada = false; // ModoCamara was read from the store
};
