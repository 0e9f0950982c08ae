// The player's rank: the rank information the account service last reported, the level's name, colour and
// drawn insignia, and the five comfort settings that ranks unlock (aim sensitivity, crosshair style, button
// size, crosshair colour, a coloured nickname). A static class; main thread only. The level arithmetic is
// shared with the server (reglas/Progreso); the experience each level needs is the service's.
#pragma once

#include "platform/gui/Gui.h"
#include "platform/scene/Math.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Texture;

class Rango {
public:
    // The profile's rank record, as the account service sends it.
    struct Info {
        int xp = 0;      // total experience
        int nivel = 0;   // level
        int rango = 0;   // rank
        int xpNivel = 0; // experience inside the level
        int xpFalta = 0; // experience still missing for the next level
        int xpTramo = 0; // span of the level
        int partidas = 0, bajas = 0, victorias = 0;
        std::string nombre, siguiente, proxima, proximoRango;
        std::vector<std::string> ventajas;
    };
    struct ColorNombrado {
        std::string Nombre;
        vec4 Color{1.0f};
    };

    // --- Ranks ---
    static constexpr int Plata = 1, Oro = 2, Platino = 3, Diamante = 4, Elite = 5, Leyenda = 6;
    static const std::array<std::string, 7> Nombres;
    static const std::array<vec4, 6> Colores; // ranks 0-5; Leyenda cycles its hue

    // --- Settings tables ---
    static const std::array<std::string, 4> Reticulas;
    static const std::array<float, 4> Tamanos;
    static const std::array<ColorNombrado, 5> ColoresReticula;

    // --- Settings keys ---
    static constexpr const char* ClaveNivel = "rango_nivel";
    static constexpr const char* ClaveXp = "rango_xp";
    static constexpr const char* ClaveSensMira = "sens_mira";
    static constexpr const char* ClaveReticula = "reticula";
    static constexpr const char* ClaveBotones = "botones";
    static constexpr const char* ClaveColorReticula = "color_reticula";
    static constexpr int NivelMaximo = 10000; // a stored level beyond this (or below 0) is damaged: level 0

    // --- Rank information ---
    // Absent until the first profile of this run.
    static const std::optional<Info>& Actual() { return actual; }
    // Sets the profile's record and stores "rango_nivel" and "rango_xp".
    static void FijarActual(const Info& info);
    static void Olvidar(); // no profile any more (tests, signing out)
    // Actual's level, or the stored one while there is no profile.
    static int Nivel();
    static int RangoDe(int nivel);
    static int Indice() { return RangoDe(Nivel()); }
    static bool Tiene(int rango) { return Indice() >= rango; }
    static std::string Nombre(int nivel);
    static vec4 ColorDe(int rango);
    // The nickname is drawn in its rank's colour.
    static bool ApodoConColor(int nivel) { return nivel >= 0 && RangoDe(nivel) > Diamante; }

    // --- Settings the ranks unlock (each setter stores and saves, and applies at once) ---
    static float SensMira();
    static void FijarSensMira(float v); // clamped to 0.4-2
    static int Reticula();
    static void FijarReticula(int v); // stored mod 4
    static float TamanoBotones();
    static int TamanoIndice();
    static void FijarTamanoIndice(int v); // stored mod 4
    static int ColorReticula();
    static void FijarColorReticula(int v); // stored mod 5
    // Hands the settings to the pieces that use them (the aim speed, the touch buttons); called at start-up
    // and after every change of level or setting.
    static void Aplicar();

    // --- Drawing ---
    // The insignia of a level in r, in the interface pass; nothing for a negative level.
    static void Insignia(const Gui::Rect& r, int nivel, float alfa);
    // The three shapes, each n x n with an alpha of four sub-samples (made on first use).
    static std::shared_ptr<Texture> Escudo(), Chevron(), Estrella();
    // Inside tests of the shapes, u and v in 0..1, v up.
    static bool DentroEscudo(float u, float v);
    static bool DentroChevron(float u, float v);
    static bool DentroEstrella(float u, float v);

private:
    static std::shared_ptr<Texture> Textura(int n, bool (*dentro)(float, float));
    static int Mod(int v, int n) { return ((v % n) + n) % n; }

    static inline std::optional<Info> actual;
    static inline std::shared_ptr<Texture> escudo, chevron, estrella;
};
