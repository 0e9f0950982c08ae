// Textures of the palette and of the world's primitives: palette, grain, crate, bark, pine needles, leaves,
// water, ice, grass and flower tufts and the muzzle flash. 256 pixels square, tiling unless said otherwise.
//
// Sections: palette and grain, wood, foliage, water and ice, muzzle flash.
#include "Arte.h"
#include "Paquete.h"
#include "Pintura.h"

#include "platform/util/Random.h"

#include <cmath>

using namespace pintura;

namespace {

constexpr int kLado = 256;

// --- Palette and grain ---

// `ganancia` brightens every swatch (clamped at white): a material whose colour is `ganancia` grey then shows
// the palette's own colours, while a colour laid over it instead (the game's weapon camouflage) shows its own
// hue at nearly full strength rather than darkened by the gun's black.
Lienzo paleta(float ganancia = 1.0f) {
    Lienzo l(colores::kLado, colores::kLado, vec4(0.5f, 0.5f, 0.5f, 1.0f));
    for (int i = 0; i < colores::kTonos; ++i) {
        vec3 base = tono(static_cast<Tono>(i));
        int cx = (i % colores::kCeldas) * colores::kCelda;
        int cy = (i / colores::kCeldas) * colores::kCelda;
        for (int py = 0; py < colores::kCelda; ++py)
            for (int px = 0; px < colores::kCelda; ++px) {
                float s = static_cast<float>(px) / static_cast<float>(colores::kCelda - 1);
                float m = static_cast<float>(py) / static_cast<float>(colores::kCelda - 1) - 0.5f;
                vec3 c = base * (0.80f + 0.36f * s) + m * 0.05f * vec3(1.0f, 0.25f, -1.0f);
                l.En(cx + px, cy + py) = opaco(c / ganancia);
            }
    }
    return l;
}

// A nearly white mottling the base materials multiply by, so large flat surfaces are not dead flat.
Lienzo grano() {
    Lienzo l(kLado, kLado);
    l.Rellenar([](vec2 uv, int x, int y) {
        float n = fbm(uv, 4, 4, 11);
        float g = ruido::azar(x, y, 12);
        return opaco(vec3(0.955f + 0.1f * (n - 0.5f) + 0.02f * (g - 0.5f)));
    });
    return l;
}

// --- Wood ---

vec3 veta(vec2 uv, bool horizontal, uint32_t semilla, vec3 claro, vec3 oscuro) {
    vec2 p = horizontal ? uv : vec2(uv.y, uv.x);
    float g = fbm(p, 3, 48, 3, semilla);
    float anillos = 0.5f + 0.5f * std::sin((p.y * 48.0f + 6.0f * fbm(p, 2, 4, 2, semilla + 5)) * 1.7f);
    float t = 0.55f * g + 0.45f * anillos;
    return mezclar(oscuro, claro, 0.35f + 0.65f * t);
}

Lienzo caja() {
    Lienzo l(kLado, kLado);
    vec3 claro = tono(Tono::Madera);
    vec3 oscuro = tono(Tono::MaderaOscura);
    const int borde = 26;
    const int tablas = 5;
    l.Rellenar([&](vec2 uv, int x, int y) {
        bool marco = x < borde || x >= kLado - borde || y < borde || y >= kLado - borde;
        bool vertical = (x < borde || x >= kLado - borde) && !(y < borde || y >= kLado - borde);
        vec3 c;
        if (marco) {
            c = veta(uv, !vertical, 31, claro * 0.92f, oscuro * 0.85f);
        } else {
            int fila = (y - borde) * tablas / (kLado - 2 * borde);
            float tinte = 0.9f + 0.16f * ruido::azar(fila, 3, 41);
            c = veta(uv + vec2(0.37f * static_cast<float>(fila), 0.0f), true, 37 + static_cast<uint32_t>(fila), claro,
                     oscuro) *
                tinte;
            int enTabla = (y - borde) * tablas % (kLado - 2 * borde);
            if (enTabla < tablas * 3) c *= 0.55f; // the gap between planks
        }
        // Dark seams where the frame meets the boards, lighter worn outer edge.
        int dBorde = std::min(std::min(x, kLado - 1 - x), std::min(y, kLado - 1 - y));
        if (dBorde < 3) c *= 1.12f;
        if (dBorde >= borde - 3 && dBorde < borde) c *= 0.6f;
        float suciedad = 0.86f + 0.2f * fbm(uv, 3, 4, 43);
        return opaco(c * suciedad);
    });
    // A diagonal brace across the boards, then nails at its ends and the frame's corners.
    vec2 a(borde + 6.0f, kLado - borde - 6.0f), b(kLado - borde - 6.0f, borde + 6.0f);
    l.Linea(a, b, 30.0f, 30.0f, vec4(oscuro * 0.55f, 1.0f));
    l.Linea(a, b, 24.0f, 24.0f, vec4(claro * 0.82f, 1.0f));
    for (int i = 0; i < 40; ++i) {
        float t = static_cast<float>(i) / 39.0f;
        vec2 p = a + (b - a) * t;
        l.Disco(p + vec2(ruido::azar(i, 1, 5) * 14.0f - 7.0f, ruido::azar(i, 2, 5) * 14.0f - 7.0f), 2.5f,
                vec4(oscuro * 0.7f, 0.35f));
    }
    for (vec2 p : {vec2(13, 13), vec2(kLado - 13, 13), vec2(13, kLado - 13), vec2(kLado - 13, kLado - 13), a, b,
                   vec2(kLado / 2, 13), vec2(kLado / 2, kLado - 13)}) {
        l.Disco(p, 3.5f, vec4(0.12f, 0.11f, 0.1f, 1.0f));
        l.Disco(p - vec2(0.8f), 1.5f, vec4(0.45f, 0.43f, 0.4f, 1.0f));
    }
    return l;
}

Lienzo corteza() {
    Lienzo l(kLado, kLado);
    vec3 claro = tono(Tono::Corteza) * 1.12f;
    vec3 oscuro = tono(Tono::CortezaOscura) * 0.8f;
    l.Rellenar([&](vec2 uv, int, int) {
        float torsion = fbm(uv, 4, 2, 3, 51);
        float surco = fbm(vec2(uv.x + 0.08f * torsion, uv.y), 10, 2, 3, 52);
        float placa = fbm(uv, 6, 6, 3, 53);
        float cresta = 1.0f - std::abs(surco - 0.5f) * 2.0f; // 1 along the furrows
        float t = paso(0.55f, 0.95f, cresta);
        vec3 c = mezclar(claro * (0.85f + 0.3f * placa), oscuro, t);
        // A few grey-green lichen specks.
        float liquen = paso(0.72f, 0.8f, fbm(uv, 8, 8, 2, 54));
        c = mezclar(c, vec3(0.52f, 0.55f, 0.44f), liquen * 0.6f);
        return opaco(c);
    });
    return l;
}

// --- Foliage ---

Lienzo pino() {
    Lienzo l(kLado, kLado);
    vec3 fondo = tono(Tono::HojaOscura) * 0.7f;
    l.Rellenar([&](vec2 uv, int, int) { return opaco(fondo * (0.85f + 0.3f * fbm(uv, 4, 3, 61))); });
    Random r(62);
    vec3 oscuro = vec3(0.12f, 0.25f, 0.15f);
    vec3 claro = vec3(0.30f, 0.47f, 0.26f);
    for (int i = 0; i < 1400; ++i) {
        vec2 p(r.value() * kLado, r.value() * kLado);
        // Needles hang toward the rim (the bottom of the image) and fan out sideways.
        float ang = (90.0f + r.range(-50.0f, 50.0f)) * math::kDeg2Rad;
        float largo = r.range(10.0f, 24.0f);
        vec2 q = p + vec2(std::cos(ang), std::sin(ang)) * largo;
        float alto = p.y / kLado; // 0 at the apex, 1 at the rim
        vec3 c = mezclar(oscuro, claro, 0.25f + 0.55f * alto + r.range(-0.2f, 0.2f));
        l.Linea(p, q, 2.6f, 1.0f, vec4(c, 0.9f));
    }
    // Tips lit toward the rim, shade toward the apex.
    l.Multiplicar([](vec2 uv, int, int) { return 0.78f + 0.34f * uv.y; });
    return l;
}

Lienzo hojas() {
    Lienzo l(kLado, kLado);
    vec3 fondo = tono(Tono::HojaOscura) * 0.6f;
    l.Rellenar([&](vec2 uv, int, int) { return opaco(fondo * (0.8f + 0.4f * fbm(uv, 4, 3, 71))); });
    Random r(72);
    const Tono tonos[3] = {Tono::HojaOscura, Tono::Hoja, Tono::HojaClara};
    for (int i = 0; i < 900; ++i) {
        vec2 p(r.value() * kLado, r.value() * kLado);
        float capa = static_cast<float>(i) / 900.0f; // later leaves lie on top and catch more light
        float ang = r.range(0.0f, 2.0f * math::kPi);
        float largo = r.range(9.0f, 15.0f);
        vec2 d(std::cos(ang), std::sin(ang));
        vec3 c = tono(tonos[r.range(0, 3)]) * (0.7f + 0.45f * capa);
        l.Linea(p - d * largo * 0.5f, p + d * largo * 0.5f, 8.0f, 2.0f, vec4(c, 1.0f));
        l.Linea(p - d * largo * 0.4f, p + d * largo * 0.3f, 1.0f, 0.6f, vec4(c * 0.75f, 0.6f)); // the midrib
    }
    return l;
}

// An alpha-cut tuft: blades rooted in the middle of the bottom edge and fanning outward, so the tuft meets
// the ground in a small clump instead of a solid line across the whole quad. The transparent background
// keeps the grass colour so filtering never darkens the blades' edges.
void hojasDePasto(Lienzo& l, Random& r, int cuantas, vec3 base, vec3 punta) {
    for (int i = 0; i < cuantas; ++i) {
        float raiz = r.range(0.32f, 0.68f);
        float x = raiz * kLado;
        float alto = r.range(0.45f, 0.97f) * kLado;
        float curva = ((raiz - 0.5f) * 2.2f + r.range(-0.15f, 0.15f)) * alto;
        float ancho = r.range(7.0f, 11.0f);
        vec3 tinte = vec3(1.0f + r.range(-0.1f, 0.1f), 1.0f + r.range(-0.08f, 0.08f), 1.0f);
        vec2 prev(x, kLado + 2.0f);
        const int tramos = 8;
        for (int k = 1; k <= tramos; ++k) {
            float t = static_cast<float>(k) / tramos;
            vec2 p(x + curva * t * t, kLado + 2.0f - alto * t);
            float g0 = ancho * (1.0f - static_cast<float>(k - 1) / tramos) + 1.0f;
            float g1 = ancho * (1.0f - t) + 1.0f;
            vec3 c = mezclar(base, punta, t) * tinte;
            l.Linea(prev, p, g0, g1, vec4(c, 1.0f));
            prev = p;
        }
    }
}

Lienzo pasto() {
    vec3 medio = tono(Tono::Hoja);
    Lienzo l(kLado, kLado, vec4(medio, 0.0f));
    Random r(81);
    hojasDePasto(l, r, 44, vec3(0.19f, 0.32f, 0.11f), vec3(0.56f, 0.68f, 0.30f));
    return l;
}

Lienzo flores() {
    vec3 medio = tono(Tono::Hoja);
    Lienzo l(kLado, kLado, vec4(medio, 0.0f));
    Random r(91);
    hojasDePasto(l, r, 24, vec3(0.19f, 0.32f, 0.11f), vec3(0.50f, 0.64f, 0.28f));
    const vec3 petalos[4] = {
        {0.95f, 0.95f, 0.92f}, {0.98f, 0.84f, 0.22f}, {0.62f, 0.42f, 0.86f}, {0.92f, 0.36f, 0.40f}};
    for (int i = 0; i < 11; ++i) {
        float x = r.range(0.12f, 0.88f) * kLado;
        float y = r.range(0.10f, 0.42f) * kLado;
        float dx = r.range(-18.0f, 18.0f);
        l.Linea({x + dx, static_cast<float>(kLado) + 2.0f}, {x, y}, 4.0f, 2.5f, vec4(0.24f, 0.40f, 0.15f, 1.0f));
        vec3 c = petalos[i % 4] * r.range(0.9f, 1.05f);
        float rad = r.range(9.0f, 14.0f);
        float giro = r.range(0.0f, 6.28f);
        for (int k = 0; k < 5; ++k) {
            float a = giro + static_cast<float>(k) * 2.0f * math::kPi / 5.0f;
            l.Disco({x + std::cos(a) * rad * 0.55f, y + std::sin(a) * rad * 0.55f}, rad * 0.5f, vec4(c, 1.0f), 1.5f);
        }
        l.Disco({x, y}, rad * 0.28f, vec4(0.85f, 0.62f, 0.12f, 1.0f), 1.2f);
    }
    return l;
}

// --- Water and ice ---

// A ripple normal map (linear, tangent space: x along u, y along v, z out of the surface) from a tiling
// height field of crossing swells and small chop.
Lienzo agua() {
    Lienzo l(kLado, kLado);
    auto altura = [](vec2 uv) {
        float a = 1.0f - std::abs(fbm(uv, 3, 3, 101) * 2.0f - 1.0f);
        float b = fbm(uv, 6, 3, 102);
        return 0.6f * a * a + 0.4f * b;
    };
    const float h = 1.0f / kLado;
    l.Rellenar([&](vec2 uv, int, int) {
        // Image rows run down while v runs up, hence the sign of the v slope.
        float dx = altura(uv + vec2(h, 0.0f)) - altura(uv - vec2(h, 0.0f));
        float dy = altura(uv - vec2(0.0f, h)) - altura(uv + vec2(0.0f, h));
        vec3 n = glm::normalize(vec3(-dx * 9.0f, -dy * 9.0f, 1.0f));
        return vec4(n * 0.5f + 0.5f, 1.0f);
    });
    return l;
}

Lienzo hielo() {
    Lienzo l(kLado, kLado);
    vec3 base(0.73f, 0.86f, 0.94f);
    l.Rellenar([&](vec2 uv, int x, int y) {
        float n = fbm(uv, 3, 5, 111);
        vec2 w(fbm(uv, 3, 2, 116), fbm(uv + vec2(0.4f), 3, 2, 117));
        ruido::Celda c = celdas(uv + (w - 0.5f) * 0.15f, 4, 112);
        ruido::Celda f = celdas(uv + (w - 0.5f) * 0.1f, 11, 113);
        // Cracks show along part of the cell borders only, so the ice does not look tiled.
        float visible = paso(0.42f, 0.58f, fbm(uv, 5, 3, 118));
        float grieta = (1.0f - paso(0.0f, 0.016f, c.f2 - c.f1)) * visible;
        float fina = (1.0f - paso(0.0f, 0.012f, f.f2 - f.f1)) * (1.0f - visible);
        // Dark, clear ice where the noise is low; milky where it is high.
        vec3 col = mezclar(base * 0.78f, base * 1.08f, n) + vec3(0.04f) * (ruido::azar(x, y, 114) - 0.5f);
        col = mezclar(col, vec3(0.95f, 0.98f, 1.0f), grieta * 0.65f);
        col = mezclar(col, base * 1.12f, fina * 0.3f);
        return opaco(col);
    });
    Random r(115);
    for (int i = 0; i < 60; ++i)
        l.Disco({r.value() * kLado, r.value() * kLado}, r.range(1.0f, 2.6f), vec4(0.96f, 0.99f, 1.0f, 0.7f));
    return l;
}

// --- Muzzle flash (additive: black is nothing) ---

Lienzo fogonazo() {
    Lienzo l(kLado, kLado, vec4(0.0f, 0.0f, 0.0f, 0.0f));
    Random r(121);
    const int puntas = 7;
    float angulos[puntas];
    float largos[puntas];
    for (int i = 0; i < puntas; ++i) {
        angulos[i] = (static_cast<float>(i) + r.range(-0.25f, 0.25f)) * 2.0f * math::kPi / puntas;
        largos[i] = r.range(0.7f, 1.0f);
    }
    vec3 blanco(1.0f, 0.97f, 0.88f), amarillo(1.0f, 0.78f, 0.32f), naranja(0.95f, 0.42f, 0.1f);
    l.Rellenar([&](vec2 uv, int, int) {
        vec2 d = uv - vec2(0.5f);
        float rr = glm::length(d) * 2.0f; // 0 centre, 1 edge
        float a = std::atan2(d.y, d.x);
        float nucleo = std::exp(-rr * rr / 0.06f);
        float halo = std::exp(-rr * rr / 0.14f) * 0.75f;
        float rayo = 0.0f;
        for (int i = 0; i < puntas; ++i) {
            float da = std::remainder(a - angulos[i], 2.0f * math::kPi);
            float ancho = 0.3f * (1.0f - rr / largos[i]) + 0.02f;
            if (rr >= largos[i]) continue;
            rayo = std::max(rayo, std::exp(-da * da / (ancho * ancho)) * std::pow(1.0f - rr / largos[i], 0.7f));
        }
        float i = std::clamp(1.2f * std::max(nucleo, std::max(halo, rayo)), 0.0f, 1.0f);
        float edge = std::clamp(1.0f - rr, 0.0f, 1.0f);
        i *= paso(0.0f, 0.12f, edge); // nothing touches the quad's edge
        vec3 c = i > 0.6f ? mezclar(amarillo, blanco, (i - 0.6f) / 0.4f) : mezclar(naranja, amarillo, i / 0.6f);
        return vec4(c * i, i);
    });
    return l;
}

} // namespace

Lienzo arte::Paleta() {
    return paleta();
}

void arte::Texturas(Paquete& p) {
    p.Textura("Texturas/paleta", paleta());
    p.Textura("Texturas/paleta_armas", paleta(colores::kGananciaArmas));
    p.Textura("Texturas/paleta_madera", paleta(colores::kGananciaMadera));
    p.Textura("Texturas/grano", grano());
    p.Textura("Texturas/caja", caja());
    p.Textura("Texturas/corteza", corteza());
    p.Textura("Texturas/pino", pino());
    p.Textura("Texturas/hojas", hojas());
    p.Textura("Texturas/agua", agua());
    p.Textura("Texturas/hielo", hielo());
    p.Textura("Texturas/pasto", pasto());
    p.Textura("Texturas/flores", flores());
    p.Textura("Texturas/fogonazo", fogonazo());
}
