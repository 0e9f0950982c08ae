// A battle-royale round played by script, from the lobby to the next one, against the bots of the game's
// embedded server. A fresh server plays the same first round every time, so the game first runs up to the
// drop to learn it (the plane's route and the loot). The test then picks a loot spot that a fall held
// straight on from the forced jump at the route's end reaches, and runs the game again with a script that
// turns the view in the plane toward it with the mouse, holds W from then on and keeps tapping Q: the jump,
// the free fall and the parachute steered along that bearing at their constant speeds, the landing where
// those speeds put it, the loot taken on the walk, the zone's bite outside it, everyone's place at the end,
// and the lobby of the next round.
#include "Procesos.h"

#include "reglas/DefArma.h"
#include "servidor/Mapa.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using procesos::Escribir;
using procesos::Lineas;
using procesos::Proceso;
using Json = nlohmann::json;

// What the game does with a script's mouse in the plane: a pixel turns the view 1.2 x 0.22 degrees.
constexpr double GradosPorPixelEnAvion = 1.2 * 0.22;
// The fall's constant speeds and the parachute's height (metres, metres a second).
constexpr double AvanceCaida = 9.0, AvanceParacaidas = 6.0, VelCaida = 13.0, VelParacaidas = 3.4;
constexpr double AlturaParacaidas = 60.0;
// The server's flags: a short round, a short pause, easy bots, four players in all.
constexpr const char* FlagsServidor = "--ronda 40 --reinicio 2 --bots 4 --dificultad facil";

struct Xz {
    double x = 0.0, z = 0.0;
};

std::vector<Json> De(const std::vector<Json>& registro, const std::string& ev) {
    std::vector<Json> out;
    for (const Json& l : registro)
        if (l.value("ev", "") == ev) out.push_back(l);
    return out;
}

// The game with the embedded server, its script and its play log in `dir`, named `nombre`.
std::unique_ptr<Proceso> Jugar(const fs::path& dir, const std::string& nombre, const std::string& guion) {
    fs::create_directories(dir / nombre);
    Escribir(dir / (nombre + ".guion"), guion);
    return std::make_unique<Proceso>(TARVOK_EXE,
                                     procesos::ArgumentosJuego("Prueba", dir / nombre, "br", dir / (nombre + ".guion"),
                                                               dir / (nombre + ".jsonl"), "", {"--sin-musica"}),
                                     dir / (nombre + ".log"));
}

// Reads the log until `listo` holds for it, or `segundos` of wall clock pass.
std::optional<std::vector<Json>> EsperarRegistro(const fs::path& registro, double segundos,
                                                 const std::function<bool(const std::vector<Json>&)>& listo) {
    auto hasta = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (std::chrono::steady_clock::now() < hasta) {
        std::vector<Json> l = Lineas(registro);
        if (listo(l)) return l;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return std::nullopt;
}

struct Caida {
    Xz Aterrizaje;
    double Apertura = 0.0; // m above the ground where the parachute opened
};

// The fall from `desde` held straight along `rumbo`, at the speeds above over the valley's terrain.
Caida Simular(const servidor::Mapa& mapa, Xz desde, double y, Xz rumbo) {
    const double dt = 1.0 / 240.0;
    Xz p = desde;
    bool abierto = false;
    Caida c;
    for (int i = 0; i < 240 * 120; i++) {
        double suelo = mapa.Altura(static_cast<float>(p.x), static_cast<float>(p.z));
        if (!abierto && y - suelo < AlturaParacaidas) {
            abierto = true;
            c.Apertura = y - suelo;
        }
        double avance = abierto ? AvanceParacaidas : AvanceCaida;
        p.x += rumbo.x * avance * dt;
        p.z += rumbo.z * avance * dt;
        y -= (abierto ? VelParacaidas : VelCaida) * dt;
        if (y - mapa.Altura(static_cast<float>(p.x), static_cast<float>(p.z)) < 0.15) break;
    }
    c.Aterrizaje = p;
    return c;
}

struct Objetivo {
    int Indice = -1;
    int Tipo = 0;
    Xz Lugar;
    int Pixeles = 0; // the mouse's turn in the plane
    Xz Rumbo;        // the bearing that turn gives
    Caida Prevista;
    double Andar = 0.0; // m from the landing to the spot
};

// The loot spot reached by the shortest walk on dry, gentle ground after a fall held straight toward it.
std::optional<Objetivo> Elegir(const servidor::Mapa& mapa, const std::vector<Json>& botin, Xz salto, double y,
                               double yaw0) {
    std::optional<Objetivo> mejor;
    for (const Json& b : botin) {
        Objetivo o;
        o.Indice = b["i"].get<int>();
        o.Tipo = b["tipo"].get<int>();
        o.Lugar = {b["p"][0].get<double>(), b["p"][2].get<double>()};
        // A medical kit is used by walking over it only when it would heal: not a thing to take with Q.
        if (o.Tipo == PuntoBotiquin) continue;
        double yaw = std::atan2(o.Lugar.x - salto.x, o.Lugar.z - salto.z) * 180.0 / M_PI;
        double giro = std::remainder(yaw - yaw0, 360.0);
        o.Pixeles = static_cast<int>(std::lround(giro / GradosPorPixelEnAvion));
        double yawQ = (yaw0 + o.Pixeles * GradosPorPixelEnAvion) * M_PI / 180.0;
        o.Rumbo = {std::sin(yawQ), std::cos(yawQ)};
        o.Prevista = Simular(mapa, salto, y, o.Rumbo);
        Xz l = o.Prevista.Aterrizaje;
        double dx = o.Lugar.x - l.x, dz = o.Lugar.z - l.z;
        o.Andar = dx * o.Rumbo.x + dz * o.Rumbo.z;
        double lado = std::abs(dx * o.Rumbo.z - dz * o.Rumbo.x);
        if (o.Andar < 4.0 || o.Andar > 30.0 || lado > 0.8) continue;
        bool bueno = true;
        double antes = mapa.Altura(static_cast<float>(l.x), static_cast<float>(l.z));
        for (double s = 0.0; s <= o.Andar && bueno; s += 1.0) {
            float x = static_cast<float>(l.x + o.Rumbo.x * s), z = static_cast<float>(l.z + o.Rumbo.z * s);
            double h = mapa.Altura(x, z);
            bueno = mapa.Transitable(x, z) && std::abs(h - antes) < 0.6;
            antes = h;
        }
        if (bueno && (!mejor || o.Andar < mejor->Andar)) mejor = o;
    }
    return mejor;
}

TEST(RoyaleGuion, UnaRondaDesdeElAvionHastaLaSiguienteConBotinZonaYPuestos) {
    fs::path dir = fs::temp_directory_path() / ("tarvok-royale-guion-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("TARVOK_SERVIDOR", FlagsServidor, 1);
    const servidor::Mapa& mapa = servidor::Mapa::Valle();

    // 1. The round as a fresh server deals it: the route, the loot, and the view's bearing in the plane.
    auto ronda = [](const std::vector<Json>& l) {
        for (const Json& f : De(l, "fase"))
            if (f.value("fase", "") == "juego") return f;
        return Json();
    };
    std::vector<Json> reconocimiento;
    {
        auto juego = Jugar(dir, "reconocimiento", "0.5 raton izquierdo abajo\n0.6 raton izquierdo arriba\n60 salir\n");
        auto l = EsperarRegistro(dir / "reconocimiento.jsonl", 60.0, [&](const std::vector<Json>& r) {
            return !ronda(r).is_null() && !De(r, "botin").empty() && !De(r, "posicion").empty();
        });
        ASSERT_TRUE(l.has_value()) << "the first run never saw the plane take off with its loot";
        // The loot comes in one message right after the route: a moment more has all of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        reconocimiento = Lineas(dir / "reconocimiento.jsonl");
    }
    Json fase = ronda(reconocimiento);
    std::vector<Json> botin = De(reconocimiento, "botin");
    ASSERT_GE(botin.size(), 20u);
    const double yaw0 = De(reconocimiento, "posicion").front()["yaw"].get<double>();
    // Whoever is still aboard at the route's end jumps 3 m below it, brought back inside the valley.
    Xz fin{fase["b"][0].get<double>(), fase["b"][2].get<double>()};
    double r = std::hypot(fin.x, fin.z), tope = mapa.Limite() - 8.0;
    Xz salto = r > tope ? Xz{fin.x * tope / r, fin.z * tope / r} : fin;
    const double altoSalto = fase["alto"].get<double>() - 3.0;
    std::optional<Objetivo> meta = Elegir(mapa, botin, salto, altoSalto, yaw0);
    ASSERT_TRUE(meta.has_value()) << "no loot spot lies a short dry walk past a straight fall";
    std::printf("[ plan ] salto en (%.1f, %.1f); botín %d (tipo %d) en (%.1f, %.1f): %d px de giro, aterrizaje "
                "previsto en (%.1f, %.1f), %.1f m a pie\n",
                salto.x, salto.z, meta->Indice, meta->Tipo, meta->Lugar.x, meta->Lugar.z, meta->Pixeles,
                meta->Prevista.Aterrizaje.x, meta->Prevista.Aterrizaje.z, meta->Andar);

    // 2. The round played: the view turned in the plane, W held from then on, Q tapped all along.
    std::string guion = "0.5 raton izquierdo abajo\n0.6 raton izquierdo arriba\n1.0 raton mover " +
                        std::to_string(meta->Pixeles) + " 0\n1.5 tecla w abajo\n";
    for (int i = 0; i < 600; i++) {
        double t = 8.0 + 0.3 * i;
        guion += std::to_string(t) + " tecla q abajo\n" + std::to_string(t + 0.1) + " tecla q arriba\n";
    }
    guion += "200 salir\n";
    auto juego = Jugar(dir, "ronda", guion);
    auto hecho = EsperarRegistro(dir / "ronda.jsonl", 200.0, [](const std::vector<Json>& l) {
        bool acabada = false;
        for (const Json& e : l) {
            if (e.value("ev", "") == "fin") acabada = true;
            if (acabada && e.value("ev", "") == "fase" && e.value("fase", "") == "espera") return true;
        }
        return false;
    });
    juego.reset();
    ASSERT_TRUE(hecho.has_value()) << "the round did not end and start again; the log is in " << dir;
    const std::vector<Json>& l = *hecho;

    // The same round as the first run dealt.
    Json fase2 = ronda(l);
    ASSERT_FALSE(fase2.is_null());
    EXPECT_NEAR(fase2["b"][0].get<double>(), fin.x, 0.01);
    EXPECT_NEAR(fase2["b"][2].get<double>(), fin.z, 0.01);

    // The jump at the route's end, facing the bearing the mouse gave.
    std::vector<Json> saltos = De(l, "salto");
    ASSERT_FALSE(saltos.empty());
    const Json& s = saltos.front();
    Xz desde{s["x"].get<double>(), s["z"].get<double>()};
    EXPECT_LT(std::hypot(desde.x - salto.x, desde.z - salto.z), 2.0);
    EXPECT_NEAR(s["y"].get<double>(), altoSalto, 0.5);
    double yawEsperado = yaw0 + meta->Pixeles * GradosPorPixelEnAvion;
    for (const Json& p : De(l, "posicion"))
        if (p["t"].get<double>() > s["t"].get<double>()) {
            EXPECT_NEAR(std::remainder(p["yaw"].get<double>() - yawEsperado, 360.0), 0.0, 0.2);
            break;
        }

    // The parachute by itself at 60 m, and the landing where the constant speeds put it.
    std::vector<Json> paracaidas = De(l, "paracaidas"), aterrizajes = De(l, "aterrizaje");
    ASSERT_FALSE(paracaidas.empty());
    ASSERT_FALSE(aterrizajes.empty());
    // Within what a slow frame of the fall (13 m/s) can overshoot.
    EXPECT_NEAR(paracaidas.front()["alto"].get<double>(), AlturaParacaidas, 2.0);
    Caida prevista = Simular(mapa, desde, s["y"].get<double>(), meta->Rumbo);
    const Json& a = aterrizajes.front();
    double errorAterrizaje =
        std::hypot(a["x"].get<double>() - prevista.Aterrizaje.x, a["z"].get<double>() - prevista.Aterrizaje.z);
    EXPECT_LT(errorAterrizaje, 3.0) << "landed at (" << a["x"] << ", " << a["z"] << ")";
    const double aterrizaEn = a["t"].get<double>();

    // Loot taken on the walk, and the zone's bite outside it.
    std::optional<Json> recoge;
    for (const Json& e : De(l, "recoge"))
        if (!recoge && e["t"].get<double>() > aterrizaEn) recoge = e;
    ASSERT_TRUE(recoge.has_value()) << "nothing was taken after the landing";
    int golpesZona = 0;
    for (const Json& g : De(l, "golpeado"))
        if (g.value("zona", false) && g["t"].get<double>() > aterrizaEn) golpesZona++;
    EXPECT_GT(golpesZona, 0);

    // Everybody but the last one standing has a place, each a different one among the round's players.
    int jugadores = 1;
    std::set<int> remotos, ids, puestos;
    for (const Json& e : De(l, "remoto"))
        if (e.value("que", "") == "entra") remotos.insert(e["id"].get<int>());
    jugadores += static_cast<int>(remotos.size());
    double finEn = De(l, "fin").front()["t"].get<double>();
    for (const Json& p : De(l, "puesto"))
        if (p["t"].get<double>() <= finEn) {
            ids.insert(p["id"].get<int>());
            puestos.insert(p["puesto"].get<int>());
            EXPECT_GE(p["puesto"].get<int>(), 1);
            EXPECT_LE(p["puesto"].get<int>(), jugadores);
        }
    EXPECT_GE(static_cast<int>(ids.size()), jugadores - 1);
    EXPECT_EQ(puestos.size(), ids.size());
    std::printf("[ ronda ] aterrizaje a %.2f m del previsto, %s recogido (tipo %d), %d mordiscos de la zona, "
                "%zu puestos de %d jugadores\n",
                errorAterrizaje, recoge->value("que", "").c_str(), recoge->value("tipo", -1), golpesZona, ids.size(),
                jugadores);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

} // namespace
