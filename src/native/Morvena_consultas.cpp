// What the offline alien modes ask of a built world: wave sizes, the fixed spawn points, line of sight
// against the grid and the solid records, and one steering step for the whole squad.
#include "native/Morvena.h"

#include "native/Morvena_local.h"

using namespace morvena_interno;

namespace {

// Kind constants of the squad step: grunt (kind 0) and elite (any other kind).
struct Clase {
    float distancia;  // preferred distance to the target, metres
    float amplitud;   // strafe amplitude
    float frecuencia; // strafe frequency, rad/s
    float alcance;    // firing range, metres
};
constexpr Clase Grunon{15.0f, 0.55f, 0.6f, 30.0f};
constexpr Clase Elite{10.0f, 1.0f, 0.9f, 40.0f};

constexpr float PuntosAparicion[Morvena::Apariciones][2] = {
    {0.0f, 6.0f},    {30.0f, -30.0f}, {-20.0f, 30.0f},  {60.0f, 40.0f}, {-40.0f, -50.0f}, {55.0f, -70.0f},
    {-15.0f, 75.0f}, {90.0f, -10.0f}, {-12.0f, -22.0f}, {20.0f, 95.0f}, {75.0f, 80.0f},   {10.0f, -85.0f}};

} // namespace

void Morvena::Oleada(int32_t numero, int32_t jugadores, int32_t& grunones, int32_t& elites) {
    const int32_t p = jugadores > 1 ? jugadores : 1;
    const float f = 1.0f + 0.45f * static_cast<float>(p - 1);

    // 2n + 3 is taken in 64 bits so that no wave number wraps into a negative count.
    const float g = f * static_cast<float>(2 * static_cast<int64_t>(numero) + 3);
    const int32_t gr = Truncar(g);
    grunones = gr > 18 ? 18 : (gr < 0 ? 0 : gr);

    const int32_t mitad = numero > 1 ? numero / 2 : 0;
    const float e = static_cast<float>(mitad) * f;
    int32_t el = Truncar(e < 100.0f ? e : 100.0f);
    if (numero % 5 == 0) el += 2;
    elites = el > 9 ? 9 : el;
}

int32_t Morvena::Aparicion(int32_t i, float* xyz) const {
    int32_t k = i % Apariciones;
    if (k < 0) k += Apariciones;
    const float x = PuntosAparicion[k][0];
    const float z = PuntosAparicion[k][1];
    xyz[0] = x;
    xyz[1] = Altura(x, z);
    xyz[2] = z;
    return Apariciones;
}

bool Morvena::Visible(float ax, float ay, float az, float bx, float by, float bz) const {
    const float dx = bx - ax;
    const float dz = bz - az;
    const float dy = by - ay;
    const float d = sqrtf(dx * dx + dz * dz);

    // Terrain, sampled every 2 m or so between the end points.
    const int64_t s = Truncar(d * 0.5f);
    if (s >= 1) {
        const float partes = static_cast<float>(s + 1);
        for (int64_t k = 1; k <= s; ++k) {
            const float u = static_cast<float>(k) / partes;
            if (Altura(ax + u * dx, az + u * dz) > ay + u * dy - 0.2f) return false;
        }
    }

    // Solid records; those at the very ends of the segment never block it, so a shooter standing
    // against a wall still sees past it.
    if (d > 0.0001f) {
        const float d2 = d * d;
        for (const Obj& o : objetos) {
            const float r = o.radio;
            if (!(r > 0.0f)) continue;
            const float u = Recortar01(((o.x - ax) * dx + (o.z - az) * dz) / d2);
            if (!(u > 0.02f && u < 0.98f)) continue;
            const float ex = o.x - (ax + u * dx);
            const float ez = o.z - (az + u * dz);
            if (!(ex * ex + ez * ez < 0.8f * (r * r))) continue;
            if (ay + u * dy < Altura(o.x, o.z) + o.alto) return false;
        }
    }
    return true;
}

// Each alien reads the others' positions as passed in, never their new directions, so the order of the
// squad does not change anyone's step.
void Morvena::Ia(const float* ent, int32_t n, const float* objetivos, float t, float* sal) const {
    for (int32_t k = 0; k < n; ++k) {
        // 1. Own state and the unit vector to the target.
        const float x = ent[4 * k];
        const float z = ent[4 * k + 1];
        const Clase& clase = Truncar(ent[4 * k + 2]) == 0 ? Grunon : Elite;
        const float fase = ent[4 * k + 3];
        const float tx = objetivos[2 * k] - x;
        const float tz = objetivos[2 * k + 1] - z;
        const float d = sqrtf(tx * tx + tz * tz) + 0.0001f;
        const float ux = tx / d;
        const float uz = tz / d;

        // 2. Close in when farther than the preferred distance, back off when nearer.
        float a = (d - clase.distancia) / 6.0f;
        a = a < -1.0f ? -1.0f : (a > 1.0f ? 1.0f : a);

        // 3. Strafe across the line to the target.
        const float lateral = clase.amplitud * Seno(fase + clase.frecuencia * t);

        // 4.
        float vx = ux * a - uz * lateral;
        float vz = uz * a + ux * lateral;

        // 5. Separation from the rest of the squad.
        for (int32_t j = 0; j < n; ++j) {
            if (j == k) continue;
            const float ex = x - ent[4 * j];
            const float ez = z - ent[4 * j + 1];
            const float e = sqrtf(ex * ex + ez * ez) + 0.0001f;
            if (!(e < 3.2f)) continue;
            vx += ex / e * 1.6f * (3.2f - e) / 3.2f;
            vz += ez / e * 1.6f * (3.2f - e) / 3.2f;
        }

        // 6. Away from solid records.
        for (const Obj& o : objetos) {
            if (!(o.radio > 0.0f)) continue;
            const float r = o.radio + 1.6f;
            const float ex = x - o.x;
            const float ez = z - o.z;
            const float e2 = ex * ex + ez * ez;
            if (!(e2 < r * r)) continue;
            const float e = sqrtf(e2) + 0.0001f;
            vx += ex / e * 3.0f * (r - e) / r;
            vz += ez / e * 3.0f * (r - e) / r;
        }

        // 7. Out of the river.
        const float c = RioX(z);
        const float er = fabsf(x - c);
        if (er < 8.0f) vx += (x - c >= 0.0f ? 1.0f : -1.0f) * (8.0f - er) * 0.125f * 1.5f;

        // 8. Back inside the play area.
        const float rb = sqrtf(x * x + z * z);
        if (rb > 134.0f) {
            vx -= x / rb;
            vz -= z / rb;
        }

        // 9. At most unit length.
        const float lv = sqrtf(vx * vx + vz * vz);
        if (lv > 1.0f) {
            vx = vx / lv;
            vz = vz / lv;
        }

        // 10.
        sal[3 * k] = vx;
        sal[3 * k + 1] = vz;
        sal[3 * k + 2] = d < clase.alcance ? 1.0f : 0.0f;
    }
}
