// Sections: lifecycle and polling, the profile and the squad, actions, search, recovery code, recovery,
// deletion and reports, transport.
#include "services/Amigos.h"

#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "game/Red.h"
#include "platform/app/App.h"
#include "platform/net/HttpClient.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"
#include "platform/util/Utf8.h"

// Keeps the local copy of the account in step with the service. update() starts a poll when its
// time comes, Consultar() creates an account first if there is no token, and Perfil() publishes
// the answer, queues its notices and follows the squad into its match. User actions go through
// Accion(), which does not edit Datos but brings the next poll forward with Ya(). The flag
// consultando is shared by polls and the transfer-code request, so the two never overlap. Requests
// all leave through EnviarJson(), which drops answers once the component is destroyed.
Amigos* Amigos::I = nullptr;

namespace {

// The running game's nickname wins; the stored one serves while there is no game object or its
// nickname is still empty.
std::string ApodoActual() {
    if (Juego::I && !Juego::I->Apodo.empty()) return Juego::I->Apodo;
    return Settings::getString("apodo", "");
}

// Having no game object counts as being in the menu, which selects the shorter poll interval.
bool EnMenu() {
    return !Juego::I || Juego::I->estado == Juego::Estado::Menu;
}

} // namespace

// --- Lifecycle and polling ---
void Amigos::awake() {
    I = this;
    vida = std::make_shared<bool>(true);
    token = Settings::getString(ClaveToken, "");
    Juego::Enlaces.RefrescarCuenta = [] {
        if (I) I->Ya();
    };
    // The match socket carries the token so that the match counts for the account.
    Red::TokenCuenta = [] { return I ? I->token : std::string(); };
}

void Amigos::onDestroy() {
    // Cleared before the test of I: an instance that has been replaced must still drop its own
    // late answers, but must leave the hooks to its successor.
    if (vida) *vida = false;
    if (I != this) return;
    I = nullptr;
    Juego::Enlaces.RefrescarCuenta = nullptr;
    Red::TokenCuenta = nullptr;
}

void Amigos::update(float) {
    // Answers of finished requests run here (the link polls too; a second poll in a frame finds nothing).
    HttpClient::shared().poll();
    if (App::headless() && !SondearSinVentana) return;
    // An account is made from a nickname, so nothing is asked before there is one. A running query
    // also stops here, before proxima is touched, so a Ya() called meanwhile still counts and the
    // next poll follows as soon as the query ends.
    if (Juego::FaltaApodo() || consultando) return;
    const float ahora = Time::now();
    if (ahora < proxima) return;
    // The interval runs from the start of a query, not from its answer: a menu poll at 100 s
    // allows the next at 104 s. A failed query waits just as long.
    proxima = ahora + (EnMenu() ? IntervaloMenu : IntervaloPartida);
    Consultar();
}

void Amigos::Ya() {
    proxima = 0.0f;
}

void Amigos::Avisar(const std::string& m) {
    Mensaje = m;
    MensajeHasta = Time::now() + DuracionMensaje;
}

std::string Amigos::Codigo() const {
    return Settings::getString(ClaveCodigo, "");
}

// A squad record with an empty id counts as no squad. Callers rely on this test before they
// dereference Datos->escuadra.
bool Amigos::EnEscuadra() const {
    return Datos && Datos->escuadra && !Datos->escuadra->id.empty();
}

int Amigos::Conectados() const {
    // Sums the field itself, which relies on enLinea being 0 or 1.
    int n = 0;
    if (Datos)
        for (const Amigo& a : Datos->amigos) n += a.enLinea;
    return n;
}

int Amigos::Invitaciones() const {
    return Datos ? static_cast<int>(Datos->invitaciones.size()) : 0;
}

int Amigos::Solicitudes() const {
    return Datos ? static_cast<int>(Datos->solicitudes.size()) : 0;
}

// Hands out notices oldest first, one per call. When none waits, both output arguments stay as
// they were.
bool Amigos::SacarNotificacion(std::string& texto, bool& info) {
    if (Notificaciones.empty()) return false;
    texto = std::move(Notificaciones.front().first);
    info = Notificaciones.front().second;
    Notificaciones.pop_front();
    return true;
}

// An empty code leaves the stored one alone. The token in memory is set first, so this run can use
// the account even if saving fails.
void Amigos::GuardarCuenta(const std::string& tok, const std::string& codigo) {
    token = tok;
    Settings::setString(ClaveToken, tok);
    if (!codigo.empty()) Settings::setString(ClaveCodigo, codigo);
    if (!Settings::save()) logging::warn("Amigos", "no se pudo guardar la cuenta");
}

// --- The profile and the squad ---
void Amigos::Consultar() {
    // 1. Mark the query; nothing else starts one until it ends.
    consultando = true;
    // 3. The profile with the token (perhaps just obtained).
    auto perfil = [this] {
        Pedido p;
        p.token = token;
        p.apodo = ApodoActual();
        // Reported as 1 only for an online match outside the menu; an offline match sends 0.
        p.jugando = Juego::I && Juego::I->EnLinea() && Juego::I->estado != Juego::Estado::Menu ? 1 : 0;
        Post("/yo", p, [this](int estado, const std::string& cuerpo) {
            if (estado == 200) {
                Perfil(cuerpo);
            } else if (estado == 401) {
                // The token no longer opens the account: a new one is made at the next poll.
                token.clear();
                Settings::remove(ClaveToken);
                Settings::save();
            }
            // 4. Done.
            consultando = false;
        });
    };
    if (!token.empty()) {
        perfil();
        return;
    }
    // 2. No account yet: make one with the nickname.
    Pedido p;
    p.apodo = ApodoActual();
    // The lambda perfil is captured by copy because this answer arrives after Consultar() has
    // returned. consultando stays set across both requests.
    Post("/cuenta", p, [this, perfil](int estado, const std::string& cuerpo) {
        if (estado == 200) {
            auto j = json::parse(cuerpo);
            Cuenta c;
            if (j) {
                json::read(*j, "codigo", c.codigo);
                json::read(*j, "token", c.token);
            }
            if (!c.token.empty()) GuardarCuenta(c.token, c.codigo);
        }
        // Tests the token rather than the status, so a 200 without a readable token ends the query
        // too. The next poll then tries to make the account again.
        if (token.empty()) {
            consultando = false;
            return;
        }
        perfil();
    });
}

void Amigos::Perfil(const std::string& cuerpo) {
    auto yo = LeerYo(cuerpo);
    // An unreadable answer keeps the previous profile, so the screens do not go blank.
    if (!yo) {
        logging::warn("Amigos", "perfil ilegible");
        return;
    }
    Datos = std::move(*yo);
    // Written only when the code differs, which spares a settings save at each poll; an empty code
    // never replaces a stored one.
    if (!Datos->codigo.empty() && Datos->codigo != Codigo()) {
        Settings::setString(ClaveCodigo, Datos->codigo);
        Settings::save();
    }
    if (Datos->rango && !Datos->rango->nombre.empty() && AlRango) AlRango(*Datos->rango);
    // Copied before SeguirEscuadra() clears primera; read afterwards it would be false and
    // AlTenerCuenta would never run.
    const bool primerPerfil = primera;
    SeguirEscuadra();
    if (primerPerfil && AlTenerCuenta) AlTenerCuenta();
    // One sound covers the whole batch, and only if some notice is not "info": two infos and one
    // other queue three entries and play once.
    bool sonar = false;
    for (const AvisoSrv& a : Datos->avisos) {
        Notificaciones.emplace_back(a.texto, a.tipo == "info");
        sonar = sonar || a.tipo != "info";
    }
    if (sonar) Sonidos::Sonar(Sonidos::Recoger, 0.8f, 1.25f);
}

void Amigos::SeguirEscuadra() {
    const Escuadra* e = EnEscuadra() ? &*Datos->escuadra : nullptr;
    // Without a squad or without a room the id is -1, which the test below rejects.
    const int id = e && !e->sala.empty() ? e->partidaId : -1;
    // The match that was already on when the game started is never followed.
    if (primera) {
        // If the first profile shows match 7 with a room, 7 is noted and only a different id is
        // followed later. If it shows no room, -1 is noted and the first match with a positive id
        // is followed.
        primera = false;
        ultimaPartida = id;
        return;
    }
    if (id <= 0 || id == ultimaPartida) return;
    // Noted before checking whether the player can join. A match that appears while the player is
    // outside the menu, or while an update is mandatory, is therefore skipped for good and does
    // not pull them in later.
    ultimaPartida = id;
    Juego* j = Juego::I;
    const bool bloquea = Juego::Enlaces.ActualizacionObligatoria && Juego::Enlaces.ActualizacionObligatoria();
    if (j && j->estado == Juego::Estado::Menu && !bloquea) j->IniciarEnLinea(ModoDe(e->modo), e->sala);
}

// Starts the squad's match and enters its room directly instead of waiting for a poll. If the last
// profile showed partidaId 7, ultimaPartida becomes 8, so SeguirEscuadra() takes match 8 as
// already followed and does not start it a second time.
void Amigos::Jugar(Modo m) {
    if (token.empty()) return;
    Pedido p;
    p.token = token;
    p.modo = Clave(m);
    Post("/escuadra/jugar", p, [this, m](int estado, const std::string& cuerpo) {
        if (estado != 200) {
            Avisar(Detalle(cuerpo));
            return;
        }
        // The next profile shows this match; the leader is in it already.
        if (EnEscuadra()) ultimaPartida = Datos->escuadra->partidaId + 1;
        RespuestaSala r;
        if (auto j = json::parse(cuerpo)) json::read(*j, "sala", r.sala);
        if (Juego::I) Juego::I->IniciarEnLinea(m, r.sala);
        Ya();
    });
}

// --- Actions ---
void Amigos::Accion(const std::string& ruta, Pedido p, std::optional<std::string> exito) {
    // Without an account the action is dropped, not queued. Ya() brings forward the poll that
    // creates the account, and the user has to repeat the action.
    if (token.empty()) {
        Avisar("Estableciendo enlace con el mando…");
        Ya();
        return;
    }
    // The token is filled in here, so callers set only the fields of their own route.
    p.token = token;
    Post(ruta, p, [this, exito](int estado, const std::string& cuerpo) {
        if (estado == 200) {
            if (exito) Avisar(*exito);
        } else {
            Avisar(Detalle(cuerpo));
        }
        // Polls after a refusal as well, so the lists show the service's state either way.
        Ya();
    });
}

// Typed codes are trimmed and upper-cased before sending; the other actions send theirs as given.
void Amigos::Agregar(const std::string& codigo) {
    Pedido p;
    p.codigo = utf8::toUpper(utf8::trim(codigo));
    Accion("/amigos/agregar", p, "Solicitud enviada: falta que te acepte");
}

void Amigos::AceptarAmigo(const std::string& codigo) {
    Pedido p;
    p.codigo = codigo;
    Accion("/amigos/aceptar", p, "Ahora son aliados");
}

// Passing no success text keeps a successful refusal silent; a failure still shows the service's
// message.
void Amigos::RechazarAmigo(const std::string& codigo) {
    Pedido p;
    p.codigo = codigo;
    Accion("/amigos/rechazar", p, std::nullopt);
}

void Amigos::Quitar(const std::string& codigo) {
    Pedido p;
    p.codigo = codigo;
    Accion("/amigos/quitar", p, "Aliado retirado");
}

// The nickname serves only the status line; the service identifies the player by code.
void Amigos::Invitar(const std::string& codigo, const std::string& apodo) {
    Pedido p;
    p.codigo = codigo;
    Accion("/escuadra/invitar", p, "Solicitud de reclutamiento enviada a " + apodo);
}

void Amigos::Aceptar(const std::string& eid) {
    Pedido p;
    p.escuadra = eid;
    Accion("/escuadra/aceptar", p, "Te alistaste en la escuadra");
}

void Amigos::Rechazar(const std::string& eid) {
    Pedido p;
    p.escuadra = eid;
    Accion("/escuadra/rechazar", p, std::nullopt);
}

void Amigos::Salir() {
    Accion("/escuadra/salir", Pedido{}, "Abandonaste la escuadra");
}

// --- Search ---
void Amigos::Buscar(const std::string& texto) {
    // One search at a time: a call made while another runs is ignored, not queued.
    if (token.empty() || Buscando) return;
    Buscando = true;
    Pedido p;
    p.token = token;
    p.buscar = texto;
    Post("/jugadores", p, [this](int estado, const std::string& cuerpo) {
        // Cleared for any status, since a failed search would otherwise block all later ones. A
        // failed or unreadable answer keeps the previous results.
        Buscando = false;
        if (estado != 200) return;
        if (auto l = LeerLista(cuerpo)) Jugadores = std::move(l->jugadores);
    });
}

// Marks the row at once, without waiting for the service's answer.
void Amigos::AgregarJugador(JugadorLista& j) {
    Agregar(j.codigo);
    j.enviada = 1;
}

// --- Recovery code ---
void Amigos::PedirCodigoSecreto() {
    const float ahora = Time::now();
    // Repeated calls are cheap: nothing is sent while a request runs, once a code is held, or
    // within the waiting time.
    if (consultando || (CodigoTransferencia && !CodigoTransferencia->empty()) || ahora < proximaTransferencia) return;
    consultando = true;
    // Set before the outcome is known, so failures wait too: a call at 20 s blocks further ones
    // until 25 s.
    proximaTransferencia = ahora + EsperaTransferencia;
    if (token.empty()) {
        TransferenciaError = "No tienes cuenta guardada: crea tu apodo en la versión oficial";
        // An empty code does not count as held in the test above, so a later call can try again
        // once an account exists.
        CodigoTransferencia = "";
        consultando = false;
        return;
    }
    EnviarJson("/cuenta/transferir", Escribir(PedidoCodigo{token, ""}), [this](int estado, const std::string& cuerpo) {
        Transferencia t;
        auto j = estado == 200 ? json::parse(cuerpo) : std::nullopt;
        if (j && json::read(*j, "transferencia", t.transferencia) && !t.transferencia.empty()) {
            CodigoTransferencia = t.transferencia;
            TransferenciaError.reset();
        } else {
            TransferenciaError = "Sin conexión: conéctate a internet para ver tu código";
        }
        consultando = false;
    });
}

// --- Recovery, deletion and reports ---
void Amigos::Recuperar(const std::string& codigo, Fin fin) {
    // The code is trimmed but keeps its case, unlike a friend code. The token goes out empty
    // because the code alone names the account.
    EnviarJson("/cuenta/recuperar", Escribir(PedidoCodigo{"", utf8::trim(codigo)}),
               [this, fin](int estado, const std::string& cuerpo) {
                   auto responder = [&](const std::optional<std::string>& e) {
                       if (fin) fin(e);
                   };
                   if (estado == 200) {
                       Recuperada r;
                       if (auto j = json::parse(cuerpo)) {
                           json::read(*j, "codigo", r.codigo);
                           json::read(*j, "token", r.token);
                           json::read(*j, "apodo", r.apodo);
                       }
                       // A 200 without a token is treated as a failure and leaves the current
                       // account untouched.
                       if (r.token.empty()) return responder("Sin conexión con el mando");
                       GuardarCuenta(r.token, r.codigo);
                       std::optional<std::string> error;
                       // The account is already saved here, so an error from CrearApodo() is
                       // reported but does not undo the recovery.
                       if (Juego::I) error = Juego::I->CrearApodo(r.apodo);
                       responder(error);
                       Ya();
                   } else if (estado == 404) {
                       responder("Código no válido o vencido");
                   } else if (estado == 429) {
                       responder("Demasiados intentos: espera una hora");
                   } else {
                       responder("Sin conexión con el mando");
                   }
               });
}

void Amigos::Borrar(Fin fin) {
    if (token.empty()) {
        if (fin) fin("No tienes cuenta guardada");
        return;
    }
    EnviarJson("/cuenta/borrar", Escribir(PedidoCodigo{token, ""}), [this, fin](int estado, const std::string&) {
        // A token the service no longer knows is an account that is gone already.
        if (estado == 200 || estado == 401) {
            // Local data goes only after the service has answered; on other failures the token
            // stays, so the user can try again.
            token.clear();
            Datos.reset();
            CodigoTransferencia.reset();
            for (const char* k : {ClaveToken, ClaveCodigo, "apodo", "camuflaje"}) Settings::remove(k);
            Settings::save();
            if (fin) fin(std::nullopt);
        } else if (fin) {
            fin("Sin conexión: conéctate a internet para borrar tu cuenta");
        }
    });
}

void Amigos::Reportar(const std::string& apodo, const std::string& motivo, Fin fin) {
    if (token.empty()) {
        if (fin) fin("Conéctate a internet para reportar");
        return;
    }
    PedidoReporte p{token, apodo, motivo, Juego::I ? Juego::I->SalaActual : std::string()};
    // Captures only fin, as nothing here touches the component. The error is read by hand instead
    // of with Detalle() because the fallback text differs.
    EnviarJson("/reportar", Escribir(p), [fin](int estado, const std::string& cuerpo) {
        if (!fin) return;
        if (estado == 200) return fin(std::nullopt);
        Error e;
        if (auto j = json::parse(cuerpo)) json::read(*j, "detail", e.detail);
        fin(e.detail.empty() ? std::string("Sin conexión: intenta de nuevo") : e.detail);
    });
}

// --- Transport ---
void Amigos::Post(const std::string& ruta, const Pedido& p, Respuesta r) {
    EnviarJson(ruta, Escribir(p), std::move(r));
}

// The Base hook takes precedence over the link's address. Trailing slashes are removed because
// each route begins with one: "host//" and "/yo" join as "host/yo".
std::string Amigos::BaseServicio() {
    std::string base = Base ? Base() : Red::BaseServicio();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

void Amigos::EnviarJson(const std::string& ruta, const std::string& json, Respuesta r) {
    const std::string base = BaseServicio();
    if (base.empty()) {
        // Without an address the callback runs at once with status 0, before this call returns.
        // Callers must therefore set their busy flags before sending, or the flag would stay set
        // afterwards.
        if (r) r(0, "");
        return;
    }
    // The answer is dropped when this component went in the meantime.
    HttpClient::shared().post(base + ruta, json, Tiempo, [v = vida, r = std::move(r)](int estado, std::string cuerpo) {
        // v is a shared copy, so the flag can be read after the component is gone. Callbacks that
        // capture this depend on the test.
        if (v && *v && r) r(estado, cuerpo);
    });
}
