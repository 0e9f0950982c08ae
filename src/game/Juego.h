// The match controller and the composition root. One scene object carries it; when it wakes it builds the
// world, the local player and the shared actors and adds every other top-level component, then each frame
// it runs whichever match is being played: offline waves, a campaign mission or an online match fed by
// the server's messages. The interface draws from its public fields and calls its entry points.
#pragma once

#include "audio/Sonidos.h"
#include "game/MensajesServidor.h"
#include "game/Partida.h"
#include "game/Red.h"
#include "platform/scene/Component.h"

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Bioma;

class Juego : public Component, public Red::Receptor {
public:
    enum class Estado : int32_t { Menu = 0, Conectando = 1, Jugando = 2, Pausa = 3, Derrota = 4 };
    enum class Modo : int32_t { Solo = 0, Coop = 1, Todos = 2, Batalla = 3, Bandera = 4, Asesino = 5, Escolta = 6 };
    // The music screen the frame loop asks the sound bank for.
    using Pantalla = Sonidos::Pantalla;

    // Hooks through which the services reach the match; each is unset until its service exists.
    struct Servicios {
        std::function<bool()> ActualizacionObligatoria; // an update blocks play
        std::function<void()> BuscarActualizacion;      // check for a new build now
        std::function<void()> RefrescarCuenta;          // ask the account service for the profile now
        std::function<void(int id, const std::string& datos)> VozRecibida; // voice chunk of a speaker
        std::function<bool()> CampanaActiva;                               // a campaign mission is being played
        std::function<void()> TerminarCampana;                             // end the mission in progress
    };
    static Servicios Enlaces;

    static Juego* I;

    // --- Match ---
    Estado estado = Estado::Menu;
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

    // --- Battle royale ---
    std::string FaseBR;
    float EsperaHasta = 0.0f;
    bool Espectador = false;
    int Quedan = 0, MiPuesto = 0;
    std::optional<std::string> Espectando;
    bool HayZona = false, ZonaCerrando = false;
    vec3 ZonaActual{0.0f}, ZonaSiguiente{0.0f}; // centre x, centre z, radius
    float ZonaSegundos = 0.0f;
    int ZonaFase = 0;
    std::vector<PuntoArmaEstado> Botin;

    // --- Flags ---
    std::array<int, 2> Capturas{0, 0};
    std::array<int, 2> BanderaEstado{0, 0};
    std::array<int, 2> BanderaPortador{-1, -1};
    std::array<vec3, 2> BanderaPos{vec3(0.0f), vec3(0.0f)};
    std::array<vec3, 2> Bases{vec3(0.0f), vec3(0.0f)};

    // --- Misc ---
    int ArmaGolpe = -1; // weapon reported with the next alien hit; set only around a melee blow

    // --- What the scene pieces show (records of Partida.h) ---
    JugadorLocal Local;
    std::vector<RemotoEstado> Remotos;                 // in creation order
    std::vector<EnemigoEstado> Enemigos;               // in creation order
    std::optional<ProtegidoEstado> Protegido;          // escort mode, after the welcome
    std::vector<VehiculoEstado> Vehiculos;             // in the world's order: the server names vehicles by index
    std::vector<PuntoArmaEstado> PuntosMundo;          // the map's points first, then dropped weapons
    int PuntosMapa = 0;                                // how many of PuntosMundo are the map's own
    Pantalla Musica = Pantalla::Menu;                  // asked of the sound bank each frame
    vec3 CamaraPos{0.0f}, CamaraMira{0.0f};            // the menu's orbiting camera
    vec3 AvionPos{0.0f}, AvionRumbo{0.0f, 0.0f, 1.0f}; // the drop plane's pose
    bool AvionVisible = false;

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

    // --- Nickname rules ---
    // Null when accepted (and stored), else the message of the first rule broken.
    std::optional<std::string> CrearApodo(const std::string& texto);
    static std::optional<std::string> ErrorApodo(const std::string& texto);
    static bool FaltaApodo();
    static std::string Limpio(const std::string& s);
    static bool EsApodoInventado(const std::string& s); // "Soldado" and three digits

    // --- Mode keys on the wire and at the account service ---
    static std::string Clave(Modo m);
    static std::optional<Modo> ModoDeClave(const std::string& clave);

    // --- Derived queries ---
    bool EnLinea() const { return modo != Modo::Solo; }
    bool Libre() const { return modo == Modo::Todos || modo == Modo::Asesino; }
    bool PorEquipos() const { return modo == Modo::Bandera || modo == Modo::Escolta; }
    bool EsAliado(int id) const;
    std::vector<PuntoArmaEstado>& PuntosActivos() { return modo == Modo::Batalla ? Botin : PuntosMundo; }
    bool LlevoBandera() const;
    bool PuedeSaltar() const;
    bool EnAvion() const { return Local.EnAvion; }
    float AvionSaleEn() const;
    std::vector<vec3> Blancos() const;
    RemotoEstado* Remoto(int id);
    EnemigoEstado* Enemigo(int id);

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
    void EnviarYa() { proximoEnvio = 0.0f; }

    // --- Battle-royale round ---
    void Fase(const MsgFase& m);
    void CrearBotin(const MsgBotin& m);
    void NuevaRonda();
    void MoverAvion();
    void SaltoPropio();
    void Espectar(float dt);

    // --- Offline waves ---
    void MoverEnemigos(float dt);
    void SiguienteOleada();
    void OleadaSuperada();
    void EnemigoAbatido(const EnemigoEstado& e);
    PuntoArmaEstado CrearSuelta(int k, vec3 posicion, int tipo);
    void QuitarSueltas();

    void Limpiar();

    static constexpr float IntervaloEnvio = 1.0f / 12.0f;
    static constexpr size_t MaxFeed = 5;
    static constexpr int MaxSuelta = 400;
    static constexpr int MaxEnemigosIA = 40;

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
    void RecibirArma(int tipo); // a pickup granted to the local player

    // --- Helpers ---
    void Arrancar();                      // the start-up sequence
    void ColocarJugador();                // start-up step 5: the spawn by the base
    void EnviarEstado();                  // the periodic "e"
    void PuntosNormales(bool asesino);    // the map's weapon points for a mode
    void LeerPuntosDelMundo();            // PuntosMundo from the world's weapon points, in their order
    std::string Nombre(int id) const;     // "Tú", the roster nickname or "?"
    float Altura(float x, float z) const; // terrain height under x, z
    vec3 Suelo(float x, float z) const { return vec3(x, Altura(x, z), z); }
    bool MisionActiva() const { return Enlaces.CampanaActiva && Enlaces.CampanaActiva(); }
    void TerminarMision() {
        if (Enlaces.TerminarCampana) Enlaces.TerminarCampana();
    }
    bool BloqueaActualizacion() const { return Enlaces.ActualizacionObligatoria && Enlaces.ActualizacionObligatoria(); }

    Red* red = nullptr;              // the link, on this object
    float proximaOleada = -1.0f;     // game clock of the next Solo wave; -1 none
    float proximoEnvio = 0.0f;       // game clock of the next state message
    vec2 avionA{0.0f}, avionB{0.0f}; // plane route, x and z
    float avionAlto = 95.0f;
    float avionDur = 14.0f;
    float avionInicio = 0.0f; // game clock at which the plane was at avionA
    bool avionEnRuta = false;
    int espectado = 0;                   // index of the watched player among the candidates
    std::array<float, 160> entradaIA{};  // alien steering: 4 per alien
    std::array<float, 80> objetivosIA{}; // 2 per alien
    std::array<float, 120> salidaIA{};   // 3 per alien
};
