/*
 * Builds the humanoid rig from a set of proportions and writes it into a scene. Each bone gets a
 * parent index and an offset, which are summed for a rest position or turned into scene nodes. The
 * Hueso order ties names, offsets and nodes together.
 */
#include "Esqueleto.h"

namespace esqueleto {

namespace {
// Indexed by Hueso, so the order must match the enum entry for entry.
constexpr std::array<const char*, Huesos> kNombres = {
    "Hips",         "Spine",    "Chest",         "Neck",          "Head",      "LeftUpperArm",
    "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand", "LeftUpperLeg",
    "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot",
};
} // namespace

const char* nombre(int h) {
    return kNombres[static_cast<size_t>(h)];
}

// Adding offsets up to the root is enough because rest rotations are identity. The default head
// ends at 0.98 + 0.10 + 0.20 + 0.22 + 0.10 = 1.60 m.
vec3 Rig::Modelo(int h) const {
    vec3 suma(0.0f);
    for (int b = h; b >= 0; b = padre[static_cast<size_t>(b)]) suma += local[static_cast<size_t>(b)];
    return suma;
}

Rig crear(const Proporciones& p) {
    Rig r;
    r.p = p;
    auto poner = [&](Hueso h, int padre, vec3 v) {
        r.padre[h] = padre;
        r.local[h] = v;
    };
    poner(Cadera, -1, {0.0f, p.cadera, 0.0f});
    poner(Espina, Cadera, {0.0f, p.espina, 0.0f});
    poner(Pecho, Espina, {0.0f, p.pecho, p.adelantePecho});
    poner(Cuello, Pecho, {0.0f, p.cuello, p.adelanteCuello});
    poner(Cabeza, Cuello, {0.0f, p.cabeza, 0.0f});
    // Only x is mirrored by s; the default ankles sit at y 0.98 - 0.07 - 0.42 - 0.41 = 0.08.
    for (int lado : {-1, 1}) {
        float s = static_cast<float>(lado);
        bool izq = lado < 0;
        poner(izq ? BrazoI : BrazoD, Pecho, {s * p.hombroX, p.hombroY, 0.0f});
        poner(izq ? AntebrazoI : AntebrazoD, izq ? BrazoI : BrazoD, {s * p.brazo, 0.0f, 0.0f});
        poner(izq ? ManoI : ManoD, izq ? AntebrazoI : AntebrazoD, {s * p.antebrazo, 0.0f, 0.0f});
        poner(izq ? MusloI : MusloD, Cadera, {s * p.caderaX, p.caderaY, 0.0f});
        poner(izq ? PiernaI : PiernaD, izq ? MusloI : MusloD, {0.0f, -p.muslo, 0.0f});
        poner(izq ? PieI : PieD, izq ? PiernaI : PiernaD, {0.0f, -p.pierna, 0.0f});
    }
    return r;
}

std::array<int, Huesos> nodos(Escena& e, const Rig& r) {
    std::array<int, Huesos> n{};
    // Parents precede their children in Hueso, so n already holds the parent's node when a bone
    // needs it.
    for (int h = 0; h < Huesos; ++h) {
        int padre = r.padre[static_cast<size_t>(h)];
        n[static_cast<size_t>(h)] =
            e.AgregarNodo(nombre(h), padre < 0 ? -1 : n[static_cast<size_t>(padre)], r.local[static_cast<size_t>(h)]);
    }
    return n;
}

} // namespace esqueleto
