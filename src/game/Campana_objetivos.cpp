// The frame of each mission: its objective, its markers and its waves, the extraction that closes the first
// and the last, and the helipad the extraction is.
#include "actors/Baliza.h"
#include "actors/Enemigo.h"
#include "actors/Generador.h"
#include "actors/Protegido.h"
#include "game/Campana.h"
#include "game/Juego.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Format.h"
#include "platform/util/Random.h"
#include "player/Jugador.h"

#include <algorithm>
#include <cmath>

namespace {

const vec4 kColorBaliza{1.0f, 0.75f, 0.25f, 1.0f};
const vec4 kColorGenerador{0.45f, 0.85f, 1.0f, 1.0f};
const vec4 kColorNucleo{1.0f, 0.45f, 0.9f, 1.0f};
const vec4 kColorExtraccion{0.35f, 1.0f, 0.45f, 1.0f};

int Vivos() {
    return static_cast<int>(Enemigo::Todos().size());
}

// Height is left out, so a slope or a jump does not put the player out of reach: offsets of 3, 10
// and 4 m give 5.
float Horizontal(vec3 a, vec3 b) {
    return glm::length(vec2(a.x - b.x, a.z - b.z));
}

// Health as a whole percentage rounded up; a hair of float error above a whole number does not count.
int PorcentajeArriba(float vida, float maximo) {
    if (maximo <= 0.0f) return 0;
    // Rounding up keeps a nearly dead target from reading 0: 1 of 450 is 0.22 and shows as 1.
    // Negative health shows as 0.
    return static_cast<int>(std::ceil(100.0f * std::max(0.0f, vida) / maximo - 1e-3f));
}

} // namespace

// --- The frame ---
void Campana::update(float dt) {
    Juego* juego = Juego::I;
    if (!activa || !juego) return;
    // A death ends the mission on the defeat screen, which offers the retry.
    if (juego->estado == Juego::Estado::Derrota) {
        // The defeat state lasts many frames, so the flag keeps the log to one entry; Preparar
        // resets it for the retry.
        if (!fallida) {
            fallida = true;
            Anotar("fallida");
        }
        return;
    }
    if (fase != Fase::Jugando || juego->estado != Juego::Estado::Jugando) return;

    float ahora = Time::now();
    // Emptied before the objective runs, since the mission methods only append their markers.
    Marcas.clear();
    // Only Asalto and NucleoAlien raise the stage, so the other missions end straight from their
    // main objective.
    if (etapa == 1) {
        HaciaExtraccion(ahora);
        return;
    }
    switch (Indice) {
    case 0:
        Asalto(ahora);
        break;
    case 1:
        Balizas(ahora, dt);
        break;
    case 2:
        Generadores(ahora);
        break;
    case 3:
        Supervivir(ahora);
        break;
    default:
        NucleoAlien(ahora);
        break;
    }
}

// --- Waves ---
void Campana::OleadasContinuas(float ahora, int pocos) {
    // A wave needs both the timer to have run out and at most pocos aliens alive, so a slow player
    // is not buried under new ones.
    if (ahora < proximaOleada || Vivos() > pocos || !Juego::I) return;
    // The integer division raises the level every second wave: from base level 2 the waves come at
    // 2, 2, 3, 3, 4.
    Juego::I->OleadaCampana(nivel + oleadasHechas / 2);
    oleadasHechas++;
    proximaOleada = ahora + EntreOleadas;
}

// --- Mission 1: three waves, then the extraction ---
void Campana::Asalto(float ahora) {
    // With base level 1 the three waves come at levels 1, 2 and 3. Once the third is cleared and
    // the pause is over, the same test opens the extraction instead.
    if (Vivos() == 0 && ahora >= proximaOleada) {
        if (oleadasHechas < 3) {
            if (Juego::I) Juego::I->OleadaCampana(oleadasHechas + nivel);
            oleadasHechas++;
            proximaOleada = ahora + 4.0f;
        } else {
            etapa = 1;
            AbrirExtraccion(vec3(46.0f, 0.0f, 6.0f));
        }
    }
    // The next wave waits 4 s after the last alien of this one.
    if (Vivos() > 0) proximaOleada = std::max(proximaOleada, ahora + 4.0f);
    // The extraction has just opened, and HaciaExtraccion writes the objective text from the next
    // frame on.
    if (etapa == 1) return;
    // The maximum makes the seconds before the first wave read 1/3 rather than 0/3.
    TextoObjetivo = "Resiste el asalto · oleada " + std::to_string(std::max(oleadasHechas, 1)) + "/3 · " +
                    std::to_string(Vivos()) + " hostiles";
}

// --- Mission 2: the beacons ---
void Campana::Balizas(float ahora, float dt) {
    OleadasContinuas(ahora, 4);
    // Dropping the references to destroyed beacons first is what allows the loop below to
    // dereference each one without a test.
    std::erase_if(balizas, [](const Ref<Baliza>& b) { return !b; });
    const Jugador* j = Jugador::I;
    int activas = 0;
    bool aMedias = false;
    for (const Ref<Baliza>& ref : balizas) {
        Baliza& b = *ref.get();
        if (!b.Activa()) {
            vec3 p = b.transform().position();
            if (j && j->Vivo() && Horizontal(j->transform().position(), p) <= Baliza::Radio)
                b.Avanzar(dt / Baliza::Segundos);
            // Tested again because the step above may just have lit it, and a lit beacon gets no
            // marker.
            if (!b.Activa()) {
                std::string texto = "BALIZA";
                if (b.Progreso > 0.0f)
                    texto += " " + std::to_string(static_cast<int>(format::roundHalfEven(100.0f * b.Progreso))) + "%";
                Marcas.push_back({p + vec3(0.0f, 4.5f, 0.0f), kColorBaliza, texto});
            }
        }
        if (b.Activa())
            activas++;
        else if (b.Progreso > 0.0f)
            aMedias = true;
    }
    // Each beacon lit, however it was lit, is logged once.
    for (; objetivosVistos < static_cast<size_t>(activas); objetivosVistos++) Anotar("objetivo", "baliza");
    TextoObjetivo = "Activa las balizas · " + std::to_string(activas) + "/3";
    if (aMedias) TextoObjetivo += " · quédate junto a la baliza";
    // Compared with the beacons that still exist, so a destroyed one is not waited for.
    if (activas == static_cast<int>(balizas.size())) Cumplir();
}

// --- Mission 3: the shield generators ---
void Campana::Generadores(float ahora) {
    OleadasContinuas(ahora, 4);
    const std::vector<Generador*>& quedan = Generador::Todos();
    for (const Generador* g : quedan)
        Marcas.push_back({g->Base() + vec3(0.0f, 5.0f, 0.0f), kColorGenerador,
                          "GENERADOR " + std::to_string(PorcentajeArriba(g->Vida, g->VidaMax)) + "%"});
    // The minimum keeps the unsigned subtraction from wrapping if more than four exist: 5 left
    // gives 0 fallen, 1 left gives 3.
    size_t caidos = 4 - std::min<size_t>(4, quedan.size());
    for (; objetivosVistos < caidos; objetivosVistos++) Anotar("objetivo", "generador");
    TextoObjetivo = "Destruye los generadores de escudo · " + std::to_string(caidos) + "/4";
    if (quedan.empty()) Cumplir();
}

// --- Mission 4: the survival clock and its boss ---
void Campana::Supervivir(float ahora) {
    OleadasContinuas(ahora, 6);
    float r = finTiempo - ahora;
    // With 300 s on the clock the boss comes about 230 s after deployment, and the flag keeps it
    // to one.
    if (!jefeLlego && r < AvisoJefe) {
        jefeLlego = true;
        vec3 yo = Jugador::I ? Jugador::I->transform().position() : vec3(0.0f);
        float a = Random::global().range(0.0f, 6.2831853f);
        // The boss starts 60 m from the player in a random direction, but the clamp can bring it
        // closer near the edge: from x = 80 heading along +x, 140 becomes 100, only 20 m away.
        float x = std::clamp(yo.x + 60.0f * std::cos(a), -100.0f, 100.0f);
        float z = std::clamp(yo.z + 60.0f * std::sin(a), -100.0f, 100.0f);
        vec3 p = Juego::I ? Juego::I->Suelo(x, z) : vec3(x, 0.0f, z);
        // The flag is static, so it is raised for this one creation and lowered at once, or later
        // enemies would be created with it still set.
        Enemigo::Jefe = true;
        Enemigo::Crear(Enemigo::Elite, p, nivel + 6);
        Enemigo::Jefe = false;
        if (Juego::I) Juego::I->Grande("¡CONTACTO! EL MUTANT SE ACERCA", 3.0f);
        Anotar("objetivo", "jefe");
    }
    // Rounding up keeps 0:00 for the moment the time is over: 65.2 s left counts as 66 and reads
    // 1:06.
    int s = std::max(0, static_cast<int>(std::ceil(r)));
    TextoObjetivo = "Sobrevive · " + std::to_string(s / 60) + ":" + format::padded(s % 60, 2);
    // The clock alone decides, so the boss need not be killed.
    if (r <= 0.0f) Cumplir();
}

// --- Mission 5: the core, then the extraction ---
void Campana::NucleoAlien(float ahora) {
    OleadasContinuas(ahora, 5);
    const std::vector<Generador*>& nucleo = Generador::Todos();
    for (const Generador* g : nucleo)
        Marcas.push_back({g->Base() + vec3(0.0f, 9.0f, 0.0f), kColorNucleo,
                          "NÚCLEO " + std::to_string(PorcentajeArriba(g->Vida, g->VidaMax)) + "%"});
    TextoObjetivo = "Destruye el núcleo alienígena";
    if (!nucleo.empty()) return;
    // Raised before the log calls, so the core's fall and the open extraction are both recorded
    // under stage 1.
    etapa = 1;
    Anotar("objetivo", "nucleo");
    AbrirExtraccion(vec3(4.0f, 0.0f, -52.0f));
    if (Juego::I) Juego::I->Grande("NÚCLEO DESTRUIDO · ¡A LA EXTRACCIÓN!", 3.0f);
}

// --- The extraction ---
void Campana::AbrirExtraccion(vec3 p) {
    // With a match controller the height passed in is ignored and the ground's is used, so callers
    // can give 0.
    puntoExtraccion = Juego::I ? Juego::I->Suelo(p.x, p.z) : p;
    if (Object* viejo = extraccion.get()) Scene::destroy(*viejo);
    extraccion = Ref<Object>(Protegido::Helipuerto(puntoExtraccion));
    if (Juego::I) Juego::I->Aviso("EXTRACCIÓN DISPONIBLE · ve al helipuerto");
    Anotar("objetivo", "extraccion");
}

void Campana::HaciaExtraccion(float ahora) {
    // Waves go on during the run. In the first mission the timer has already expired, so one comes
    // on the first frame here, at level 1 + 3 / 2 = 2.
    OleadasContinuas(ahora, 3);
    Marcas.push_back({puntoExtraccion + vec3(0.0f, 3.0f, 0.0f), kColorExtraccion, "EXTRACCIÓN"});
    const Jugador* j = Jugador::I;
    // Without a player the distance is huge yet still fits an int when rounded for the text.
    float d = j ? Horizontal(j->transform().position(), puntoExtraccion) : 1e9f;
    TextoObjetivo = "Llega a la extracción · " + std::to_string(format::roundToInt(d)) + " m";
    // Uses the unrounded distance, so at 5.4 m the text already says 5 m but the mission is not
    // yet complete. Aliens still alive do not prevent it.
    if (j && j->Vivo() && d <= RadioExtraccion) Cumplir();
}
