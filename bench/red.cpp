// The match's hot wire paths: reading and applying one snapshot of a full room (16 players, 40 aliens,
// 10 vehicles) and writing one state message. The bare JSON parse of the same snapshot is the baseline.
#include "actors/Enemigo.h"
#include "game/Juego.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "platform/util/Json.h"
#include "reglas/Limites.h"
#include "reglas/MensajesCliente.h"
#include "reglas/MensajesServidor.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Borrows the client's own number formatting, so the test snapshots are written with the same
// decimals as real client messages.
std::string F(float v) {
    return MsgCliente::F(v);
}

// A snapshot as a busy room sends it.
std::string Instantanea() {
    // Each array is flat, with no nesting per entity: 12 numbers per player, 6 per alien, 5 per
    // vehicle in veh and 2 more in vv. For this room that makes 192, 240, 50 and 20 numbers. The
    // reader depends on these strides, so a field added here must be added for each entity and in
    // InstantaneaMaxima too.
    std::string j, en, veh, vv;
    for (int i = 0; i < 16; i++) {
        if (i) j += ",";
        j += std::to_string(i + 1) + "," + F(10.5f + i) + ",3.25," + F(-20.75f + 2 * i) + "," + F(i * 22.5f) +
             ",-4.5," + std::to_string(i % 4) + "," + std::to_string(i % 9) + ",87.5,40,1," + F(100.125f + i);
    }
    for (int i = 0; i < 40; i++) {
        if (i) en += ",";
        // Alien ids start at 500, clear of the player ids 1 to 16.
        en += std::to_string(500 + i) + "," + std::to_string(i % 2) + "," + F(30.0f + i) + ",1.5," + F(-30.0f + i) +
              "," + F(i * 9.0f);
    }
    for (int i = 0; i < 10; i++) {
        if (i) veh += ",", vv += ",";
        // The first three vehicles end in 2, 3 and 4, which are ids present in the player array;
        // the other seven end in -1.
        veh += F(i * 12.0f) + ",0.8," + F(-i * 7.0f) + "," + F(i * 36.0f) + "," + std::to_string(i < 3 ? i + 2 : -1);
        vv += std::to_string(100 - i * 5) + "," + std::to_string(i % 3);
    }
    return R"({"t":"s","ts":123.456,"quedan":40,"oleada":3,"segundos":240,"j":[)" + j + "],\"en\":[" + en +
           "],\"veh\":[" + veh + "],\"vv\":[" + vv + "],\"armas\":[1,1,0,1,1,1,0,1,1,1,1,1]}";
}

// The ids 1 to 16 match those of Instantanea. The arrays are parallel, one entry per player, and
// the same string of sixteen zeros fills the four numeric ones.
std::string Lista() {
    std::string ids, apodos, ceros;
    for (int i = 0; i < 16; i++) {
        if (i) ids += ",", apodos += ",", ceros += ",";
        ids += std::to_string(i + 1);
        apodos += "\"Jugador_" + std::to_string(i + 1) + "\"";
        ceros += "0";
    }
    return "{\"t\":\"lista\",\"ids\":[" + ids + "],\"apodos\":[" + apodos + "],\"colores\":[" + ceros +
           "],\"bajas\":[" + ceros + "],\"muertes\":[" + ceros + "],\"puntos\":[" + ceros + "]}";
}

// A match controller in a welcomed cooperative match with the room's roster and the valley's vehicles.
Juego& Partida() {
    // Built on the first call and kept for the whole process, so the benchmarks that apply
    // snapshots share one match, and what one leaves in it is there for the next.
    static Juego* juego = [] {
        auto dir = std::filesystem::temp_directory_path() / ("tarvok-bench-red-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Settings are opened in a folder named after the process before the controller is
        // created, so the run doesn't touch a player's own settings file.
        Settings::open((dir / "ajustes.json").string());
        Juego* j = &Scene::create("Juego").add<Juego>();
        j->EmpezarModo(Juego::Modo::Coop);
        // These fields are set by hand because no server is there to welcome the player. The
        // roster goes in last, once the match is marked as running and the local id is 1, an id
        // the roster contains.
        j->estado = Juego::Estado::Jugando;
        j->MiId = 1;
        j->Mensaje(Lista());
        return j;
    }();
    return *juego;
}

void BM_Instantanea_SoloParsear(benchmark::State& state) {
    std::string texto = Instantanea();
    for (auto _ : state) {
        // The parsed document dies at the end of each iteration, so freeing it is part of the
        // baseline.
        auto j = json::parse(texto);
        benchmark::DoNotOptimize(j);
    }
    state.SetLabel("baseline: JSON parse only");
}
BENCHMARK(BM_Instantanea_SoloParsear)->Unit(benchmark::kMicrosecond);

void BM_Instantanea_Leer(benchmark::State& state) {
    std::string texto = Instantanea();
    std::string tipo;
    for (auto _ : state) {
        // What this takes beyond the bare parse is the cost of turning the JSON into a typed
        // message.
        MensajeServidor m = Msg::Leer(texto, tipo);
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_Instantanea_Leer)->Unit(benchmark::kMicrosecond);

void BM_Instantanea_LeerYAplicar(benchmark::State& state) {
    Juego& juego = Partida();
    std::string texto = Instantanea();
    // The same text comes in each time, so after the first pass no alien id is new: the figure
    // mostly reflects repeated updates, not the first appearance of forty aliens.
    for (auto _ : state) juego.Mensaje(texto);
    state.counters["aliens"] = static_cast<double>(Enemigo::Todos().size());
    state.counters["bytes"] = static_cast<double>(texto.size());
}
BENCHMARK(BM_Instantanea_LeerYAplicar)->Unit(benchmark::kMicrosecond);

// The largest snapshot a room may send: every array at its cap.
std::string InstantaneaMaxima() {
    // Only the arrays grow to the caps in Limites; the scalar fields keep the values of
    // Instantanea, so quedan stays 40 whatever the number of aliens.
    std::string j, en, veh, vv, armas;
    for (size_t i = 0; i < Limites::MaxJugadores; i++)
        j += (i ? "," : "") + std::to_string(i + 1) + ",10.5,3.25,-20.75,22.5,-4.5,0,1,87.5,40,1,100.125";
    for (size_t i = 0; i < Limites::MaxEnemigos; i++)
        en += (i ? "," : "") + std::to_string(500 + i) + ",1,30.5,1.5,-30.5,9";
    for (size_t i = 0; i < Limites::MaxVehiculos; i++) {
        // The std::string wrapper is needed because two plain literals can't be joined with +; the
        // loops above get their string from std::to_string.
        veh += std::string(i ? "," : "") + "12.5,0.8,-7.25,36,-1";
        vv += std::string(i ? "," : "") + "100,0";
    }
    for (size_t i = 0; i < Limites::MaxPuntosArma; i++) armas += std::string(i ? "," : "") + "1";
    return R"({"t":"s","ts":123.456,"quedan":40,"oleada":3,"segundos":240,"j":[)" + j + "],\"en\":[" + en +
           "],\"veh\":[" + veh + "],\"vv\":[" + vv + "],\"armas\":[" + armas + "]}";
}

void BM_InstantaneaMaxima_LeerYAplicar(benchmark::State& state) {
    Juego& juego = Partida();
    std::string texto = InstantaneaMaxima();
    for (auto _ : state) juego.Mensaje(texto);
    state.counters["aliens"] = static_cast<double>(Enemigo::Todos().size());
    state.counters["bytes"] = static_cast<double>(texto.size());
    // The label is only printed beside the result; nothing here compares the time with it.
    state.SetLabel("goal: under 0.5 ms");
}
BENCHMARK(BM_InstantaneaMaxima_LeerYAplicar)->Unit(benchmark::kMicrosecond);

void BM_MensajeE_Formatear(benchmark::State& state) {
    float t = 123.456f;
    for (auto _ : state) {
        std::string e = MsgCliente::Estado(vec3(12.5f, 3.02f, -7.125f), 271.75f, -4.5f, 0, 1, t, 271.75f);
        benchmark::DoNotOptimize(e);
        // Moves the time on by about a twelfth of a second, so the formatter gets a changing
        // number and not one constant.
        t += 0.0833f;
    }
}
BENCHMARK(BM_MensajeE_Formatear)->Unit(benchmark::kMicrosecond);

} // namespace
