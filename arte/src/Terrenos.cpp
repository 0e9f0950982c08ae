// Ground layers of the five worlds' terrain materials and the cloud and star textures of their skies.
// Ground textures are 256 pixels and tile (the terrain repeats them every 6 m); sky textures are 512 x 256
// equirectangular panoramas (u the azimuth, v the elevation from -90 at the bottom row to +90 at the top):
// only the upper half is painted, and alpha is coverage.
//
// Sections: ground painters, sky panoramas, the five worlds.
#include "Arte.h"
#include "Paquete.h"
#include "Pintura.h"

#include "platform/util/Random.h"

#include <cmath>

using namespace pintura;

namespace {

constexpr int kLado = 256;

// --- Ground painters ---

// Mottled ground between two colours with fine speckles.
Lienzo suelo(vec3 a, vec3 b, uint32_t semilla, float motas = 0.08f) {
    Lienzo l(kLado, kLado);
    l.Rellenar([&](vec2 uv, int x, int y) {
        float n = fbm(uv, 3, 5, semilla);
        float m = fbm(uv, 12, 2, semilla + 1);
        vec3 c = mezclar(a, b, paso(0.3f, 0.7f, n)) * (0.92f + 0.16f * m);
        c *= 1.0f + motas * (ruido::azar(x, y, semilla + 2) - 0.5f);
        return opaco(c);
    });
    return l;
}

// Grass seen from above: a mottled carpet with short strokes of darker and lighter blades.
Lienzo pastoDeSuelo(vec3 base, vec3 claro, uint32_t semilla) {
    Lienzo l = suelo(base * 0.9f, base * 1.08f, semilla, 0.06f);
    Random r(semilla + 10);
    for (int i = 0; i < 2600; ++i) {
        vec2 p(r.value() * kLado, r.value() * kLado);
        float ang = r.range(0.0f, 2.0f * math::kPi);
        float largo = r.range(3.0f, 7.0f);
        vec3 c = r.value() < 0.5f ? base * 0.72f : claro * r.range(0.95f, 1.1f);
        l.Linea(p, p + vec2(std::cos(ang), std::sin(ang)) * largo, 1.8f, 0.8f, vec4(c, 0.55f));
    }
    return l;
}

// Rock: strata and blotches broken by a few wandering cracks (ridged noise), not paving stones.
Lienzo roca(vec3 base, vec3 grieta, uint32_t semilla, vec3 relleno = vec3(-1.0f)) {
    Lienzo l(kLado, kLado);
    l.Rellenar([&](vec2 uv, int x, int y) {
        float n = fbm(uv, 4, 5, semilla);
        float m = fbm(uv, 2, 3, semilla + 1);
        vec2 w(fbm(uv, 3, 3, semilla + 2), fbm(uv + vec2(0.37f), 3, 3, semilla + 3));
        float estrato = 0.5f + 0.5f * std::sin((uv.y * 6.0f + 1.2f * (w.x - 0.5f) * 2.0f) * 2.0f * math::kPi);
        vec3 col = base * (0.8f + 0.3f * n + 0.12f * (m - 0.5f) + 0.08f * estrato);
        // Two sets of cracks: long ones where a low-frequency noise crosses its middle, hairlines from a finer one.
        auto linea = [&](int escala, uint32_t s0, float desvio) {
            vec2 q = (uv + (w - 0.5f) * desvio) * static_cast<float>(escala);
            float g = ruido::gradiente(q, escala, s0) + 0.25f * (ruido::gradiente(q * 2.0f, escala * 2, s0 + 1) - 0.5f);
            return 1.0f - std::abs(g * 2.0f - 1.0f);
        };
        float r1 = linea(3, semilla + 4, 0.2f);
        float r2 = linea(7, semilla + 6, 0.1f);
        float g1 = paso(0.955f, 0.99f, r1);
        float g2 = paso(0.965f, 0.995f, r2) * paso(0.45f, 0.6f, m);
        vec3 fondo = relleno.x >= 0.0f ? relleno : grieta;
        col = mezclar(col, fondo, g1 * 0.75f);
        col = mezclar(col, grieta, g2 * 0.45f);
        // Lit edges just beside the cracks give them depth.
        col *= 1.0f + 0.08f * paso(0.9f, 0.95f, r1) * (1.0f - g1);
        col *= 1.0f + 0.06f * (ruido::azar(x, y, semilla + 6) - 0.5f);
        return opaco(col);
    });
    return l;
}

// Sand: wind ripples that wander a little.
Lienzo arena(vec3 base, uint32_t semilla, float ondas = 1.0f) {
    Lienzo l(kLado, kLado);
    l.Rellenar([&](vec2 uv, int x, int y) {
        float w = fbm(uv, 3, 3, semilla);
        float onda = 0.5f + 0.5f * std::sin((uv.y * 14.0f + uv.x * 2.0f + 2.5f * w) * 2.0f * math::kPi);
        float n = fbm(uv, 4, 4, semilla + 1);
        vec3 c = base * (0.9f + 0.12f * n + 0.07f * ondas * (onda - 0.5f));
        c *= 1.0f + 0.07f * (ruido::azar(x, y, semilla + 2) - 0.5f);
        return opaco(c);
    });
    return l;
}

// Dried mud: large uneven plates parted by thin cracks of varying width, each plate a little curled (lighter
// at its rim) and mottled.
Lienzo barroSeco(vec3 base, uint32_t semilla) {
    Lienzo l(kLado, kLado);
    l.Rellenar([&](vec2 uv, int x, int y) {
        vec2 w(fbm(uv, 4, 2, semilla), fbm(uv + vec2(0.3f), 4, 2, semilla + 1));
        ruido::Celda c = celdas(uv + (w - 0.5f) * 0.08f, 5, semilla + 2);
        float placa = ruido::azar(c.id, semilla + 3);
        float n = fbm(uv, 6, 4, semilla + 4);
        float ancho = 0.012f + 0.022f * fbm(uv, 8, 2, semilla + 5);
        float borde = c.f2 - c.f1;
        vec3 col =
            base * (0.93f + 0.08f * placa + 0.14f * (n - 0.5f)) * (1.0f + 0.05f * (1.0f - paso(0.0f, 0.12f, borde)));
        col = mezclar(base * 0.55f, col, paso(ancho * 0.5f, ancho, borde));
        col *= 1.0f + 0.05f * (ruido::azar(x, y, semilla + 6) - 0.5f);
        return opaco(col);
    });
    return l;
}

// Gravel and pebbles over a ground colour.
Lienzo grava(vec3 fondo, vec3 piedra, uint32_t semilla, int cuantas = 700) {
    Lienzo l = suelo(fondo * 0.92f, fondo * 1.05f, semilla, 0.1f);
    Random r(semilla + 20);
    for (int i = 0; i < cuantas; ++i) {
        vec2 p(r.value() * kLado, r.value() * kLado);
        float rad = r.range(1.0f, 3.2f);
        // Pebbles half sunk in the ground: close to its colour, with a soft shadow and a lit top.
        vec3 c = mezclar(fondo, piedra * r.range(0.8f, 1.1f), r.range(0.45f, 0.75f));
        l.Disco(p + vec2(0.8f, 1.0f), rad, vec4(fondo * 0.7f, 0.35f), 1.5f);
        l.Disco(p, rad, vec4(c, 0.9f), 1.2f);
        l.Disco(p - vec2(rad * 0.3f), rad * 0.45f, vec4(c * 1.1f, 0.4f), 1.0f);
    }
    return l;
}

// Snow: soft undulations with blue shadows and sparse sparkle.
Lienzo nieve(vec3 base, uint32_t semilla, float viento = 0.0f) {
    Lienzo l(kLado, kLado);
    l.Rellenar([&](vec2 uv, int x, int y) {
        float n = fbm(uv, 3, 5, semilla);
        float v = fbm(uv, 2, 14, 3, semilla + 1);
        vec3 sombra = base * vec3(0.82f, 0.88f, 0.98f);
        vec3 c = mezclar(sombra, base, paso(0.25f, 0.75f, n + viento * (v - 0.5f)));
        if (ruido::azar(x, y, semilla + 2) > 0.996f) c = vec3(1.0f);
        return opaco(c);
    });
    return l;
}

// Grey dust pocked with small craters (a light rim, a shaded bowl).
Lienzo crateres(vec3 base, uint32_t semilla) {
    Lienzo l = suelo(base * 0.92f, base * 1.06f, semilla, 0.12f);
    Random r(semilla + 30);
    for (int i = 0; i < 70; ++i) {
        vec2 p(r.value() * kLado, r.value() * kLado);
        float rad = r.range(3.0f, 14.0f);
        l.Disco(p, rad * 1.15f, vec4(base * 1.18f, 0.5f), rad * 0.3f);
        l.Disco(p + vec2(rad * 0.12f), rad * 0.85f, vec4(base * 0.72f, 0.7f), rad * 0.35f);
    }
    return l;
}

// Cracks of ice and pale blue plates (the frozen river's banks).
Lienzo hieloDeOrilla(vec3 base, uint32_t semilla) {
    Lienzo l(kLado, kLado);
    l.Rellenar([&](vec2 uv, int, int) {
        vec2 w(fbm(uv, 3, 2, semilla + 3), fbm(uv + vec2(0.4f), 3, 2, semilla + 4));
        ruido::Celda c = celdas(uv + (w - 0.5f) * 0.15f, 3, semilla);
        float n = fbm(uv, 3, 4, semilla + 1);
        // Only some of the cell borders crack, and not along their whole length.
        float visible = paso(0.45f, 0.6f, fbm(uv, 6, 3, semilla + 5));
        float g = (1.0f - paso(0.0f, 0.018f, c.f2 - c.f1)) * visible;
        vec3 col = base * (0.9f + 0.15f * n + 0.04f * ruido::azar(c.id, semilla + 2));
        return opaco(mezclar(col, vec3(0.95f, 0.98f, 1.0f), g * 0.55f));
    });
    return l;
}

// A layer with dark char specks and blotches (the burnt land).
Lienzo quemado(vec3 base, uint32_t semilla) {
    Lienzo l = suelo(base * 0.85f, base * 1.1f, semilla, 0.12f);
    l.Multiplicar([&](vec2 uv, int, int) {
        float n = fbm(uv, 6, 3, semilla + 5);
        return 1.0f - 0.45f * paso(0.62f, 0.72f, n);
    });
    return l;
}

// --- Sky panoramas ---

constexpr int kCieloAncho = 512;
constexpr int kCieloAlto = 256;

struct Nubes {
    float cobertura = 0.5f; // 0 clear sky, 1 overcast
    float suavidad = 0.12f; // width of the cloud edge in noise units
    vec3 luz{1.0f};         // lit tops
    vec3 sombra{0.7f};      // thick bases
    float alpha = 1.0f;     // opacity of full cover
    float escala = 1.0f;    // cloud size: larger is bigger clouds
    vec2 estirar{1.0f};     // stretch of the cloud field (streaks along the wind)
    uint32_t semilla = 1;
};

// Clouds on a flat layer overhead seen in perspective: each pixel's direction meets the layer at a point
// whose noise gives the cloud density, so clouds shrink and crowd toward the horizon, where they melt into
// the haze. The panorama wraps because the point is a continuous function of the direction.
Lienzo cielo(const Nubes& n) {
    Lienzo l(kCieloAncho, kCieloAlto, vec4(n.luz, 0.0f));
    l.Rellenar([&](vec2 uv, int, int y) {
        float elev = (0.5f - (static_cast<float>(y) + 0.5f) / kCieloAlto) * math::kPi; // +pi/2 at the top row
        if (elev <= 0.0f) return vec4(n.luz, 0.0f);
        float phi = uv.x * 2.0f * math::kPi;
        float d = 1.0f / std::max(std::tan(elev), 0.05f); // distance to the layer point, in layer heights
        vec2 q = vec2(std::cos(phi), std::sin(phi)) * d * 1.6f / n.escala;
        q = vec2(q.x * n.estirar.x, q.y * n.estirar.y) + vec2(100.0f);
        // Far away the layer is seen at a grazing angle: drop the fine octaves there.
        int octavas = std::clamp(6 - static_cast<int>(1.5f * std::log2(1.0f + d)), 2, 6);
        float dens = ruido::fbm(q, 4096, octavas, n.semilla);
        float umbral = 1.0f - n.cobertura;
        float c = paso(umbral - n.suavidad, umbral + n.suavidad, dens * 1.25f - 0.12f);
        float espesor = paso(umbral, umbral + 0.35f, dens * 1.25f - 0.12f);
        vec3 col = mezclar(n.luz, n.sombra, espesor * 0.8f);
        float fundido = paso(0.12f, 0.45f, elev); // clouds melt into the horizon haze before they alias
        return vec4(col, c * n.alpha * fundido);
    });
    return l;
}

// The moon's night: the faint band of the galaxy and a few glowing clouds of dust. The stars themselves are
// the sky shader's own (sharp at any resolution, where a texture's would blur into squares).
Lienzo galaxia(uint32_t semilla) {
    Lienzo l(kCieloAncho, kCieloAlto, vec4(1.0f, 1.0f, 1.0f, 0.0f));
    l.Rellenar([&](vec2 uv, int, int) {
        float banda = std::sin((uv.x * 2.0f + 0.25f) * math::kPi) * 0.22f + 0.32f;
        float d = std::abs(uv.y - banda);
        float n = fbm(uv, 8, 4, 5, semilla);
        float polvo = paso(0.55f, 0.75f, fbm(uv, 6, 3, 3, semilla + 1));
        float a = std::exp(-d * d / 0.006f) * (0.06f + 0.22f * n) * (1.0f - 0.6f * polvo);
        vec3 c = mezclar(vec3(0.78f, 0.84f, 1.0f), vec3(1.0f, 0.9f, 0.82f), n);
        return vec4(c, a);
    });
    return l;
}

} // namespace

void arte::Terrenos(Paquete& p) {
    // Valley: meadow grass, grey rock, lush patches, sandy river banks, drier grass.
    p.Textura("Texturas/Terreno/valle_pasto", pastoDeSuelo(vec3(0.34f, 0.48f, 0.20f), vec3(0.46f, 0.60f, 0.26f), 201));
    p.Textura("Texturas/Terreno/valle_roca", roca(tono(Tono::Roca), tono(Tono::RocaOscura) * 0.7f, 202));
    p.Textura("Texturas/Terreno/valle_pasto_claro",
              pastoDeSuelo(vec3(0.43f, 0.58f, 0.24f), vec3(0.58f, 0.70f, 0.32f), 203));
    p.Textura("Texturas/Terreno/valle_orilla", grava(vec3(0.50f, 0.45f, 0.34f), tono(Tono::PiedraRio), 204, 300));
    p.Textura("Texturas/Terreno/valle_pasto_seco",
              pastoDeSuelo(vec3(0.46f, 0.48f, 0.25f), vec3(0.60f, 0.58f, 0.34f), 205));

    // Desert: dune sand, layered sandstone, pale fine sand, dried mud along the old river, gravel.
    p.Textura("Texturas/Terreno/desierto_arena", arena(vec3(0.85f, 0.71f, 0.49f), 211));
    p.Textura("Texturas/Terreno/desierto_roca", roca(vec3(0.72f, 0.52f, 0.36f), vec3(0.45f, 0.31f, 0.22f), 212));
    p.Textura("Texturas/Terreno/desierto_arena_clara", arena(vec3(0.92f, 0.82f, 0.62f), 213, 0.5f));
    p.Textura("Texturas/Terreno/desierto_barro", barroSeco(vec3(0.64f, 0.50f, 0.36f), 214));
    p.Textura("Texturas/Terreno/desierto_grava", grava(vec3(0.72f, 0.56f, 0.40f), vec3(0.58f, 0.44f, 0.33f), 215, 500));

    // Arctic: snow, dark rock with snow in its cracks, packed snow, bank ice, wind-swept snow.
    p.Textura("Texturas/Terreno/artico_nieve", nieve(vec3(0.92f, 0.95f, 0.99f), 221));
    p.Textura("Texturas/Terreno/artico_roca",
              roca(vec3(0.42f, 0.44f, 0.47f), vec3(0.25f, 0.26f, 0.28f), 222, vec3(0.9f, 0.93f, 0.97f)));
    p.Textura("Texturas/Terreno/artico_nieve_dura", nieve(vec3(0.80f, 0.87f, 0.94f), 223, 0.8f));
    p.Textura("Texturas/Terreno/artico_hielo", hieloDeOrilla(vec3(0.70f, 0.84f, 0.93f), 224));
    p.Textura("Texturas/Terreno/artico_ventisca", grava(vec3(0.84f, 0.86f, 0.89f), vec3(0.48f, 0.49f, 0.5f), 225, 260));

    // Burnt land: scorched earth, charred rock, dead grass, dark mud, ash.
    p.Textura("Texturas/Terreno/quemada_tierra", quemado(vec3(0.33f, 0.26f, 0.20f), 231));
    p.Textura("Texturas/Terreno/quemada_roca", roca(vec3(0.27f, 0.25f, 0.24f), vec3(0.1f, 0.09f, 0.09f), 232));
    p.Textura("Texturas/Terreno/quemada_pasto",
              pastoDeSuelo(vec3(0.46f, 0.39f, 0.24f), vec3(0.60f, 0.50f, 0.30f), 233));
    p.Textura("Texturas/Terreno/quemada_barro", suelo(vec3(0.22f, 0.18f, 0.14f), vec3(0.30f, 0.24f, 0.18f), 234));
    p.Textura("Texturas/Terreno/quemada_ceniza", quemado(vec3(0.47f, 0.45f, 0.43f), 235));

    // Moon: regolith, dark rock, lighter dust, the fine dark dust of an old rille, small craters.
    p.Textura("Texturas/Terreno/luna_regolito",
              suelo(vec3(0.47f, 0.47f, 0.47f), vec3(0.55f, 0.55f, 0.54f), 241, 0.14f));
    p.Textura("Texturas/Terreno/luna_roca", roca(vec3(0.36f, 0.36f, 0.37f), vec3(0.18f, 0.18f, 0.19f), 242));
    p.Textura("Texturas/Terreno/luna_polvo_claro",
              suelo(vec3(0.60f, 0.60f, 0.59f), vec3(0.68f, 0.68f, 0.67f), 243, 0.1f));
    p.Textura("Texturas/Terreno/luna_polvo_oscuro",
              suelo(vec3(0.33f, 0.33f, 0.34f), vec3(0.39f, 0.39f, 0.40f), 244, 0.1f));
    p.Textura("Texturas/Terreno/luna_crateres", crateres(vec3(0.52f, 0.52f, 0.52f), 245));

    // Skies: fair-weather clouds, desert haze streaks, a snow storm's overcast, smoke at dusk, the galaxy.
    Nubes valle;
    valle.cobertura = 0.45f;
    valle.sombra = vec3(0.70f, 0.75f, 0.84f);
    valle.semilla = 251;
    p.Textura("Texturas/Cielo/nubes", cielo(valle));
    Nubes desierto;
    desierto.cobertura = 0.3f;
    desierto.suavidad = 0.2f;
    desierto.luz = vec3(1.0f, 0.97f, 0.9f);
    desierto.sombra = vec3(0.92f, 0.86f, 0.76f);
    desierto.alpha = 0.5f;
    desierto.escala = 1.5f;
    desierto.estirar = vec2(0.5f, 1.0f);
    desierto.semilla = 252;
    p.Textura("Texturas/Cielo/calima", cielo(desierto));
    Nubes artico;
    artico.cobertura = 0.88f;
    artico.suavidad = 0.3f;
    artico.escala = 2.0f;
    artico.luz = vec3(0.86f, 0.88f, 0.92f);
    artico.sombra = vec3(0.55f, 0.58f, 0.63f);
    artico.alpha = 0.95f;
    artico.semilla = 253;
    p.Textura("Texturas/Cielo/tormenta", cielo(artico));
    Nubes quemada;
    quemada.cobertura = 0.6f;
    quemada.suavidad = 0.22f;
    quemada.luz = vec3(0.95f, 0.6f, 0.36f);
    quemada.sombra = vec3(0.25f, 0.2f, 0.2f);
    quemada.alpha = 0.85f;
    quemada.escala = 1.4f;
    quemada.estirar = vec2(0.65f, 1.0f);
    quemada.semilla = 254;
    p.Textura("Texturas/Cielo/humo", cielo(quemada));
    p.Textura("Texturas/Cielo/galaxia", galaxia(255));
}
