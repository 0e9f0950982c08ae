// Sections: rooms and their strands, the match socket, HTTP and handshakes, accepting, the server.
#include "servidor/Servidor.h"

#include "platform/util/Log.h"
#include "platform/util/Uri.h"
#include "reglas/Apodo.h"
#include "reglas/EscrituraServidor.h"
#include "servidor/Almacen.h"
#include "servidor/Mapa.h"
#include "servidor/ReglasSala.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace servidor {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Reloj = std::chrono::steady_clock;

namespace {

// Fractions of a millisecond are cut off: 1.5 s gives 1500 ms and 0.0125 s gives 12.
std::chrono::milliseconds Ms(float segundos) {
    return std::chrono::milliseconds(static_cast<long long>(segundos * 1000.0f));
}

// The rooms each mode has: how many people fit, and whether this server runs the mode's rules.
int Capacidad(Modo m) {
    switch (m) {
    case Modo::Coop:
        return 4;
    case Modo::Batalla:
        return 24;
    case Modo::Bandera:
    case Modo::Escolta:
        return 10;
    default:
        return 12;
    }
}

bool Jugable(Modo m) {
    return ReglasSala::Jugable(m);
}

// A room id a client may name: letters, digits, "-" and "_", at most 40.
bool SalaValida(const std::string& s) {
    // An empty name fails too, and Asignar then picks a room by mode. The cast to unsigned char is
    // required because isalnum is undefined for negative values, which plain char can hold for
    // accented text.
    if (s.empty() || s.size() > 40) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

} // namespace

// Whoever a room speaks to: one match socket.
class Oyente {
public:
    virtual ~Oyente() = default;
    // The text is shared and constant so that a broadcast can queue one string on many sockets
    // without copying it.
    virtual void Enviar(std::shared_ptr<const std::string> texto) = 0;
    virtual void Cerrar(int codigo, std::string motivo) = 0;
};

// --- Rooms and their strands ---
// A room with its strand, its tick timer and the sockets of its people. Everything but `ocupacion` (guarded
// by the server's room lock) is touched only on the strand.
struct SalaViva : public Salida, public std::enable_shared_from_this<SalaViva> {
    using Strand = asio::strand<asio::io_context::executor_type>;

    // The timer is built on the strand, so its handlers run there without an explicit post. That
    // requires strand to be declared before timer.
    SalaViva(asio::io_context& io, std::string id_, Modo m)
        : strand(asio::make_strand(io)), timer(strand), id(std::move(id_)), modo(m) {}

    Strand strand;
    asio::steady_timer timer;
    std::string id;
    Modo modo;
    std::unique_ptr<Sala> sala;
    // This map and ids are two views of the same people and must change together: one serves
    // sending by player id, the other finds the sender of an incoming message.
    std::map<int, std::shared_ptr<Oyente>> personas; // by player id
    std::unordered_map<const Oyente*, int> ids;      // the other way round
    // Raised by Asignar before the join reaches the strand and lowered by Dejar, so it can run
    // ahead of personas for a moment.
    int ocupacion = 0;                               // people joined or joining (server lock)
    std::atomic<bool> cerrada{false};                // read under the server lock, set on the strand
    // When the last step ran; the next dt is measured from it.
    Reloj::time_point ultimoPaso;
    // The deadline of the coming tick, advanced by a fixed amount instead of from the present
    // moment.
    Reloj::time_point siguiente;

    // An id without a socket, such as a bot's, is dropped quietly, so the room can address any
    // player alike.
    void A(int idJugador, const std::string& texto) override {
        auto it = personas.find(idJugador);
        if (it != personas.end()) it->second->Enviar(std::make_shared<const std::string>(texto));
    }
    void Todos(const std::string& texto) override {
        if (personas.empty()) return;
        auto compartido = std::make_shared<const std::string>(texto);
        for (auto& [idJugador, o] : personas) o->Enviar(compartido);
    }
};

struct Servidor::Impl : public std::enable_shared_from_this<Servidor::Impl> {
    explicit Impl(Opciones o) : opciones(std::move(o)), acceptor(io), reloj(io) {}

    Opciones opciones;
    asio::io_context io;
    // Keeps io.run() from returning while there is nothing to do; Parar releases it so that the
    // threads can finish.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> trabajo;
    tcp::acceptor acceptor;
    std::unique_ptr<ssl::context> tls;
    std::vector<std::thread> hilos;
    std::atomic<bool> enMarcha{false};
    std::atomic<int> hilosVivos{0}; // threads inside io.run()
    uint16_t puerto = 0;
    const Mapa* mapa = nullptr;
    std::unique_ptr<Almacen> almacen;                // the server's own records, when no Progreso was given
    Progresion* progreso = nullptr;                  // opciones.Progreso or almacen; set before the threads start
    asio::steady_timer reloj;                        // the periodic save
    std::unique_ptr<asio::thread_pool> trabajadores; // the account service's requests (Opciones::Cuentas)

    mutable std::mutex salasMutex; // guards salas, contadorSalas and every room's ocupacion
    std::map<std::string, std::shared_ptr<SalaViva>> salas;
    uint64_t contadorSalas = 0;

    mutable std::mutex oyentesMutex; // guards oyentes
    // Weak pointers, so the list does not keep a socket alive. owner_less orders them by their
    // control block, which still works after the socket has gone.
    std::set<std::weak_ptr<Oyente>, std::owner_less<std::weak_ptr<Oyente>>> oyentes;
    // Sockets whose WebSocket handshake has finished; Aceptado adds one and Terminar takes it
    // away.
    std::atomic<size_t> clientes{0};
    std::atomic<uint32_t> semillas{1};

    struct Atomicos {
        std::atomic<uint64_t> Conexiones{0}, Rechazadas{0}, Actualiza{0}, CierresTamano{0}, CierresRitmo{0},
            CierresInactivo{0}, CierresSaludo{0}, SalasFallidas{0};
    } cuentas;

    // --- Rooms ---
    // The room a join goes to: the named one (made when it does not exist yet), else the fullest open room
    // of its mode, else a new one. Reserves the place; null when the cap on rooms is reached.
    std::shared_ptr<SalaViva> Asignar(Modo modo, const std::string& pedida) {
        // The lock covers both the choice and the reservation, so two joins arriving together
        // cannot share the last place.
        std::lock_guard<std::mutex> lock(salasMutex);
        const int cap = Capacidad(modo);
        std::shared_ptr<SalaViva> elegida;
        if (SalaValida(pedida)) {
            auto it = salas.find(pedida);
            // A named room that is full, closed or of another mode is not an error: elegida stays
            // null and the search by mode below takes over.
            if (it != salas.end() && it->second->modo == modo && !it->second->cerrada && it->second->ocupacion < cap)
                elegida = it->second;
            else if (it == salas.end())
                elegida = Crear(modo, pedida);
        }
        if (!elegida) {
            // Filling the busiest room first gathers people: with rooms at 3, 7 and 12 of 12, the
            // join goes to the one with 7.
            for (auto& [id, s] : salas)
                if (s->modo == modo && !s->cerrada && s->ocupacion < cap &&
                    (!elegida || s->ocupacion > elegida->ocupacion))
                    elegida = s;
        }
        if (!elegida) elegida = Crear(modo, Modos::Clave(modo) + "-" + std::to_string(++contadorSalas));
        // Each reservation must be returned by one call to Dejar, which the socket posts from
        // Terminar.
        if (elegida) elegida->ocupacion++;
        return elegida;
    }

    // Under salasMutex.
    std::shared_ptr<SalaViva> Crear(Modo modo, const std::string& id) {
        // Both the cap and a name already in use give null, so an existing room is not replaced.
        if (salas.size() >= opciones.MaxSalas || salas.count(id)) return nullptr;
        auto s = std::make_shared<SalaViva>(io, id, modo);
        ConfigSala c;
        c.Capacidad = Capacidad(modo);
        c.Minimo = modo == Modo::Coop ? opciones.BotsCoop : opciones.Bots;
        c.Nivel = opciones.Nivel;
        c.DuracionRonda = opciones.DuracionRonda;
        c.Reinicio = opciones.Reinicio;
        // Steps the seed atomically by an odd amount with 32-bit wraparound, so a value does not
        // repeat until 2^32 rooms have been made.
        c.Semilla = semillas.fetch_add(0x9E3779B9u);
        c.Progreso = progreso;
        c.VocesPorSegundo = opciones.VocesPorSegundo;
        // The room speaks through *s, the SalaViva that owns it, so that reference stays valid for
        // as long as the room exists.
        s->sala = std::make_unique<Sala>(id, modo, *mapa, c, *s);
        salas[id] = s;
        // Must come before Programar, which adds one tick to siguiente.
        s->ultimoPaso = s->siguiente = Reloj::now();
        Programar(s);
        logging::info("Servidor", "sala abierta: " + id);
        return s;
    }

    void Programar(const std::shared_ptr<SalaViva>& s) {
        // Counting from the previous deadline keeps the average rate steady: the time a step takes
        // does not push back the ticks that follow.
        s->siguiente += Ms(opciones.Tick);
        s->timer.expires_at(s->siguiente);
        s->timer.async_wait([self = shared_from_this(), s](beast::error_code ec) {
            // Cancelling the timer arrives here as an error and ends the chain of ticks.
            if (ec || s->cerrada) return;
            self->Proteger(s, [&] {
                // The step receives the time that really passed, so the simulation keeps pace with
                // the clock when a tick comes late.
                Reloj::time_point ahora = Reloj::now();
                float dt = std::chrono::duration<float>(ahora - s->ultimoPaso).count();
                s->ultimoPaso = ahora;
                s->sala->Paso(dt);
            });
            // A tick that fell far behind is not caught up in a burst.
            if (Reloj::now() - s->siguiente > Ms(1.0f)) s->siguiente = Reloj::now();
            // Checked again because the step may have failed, in which case Fallar has already
            // closed the room.
            if (!s->cerrada) self->Programar(s);
        });
    }

    // Runs f on the room's strand under the room's guard: whatever it throws closes this room only.
    template <class F> void Proteger(const std::shared_ptr<SalaViva>& s, F&& f) {
        // It calls f directly and does not post it, so the caller must already be on the strand.
        // It must not hold salasMutex either: Fallar takes that lock, which is not recursive.
        try {
            f();
        } catch (const std::exception& e) {
            Fallar(s, e.what());
        } catch (...) {
            Fallar(s, "error desconocido");
        }
    }

    void Fallar(const std::shared_ptr<SalaViva>& s, const std::string& por) {
        // A room fails once; later errors from handlers already queued are ignored.
        if (s->cerrada) return;
        logging::error("Servidor", "la sala " + s->id + " falló y se cierra: " + por);
        cuentas.SalasFallidas++;
        // Set before the sockets are told, so that handlers still waiting on the strand leave the
        // broken room alone.
        s->cerrada = true;
        s->timer.cancel();
        // Code 1011 is WebSocket's internal error. Closing is asynchronous, so personas does not
        // change during this loop; each socket leaves later through Dejar.
        for (auto& [id, o] : s->personas) o->Cerrar(1011, "fallo de la sala");
        std::lock_guard<std::mutex> lock(salasMutex);
        auto it = salas.find(s->id);
        // The entry is erased only if it is still this room, since another may have been opened
        // under the same name.
        if (it != salas.end() && it->second == s) salas.erase(it);
    }

    // On the room's strand: the person behind `o` leaves; an empty room closes.
    void Dejar(const std::shared_ptr<SalaViva>& s, const Oyente* o) {
        auto it = s->ids.find(o);
        // The socket may have reserved a place without ever entering, when the room closed before
        // its join ran. Then there is nobody to remove and only the reservation is returned below.
        if (it != s->ids.end()) {
            int id = it->second;
            // Leaves both maps before Salir runs, so whatever the room announces about the
            // departure is not sent to the one leaving.
            s->ids.erase(it);
            s->personas.erase(id);
            if (!s->cerrada) Proteger(s, [&] { s->sala->Salir(id); });
        }
        // Taken only after Proteger has returned, because a failure inside it would need this same
        // lock.
        std::lock_guard<std::mutex> lock(salasMutex);
        s->ocupacion--;
        // Bots hold no reservation, so the room closes with its last person. Marking and erasing
        // it under the lock keeps Asignar from handing it to a newcomer in between.
        if (s->ocupacion <= 0 && !s->cerrada) {
            s->cerrada = true;
            s->timer.cancel();
            auto e = salas.find(s->id);
            if (e != salas.end() && e->second == s) salas.erase(e);
            logging::info("Servidor", "sala cerrada: " + s->id);
        }
    }

    // Every few seconds the records that changed reach the disk (a file write, off the rooms' strands).
    void Guardar() {
        // Half a second is the shortest interval, so a zero or negative setting does not turn the
        // timer into a busy loop.
        reloj.expires_after(Ms(std::max(opciones.Guardado, 0.5f)));
        reloj.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || !self->enMarcha) return;
            // Only the server's own store is written here; a Progreso supplied by the caller is
            // not saved by this timer.
            if (self->almacen) self->almacen->Guardar();
            self->Guardar();
        });
    }

    void Registrar(const std::shared_ptr<Oyente>& o) {
        std::lock_guard<std::mutex> lock(oyentesMutex);
        oyentes.insert(o);
    }
    void Olvidar(const std::shared_ptr<Oyente>& o) {
        std::lock_guard<std::mutex> lock(oyentesMutex);
        oyentes.erase(o);
    }

    template <class Flujo> void Http(Flujo flujo);
};

// --- The match socket ---
template <class Flujo> class SesionWs : public Oyente, public std::enable_shared_from_this<SesionWs<Flujo>> {
public:
    // The token bucket starts full, so a new client can send one second's worth of messages at
    // once. vigia shares the stream's executor, which requires ws to be declared first.
    SesionWs(Flujo&& flujo, Servidor::Impl& srv_, std::shared_ptr<Servidor::Impl> vida_)
        : ws(std::move(flujo)), srv(srv_), vida(std::move(vida_)), vigia(ws.get_executor()),
          tokens(static_cast<double>(srv_.opciones.MaxPorSegundo)) {}

    // This and the next three fields are filled in by Partida before Empezar; Aceptado reads them
    // once the handshake is done.
    Ingreso ingreso;
    Modo modo = Modo::Todos;
    std::string salaPedida;
    bool actualiza = false; // too old a build: told to update, then closed

    void Empezar(http::request<http::string_body> req) {
        const Opciones& o = srv.opciones;
        // The TCP stream's own deadline is switched off because the WebSocket layer has its own,
        // set below; that one limits just the handshake, and Vigilar watches for silence
        // afterwards.
        beast::get_lowest_layer(ws).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = Ms(o.TiempoSaludo);
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        ws.set_option(t);
        // A longer message makes the read fail with message_too_big, which Leido counts.
        ws.read_message_max(o.MaxMensaje);
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& r) { r.set(http::field::server, "tarvok-servidor"); }));
        // Pongs and pings are signs of life too.
        ws.control_callback([this](websocket::frame_type, beast::string_view) {
            // A plain this is enough here: the callback is stored in ws, which this session owns.
            // Holding a shared pointer would make the session keep itself alive.
            ultimo = Reloj::now();
            pingEnviado = false;
        });
        ws.async_accept(req, [self = this->shared_from_this()](beast::error_code ec) { self->Aceptado(ec); });
    }

    void Enviar(std::shared_ptr<const std::string> texto) override {
        // Rooms call this from their own strand, so the work is posted to the socket's executor,
        // where the queue and the flags are touched without a lock.
        asio::post(ws.get_executor(), [self = this->shared_from_this(), texto = std::move(texto)] {
            // Text for a socket that is not open yet or is already closing is dropped.
            if (self->cerrando || !self->abierta) return;
            // A client that does not read keeps nothing of ours forever.
            if (self->cola.size() > 512) {
                self->CerrarPor(1008, "cliente lento");
                return;
            }
            self->cola.push_back({texto, false});
            // WebSocket streams allow one write at a time. If one is in flight, its completion
            // takes the next entry from the queue.
            if (!self->escribiendo) self->Escribir();
        });
    }

    void Cerrar(int codigo, std::string motivo) override {
        asio::post(ws.get_executor(), [self = this->shared_from_this(), codigo, motivo = std::move(motivo)] {
            self->CerrarPor(codigo, motivo);
        });
    }

private:
    // One entry of the outgoing queue: a text, or a ping with a null text.
    struct Salida {
        std::shared_ptr<const std::string> texto;
        bool ping = false;
    };

    websocket::stream<Flujo> ws;
    Servidor::Impl& srv;
    std::shared_ptr<Servidor::Impl> vida; // keeps the server's state alive while this socket lives
    asio::steady_timer vigia;             // the keep-alive watch, once a second
    // Holds the message being read; it has to be emptied before the next read, or messages would
    // run together.
    beast::flat_buffer buffer;
    std::deque<Salida> cola;
    // True while a write, a ping or the closing handshake is in flight.
    bool escribiendo = false;
    // True once the handshake has succeeded. It stays true afterwards and tells Terminar whether
    // this socket was counted.
    bool abierta = false;
    // Set when a close has been decided: no more text is queued, and incoming messages are
    // discarded.
    bool cerrando = false;
    // Set once the session has given back its place and its count.
    bool terminada = false;
    bool pingEnviado = false;
    std::optional<websocket::close_reason> cierrePendiente; // waits for the write in flight
    std::shared_ptr<SalaViva> sala;
    Reloj::time_point ultimo = Reloj::now();
    double tokens; // the rate limit's bucket
    Reloj::time_point relleno = Reloj::now();

    // Runs when the handshake ends. The socket is counted and registered first, then told to
    // update, turned away, or sent to a room. Each of those paths starts reading, because the
    // peer's close is noticed only through a read.
    void Aceptado(beast::error_code ec) {
        if (ec) {
            if (ec == beast::error::timeout) srv.cuentas.CierresSaludo++;
            Terminar();
            return;
        }
        abierta = true;
        ultimo = Reloj::now();
        srv.Registrar(this->shared_from_this());
        srv.clientes++;
        if (actualiza) {
            srv.cuentas.Actualiza++;
            // The notice is queued and the close left pending, so Escribir sends the text first
            // and closes when the queue is empty. No room is assigned.
            cola.push_back({std::make_shared<const std::string>(MsgServidor::Actualiza()), false});
            cierrePendiente = websocket::close_reason(websocket::close_code::normal, "actualiza");
            Escribir();
            Leer();
            return;
        }
        sala = srv.Asignar(modo, salaPedida);
        if (!sala) {
            // Code 1013 asks the client to try again later.
            CerrarPor(1013, "sin salas libres");
            Leer();
            return;
        }
        srv.cuentas.Conexiones++;
        auto self = this->shared_from_this();
        // Joining happens on the room's strand. It is posted before the first Leer, so the join
        // runs ahead of any message this socket sends to the same strand.
        asio::post(sala->strand, [self, s = sala, i = ingreso, impl = vida] {
            if (s->cerrada) return;
            // The socket is known under its id before the welcome is written to it.
            const int id = s->sala->SiguienteId();
            s->personas[id] = self;
            s->ids[self.get()] = id;
            impl->Proteger(s, [&] { s->sala->Unir(i); });
        });
        Vigilar();
        Leer();
    }

    void Leer() {
        // One read is outstanding at a time; Leido starts the next.
        ws.async_read(buffer, [self = this->shared_from_this()](beast::error_code ec, size_t) { self->Leido(ec); });
    }

    void Leido(beast::error_code ec) {
        // A normal close by the peer also arrives as an error, so the session's ends pass through
        // here to Terminar.
        if (ec) {
            if (ec == websocket::error::message_too_big) srv.cuentas.CierresTamano++;
            Terminar();
            return;
        }
        // Any message counts as a sign of life and allows a new ping after the next silence.
        ultimo = Reloj::now();
        pingEnviado = false;
        if (cerrando) {
            // Closing: what still arrives is read only to reach the peer's close.
            buffer.consume(buffer.size());
            Leer();
            return;
        }
        // The bucket refills at the allowed rate and holds one second's worth.
        const double limite = static_cast<double>(srv.opciones.MaxPorSegundo);
        // With a limit of 60, a bucket at 10 gains 30 after half a second and holds 40; after ten
        // quiet seconds it holds 60, not 610.
        tokens = std::min(limite, tokens + std::chrono::duration<double>(ultimo - relleno).count() * limite);
        relleno = ultimo;
        // The message just read costs one token. Going below zero means the client has spent its
        // allowance, and it is closed.
        tokens -= 1.0;
        if (tokens < 0.0) {
            srv.cuentas.CierresRitmo++;
            buffer.consume(buffer.size());
            CerrarPor(1008, "demasiados mensajes");
            Leer();
            return;
        }
        // Binary messages are read and discarded, though they have already cost a token.
        if (ws.got_text() && sala && !cerrando) {
            // Copied out because the buffer is emptied below, before the room handles the text.
            std::string texto = beast::buffers_to_string(buffer.data());
            asio::post(sala->strand,
                       [s = sala, o = static_cast<const Oyente*>(this), texto = std::move(texto), impl = vida] {
                           // The pointer serves only as a key and is not followed. While it is in
                           // ids, personas holds the socket, so its address cannot belong to
                           // another one; after Dejar the lookup fails and late messages are
                           // dropped.
                           auto it = s->ids.find(o);
                           if (it == s->ids.end() || s->cerrada) return;
                           impl->Proteger(s, [&] { s->sala->Recibir(it->second, texto); });
                       });
        }
        buffer.consume(buffer.size());
        Leer();
    }

    void Escribir() {
        // With nothing left to send, this is where a close that was waiting for the write in
        // flight finally goes out.
        if (cola.empty()) {
            escribiendo = false;
            if (cierrePendiente) {
                auto r = *cierrePendiente;
                cierrePendiente.reset();
                CerrarAhora(r);
            }
            return;
        }
        escribiendo = true;
        auto self = this->shared_from_this();
        // Pings travel through the same queue as texts, so they too wait their turn.
        if (cola.front().ping) {
            ws.async_ping({}, [self](beast::error_code ec) { self->Escrito(ec); });
            return;
        }
        ws.text(true);
        // The write reads straight from the string at the front of the queue, so that entry must
        // stay there until Escrito removes it.
        ws.async_write(asio::buffer(*cola.front().texto), [self](beast::error_code ec, size_t) { self->Escrito(ec); });
    }

    void Escrito(beast::error_code ec) {
        if (!cola.empty()) cola.pop_front();
        // After a failed write the rest of the queue is useless and is dropped. Terminar is left
        // to the read side so that the session ends from one place.
        if (ec) {
            escribiendo = false;
            cola.clear();
            return; // the read side reports the loss
        }
        Escribir();
    }

    // One close handshake, after the write in flight (whose text stays queued until it is done); a peer
    // that never answers is cut 3 s later.
    void CerrarPor(int codigo, const std::string& motivo) {
        // The first reason wins; later calls do nothing.
        if (cerrando || terminada) return;
        cerrando = true;
        // Setting a new expiry cancels the pending keep-alive wait, whose handler sees the error
        // and stops. From here the timer measures only how long the peer may take to answer.
        vigia.expires_after(std::chrono::seconds(3));
        vigia.async_wait([self = this->shared_from_this()](beast::error_code e) {
            if (e) return;
            beast::error_code ignorado;
            // Closing the TCP socket makes the pending read fail, and that leads to Terminar. When
            // the peer does answer in time, Terminar cancels this wait first.
            beast::get_lowest_layer(self->ws).socket().close(ignorado);
        });
        if (!abierta) return;
        websocket::close_reason r(static_cast<websocket::close_code>(codigo), motivo);
        if (escribiendo) {
            // Drops what has not started and keeps the front entry, which the write in flight is
            // still reading: of five queued entries, one stays.
            if (cola.size() > 1) cola.erase(cola.begin() + 1, cola.end());
            cierrePendiente = r;
            return;
        }
        cola.clear();
        CerrarAhora(r);
    }

    void CerrarAhora(const websocket::close_reason& r) {
        // Marks the stream as busy so that no text or ping starts while the close is being sent.
        escribiendo = true;
        ws.async_close(r, [self = this->shared_from_this()](beast::error_code) { self->escribiendo = false; });
    }

    // Once a second: a ping after half the keep-alive in silence, the close after all of it.
    void Vigilar() {
        vigia.expires_after(std::chrono::seconds(1));
        vigia.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (ec || self->cerrando || self->terminada) return;
            float quieto = std::chrono::duration<float>(Reloj::now() - self->ultimo).count();
            if (!self->ws.is_open()) {
                // The stream closed itself (a message too big): a peer that does not answer is cut.
                if (quieto > self->srv.opciones.KeepAlive) {
                    beast::error_code ignorado;
                    beast::get_lowest_layer(self->ws).socket().close(ignorado);
                    return;
                }
            } else if (quieto > self->srv.opciones.KeepAlive) {
                self->srv.cuentas.CierresInactivo++;
                self->CerrarPor(1008, "inactivo");
                return;
            }
            // With a keep-alive of 20 s, a ping leaves after 10 s of silence and the close comes
            // after 20. pingEnviado limits it to one ping per silence; a pong or a message clears
            // it.
            if (quieto > 0.5f * self->srv.opciones.KeepAlive && !self->pingEnviado) {
                self->pingEnviado = true;
                self->cola.push_back({nullptr, true});
                if (!self->escribiendo) self->Escribir();
            }
            self->Vigilar();
        });
    }

    // The single exit of a session: it stops the watch, gives back the client count and leaves the
    // room. The flag makes sure this is done once, so ocupacion is lowered once for the place
    // Asignar reserved.
    void Terminar() {
        if (terminada) return;
        terminada = true;
        cerrando = true;
        vigia.cancel();
        // A socket whose handshake failed was never counted or registered, so there is nothing to
        // undo.
        if (abierta) {
            srv.clientes--;
            srv.Olvidar(this->shared_from_this());
        }
        if (sala) {
            // Holding self keeps the address used as key valid until Dejar has run. The strand
            // runs this after the join posted earlier, so nobody is left in the room by a quick
            // disconnection.
            asio::post(sala->strand, [s = sala, o = static_cast<const Oyente*>(this), impl = vida,
                                      self = this->shared_from_this()] { impl->Dejar(s, o); });
        }
    }
};

// --- HTTP and handshakes ---
// One request per connection: the room counts, a health answer, or the upgrade to the match socket.
template <class Flujo> class SesionHttp : public std::enable_shared_from_this<SesionHttp<Flujo>> {
public:
    SesionHttp(Flujo&& f, Servidor::Impl& srv_, std::shared_ptr<Servidor::Impl> vida_)
        : flujo(std::move(f)), srv(srv_), vida(std::move(vida_)) {}

    void Empezar() {
        parser.emplace();
        // The header may take 8 KiB and the body 16 KiB; a larger request makes the read fail, and
        // the connection ends without an answer.
        parser->header_limit(8192);
        parser->body_limit(16384);
        // One deadline for the whole request, so a client that sends it byte by byte is still cut.
        // Partida lifts it when the connection becomes a match socket.
        beast::get_lowest_layer(flujo).expires_after(Ms(srv.opciones.TiempoSaludo));
        http::async_read(flujo, buffer, *parser,
                         [self = this->shared_from_this()](beast::error_code ec, size_t) { self->Leido(ec); });
    }

private:
    Flujo flujo;
    Servidor::Impl& srv;
    std::shared_ptr<Servidor::Impl> vida;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    // A member because the asynchronous write needs it alive until it completes.
    http::response<http::string_body> respuesta;

    void Leido(beast::error_code ec) {
        if (ec) {
            if (ec == beast::error::timeout) srv.cuentas.CierresSaludo++;
            // No new operation is started, so the last reference goes with this handler and the
            // connection is closed.
            return;
        }
        http::request<http::string_body> req = parser->release();
        std::string objetivo(req.target());
        // Splits the target at the first question mark: "/ws?modo=x" gives the path "/ws" and the
        // query "modo=x". Without one, find returns npos and the whole target is the path.
        std::string ruta = objetivo.substr(0, objetivo.find('?'));
        std::string consulta = objetivo.find('?') == std::string::npos ? "" : objetivo.substr(objetivo.find('?') + 1);
        const std::string& base = srv.opciones.Ruta;

        // Upgrades are looked at before the account service, so its paths cannot catch the match
        // socket.
        if (websocket::is_upgrade(req)) {
            if (ruta != base + "/ws") return Responder(http::status::not_found, "no existe\n");
            Partida(std::move(req), consulta);
            return;
        }
        // The service is offered anything below the base path, with any method, except the two
        // routes this server answers itself. rfind with position 0 tests for the prefix, and the
        // size test leaves at least one character after it.
        if (srv.opciones.Cuentas && srv.trabajadores && ruta.size() > base.size() && ruta.rfind(base, 0) == 0 &&
            ruta != base + "/salas" && ruta != base + "/salud") {
            // The service sees the path without the base: with base "/juego", "/juego/perfil"
            // arrives as "/perfil".
            Servicio(req, ruta.substr(base.size()));
            return;
        }
        if (req.method() != http::verb::get && req.method() != http::verb::head)
            return Responder(http::status::method_not_allowed, "solo GET\n");
        if (ruta == base + "/salas") {
            // Held while the rooms are read, and through Responder as well, which only starts the
            // write and does not wait for it.
            std::lock_guard<std::mutex> lock(srv.salasMutex);
            MsgSalas s;
            for (auto& [id, sala] : srv.salas) {
                // The count is of places reserved, so it includes people whose join is still on
                // its way to the room.
                int n = std::max(0, sala->ocupacion);
                switch (sala->modo) {
                case Modo::Coop:
                    s.coop += n;
                    break;
                case Modo::Todos:
                    s.todos += n;
                    break;
                case Modo::Batalla:
                    s.br += n;
                    break;
                case Modo::Bandera:
                    s.bandera += n;
                    break;
                case Modo::Asesino:
                    s.asesino += n;
                    break;
                case Modo::Escolta:
                    s.escolta += n;
                    break;
                default:
                    break;
                }
            }
            return Responder(http::status::ok, MsgServidor::Salas(s), "application/json");
        }
        if (ruta == base + "/salud") return Responder(http::status::ok, "ok\n");
        Responder(http::status::not_found, "no existe\n");
    }

    // The account service answers on its own worker; the answer is written back on this stream's executor.
    void Servicio(const http::request<http::string_body>& req, std::string ruta) {
        // Everything the worker needs is copied here, because the request itself ends with Leido.
        PeticionServicio p;
        p.Metodo = std::string(req.method_string());
        p.Ruta = std::move(ruta);
        p.Cuerpo = req.body();
        beast::error_code ec;
        // The error_code form does not throw when the peer has already gone; Origen is then left
        // unset.
        auto remoto = beast::get_lowest_layer(flujo).socket().remote_endpoint(ec);
        if (!ec) p.Origen = remoto.address().to_string();
        auto self = this->shared_from_this();
        // The call may take its time, so it runs on the pool and leaves the threads that move the
        // rooms free.
        asio::post(*srv.trabajadores, [self, p = std::move(p)] {
            std::optional<RespuestaServicio> r;
            try {
                r = self->srv.opciones.Cuentas(p);
            } catch (const std::exception& e) {
                logging::error("Servidor", std::string("el servicio de cuentas falló: ") + e.what());
                // The caller gets a plain 500, while the detail of the exception goes to the log
                // alone.
                r = RespuestaServicio{500, "{\"detail\":\"Error interno\"}", "application/json"};
            }
            // The stream may be used only from its own executor, so the answer goes back there
            // instead of being written from the worker.
            asio::post(beast::get_lowest_layer(self->flujo).get_executor(), [self, r = std::move(r), m = p.Metodo] {
                // An empty result means the service does not take this path, and the client gets
                // the same answers as on a server without accounts.
                if (!r) {
                    if (m != "GET" && m != "HEAD")
                        self->Responder(http::status::method_not_allowed, "solo GET\n");
                    else
                        self->Responder(http::status::not_found, "no existe\n");
                    return;
                }
                self->Responder(static_cast<http::status>(r->Estado), r->Cuerpo, r->Tipo.c_str());
            });
        });
    }

    // The query keys of the match socket. The account token (tok) is neither logged nor kept: only the
    // identity it stands for reaches the room.
    void Partida(http::request<http::string_body> req, const std::string& consulta) {
        std::map<std::string, std::string> claves;
        size_t i = 0;
        // The <= lets the last piece through and still ends the loop: for "modo=coop&v=3", 13
        // characters long, i goes 0, 10, 14.
        while (i <= consulta.size()) {
            size_t fin = consulta.find('&', i);
            if (fin == std::string::npos) fin = consulta.size();
            std::string par = consulta.substr(i, fin - i);
            size_t igual = par.find('=');
            // Pieces without "=" are skipped and a repeated key keeps its last value. Unescaping
            // comes after the split, so an encoded "&" inside a value does not break it in two.
            if (igual != std::string::npos) claves[par.substr(0, igual)] = uri::unescape(par.substr(igual + 1));
            i = fin + 1;
        }
        // Reads a whole number or falls back: "12" gives 12, while an absent key, an empty value
        // or "12x" gives the default. The clamp makes the cast to int fit even when strtol
        // saturates on a huge number.
        auto numero = [&](const char* k, int porDefecto) {
            auto it = claves.find(k);
            if (it == claves.end()) return porDefecto;
            char* fin = nullptr;
            long v = std::strtol(it->second.c_str(), &fin, 10);
            if (fin == it->second.c_str() || *fin) return porDefecto;
            return static_cast<int>(std::clamp(v, -1000000L, 1000000L));
        };
        // A missing mode is looked up as an empty key, and is refused if that names none.
        auto modo = Modos::DeClave(claves.count("modo") ? claves["modo"] : "");
        if (!modo) {
            srv.cuentas.Rechazadas++;
            return Responder(http::status::bad_request, "modo desconocido\n");
        }
        if (!Jugable(*modo)) {
            srv.cuentas.Rechazadas++;
            return Responder(http::status::not_implemented, "este servidor aún no juega ese modo\n");
        }
        if (srv.clientes.load() >= srv.opciones.MaxClientes) {
            srv.cuentas.Rechazadas++;
            return Responder(http::status::service_unavailable, "servidor lleno\n");
        }
        // The HTTP deadline must go before the stream is handed over, since it would otherwise cut
        // the match a few seconds in.
        beast::get_lowest_layer(flujo).expires_never();
        // The stream is moved away here, so the refusals above come first: Responder can no longer
        // be used after this line.
        auto s = std::make_shared<SesionWs<Flujo>>(std::move(flujo), srv, vida);
        s->modo = *modo;
        s->ingreso.Apodo = Apodos::Limpio(claves.count("apodo") ? claves["apodo"] : "");
        // Brings any number into 0 to 7: -3 gives 3 and 10 gives 2. The clamp in numero keeps abs
        // from overflowing.
        s->ingreso.Color = std::abs(numero("color", 0)) % 8;
        s->ingreso.Avatar = std::clamp(numero("avatar", 0), 0, 4);
        s->salaPedida = claves.count("sala") ? claves["sala"] : "";
        // Without a token the identity stays empty, and the player's experience is kept by the
        // room.
        if (auto tok = claves.find("tok"); tok != claves.end() && srv.progreso)
            s->ingreso.Identidad = srv.progreso->Identidad(tok->second);
        // A client that sends no version counts as 0, so it is told to update whenever the minimum
        // is above that. The notice travels over the match socket, which is why the upgrade still
        // goes ahead.
        s->actualiza = numero("v", 0) < srv.opciones.VersionMinima;
        s->Empezar(std::move(req));
    }

    void Responder(http::status estado, std::string cuerpo, const std::string& tipo = "text/plain; charset=utf-8") {
        respuesta = {};
        respuesta.result(estado);
        respuesta.version(11);
        respuesta.set(http::field::server, "tarvok-servidor");
        respuesta.set(http::field::content_type, tipo);
        respuesta.keep_alive(false);
        respuesta.body() = std::move(cuerpo);
        // Works out Content-Length from the body, so it has to come after the body is set.
        respuesta.prepare_payload();
        http::async_write(flujo, respuesta, [self = this->shared_from_this()](beast::error_code, size_t) {
            beast::error_code ignorado;
            // Closes just the sending half: the client can still read the whole answer and then
            // sees the end of the connection.
            beast::get_lowest_layer(self->flujo).socket().shutdown(tcp::socket::shutdown_send, ignorado);
        });
    }
};

// The session is held by the handlers of its own pending operations, so it needs no owner here and
// disappears when the last one finishes.
template <class Flujo> void Servidor::Impl::Http(Flujo flujo) {
    std::make_shared<SesionHttp<Flujo>>(std::move(flujo), *this, shared_from_this())->Empezar();
}

// --- Accepting ---
namespace {

void Aceptar(const std::shared_ptr<Servidor::Impl>& srv) {
    // Each connection gets its own strand, so the handlers of one socket do not overlap even with
    // several threads running the loop.
    srv->acceptor.async_accept(asio::make_strand(srv->io), [srv](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // A failed accept does not stop the server. Parar clears enMarcha before closing the
            // acceptor, so the cancelled accept ends the chain here.
            if (srv->enMarcha) Aceptar(srv);
            return;
        }
        if (srv->tls) {
            // TLS first, under the same handshake limit.
            auto f = std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(socket), *srv->tls);
            beast::get_lowest_layer(*f).expires_after(Ms(srv->opciones.TiempoSaludo));
            // The handler holds the stream, which nothing else owns until Http takes it over.
            f->async_handshake(ssl::stream_base::server, [srv, f](beast::error_code e) {
                if (e) {
                    if (e == beast::error::timeout) srv->cuentas.CierresSaludo++;
                    return;
                }
                srv->Http(std::move(*f));
            });
        } else {
            srv->Http(beast::tcp_stream(std::move(socket)));
        }
        // The next accept starts without waiting for this client's handshake, so a slow one does
        // not delay the others.
        Aceptar(srv);
    });
}

} // namespace

// --- The server ---
Servidor::Servidor(Opciones o) : impl(std::make_shared<Impl>(std::move(o))) {
    while (!impl->opciones.Ruta.empty() && impl->opciones.Ruta.back() == '/') impl->opciones.Ruta.pop_back();
}

Servidor::~Servidor() {
    Parar();
}

// Prepares what can fail first (certificates, address, port) and reports that through error. The
// map, the records and enMarcha are set before any thread starts, so handlers read them without a
// lock.
bool Servidor::Arrancar(std::string& error) {
    if (impl->enMarcha) return true;
    Opciones& o = impl->opciones;
    try {
        if (!o.TlsCert.empty() || !o.TlsClave.empty()) {
            if (o.TlsCert.empty() || o.TlsClave.empty()) {
                error = "--tls-cert y --tls-key van juntos";
                return false;
            }
            impl->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
            // Refuses SSL 2 and 3 and TLS 1.0 and 1.1, which leaves TLS 1.2 and later.
            impl->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                                   ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
            impl->tls->use_certificate_chain_file(o.TlsCert);
            impl->tls->use_private_key_file(o.TlsClave, ssl::context::pem);
        }
        // make_address takes numeric addresses, not host names; it throws on anything else and the
        // catch below turns that into the error text.
        tcp::endpoint punto(asio::ip::make_address(o.Direccion), o.Puerto);
        impl->acceptor.open(punto.protocol());
        // Allows a restart on the same port while connections of the previous run are still
        // winding down.
        impl->acceptor.set_option(asio::socket_base::reuse_address(true));
        impl->acceptor.bind(punto);
        impl->acceptor.listen(asio::socket_base::max_listen_connections);
        // Read back from the socket because port 0 lets the system choose one.
        impl->puerto = impl->acceptor.local_endpoint().port();
    } catch (const std::exception& e) {
        error = e.what();
        beast::error_code ignorado;
        impl->acceptor.close(ignorado);
        return false;
    }
    impl->mapa = &Mapa::Valle();
    if (o.Progreso) {
        impl->progreso = o.Progreso;
    } else {
        if (!impl->almacen) impl->almacen = std::make_unique<Almacen>(o.Datos);
        impl->progreso = impl->almacen.get();
    }
    if (o.Cuentas) impl->trabajadores = std::make_unique<asio::thread_pool>(2);
    impl->trabajo.emplace(impl->io.get_executor());
    // Set before Aceptar and Guardar, whose handlers stop when they find it false.
    impl->enMarcha = true;
    Aceptar(impl);
    impl->Guardar();
    for (int i = 0; i < std::max(1, o.Hilos); i++)
        impl->hilos.emplace_back([io = &impl->io, vivos = &impl->hilosVivos] {
            vivos->fetch_add(1);
            // A handler that throws is a fault of this server: logged, and the thread goes on.
            for (;;) {
                try {
                    // Returns normally when the work has run out or the loop was stopped, and then
                    // the thread ends. After an exception it may simply be called again, and the
                    // other handlers carry on.
                    io->run();
                    break;
                } catch (const std::exception& e) {
                    logging::error("Servidor", std::string("excepción en un hilo: ") + e.what());
                }
            }
            vivos->fetch_sub(1);
        });
    logging::info("Servidor", "escuchando en " + Base());
    return true;
}

void Servidor::Parar() {
    // The exchange lets one call through; repeated calls, such as the destructor's after an
    // explicit stop, return at once.
    if (!impl->enMarcha.exchange(false)) return;
    // Closing the acceptor and cancelling the save timer are left to the loop that uses them
    // instead of being done on the calling thread.
    asio::post(impl->io, [srv = impl] {
        beast::error_code ignorado;
        srv->acceptor.close(ignorado);
        srv->reloj.cancel();
    });
    // Every match socket hears 1001, going away; then the rooms end.
    std::vector<std::shared_ptr<Oyente>> vivos;
    {
        std::lock_guard<std::mutex> lock(impl->oyentesMutex);
        for (auto& w : impl->oyentes)
            if (auto o = w.lock()) vivos.push_back(o);
    }
    // Done outside oyentesMutex, which Olvidar needs as the sockets finish.
    for (auto& o : vivos) o->Cerrar(1001, "apagado");
    // Drops the extra references so that finished sockets can be destroyed.
    vivos.clear();
    // Sockets get up to 3 s for their closing handshake; clientes reaches zero as each passes
    // through Terminar.
    auto limite = Reloj::now() + std::chrono::seconds(3);
    while (impl->clientes.load() > 0 && Reloj::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The account requests in flight finish while the loop still runs to write their answers; one that
    // arrives later is dropped with the pool.
    if (impl->trabajadores) impl->trabajadores->join();
    {
        std::lock_guard<std::mutex> lock(impl->salasMutex);
        // A copy of each room's pointer for its handler (structured bindings cannot be captured everywhere).
        for (auto& entrada : impl->salas)
            asio::post(entrada.second->strand, [s = entrada.second] {
                // Set on the strand, so a step in progress ends first and the following tick is
                // not scheduled.
                s->cerrada = true;
                s->timer.cancel();
            });
    }
    // The loop ends by itself once every handler has run, so nothing it still held keeps the server's
    // state alive; a socket still in its HTTP handshake is not waited for past a second and a half.
    impl->trabajo.reset();
    limite = Reloj::now() + std::chrono::milliseconds(1500);
    while (impl->hilosVivos.load() > 0 && Reloj::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    impl->io.stop();
    // The threads must have ended before the rooms are taken apart below, because that is done
    // without their strands.
    for (auto& h : impl->hilos) h.join();
    impl->hilos.clear();
    impl->trabajadores.reset();
    // What the stopped loop still held: rooms and the sockets they point at.
    std::lock_guard<std::mutex> lock(impl->salasMutex);
    for (auto& [id, s] : impl->salas) {
        // A room points at its sockets and each socket at its room, so the two would keep each
        // other alive. Emptying the maps breaks that circle.
        s->personas.clear();
        s->ids.clear();
    }
    impl->salas.clear();
    // What the last rounds gave is on disk before the process ends.
    if (impl->almacen) impl->almacen->Guardar();
}

bool Servidor::EnMarcha() const {
    return impl->enMarcha;
}

uint16_t Servidor::Puerto() const {
    return impl->puerto;
}

std::string Servidor::Base() const {
    std::string host = impl->opciones.Direccion;
    // An IPv6 address needs brackets before the port: "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(impl->tls ? "https://" : "http://") + host + ":" + std::to_string(impl->puerto) +
           impl->opciones.Ruta;
}

MsgSalas Servidor::Salas() const {
    MsgSalas s;
    std::lock_guard<std::mutex> lock(impl->salasMutex);
    for (auto& [id, sala] : impl->salas) {
        int n = std::max(0, sala->ocupacion);
        if (sala->modo == Modo::Coop)
            s.coop += n;
        else if (sala->modo == Modo::Todos)
            s.todos += n;
        else if (sala->modo == Modo::Asesino)
            s.asesino += n;
    }
    return s;
}

Contadores Servidor::Cuentas() const {
    const auto& c = impl->cuentas;
    // The counters are read one after another, so they are not a snapshot of a single moment. The
    // order must match the fields of Contadores.
    return {c.Conexiones,   c.Rechazadas,      c.Actualiza,     c.CierresTamano,
            c.CierresRitmo, c.CierresInactivo, c.CierresSaludo, c.SalasFallidas};
}

size_t Servidor::SalasAbiertas() const {
    std::lock_guard<std::mutex> lock(impl->salasMutex);
    return impl->salas.size();
}

size_t Servidor::Clientes() const {
    return impl->clientes.load();
}

std::vector<std::string> Servidor::IdsSalas() const {
    std::vector<std::string> ids;
    std::lock_guard<std::mutex> lock(impl->salasMutex);
    for (auto& [id, s] : impl->salas) ids.push_back(id);
    return ids;
}

// Runs f on the room's strand and blocks until it is done. It must not be called from that strand,
// since f could not start while the caller waits.
bool Servidor::EnSala(const std::string& id, std::function<void(Sala&)> f) {
    std::shared_ptr<SalaViva> s;
    {
        std::lock_guard<std::mutex> lock(impl->salasMutex);
        auto it = impl->salas.find(id);
        if (it == impl->salas.end()) return false;
        // The pointer is copied so that the lock can be released before waiting; f may make the
        // room fail, and Fallar needs that lock.
        s = it->second;
    }
    // Shared with the handler, which may still run after this call has given up waiting.
    auto hecho = std::make_shared<std::promise<bool>>();
    auto futuro = hecho->get_future();
    asio::post(s->strand, [s, f = std::move(f), hecho, srv = impl] {
        if (s->cerrada) {
            hecho->set_value(false);
            return;
        }
        srv->Proteger(s, [&] { f(*s->sala); });
        hecho->set_value(true);
    });
    // False means the room was closed or 5 s went by. In the second case f may still run later, so
    // it must not rely on references to the caller's local variables.
    return futuro.wait_for(std::chrono::seconds(5)) == std::future_status::ready && futuro.get();
}

} // namespace servidor
