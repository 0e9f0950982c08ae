// A raw WebSocket and HTTP client for the server's tests, on Beast, single-threaded: each wait runs the
// client's own I/O loop for at most the given time. It speaks to the server exactly as a game would, or
// misbehaves on purpose (oversized, too many or no messages at all).
#pragma once

#include "platform/util/Json.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace prueba {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// One GET; status 0 when there was no answer.
inline std::pair<int, std::string> Get(int puerto, const std::string& ruta) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)));
        http::request<http::empty_body> req{http::verb::get, ruta, 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(s, req);
        beast::flat_buffer b;
        http::response<http::string_body> res;
        http::read(s, b, res);
        return {res.result_int(), res.body()};
    } catch (const std::exception&) {
        return {0, ""};
    }
}

// One POST with a JSON body; status 0 when there was no answer.
inline std::pair<int, std::string> Post(int puerto, const std::string& ruta, const std::string& cuerpo) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)));
        http::request<http::string_body> req{http::verb::post, ruta, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        req.body() = cuerpo;
        req.prepare_payload();
        http::write(s, req);
        beast::flat_buffer b;
        http::response<http::string_body> res;
        http::read(s, b, res);
        return {res.result_int(), res.body()};
    } catch (const std::exception&) {
        return {0, ""};
    }
}

// The HTTP status a WebSocket upgrade to `objetivo` is answered with (101 when accepted).
inline int EstadoSaludo(int puerto, const std::string& objetivo) {
    try {
        asio::io_context io;
        tcp::socket s(io);
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)));
        http::request<http::empty_body> req{http::verb::get, objetivo, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::connection, "Upgrade");
        req.set(http::field::upgrade, "websocket");
        req.set(http::field::sec_websocket_version, "13");
        req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
        http::write(s, req);
        beast::flat_buffer b;
        http::response_parser<http::string_body> res;
        res.skip(false);
        http::read_header(s, b, res);
        return res.get().result_int();
    } catch (const std::exception&) {
        return 0;
    }
}

inline std::string Ws(const std::string& modo, const std::string& apodo = "Prueba", int v = 48,
                      const std::string& extra = "") {
    return "/ludomar/api/morvena/ws?modo=" + modo + "&apodo=" + apodo + "&color=2&avatar=1&v=" + std::to_string(v) +
           extra;
}

class Cliente {
public:
    Cliente() : ws(io) {}

    // Connects and upgrades; false with the HTTP status of a refusal in `estado`.
    bool Conectar(int puerto, const std::string& objetivo, int* estado = nullptr) {
        try {
            ws.next_layer().connect(
                tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)));
            websocket::response_type res;
            beast::error_code ec;
            ws.handshake(res, "127.0.0.1", objetivo, ec);
            if (estado) *estado = res.result_int();
            return !ec;
        } catch (const std::exception&) {
            return false;
        }
    }

    bool Enviar(const std::string& texto) {
        beast::error_code ec;
        ws.text(true);
        ws.write(asio::buffer(texto), ec);
        return !ec;
    }

    // The next text within `segundos`; empty when none came (then Cerrado() tells whether the socket ended).
    std::optional<std::string> Recibir(double segundos = 3.0) {
        if (!leyendo && !cerrado) {
            leyendo = true;
            listo = false;
            ws.async_read(buffer, [this](beast::error_code e, size_t) {
                leyendo = false;
                listo = true;
                error_ = e;
            });
        }
        auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
        while (!listo && std::chrono::steady_clock::now() < fin) {
            io.restart();
            io.run_for(std::chrono::milliseconds(20));
        }
        if (!listo) return std::nullopt;
        listo = false;
        if (error_) {
            cerrado = true;
            codigo = ws.reason().code;
            return std::nullopt;
        }
        std::string t = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        return t;
    }

    // Reads until a message of type `tipo` arrives (others are kept in Vistos); null on time-out or close.
    std::optional<Json> Esperar(const std::string& tipo, double segundos = 5.0) {
        auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
        while (std::chrono::steady_clock::now() < fin) {
            double queda = std::chrono::duration<double>(fin - std::chrono::steady_clock::now()).count();
            auto t = Recibir(std::max(queda, 0.01));
            if (!t) {
                if (cerrado) return std::nullopt;
                continue;
            }
            auto j = json::parse(*t);
            if (!j) continue;
            Vistos.push_back(*j);
            if (j->value("t", "") == tipo) return j;
        }
        return std::nullopt;
    }

    // Reads until the server closes the socket; its close code, or -1 when it stayed open.
    int EsperarCierre(double segundos = 5.0) {
        auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
        while (!cerrado && std::chrono::steady_clock::now() < fin) Recibir(0.05);
        return cerrado ? static_cast<int>(codigo) : -1;
    }

    void Cerrar() {
        beast::error_code e;
        ws.close(websocket::close_code::normal, e);
    }

    bool Cerrado() const { return cerrado; }
    std::vector<Json> Vistos;

private:
    asio::io_context io;
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    bool leyendo = false, listo = false, cerrado = false;
    beast::error_code error_;
    uint16_t codigo = 0;
};

} // namespace prueba
