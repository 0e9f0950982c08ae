// Rank information, names, colours, the settings ranks unlock and the insignia.
#include "ui/Rango.h"

#include "platform/render/Texture.h"
#include "platform/scene/Time.h"
#include "platform/store/Settings.h"
#include "platform/util/Log.h"
#include "player/Controles.h"
#include "player/Jugador.h"
#include "reglas/Progreso.h"

#include <algorithm>
#include <cmath>

// Sections: tables, rank information, settings, insignia.

// --- Tables ---
const std::array<std::string, 7> Rango::Nombres = {"Bronce", "Plata", "Oro", "Platino", "Diamante", "Élite", "Leyenda"};
const std::array<vec4, 6> Rango::Colores = {vec4(0.82f, 0.52f, 0.27f, 1.0f), vec4(0.80f, 0.85f, 0.92f, 1.0f),
                                            vec4(1.00f, 0.78f, 0.22f, 1.0f), vec4(0.42f, 0.95f, 0.85f, 1.0f),
                                            vec4(0.45f, 0.72f, 1.00f, 1.0f), vec4(0.92f, 0.22f, 0.30f, 1.0f)};
const std::array<std::string, 4> Rango::Reticulas = {"CLÁSICA", "PUNTO", "CRUZ", "CÍRCULO"};
// Settings stores the index, not the factor, so moving an entry changes what a saved choice means.
// Index 0 is the plain size, the same 1.0 that TamanoBotones gives below Platino.
const std::array<float, 4> Rango::Tamanos = {1.0f, 1.12f, 1.25f, 0.88f};
const std::array<Rango::ColorNombrado, 5> Rango::ColoresReticula = {{{"CIAN", vec4(0.45f, 0.85f, 1.0f, 1.0f)},
                                                                     {"VERDE", vec4(0.4f, 1.0f, 0.45f, 1.0f)},
                                                                     {"AMARILLO", vec4(1.0f, 0.92f, 0.3f, 1.0f)},
                                                                     {"MAGENTA", vec4(1.0f, 0.4f, 0.95f, 1.0f)},
                                                                     {"BLANCO", vec4(1.0f, 1.0f, 1.0f, 1.0f)}}};

namespace {

// Expects h in 0..1 and splits it into six sectors: i is the sector, f the position inside it.
// With h = 0.5, s = 0.45, v = 1: k = 3, i = 3, f = 0, p = 0.55, q = 1, giving (0.55, 1, 1).
vec3 Hsv(float h, float s, float v) {
    float k = h * 6.0f;
    int i = static_cast<int>(std::floor(k)) % 6;
    float f = k - std::floor(k);
    float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return {v, t, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, t};
    case 3:
        return {p, q, v};
    case 4:
        return {t, p, v};
    default:
        return {v, p, q};
    }
}

} // namespace

// --- Rank information ---
void Rango::FijarActual(const Info& info) {
    // The record must be in place before Aplicar runs, because Aplicar decides what is unlocked
    // through Tiene, which reads Nivel. A failed save is only logged: the record in memory still
    // holds for this run.
    actual = info;
    Settings::setInt(ClaveNivel, info.nivel);
    Settings::setInt(ClaveXp, info.xp);
    if (!Settings::save()) logging::warn("Rango", "no se pudo guardar el rango");
    Aplicar();
}

void Rango::Olvidar() {
    // The stored level stays in Settings, so Nivel goes on answering with it until another profile
    // arrives.
    actual.reset();
}

int Rango::Nivel() {
    if (actual) return actual->nivel;
    // The stored level is only a reminder of the last profile: a value of the wrong kind or out of any
    // possible range counts as the first level, and the other settings are left alone.
    int n = Settings::getInt(ClaveNivel, 0);
    return n >= 0 && n <= NivelMaximo ? n : 0;
}

int Rango::RangoDe(int nivel) {
    return Progreso::RangoDe(nivel);
}

std::string Rango::Nombre(int nivel) {
    return Progreso::Nombre(nivel);
}

vec4 Rango::ColorDe(int rango) {
    if (rango >= Leyenda) {
        // Leyenda: the hue turns round once every 6.7 s.
        float hue = Time::unscaledNow() * 0.15f;
        // Keeps only the fraction, as Hsv needs: at 10 s the product is 1.5 and the hue 0.5.
        hue -= std::floor(hue);
        return vec4(Hsv(hue, 0.45f, 1.0f), 1.0f);
    }
    // Leyenda and above have already returned, so the clamp matters for negative ranks, which get
    // the first colour.
    return Colores[static_cast<size_t>(std::clamp(rango, 0, 5))];
}

// --- Settings ---
float Rango::SensMira() {
    // A rank that is too low hides the stored value without erasing it, so the choice comes back
    // once the rank is reached.
    if (!Tiene(Plata)) return 1.0f;
    float v = Settings::getFloat(ClaveSensMira, 1.0f);
    // The finite test comes first because NaN passes through std::clamp unchanged.
    return std::isfinite(v) ? std::clamp(v, 0.4f, 2.0f) : 1.0f;
}

void Rango::FijarSensMira(float v) {
    // A value that is not finite leaves the stored setting as it was. The rank is not tested here:
    // SensMira does that on reading.
    if (!std::isfinite(v)) return;
    Settings::setFloat(ClaveSensMira, std::clamp(v, 0.4f, 2.0f));
    Settings::save();
    Aplicar();
}

int Rango::Reticula() {
    // The stored number may be anything, and the result has to stay a valid index into the four
    // styles: a stored 9 reads as 3.
    return Tiene(Oro) ? std::clamp(Settings::getInt(ClaveReticula, 0), 0, 3) : 0;
}

void Rango::FijarReticula(int v) {
    // Wrapping in both directions lets a caller step by one without checking the ends: 4 becomes 0
    // and -1 becomes 3.
    Settings::setInt(ClaveReticula, Mod(v, 4));
    Settings::save();
}

float Rango::TamanoBotones() {
    // The rank is tested here and not in TamanoIndice, which returns the stored choice at any
    // rank.
    return Tiene(Platino) ? Tamanos[static_cast<size_t>(TamanoIndice())] : 1.0f;
}

int Rango::TamanoIndice() {
    return std::clamp(Settings::getInt(ClaveBotones, 0), 0, 3);
}

void Rango::FijarTamanoIndice(int v) {
    Settings::setInt(ClaveBotones, Mod(v, 4));
    Settings::save();
    // The button size is copied into Controles, so a change has to be handed over. The two
    // crosshair setters skip this step because Aplicar does not carry their values.
    Aplicar();
}

int Rango::ColorReticula() {
    return Tiene(Diamante) ? std::clamp(Settings::getInt(ClaveColorReticula, 0), 0, 4) : 0;
}

void Rango::FijarColorReticula(int v) {
    Settings::setInt(ClaveColorReticula, Mod(v, 5));
    Settings::save();
}

void Rango::Aplicar() {
    Jugador::SensibilidadMira = SensMira();
    // The layout is redone only when the size really changes. Exact comparison works because both
    // sides come from the same table or the same 1.0.
    if (Controles::TamanoBotones != TamanoBotones()) {
        Controles::TamanoBotones = TamanoBotones();
        Controles::Distribuir();
    }
}

// --- Insignia ---
bool Rango::DentroEscudo(float u, float v) {
    // d is the distance from the vertical centre line. The width grows from 0 at the bottom tip to
    // 0.92 at v = 0.45, where both formulas meet, then stays constant up to 0.88. Above that the
    // corners narrow, to 0.766 at v = 0.95, and the top is cut at 0.97.
    float d = std::abs(u - 0.5f);
    if (v > 0.45f) return 2.0f * d < 0.92f - 2.2f * std::max(v - 0.88f, 0.0f) && v < 0.97f;
    return 2.0f * d < 0.92f * v / 0.45f;
}

bool Rango::DentroChevron(float u, float v) {
    float d = std::abs(u - 0.5f);
    // A band 0.34 high around the line v = d + 0.25: it covers 0.08 to 0.42 at the centre and
    // rises towards both sides, so the point is at the bottom.
    return std::abs(v - (d + 0.25f)) < 0.17f && d < 0.48f;
}

bool Rango::DentroEstrella(float u, float v) {
    float x = u - 0.5f, y = v - 0.5f;
    float th = std::atan2(y, x);
    // The absolute cosine of 2.5 times the angle peaks every 72 degrees, which makes five points,
    // and the quarter-turn offset puts one straight up. The fourth power sharpens them; the radius
    // runs from 0.2 between points to 0.48 at the tips.
    float c = std::abs(std::cos((th - math::kPi / 2.0f) * 2.5f));
    return std::sqrt(x * x + y * y) < c * c * c * c * 0.28f + 0.2f;
}

std::shared_ptr<Texture> Rango::Textura(int n, bool (*dentro)(float, float)) {
    // Every byte starts at 255 and only alpha is rewritten, so the texture is plain white and the
    // colour passed to drawTexture decides the look, also along the soft edges.
    std::vector<uint8_t> px(static_cast<size_t>(n) * static_cast<size_t>(n) * 4, 255);
    for (int i = 0; i < n; i++) {     // row, 0 at the bottom
        for (int j = 0; j < n; j++) { // column
            int cuenta = 0;
            for (int a = 0; a < 2; a++)
                for (int b = 0; b < 2; b++)
                    if (dentro((static_cast<float>(j) + 0.25f + 0.5f * static_cast<float>(a)) / static_cast<float>(n),
                               (static_cast<float>(i) + 0.25f + 0.5f * static_cast<float>(b)) / static_cast<float>(n)))
                        cuenta++;
            // The texture's rows start at the top.
            size_t at = (static_cast<size_t>(n - 1 - i) * static_cast<size_t>(n) + static_cast<size_t>(j)) * 4;
            // Multiplying before dividing keeps the steps: 0 to 4 hits give 0, 63, 127, 191 and
            // 255.
            px[at + 3] = static_cast<uint8_t>(cuenta * 255 / 4);
        }
    }
    Texture::Options o;
    o.srgb = false;
    o.mipmaps = true;
    o.wrap = TextureWrap::Clamp;
    o.filter = TextureFilter::Bilinear;
    return Texture::fromPixels(n, n, px.data(), o);
}

std::shared_ptr<Texture> Rango::Escudo() {
    if (!escudo) escudo = Textura(128, DentroEscudo);
    return escudo;
}

std::shared_ptr<Texture> Rango::Chevron() {
    if (!chevron) chevron = Textura(64, DentroChevron);
    return chevron;
}

std::shared_ptr<Texture> Rango::Estrella() {
    if (!estrella) estrella = Textura(96, DentroEstrella);
    return estrella;
}

void Rango::Insignia(const Gui::Rect& r, int nivel, float alfa) {
    if (nivel < 0) return;
    int k = RangoDe(nivel);
    vec4 c = ColorDe(k);
    // Drawn first so that it shows only as a dark rim: 6% larger on each side and still centred
    // behind the coloured shield.
    Gui::drawTexture({r.x - 0.06f * r.width, r.y - 0.06f * r.height, 1.12f * r.width, 1.12f * r.height}, *Escudo(),
                     vec4(0.03f, 0.05f, 0.09f, 0.9f * alfa));
    Gui::drawTexture(r, *Escudo(), vec4(c.x, c.y, c.z, alfa));
    vec4 marca(0.05f, 0.07f, 0.12f, 0.85f * alfa);
    if (k >= Leyenda) {
        Gui::drawTexture({r.x + 0.2f * r.width, r.y + 0.2f * r.height, 0.6f * r.width, 0.6f * r.height}, *Estrella(),
                         marca);
    } else {
        // The number of chevrons repeats every three levels: 0, 1 and 2 show one, two and three,
        // and level 3 shows one again.
        int n = nivel % 3 + 1;
        // The start moves back by half a step of 0.16 for each chevron, which keeps the stack near
        // the middle. With three, the offsets run from 0.26 to 0.78 of the height.
        float b = r.y + 0.5f * r.height - 0.08f * r.height * static_cast<float>(n);
        for (int i = 0; i < n; i++)
            Gui::drawTexture(
                {r.x + 0.2f * r.width, b + 0.16f * r.height * static_cast<float>(i), 0.6f * r.width, 0.2f * r.height},
                *Chevron(), marca);
    }
}
