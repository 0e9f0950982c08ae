/*
 * Carries one mission through its life. Preparar clears the previous mission, has the match
 * controller enter the new world, places the objectives and freezes time; Desplegar starts the
 * clocks; Cumplir stores progress and slows time; Siguiente and Reintentar go back through
 * Preparar. The static entry points all work on the single instance I, which awake sets and
 * onDestroy clears, and the phase they leave behind decides whether the per-frame objective code
 * runs.
 */
#include "game/Campana.h"

#include "actors/Baliza.h"
#include "actors/Enemigo.h"
#include "actors/Generador.h"
#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/EventLog.h"
#include "world/Bioma.h"

#include <algorithm>

// --- Missions ---
Campana* Campana::I = nullptr;

// The position in this table is the mission's identity: the switch in Preparar, the survival test
// in Desplegar and the dispatch in update all go by index, so reordering entries means changing
// those too.
const std::vector<Campana::Mision>& Campana::Misiones() {
    static const std::vector<Mision> misiones = {
        {&Bioma::Valle(), "Resiste el asalto y llega a la extracción",
         "Los alienígenas desembarcaron en el Anillo. Contén tres oleadas y repliégate a la torre de extracción.", 1},
        {&Bioma::Desierto(), "Activa las 3 balizas de señal",
         "Las comunicaciones cayeron. Activa las balizas del desierto (quédate junto a cada una) para pedir "
         "refuerzos.",
         2},
        {&Bioma::Artico(), "Destruye los 4 generadores de escudo",
         "El enemigo protege su base con generadores de escudo. Derríbalos entre la tormenta de nieve.", 3},
        {&Bioma::Quemada(), "Sobrevive 5 minutos",
         "Defiende el frente hasta que llegue el apoyo aéreo. Se detectó una criatura enorme acercándose.", 4},
        {&Bioma::Luna(), "Destruye el núcleo alienígena y escapa",
         "La invasión se coordina desde la cara oculta de la Luna. Destruye su núcleo. Ojo: la gravedad es un "
         "sexto de la de la Tierra.",
         6},
    };
    return misiones;
}

// --- Entry points ---
bool Campana::Activa() {
    return I && I->activa;
}

int Campana::Desbloqueadas() {
    int total = static_cast<int>(Misiones().size());
    // A missing setting counts as 1, and a stored value out of range is pulled in: 0 gives 1, 9
    // gives 5.
    return std::clamp(Settings::getInt("campana", 1), 1, total);
}

void Campana::Empezar(int k) {
    if (!I) {
        if (!Juego::I) return;
        Juego::I->object().add<Campana>();
    }
    I->Preparar(k);
}

void Campana::Terminar() {
    if (!I) return;
    // Remembered before the flag is cleared, so that a call with no mission running still cleans
    // up but does not change the world.
    bool estaba = I->activa;
    I->activa = false;
    I->Limpiar();
    Time::setScale(1.0f);
    // Every other mode and the menu's orbit are in the valley.
    if (estaba && Juego::I) Juego::I->CambiarMundo(Bioma::Valle());
}

void Campana::Enlazar() {
    Juego::Enlaces.CampanaActiva = [] { return Activa(); };
    Juego::Enlaces.TerminarCampana = [] { Terminar(); };
    Juego::Enlaces.CampanaEnInforme = [] { return Activa() && I->fase == Fase::Informe; };
}

void Campana::awake() {
    I = this;
}

void Campana::onDestroy() {
    // An instance destroyed after another has taken over must not clear the newer one's pointer.
    if (I == this) I = nullptr;
}

std::vector<Baliza*> Campana::ListaBalizas() const {
    std::vector<Baliza*> out;
    for (const Ref<Baliza>& b : balizas)
        if (Baliza* p = b.get()) out.push_back(p);
    return out;
}

// --- Phases ---
void Campana::Preparar(int k) {
    Limpiar();
    const int total = static_cast<int>(Misiones().size());
    Indice = std::clamp(k, 0, total - 1);
    const Mision& m = Misiones()[static_cast<size_t>(Indice)];
    // The mission is running before its world is, so the match controller calls no waves of its own.
    activa = true;
    // Must come before the objects are placed, because suelo below asks the match controller for
    // ground heights.
    if (Juego::I) Juego::I->EmpezarCampana(*m.Mundo);
    TextoObjetivo = m.Objetivo;
    fase = Fase::Informe;
    oleadasHechas = 0;
    jefeLlego = false;
    fallida = false;
    objetivosVistos = 0;
    etapa = 0;
    nivel = m.NivelOleadas;
    proximaOleada = 0.0f;
    finTiempo = 0.0f;
    Inicio = Final = Time::now();

    // The mission's objects, on the ground of its world.
    auto suelo = [](float x, float z) { return Juego::I ? Juego::I->Suelo(x, z) : vec3(x, 0.0f, z); };
    switch (Indice) {
    case 1:
        // The objective text in Balizas says "/3", so the number of points here has to agree with
        // it.
        for (vec2 p : {vec2(32.0f, -34.0f), vec2(-18.0f, 36.0f), vec2(46.0f, 34.0f)})
            balizas.emplace_back(&Baliza::Crear(suelo(p.x, p.y)));
        break;
    case 2:
        // Generadores works out the fallen as 4 minus those left, so it depends on exactly four
        // being placed here.
        for (vec2 p : {vec2(26.0f, 26.0f), vec2(-24.0f, -20.0f), vec2(44.0f, -28.0f), vec2(-8.0f, 46.0f)})
            Generador::Crear(suelo(p.x, p.y), 450.0f, 1.0f, vec4(0.4f, 0.8f, 1.6f, 1.0f));
        break;
    case 4:
        Generador::Crear(suelo(0.0f, 34.0f), 1600.0f, 2.2f, vec4(1.6f, 0.35f, 0.9f, 1.0f));
        break;
    default:
        break;
    }

    // The briefing holds the game still.
    Time::setScale(0.0f);
}

void Campana::Desplegar() {
    if (!activa) return;
    fase = Fase::Jugando;
    Time::setScale(1.0f);
    float ahora = Time::now();
    Inicio = ahora;
    // Deploying at clock 100 allows the first wave from 103 and, in the survival mission, ends the
    // countdown at 400.
    proximaOleada = ahora + 3.0f;
    if (Indice == 3) finTiempo = ahora + Supervivencia;
    const Bioma* mundo = Misiones()[static_cast<size_t>(Indice)].Mundo;
    if (Juego::I) Juego::I->Grande("MISIÓN " + std::to_string(Indice + 1) + " · " + mundo->Nombre, 3.0f);
    Anotar("inicio", mundo->Id);
}

void Campana::Cumplir() {
    // Leaving Jugando stops update from running the objective, so a mission is completed only
    // once.
    fase = Fase::Cumplida;
    Final = Time::now();
    // Progress only grows: replaying an early mission never locks a later one.
    int abiertas = std::min(static_cast<int>(Misiones().size()), Indice + 2);
    if (Desbloqueadas() < abiertas) {
        Settings::setInt("campana", abiertas);
        Settings::save();
    }
    Sonidos::Victoria();
    Enemigo::Limpiar();
    // The slow motion lasts until Preparar freezes time again or Terminar restores it.
    Time::setScale(0.25f);
    Anotar("cumplida");
}

void Campana::Siguiente() {
    if (Indice + 1 < static_cast<int>(Misiones().size())) {
        Preparar(Indice + 1);
        return;
    }
    if (Juego::I)
        Juego::I->IrAlMenu();
    else
        Terminar();
}

void Campana::Reintentar() {
    Preparar(Indice);
}

// --- Clean-up ---
void Campana::Limpiar() {
    for (const Ref<Baliza>& b : balizas)
        if (Baliza* p = b.get()) Scene::destroy(p->object());
    balizas.clear();
    Generador::Limpiar();
    if (Object* e = extraccion.get()) Scene::destroy(*e);
    extraccion = nullptr;
    Marcas.clear();
}

void Campana::Anotar(const char* que, const std::string& detalle) {
    eventlog::write("mision", {{"que", que},
                               {"n", Indice + 1},
                               {"detalle", detalle},
                               {"etapa", etapa},
                               {"oleadas", oleadasHechas},
                               {"campana", Desbloqueadas()}});
}
