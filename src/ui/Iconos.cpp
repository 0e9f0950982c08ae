#include "ui/Iconos.h"

#include "platform/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::shared_ptr<Texture> Iconos::Bala, Iconos::Mira, Iconos::Saltar, Iconos::Agachar, Iconos::Recargar, Iconos::Granada,
    Iconos::Cuchillo, Iconos::Microfono, Iconos::Auto, Iconos::Correr, Iconos::Marcador, Iconos::Mano;

namespace {

float Max(float a, float b) {
    return std::max(a, b);
}
float Min(std::initializer_list<float> v) {
    return std::min(v);
}

} // namespace

// --- Shape primitives ---
float Iconos::Dist(vec2 a, vec2 b) {
    return glm::length(a - b);
}

vec2 Iconos::Girar(vec2 p, float grados) {
    float a = grados * math::kDeg2Rad;
    float c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

float Iconos::Caja(vec2 p, vec2 b) {
    vec2 q(std::abs(p.x) - b.x, std::abs(p.y) - b.y);
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
}

float Iconos::Elipse(vec2 p, vec2 r) {
    return std::min(r.x, r.y) * (glm::length(vec2(p.x / r.x, p.y / r.y)) - 1.0f);
}

float Iconos::Seg(vec2 p, vec2 a, vec2 b) {
    vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

float Iconos::Tri(vec2 p, vec2 a, vec2 b, vec2 c) {
    auto lado = [&](vec2 x, vec2 y) { return (x.y - y.y) * (p.x - y.x) - (x.x - y.x) * (p.y - y.y); };
    bool s1 = lado(a, b) < 0.0f, s2 = lado(b, c) < 0.0f, s3 = lado(c, a) < 0.0f;
    float d = std::min({Seg(p, a, b), Seg(p, b, c), Seg(p, c, a)});
    return (s1 == s2 && s2 == s3) ? -d : d;
}

// --- Painting ---
std::shared_ptr<Texture> Iconos::Pintar(const std::function<float(vec2)>& forma) {
    std::vector<uint8_t> px(static_cast<size_t>(N) * N * 4, 255);
    for (int i = 0; i < N; i++) {     // row, 0 at the bottom of the picture
        for (int j = 0; j < N; j++) { // column
            vec2 p((static_cast<float>(j) + 0.5f) / N * 2.0f - 1.0f, (static_cast<float>(i) + 0.5f) / N * 2.0f - 1.0f);
            // One pixel is 1/64 of a unit: the edge is smoothed over about one pixel.
            float alfa = math::clamp01(0.5f - 64.0f * forma(p));
            size_t at = (static_cast<size_t>(N - 1 - i) * N + static_cast<size_t>(j)) * 4;
            px[at + 3] = static_cast<uint8_t>(std::lround(alfa * 255.0f));
        }
    }
    Texture::Options o;
    o.srgb = false;
    o.mipmaps = true;
    o.wrap = TextureWrap::Clamp;
    o.filter = TextureFilter::Trilinear;
    return Texture::fromPixels(N, N, px.data(), o);
}

void Iconos::Liberar() {
    for (auto* t : {&Bala, &Mira, &Saltar, &Agachar, &Recargar, &Granada, &Cuchillo, &Microfono, &Auto, &Correr,
                    &Marcador, &Mano})
        t->reset();
}

// --- The icons ---
void Iconos::Crear() {
    if (Bala) return;

    // A cartridge leaning 40°: case, the upper half of an ellipse as the tip, and the rim.
    Bala = Pintar([](vec2 p) {
        const float c = std::cos(40.0f * math::kDeg2Rad), s = std::sin(40.0f * math::kDeg2Rad);
        vec2 q(p.x * c + p.y * s, p.y * c - p.x * s);
        float vaina = Caja({q.x, q.y + 0.12f}, {0.17f, 0.36f});
        float punta = Max(Elipse({q.x, q.y - 0.22f}, {0.17f, 0.42f}), -(q.y - 0.22f));
        float borde = Caja({q.x, q.y + 0.55f}, {0.2f, 0.06f});
        return Min({vaina, punta, borde});
    });

    // A sight: ring, centre dot and two thin bars with their middle taken out.
    Mira = Pintar([](vec2 p) {
        float r = glm::length(p);
        float aro = std::abs(r - 0.5f) - 0.045f;
        float punto = r - 0.07f;
        float barraH = Max(Caja(p, {0.8f, 0.035f}), -Caja(p, {0.25f, 1.0f}));
        float barraV = Max(Caja(p, {0.035f, 0.8f}), -Caja(p, {1.0f, 0.25f}));
        return Min({aro, punto, barraH, barraV});
    });

    // Two chevrons pointing up.
    Saltar = Pintar([](vec2 p) {
        float arriba = std::min(Seg(p, {-0.45f, 0.05f}, {0.0f, 0.45f}), Seg(p, {0.0f, 0.45f}, {0.45f, 0.05f})) - 0.09f;
        float abajo = std::min(Seg(p, {-0.45f, -0.35f}, {0.0f, 0.05f}), Seg(p, {0.0f, 0.05f}, {0.45f, -0.35f})) - 0.09f;
        return std::min(arriba, abajo);
    });

    // A crouching figure.
    Agachar = Pintar([](vec2 p) {
        return Min({Dist(p, {0.18f, 0.5f}) - 0.14f, Seg(p, {0.1f, 0.3f}, {-0.15f, -0.05f}) - 0.1f,
                    Seg(p, {-0.15f, -0.05f}, {0.3f, -0.18f}) - 0.085f, Seg(p, {0.3f, -0.18f}, {0.05f, -0.58f}) - 0.075f,
                    Seg(p, {-0.15f, -0.05f}, {-0.45f, -0.55f}) - 0.075f,
                    Seg(p, {0.08f, 0.22f}, {0.5f, 0.12f}) - 0.065f});
    });

    // A circular arrow: a ring with a gap at the top left and an arrowhead.
    Recargar = Pintar([](vec2 p) {
        float punta = Tri(p, {0.12f, 0.7f}, {0.18f, 0.22f}, {0.52f, 0.5f});
        float angulo = std::atan2(p.y, p.x) * math::kRad2Deg;
        float aro = (angulo > 50.0f && angulo < 110.0f) ? 1.0f : std::abs(glm::length(p) - 0.45f) - 0.075f;
        return std::min(punta, aro);
    });

    // A grenade: body, cap, lever and pin ring.
    Granada = Pintar([](vec2 p) {
        return Min({Dist(p, {0.0f, -0.14f}) - 0.4f, Caja({p.x, p.y - 0.32f}, {0.14f, 0.1f}),
                    Seg(p, {0.1f, 0.38f}, {0.42f, 0.08f}) - 0.05f,
                    std::abs(Dist(p, {-0.25f, 0.48f}) - 0.11f) - 0.035f});
    });

    // A knife on the diagonal: a blade with a bevelled point, the guard and the grip.
    Cuchillo = Pintar([](vec2 p) {
        const float r2 = std::sqrt(2.0f);
        float u = (p.x - p.y) / r2, v = (p.x + p.y) / r2;
        float hoja = Max(std::min(Caja({u, v - 0.15f}, {0.11f, 0.45f}), 1.0f), v + 1.6f * std::max(u, 0.0f) - 0.68f);
        float guarda = Caja({u, v + 0.34f}, {0.24f, 0.045f});
        float mango = Caja({u, v + 0.58f}, {0.09f, 0.2f});
        return Min({hoja, guarda, mango});
    });

    // A microphone: capsule, a lower half ring as the holder, stem and foot.
    Microfono = Pintar([](vec2 p) {
        float capsula = Seg(p, {0.0f, 0.42f}, {0.0f, 0.05f}) - 0.2f;
        float soporte = p.y > 0.12f ? 1.0f : std::abs(Dist(p, {0.0f, 0.12f}) - 0.38f) - 0.05f;
        float vastago = Seg(p, {0.0f, -0.26f}, {0.0f, -0.55f}) - 0.05f;
        float pie = Caja({p.x, p.y + 0.58f}, {0.22f, 0.05f});
        return Min({capsula, soporte, vastago, pie});
    });

    // A car from the side: wheel arches cut out of the body, the wheels inside them.
    Auto = Pintar([](vec2 p) {
        float cuerpo = std::min(Caja({p.x, p.y + 0.08f}, {0.62f, 0.17f}) - 0.05f,
                                Caja({p.x + 0.05f, p.y - 0.18f}, {0.32f, 0.14f}) - 0.04f);
        float w = std::min(Dist(p, {-0.36f, -0.28f}), Dist(p, {0.36f, -0.28f}));
        return std::min(Max(cuerpo, -(w - 0.2f)), w - 0.14f);
    });

    // A running figure.
    Correr = Pintar([](vec2 p) {
        return Min({Dist(p, {0.22f, 0.55f}) - 0.13f, Seg(p, {0.15f, 0.35f}, {-0.05f, -0.05f}) - 0.09f,
                    Seg(p, {-0.05f, -0.05f}, {0.3f, -0.3f}) - 0.075f, Seg(p, {0.3f, -0.3f}, {0.15f, -0.62f}) - 0.07f,
                    Seg(p, {-0.05f, -0.05f}, {-0.45f, -0.25f}) - 0.07f, Seg(p, {0.12f, 0.28f}, {0.45f, 0.05f}) - 0.06f,
                    Seg(p, {0.12f, 0.28f}, {-0.25f, 0.2f}) - 0.06f});
    });

    // A triangle pointing down (the world-marker arrow).
    Marcador = Pintar([](vec2 p) { return Tri(p, {-0.62f, 0.5f}, {0.62f, 0.5f}, {0.0f, -0.55f}) - 0.04f; });

    // An open hand: palm, four fingers (the middle two longest) and the thumb.
    Mano = Pintar([](vec2 p) {
        float d = Caja({p.x, p.y + 0.22f}, {0.3f, 0.25f}) - 0.08f;
        for (int k = 0; k < 4; k++) {
            float x = 0.16f * static_cast<float>(k) - 0.24f;
            float alto = 0.42f - 0.08f * std::abs(static_cast<float>(k) - 1.5f);
            d = std::min(d, Seg(p, {x, 0.0f}, {x, alto}) - 0.065f);
        }
        return std::min(d, Seg(p, {0.3f, -0.15f}, {0.55f, 0.12f}) - 0.065f);
    });

    const char* nombres[] = {"Bala",     "Mira",      "Saltar", "Agachar", "Recargar", "Granada",
                             "Cuchillo", "Microfono", "Auto",   "Correr",  "Marcador", "Mano"};
    std::shared_ptr<Texture>* todos[] = {&Bala,     &Mira,      &Saltar, &Agachar, &Recargar, &Granada,
                                         &Cuchillo, &Microfono, &Auto,   &Correr,  &Marcador, &Mano};
    for (int i = 0; i < 12; i++) (*todos[i])->name = std::string("Icono ") + nombres[i];
}
