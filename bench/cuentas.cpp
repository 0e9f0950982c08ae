// The account service's hot path, the profile poll ("/yo"), against a SQLite store in a file: the cost of one
// poll for a player with no friends (the baseline) and with 30 friends, a squad and a pending request, and
// the poll at the rate a busy server sees, 1,000 a second from four threads over two seconds, reporting its
// 50th and 99th percentile latency (the goal: p99 under 5 ms).
#include <benchmark/benchmark.h>

#ifdef TARVOK_CUENTAS

#include "platform/util/Json.h"
#include "servidor/cuentas/ServicioCuentas.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace cuentas;
using Reloj = std::chrono::steady_clock;

// A store of 2,000 accounts; `tokens[i]` opens account i. Account 0 has 30 friends, a squad and a request.
struct Almacen {
    std::filesystem::path carpeta;
    std::unique_ptr<ServicioCuentas> servicio;
    std::vector<std::string> tokens, codigos;

    Almacen() {
        carpeta = std::filesystem::temp_directory_path() / ("tarvok-bench-cuentas-" + std::to_string(getpid()));
        std::filesystem::remove_all(carpeta);
        OpcionesCuentas o;
        o.Datos = carpeta.string();
        std::string error;
        servicio = ServicioCuentas::Abrir(o, error);
        if (!servicio) throw std::runtime_error(error);
        for (int i = 0; i < 2000; i++) {
            Json r = Post("/cuenta", {{"apodo", "Soldada_" + std::to_string(i)}});
            tokens.push_back(r.value("token", ""));
            codigos.push_back(r.value("codigo", ""));
        }
        for (int i = 1; i <= 30; i++) {
            Post("/amigos/agregar", {{"token", tokens[i]}, {"codigo", codigos[0]}});
            Post("/amigos/aceptar", {{"token", tokens[0]}, {"codigo", codigos[i]}});
        }
        Post("/escuadra/invitar", {{"token", tokens[0]}, {"codigo", codigos[1]}});
        Post("/amigos/agregar", {{"token", tokens[40]}, {"codigo", codigos[0]}});
    }
    ~Almacen() {
        servicio.reset();
        std::filesystem::remove_all(carpeta);
    }
    Json Post(const std::string& ruta, const Json& cuerpo) {
        auto r = servicio->Atender("POST", ruta, cuerpo.dump(), "127.0.0.1");
        auto j = json::parse(r.Cuerpo);
        return j ? *j : Json::object();
    }
    static Almacen& Uno() {
        static Almacen a;
        return a;
    }
};

void BM_PerfilSinAmigos(benchmark::State& st) {
    Almacen& a = Almacen::Uno();
    const std::string cuerpo = Json{{"token", a.tokens[500]}, {"apodo", "Soldada_500"}}.dump();
    for (auto _ : st) benchmark::DoNotOptimize(a.servicio->Atender("POST", "/yo", cuerpo, "127.0.0.1"));
}
BENCHMARK(BM_PerfilSinAmigos)->Unit(benchmark::kMicrosecond);

void BM_PerfilCon30Amigos(benchmark::State& st) {
    Almacen& a = Almacen::Uno();
    const std::string cuerpo = Json{{"token", a.tokens[0]}, {"apodo", "Soldada_0"}, {"jugando", 1}}.dump();
    for (auto _ : st) benchmark::DoNotOptimize(a.servicio->Atender("POST", "/yo", cuerpo, "127.0.0.1"));
}
BENCHMARK(BM_PerfilCon30Amigos)->Unit(benchmark::kMicrosecond);

// 1,000 polls a second for two seconds (argument 1; argument 0 is the same schedule doing nothing, the
// baseline of how late the threads wake), spread over four threads that each keep their own schedule (a poll
// late because the previous one was slow still counts from its planned time, so queueing shows in the
// latency), each poll from a different account (every 20th is account 0 with its friends).
void BM_MilPorSegundo(benchmark::State& st) {
    Almacen& a = Almacen::Uno();
    std::vector<std::string> cuerpos;
    for (int i = 0; i < 2000; i++)
        cuerpos.push_back(
            Json{{"token", a.tokens[i % 20 == 0 ? 0 : i]}, {"apodo", "Soldada_" + std::to_string(i)}}.dump());
    for (auto _ : st) {
        constexpr int hilos = 4, porHilo = 500;
        const auto paso = std::chrono::microseconds(4000); // each thread: 250 a second
        std::mutex m;
        std::vector<double> ms;
        const auto inicio = Reloj::now() + std::chrono::milliseconds(10);
        std::vector<std::thread> t;
        for (int h = 0; h < hilos; h++)
            t.emplace_back([&, h] {
                std::vector<double> propias;
                for (int i = 0; i < porHilo; i++) {
                    auto plan = inicio + paso * i + std::chrono::microseconds(1000 * h);
                    std::this_thread::sleep_until(plan);
                    if (st.range(0))
                        a.servicio->Atender("POST", "/yo", cuerpos[static_cast<size_t>(h * porHilo + i)], "127.0.0.1");
                    propias.push_back(std::chrono::duration<double, std::milli>(Reloj::now() - plan).count());
                }
                std::lock_guard<std::mutex> l(m);
                ms.insert(ms.end(), propias.begin(), propias.end());
            });
        for (auto& x : t) x.join();
        const double segundos = std::chrono::duration<double>(Reloj::now() - inicio).count();
        std::sort(ms.begin(), ms.end());
        st.counters["p50_ms"] = ms[ms.size() / 2];
        st.counters["p99_ms"] = ms[ms.size() * 99 / 100];
        st.counters["max_ms"] = ms.back();
        st.counters["por_segundo"] = static_cast<double>(ms.size()) / segundos;
    }
}
BENCHMARK(BM_MilPorSegundo)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

#endif // TARVOK_CUENTAS
