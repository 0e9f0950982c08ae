// One frame of a firefight in the valley, headless (simulation only, no drawing): the local player holds the
// minigun's trigger down on three targets while 8 grenades and 20 plasma shots are in flight and the
// tracers, sparks, casings and explosions they make are alive. Each frame's time is measured alone; the
// baseline is the same scene with nobody firing, so the ratio is what combat adds to a frame.
//
// Arguments: 1 firefight, 0 baseline.
#include "platform/app/App.h"
#include "platform/physics/Physics.h"
#include "platform/res/ResourcePaths.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"
#include "player/BlancoPrueba.h"
#include "player/Granada.h"
#include "player/Jugador.h"
#include "player/Proyectil.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"
#include "world/Paleta.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// Feeds the player one frame of input: the trigger held (or nothing).
class Gatillo : public Component {
public:
    bool Disparando = false;

protected:
    void update(float dt) override {
        Jugador* j = Jugador::I;
        if (!j) return;
        Mando m;
        m.Disparando = Disparando;
        // An endless belt, so the minigun never stops to reload.
        if (::ArmaEnMano* a = j->ArmaEnMano()) a->EnCargador = a->Def->Cargador;
        j->Actualizar(dt, m);
    }
};

struct Escena {
    Jugador* jugador = nullptr;
    Gatillo* gatillo = nullptr;
};

Escena& escena() {
    static Escena e = [] {
        AppConfig cfg;
        cfg.headless = true;
        cfg.fixedStep = true;
        App::init(cfg);
        Physics::install();
        resources::addRoot(TARVOK_RESOURCES);
        Paleta::Cargar();
        PuntoArma::Instalar();
        Mundo& m = Scene::create("Mundo").add<Mundo>();
        m.Construir(Bioma::Valle());
        Escena x;
        x.gatillo = &Scene::create("Gatillo").add<Gatillo>();
        Jugador::Crear();
        x.jugador = Jugador::I;
        x.jugador->Reiniciar(m.Suelo(0.0f, 6.0f) + vec3(0.0f, 0.2f, 0.0f), 180.0f, true);
        x.jugador->RecibirArma(Tipo(TipoArma::Minigun));
        // Three targets 15 m ahead that never fall.
        for (float dx : {-1.5f, 0.0f, 1.5f}) BlancoPrueba::Crear(m.Suelo(dx, -9.0f), 0.0f, 1e9f);
        return x;
    }();
    return e;
}

// Keeps 8 grenades and 20 plasma shots in the air, away from the player so that nobody dies.
void reponer(int& granadas, std::vector<float>& estallan, float ahora) {
    Random& r = Random::global();
    vec3 yo = Jugador::I->transform().position();
    std::erase_if(estallan, [ahora](float t) { return t <= ahora; });
    while (static_cast<int>(estallan.size()) < granadas) {
        vec3 p = yo + vec3(r.range(-25.0f, 25.0f), 3.0f, r.range(-40.0f, -15.0f));
        Granada::Lanzar(p, vec3(r.range(-3.0f, 3.0f), 4.0f, r.range(-3.0f, 3.0f)), true);
        estallan.push_back(ahora + Granada::Espera);
    }
    while (Proyectil::Todos().size() < 20) {
        vec3 p = yo + vec3(r.range(-20.0f, 20.0f), 2.0f, r.range(-40.0f, -20.0f));
        Proyectil::Crear(p, vec3(r.range(-6.0f, 6.0f), 0.0f, -22.0f), 12.0f, vec4(0.45f, 1.0f, 0.35f, 1.0f));
    }
}

void BM_Combate(benchmark::State& state) {
    Escena& e = escena();
    bool combate = state.range(0) != 0;
    e.gatillo->Disparando = combate;
    int granadas = combate ? 8 : 0;
    std::vector<float> estallan;
    if (!combate) Proyectil::Limpiar();
    // Warm up until the effects of a steady fight are all alive (grenades have started going off).
    for (int i = 0; i < 180; i++) {
        if (combate) reponer(granadas, estallan, Time::now());
        e.jugador->Vida = e.jugador->Escudo = Jugador::VidaMax;
        App::frame();
    }
    size_t objetos = 0;
    for (auto _ : state) {
        if (combate) reponer(granadas, estallan, Time::now());
        e.jugador->Vida = e.jugador->Escudo = Jugador::VidaMax;
        auto t0 = std::chrono::steady_clock::now();
        App::frame();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        objetos = Scene::objects().size();
    }
    state.counters["objetos"] = static_cast<double>(objetos);
    state.counters["plasma"] = static_cast<double>(Proyectil::Todos().size());
}
BENCHMARK(BM_Combate)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
