// The game's whole sound system, a static class: every effect is synthesised at start-up from formulas and
// replaced by a recorded clip where "Audio/" holds one of the right name; sounds play through rotating pools
// of voices (14 near, 8 far behind a low-pass) with distance handled by volume and pitch alone; it also runs
// the wind loop, the footsteps and the music of the current screen with its cross-fades.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "reglas/DefArma.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioSource;
class Object;

class Sonidos {
public:
    using Clip = std::shared_ptr<AudioClip>;

    static constexpr int Hz = 22050; // rate of every synthesised clip
    static constexpr int VocesCercanas = 14;
    static constexpr int VocesLejanas = 8;
    static constexpr float CorteLejanas = 1600.0f;   // Hz, low-pass of the far pool
    static constexpr float DistanciaMaxima = 70.0f;  // m, nothing is heard beyond
    static constexpr float DistanciaLejana = 25.0f;  // m, beyond this a sound goes to the far pool
    static constexpr float DuracionVictoria = 25.0f; // s

    enum class Pantalla : int32_t { Menu = 0, Combate = 1, Victoria = 2 };

    // --- Clips (absent ones are silent) ---
    static inline Clip Rifle, AK, Minigun, Pistola, Escopeta, Francotirador, Chapoteo, Baja, Plasma, PlasmaElite,
        Impacto, Recarga, RecargaFin, RecargaEscopeta, Vacio, Recoger, Lanzar, Cohete, GolpeSeco, EscudoRecarga, Tele,
        EscudoRoto, MuerteGrunon, MuerteElite, Motor, Viento, Paracaidas, Oleada, Explosion, Explosion2, Ambiente;
    static inline std::vector<Clip> Pasos; // "Audio/pasos_0" ... "pasos_7" that exist, in order

    // Whose ears SonarEn measures from: the local player's object (set by the player); the origin while null.
    static inline Ref<Object> Oyente;

    // --- Lifecycle ---
    // Creates the voices on the host and builds the bank (once, by the match controller at start-up).
    static void Iniciar(Object& host);

    // --- Playing ---
    static void Sonar(const Clip& clip, float volumen = 1.0f, float tono = 1.0f);
    static void SonarEn(const Clip& clip, vec3 pos, float volumen = 1.0f, float tono = 1.0f);
    static void Paso(float volumen);
    // The firing clip of a weapon kind (null until the bank is built).
    static const Clip& DeArma(TipoArma t);
    // Moves the wind loop toward a volume; called every frame by whoever is falling or flying.
    static void VientoA(float volumen);

    // --- Music ---
    // Called every frame with the screen that should have music.
    static void MusicaPara(Pantalla p);
    // Starts the victory music now (mission accomplished, online match won).
    static void Victoria();
    static void Musica(bool sonando);

    // --- Synthesis ---
    // A clip of trunc(segundos x Hz) samples of clamp(f(t), -1, 1), faded in and out over 64 samples. f is
    // called once per sample in order, so it may keep filter state.
    static Clip Crear(const std::string& nombre, double segundos, const std::function<float(double t)>& f,
                      bool bucle = false);
    // Builds every clip from its formula, with the one noise generator seeded afresh (Iniciar does this).
    static void Sintetizar();
    // The clips Sintetizar made, in build order.
    static const std::vector<Clip>& Sintetizados() { return sintetizados; }
    // Writes every synthesised clip to dir as "<synth name>.wav" (mono, 22050 Hz, 16 bits).
    static bool Exportar(const std::string& dir);

    // --- State for the interface and tests ---
    static Pantalla PantallaActual() { return pantalla; }
    static float VolumenMusica() { return volumenMusica; }
    static AudioSource* Fuente(int i);
    static AudioSource* FuenteLejana(int i);
    static AudioSource* FuenteMusica();
    static AudioSource* FuenteViento();

private:
    static Clip Cargar(const std::string& nombre); // "Audio/" + nombre as WAV or OGG, null when absent
    static void Reemplazar();

    static inline Clip musicaMenu, musicaCombate, musicaVictoria; // possibly absent
    static inline std::array<Ref<AudioSource>, VocesCercanas> fuentes;
    static inline std::array<Ref<AudioSource>, VocesLejanas> lejanas; // on "SonidosLejanos", behind the low-pass
    static inline Ref<AudioSource> musica;
    static inline Ref<AudioSource> viento;
    static inline uint32_t siguiente = 0;
    static inline uint32_t siguienteLejana = 0;
    static inline Pantalla pantalla = Pantalla::Menu;
    static inline float victoriaHasta = 0.0f; // game clock
    static inline float volumenMusica = 0.35f;
    static inline bool victoriaPorSonar = false; // a victory started and its once-only track has yet to play
    static inline std::vector<Clip> sintetizados;
};
