// Generation of one world: the height grid, then the fixed list, the seven random passes and the
// vehicle points, in an order of random draws that clients and server share.
//
// Sections: River and grid · Fixed list · Random passes · Vehicle points · Copies
#include "native/Morvena.h"

#include "native/Morvena_local.h"

using namespace morvena_interno;

namespace morvena_interno {
float (*volatile const Seno)(float) = sinf;
float (*volatile const Coseno)(float) = cosf;
} // namespace morvena_interno

namespace {

// Constants whose last bit matters; their exact patterns are part of what every client must share.
constexpr float OrillaRio = -0.70000005f; // highest ground within 9 m of the river
constexpr float EscalaRoca = 1.3000001f;
constexpr float EscalaSuelo = 0.40000004f;
static_assert(std::bit_cast<uint32_t>(OrillaRio) == 0xBF333334u);
static_assert(std::bit_cast<uint32_t>(EscalaRoca) == 0x3FA66667u);
static_assert(std::bit_cast<uint32_t>(EscalaSuelo) == 0x3ECCCCCEu);
static_assert(std::bit_cast<uint32_t>(Morvena::Agua) == 0xBF99999Au);
static_assert(sizeof(Morvena::Obj) == 28, "the object record is seven 4-byte fields");

constexpr size_t Muestras = static_cast<size_t>(Morvena::N) * Morvena::N;

// Grid coordinate of sample index j (or i): (j/256 − 0.5) × 400, exact in float.
float Coordenada(int32_t j) {
    return (static_cast<float>(j) / 256.0f - 0.5f) * 400.0f;
}

} // namespace

Morvena::Morvena() : alturas(Muestras, 0.0f) {
    objetos.reserve(512);
}

void Morvena::Iniciar(int32_t s) {
    if (construido && s == semilla) return;
    LlenarAlturas(s);
    objetos.clear();
    ColocarFijos();
    ColocarAlAzar(s);
    ColocarVehiculos();
    semilla = s;
    construido = true;
}

// --- River and grid ---

float Morvena::RioX(float z) {
    return 16.0f * Seno(0.018f * z + 0.7f) - 58.0f + 9.0f * Seno(0.041f * z + 2.1f);
}

void Morvena::LlenarAlturas(int32_t s) {
    const int32_t semillaFina = static_cast<int32_t>(static_cast<uint32_t>(s) + 99u);
    for (int32_t i = 0; i < N; ++i) {
        const float z = Coordenada(i);
        const float rio = RioX(z); // the river line depends on z only
        float* fila = alturas.data() + static_cast<size_t>(i) * N;
        for (int32_t j = 0; j < N; ++j) {
            const float x = Coordenada(j);
            const float l = Ruido(s, 5, 0.011f * x, 0.011f * z);
            const float f = Ruido(semillaFina, 5, 0.05f * x, 0.05f * z);
            float h = 24.0f * l - 9.0f + 1.6f * (f - 0.5f);

            // Flat centre of 20 m, relief fading in over the next 32 m.
            const float r = sqrtf(x * x + z * z);
            h = h * Suave(Recortar01((r - 20.0f) * 0.03125f));

            // Rim rising beyond the playable radius.
            if (r > 135.0f) h += (r - 135.0f) * 0.75f;

            // Within 9 m of the river the ground stays just over the water.
            const float d = fabsf(x - rio);
            const float d9 = d - 9.0f > 0.0f ? d - 9.0f : 0.0f;
            const float orilla = 0.3f * d9 + OrillaRio;
            if (orilla < h) h = orilla;

            // River bed at −2.25 within 3.5 m of the line, blending into the banks by 9 m.
            const float u = Recortar01((d - 3.5f) / 5.5f);
            fila[j] = -2.25f + (h + 2.25f) * Suave(u);
        }
    }
}

float Morvena::Altura(float x, float z) const {
    // NaN coordinates read the first cell rather than an index out of the grid.
    float u = (x / Tam + 0.5f) * 256.0f;
    float v = (z / Tam + 0.5f) * 256.0f;
    if (!(u > 0.0f)) u = 0.0f;
    if (u > 255.999f) u = 255.999f;
    if (!(v > 0.0f)) v = 0.0f;
    if (v > 255.999f) v = 255.999f;
    const int32_t j = static_cast<int32_t>(u);
    const int32_t i = static_cast<int32_t>(v);
    const float fu = u - static_cast<float>(j);
    const float fv = v - static_cast<float>(i);
    const float* g0 = alturas.data() + static_cast<size_t>(i) * N + j;
    const float* g1 = g0 + N;
    const float a = g0[0] + (g0[1] - g0[0]) * fu;
    const float b = g1[0] + (g1[1] - g1[0]) * fu;
    return a + (b - a) * fv;
}

bool Morvena::Libre(float x, float z, float r) const {
    if (fabsf(x - RioX(z)) < r + 9.5f) return false;
    for (const Obj& o : objetos) {
        if (!(o.radio > 0.0f)) continue;
        const float dx = o.x - x;
        const float dz = o.z - z;
        const float m = o.radio + r + 1.0f;
        if (dx * dx + dz * dz < m * m) return false;
    }
    return true;
}

void Morvena::Poner(int32_t tipo, float x, float z, float escala, float giro, float radio, float alto) {
    objetos.push_back(Obj{tipo, x, z, escala, giro, radio, alto});
}

// --- Fixed list ---

// The server names weapon points by their place in this list, so its order never changes.
void Morvena::ColocarFijos() {
    Poner(9, 38.0f, 20.0f, 1.0f, 15.0f, 4.5f, 15.0f);     // tower
    Poner(10, -24.0f, -14.0f, 1.0f, -25.0f, 0.0f, 11.0f); // arch
    Poner(18, -18.56f, -11.46f, 1.0f, 0.0f, 1.6f, 10.0f); // the arch's pillars
    Poner(18, -29.44f, -16.54f, 1.0f, 0.0f, 1.6f, 10.0f);
    Poner(11, 4.0f, -40.0f, 1.0f, 0.0f, 8.0f, 3.0f); // platform
    for (int32_t k = 0; k < 6; ++k) {                // ring of wall panels around the centre
        const float th = static_cast<float>(k) * DosPi / 6.0f + 0.4f;
        Poner(12, 27.0f * Coseno(th), 27.0f * Seno(th), 1.0f, th * -57.29578f, 2.4f, 6.5f);
    }
    Poner(17, 38.0f, 12.5f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(16, 4.0f, -33.5f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(21, 8.0f, 20.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(21, -18.0f, -38.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(22, -6.0f, 16.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(22, 33.0f, 26.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(23, 25.0f, -25.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(23, -15.0f, 40.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(25, -5.0f, -55.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    Poner(24, 0.0f, 0.0f, 0.0f, 0.0f, 1.5f, 0.0f); // teleporters
    Poner(24, 55.0f, 15.0f, 0.0f, 0.0f, 1.5f, 0.0f);
    Poner(24, -30.0f, 30.0f, 1.0f, 0.0f, 1.5f, 0.0f);
    Poner(24, 30.0f, -45.0f, 1.0f, 0.0f, 1.5f, 0.0f);
    Poner(19, -24.0f, -14.0f, 1.0f, 0.0f, 0.5f, 0.0f); // medical kits
    Poner(19, 44.0f, 24.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    Poner(19, -7.0f, -31.0f, 1.0f, 0.0f, 0.5f, 0.0f);
    Poner(19, 13.0f, 9.0f, 1.0f, 0.0f, 0.5f, 0.0f);
}

// --- Random passes ---

// Every draw below is taken in this order whether or not its attempt succeeds, except those after a
// successful placement test; moving one draw moves every later object on every client.
void Morvena::ColocarAlAzar(int32_t s) {
    Azar azar(s);
    float x = 0.0f;
    float z = 0.0f;
    // A direction draw, then a distance draw: ρ = base + ancho × u.
    auto punto = [&](float base, float ancho) {
        const float alfa = azar.U() * DosPi;
        const float rho = base + ancho * azar.U();
        x = rho * Coseno(alfa);
        z = rho * Seno(alfa);
    };

    // Crates.
    for (int32_t intento = 0, puestos = 0; puestos < 20 && intento < 400; ++intento) {
        punto(9.0f, 51.0f);
        const float e = 1.3f + 0.5f * azar.U();
        if (!Libre(x, z, e)) continue;
        const float giro = 90.0f * azar.U();
        Poner(0, x, z, e, giro, 0.8f * e, e);
        ++puestos;
    }

    // Rocks: a boulder, then a rock, then a mossy rock.
    for (int32_t intento = 0, c = 0; c < 46 && intento < 2000; ++intento) {
        punto(28.0f, 104.0f);
        const float w = azar.U();
        int32_t tipo = 2;
        float e = 1.6f + 1.6f * w;
        float factor = 1.0f;
        if (c % 3 != 0) {
            tipo = c % 3 == 1 ? 1 : 13;
            e = 0.9f + EscalaRoca * w;
            factor = 0.7f;
        }
        if (!Libre(x, z, factor * e)) continue;
        const float giro = 360.0f * azar.U();
        Poner(tipo, x, z, e, giro, factor * e, 1.2f * e);
        ++c;
    }

    // Trees, mostly inside the forest patches: a leafy tree, then two pines.
    const int32_t semillaBosque = static_cast<int32_t>(static_cast<uint32_t>(s) + 7u);
    for (int32_t intento = 0, c = 0; c < 110 && intento < 4000; ++intento) {
        punto(46.0f, 92.0f);
        const float bosque = Ruido(semillaBosque, 3, 0.02f * x, 0.02f * z);
        if (bosque < 0.42f && azar.U() < 0.7f) continue;
        const float w = azar.U();
        if (!Libre(x, z, 0.8f)) continue;
        const float e = 0.8f + 0.55f * w;
        const float giro = 360.0f * azar.U();
        Poner(c % 3 == 0 ? 4 : 3, x, z, e, giro, 0.7f * e, 12.0f * e);
        ++c;
    }

    // Bushes: no placement test, only kept off the river.
    for (int32_t intento = 0; intento < 70; ++intento) {
        punto(15.0f, 120.0f);
        if (fabsf(x - RioX(z)) < 9.0f) continue;
        const float e = 0.7f + 0.7f * azar.U();
        const float giro = 360.0f * azar.U();
        Poner(5, x, z, e, giro, 0.0f, 1.0f);
    }

    // River banks: a fern on every iteration, a pebble on every third.
    for (int32_t i = 0; i < 60; ++i) {
        const float zr = -190.0f + 380.0f * azar.U();
        const float lado = azar.U() < 0.5f ? -1.0f : 1.0f;
        const float separacion = 8.5f + 5.5f * azar.U();
        const float e = 0.8f + 0.7f * azar.U();
        const float giro = 360.0f * azar.U();
        const float cx = RioX(zr);
        Poner(7, cx + lado * separacion, zr, e, giro, 0.0f, 1.0f);
        if (i % 3 != 0) continue;
        const float sepPiedra = 5.5f + 2.5f * azar.U();
        const float dz = -3.0f + 6.0f * azar.U();
        const float ePiedra = 0.5f + 0.6f * azar.U();
        const float giroPiedra = 360.0f * azar.U();
        Poner(15, cx + lado * sepPiedra, zr + dz, ePiedra, giroPiedra, 0.0f, 0.5f);
    }

    // Forest floor: a log, then a stump, then roots.
    for (int32_t intento = 0, c = 0; c < 22 && intento < 600; ++intento) {
        punto(35.0f, 95.0f);
        const int32_t tipo = c % 3 == 0 ? 8 : (c % 3 == 1 ? 6 : 14);
        const float r = c % 3 == 0 ? 1.6f : 0.8f;
        if (!Libre(x, z, r)) continue;
        const float e = 0.8f + EscalaSuelo * azar.U();
        const float giro = 360.0f * azar.U();
        Poner(tipo, x, z, e, giro, r, 1.0f);
        ++c;
    }
}

// --- Vehicle points ---

// The first point of a spiral around each anchor that is clear, gentle and inside the play area.
void Morvena::ColocarVehiculos() {
    static constexpr float Anclas[8][2] = {{18.0f, 26.0f}, {-22.0f, 40.0f}, {58.0f, -24.0f},  {-12.0f, -60.0f},
                                           {72.0f, 48.0f}, {30.0f, -95.0f}, {-40.0f, -20.0f}, {90.0f, 0.0f}};
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t k = 0; k < 80; ++k) {
            const float rho = 1.5f * static_cast<float>(k);
            const float angulo = 2.4f * static_cast<float>(k);
            const float x = Anclas[i][0] + rho * Coseno(angulo);
            const float z = Anclas[i][1] + rho * Seno(angulo);
            if (!Libre(x, z, 3.0f)) continue;
            const float pendiente =
                fabsf(Altura(x + 2.0f, z) - Altura(x - 2.0f, z)) + fabsf(Altura(x, z + 2.0f) - Altura(x, z - 2.0f));
            if (pendiente > 1.2f) continue;
            if (x * x + z * z > 15625.0f) continue;
            Poner(20, x, z, static_cast<float>(i % 3), 61.0f * static_cast<float>(i), 0.0f, 2.0f);
            break;
        }
    }
}

// --- Copies ---

int32_t Morvena::CopiarObjetos(float* destino, int32_t maximo) const {
    if (maximo < 1 || objetos.empty()) return 0;
    const size_t n = objetos.size() < static_cast<size_t>(maximo) ? objetos.size() : static_cast<size_t>(maximo);
    for (size_t k = 0; k < n; ++k) {
        const Obj& o = objetos[k];
        float* d = destino + k * CamposObj;
        d[0] = static_cast<float>(o.tipo);
        d[1] = o.x;
        d[2] = o.z;
        d[3] = o.escala;
        d[4] = o.giro;
        d[5] = o.radio;
        d[6] = o.alto;
    }
    return static_cast<int32_t>(n);
}
