// Offline waves: the squad steering of every frame, the next wave's make-up and placement, the reward for a
// cleared wave, kill scoring and the weapons and medical kits that killed aliens leave behind.
#include "game/ReglasOleadas.h"

#include "actors/Enemigo.h"
#include "actors/Generador.h"
#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "native/Nativo.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/EventLog.h"
#include "platform/util/Random.h"
#include "player/Jugador.h"
#include "player/PuntoArma.h"
#include "world/Mundo.h"

#include <algorithm>
#include <cmath>

// --- Start and the frame ---
void ReglasOleadas::Iniciar() {
    proximaOleada = automaticas ? Time::now() + Oleadas::PrimeraOleada : -1.0f;
}

void ReglasOleadas::DespuesDelJugador(float dt, const Mando&) {
    // Steering first, then the waves (a campaign mission runs its own).
    MoverEnemigos(dt);
    if (juego.MisionActiva()) return;
    float ahora = Time::now();
    if (proximaOleada > 0.0f && ahora >= proximaOleada) {
        proximaOleada = -1.0f;
        SiguienteOleada();
    }
    if (proximaOleada < 0.0f && Enemigo::Todos().empty() && juego.oleada > 0) OleadaSuperada();
}

// --- Steering ---
void ReglasOleadas::MoverEnemigos(float dt) {
    // 1. At most 40 aliens are steered in a frame, in list order.
    const std::vector<Enemigo*>& enemigos = Enemigo::Todos();
    int n = static_cast<int>(std::min<size_t>(enemigos.size(), Oleadas::MaxEnemigosIA));
    if (n == 0) return;
    // 2. Each alien's position, kind and phase; every one chases the local player.
    vec3 objetivo = Jugador::I ? Jugador::I->transform().position() : vec3(0.0f);
    for (int i = 0; i < n; i++) {
        const Enemigo& e = *enemigos[static_cast<size_t>(i)];
        vec3 p = e.Base();
        size_t a = static_cast<size_t>(4 * i), o = static_cast<size_t>(2 * i);
        entradaIA[a] = p.x;
        entradaIA[a + 1] = p.z;
        entradaIA[a + 2] = static_cast<float>(e.Tipo);
        entradaIA[a + 3] = e.Fase;
        objetivosIA[o] = objetivo.x;
        objetivosIA[o + 1] = objetivo.z;
    }
    // 3. The native squad planner.
    Nativo::morvena_ia(entradaIA.data(), n, objetivosIA.data(), Time::now(), salidaIA.data());
    // 4. From the last to the first, while still inside the list (a move may take an alien out of it).
    for (int i = n - 1; i >= 0; i--) {
        if (i >= static_cast<int>(enemigos.size())) continue;
        size_t s = static_cast<size_t>(3 * i);
        enemigos[static_cast<size_t>(i)]->Mover(vec2(salidaIA[s], salidaIA[s + 1]), salidaIA[s + 2] > 0.5f, dt);
    }
}

vec3 ReglasOleadas::Salida(int i) const {
    if (i < 0 || i >= Oleadas::MaxEnemigosIA) return vec3(0.0f);
    size_t s = static_cast<size_t>(3 * i);
    return vec3(salidaIA[s], salidaIA[s + 1], salidaIA[s + 2]);
}

// --- Waves ---
void ReglasOleadas::SiguienteOleada() {
    // 1. The wave's make-up for one player.
    juego.oleada += 1;
    int32_t grunones = 0, elites = 0;
    Nativo::morvena_oleada(juego.oleada, 1, &grunones, &elites);

    // 2.-4. A ring 55-80 m around the player, pairs on opposite sides, away from the river.
    Random& azar = Random::global();
    float base = azar.range(0.0f, 360.0f);
    Mundo* mundo = Mundo::I;
    float L = mundo ? mundo->Limite() : Nativo::morvena_limite();
    vec3 centro = Jugador::I ? Jugador::I->transform().position() : vec3(0.0f);
    int total = std::max(0, grunones) + std::max(0, elites);
    for (int i = 0; i < total; i++) {
        vec3 punto(0.0f);
        for (int intento = 0; intento < 12; intento++) {
            float angulo = (base + (i % 2 == 1 ? 140.0f : 0.0f) + azar.range(-35.0f, 35.0f)) * math::kDeg2Rad;
            float distancia = azar.range(55.0f, 80.0f);
            float x = std::clamp(centro.x + distancia * std::cos(angulo), 8.0f - L, L - 8.0f);
            float z = std::clamp(centro.z + distancia * std::sin(angulo), 8.0f - L, L - 8.0f);
            punto = juego.Suelo(x, z);
            float rio = mundo ? mundo->DistRio(x, z) : std::abs(x - Nativo::morvena_rio_x(z));
            if (rio >= 10.0f) break;
        }
        // 4. The first `elites` are elites, the rest grunts; local, for this wave.
        Enemigo::Crear(i < elites ? Enemigo::Elite : Enemigo::Grunon, punto, juego.oleada);
    }
    eventlog::write("oleada", {{"n", juego.oleada}, {"grunones", grunones}, {"elites", elites}});

    // 5. Banner and sound.
    juego.Grande("¡CONTACTO! OLEADA " + std::to_string(juego.oleada), 2.5f);
    Sonidos::Sonar(Sonidos::Oleada, 0.8f);
}

void ReglasOleadas::OleadaSuperada() {
    // 1. The bonus.
    int bono = Oleadas::Bono(juego.oleada);
    juego.puntos += bono;
    juego.Aviso("SECTOR ASEGURADO  +" + std::to_string(bono));
    // 2. Supplies: a grenade and a magazine for every carried weapon.
    if (Jugador* j = Jugador::I) {
        j->SumarGranada();
        j->Recargar(-1, 0, 1);
    }
    // 3. The next wave in 5 s.
    proximaOleada = Time::now() + Oleadas::EntreOleadas;
    eventlog::write("oleada_superada", {{"n", juego.oleada}, {"bono", bono}, {"puntos", juego.puntos}});
}

// --- Kills and drops ---
// Called by a local alien once it has died and left the list.
void ReglasOleadas::EnemigoAbatido(const Enemigo& e) {
    // 1. Solo only, while fewer than 12 drops were made: perhaps a weapon, else perhaps a medical kit.
    Mundo* mundo = Mundo::I;
    if (juego.modo == Modo::Solo && mundo &&
        static_cast<int>(mundo->PuntosArma.size()) < mundo->PuntosDelMapa + Oleadas::MaxSueltas) {
        Random& azar = Random::global();
        float r = azar.value();
        Oleadas::Botin botin = Oleadas::BotinDe(e.Tipo);
        int tipo = -1;
        if (r < botin.ProbArma)
            tipo = Tipo(Oleadas::ArmasSueltas[static_cast<size_t>(azar.range(0, 5))]);
        else if (r < botin.ProbBotiquin)
            tipo = PuntoBotiquin;
        if (tipo >= 0) {
            vec3 donde = e.Base() + vec3(azar.range(-1.0f, 1.0f), 0.0f, azar.range(-1.0f, 1.0f));
            int k = static_cast<int>(mundo->PuntosArma.size());
            mundo->PuntosArma.push_back(&juego.CrearSuelta(k, donde, tipo));
            eventlog::write("suelta", {{"k", k}, {"tipo", tipo}, {"p", donde}});
        }
    }
    // 2. Score and credit.
    juego.bajas += 1;
    juego.puntos += Oleadas::PuntosBaja(e.Tipo);
    if (Jugador::I) Jugador::I->MarcaBaja = 1.0f;
    Sonidos::Sonar(Sonidos::Baja, 0.6f);
}

void ReglasOleadas::Blancos(std::vector<vec3>& out) const {
    for (const Generador* g : Generador::Todos()) out.push_back(g->Centro());
}
