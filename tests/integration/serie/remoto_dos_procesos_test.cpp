// A remote body against its sender, across processes: two headless games in one free-for-all room of the
// standalone match server. The sender walks an L-shaped path by script and logs every state it sends; the
// receiver reads the server through an added 150 ms receive delay with 5 % variation and logs, ten times a
// second, where it shows the sender's body. Both lines carry the wall clock, so the logs are laid side by
// side: the body trails the sender by the link and the replay delay, and once that constant delay is taken
// out it follows the sender's own path within a few centimetres, without jumps.
#include "Procesos.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using procesos::Escribir;
using procesos::Lineas;
using procesos::Proceso;

struct Punto {
    double reloj; // wall clock, s
    double x, z;
};

// The sender's path at wall time t, linear between its logged states; nothing outside them.
std::optional<std::pair<double, double>> En(const std::vector<Punto>& camino, double t) {
    if (camino.empty() || t < camino.front().reloj || t > camino.back().reloj) return std::nullopt;
    auto b = std::lower_bound(camino.begin(), camino.end(), t, [](const Punto& p, double v) { return p.reloj < v; });
    if (b == camino.begin()) return std::pair{b->x, b->z};
    auto a = b - 1;
    double u = (t - a->reloj) / std::max(b->reloj - a->reloj, 1e-6);
    return std::pair{a->x + (b->x - a->x) * u, a->z + (b->z - a->z) * u};
}

// Largest and mean distance of the shown points from the path delayed by `d` seconds.
std::pair<double, double> Error(const std::vector<Punto>& camino, const std::vector<Punto>& visto, double d) {
    double peor = 0.0, suma = 0.0;
    int n = 0;
    for (const Punto& v : visto)
        if (auto p = En(camino, v.reloj - d)) {
            double e = std::hypot(v.x - p->first, v.z - p->second);
            peor = std::max(peor, e);
            suma += e;
            n++;
        }
    return {n ? peor : 1e9, n ? suma / n : 1e9};
}

TEST(RemotoDosProcesos, ElCuerpoRemotoSigueElCaminoDelEmisorTrasUnaRedLenta) {
    fs::path dir = fs::temp_directory_path() / ("tarvok-remoto-procesos-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(fs::exists(procesos::ExeServidor())) << procesos::ExeServidor();

    // The standalone server on a port the system picks, without bots: nobody but the two games moves the sender.
    fs::path logServidor = dir / "servidor.log";
    Proceso servidor(procesos::ExeServidor(), procesos::ArgumentosServidor(dir / "srv"), logServidor);
    std::string base = procesos::Direccion(logServidor, 10.0);
    ASSERT_FALSE(base.empty()) << "the server named no address";

    auto jugar = [&](const std::string& apodo, const std::string& guion, std::vector<std::string> extra) {
        fs::path datos = dir / apodo;
        fs::create_directories(datos);
        Escribir(dir / (apodo + ".guion"), guion);
        extra.insert(extra.begin(), "--sin-musica");
        return std::make_unique<Proceso>(TARVOK_EXE,
                                         procesos::ArgumentosJuego(apodo, datos, "todos", dir / (apodo + ".guion"),
                                                                   dir / (apodo + ".jsonl"), base, extra),
                                         dir / (apodo + ".log"));
    };
    // The sender walks forward, then strafes right: an L with a corner the body must round.
    auto emisor =
        jugar("Emisor", "3 tecla w abajo\n8 tecla w arriba\n8 tecla d abajo\n12 tecla d arriba\n16 salir\n", {});
    auto receptor = jugar("Receptor", "17 salir\n", {"--latencia", "150:5"});
    for (auto* p : {emisor.get(), receptor.get()}) {
        std::optional<int> rc = p->Esperar(90.0);
        ASSERT_TRUE(rc.has_value()) << "a game did not end";
        EXPECT_EQ(*rc, 0);
    }
    servidor.Senal(SIGTERM);
    servidor.Esperar(10.0);

    // The receiver knew the sender by nickname; its body lines are his.
    auto registroE = Lineas(dir / "Emisor.jsonl");
    auto registroR = Lineas(dir / "Receptor.jsonl");
    int idEmisor = -1;
    for (const auto& l : registroR)
        if (l.value("ev", "") == "remoto" && l.value("que", "") == "entra" && l.value("apodo", "") == "Emisor")
            idEmisor = l.value("id", -1);
    ASSERT_GE(idEmisor, 0) << "the receiver never saw the sender";
    std::vector<Punto> camino, visto;
    for (const auto& l : registroE)
        if (l.value("ev", "") == "envio")
            camino.push_back({l["reloj"].get<double>(), l["p"][0].get<double>(), l["p"][2].get<double>()});
    for (const auto& l : registroR)
        if (l.value("ev", "") == "remoto_pos" && l.value("id", -1) == idEmisor)
            visto.push_back({l["reloj"].get<double>(), l["p"][0].get<double>(), l["p"][2].get<double>()});
    ASSERT_GT(camino.size(), 100u);
    ASSERT_GT(visto.size(), 60u);
    // Only while the sender walks and a little after: the path's start and end, where both stand, say nothing.
    double desde = camino.front().reloj + 2.5, hasta = camino.back().reloj - 2.0;
    std::erase_if(visto, [&](const Punto& p) { return p.reloj < desde || p.reloj > hasta; });
    ASSERT_GT(visto.size(), 40u);

    // At the same instant the body trails the sender by the link and the replay delay ...
    auto [igualPeor, igualMedio] = Error(camino, visto, 0.0);
    // ... a constant delay; the one that fits best is about 150 ms of link plus 150 ms of replay.
    double mejor = 0.0, menor = 1e9;
    for (double d = 0.0; d <= 1.0; d += 0.005)
        if (double e = Error(camino, visto, d).second; e < menor) menor = e, mejor = d;
    auto [peor, medio] = Error(camino, visto, mejor);
    // Jumps: the largest change between consecutive shown steps (0.1 s apart), against the same measure of the
    // sender's own path at those instants (his start, stop and corner are real changes of step).
    auto sacudidaDe = [&](auto&& punto) {
        double mayor = 0.0;
        for (size_t i = 2; i < visto.size(); i++) {
            auto [x0, z0] = punto(i - 2);
            auto [x1, z1] = punto(i - 1);
            auto [x2, z2] = punto(i);
            mayor = std::max(mayor, std::hypot(x2 - 2 * x1 + x0, z2 - 2 * z1 + z0));
        }
        return mayor;
    };
    double sacudida = sacudidaDe([&](size_t i) { return std::pair{visto[i].x, visto[i].z}; });
    double sacudidaEmisor = sacudidaDe([&](size_t i) {
        return En(camino, visto[i].reloj - mejor).value_or(std::pair{visto[i].x, visto[i].z});
    });
    std::printf("[ medida ] %zu posiciones del cuerpo remoto frente a %zu estados del emisor; en el mismo "
                "instante: media %.3f m, peor %.3f m; tras el retraso que mejor ajusta (%.0f ms): media %.3f m, "
                "peor %.3f m; mayor cambio de paso %.3f m (el del emisor, %.3f m)\n",
                visto.size(), camino.size(), igualMedio, igualPeor, mejor * 1000.0, medio, peor, sacudida,
                sacudidaEmisor);
    EXPECT_GT(mejor, 0.2);
    EXPECT_LT(mejor, 0.6);
    EXPECT_LT(medio, 0.1);
    EXPECT_LT(peor, 0.45); // the corner, rounded by the easing
    // The logged instants are a tenth of a second of game clock apart but not of wall clock on a loaded
    // machine, which inflates both measures alike; a jump shows as a quarter metre beyond the sender's own.
    EXPECT_LT(sacudida, sacudidaEmisor + 0.25);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
