// Offline waves: the squad steering of every frame, the next wave's make-up and placement, the reward for
// a cleared wave, kill scoring and the weapons and medical kits that killed aliens leave behind.
#include "game/Juego.h"

#include "native/Nativo.h"
#include "platform/scene/Time.h"
#include "platform/util/Random.h"

#include <algorithm>
#include <cmath>

// --- Steering ---
void Juego::MoverEnemigos(float dt) {
    // 1. At most 40 aliens are steered in a frame, in list order.
    int n = static_cast<int>(std::min<size_t>(Enemigos.size(), MaxEnemigosIA));
    if (n == 0) return;
    // 2. Each alien's position, kind and phase; every one chases the local player.
    for (int i = 0; i < n; i++) {
        const EnemigoEstado& e = Enemigos[static_cast<size_t>(i)];
        size_t a = static_cast<size_t>(4 * i), o = static_cast<size_t>(2 * i);
        entradaIA[a] = e.Posicion.x;
        entradaIA[a + 1] = e.Posicion.z;
        entradaIA[a + 2] = static_cast<float>(e.Tipo);
        entradaIA[a + 3] = e.Fase;
        objetivosIA[o] = Local.Posicion.x;
        objetivosIA[o + 1] = Local.Posicion.z;
    }
    // 3. The native squad planner.
    Nativo::morvena_ia(entradaIA.data(), n, objetivosIA.data(), Time::now(), salidaIA.data());
    // 4. From the last to the first, while still inside the list (a move may kill an alien).
    for (int i = n - 1; i >= 0; i--) {
        if (i >= static_cast<int>(Enemigos.size())) continue;
        // TODO(actors): Enemigo::Mover with the direction (salidaIA[3i], salidaIA[3i+1]) in the x-z plane,
        //               in range = salidaIA[3i+2] > 0.5, and dt.
        (void)dt;
    }
}

// --- Waves ---
void Juego::SiguienteOleada() {
    // 1. The wave's make-up for one player.
    oleada += 1;
    int32_t grunones = 0, elites = 0;
    Nativo::morvena_oleada(oleada, 1, &grunones, &elites);

    // 2.-4. A ring 55-80 m around the player, pairs on opposite sides, away from the river.
    Random& azar = Random::global();
    float base = azar.range(0.0f, 360.0f);
    // TODO(#9): Mundo::I->Limite.
    float L = Nativo::morvena_limite();
    int total = std::max(0, grunones) + std::max(0, elites);
    for (int i = 0; i < total; i++) {
        vec3 punto(0.0f);
        for (int intento = 0; intento < 12; intento++) {
            float angulo = (base + (i % 2 == 1 ? 140.0f : 0.0f) + azar.range(-35.0f, 35.0f)) * 3.14159265f / 180.0f;
            float distancia = azar.range(55.0f, 80.0f);
            float x = std::clamp(Local.Posicion.x + distancia * std::cos(angulo), 8.0f - L, L - 8.0f);
            float z = std::clamp(Local.Posicion.z + distancia * std::sin(angulo), 8.0f - L, L - 8.0f);
            punto = Suelo(x, z);
            // TODO(#9): Mundo::I->DistRio; the river's centre line stands in until the world exists.
            if (std::abs(x - Nativo::morvena_rio_x(z)) >= 10.0f) break;
        }
        EnemigoEstado e;
        e.Tipo = i < elites ? 1 : 0;
        e.Oleada = oleada;
        e.Posicion = punto;
        e.Fase = azar.range(0.0f, 6.2831853f);
        Enemigos.push_back(e);
        // TODO(actors): Enemigo::Crear(kind, point, wave) without a server id.
    }

    // 5. Banner and sound.
    Grande("¡CONTACTO! OLEADA " + std::to_string(oleada), 2.5f);
    Sonidos::Sonar(Sonidos::Oleada, 0.8f);
}

void Juego::OleadaSuperada() {
    // 1. The bonus.
    int bono = oleada * 250;
    puntos += bono;
    Aviso("SECTOR ASEGURADO  +" + std::to_string(bono));
    // 2. Supplies.
    Local.Granadas = std::min(Local.Granadas + 1, JugadorLocal::GranadasMax);
    // TODO(#11): every carried weapon's reserve = min(ReservaMax, reserve + one magazine).
    // 3. The next wave in 5 s.
    proximaOleada = Time::now() + 5.0f;
}

// --- Kills and drops ---
// Called by a local alien once it has died and left the list.
void Juego::EnemigoAbatido(const EnemigoEstado& e) {
    // 1. Solo, while fewer than 12 drops were made: perhaps a weapon, else perhaps a medical kit.
    if (modo == Modo::Solo && static_cast<int>(PuntosMundo.size()) < PuntosMapa + 12) {
        static constexpr TipoArma Tabla[] = {TipoArma::Fusil, TipoArma::Escopeta, TipoArma::Francotirador,
                                             TipoArma::Fusil, TipoArma::Escopeta};
        Random& azar = Random::global();
        float r = azar.value();
        bool grunon = e.Tipo == 0;
        float arma = grunon ? 0.14f : 0.30f;
        float botiquin = grunon ? 0.24f : 0.45f;
        int tipo = -1;
        if (r < arma)
            tipo = Tipo(Tabla[azar.range(0, 5)]);
        else if (r < botiquin)
            tipo = PuntoBotiquin;
        if (tipo >= 0) {
            vec3 donde = e.Posicion + vec3(azar.range(-1.0f, 1.0f), 0.0f, azar.range(-1.0f, 1.0f));
            PuntosMundo.push_back(CrearSuelta(static_cast<int>(PuntosMundo.size()), donde, tipo));
        }
    }
    // 2. Score and credit.
    bajas += 1;
    puntos += e.Tipo == 0 ? 100 : 300;
    Local.MarcaBaja = 1.0f;
    Sonidos::Sonar(Sonidos::Baja, 0.6f);
}

PuntoArmaEstado Juego::CrearSuelta(int k, vec3 posicion, int tipo) {
    PuntoArmaEstado p;
    p.Indice = k;
    p.Tipo = tipo;
    p.Posicion = Suelo(posicion.x, posicion.z);
    p.Suelto = true;
    p.Botin = true;
    p.Expira = Time::now() + 25.0f;
    // TODO(#11): an object "Suelta" + k carrying the weapon point as a dropped item.
    return p;
}

void Juego::QuitarSueltas() {
    // TODO(#11): destroy each dropped weapon's object, from the last down to the first after the map's.
    if (static_cast<int>(PuntosMundo.size()) > PuntosMapa)
        PuntosMundo.resize(static_cast<size_t>(std::max(0, PuntosMapa)));
}
