// Offline waves: the squad steering of every frame, the next wave's make-up and placement, the reward for a
// cleared wave, kill scoring and the weapons and medical kits that killed aliens leave behind.
#include "game/ReglasOleadas.h"

#include "audio/Sonidos.h"
#include "game/Juego.h"
#include "native/Nativo.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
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
    if (proximaOleada < 0.0f && juego.Enemigos.empty() && juego.oleada > 0) OleadaSuperada();
}

// --- Steering ---
void ReglasOleadas::MoverEnemigos(float dt) {
    // 1. At most 40 aliens are steered in a frame, in list order.
    std::vector<EnemigoEstado>& enemigos = juego.Enemigos;
    int n = static_cast<int>(std::min<size_t>(enemigos.size(), Oleadas::MaxEnemigosIA));
    if (n == 0) return;
    // 2. Each alien's position, kind and phase; every one chases the local player.
    vec3 objetivo = Jugador::I ? Jugador::I->transform().position() : vec3(0.0f);
    for (int i = 0; i < n; i++) {
        const EnemigoEstado& e = enemigos[static_cast<size_t>(i)];
        size_t a = static_cast<size_t>(4 * i), o = static_cast<size_t>(2 * i);
        entradaIA[a] = e.Posicion.x;
        entradaIA[a + 1] = e.Posicion.z;
        entradaIA[a + 2] = static_cast<float>(e.Tipo);
        entradaIA[a + 3] = e.Fase;
        objetivosIA[o] = objetivo.x;
        objetivosIA[o + 1] = objetivo.z;
    }
    // 3. The native squad planner.
    Nativo::morvena_ia(entradaIA.data(), n, objetivosIA.data(), Time::now(), salidaIA.data());
    // 4. From the last to the first, while still inside the list (a move may kill an alien).
    for (int i = n - 1; i >= 0; i--) {
        if (i >= static_cast<int>(enemigos.size())) continue;
        // TODO(aliens): Enemigo::Mover with the direction (salidaIA[3i], salidaIA[3i+1]) in the x-z plane,
        //               in range = salidaIA[3i+2] > 0.5, and dt.
        (void)dt;
    }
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
        EnemigoEstado e;
        e.Tipo = i < elites ? 1 : 0;
        e.Oleada = juego.oleada;
        e.Posicion = punto;
        e.Fase = azar.range(0.0f, 6.2831853f);
        juego.Enemigos.push_back(e);
        // TODO(aliens): Enemigo::Crear(kind, point, wave) without a server id.
    }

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
}

// --- Kills and drops ---
// Called by a local alien once it has died and left the list.
void ReglasOleadas::EnemigoAbatido(const EnemigoEstado& e) {
    // 1. While fewer than 12 drops were made: perhaps a weapon, else perhaps a medical kit.
    Mundo* mundo = Mundo::I;
    if (mundo && static_cast<int>(mundo->PuntosArma.size()) < mundo->PuntosDelMapa + Oleadas::MaxSueltas) {
        Random& azar = Random::global();
        float r = azar.value();
        Oleadas::Botin botin = Oleadas::BotinDe(e.Tipo);
        int tipo = -1;
        if (r < botin.ProbArma)
            tipo = Tipo(Oleadas::ArmasSueltas[static_cast<size_t>(azar.range(0, 5))]);
        else if (r < botin.ProbBotiquin)
            tipo = PuntoBotiquin;
        if (tipo >= 0) {
            vec3 donde = e.Posicion + vec3(azar.range(-1.0f, 1.0f), 0.0f, azar.range(-1.0f, 1.0f));
            int k = static_cast<int>(mundo->PuntosArma.size());
            mundo->PuntosArma.push_back(&juego.CrearSuelta(k, donde, tipo));
        }
    }
    // 2. Score and credit.
    juego.bajas += 1;
    juego.puntos += Oleadas::PuntosBaja(e.Tipo);
    if (Jugador::I) Jugador::I->MarcaBaja = 1.0f;
    Sonidos::Sonar(Sonidos::Baja, 0.6f);
}
