// Vehicle bodies: the humvee, the pickup, the truck, the four-engine transport plane and the parachute.
// The game measures and rescales these models itself; what it relies on is their orientation: the humvee
// and the pickup are stored facing -z and the truck facing +z (the game turns the first two around), the
// plane's nose points along +x (the game turns it a quarter turn) and its propellers are separate nodes
// "helice0".."helice3" that spin about their local z axis; wheels are nodes "rueda0".."rueda3".
//
// Sections: part builders, humvee, pickup, truck, transport plane, parachute.
#include "Arte.h"
#include "Mat.h"
#include "Paquete.h"

#include "platform/util/Random.h"

#include <array>
#include <cmath>

namespace {

// --- Part builders ---

// A side profile given as (z, y) points, extruded across x from -ancho/2 to ancho/2 (or around `x`).
Forma lado(std::vector<vec2> zy, float ancho, Tono t, float x = 0.0f) {
    return Forma::Prisma(zy, x - ancho * 0.5f, x + ancho * 0.5f, t);
}

// A cross-section given as (x, y) points, extruded along z from z0 to z1.
Forma seccion(std::vector<vec2> xy, float z0, float z1, Tono t) {
    // Prisma extrudes along x with its profile in (z, y); a quarter turn about y maps that onto (x, y) along z.
    Forma f = Forma::Prisma(xy, -z0, -z1, t);
    f.Girar(math::euler(0.0f, 90.0f, 0.0f));
    return f;
}

Forma bloque(vec3 centro, vec3 tam, Tono t) {
    return Forma::Caja(centro, tam, t);
}

// Eight corners in the box's order (bit 0: +x, bit 1: +y, bit 2: +z): a box deformed into a tapered board.
Forma hexaedro(const std::array<vec3, 8>& v, Tono t) {
    Forma f = Forma::Caja(vec3(0.0f), vec3(1.0f), t);
    for (int i = 0; i < 8; ++i) f.Vertices[static_cast<size_t>(i)] = v[static_cast<size_t>(i)];
    return f;
}

// A tapered board from a root section to a tip section along x (wings, tail planes), each section given by
// its leading-edge z, chord, centre height and thickness.
Forma ala(float x0, float x1, float zRaiz, float cuerdaRaiz, float yRaiz, float grosorRaiz, float zPunta,
          float cuerdaPunta, float yPunta, float grosorPunta, Tono t) {
    std::array<vec3, 8> v;
    for (int i = 0; i < 8; ++i) {
        bool punta = i & 1, arriba = i & 2, delante = i & 4;
        float x = punta ? x1 : x0;
        float z = (punta ? zPunta : zRaiz) - (delante ? 0.0f : (punta ? cuerdaPunta : cuerdaRaiz));
        float y = (punta ? yPunta : yRaiz) + (arriba ? 0.5f : -0.5f) * (punta ? grosorPunta : grosorRaiz);
        v[static_cast<size_t>(i)] = {x, y, z};
    }
    return hexaedro(v, t);
}

// A wheel centred on its node with its axle along x.
Forma rueda(float radio, float ancho, Tono llanta) {
    float w = ancho * 0.5f;
    Forma f = Forma::Torno({{radio * 0.72f, -w},
                            {radio * 0.95f, -w},
                            {radio, -w * 0.7f},
                            {radio, w * 0.7f},
                            {radio * 0.95f, w},
                            {radio * 0.72f, w}},
                           14, Tono::Neumatico);
    f.Unir(Forma::Torno({{radio * 0.56f, -w * 1.03f}, {radio * 0.56f, w * 1.03f}}, 10, llanta));   // rim
    f.Unir(Forma::Torno({{radio * 0.2f, -w * 1.08f}, {radio * 0.2f, w * 1.08f}}, 6, Tono::Negro)); // hub cap
    f.Girar(math::euler(0.0f, 0.0f, 90.0f));
    return f;
}

struct Pieza {
    std::string nombre;
    vec3 posicion{0.0f};
    Forma cuerpo;  // painted from the palette
    Forma cristal; // glass
};

// Writes a vehicle: the root's own parts, then named child parts (wheels, propellers), turned by `giro`
// about the vertical axis so that the stored model faces the way the game expects.
void escribir(Paquete& p, const std::string& clave, Forma cuerpo, Forma cristal, std::vector<Pieza> piezas, float giro,
              uint32_t semilla, float metal, float liso) {
    quat q = math::euler(0.0f, giro, 0.0f);
    Escena e;
    int mc = e.AgregarMaterial({"Materiales/Vehiculos/" + clave, vec4(1.0f), metal, 1.0f - liso});
    int mv = e.AgregarMaterial({"Materiales/Vehiculos/cristal", vec4(0.12f, 0.15f, 0.18f, 1.0f), 0.2f, 0.1f});
    int raiz = e.AgregarNodo(clave);
    cuerpo.Girar(q);
    cristal.Girar(q);
    e.Nodos[static_cast<size_t>(raiz)].Primitivas.push_back({aplanar(cuerpo, semilla, 0.45f), mc});
    if (!cristal.Caras.empty())
        e.Nodos[static_cast<size_t>(raiz)].Primitivas.push_back({aplanar(cristal, semilla, 0.2f), mv});
    for (Pieza& pz : piezas) {
        int n = e.AgregarNodo(pz.nombre, raiz, q * pz.posicion, q);
        if (!pz.cuerpo.Caras.empty())
            e.Nodos[static_cast<size_t>(n)].Primitivas.push_back({aplanar(pz.cuerpo, semilla + 1, 0.3f), mc});
        if (!pz.cristal.Caras.empty())
            e.Nodos[static_cast<size_t>(n)].Primitivas.push_back({aplanar(pz.cristal, semilla, 0.2f), mv});
    }
    p.Modelo("Vehiculos/" + clave, e);
    p.Material("Materiales/Vehiculos/" + clave, mat::paleta(metal, liso));
}

std::vector<Pieza> ruedas(float x, float y, float zDelante, float zDetras, float radio, float ancho) {
    std::vector<Pieza> r;
    const vec3 pos[4] = {{-x, y, zDelante}, {x, y, zDelante}, {-x, y, zDetras}, {x, y, zDetras}};
    for (int i = 0; i < 4; ++i)
        r.push_back({"rueda" + std::to_string(i), pos[i], rueda(radio, ancho, Tono::Llanta), {}});
    return r;
}

// Front and rear lights, a pair each.
void luces(Forma& f, float x, float y, float zDelante, float zDetras, vec3 tam) {
    for (float s : {-1.0f, 1.0f}) {
        f.Unir(bloque({s * x, y, zDelante}, tam, Tono::Faro));
        f.Unir(bloque({s * x, y, zDetras}, tam, Tono::Piloto));
    }
}

// --- Humvee: wide, low, a flat hood, a squat cabin with a gunner's ring and a hard rear deck ---

void humvee(Paquete& p) {
    const Tono verde = Tono::VerdeMilitar;
    const Tono oscuro = Tono::VerdeMilitarOscuro;
    Forma f = lado({{2.45f, 0.5f},
                    {2.45f, 0.92f},
                    {2.3f, 1.06f},
                    {0.95f, 1.16f},
                    {-2.45f, 1.2f},
                    {-2.45f, 0.5f},
                    {-2.12f, 0.5f},
                    {-2.02f, 0.9f},
                    {-1.22f, 0.9f},
                    {-1.12f, 0.5f},
                    {1.12f, 0.5f},
                    {1.22f, 0.9f},
                    {2.02f, 0.9f},
                    {2.12f, 0.5f}},
                   2.16f, verde);
    f.Unir(lado({{0.95f, 1.12f}, {0.52f, 1.84f}, {-1.02f, 1.86f}, {-1.14f, 1.12f}}, 1.92f, verde));  // cabin
    f.Unir(lado({{-1.14f, 1.18f}, {-2.42f, 1.18f}, {-2.42f, 1.36f}, {-1.18f, 1.4f}}, 2.0f, oscuro)); // rear deck shell
    f.Unir(Forma::Torno({{0.46f, 1.85f}, {0.46f, 1.98f}, {0.4f, 2.02f}}, 10, oscuro)
               .Mover({0.0f, 0.0f, -0.3f}));                                                         // gunner ring
    f.Unir(bloque({0.0f, 2.2f, 0.12f}, {0.8f, 0.36f, 0.04f}, oscuro));                               // gun shield
    f.Unir(Forma::Tubo({0.0f, 2.12f, 0.0f}, {0.0f, 2.14f, 0.8f}, 0.03f, 0.025f, 6, Tono::Pavonado)); // gun barrel
    f.Unir(bloque({0.0f, 0.66f, 2.5f}, {2.2f, 0.26f, 0.14f}, oscuro));                               // bumper
    f.Unir(bloque({0.0f, 0.8f, 2.46f}, {1.2f, 0.22f, 0.04f}, Tono::Negro));                          // grille
    for (int i = -3; i <= 3; ++i)
        f.Unir(bloque({0.16f * static_cast<float>(i), 0.8f, 2.48f}, {0.05f, 0.24f, 0.03f}, verde));
    luces(f, 0.82f, 0.93f, 2.44f, -2.46f, {0.2f, 0.14f, 0.04f});
    f.Unir(bloque({0.0f, 0.55f, -2.48f}, {2.0f, 0.12f, 0.1f}, oscuro)); // rear bumper
    for (float s : {-1.0f, 1.0f}) {
        f.Unir(bloque({s * 1.09f, 1.5f, 0.62f}, {0.06f, 0.22f, 0.12f}, Tono::Negro)); // mirrors
        f.Unir(bloque({s * 1.08f, 0.72f, 0.0f}, {0.04f, 0.06f, 2.0f}, oscuro));       // sills
        f.Unir(bloque({s * 0.97f, 1.3f, -0.2f}, {0.02f, 0.04f, 0.18f}, Tono::Negro)); // door handles
    }
    f.Unir(Forma::Tubo({-0.85f, 1.36f, -2.3f}, {-0.9f, 3.1f, -2.35f}, 0.012f, 0.006f, 4, Tono::Negro)); // antenna
    Forma v;
    v.Unir(lado({{0.935f, 1.2f}, {0.97f, 1.2f}, {0.58f, 1.8f}, {0.545f, 1.8f}}, 1.7f, Tono::Negro)); // windscreen
    for (float s : {-1.0f, 1.0f}) {
        v.Unir(lado({{0.5f, 1.3f}, {0.2f, 1.76f}, {-0.35f, 1.76f}, {-0.35f, 1.3f}}, 0.02f, Tono::Negro, s * 0.962f));
        v.Unir(
            lado({{-0.45f, 1.3f}, {-0.45f, 1.76f}, {-0.95f, 1.76f}, {-0.98f, 1.3f}}, 0.02f, Tono::Negro, s * 0.962f));
    }
    v.Unir(bloque({0.0f, 1.58f, -1.13f}, {1.5f, 0.3f, 0.02f}, Tono::Negro));
    escribir(p, "humvee", f, v, ruedas(0.9f, 0.46f, 1.62f, -1.62f, 0.46f, 0.38f), 180.0f, 501, 0.25f, 0.35f);
}

// --- Pickup: a white civilian truck with a red stripe, an open bed and a roll bar ---

void camioneta(Paquete& p) {
    const Tono blanco = Tono::Blanco;
    Forma f = lado({{2.65f, 0.45f},
                    {2.65f, 0.92f},
                    {2.52f, 1.05f},
                    {1.2f, 1.12f},
                    {-0.62f, 1.14f},
                    {-0.62f, 0.88f},
                    {-2.65f, 0.88f},
                    {-2.65f, 0.45f},
                    {-2.2f, 0.45f},
                    {-2.1f, 0.86f},
                    {-1.4f, 0.86f},
                    {-1.3f, 0.45f},
                    {1.3f, 0.45f},
                    {1.4f, 0.86f},
                    {2.1f, 0.86f},
                    {2.2f, 0.45f}},
                   1.96f, blanco);
    f.Unir(lado({{1.18f, 1.1f}, {0.55f, 1.78f}, {-0.52f, 1.8f}, {-0.6f, 1.1f}}, 1.84f, blanco)); // cab
    // The bed: side walls and the tailgate around the floor.
    for (float s : {-1.0f, 1.0f}) f.Unir(bloque({s * 0.95f, 1.05f, -1.64f}, {0.06f, 0.34f, 2.02f}, blanco));
    f.Unir(bloque({0.0f, 1.05f, -2.62f}, {1.96f, 0.34f, 0.06f}, blanco));
    f.Unir(bloque({0.0f, 0.9f, -1.62f}, {1.84f, 0.04f, 1.98f}, Tono::PolimeroGris)); // bed liner
    for (float s : {-1.0f, 1.0f}) {
        f.Unir(bloque({s * 0.99f, 0.95f, 0.2f}, {0.02f, 0.08f, 4.7f}, Tono::Rojo));  // stripe
        f.Unir(bloque({s * 1.0f, 1.5f, 1.05f}, {0.06f, 0.16f, 0.12f}, Tono::Negro)); // mirrors
        f.Unir(Forma::Tubo({s * 0.85f, 1.14f, -0.75f}, {s * 0.8f, 2.0f, -0.72f}, 0.035f, 0.035f, 6,
                           Tono::Cromo)); // roll bar
    }
    f.Unir(Forma::Tubo({-0.8f, 2.0f, -0.72f}, {0.8f, 2.0f, -0.72f}, 0.035f, 0.035f, 6, Tono::Cromo));
    f.Unir(bloque({0.0f, 2.04f, -0.72f}, {1.1f, 0.08f, 0.1f}, Tono::Negro));  // light bar
    f.Unir(bloque({0.0f, 0.62f, 2.68f}, {2.0f, 0.2f, 0.12f}, Tono::Cromo));   // bumper
    f.Unir(bloque({0.0f, 0.85f, 2.66f}, {1.1f, 0.2f, 0.03f}, Tono::Negro));   // grille
    f.Unir(bloque({0.0f, 0.85f, 2.68f}, {0.16f, 0.12f, 0.02f}, Tono::Cromo)); // badge
    luces(f, 0.74f, 0.88f, 2.64f, -2.64f, {0.26f, 0.12f, 0.04f});
    f.Unir(bloque({0.0f, 0.52f, -2.68f}, {1.9f, 0.12f, 0.1f}, Tono::Cromo));
    Forma v;
    v.Unir(lado({{1.16f, 1.16f}, {1.2f, 1.16f}, {0.6f, 1.74f}, {0.56f, 1.74f}}, 1.66f, Tono::Negro));
    for (float s : {-1.0f, 1.0f})
        v.Unir(
            lado({{0.85f, 1.22f}, {0.45f, 1.72f}, {-0.48f, 1.72f}, {-0.52f, 1.22f}}, 0.02f, Tono::Negro, s * 0.922f));
    v.Unir(bloque({0.0f, 1.5f, -0.61f}, {1.4f, 0.3f, 0.02f}, Tono::Negro));
    escribir(p, "camioneta", f, v, ruedas(0.86f, 0.42f, 1.75f, -1.75f, 0.42f, 0.32f), 180.0f, 502, 0.3f, 0.45f);
}

// --- Truck: a long-nosed military 4x4 with a canvas-covered bed ---

void camion(Paquete& p) {
    const Tono verde = Tono::VerdeMilitar;
    const Tono oscuro = Tono::VerdeMilitarOscuro;
    Forma f;
    f.Unir(bloque({0.0f, 0.85f, -0.2f}, {1.0f, 0.3f, 7.0f}, Tono::Negro)); // chassis rails
    f.Unir(lado({{3.7f, 0.95f}, {3.7f, 1.62f}, {3.58f, 1.76f}, {2.4f, 1.9f}, {2.4f, 0.95f}}, 2.0f, verde));   // bonnet
    f.Unir(lado({{2.42f, 1.0f}, {2.36f, 2.88f}, {2.22f, 3.04f}, {0.9f, 3.06f}, {0.88f, 1.0f}}, 2.4f, verde)); // cab
    for (float s : {-1.0f, 1.0f}) {
        // Front wings over the wheels, steps, tanks and the exhaust.
        f.Unir(lado({{3.55f, 1.05f},
                     {3.3f, 1.6f},
                     {2.1f, 1.6f},
                     {1.85f, 1.05f},
                     {2.05f, 1.05f},
                     {2.25f, 1.42f},
                     {3.15f, 1.42f},
                     {3.35f, 1.05f}},
                    0.5f, oscuro, s * 1.02f));
        f.Unir(bloque({s * 1.05f, 0.85f, 1.55f}, {0.4f, 0.08f, 0.5f}, Tono::Negro));
        f.Unir(Forma::Tubo({s * 1.0f, 0.95f, -0.2f}, {s * 1.0f, 0.95f, 0.55f}, 0.28f, 0.28f, 8, Tono::Acero)); // tanks
        f.Unir(bloque({s * 1.24f, 2.5f, 2.1f}, {0.05f, 0.34f, 0.2f}, Tono::Negro));                            // mirror
    }
    f.Unir(Forma::Tubo({1.28f, 1.5f, 0.92f}, {1.28f, 3.35f, 0.92f}, 0.07f, 0.07f, 6, Tono::Pavonado)); // exhaust
    // Bed: floor, drop sides, then the canvas over its hoops.
    f.Unir(bloque({0.0f, 1.32f, -1.5f}, {2.46f, 0.16f, 4.5f}, oscuro));
    for (float s : {-1.0f, 1.0f}) f.Unir(bloque({s * 1.21f, 1.7f, -1.5f}, {0.05f, 0.6f, 4.5f}, verde));
    f.Unir(bloque({0.0f, 1.7f, -3.73f}, {2.46f, 0.6f, 0.05f}, verde));
    f.Unir(seccion({{-1.22f, 1.95f},
                    {1.22f, 1.95f},
                    {1.22f, 2.62f},
                    {1.02f, 2.96f},
                    {0.5f, 3.12f},
                    {-0.5f, 3.12f},
                    {-1.02f, 2.96f},
                    {-1.22f, 2.62f}},
                   0.72f, -3.6f, Tono::Lona));
    for (int i = 0; i < 4; ++i) // tarp straps
        f.Unir(seccion({{-1.24f, 1.95f},
                        {1.24f, 1.95f},
                        {1.24f, 2.63f},
                        {1.03f, 2.98f},
                        {0.5f, 3.14f},
                        {-0.5f, 3.14f},
                        {-1.03f, 2.98f},
                        {-1.24f, 2.63f}},
                       0.3f - 1.2f * static_cast<float>(i), 0.26f - 1.2f * static_cast<float>(i),
                       Tono::VerdeMilitarOscuro));
    f.Unir(bloque({0.0f, 0.78f, 3.78f}, {2.3f, 0.24f, 0.16f}, Tono::Negro)); // bumper
    f.Unir(bloque({0.0f, 1.3f, 3.71f}, {1.3f, 0.55f, 0.03f}, Tono::Negro));  // grille
    for (int i = -3; i <= 3; ++i)
        f.Unir(bloque({0.18f * static_cast<float>(i), 1.3f, 3.73f}, {0.05f, 0.56f, 0.03f}, oscuro));
    luces(f, 0.9f, 1.15f, 3.72f, -3.76f, {0.24f, 0.2f, 0.04f});
    std::vector<Pieza> rs = ruedas(1.02f, 0.58f, 2.7f, -2.3f, 0.58f, 0.46f);
    {
        Pieza repuesto{"repuesto", {0.0f, 2.05f, 0.72f}, rueda(0.56f, 0.42f, Tono::Llanta), {}};
        repuesto.cuerpo.Girar(math::euler(0.0f, 90.0f, 0.0f)).Girar(math::euler(90.0f, 0.0f, 0.0f));
        rs.push_back(std::move(repuesto));
    }
    Forma v;
    v.Unir(lado({{2.42f, 2.05f}, {2.44f, 2.05f}, {2.39f, 2.82f}, {2.37f, 2.82f}}, 2.1f, Tono::Negro));
    for (float s : {-1.0f, 1.0f})
        v.Unir(lado({{2.2f, 2.1f}, {2.16f, 2.8f}, {1.2f, 2.8f}, {1.2f, 2.1f}}, 0.02f, Tono::Negro, s * 1.202f));
    escribir(p, "camion", f, v, std::move(rs), 0.0f, 503, 0.2f, 0.3f);
}

// --- Transport plane: high wing, four turboprops, upswept tail with a tall fin ---

Forma helice() {
    Forma f = Forma::Torno({{0.0f, -0.3f}, {0.42f, 0.0f}, {0.3f, 0.45f}, {0.0f, 0.8f}}, 10, Tono::GrisAvionOscuro);
    f.Girar(math::euler(90.0f, 0.0f, 0.0f)); // spinner along +z
    for (int i = 0; i < 4; ++i) {
        Forma pala = Forma::Caja({0.0f, 1.05f, 0.0f}, {0.32f, 1.9f, 0.06f}, Tono::Negro);
        pala.Girar(math::euler(0.0f, 22.0f, 0.0f)); // blade pitch
        pala.Girar(math::euler(0.0f, 0.0f, 90.0f * static_cast<float>(i)));
        pala.PintarSi([](vec3, vec3 c) { return glm::length(vec2(c.x, c.y)) > 1.8f; }, Tono::Naranja); // tips
        f.Unir(pala);
    }
    return f;
}

void avion(Paquete& p) {
    const Tono gris = Tono::GrisAvion;
    const Tono oscuro = Tono::GrisAvionOscuro;
    // Fuselage: a lathe along z whose rear half sweeps up to the tail.
    Forma f = Forma::Torno({{0.0f, -15.0f},
                            {0.5f, -14.4f},
                            {1.1f, -12.4f},
                            {1.7f, -9.8f},
                            {2.15f, -6.8f},
                            {2.3f, -4.0f},
                            {2.35f, 4.0f},
                            {2.3f, 9.0f},
                            {2.15f, 11.8f},
                            {1.85f, 13.4f},
                            {1.2f, 14.6f},
                            {0.0f, 15.2f}},
                           12, gris, 15.0f);
    f.Girar(math::euler(90.0f, 0.0f, 0.0f));
    for (vec3& v : f.Vertices) {
        if (v.z < -4.0f) v.y += (-4.0f - v.z) * 0.16f;
        v.y *= v.y < 0.0f ? 0.92f : 1.0f; // a flatter belly
    }
    f.PintarSi([](vec3 n, vec3 c) { return c.z > 14.7f && n.z > 0.6f; }, oscuro); // nose cap
    f.Unir(bloque({0.0f, -2.1f, 0.0f}, {1.6f, 0.1f, 18.0f}, oscuro));             // keel strip
    for (float s : {-1.0f, 1.0f}) {
        f.Unir(lado({{3.6f, -1.9f}, {2.6f, -0.8f}, {-3.4f, -0.8f}, {-4.4f, -1.9f}}, 1.1f, gris,
                    s * 2.1f));                                                                // gear sponsons
        Forma a = ala(1.5f, 20.0f, 4.2f, 4.6f, 2.2f, 0.55f, 3.3f, 2.3f, 2.45f, 0.2f, gris);    // wing
        a.PintarSi([](vec3 n, vec3) { return n.z > 0.7f; }, oscuro);                           // leading edge
        Forma t = ala(0.4f, 6.6f, -11.6f, 3.0f, 2.9f, 0.25f, -12.6f, 1.5f, 3.0f, 0.12f, gris); // tail plane
        if (s < 0.0f) {
            a.Escalar({-1.0f, 1.0f, 1.0f});
            t.Escalar({-1.0f, 1.0f, 1.0f});
        }
        f.Unir(a);
        f.Unir(t);
    }
    // The fin: a tapered board standing on the tail, built lying along x and turned upright.
    {
        Forma fin = ala(0.0f, 6.2f, -9.4f, 5.0f, 0.0f, 0.35f, -12.8f, 2.4f, 0.0f, 0.14f, gris);
        fin.Girar(math::euler(0.0f, 0.0f, 90.0f)).Mover({0.0f, 3.4f, 0.0f});
        f.Unir(fin);
    }
    f.Unir(bloque({0.0f, -0.25f, -10.0f}, {2.6f, 0.08f, 5.0f}, oscuro)); // ramp seam
    std::vector<Pieza> motores;
    int k = 0;
    for (float x : {-11.0f, -5.5f, 5.5f, 11.0f}) {
        Forma g = Forma::Torno({{0.0f, -2.2f}, {0.55f, -1.6f}, {0.8f, 0.0f}, {0.78f, 3.0f}, {0.62f, 3.8f}}, 10, oscuro);
        g.Girar(math::euler(90.0f, 0.0f, 0.0f)).Mover({x, 1.75f, 0.3f});
        g.Unir(bloque({x, 2.05f, 0.8f}, {0.5f, 0.5f, 3.4f}, gris)); // pylon into the wing
        f.Unir(g);
        motores.push_back({"motor" + std::to_string(k), {x, 1.75f, 4.35f}, {}, {}});
        ++k;
    }
    Forma v;
    v.Unir(lado({{13.9f, 1.45f}, {13.2f, 2.05f}, {12.2f, 2.2f}, {12.4f, 1.45f}}, 2.6f, Tono::Negro)); // cockpit glazing
    // Nodes: the plane, then each engine's hub (its z axis along the flight path) holding a spinning propeller.
    quat q = math::euler(0.0f, 90.0f, 0.0f);
    Escena e;
    int mc = e.AgregarMaterial({"Materiales/Vehiculos/avion", vec4(1.0f), 0.25f, 0.65f});
    int mv = e.AgregarMaterial({"Materiales/Vehiculos/cristal", vec4(0.12f, 0.15f, 0.18f, 1.0f), 0.2f, 0.1f});
    int raiz = e.AgregarNodo("avion");
    f.Girar(q);
    v.Girar(q);
    e.Nodos[static_cast<size_t>(raiz)].Primitivas.push_back({aplanar(f, 504, 0.35f), mc});
    e.Nodos[static_cast<size_t>(raiz)].Primitivas.push_back({aplanar(v, 504, 0.2f), mv});
    for (size_t i = 0; i < motores.size(); ++i) {
        int eje = e.AgregarNodo(motores[i].nombre, raiz, q * motores[i].posicion, q);
        int h = e.AgregarNodo("helice" + std::to_string(i), eje);
        e.Nodos[static_cast<size_t>(h)].Primitivas.push_back({aplanar(helice(), 505, 0.25f), mc});
    }
    p.Modelo("Vehiculos/avion", e);
    p.Material("Materiales/Vehiculos/avion", mat::paleta(0.25f, 0.35f));
}

// --- Parachute: a ram-air canopy of seven cells with cords down to the harness ---
// In its own units: the game places it 4.6 m above the jumper's feet and scales it 3.1 times, so the canopy
// (about 0.5 up) flies some 6 m up and the cords meet at the shoulders (about -1 down).

void paracaidas(Paquete& p) {
    Forma f;
    const int celdas = 7;
    const float mitad = 0.95f;
    const float cuerda = 0.84f;
    std::vector<vec3> anclas;
    for (int i = 0; i < celdas; ++i) {
        float x0 = -mitad + 2.0f * mitad * static_cast<float>(i) / celdas;
        float x1 = -mitad + 2.0f * mitad * static_cast<float>(i + 1) / celdas;
        auto alto = [&](float x) { return 0.5f - 0.12f * (x / mitad) * (x / mitad); };
        // Thicker at the leading edge (+z), thin at the trailing edge.
        auto grosor = [&](float z) { return 0.025f + 0.07f * (z / cuerda + 0.5f); };
        std::array<vec3, 8> v;
        for (int b = 0; b < 8; ++b) {
            float x = (b & 1) ? x1 : x0;
            float z = (b & 4) ? cuerda * 0.5f : -cuerda * 0.5f;
            float y = alto(x) + ((b & 2) ? grosor(z) : 0.0f) + ((b & 4) ? 0.015f : 0.0f);
            v[static_cast<size_t>(b)] = {x, y, z};
        }
        f.Unir(hexaedro(v, i % 2 ? Tono::Crema : Tono::Naranja));
        for (float z : {-cuerda * 0.4f, cuerda * 0.4f}) anclas.push_back({x0, alto(x0), z});
    }
    for (float z : {-cuerda * 0.4f, cuerda * 0.4f}) anclas.push_back({mitad, 0.5f - 0.12f, z});
    // Cords from the underside to two risers that meet the harness.
    for (vec3 a : anclas) {
        vec3 hombro(a.x < 0.0f ? -0.07f : 0.07f, -0.75f, 0.0f);
        f.Unir(Forma::Tubo(a, hombro, 0.004f, 0.004f, 3, Tono::Cuerda));
    }
    for (float s : {-1.0f, 1.0f})
        f.Unir(Forma::Tubo({s * 0.07f, -0.75f, 0.0f}, {s * 0.09f, -1.0f, 0.0f}, 0.01f, 0.01f, 4, Tono::Cuerda));
    Escena e;
    int m = e.AgregarMaterial({"Materiales/Vehiculos/paracaidas", vec4(1.0f), 0.0f, 0.85f});
    int n = e.AgregarNodo("paracaidas");
    e.Nodos[static_cast<size_t>(n)].Primitivas.push_back({aplanar(f, 506, 0.3f), m});
    p.Modelo("Vehiculos/paracaidas", e);
    p.Material("Materiales/Vehiculos/paracaidas", mat::paleta(0.0f, 0.15f));
}

} // namespace

void arte::Vehiculos(Paquete& p) {
    humvee(p);
    camioneta(p);
    camion(p);
    avion(p);
    paracaidas(p);
    OrderedJson cristal = mat::nuevo("Lit", 2000);
    cristal["properties"]["_Color"] = mat::color(0.12f, 0.15f, 0.18f, 1.0f);
    cristal["properties"]["_Metallic"] = 0.2f;
    cristal["properties"]["_Glossiness"] = 0.9f;
    p.Material("Materiales/Vehiculos/cristal", cristal);
}
