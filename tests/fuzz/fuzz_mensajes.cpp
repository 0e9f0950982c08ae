// Server messages into the game's real dispatcher. One headless game is built once (the valley, the player,
// the match controller and voice chat, as the tests build it); each input then starts an online match in the
// mode its first line names, hands every further line to the link's own guard as a received text, plays a
// few frames so that a message leaving bad state is caught by the code that reads it next, and goes back to
// the menu, whose frame removes everything the match made.
#include "FuzzCommon.h"

#include "game/Juego.h"
#include "game/Red.h"
#include "platform/app/App.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Settings.h"
#include "player/Jugador.h"
#include "services/Voz.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr size_t MaxTextos = 64;  // received texts per input
constexpr int FotogramasTras = 3; // frames played after the texts

Juego* juego = nullptr;
std::filesystem::path carpeta; // the game's data folder, removed at exit

void Construir() {
    fuzz::quiet();
    char plantilla[] = "/tmp/tarvok-fuzz-mensajes-XXXXXX";
    const char* dir = ::mkdtemp(plantilla);
    fuzz::check(dir != nullptr, "a data folder for the game");
    carpeta = dir;
    AppConfig config;
    config.headless = true;
    config.fixedStep = true;
    config.dataDir = dir;
    App::init(config);
    Physics::install();
    Settings::open((std::filesystem::path(dir) / "ajustes.json").string());
    Settings::setString("apodo", "Fuzz_1");
    Juego::Complementos = {[](Object& o) { o.add<Voz>(); }};
    juego = &Scene::create("Juego").add<Juego>();
    App::frame();
    // libFuzzer leaves through exit(): the scene goes first, while the engine's lists it unregisters from
    // still exist.
    std::atexit([] {
        Scene::reset();
        App::shutdown();
        std::error_code ec;
        std::filesystem::remove_all(carpeta, ec);
    });
}

// The first line names the mode by its key; any other first line picks one of the online modes from its bytes.
Juego::Modo ModoDe(const std::string& linea) {
    if (auto m = Juego::ModoDeClave(linea); m && *m != Juego::Modo::Solo) return *m;
    unsigned h = 0;
    for (unsigned char c : linea) h = h * 31u + c;
    return static_cast<Juego::Modo>(1 + h % 6u);
}

} // namespace

// The game is built before the first input, outside the time limit of one input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Construir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lineas;
    std::string actual;
    for (size_t i = 0; i < size && lineas.size() <= MaxTextos; ++i) {
        if (data[i] == '\n') {
            lineas.push_back(actual);
            actual.clear();
        } else {
            actual.push_back(static_cast<char>(data[i]));
        }
    }
    if (!actual.empty() && lineas.size() <= MaxTextos) lineas.push_back(actual);
    if (lineas.empty()) return 0;

    // An online match already joined, as the link leaves it before the welcome arrives.
    juego->EmpezarModo(ModoDe(lineas[0]));
    juego->CambiarEstado(Juego::Estado::Jugando);
    juego->MiId = 1;
    for (size_t i = 1; i < lineas.size() && Red::I; ++i) Red::I->Entregar(lineas[i]);
    for (int f = 0; f < FotogramasTras; ++f) App::frame();

    // Whatever the server said, the local player stays somewhere in the world with numbers for health.
    if (Jugador* j = Jugador::I) {
        vec3 p = j->transform().position();
        fuzz::check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "the player's position is finite");
        fuzz::check(std::isfinite(j->Vida) && std::isfinite(j->Escudo), "the player's health and shield are finite");
    }
    juego->IrAlMenu();
    App::frame();
    return 0;
}
