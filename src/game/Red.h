// The game's one link to the match server: a WebSocket per online match with a receive loop and a send
// loop on the network I/O thread, two thread-safe queues between them and the main thread, and the
// room-count poll shown in the menu. It knows nothing of the messages but the lost-connection marker:
// each received text goes to the match controller on the main thread, at most 200 a frame.
#pragma once

#include "platform/net/Tasks.h"
#include "platform/scene/Component.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class WebSocketClient;

class Red : public Component {
public:
    // Who hears what arrives: the match controller, or a test.
    struct Receptor {
        virtual ~Receptor() = default;
        virtual void Mensaje(const std::string& json) = 0;
        virtual void Desconectado(const std::string& motivo) = 0;
        virtual bool EnMenu() const = 0; // the room counts are asked for only then
    };

    static constexpr int MaxPorFotograma = 200;
    static constexpr float TiempoConexion = 10.0f;   // seconds allowed to open the socket
    static constexpr float KeepAlive = 15.0f;        // ping interval on a quiet socket
    static constexpr size_t TamanoRecepcion = 65536; // receive buffer, once per connection
    static constexpr float IntervaloSalas = 10.0f;
    static constexpr float TiempoSalas = 8.0f;
    static constexpr const char* ClaveServidor = "servidor"; // settings key of the service base address

    static Red* I;
    std::string Error; // why the last attempt failed; cleared at each new attempt
    // Texts the I/O thread received that no frame has taken yet.
    size_t PorTomar() const { return entrada ? entrada->size() : 0; }
    // Players now in each online mode; -1 until the first good answer.
    static int EnCoop, EnTodos, EnBatalla, EnBandera, EnAsesino, EnEscolta;
    // The account service hands its token here while it exists, so matches count for the account.
    static std::function<std::string()> TokenCuenta;

    // Starts an attempt and returns at once; the result arrives on a later frame.
    void Conectar(const std::string& modo, const std::string& apodo, int color, int avatar, const std::string& sala);
    // Queues one text while the socket is open; otherwise drops it.
    void Enviar(std::string json);
    // Closes the socket and empties both queues; safe with nothing open.
    void Cerrar();
    bool Conectado() const;
    // Starts the endless room-count poll (once).
    void ConsultarSalas();
    // Hands one received text to the receiver under the link's guard: the lost-connection marker ends the
    // match, a message that fails is logged and dropped. The per-frame drain calls it for every text.
    void Entregar(const std::string& texto);
    // Hands what arrived to the receiver, at most MaxPorFotograma texts a frame however often it is called.
    // The match controller calls it before it reads the frame's input, so that the frame which brings the
    // welcome or a respawn is already a frame of play; the link's own update calls it again for the rest.
    void Vaciar();

    Receptor* Destino = nullptr; // null: the match controller

    // A receive delay added on this side of the socket, for trying the game over a slow link: every text is
    // held RetardoMs milliseconds, plus or minus up to RetardoVariacion percent of that, before the drain hands it on.
    // Texts keep their order, as on the socket itself, so a late one holds up those behind it.
    static inline float RetardoMs = 0.0f;        // 0: texts are handed on the frame they arrive
    static inline float RetardoVariacion = 0.0f; // percent of RetardoMs, 0-100

    // The built-in server's base address, started on first use; set by the program that embeds it, unset (no
    // built-in server) in tests. Empty when it could not start.
    static inline std::function<std::string()> ServidorIntegrado;
    // The service base address from the settings, without a trailing slash; with none set, the built-in
    // server's (or "" without one).
    static std::string BaseServicio();
    // The match socket's address, built in the server's expected order.
    static std::string Direccion(const std::string& base, const std::string& modo, const std::string& apodo, int color,
                                 int avatar, const std::string& sala, const std::string& token);

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    Receptor* Receptor_() const;
    void Continuar(); // the connection attempt's continuation, once it finished
    void SondearSalas();
    void Retener(); // moves what arrived into retenidos, each with its time of delivery

    std::shared_ptr<WebSocketClient> ws;                        // the current socket; null when closed
    std::shared_ptr<net::CancellationSource> cts;               // cancels both loops of ws
    std::shared_ptr<net::ConcurrentQueue<std::string>> entrada; // received texts (I/O thread -> main)
    std::shared_ptr<net::ConcurrentQueue<std::string>> salida;  // texts to send (main -> I/O thread)
    std::shared_ptr<net::IoSemaphore> haySalida;                // one count per queued text
    bool intentando = false;                                    // an attempt on ws has not reported yet
    std::deque<std::pair<float, std::string>> retenidos;        // held texts and their unscaled delivery time
    float ultimaEntrega = 0.0f;                                 // unscaled time of the newest held text
    uint64_t fotogramaVaciado = 0;                              // the frame the count below is for
    int entregadas = 0;                                         // texts handed on in that frame

    bool sondeo = false;          // ConsultarSalas was called
    bool consultando = false;     // a room-count request is in flight
    float proximaConsulta = 0.0f; // unscaled clock of the next request
    uint64_t consulta = 0;        // id of the request in flight
};
