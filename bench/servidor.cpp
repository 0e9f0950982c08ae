// The match server's hot paths: one room tick with sixteen bots (the same room without bots, whose tick is
// only the snapshot, is the baseline), and a full server of 64 such rooms at 12 Hz for 30 s, with one
// client per room, reporting the CPU it takes (in cores) and the time from a client's message to the next
// snapshot it receives (in ticks); and relaying one voice chunk to eleven listeners.
#include "servidor/Servidor.h"
#include "platform/util/Digest.h"
#include "reglas/MensajesCliente.h"
#include "servidor/Mapa.h"
#include "servidor/Sala.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Reloj = std::chrono::steady_clock;

// Builds every text as a room would, then drops it.
struct Sumidero : servidor::Salida {
    size_t bytes = 0;
    void A(int, const std::string& t) override { bytes += t.size(); }
    void Todos(const std::string& t) override { bytes += t.size(); }
};

void Tick(benchmark::State& state, int bots) {
    Sumidero s;
    servidor::ConfigSala c;
    c.Minimo = bots + 1;
    c.Capacidad = 32;
    servidor::Sala sala("banco", Modo::Todos, servidor::Mapa::Valle(), c, s);
    sala.Unir({"Banco", 0, 0, ""});
    // A minute of play first, so the bots are spread over the valley and fighting.
    for (int i = 0; i < 12 * 60; i++) sala.Paso(1.0f / 12.0f);
    const size_t antes = s.bytes;
    for (auto _ : state) sala.Paso(1.0f / 12.0f);
    state.counters["bots"] = static_cast<double>(sala.Bots());
    state.counters["bytes_por_tick"] =
        static_cast<double>(s.bytes - antes) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    benchmark::DoNotOptimize(s.bytes);
}

void BM_TickSalaSinBots(benchmark::State& state) {
    Tick(state, 0);
}
BENCHMARK(BM_TickSalaSinBots)->Unit(benchmark::kMicrosecond);

void BM_TickSala16Bots(benchmark::State& state) {
    Tick(state, 16);
}
BENCHMARK(BM_TickSala16Bots)->Unit(benchmark::kMicrosecond);

// One voice chunk (1,280 mu-law bytes) from one of twelve people, read, checked and relayed to the other
// eleven; the baseline is the same person's state message, which the room only reads and applies.
void Recibir(benchmark::State& state, const std::string& texto) {
    Sumidero s;
    servidor::ConfigSala c;
    c.Minimo = 0;
    c.VocesPorSegundo = 1.0e9f; // the bench measures the relay, not the rate limit
    servidor::Sala sala("banco", Modo::Todos, servidor::Mapa::Valle(), c, s);
    int id = 0;
    for (int i = 0; i < 12; i++) id = sala.Unir({"Banco" + std::to_string(i), 0, 0, ""});
    for (auto _ : state) sala.Recibir(id, texto);
    state.counters["descartadas"] = static_cast<double>(sala.Contadores().VocesDescartadas);
    benchmark::DoNotOptimize(s.bytes);
}

void BM_RecibirEstado(benchmark::State& state) {
    Recibir(state, MsgCliente::Estado({12.5f, 3.0f, -7.0f}, 90.0f, -4.5f, 0, 1, 123.456f));
}
BENCHMARK(BM_RecibirEstado)->Unit(benchmark::kMicrosecond);

void BM_VozAOnce(benchmark::State& state) {
    Recibir(state, MsgCliente::Voz(digest::base64Encode(std::string(1280, '\x5a'))));
}
BENCHMARK(BM_VozAOnce)->Unit(benchmark::kMicrosecond);

// --- 64 rooms at 12 Hz ---
struct Cliente {
    explicit Cliente(asio::io_context& io) : ws(io) {}
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    std::string saliente;
    Reloj::time_point enviado{};
    bool esperando = false;
    std::vector<double> latencias; // s from a sent message to the next snapshot

    void Leer() {
        ws.async_read(buffer, [this](beast::error_code ec, size_t) {
            if (ec) return;
            bool instantanea = beast::buffers_to_string(buffer.data()).rfind(R"({"t":"s")", 0) == 0;
            buffer.consume(buffer.size());
            if (instantanea && esperando) {
                latencias.push_back(std::chrono::duration<double>(Reloj::now() - enviado).count());
                esperando = false;
            }
            Leer();
        });
    }
    void Enviar() {
        saliente = R"({"t":"e","p":[0,0,6],"r":[0,0],"a":0,"m":0,"tc":1})";
        enviado = Reloj::now();
        esperando = true;
        ws.async_write(asio::buffer(saliente), [](beast::error_code, size_t) {});
    }
};

double CpuSegundos() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_Servidor64Salas(benchmark::State& state) {
    const float segundos = static_cast<float>(state.range(0));
    for (auto _ : state) {
        servidor::Opciones o;
        o.Bots = 17; // 16 bots beside the one client of each room
        o.MaxSalas = 64;
        o.Hilos = 2;
        servidor::Servidor srv(o);
        std::string error;
        if (!srv.Arrancar(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        asio::io_context io;
        std::vector<std::unique_ptr<Cliente>> clientes;
        for (int i = 0; i < 64; i++) {
            auto c = std::make_unique<Cliente>(io);
            c->ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), srv.Puerto()});
            c->ws.handshake("127.0.0.1",
                            "/ludomar/api/morvena/ws?modo=todos&apodo=Banco&color=0&avatar=0&v=48&sala=banco" +
                                std::to_string(i));
            c->Leer();
            clientes.push_back(std::move(c));
        }
        std::atomic<bool> seguir{true};
        std::thread red([&] {
            while (seguir) io.run_for(std::chrono::milliseconds(50));
        });
        std::this_thread::sleep_for(std::chrono::seconds(2)); // the rooms fill and settle
        const double cpu0 = CpuSegundos();
        const auto t0 = Reloj::now();
        // Each client sends its state at 12 Hz, as a game does; the time to the next snapshot is measured.
        while (Reloj::now() - t0 < std::chrono::duration<float>(segundos)) {
            for (auto& c : clientes) asio::post(io, [c = c.get()] { c->Enviar(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(83));
        }
        const double pared = std::chrono::duration<double>(Reloj::now() - t0).count();
        const double cpu = CpuSegundos() - cpu0;
        seguir = false;
        red.join();
        std::vector<double> todas;
        for (auto& c : clientes) todas.insert(todas.end(), c->latencias.begin(), c->latencias.end());
        std::sort(todas.begin(), todas.end());
        const double tick = 1.0 / 12.0;
        state.counters["nucleos"] = cpu / pared; // includes the 64 clients' own reading
        state.counters["latencia_media_ticks"] =
            todas.empty() ? 0.0
                          : std::accumulate(todas.begin(), todas.end(), 0.0) / static_cast<double>(todas.size()) / tick;
        state.counters["latencia_p99_ticks"] = todas.empty() ? 0.0 : todas[todas.size() * 99 / 100] / tick;
        state.counters["salas"] = static_cast<double>(srv.SalasAbiertas());
        for (auto& c : clientes) {
            beast::error_code ec;
            c->ws.next_layer().close(ec);
        }
        srv.Parar();
    }
}
BENCHMARK(BM_Servidor64Salas)->Arg(30)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
