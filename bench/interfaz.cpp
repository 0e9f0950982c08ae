// The whole interface pass over a Solo match at 1920x1080 (status lines, compass, radar with aliens, the
// weapon bar, the crosshair, markers, a full feed), with the full map open and, as the baseline of the same
// run, closed: CPU time of one pass (its drawing and the batch's submission to GL), the CPU time of the
// interface's own drawing code alone (hud_ms: from just before the HUD's pass to just after it, without the
// submission), and the GUI's draw calls; the scoreboard open online; and the batcher alone with many
// quads. Needs a display (xvfb-run).
#include "actors/Enemigo.h"
#include "game/Juego.h"
#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/gui/GuiComponent.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"
#include "platform/store/Settings.h"
#include "player/Jugador.h"
#include "ui/HUD.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <time.h>

#include <filesystem>
#include <tuple>

namespace {

HUD* hud = nullptr;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Stands before or after every other drawer and notes the thread's CPU clock in the repaint pass.
struct Cronometro : GuiComponent {
    double* nota = nullptr;
    void onGui() override {
        if (Gui::isRepaint()) *nota = CpuMs();
    }
};
double antesHUD = 0.0, despuesHUD = 0.0;

bool Abrir() {
    auto dir = std::filesystem::temp_directory_path() / ("tarvok-bench-interfaz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    AppConfig cfg;
    cfg.width = 1920;
    cfg.height = 1080;
    cfg.fixedStep = true;
    cfg.vsync = false;
    cfg.dataDir = dir.string();
    if (!App::init(cfg)) return false;
    Render::install();
    Physics::install();
    if (!Gui::install()) return false;
    Settings::open((dir / "ajustes.json").string());
    Settings::setString("apodo", "Banco_1");
    Juego::Complementos = {[](Object& o) { hud = &o.add<HUD>(); }};
    Juego& juego = Scene::create("Juego").add<Juego>();
    juego.IniciarSolo();
    for (int i = 0; i < 5; i++) App::frame();
    // A busy screen: a wave under way, aliens around, a full feed and a hit mark.
    juego.oleada = 4;
    juego.puntos = 23450;
    vec3 yo = Jugador::I->transform().position();
    for (int i = 0; i < 8; i++)
        Enemigo::Crear(
            i % 3 == 0 ? Enemigo::Elite : Enemigo::Grunon,
            juego.Suelo(yo.x + 4.0f * static_cast<float>(i) - 14.0f, yo.z + 12.0f + 2.0f * static_cast<float>(i)), 4);
    for (int i = 0; i < 5; i++) juego.Feed.push_back({"Halcón abatió a Lince (fusil de asalto)", 1e9f, i == 2});
    Cronometro& a = Scene::create("Antes").add<Cronometro>();
    a.nota = &antesHUD;
    a.guiOrder = -1000;
    Cronometro& d = Scene::create("Despues").add<Cronometro>();
    d.nota = &despuesHUD;
    d.guiOrder = 1000;
    return true;
}

// Draw calls of the last repaint: the batcher starts a draw at every change of texture or glyph page (one
// page per face and size).
int Dibujos() {
    int n = 0;
    std::tuple<const Texture*, int, bool> antes{nullptr, -1, false};
    for (const Gui::DrawRecord& r : Gui::records()) {
        bool texto = r.kind == Gui::DrawRecord::Kind::Text;
        std::tuple<const Texture*, int, bool> clave{texto ? nullptr : r.texture, texto ? r.fontSize : -1, r.bold};
        if (n == 0 || clave != antes) n++;
        antes = clave;
    }
    return n;
}

// The scoreboard open online over the same screen: twelve rows with insignias, eleven of them with the mute
// and report buttons.
void AbrirTabla() {
    Juego& juego = *Juego::I;
    juego.EmpezarModo(Juego::Modo::Todos);
    juego.estado = Juego::Estado::Jugando;
    juego.MiId = 1;
    for (int id = 1; id <= 12; id++) {
        FilaMarcador f;
        f.Apodo = "Operador_" + std::to_string(id);
        f.Bajas = (id * 7) % 13;
        f.Muertes = id % 5;
        f.Color = id;
        juego.Marcador[id] = f;
        juego.RangoDe[id] = id * 2;
    }
    juego.MostrarTabla = true;
}

void Pase(benchmark::State& state, bool mapa, bool tabla = false) {
    if (!Abrir()) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return;
    }
    if (tabla) AbrirTabla();
    hud->MapaAbierto = mapa;
    Jugador::I->MarcaImpacto = 1.0f;
    Gui::setRecording(true);
    Input::beginFrame();
    Gui::frame();
    state.counters["draw_calls"] = Dibujos();
    state.counters["records"] = static_cast<double>(Gui::records().size());
    Gui::setRecording(false);
    double propio = 0.0;
    for (auto _ : state) {
        Input::beginFrame();
        Gui::frame();
        propio += despuesHUD - antesHUD;
    }
    state.counters["hud_ms"] = propio / static_cast<double>(state.iterations());
    Scene::reset();
    App::shutdown();
}

void BM_Interfaz_SoloConMapa(benchmark::State& state) {
    Pase(state, true);
}
void BM_Interfaz_SoloSinMapa(benchmark::State& state) {
    Pase(state, false);
}
void BM_Interfaz_Tabla(benchmark::State& state) {
    Pase(state, false, true);
}

// The batcher alone: a frame of many small tinted quads of one texture (one draw), so the CPU time is the
// building of the vertices and their upload to the GL buffer. Needs a display.
struct Lote : GuiComponent {
    std::shared_ptr<Texture> blanco;
    int cuantos = 0;
    void onGui() override {
        if (!Gui::isRepaint() || !blanco) return;
        for (int i = 0; i < cuantos; i++)
            Gui::drawTexture({static_cast<float>(i % 160) * 12.0f, static_cast<float>(i / 160) * 12.0f, 10.0f, 10.0f},
                             *blanco, {1.0f, 0.5f, 0.2f, 0.5f});
    }
};

void BM_Interfaz_Lote(benchmark::State& state) {
    AppConfig cfg;
    cfg.width = 1920;
    cfg.height = 1080;
    cfg.vsync = false;
    if (!App::init(cfg) || !Gui::install()) {
        state.SkipWithError("no GL window (run under xvfb-run)");
        return;
    }
    Texture::Options o;
    o.srgb = false;
    o.mipmaps = false;
    const uint8_t px[4] = {255, 255, 255, 255};
    Lote& lote = Scene::create("Lote").add<Lote>();
    lote.blanco = Texture::fromPixels(1, 1, px, o);
    lote.cuantos = static_cast<int>(state.range(0));
    Input::beginFrame();
    Gui::frame();
    for (auto _ : state) {
        Input::beginFrame();
        Gui::frame();
    }
    state.counters["quads"] = static_cast<double>(lote.cuantos);
    Scene::reset();
    App::shutdown();
}

} // namespace

BENCHMARK(BM_Interfaz_Lote)->Arg(400)->Arg(4000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Interfaz_SoloConMapa)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Interfaz_SoloSinMapa)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Interfaz_Tabla)->Unit(benchmark::kMillisecond)->MinTime(2.0);
