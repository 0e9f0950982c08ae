// The real server and the real headless game: the game joins a free-for-all room full of bots, is killed
// by one and comes back; two games meet in one room; a co-op game gets waves. The server runs in this
// process, so the test reads the room's own state while the games play over loopback sockets.
#include "platform/util/Json.h"
#include "servidor/Mapa.h"
#include "servidor/Servidor.h"

#include "CarpetaPrueba.h"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

fs::path Carpeta(const std::string& nombre) {
    return CarpetaDePrueba("partida-" + nombre);
}

// A headless game in the background for `fotogramas` frames at 60 a second, walking forward from the
// second second on (toward the valley's centre, where it spawns facing). Parar ends it early.
struct Proceso {
    pid_t pid = -1;
    void Parar() {
        if (pid > 0) kill(pid, SIGTERM);
    }
    void Esperar() {
        int rc = 0;
        if (pid > 0) waitpid(pid, &rc, 0);
        pid = -1;
    }
    ~Proceso() {
        Parar();
        Esperar();
    }
};

// `base` empty: the game's own embedded server, with `entorno` as its TARVOK_SERVIDOR flags.
void Lanzar(Proceso& p, const std::string& base, const std::string& modo, const std::string& apodo, const fs::path& d,
            int fotogramas, const std::string& entorno = "") {
    std::ofstream(d / "guion.txt") << "0.2 raton izquierdo abajo\n0.3 raton izquierdo arriba\n1 tecla w abajo\n";
    std::string cmd = (entorno.empty() ? std::string() : "TARVOK_SERVIDOR='" + entorno + "' ") + "exec " +
                      std::string(TARVOK_EXE) + " --sin-ventana --datos " + d.string() + " --apodo " + apodo +
                      " --demo " + modo + (base.empty() ? std::string() : " --servidor " + base) + " --guion " +
                      (d / "guion.txt").string() + " --registro " + (d / "registro.jsonl").string() + " --fotogramas " +
                      std::to_string(fotogramas) + " >" + (d / "salida.txt").string() + " 2>&1";
    p.pid = fork();
    if (p.pid == 0) {
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

std::vector<Json> Registro(const fs::path& d) {
    std::vector<Json> v;
    std::ifstream f(d / "registro.jsonl");
    for (std::string l; std::getline(f, l);)
        if (auto j = json::parse(l)) v.push_back(*j);
    return v;
}

bool LlegoAJugar(const std::vector<Json>& registro) {
    for (const Json& e : registro)
        if (e.value("ev", "") == "estado" && e.value("estado", "") == "Jugando") return true;
    return false;
}

struct Persona {
    int Muertes = 0;
    bool VivaTrasMorir = false;
    bool MuertaPorBot = false;
};

servidor::Opciones Peligrosas() {
    servidor::Opciones o;
    o.Bots = 10;
    o.Nivel = servidor::Dificultad::Dificil;
    return o;
}

TEST(PartidaTest, ElJuegoEntraConBotsMuereAnteUnoYReaparece) {
    servidor::Servidor srv(Peligrosas());
    std::string error;
    ASSERT_TRUE(srv.Arrancar(error)) << error;
    fs::path d = Carpeta("todos");
    Proceso juego;
    Lanzar(juego, srv.Base(), "todos", "Prueba", d, 60 * 100);

    // Watch the room from inside: the person in the roster among bots, its deaths and its respawn. Until
    // its first death its health is kept low, so the first bot that sees and hits it kills it and the test
    // does not wait minutes for a fair fight.
    Persona p;
    int bots = 0, personas = 0;
    auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(95);
    while (std::chrono::steady_clock::now() < fin && !(p.Muertes > 0 && p.VivaTrasMorir)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (const std::string& id : srv.IdsSalas())
            srv.EnSala(id, [&](servidor::Sala& sala) {
                bots = sala.Bots();
                personas = sala.Personas();
                for (const auto& v : sala.Jugadores()) {
                    if (v.Bot) continue;
                    if (v.Muertes == 0 && v.Vivo) sala.PonerSalud(v.Id, 5.0f, 0.0f);
                    if (v.Muertes > p.Muertes) p.Muertes = v.Muertes;
                    if (p.Muertes > 0 && v.Vivo) p.VivaTrasMorir = true;
                    int bajasDeBots = 0;
                    for (const auto& b : sala.Jugadores())
                        if (b.Bot) bajasDeBots += b.Bajas;
                    if (p.Muertes > 0 && bajasDeBots > 0) p.MuertaPorBot = true;
                }
            });
    }
    // A little more play, so the game logs where it came back.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    juego.Parar();
    juego.Esperar();
    EXPECT_EQ(personas, 1);
    EXPECT_EQ(bots, 9);
    EXPECT_GT(p.Muertes, 0);
    EXPECT_TRUE(p.MuertaPorBot);
    EXPECT_TRUE(p.VivaTrasMorir);

    // The game's own log: it played, and the respawn moved it at once to one of the map's spawn points: a
    // jump between two positions a second apart that no run covers, landing by a spawn point (the player walks
    // on from it, the log keeps a position a second). Which point the server picks depends on where the bots
    // stand; the nearest one to the fall may be close.
    auto registro = Registro(d);
    EXPECT_TRUE(LlegoAJugar(registro));
    const servidor::Mapa& mapa = servidor::Mapa::Valle();
    bool reaparecio = false;
    std::optional<vec3> antes;
    for (const Json& e : registro) {
        if (e.value("ev", "") != "posicion" || !e["p"].is_array() || e["p"].size() != 3) continue;
        vec3 q(e["p"][0].get<float>(), e["p"][1].get<float>(), e["p"][2].get<float>());
        bool enPad = false, enAparicion = false;
        for (const auto& [x, z] : mapa.Teles()) enPad |= std::hypot(q.x - x, q.z - z) < 4.0f;
        for (const vec3& a : mapa.Apariciones()) enAparicion |= std::hypot(q.x - a.x, q.z - a.z) < 6.0f;
        if (antes && glm::distance(*antes, q) > 10.0f && enAparicion && !enPad) reaparecio = true;
        antes = q;
    }
    EXPECT_TRUE(reaparecio);
    std::ifstream salida(d / "salida.txt");
    std::string texto((std::istreambuf_iterator<char>(salida)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texto.find("mensaje inválido"), std::string::npos) << texto;
}

TEST(PartidaTest, DosJuegosSeEncuentranEnUnaSalaYElCooperativoTraeOleadas) {
    servidor::Opciones o;
    servidor::Servidor srv(o);
    std::string error;
    ASSERT_TRUE(srv.Arrancar(error)) << error;
    fs::path a = Carpeta("ana"), b = Carpeta("bea"), c = Carpeta("cris");
    Proceso ja, jb, jc;
    Lanzar(ja, srv.Base(), "todos", "Ana", a, 60 * 14);
    Lanzar(jb, srv.Base(), "todos", "Bea", b, 60 * 14);
    Lanzar(jc, srv.Base(), "coop", "Cris", c, 60 * 14);

    bool juntas = false;
    int oleada = 0, aliens = 0;
    auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(16);
    while (std::chrono::steady_clock::now() < fin && !(juntas && oleada > 0 && aliens > 0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        for (const std::string& id : srv.IdsSalas())
            srv.EnSala(id, [&](servidor::Sala& sala) {
                if (sala.ModoSala() == Modo::Todos && sala.Personas() == 2) {
                    bool ana = false, bea = false;
                    for (const auto& v : sala.Jugadores()) {
                        ana |= v.Apodo == "Ana";
                        bea |= v.Apodo == "Bea";
                    }
                    juntas = ana && bea;
                }
                if (sala.ModoSala() == Modo::Coop) {
                    oleada = std::max(oleada, sala.Oleada());
                    aliens = std::max(aliens, sala.AliensVivos());
                }
            });
    }
    auto salas = srv.Salas();
    ja.Esperar();
    jb.Esperar();
    jc.Esperar();
    EXPECT_TRUE(juntas);
    EXPECT_GE(oleada, 1);
    EXPECT_GT(aliens, 0);
    EXPECT_EQ(srv.SalasAbiertas(), 0u); // every game left, every room closed
    (void)salas;
    for (const fs::path& d : {a, b, c}) EXPECT_TRUE(LlegoAJugar(Registro(d))) << d;
}

// The game alone with its embedded server, whose round is cut to 12 s by a server flag: the round ends
// with the game's person in it, which hears its experience (read without complaint by the game) and plays
// on into the next round; the server's records of that round are in the data folder it was given.
TEST(PartidaTest, ElIntegradoTerminaLaRondaYDaExperienciaAlJuego) {
    fs::path d = Carpeta("xp");
    const fs::path datos = d / "servidor";
    Proceso juego;
    Lanzar(juego, "", "todos", "Prueba", d, 60 * 24, "--ronda 12 --reinicio 3 --bots 3 --datos " + datos.string());
    juego.Esperar();

    auto registro = Registro(d);
    EXPECT_TRUE(LlegoAJugar(registro));
    // Playing until the end of the run: the round's end and the report did not send the game back to the menu.
    std::string ultimo;
    for (const Json& e : registro)
        if (e.value("ev", "") == "estado") ultimo = e.value("estado", "");
    EXPECT_EQ(ultimo, "Jugando");
    // The game heard the round's end, then its experience.
    size_t fin = registro.size(), xp = registro.size();
    for (size_t i = 0; i < registro.size(); i++) {
        std::string ev = registro[i].value("ev", "");
        if (ev == "fin" && fin == registro.size()) fin = i;
        if (ev == "xp" && xp == registro.size()) xp = i;
    }
    ASSERT_LT(fin, registro.size());
    ASSERT_LT(xp, registro.size());
    EXPECT_LT(fin, xp);
    EXPECT_GE(registro[xp].value("ganada", -1), 0);
    std::ifstream salida(d / "salida.txt");
    std::string texto((std::istreambuf_iterator<char>(salida)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texto.find("mensaje inválido"), std::string::npos) << texto;

    // The server's own account of it, in the game's output.
    EXPECT_NE(texto.find("ronda terminada en todos-1: experiencia para 1 persona"), std::string::npos) << texto;
    // Its records went to the folder its flags named: its own store, or the account service's when linked in.
    EXPECT_TRUE(fs::exists(datos / "estadisticas.json") || fs::exists(datos / "cuentas.sqlite")) << texto;
}

} // namespace
