/*
 * Runs one background thread that posts /ready once and then /health about every five seconds to a
 * local HTTP port. Empezar starts the thread and Terminar joins it; both switch the atomic seguir
 * with exchange, so a repeated call returns at once. The destructor goes through Terminar too,
 * since destroying a joinable thread would end the process.
 */
#include "servidor/Agones.h"

#include "platform/util/Log.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdlib>

namespace servidor {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

Agones::~Agones() {
    Terminar();
}

int Agones::PuertoSdk() {
    const char* p = std::getenv("AGONES_SDK_HTTP_PORT");
    int n = p ? std::atoi(p) : 0;
    // Text that is not a number gives 0 in atoi, so it falls back to 9358, as 70000 does for being
    // out of range.
    return n > 0 && n < 65536 ? n : 9358;
}

bool Agones::Avisar(const std::string& ruta, int puerto) {
    try {
        asio::io_context io;
        beast::tcp_stream s(io);
        s.expires_after(std::chrono::seconds(2));
        s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(puerto)));
        http::request<http::string_body> req{http::verb::post, ruta, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        req.body() = "{}";
        req.prepare_payload();
        http::write(s, req);
        beast::flat_buffer b;
        http::response<http::string_body> res;
        http::read(s, b, res);
        beast::error_code ignorado;
        s.socket().shutdown(tcp::socket::shutdown_both, ignorado);
        return res.result_int() >= 200 && res.result_int() < 300;
    } catch (const std::exception& e) {
        logging::warn("Agones", "el SDK no respondió a " + ruta + ": " + e.what());
        return false;
    }
}

void Agones::Empezar() {
    if (seguir.exchange(true)) return;
    hilo = std::thread([this] {
        const int puerto = PuertoSdk();
        if (Avisar("/ready", puerto)) logging::info("Agones", "servidor de juego listo");
        auto proximo = std::chrono::steady_clock::now();
        while (seguir) {
            if (std::chrono::steady_clock::now() >= proximo) {
                Avisar("/health", puerto);
                // Stepping from the planned time, not from now, keeps a slow post from shifting
                // the later ones.
                proximo += std::chrono::seconds(5);
            }
            // The short sleep lets a waiting Terminar go on soon, not after five seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

void Agones::Terminar() {
    if (!seguir.exchange(false)) return;
    if (hilo.joinable()) hilo.join();
}

} // namespace servidor
