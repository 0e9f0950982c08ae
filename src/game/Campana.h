// The campaign: five offline missions, one per world, each with its own objective (hold out and reach the
// extraction, light the beacons, bring down the shield generators, survive the clock and its boss, destroy
// the alien core and escape) over a steady stream of alien waves that it asks the match controller for.
// One component on the match controller's object runs the mission being played: it sets the mission up in
// its world, pauses on the briefing, runs the objective every frame, and stores how far the campaign is
// unlocked (settings key "campana", which never goes down).
// Sections (Campana.cpp): missions, entry points, phases, clean-up; (Campana_objetivos.cpp): the frame of
// each mission, waves, extraction and the helipad.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class Baliza;
class Bioma;
class Object;

class Campana : public Component {
public:
    enum class Fase : int32_t { Informe = 0, Jugando = 1, Cumplida = 2 };

    struct Mision {
        const Bioma* Mundo = nullptr;
        std::string Objetivo; // short objective
        std::string Detalle;  // briefing text
        int NivelOleadas = 1; // base wave level
    };
    // A world marker the overlay draws this frame.
    struct Marca {
        vec3 Punto{0.0f};
        vec4 Color{1.0f};
        std::string Texto;
    };

    static constexpr float RadioExtraccion = 5.0f; // m, horizontal reach of the helipad
    static constexpr float EntreOleadas = 22.0f;   // s between continuous waves at the least
    static constexpr float Supervivencia = 300.0f; // s of the survival mission
    static constexpr float AvisoJefe = 70.0f;      // s left when the boss comes

    static Campana* I;

    // The five missions in order.
    static const std::vector<Mision>& Misiones();
    // A mission is running (in any phase).
    static bool Activa();
    // Missions that can be played from the start of the list: the stored "campana" clamped to [1, 5].
    static int Desbloqueadas();
    // Adds the component to the match controller's object when missing, then prepares mission k.
    static void Empezar(int k);
    // Stops the mission in progress, removes what it made, restores the time scale and goes back to the
    // valley. Called whenever another mode starts or the player leaves for the menu.
    static void Terminar();
    // Sets the match controller's campaign hooks.
    static void Enlazar();
    // The same, and the interface's campaign hooks (HUD::Campana, handed in by the program, since the
    // interface stands above the match in the build).
    template <class EnlaceInterfaz> static void Enlazar(EnlaceInterfaz& hud);

    // --- Phases ---
    // Mission k (clamped to [0, 4]) in its world, its objects placed, paused on the briefing.
    void Preparar(int k);
    void Desplegar();
    void Cumplir();
    void Siguiente();
    void Reintentar();

    // --- State read by the interface ---
    int Indice = 0;
    Fase fase = Fase::Informe;
    std::string TextoObjetivo;
    std::vector<Marca> Marcas;         // refilled every playing frame
    float Inicio = 0.0f, Final = 0.0f; // game clock at deployment and at completion

    // --- Read-only views for tests ---
    int Etapa() const { return etapa; }
    int OleadasHechas() const { return oleadasHechas; }
    float ProximaOleada() const { return proximaOleada; }
    float FinTiempo() const { return finTiempo; }
    bool JefeLlego() const { return jefeLlego; }
    vec3 PuntoExtraccion() const { return puntoExtraccion; }
    Object* Extraccion() const { return extraccion.get(); }
    std::vector<Baliza*> ListaBalizas() const;

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    // --- The frame of each mission (Campana_objetivos.cpp) ---
    void Asalto(float ahora);
    void Balizas(float ahora, float dt);
    void Generadores(float ahora);
    void Supervivir(float ahora);
    void NucleoAlien(float ahora);
    void HaciaExtraccion(float ahora);
    void OleadasContinuas(float ahora, int pocos);
    void AbrirExtraccion(vec3 p);
    void Anotar(const char* que, const std::string& detalle = "");
    void Limpiar();

    bool activa = false;        // a mission is running
    int etapa = 0;              // 0 main objective, 1 extraction
    int nivel = 1;              // the mission's base wave level
    int oleadasHechas = 0;      // waves requested so far
    float proximaOleada = 0.0f; // game clock of the earliest next wave
    float finTiempo = 0.0f;     // game clock at which the survival clock ends
    bool jefeLlego = false;     // the boss has appeared
    bool fallida = false;       // the defeat was logged
    size_t objetivosVistos = 0; // beacons lit or generators down, as last logged
    Ref<Object> extraccion;     // the helipad, while open
    vec3 puntoExtraccion{0.0f}; // its ground point
    std::vector<Ref<Baliza>> balizas;
};

// The hooks the briefing, result screens and campaign list use. `hud` is the interface's hook record; its
// mission records take the world, the briefing and the objective.
template <class EnlaceInterfaz> void Campana::Enlazar(EnlaceInterfaz& hud) {
    Enlazar();
    using Lista = std::invoke_result_t<decltype(hud.Misiones)>;
    hud.Misiones = [] {
        Lista lista;
        for (const Mision& m : Misiones()) {
            typename Lista::value_type v;
            v.Mundo = m.Mundo;
            v.Detalle = m.Detalle;
            v.Objetivo = m.Objetivo;
            lista.push_back(v);
        }
        return lista;
    };
    hud.Desbloqueadas = [] { return Desbloqueadas(); };
    hud.Indice = [] { return I ? I->Indice : 0; };
    hud.EnInforme = [] { return Activa() && I->fase == Fase::Informe; };
    hud.Cumplida = [] { return Activa() && I->fase == Fase::Cumplida; };
    hud.Duracion = [] { return I ? I->Final - I->Inicio : 0.0f; };
    hud.Empezar = [](int k) { Empezar(k); };
    hud.Desplegar = [] {
        if (I) I->Desplegar();
    };
    hud.Reintentar = [] {
        if (I) I->Reintentar();
    };
    hud.Siguiente = [] {
        if (I) I->Siguiente();
    };
}
