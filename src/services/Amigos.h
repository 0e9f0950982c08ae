// The account service's client: the anonymous account made the first time a nickname exists, the profile
// polled every 4 s in the menu and every 15 s elsewhere (at once after any action), friends by friend
// code, squads (whose members follow the leader into the same room), the player search, server notices,
// the recovery code and recovery on a new device, deletion, and reports of players. Requests go out on the
// HTTP worker thread; their answers come back on the main thread, where all of this state lives.
#pragma once

#include "platform/scene/Component.h"
#include "reglas/Modos.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Amigos : public Component {
public:
    // --- Request records (written with every field, in this order) ---
    struct Pedido {
        std::string token, apodo, codigo, escuadra, modo, buscar;
        int jugando = 0;
    };
    struct PedidoCodigo {
        std::string token, codigo;
    };
    struct PedidoReporte {
        std::string token, apodo, motivo, sala;
    };

    // --- Response records (unknown fields ignored, missing ones at their defaults) ---
    struct Cuenta {
        std::string codigo, token;
    };
    struct Amigo {
        std::string codigo, apodo;
        int enLinea = 0, jugando = 0, enEscuadra = 0;
    };
    struct Invitacion {
        std::string escuadra, de, apodo; // squad id, inviter's code and nickname
    };
    struct Miembro {
        std::string codigo, apodo;
    };
    struct Escuadra {
        std::string id, lider, modo, sala; // sala: the squad's match room, empty when none
        int soyLider = 0;
        int partidaId = 0; // grows with each match the squad starts
        std::vector<Miembro> miembros;
    };
    struct AvisoSrv {
        int id = 0;
        std::string texto, tipo; // tipo "info" or another kind
    };
    struct Solicitud {
        std::string codigo, apodo;
    };
    // The profile's rank record; the rank display takes it through AlRango.
    struct InfoRango {
        int xp = 0, nivel = 0, rango = 0, xpNivel = 0, xpFalta = 0, xpTramo = 0;
        int partidas = 0, bajas = 0, victorias = 0;
        std::string nombre, siguiente, proxima, proximoRango;
        std::vector<std::string> ventajas;
    };
    struct Yo {
        std::string codigo;
        std::vector<Amigo> amigos;
        std::vector<Invitacion> invitaciones;
        std::optional<Escuadra> escuadra;
        std::vector<AvisoSrv> avisos;
        std::vector<Solicitud> solicitudes;
        std::optional<InfoRango> rango;
    };
    struct JugadorLista {
        std::string codigo, apodo;
        int enLinea = 0, hace = 0, enviada = 0; // hace: seconds since the player was last seen
    };
    struct Lista {
        std::vector<JugadorLista> jugadores;
    };
    struct RespuestaSala {
        std::string sala;
    };
    struct Transferencia {
        std::string transferencia;
    };
    struct Recuperada {
        std::string codigo, token, apodo;
    };
    struct Error {
        std::string detail;
    };

    // Absent on success, else the text to show.
    using Fin = std::function<void(const std::optional<std::string>& error)>;
    using Respuesta = std::function<void(int estado, const std::string& cuerpo)>;

    static constexpr const char* ClaveToken = "amigos_token";
    static constexpr const char* ClaveCodigo = "amigos_codigo";
    static constexpr float Tiempo = 10.0f;           // s a request may take
    static constexpr float IntervaloMenu = 4.0f;     // s between profile polls in the menu
    static constexpr float IntervaloPartida = 15.0f; // s between polls anywhere else
    static constexpr float DuracionMensaje = 3.0f;   // s the status line shows
    static constexpr float EsperaTransferencia = 5.0f;

    static Amigos* I;

    // --- State the interface reads ---
    std::optional<Yo> Datos;                                 // the last profile
    std::optional<std::vector<JugadorLista>> Jugadores;      // the last search result
    bool Buscando = false;                                   // a search is running
    std::deque<std::pair<std::string, bool>> Notificaciones; // (text, is-info) for the banner
    std::string Mensaje;                                     // the social panel's status line ...
    float MensajeHasta = 0.0f;                               // ... shown until this clock time
    std::optional<std::string> CodigoTransferencia, TransferenciaError;

    // --- Derived ---
    const std::string& Token() const { return token; }
    std::string Codigo() const; // the stored friend code, or ""
    bool EnEscuadra() const;
    int Conectados() const; // friends online
    int Invitaciones() const;
    int Solicitudes() const;

    // --- Transport ---
    // The service base address, without a trailing slash ("" when there is none).
    static std::string BaseServicio();
    void Post(const std::string& ruta, const Pedido& p, Respuesta r);
    void EnviarJson(const std::string& ruta, const std::string& json, Respuesta r);

    // --- Operations ---
    void Ya(); // poll the profile on the next frame
    void Avisar(const std::string& m);
    void Agregar(const std::string& codigo);
    void AceptarAmigo(const std::string& codigo);
    void RechazarAmigo(const std::string& codigo);
    void Quitar(const std::string& codigo);
    void Invitar(const std::string& codigo, const std::string& apodo);
    void Aceptar(const std::string& eid);
    void Rechazar(const std::string& eid);
    void Salir();
    void Jugar(Modo m);
    void Buscar(const std::string& texto);
    void AgregarJugador(JugadorLista& j);
    void PedirCodigoSecreto();
    void Recuperar(const std::string& codigo, Fin fin);
    void Borrar(Fin fin);
    void Reportar(const std::string& apodo, const std::string& motivo, Fin fin);
    // The next notice for the banner; false when none waits.
    bool SacarNotificacion(std::string& texto, bool& info);

    // --- Mode keys ---
    static Modo ModoDe(const std::string& clave); // unknown: Todos
    static std::string Clave(Modo m);             // unknown: "todos"

    // --- Records on the wire ---
    static std::string Escribir(const Pedido& p);
    static std::string Escribir(const PedidoCodigo& p);
    static std::string Escribir(const PedidoReporte& p);
    static std::optional<Yo> LeerYo(const std::string& cuerpo);
    static std::optional<Lista> LeerLista(const std::string& cuerpo);
    // The service's error text, or "Sin enlace con el mando" without one.
    static std::string Detalle(const std::string& cuerpo);

    // --- Hooks ---
    // The rank display takes each profile's rank record (set by the program; unset: nobody shows ranks).
    static inline std::function<void(const InfoRango&)> AlRango;
    // Runs once the first profile of this run arrives, when the account works (the scoreboard then sends the
    // reports it kept while there was none).
    static inline std::function<void()> AlTenerCuenta;
    // The service base address; unset: the link's (Red::BaseServicio).
    static inline std::function<std::string()> Base;
    // Tests poll in a headless run too; the game never does.
    static inline bool SondearSinVentana = false;

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    void Consultar();                       // the profile query
    void Perfil(const std::string& cuerpo); // a 200 answer of "/yo"
    void SeguirEscuadra();                  // after each profile
    void Accion(const std::string& ruta, Pedido p, std::optional<std::string> exito);
    void GuardarCuenta(const std::string& tok, const std::string& codigo);
    bool Vivo() const { return I == this; }

    std::string token;                 // the credential (stored "amigos_token"); never logged
    float proximaTransferencia = 0.0f; // earliest clock time of the next transfer-code request
    bool consultando = false;          // a profile or transfer request runs
    float proxima = 0.0f;              // clock time of the next profile poll
    bool primera = true;               // the first profile has not been seen yet
    int ultimaPartida = -1;            // the squad match already followed
    std::shared_ptr<bool> vida;        // false once destroyed: late answers are dropped
};
