/*
 * Converts total experience to levels and back, derives rank, name and perks from the level, and
 * scores a finished round. Tramo, Inicio and the closed formula in NivelDe describe one curve and
 * must change together. Calcular does not call Ganada: the gain is passed in, and both levels come
 * from totals.
 */
#include "reglas/Progreso.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Progreso {

// --- Levels and ranks ---
int Tramo(int nivel) {
    return 300 + 100 * std::max(nivel, 0);
}

int Inicio(int nivel) {
    if (nivel <= 0) return 0;
    // 300 n + 100 n (n - 1) / 2, in 64 bits so that an absurd level cannot overflow; clamped to the cap.
    const int64_t n = nivel;
    return static_cast<int>(std::min<int64_t>(300 * n + 50 * n * (n - 1), XpMaxima));
}

int NivelDe(int xp) {
    if (xp <= 0) return 0;
    // The inverse of Inicio, then corrected by one either way for the square root's rounding.
    const double x = static_cast<double>(xp);
    // Positive root of 50 n^2 + 250 n = xp: for 700, (-250 + 450) / 100 = 2, and Inicio(2) is 700.
    int n = static_cast<int>((-250.0 + std::sqrt(250.0 * 250.0 + 200.0 * x)) / 100.0);
    // Inicio returns XpMaxima for levels past the cap, so the upward loop tests for it; without
    // that, xp = XpMaxima would keep it climbing.
    n = std::max(n, 0);
    while (n > 0 && Inicio(n) > xp) n--;
    while (Inicio(n + 1) <= xp && Inicio(n + 1) < XpMaxima) n++;
    return n;
}

int RangoDe(int nivel) {
    // Levels -1 and -2 already truncate to 0; from -3 down the quotient would be negative.
    if (nivel < -2) return 0;
    return std::min(nivel / 3, RangoMaximo);
}

std::string Nombre(int nivel) {
    if (nivel < 0) return "";
    const int r = RangoDe(nivel);
    if (r == Leyenda) return std::string(Nombres[Leyenda]);
    static constexpr std::array<const char*, 3> divisiones = {"I", "II", "III"};
    // Level 11: 11 / 3 = 3 is Platino and 11 % 3 = 2 is "III".
    return std::string(Nombres[static_cast<size_t>(r)]) + " " + divisiones[static_cast<size_t>(nivel % 3)];
}

std::string_view Ventaja(int rango) {
    switch (rango) {
    case Plata:
        return "sensibilidad de mira";
    case Oro:
        return "estilo de retícula";
    case Platino:
        return "tamaño de botones";
    case Diamante:
        return "color de retícula";
    case Elite:
        return "apodo en color";
    case Leyenda:
        return "insignia de Leyenda";
    default:
        return "";
    }
}

std::vector<std::string> Ventajas(int nivel) {
    std::vector<std::string> v;
    for (int r = Plata; r <= RangoDe(nivel) && nivel >= 0; r++) v.emplace_back(Ventaja(r));
    return v;
}

// --- Experience of one match ---
int Ganada(const Partida& p) {
    // NaN passes through clamp unchanged, so non-finite times count as 0 first.
    const float segundos = std::isfinite(p.Segundos) ? std::clamp(p.Segundos, 0.0f, 7200.0f) : 0.0f;
    int64_t xp = 0;
    xp += static_cast<int64_t>(std::max(p.Bajas, 0)) * PorBaja;
    xp += static_cast<int64_t>(std::max(p.Aliens, 0)) * PorAlien;
    xp += static_cast<int64_t>(std::max(p.Oleadas, 0)) * PorOleada;
    xp += static_cast<int64_t>(segundos / SegundosPorPunto);
    if (p.Gano) xp += PorVictoria;
    return static_cast<int>(std::min<int64_t>(xp, MaximoPorPartida));
}

Resultado Calcular(int xpAntes, int ganada, bool gano, int bajas) {
    xpAntes = std::clamp(xpAntes, 0, XpMaxima);
    // Limited to the room left below XpMaxima, so the sum fits an int and the result reports what
    // was really added.
    ganada = std::clamp(ganada, 0, XpMaxima - xpAntes);
    const int xp = xpAntes + ganada;
    Resultado r;
    r.Ganada = ganada;
    r.Gano = gano;
    r.Bajas = bajas;
    r.Antes = NivelDe(xpAntes);
    r.Nivel = NivelDe(xp);
    r.XpNivel = xp - Inicio(r.Nivel);
    r.XpTramo = Tramo(r.Nivel);
    r.NuevoRango = RangoDe(r.Nivel) > RangoDe(r.Antes);
    r.Nombre = Nombre(r.Nivel);
    if (r.NuevoRango) r.Ventaja = std::string(Ventaja(RangoDe(r.Nivel)));
    return r;
}

} // namespace Progreso
