// The match controller and the composition root. One scene object carries it; when it wakes it builds the
// world, the local player and the shared actors and adds every other top-level component, then each frame it
// runs a small state machine (menu, connecting, playing, paused, defeated) and hands the match to the rules
// of the mode being played, which live in their own object for as long as the mode does. Live state belongs
// to the components that simulate it (the player, the aliens, the weapon points); the match asks them.
#pragma once

#include "audio/Sonidos.h"
#include "game/Partida.h"
#include "game/Red.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "reglas/MensajesServidor.h"
#include "reglas/Modos.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bioma;
class CamaraMenu;
class Enemigo;
class Object;
class PuntoArma;
class ReglasModo;
struct Mando;

class Juego : public Component, public Red::Receptor {
public:
    enum class Estado : int32_t { Menu = 0, Conectando = 1, Jugando = 2, Pausa = 3, Derrota = 4 };
    using Modo = ::Modo;
    // The music screen the frame loop asks the sound bank for.
    using Pantalla = Sonidos::Pantalla;

    // Hooks through which the services reach the match; each is unset until its service exists.
    struct Servicios {
        std::function<bool()> ActualizacionObligatoria; // an update blocks play
        std::function<void()> BuscarActualizacion;      // check for a new build now
        std::function<void()> RefrescarCuenta;          // ask the account service for the profile now
        std::function<void(int id, const std::string& datos)> VozRecibida; // voice chunk of a speaker
        std::function<void(const MsgXp& m)> XpRecibida;                    // the rank display takes a match's report
        std::function<bool()> CampanaActiva;                               // a campaign mission is being played
        std::function<void()> TerminarCampana;                             // end the mission in progress
        std::function<bool()> CampanaEnInforme; // the mission's briefing is up: play waits, the controls too
    };
    static Servicios Enlaces;
    // The components above the match controller in the build (title scene, voice chat, account service,
    // interface, updater), added to its object at start-up in this order between the showcase and the link.
    // The program fills the list before it creates the match controller; tests may leave it empty.
    static std::vector<std::function<void(Object&)>> Complementos;

    static Juego* I;

    Juego();
    ~Juego() override;

    // --- Match ---
    Estado estado = Estado::Menu; // changed through CambiarEstado, which the play log hears
    Modo modo = Modo::Solo;
    int oleada = 0;
    int puntos = 0, bajas = 0;
    int record = 0, recordOleada = 0; // best Solo points and wave (stored)
    bool NuevoRecord = false;
    float InicioPartida = 0.0f, FinPartida = 0.0f;

    // --- Banners ---
    std::string MensajeGrande;
    float MensajeHasta = 0.0f;
    std::string AvisoTexto;
    float AvisoHasta = 0.0f;
    std::vector<EntradaFeed> Feed;       // oldest first, at most 5
    std::optional<std::string> ErrorRed; // why the last connection failed or was lost

    // --- Identity ---
    int MiId = -1;
    std::string SalaActual;
    std::string Apodo;
    int MiColor = 0, MiAvatar = 1;
    bool ConEscuadra = false;
    int MiEquipo = -1;

    // --- Online ---
    int SegundosRestantes = 0, EnemigosQuedan = 0;
    float ReaparecerEn = 0.0f;
    bool MostrarTabla = false;
    std::optional<std::string> FinTitulo, FinTexto;
    float FinHasta = 0.0f;
    std::map<int, FilaMarcador> Marcador;
    std::map<int, int> RangoDe;
    std::optional<MsgXp> UltimaXp;

    // --- Misc ---
    int ArmaGolpe = -1; // weapon reported with the next alien hit; set only around a melee blow

    // --- Others in the match (records of Partida.h) ---
    // The remote players themselves are JugadorRemoto::Todos. This is the plain view of them that the
    // overlay's markers, the radar and the battle-royale spectator still read: created and removed with them,
    // the snapshot's values, the position and heading their bodies show.
    Pantalla Musica = Pantalla::Menu; // asked of the sound bank each frame

    // --- Entry points (menu, account service, campaign) ---
    void IniciarSolo();
    void IniciarEnLinea(Modo m);
    void IniciarEnLinea(Modo m, const std::string& sala);
    void EmpezarCampana(const Bioma& b);
    void OleadaCampana(int nivel);
    void Pausar();
    void Continuar();
    void IrAlMenu();
    void Derrota();
    void CambiarMundo(const Bioma& b);
    // The application went to the background: Solo pauses, online matches go on.
    void AlSegundoPlano();
    // Starts the rules of mode m (the old ones go with everything they held); the start entry points call it.
    void EmpezarModo(Modo m);
    void CambiarEstado(Estado e);

    // --- Nickname rules ---
    // Null when accepted and stored, else the message of the first rule broken (or of a store that failed).
    std::optional<std::string> CrearApodo(const std::string& texto);
    static std::optional<std::string> ErrorApodo(const std::string& texto);
    static bool FaltaApodo();
    static std::string Limpio(const std::string& s);

    // --- Mode keys on the wire and at the account service ---
    static std::string Clave(Modo m) { return Modos::Clave(m); }
    static std::optional<Modo> ModoDeClave(const std::string& clave) { return Modos::DeClave(clave); }

    // --- Derived queries ---
    bool EnLinea() const { return Modos::EnLinea(modo); }
    bool Libre() const { return Modos::Libre(modo); }
    bool PorEquipos() const { return Modos::PorEquipos(modo); }
    bool EsAliado(int id) const;
    // The weapon points the server's indexes name: the round's loot in battle royale, else the world's points
    // (the map's own first, then drops). A slot the server never filled is null.
    std::vector<Ref<PuntoArma>>& PuntosActivos();
    bool LlevoBandera() const;
    bool PuedeSaltar() const;
    bool EnAvion() const;
    float AvionSaleEn() const;
    std::vector<vec3> Blancos() const;
    ::Enemigo* Enemigo(int id) const; // the living alien with that server id, or null
    bool MisionActiva() const { return Enlaces.CampanaActiva && Enlaces.CampanaActiva(); }
    // The rules of the mode being played, as type T, or null: a read-only view for the interface, and the
    // rules themselves for the match and tests.
    template <class T> const T* Reglas() const { return dynamic_cast<const T*>(reglas.get()); }
    template <class T> T* Reglas() { return dynamic_cast<T*>(reglas.get()); }
    CamaraMenu* Orbita() const { return camaraMenu; }

    // --- Message handling ---
    void Mensaje(const std::string& json) override; // throws on a message missing required data
    void Desconectado(const std::string& motivo) override;
    bool EnMenu() const override { return estado == Estado::Menu; }
    void Estado_(const MsgEstado& m);
    void Muerte(const MsgMuerte& m);

    // --- Banners ---
    void Noticia(const std::string& texto, bool mio);
    void Grande(const std::string& texto, float segundos);
    void Aviso(const std::string& texto);
    std::string Nombre(int id) const; // "Tú", the roster nickname or "?"

    // --- Outgoing events ---
    void DisparoPropio(int tipo, vec3 boca, vec3 fin);
    void GranadaLanzada(vec3 origen, vec3 velocidad);
    void Accion(const std::string& a);
    void GolpeJugador(int id, float dano, int arma, bool cabeza);
    void GolpeEnemigo(int id, float dano);
    void GolpeProtegido(float dano, int arma, bool cabeza);
    void GolpeVehiculo(int vehiculo, float dano, int arma);
    void Atropello(int victima, bool esEnemigo);
    void AtropelloProtegido();
    void DanoRecibido(float dano, vec3 desde, int arma);
    void VozPropia(const std::string& datos);
    void PedirVehiculo(int k);
    void PedirArma(int indice);
    void SaltoPropio();
    void EnviarYa() { proximoEnvio = 0.0f; }

    // --- Offline waves (the Solo rules run them) ---
    void SiguienteOleada();
    void EnemigoAbatido(const ::Enemigo& e);
    // A dropped item at index k of the world's list, on the ground under `posicion`.
    PuntoArma& CrearSuelta(int k, vec3 posicion, int tipo);
    void QuitarSueltas();

    void Limpiar();

    // --- Shared with the mode rules ---
    // Respawn at p facing yaw with fresh weapons, armed, in the player's own look.
    void Reaparecer(vec3 p, float yaw);
    float Altura(float x, float z) const; // terrain height under x, z
    vec3 Suelo(float x, float z) const { return vec3(x, Altura(x, z), z); }

    static constexpr float IntervaloEnvio = 1.0f / 12.0f;
    static constexpr size_t MaxFeed = 5;
    static constexpr int MaxSuelta = 400;

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    // --- Handlers ---
    void Hola(const MsgHola& m);
    void Lista(const MsgLista& m);
    void Xp(const MsgXp& m);
    void Auto(const std::string& t, const MsgAuto& m);
    void Suelta(const MsgSuelta& m);
    void ArmaTomada(const MsgArma& m);

    // --- Helpers ---
    void Arrancar();                                       // the start-up sequence
    void ColocarJugador();                                 // start-up step 5: the spawn by the base, armed
    void Empezar(const Bioma& b, bool oleadasAutomaticas); // the start shared by Solo and a campaign mission
    void EnviarEstado();                                   // the periodic "e"
    void Vista();                                          // the view of the others follows their bodies
    static double Pared();                                 // wall-clock seconds, for lines two games compare
    void PuntosNormales(bool asesino);                     // the map's weapon points for a mode
    bool GuardarIdentidad();                               // stores nickname, colour and body; false if not saved
    void RegistrarPosicion();                              // the play log's position line, once a second
    void TerminarMision() {
        if (Enlaces.TerminarCampana) Enlaces.TerminarCampana();
    }
    bool BloqueaActualizacion() const { return Enlaces.ActualizacionObligatoria && Enlaces.ActualizacionObligatoria(); }

    Red* red = nullptr;                 // the link, on this object
    CamaraMenu* camaraMenu = nullptr;   // the menu's orbit, on this object
    std::unique_ptr<ReglasModo> reglas; // the mode being played; null in the menu
    float proximoEnvio = 0.0f;          // game clock of the next state message
    float proximaPosicion = 0.0f;       // game clock of the next position line of the play log
    float proximaVista = 0.0f;          // game clock of the next remote-body lines of the play log
};
