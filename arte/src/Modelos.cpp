// The world's props: rocks, boulders, mossy rocks, pebbles, bushes, ferns, stumps, a fallen log and roots.
// Each is sized so that the world builder's scales give the obstacle radius and height the generator
// reserved for it (the rock's 1.1 x scale spans about 1.4 x scale metres, the pebbles' 7 x scale a hand's
// width), stands with its base a little below y = 0 and has its material "Materiales/Modelos/" + name.
#include "Arte.h"
#include "Mat.h"
#include "Paquete.h"
#include "Ruido.h"

#include "platform/util/Random.h"

#include <cmath>

namespace {

void escribir(Paquete& p, const std::string& nombre, const Forma& f, uint32_t semilla, const OrderedJson& material,
              float variacion = 0.6f) {
    Escena e;
    int m = e.AgregarMaterial({"Materiales/Modelos/" + nombre, vec4(1.0f), 0.0f, 0.85f});
    int n = e.AgregarNodo(nombre);
    e.Nodos[static_cast<size_t>(n)].Primitivas.push_back({aplanar(f, semilla, variacion), m});
    p.Modelo("Modelos/" + nombre, e);
    p.Material("Materiales/Modelos/" + nombre, material);
}

vec3 direccion(Random& r) {
    vec3 d = r.onUnitSphere();
    return d;
}

// A chiselled stone: a lumpy sphere of size `tam` cut by a few random planes into facets, its base flattened
// and sunk `hundido` below the ground.
Forma piedra(uint32_t semilla, vec3 tam, int cortes, float hundido, Tono t, int divisiones = 1) {
    Random r(semilla);
    Forma f = Forma::Icosfera(divisiones, t);
    f.Abollar(0.16f, 1.6f, semilla);
    for (int i = 0; i < cortes; ++i) {
        vec3 n = direccion(r);
        n.y = std::abs(n.y) * 0.8f; // cut the sides and top, not the base
        n = glm::normalize(n);
        f.Cortar(n * r.range(0.7f, 0.88f), n);
    }
    f.Escalar(tam * 0.5f);
    f.Cortar({0.0f, -tam.y * 0.25f, 0.0f}, {0.0f, -1.0f, 0.0f});
    f.Mover({0.0f, tam.y * 0.25f - hundido, 0.0f});
    return f;
}

Forma roca(uint32_t semilla, vec3 tam, int cortes) {
    Forma f = piedra(semilla, tam, cortes, 0.08f * tam.y, Tono::Roca);
    // Darker faces underneath and at the sides, lighter tops.
    f.PintarSi([](vec3 n, vec3) { return n.y < -0.2f; }, Tono::RocaOscura);
    f.PintarSi([](vec3 n, vec3) { return n.y > 0.75f; }, Tono::RocaClara);
    return f;
}

Forma musgosa(uint32_t semilla, vec3 tam, int cortes, float musgo) {
    Forma f = roca(semilla, tam, cortes);
    f.PintarSi([&](vec3 n, vec3 c) { return n.y > musgo + 0.15f * (ruido::valor3(c * 4.0f, semilla) - 0.5f); },
               Tono::Musgo);
    f.PintarSi(
        [&](vec3 n, vec3 c) {
            return n.y > musgo - 0.2f && n.y <= musgo && ruido::valor3(c * 5.0f, semilla + 1) > 0.45f;
        },
        Tono::MusgoOscuro);
    return f;
}

// A few flat river pebbles lying together.
Forma guijarros(uint32_t semilla) {
    Random r(semilla);
    Forma f;
    const Tono tonos[3] = {Tono::PiedraRio, Tono::PiedraRioOscura, Tono::RocaClara};
    for (int i = 0; i < 4; ++i) {
        float ancho = r.range(0.035f, 0.06f);
        vec3 tam(ancho, ancho * r.range(0.35f, 0.5f), ancho * r.range(0.7f, 0.95f));
        Forma g = piedra(semilla + 7 * static_cast<uint32_t>(i), tam, 3, tam.y * 0.15f, tonos[i % 3], 1);
        g.Girar(math::euler(0.0f, r.range(0.0f, 360.0f), 0.0f));
        float a = static_cast<float>(i) * 2.1f;
        g.Mover(i == 0 ? vec3(0.0f) : vec3(std::cos(a), 0.0f, std::sin(a)) * r.range(0.04f, 0.06f));
        f.Unir(g);
    }
    return f;
}

// A round bush of overlapping leafy lumps; `divisiones` 0 makes the far stand-in.
Forma arbusto(uint32_t semilla, int divisiones = 1) {
    Random r(semilla);
    Forma f;
    const Tono tonos[3] = {Tono::Hoja, Tono::HojaOscura, Tono::HojaClara};
    for (int i = 0; i < 7; ++i) {
        float a = static_cast<float>(i) * 2.4f;
        float d = i == 0 ? 0.0f : r.range(0.09f, 0.15f);
        float rad = i == 0 ? 0.16f : r.range(0.09f, 0.13f);
        Forma b = Forma::Icosfera(divisiones, tonos[i % 3]);
        b.Abollar(0.18f, 2.2f, semilla + static_cast<uint32_t>(i));
        b.Escalar(vec3(rad, rad * 0.85f, rad));
        b.Mover({std::cos(a) * d, rad * 0.75f + (i == 0 ? 0.05f : r.range(0.0f, 0.06f)), std::sin(a) * d});
        b.PintarSi([](vec3 n, vec3) { return n.y > 0.8f; }, Tono::HojaClara);
        b.PintarSi([](vec3 n, vec3) { return n.y < -0.3f; }, Tono::HojaOscura);
        f.Unir(b);
    }
    f.Cortar({0.0f, -0.02f, 0.0f}, {0.0f, -1.0f, 0.0f});
    return f;
}

// A fern: fronds that rise from the middle, arch outward and droop, each a stem with `tramos` pairs of
// leaflets (fewer for the far stand-in).
Forma helecho(uint32_t semilla, int tramos = 8) {
    Random r(semilla);
    Forma f;
    const int frondas = 9;
    for (int k = 0; k < frondas; ++k) {
        float giro = static_cast<float>(k) * 360.0f / frondas + r.range(-12.0f, 12.0f);
        float largo = r.range(0.38f, 0.5f);
        float alza = r.range(0.22f, 0.32f);
        quat q = math::euler(0.0f, giro, 0.0f);
        auto punto = [&](float t) {
            // Forward along +z in the frond's frame, rising then falling.
            float z = largo * t;
            float y = alza * std::sin(t * math::kPi * 0.85f) - 0.02f; // rooted just below the ground
            return q * vec3(0.0f, y, z);
        };
        vec3 lado = q * vec3(1.0f, 0.0f, 0.0f);
        for (int i = 0; i < tramos; ++i) {
            float t0 = static_cast<float>(i) / tramos, t1 = static_cast<float>(i + 1) / tramos;
            vec3 a = punto(t0), b = punto(t1);
            float ancho = 0.09f * std::sin((t0 * 0.85f + 0.15f) * math::kPi);
            Tono t = t0 > 0.6f ? Tono::HelechoClaro : Tono::Helecho;
            vec3 caida(0.0f, -0.025f, 0.0f);
            for (float s : {-1.0f, 1.0f}) {
                uint32_t ia = f.Vertice(a), ib = f.Vertice(b);
                uint32_t ic = f.Vertice((a + b) * 0.5f + lado * (s * ancho) + caida + (b - a) * 0.6f);
                f.TrianguloHacia(ia, ib, ic, {0.0f, 1.0f, 0.0f}, t);
            }
        }
    }
    f.DobleCara();
    return f;
}

// A cut stump: a flared trunk with root buttresses; `roto` leaves a splintered top instead of a clean cut.
Forma tocon(uint32_t semilla, bool roto) {
    Random r(semilla);
    float alto = roto ? 0.75f : 0.5f;
    Forma f = Forma::Torno({{0.36f, -0.08f}, {0.31f, 0.02f}, {0.27f, 0.12f}, {0.25f, alto * 0.6f}, {0.24f, alto}}, 9,
                           Tono::Corteza, r.range(0.0f, 40.0f));
    f.Abollar(0.025f, 6.0f, semilla);
    // The cut face: light wood, tilted a little.
    f.Cortar({0.0f, alto - 0.03f, 0.0f}, glm::normalize(vec3(0.12f, 1.0f, 0.05f)));
    f.PintarSi([](vec3 n, vec3) { return n.y > 0.9f; }, roto ? Tono::MaderaOscura : Tono::Madera);
    f.PintarSi([](vec3 n, vec3) { return n.y < 0.2f && n.y > -0.5f; }, Tono::Corteza);
    // Root buttresses: thick where they leave the trunk, diving into the ground within half a metre.
    for (int i = 0; i < 5; ++i) {
        float a = (static_cast<float>(i) * 72.0f + r.range(-15.0f, 15.0f)) * math::kDeg2Rad;
        vec3 d(std::cos(a), 0.0f, std::sin(a));
        float l = r.range(0.42f, 0.55f);
        vec3 medio = d * (0.2f + 0.45f * (l - 0.2f)) + vec3(0.0f, 0.08f, 0.0f);
        f.Unir(
            Forma::Tubo(d * 0.12f + vec3(0, 0.24f, 0), medio, 0.13f, 0.085f, 6, Tono::Corteza, r.range(0.0f, 60.0f)));
        f.Unir(Forma::Tubo(medio, d * l + vec3(0, -0.08f, 0), 0.085f, 0.03f, 6, Tono::Corteza, r.range(0.0f, 60.0f)));
    }
    if (roto) {
        for (int i = 0; i < 6; ++i) {
            float a = (static_cast<float>(i) * 60.0f + r.range(-20.0f, 20.0f)) * math::kDeg2Rad;
            vec3 base = vec3(std::cos(a), 0.0f, std::sin(a)) * 0.16f + vec3(0.0f, alto - 0.05f, 0.0f);
            vec3 punta = base + vec3(std::cos(a) * 0.04f, r.range(0.12f, 0.32f), std::sin(a) * 0.04f);
            f.Unir(Forma::Tubo(base, punta, 0.07f, 0.005f, 4, i % 2 ? Tono::MaderaOscura : Tono::Corteza,
                               r.range(0.0f, 90.0f)));
        }
    }
    return f;
}

// A fallen log along x with a broken branch, light cut ends and moss along its back.
Forma tronco(uint32_t semilla) {
    Random r(semilla);
    Forma f = Forma::Tubo({-1.55f, 0.24f, 0.0f}, {1.55f, 0.22f, 0.0f}, 0.27f, 0.21f, 8, Tono::Corteza, 11.0f);
    f.Abollar(0.03f, 3.0f, semilla);
    f.PintarSi([](vec3 n, vec3) { return std::abs(n.x) > 0.9f; }, Tono::Madera);
    f.PintarSi([&](vec3 n, vec3 c) { return n.y > 0.7f && ruido::valor3(c * 2.5f, semilla) > 0.42f; }, Tono::Musgo);
    f.Unir(Forma::Tubo({0.4f, 0.35f, 0.12f}, {0.75f, 0.62f, 0.42f}, 0.08f, 0.04f, 5, Tono::Corteza));
    f.Unir(Forma::Tubo({-0.7f, 0.3f, -0.15f}, {-0.95f, 0.12f, -0.55f}, 0.07f, 0.03f, 5, Tono::CortezaOscura));
    return f;
}

// Exposed roots spreading from a low knot and diving into the ground; `lejos` makes the far stand-in, with
// three-sided roots.
Forma raices(uint32_t semilla, bool lejos = false) {
    Random r(semilla);
    const int grueso = lejos ? 3 : 6, fino = lejos ? 3 : 5, hilo = lejos ? 3 : 4;
    Forma f = Forma::Torno({{0.3f, -0.1f}, {0.27f, 0.1f}, {0.15f, 0.2f}, {0.0f, 0.22f}}, lejos ? 5 : 8, Tono::Raiz);
    for (int i = 0; i < 6; ++i) {
        float a = (static_cast<float>(i) * 60.0f + r.range(-18.0f, 18.0f)) * math::kDeg2Rad;
        vec3 d(std::cos(a), 0.0f, std::sin(a));
        vec3 lado(-d.z, 0.0f, d.x);
        // Each root arches out of the ground and back in, with a thinner rootlet branching off.
        vec3 p0 = d * 0.18f + vec3(0, 0.12f, 0);
        vec3 p1 = d * 0.38f + lado * r.range(-0.08f, 0.08f) + vec3(0, 0.1f, 0);
        vec3 p2 = d * 0.58f + lado * r.range(-0.1f, 0.1f) + vec3(0, 0.04f, 0);
        vec3 p3 = d * r.range(0.72f, 0.8f) + lado * r.range(-0.08f, 0.08f) + vec3(0, -0.1f, 0);
        Tono t = i % 2 ? Tono::Raiz : Tono::Corteza;
        f.Unir(Forma::Tubo(p0, p1, 0.11f, 0.085f, grueso, t));
        f.Unir(Forma::Tubo(p1, p2, 0.085f, 0.055f, grueso, t));
        f.Unir(Forma::Tubo(p2, p3, 0.055f, 0.02f, fino, t));
        vec3 q = p1 + lado * (i % 2 ? 0.22f : -0.22f) + d * 0.08f + vec3(0, -0.1f, 0);
        f.Unir(Forma::Tubo(p1, q, 0.04f, 0.012f, hilo, t));
    }
    f.Abollar(0.01f, 8.0f, semilla);
    return f;
}

} // namespace

void arte::Modelos(Paquete& p) {
    OrderedJson piedraMate = mat::paleta(0.0f, 0.14f);
    OrderedJson plantaMate = mat::paleta(0.0f, 0.18f);
    OrderedJson maderaMate = mat::paleta(0.0f, 0.08f);

    escribir(p, "roca", roca(301, {1.35f, 0.95f, 1.15f}, 6), 301, piedraMate);
    escribir(p, "penasco", roca(302, {1.9f, 1.3f, 1.6f}, 8), 302, piedraMate);
    escribir(p, "roca_musgo", musgosa(303, {1.4f, 1.0f, 1.2f}, 6, 0.55f), 303, piedraMate);
    {
        // Two stones grown together, flatter and mossier.
        Forma f = musgosa(304, {1.2f, 0.75f, 1.0f}, 5, 0.45f);
        Forma g = musgosa(305, {0.8f, 0.6f, 0.75f}, 4, 0.45f);
        g.Mover({0.55f, 0.0f, 0.25f});
        f.Unir(g);
        escribir(p, "roca_musgo2", f, 304, piedraMate);
    }
    escribir(p, "piedra", guijarros(306), 306, mat::paleta(0.0f, 0.3f));
    escribir(p, "arbusto", arbusto(307), 307, plantaMate);
    escribir(p, "helecho", helecho(308), 308, plantaMate, 0.4f);
    escribir(p, "tocon", tocon(309, false), 309, maderaMate);
    escribir(p, "tocon2", tocon(310, true), 310, maderaMate);
    escribir(p, "tronco", tronco(311), 311, maderaMate);
    escribir(p, "raices", raices(312), 312, maderaMate);
    // Coarser stand-ins of the small plants, drawn from a few tens of metres away: same lumps, fronds and
    // roots from the same draws, with fewer faces.
    escribir(p, "arbusto_lejos", arbusto(307, 0), 307, plantaMate);
    escribir(p, "helecho_lejos", helecho(308, 3), 308, plantaMate, 0.4f);
    escribir(p, "raices_lejos", raices(312, true), 312, maderaMate);
}
