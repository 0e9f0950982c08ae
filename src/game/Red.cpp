#include "game/Red.h"

#include "game/Juego.h"
#include "game/VersionJuego.h"
#include "platform/net/HttpClient.h"
#include "platform/net/WebSocketClient.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Log.h"
#include "platform/util/Random.h"
#include "platform/util/Uri.h"
#include "reglas/Limites.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"

#include <algorithm>
#include <cctype>
#include <optional>

// Sections: state, the loops, address, connecting, the drain, room counts.

// --- State ---
Red* Red::I = nullptr;
int Red::EnCoop = -1;
int Red::EnTodos = -1;
int Red::EnBatalla = -1;
int Red::EnBandera = -1;
int Red::EnAsesino = -1;
int Red::EnEscolta = -1;
std::function<std::string()> Red::TokenCuenta;

namespace {

using Cola = net::ConcurrentQueue<std::string>;

// What the receive loop owns: the socket, its token, the queue it fills, the buffer and the accumulator.
struct Recepcion {
    std::shared_ptr<WebSocketClient> ws;
    net::CancellationToken token;
    std::shared_ptr<Cola> entrada;
    std::vector<char> buffer;
    std::string acumulado; // bytes of the message being joined; decoded only once whole
};

// What the send loop owns.
struct Envio {
    std::shared_ptr<WebSocketClient> ws;
    net::CancellationToken token;
    std::shared_ptr<Cola> salida;
    std::shared_ptr<net::IoSemaphore> haySalida;
};

bool EmpiezaCon(const std::string& s, const char* prefijo) {
    size_t n = std::char_traits<char>::length(prefijo);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefijo[i]) return false;
    return true;
}

// --- The loops (I/O thread) ---
// Receive: one piece of a message at a time into the buffer, joined until the message ends. When the loop
// stops for any reason but our own cancellation, the lost-connection marker goes into the queue.
void Recibir(std::shared_ptr<Recepcion> r) {
    if (r->token.cancelled() || !r->ws->isOpen()) {
        if (!r->token.cancelled()) r->entrada->push(std::string(MsgCliente::Cerrado));
        return;
    }
    r->ws->readSome(r->buffer.data(), r->buffer.size(), [r](bool ok, size_t n, bool fin) {
        if (!ok) {
            if (!r->token.cancelled()) r->entrada->push(std::string(MsgCliente::Cerrado));
            return;
        }
        r->acumulado.append(r->buffer.data(), n);
        if (fin) {
            r->entrada->push(std::move(r->acumulado));
            r->acumulado.clear();
        }
        Recibir(r);
    });
}

void EnviarSiguiente(std::shared_ptr<Envio> e);

// Send: wait for a queued text, then send texts one at a time, each finished before the next.
void EsperarSalida(std::shared_ptr<Envio> e) {
    e->haySalida->waitAsync(e->token, [e](bool ok) {
        if (ok) EnviarSiguiente(e);
    });
}

void EnviarSiguiente(std::shared_ptr<Envio> e) {
    if (e->token.cancelled()) return;
    auto texto = e->salida->tryPop();
    // Nothing left, or the socket is gone and the text is dropped: wait again.
    if (!texto || !e->ws->isOpen()) return EsperarSalida(e);
    e->ws->writeText(std::move(*texto), [e](bool ok) {
        if (ok && !e->token.cancelled()) EnviarSiguiente(e);
    });
}

} // namespace

void Red::awake() {
    I = this;
    entrada = std::make_shared<Cola>();
    salida = std::make_shared<Cola>();
    haySalida = std::make_shared<net::IoSemaphore>(0);
}

void Red::onDestroy() {
    Cerrar();
    if (consultando) HttpClient::shared().cancel(consulta);
    consultando = false;
    if (I == this) I = nullptr;
}

Red::Receptor* Red::Receptor_() const {
    return Destino ? Destino : Juego::I;
}

// --- Address ---
std::string Red::BaseServicio() {
    std::string base = Settings::getString(ClaveServidor, "");
    if (base.empty() && ServidorIntegrado) base = ServidorIntegrado();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string Red::Direccion(const std::string& base, const std::string& modo, const std::string& apodo, int color,
                           int avatar, const std::string& sala, const std::string& token) {
    // 1. The service base with its scheme turned into the socket's: TLS stays TLS; a plain address (a
    //    loopback or LAN server) speaks plain WebSocket.
    std::string url;
    if (EmpiezaCon(base, "https://"))
        url = "wss://" + base.substr(8);
    else if (EmpiezaCon(base, "http://"))
        url = "ws://" + base.substr(7);
    else
        url = base;
    // 2.-6. Mode, nickname, colour, avatar and build.
    url += "/ws?modo=" + modo;
    url += "&apodo=" + uri::escapeData(apodo);
    url += "&color=" + std::to_string(color);
    url += "&avatar=" + std::to_string(avatar);
    url += "&v=" + std::to_string(VersionJuego::Codigo);
    // 7. The squad's room, when joining one.
    if (!sala.empty()) url += "&sala=" + uri::escapeData(sala);
    // 8. The account token ties the match to the account (experience, squads).
    if (!token.empty()) url += "&tok=" + uri::escapeData(token);
    return url;
}

// --- Connecting ---
void Red::Conectar(const std::string& modo, const std::string& apodo, int color, int avatar, const std::string& sala) {
    // 1. Whatever was open goes first, so there is never more than one socket and one pair of loops.
    Cerrar();
    Error.clear();
    // 2. A fresh cancellation source and socket.
    cts = std::make_shared<net::CancellationSource>();
    ws = std::make_shared<WebSocketClient>();
    ws->setKeepAlive(KeepAlive);
    // A text a little over the largest the game reads still arrives (and is dropped with its reason); one far
    // beyond any room's size ends the connection before it fills memory.
    ws->setMaxMessageSize(4 * Limites::MaxTexto);
    // 3. Connect with a 10-second limit; Cerrar cancels the attempt too. The address carries the token,
    //    so it is never logged.
    std::string token = TokenCuenta ? TokenCuenta() : std::string();
    ws->connect(Direccion(BaseServicio(), modo, apodo, color, avatar, sala, token), TiempoConexion, cts->token());
    intentando = true;
}

void Red::Continuar() {
    if (!intentando || !ws || ws->state() == WebSocketClient::State::Connecting) return;
    intentando = false;
    if (ws->isOpen()) {
        // 4. Open: start both loops with the token of cts.
        auto r = std::make_shared<Recepcion>();
        r->ws = ws;
        r->token = cts->token();
        r->entrada = entrada;
        r->buffer.resize(TamanoRecepcion);
        auto e = std::make_shared<Envio>();
        e->ws = ws;
        e->token = cts->token();
        e->salida = salida;
        e->haySalida = haySalida;
        net::post([r, e] {
            Recibir(r);
            EsperarSalida(e);
        });
        return;
    }
    // 5. Failed: time-out, refused, bad address...
    std::string kind = ws->failure();
    Error = "No se pudo conectar al servidor (" + kind + "). Revisa tu internet.";
    logging::warn("Red", "no se pudo conectar: " + kind);
    ws.reset();
    if (Receptor* r = Receptor_()) r->Desconectado(Error);
}

void Red::Enviar(std::string json) {
    if (!Conectado()) return;
    salida->push(std::move(json));
    haySalida->release();
}

void Red::Cerrar() {
    // 1. Stop both loops.
    if (cts) cts->cancel();
    cts.reset();
    // 2. Forget the socket; an open one gets a normal close, not waited for.
    if (ws && ws->isOpen()) ws->close(1000, "adios");
    ws.reset();
    intentando = false;
    // 3. Discard both queues. Fresh ones also keep a cancelled loop's last text out of the next match.
    entrada = std::make_shared<Cola>();
    salida = std::make_shared<Cola>();
    haySalida = std::make_shared<net::IoSemaphore>(0);
    retenidos.clear();
    ultimaEntrega = 0.0f;
}

bool Red::Conectado() const {
    return ws && ws->isOpen();
}

// --- The drain (main thread) ---
void Red::update(float) {
    // Every finished HTTP request of the game (room counts, accounts, updates) is delivered here, once a
    // frame, on the main thread.
    HttpClient::shared().poll();
    Continuar();
    Vaciar();
    SondearSalas();
}

void Red::Vaciar() {
    Retener();
    float ahora = Time::unscaledNow();
    if (fotogramaVaciado != Time::frameCount()) {
        fotogramaVaciado = Time::frameCount();
        entregadas = 0;
    }
    while (entregadas < MaxPorFotograma) {
        std::shared_ptr<Cola> cola = entrada; // a handler may close the link and replace the queue
        std::optional<std::string> texto;
        if (RetardoMs > 0.0f) {
            if (retenidos.empty() || retenidos.front().first > ahora) return;
            texto = std::move(retenidos.front().second);
            retenidos.pop_front();
        } else {
            texto = cola->tryPop();
        }
        if (!texto) return;
        entregadas++;
        Entregar(*texto);
        if (cola != entrada) return; // the link was closed by that message
    }
}

void Red::Retener() {
    if (RetardoMs <= 0.0f) return;
    static Random azar(0x7e7a12u);
    float ahora = Time::unscaledNow();
    float v = std::clamp(RetardoVariacion, 0.0f, 100.0f) / 100.0f;
    while (auto texto = entrada->tryPop()) {
        float demora = RetardoMs / 1000.0f * (1.0f + azar.range(-v, v));
        ultimaEntrega = std::max(ahora + demora, ultimaEntrega);
        retenidos.emplace_back(ultimaEntrega, std::move(*texto));
    }
}

void Red::Entregar(const std::string& texto) {
    // Only the marker itself means a lost connection: a nickname or notice that merely contains the word
    // must not end the match.
    if (texto == MsgCliente::Cerrado) {
        if (Receptor* r = Receptor_()) r->Desconectado("Se perdió la conexión con el servidor.");
        Cerrar();
        return;
    }
    try {
        if (Receptor* r = Receptor_()) r->Mensaje(texto);
    } catch (const std::exception& ex) {
        logging::warn("Red", std::string("mensaje inválido: ") + ex.what());
    }
}

// --- Room counts ---
void Red::ConsultarSalas() {
    if (sondeo) return;
    sondeo = true;
    proximaConsulta = Time::unscaledNow();
}

void Red::SondearSalas() {
    if (!sondeo || consultando || Time::unscaledNow() < proximaConsulta) return;
    Receptor* r = Receptor_();
    // 1. Only in the menu, and only with a service to ask; any other turn is skipped.
    std::string base = r && r->EnMenu() ? BaseServicio() : std::string();
    if (base.empty()) {
        proximaConsulta = Time::unscaledNow() + IntervaloSalas;
        return;
    }
    consultando = true;
    consulta = HttpClient::shared().get(base + "/salas", TiempoSalas, [this](int status, std::string body) {
        consultando = false;
        // 2. The next turn comes 10 s after this one ended.
        proximaConsulta = Time::unscaledNow() + IntervaloSalas;
        if (status < 200 || status >= 300) return;
        auto s = Msg::LeerSalas(body);
        if (!s) return; // unreadable: the counts stay as they were
        EnCoop = s->coop;
        EnTodos = s->todos;
        EnBatalla = s->br;
        EnBandera = s->bandera;
        EnAsesino = s->asesino;
        EnEscolta = s->escolta;
    });
}
