// The graphics settings: the two quality levels ("ALTOS" / "NORMALES") the settings menu toggles, stored
// under "graficos" (1 high, 0 normal), and the settings a PC player expects beside them: frame cap and
// vertical sync, render scale and field of view. A static class; main thread only.
#pragma once

#include <string>

class Graficos {
public:
    // --- Settings keys ---
    static constexpr const char* Clave = "graficos";            // int: 1 high, 0 normal
    static constexpr const char* ClaveLimite = "limite_fps";    // int: frames per second, 0 = no cap
    static constexpr const char* ClaveVsync = "vsync";          // int: 1 on, 0 off
    static constexpr const char* ClaveEscala = "escala_render"; // float: share of the screen drawn, 0.5-1
    static constexpr const char* ClaveCampo = "campo_vision";   // float: vertical degrees, 50-100

    // --- Ranges and defaults ---
    static constexpr int LimitePorDefecto = 60;
    static constexpr float EscalaMinima = 0.5f, EscalaMaxima = 1.0f;
    static constexpr float EscalaSoftware = 0.75f; // the render scale on a software rasteriser until one is stored
    static constexpr float CampoMinimo = 50.0f, CampoMaximo = 100.0f, CampoPorDefecto = 72.0f;

    static inline bool Altos = true; // the level in use

    // Applies the stored level and the PC settings. Without a stored level a software rasteriser (the GL
    // renderer names llvmpipe, softpipe or SwiftShader) starts at the normal level, anything else at high;
    // the choice is not stored until the player toggles it. The render scale starts lower there too.
    static void Cargar();
    // Applies the other level and stores it.
    static void Alternar();
    // Sets Altos and every rendering setting of that level.
    static void Aplicar(bool altos);
    // "GRÁFICOS: ALTOS" or "GRÁFICOS: NORMALES", as the settings list shows it.
    static std::string Texto();

    // --- PC settings (each applied at once and stored) ---
    static int LimiteFps();
    static void FijarLimiteFps(int fps); // 0 = no cap; otherwise clamped to 30-240
    static bool Vsync();
    static void FijarVsync(bool on);
    static float Escala();
    static float EscalaPorDefecto();       // EscalaSoftware on a software rasteriser, else EscalaMaxima
    static void FijarEscala(float escala); // clamped to EscalaMinima-EscalaMaxima
    // The player's camera reads it (its zoom works from it).
    static float CampoVision();
    static void FijarCampoVision(float grados); // clamped to CampoMinimo-CampoMaximo

private:
    static void AplicarPc();
};
