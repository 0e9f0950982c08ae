// A vehicle between two games: two headless games in one free-for-all room of the standalone match server,
// without bots. The driver walks to the nearest vehicle point, gets in, drives a few seconds, gets out, steps
// away and shoots the vehicle until it blows up; the witness only watches. The witness's play log names the
// driver of that vehicle by the driver's server id, shows the driver's body following the path the driver
// sent while at the wheel, and both games see the explosion and, 25 s later, the vehicle back at its point.
//
// A script cannot look where its player stands, so the driver's walk is worked out from where the first
// player of a fresh server appears: a first short run of the driver alone asks the server, the second run,
// on a fresh server again, walks from there.
#include "Procesos.h"

#include "native/Nativo.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using procesos::ArgumentosJuego;
using procesos::ArgumentosServidor;
using procesos::Direccion;
using procesos::Escribir;
using procesos::EsperarLinea;
using procesos::ExeServidor;
using procesos::Lineas;
using procesos::Proceso;

constexpr double GradosPorPixel = 0.22; // the mouse's look at the base field of view
constexpr double PasoAndando = 4.8;     // m/s walking
constexpr double Pi = 3.14159265358979;

struct PuntoVehiculo {
    int k;
    double x, z;
};

// The valley's vehicle points in creation order, with the native core the server builds the valley with.
std::vector<PuntoVehiculo> PuntosVehiculo() {
    Nativo::morvena_iniciar(1977);
    std::vector<float> o(static_cast<size_t>(7 * 20000));
    int n = Nativo::morvena_objetos(o.data(), 20000);
    std::vector<PuntoVehiculo> puntos;
    for (int i = 0; i < n; i++) {
        const float* d = &o[static_cast<size_t>(7 * i)];
        if (static_cast<int>(d[0]) == 20) puntos.push_back({static_cast<int>(puntos.size()), d[1], d[2]});
    }
    return puntos;
}

// Whether a straight walk from a to b meets none of the world's solid objects.
bool CaminoLibre(double ax, double az, double bx, double bz) {
    std::vector<float> o(static_cast<size_t>(7 * 20000));
    int n = Nativo::morvena_objetos(o.data(), 20000);
    double dx = bx - ax, dz = bz - az, largo = std::hypot(dx, dz);
    dx /= largo;
    dz /= largo;
    for (int i = 0; i < n; i++) {
        const float* d = &o[static_cast<size_t>(7 * i)];
        if (d[5] <= 0.0f || static_cast<int>(d[0]) == 20) continue;
        double px = d[1] - ax, pz = d[2] - az, a = px * dx + pz * dz;
        if (a > 0.0 && a < largo - 3.0 && std::abs(px * dz - pz * dx) < d[5] + 1.0) return false;
    }
    return true;
}

class Partida {
public:
    explicit Partida(fs::path carpeta) : dir(std::move(carpeta)) {}

    // A standalone server without bots, on a port the system picks; its base address.
    std::string Servidor(const std::string& nombre) {
        fs::path salida = dir / (nombre + ".log");
        servidor = std::make_unique<Proceso>(ExeServidor(), ArgumentosServidor(dir / nombre), salida);
        return Direccion(salida, 20.0);
    }
    std::unique_ptr<Proceso> Jugar(const std::string& base, const std::string& apodo, const std::string& guion) {
        fs::path datos = dir / apodo;
        fs::remove_all(datos);
        fs::create_directories(datos);
        Escribir(dir / (apodo + ".guion"), guion);
        fs::remove(Registro(apodo));
        return std::make_unique<Proceso>(
            TARVOK_EXE,
            ArgumentosJuego(apodo, datos, "todos", dir / (apodo + ".guion"), Registro(apodo), base, {"--sin-musica"}),
            dir / (apodo + ".log"));
    }
    fs::path Registro(const std::string& apodo) const { return dir / (apodo + ".jsonl"); }
    void PararServidor() {
        if (!servidor) return;
        servidor->Senal(SIGTERM);
        servidor->Esperar(10.0);
        servidor.reset();
    }

private:
    fs::path dir;
    std::unique_ptr<Proceso> servidor;
};

bool Es(const json& l, const char* ev) {
    return l.value("ev", "") == ev;
}

TEST(VehiculoDosProcesos, ElTestigoVeAlConductorAlVolanteYElVehiculoVolar) {
    fs::path dir = fs::temp_directory_path() / ("tarvok-vehiculo-procesos-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Partida partida(dir);

    // 1. Where the first player of a fresh server appears.
    std::string base = partida.Servidor("sondeo");
    ASSERT_FALSE(base.empty()) << "the server named no address";
    auto sondeo = partida.Jugar(base, "Conductor", "6 salir\n");
    auto aparece = EsperarLinea(
        partida.Registro("Conductor"), [](const json& l) { return Es(l, "posicion"); }, 60.0);
    ASSERT_TRUE(aparece.has_value()) << "the driver never played";
    sondeo->Esperar(30.0);
    sondeo.reset();
    partida.PararServidor();
    const double x0 = (*aparece)["p"][0], z0 = (*aparece)["p"][2], yaw0 = (*aparece)["yaw"];

    // 2. The nearest vehicle point with a clear walk, and the driver's script: turn to it, walk into its side,
    // get in, throttle three seconds, brake a second, get out, step aside, turn back to it, a little down, and fire.
    std::optional<PuntoVehiculo> meta;
    for (const PuntoVehiculo& p : PuntosVehiculo())
        if (CaminoLibre(x0, z0, p.x, p.z) &&
            (!meta || std::hypot(p.x - x0, p.z - z0) < std::hypot(meta->x - x0, meta->z - z0)))
            meta = p;
    ASSERT_TRUE(meta.has_value()) << "no vehicle point can be walked to from (" << x0 << ", " << z0 << ")";
    double rumbo = std::atan2(meta->x - x0, meta->z - z0) * 180.0 / Pi;
    double giro = std::remainder(rumbo - yaw0, 360.0);
    double andar = std::hypot(meta->x - x0, meta->z - z0) / PasoAndando + 1.0;
    // The script's clock counts from the program's start and the match from the server's welcome: the click
    // that takes the pointer for the mouse's look waits a second for it, as a slow start-up needs.
    const double t0 = 1.0;
    double e = t0 + 1.0 + andar + 0.5; // getting in
    std::ostringstream g;
    g << t0 + 0.2 << " raton izquierdo abajo\n"
      << t0 + 0.3 << " raton izquierdo arriba\n"
      << t0 + 0.5 << " raton mover " << std::lround(giro / GradosPorPixel) << " 0\n"
      << t0 + 1.0 << " tecla w abajo\n"
      << t0 + 1.0 + andar << " tecla w arriba\n"
      << e << " tecla e abajo\n"
      << e + 0.1 << " tecla e arriba\n"
      << e + 1 << " tecla w abajo\n"
      << e + 4 << " tecla w arriba\n"
      << e + 4 << " tecla s abajo\n"
      << e + 5 << " tecla s arriba\n"
      << e + 7 << " tecla e abajo\n"
      << e + 7.1 << " tecla e arriba\n"
      << e + 7.5 << " tecla a abajo\n"
      << e + 9 << " tecla a arriba\n"
      << e + 9.5 << " raton mover " << std::lround(90.0 / GradosPorPixel) << " 23\n"
      << e + 10 << " raton izquierdo abajo\n"
      << e + 14 << " raton izquierdo arriba\n"
      << e + 48 << " salir\n";

    // 3. The driver on a fresh server, then the witness once the driver plays.
    base = partida.Servidor("servidor");
    ASSERT_FALSE(base.empty()) << "the server named no address";
    auto conductor = partida.Jugar(base, "Conductor", g.str());
    auto jugando = EsperarLinea(
        partida.Registro("Conductor"), [](const json& l) { return Es(l, "posicion"); }, 60.0);
    ASSERT_TRUE(jugando.has_value()) << "the driver never played";
    EXPECT_NEAR((*jugando)["p"][0].get<double>(), x0, 0.5) << "the first player appeared elsewhere this time";
    EXPECT_NEAR((*jugando)["p"][2].get<double>(), z0, 0.5) << "the first player appeared elsewhere this time";
    auto testigo = partida.Jugar(base, "Testigo", std::to_string(static_cast<int>(e + 50)) + " salir\n");
    for (Proceso* p : {conductor.get(), testigo.get()}) {
        std::optional<int> rc = p->Esperar(150.0);
        ASSERT_TRUE(rc.has_value()) << "a game did not end";
        EXPECT_EQ(*rc, 0);
    }
    partida.PararServidor();

    auto registroC = Lineas(partida.Registro("Conductor"));
    auto registroT = Lineas(partida.Registro("Testigo"));
    const int k = meta->k;
    auto de = [k](const json& l, const char* que) {
        return Es(l, "vehiculo") && l.value("que", "") == que && l.value("k", -1) == k;
    };

    // The driver set off facing the vehicle point (a lost click leaves the mouse's look off and him walking
    // the way he appeared).
    std::optional<double> rumboVisto;
    for (const json& l : registroC)
        if (Es(l, "posicion") && l["t"].get<double>() > t0 + 1.0 && !rumboVisto) rumboVisto = l["yaw"].get<double>();
    ASSERT_TRUE(rumboVisto.has_value()) << "the driver's walk was never logged";
    EXPECT_NEAR(std::remainder(*rumboVisto - rumbo, 360.0), 0.0, 3.0) << "the driver did not turn to vehicle " << k;

    // The driver got in, drove, got out, hit the vehicle and saw it blow up and come back.
    std::optional<double> entraC, saleC, explotaC, reviveC;
    for (const json& l : registroC) {
        if (de(l, "entra") && !entraC) entraC = l["t"].get<double>();
        if (de(l, "sale") && !saleC) saleC = l["t"].get<double>();
        if (de(l, "explota") && !explotaC) explotaC = l["t"].get<double>();
        if (de(l, "revive") && !reviveC) reviveC = l["t"].get<double>();
    }
    ASSERT_TRUE(entraC && saleC) << "the driver never drove vehicle " << k;
    ASSERT_TRUE(explotaC) << "vehicle " << k << " never blew up for the driver";
    ASSERT_TRUE(reviveC) << "vehicle " << k << " never came back for the driver";
    EXPECT_NEAR(*reviveC - *explotaC, 25.0, 1.5);

    // The path the driver sent while at the wheel.
    std::vector<std::pair<double, double>> camino;
    for (const json& l : registroC)
        if (Es(l, "envio") && l["t"].get<double>() > *entraC && l["t"].get<double>() < *saleC)
            camino.push_back({l["p"][0].get<double>(), l["p"][2].get<double>()});
    ASSERT_GT(camino.size(), 20u);
    double recorrido =
        std::hypot(camino.back().first - camino.front().first, camino.back().second - camino.front().second);
    EXPECT_GT(recorrido, 8.0) << "the vehicle hardly moved";

    // The witness knew the driver by nickname and named him at the wheel of vehicle k, then out of it.
    int id = -1;
    for (const json& l : registroT)
        if (Es(l, "remoto") && l.value("que", "") == "entra" && l.value("apodo", "") == "Conductor")
            id = l.value("id", -1);
    ASSERT_GE(id, 0) << "the witness never saw the driver";
    std::optional<double> entraT, saleT;
    bool explotaT = false, reviveT = false;
    for (const json& l : registroT) {
        if (de(l, "entra") && l.value("id", -2) == id && !entraT) entraT = l["t"].get<double>();
        if (de(l, "sale") && l.value("id", -2) == id && entraT && !saleT) saleT = l["t"].get<double>();
        explotaT = explotaT || de(l, "explota");
        reviveT = reviveT || de(l, "revive");
    }
    ASSERT_TRUE(entraT) << "the witness never saw player " << id << " take vehicle " << k;
    ASSERT_TRUE(saleT) << "the witness never saw player " << id << " leave vehicle " << k;
    EXPECT_TRUE(explotaT) << "the witness never saw vehicle " << k << " blow up";
    EXPECT_TRUE(reviveT) << "the witness never saw vehicle " << k << " come back";

    // Meanwhile the driver's body, seated in the vehicle, went along the driver's own path.
    std::vector<std::pair<double, double>> visto;
    for (const json& l : registroT)
        if (Es(l, "remoto_pos") && l.value("id", -1) == id && l["t"].get<double>() > *entraT &&
            l["t"].get<double>() < *saleT)
            visto.push_back({l["p"][0].get<double>(), l["p"][2].get<double>()});
    ASSERT_GT(visto.size(), 20u);
    double peor = 0.0;
    for (const auto& [x, z] : visto) {
        double cerca = 1e9;
        for (const auto& [cx, cz] : camino) cerca = std::min(cerca, std::hypot(x - cx, z - cz));
        peor = std::max(peor, cerca);
    }
    double movido = std::hypot(visto.back().first - visto.front().first, visto.back().second - visto.front().second);
    std::printf("[ medida ] vehiculo %d: %zu estados del conductor al volante (%.1f m), %zu posiciones vistas por el "
                "testigo (%.1f m), la peor a %.2f m del camino; explota en %.1f s, vuelve %.1f s despues\n",
                k, camino.size(), recorrido, visto.size(), movido, peor, *explotaC, *reviveC - *explotaC);
    EXPECT_GT(movido, 0.6 * recorrido);
    EXPECT_LT(peor, 2.5); // the seat is beside the centre, which the driver sends
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
