// Weapon meshes. The muzzle is at the origin and the weapon extends backwards along -z for its catalogue
// length; the bore lies on the z axis, sights rise to the catalogue's sight height, the trigger hand's grip
// and the support hand's rest sit where the catalogue puts the hands. +x is the weapon's right side.
#include "Arte.h"
#include "Mat.h"
#include "Paquete.h"

#include <cmath>

namespace {

// A side profile given as (z, y) points, extruded to `ancho` across x and centred on x = 0 (or on `x`).
Forma perfil(std::vector<vec2> zy, float ancho, Tono t, float x = 0.0f) {
    return Forma::Prisma(zy, x - ancho * 0.5f, x + ancho * 0.5f, t);
}

// A block from z0 to z1 (z0 > z1, both usually negative), from y0 to y1, `ancho` wide.
Forma bloque(float z0, float z1, float y0, float y1, float ancho, Tono t, float x = 0.0f) {
    return Forma::Caja({x, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f}, {ancho, std::abs(y1 - y0), std::abs(z1 - z0)}, t);
}

// A round part along z from z0 to z1 at height y.
Forma tubo(float z0, float z1, float r, float y, int lados, Tono t, float x = 0.0f, float r1 = -1.0f) {
    return Forma::Tubo({x, y, z0}, {x, y, z1}, r, r1 < 0.0f ? r : r1, lados, t, 22.5f);
}

// Faces looking straight along the weapon at the ends of a scope take the lens colour.
void lentes(Forma& f, float zDelante, float zDetras, float y) {
    f.PintarSi(
        [&](vec3 n, vec3 c) {
            return std::abs(n.z) > 0.95f && std::abs(c.y - y) < 0.03f &&
                   (std::abs(c.z - zDelante) < 0.004f || std::abs(c.z - zDetras) < 0.004f);
        },
        Tono::Lente);
}

Forma fusil() {
    Forma f;
    f.Unir(tubo(0.0f, -0.055f, 0.015f, 0.0f, 6, Tono::Pavonado));   // flash hider
    f.Unir(tubo(-0.05f, -0.33f, 0.0105f, 0.0f, 8, Tono::Pavonado)); // barrel
    f.Unir(perfil({{-0.19f, 0.0f}, {-0.23f, 0.0f}, {-0.225f, 0.066f}, {-0.205f, 0.066f}}, 0.014f,
                  Tono::Pavonado));                                           // front sight
    f.Unir(bloque(-0.185f, -0.235f, -0.016f, 0.016f, 0.03f, Tono::Pavonado)); // gas block
    f.Unir(tubo(-0.14f, -0.41f, 0.029f, -0.004f, 8, Tono::Polimero));         // handguard
    for (float z : {-0.18f, -0.24f, -0.30f, -0.36f})                          // vents along the handguard
        f.Unir(tubo(z, z - 0.012f, 0.031f, -0.004f, 8, Tono::PolimeroGris));
    f.Unir(bloque(-0.40f, -0.63f, -0.012f, 0.034f, 0.046f, Tono::Pavonado)); // upper receiver
    f.Unir(perfil({{-0.42f, 0.034f},
                   {-0.585f, 0.034f},
                   {-0.585f, 0.052f},
                   {-0.57f, 0.073f},
                   {-0.545f, 0.073f},
                   {-0.535f, 0.05f},
                   {-0.46f, 0.05f},
                   {-0.445f, 0.062f},
                   {-0.425f, 0.062f}},
                  0.028f, Tono::Pavonado));                                      // carry handle
    f.Unir(bloque(-0.42f, -0.62f, -0.045f, -0.012f, 0.04f, Tono::PolimeroGris)); // lower receiver
    f.Unir(perfil({{-0.465f, -0.045f}, {-0.52f, -0.045f}, {-0.51f, -0.2f}, {-0.455f, -0.19f}}, 0.028f,
                  Tono::Pavonado));                                            // magazine
    f.Unir(bloque(-0.53f, -0.585f, -0.062f, -0.056f, 0.012f, Tono::Polimero)); // trigger guard
    f.Unir(perfil({{-0.575f, -0.045f}, {-0.615f, -0.045f}, {-0.655f, -0.15f}, {-0.62f, -0.155f}}, 0.032f,
                  Tono::Polimero));                                  // grip
    f.Unir(tubo(-0.62f, -0.76f, 0.015f, 0.012f, 8, Tono::Pavonado)); // buffer tube
    f.Unir(perfil(
        {{-0.70f, 0.03f}, {-0.86f, 0.032f}, {-0.86f, -0.088f}, {-0.835f, -0.09f}, {-0.72f, -0.025f}, {-0.70f, -0.015f}},
        0.04f, Tono::Polimero));                                                  // stock
    f.Unir(bloque(-0.855f, -0.86f, -0.088f, 0.032f, 0.041f, Tono::PolimeroGris)); // butt pad
    f.Unir(bloque(-0.47f, -0.53f, 0.0f, 0.024f, 0.006f, Tono::Acero, 0.024f));    // ejection port cover
    return f;
}

Forma pistola() {
    Forma f;
    f.Unir(bloque(0.0f, -0.19f, -0.011f, 0.018f, 0.028f, Tono::Pavonado)); // slide
    for (int i = 0; i < 5; ++i) {                                          // rear serrations
        float z = -0.15f - 0.007f * static_cast<float>(i);
        f.Unir(bloque(z, z - 0.003f, -0.006f, 0.016f, 0.03f, Tono::Polimero));
    }
    f.Unir(tubo(0.002f, -0.004f, 0.0065f, 0.003f, 8, Tono::Acero));            // barrel crown
    f.Unir(bloque(-0.006f, -0.014f, 0.018f, 0.021f, 0.006f, Tono::Polimero));  // front sight
    f.Unir(bloque(-0.175f, -0.186f, 0.018f, 0.021f, 0.018f, Tono::Polimero));  // rear sight
    f.Unir(bloque(-0.012f, -0.182f, -0.03f, -0.011f, 0.026f, Tono::Polimero)); // frame
    f.Unir(perfil({{-0.128f, -0.03f},
                   {-0.186f, -0.03f},
                   {-0.21f, -0.112f},
                   {-0.205f, -0.12f},
                   {-0.162f, -0.122f},
                   {-0.146f, -0.06f}},
                  0.029f, Tono::Polimero));                                       // grip
    f.Unir(bloque(-0.16f, -0.208f, -0.12f, -0.128f, 0.031f, Tono::PolimeroGris)); // magazine base
    f.Unir(perfil({{-0.085f, -0.03f},
                   {-0.092f, -0.03f},
                   {-0.098f, -0.05f},
                   {-0.13f, -0.053f},
                   {-0.132f, -0.047f},
                   {-0.1f, -0.044f}},
                  0.012f, Tono::Polimero));                                 // trigger guard
    f.Unir(bloque(-0.112f, -0.118f, -0.044f, -0.03f, 0.006f, Tono::Acero)); // trigger
    return f;
}

Forma escopeta() {
    Forma f;
    f.Unir(tubo(0.0f, -0.62f, 0.0125f, 0.0f, 8, Tono::Pavonado));          // barrel
    f.Unir(tubo(-0.055f, -0.62f, 0.0115f, -0.026f, 8, Tono::Pavonado));    // magazine tube
    f.Unir(bloque(-0.05f, -0.065f, -0.038f, 0.0f, 0.02f, Tono::Pavonado)); // barrel clamp
    f.Unir(bloque(-0.012f, -0.02f, 0.01f, 0.045f, 0.006f, Tono::Acero));   // front sight post
    f.Unir(tubo(-0.26f, -0.49f, 0.028f, -0.016f, 8, Tono::Polimero));      // pump
    for (int i = 0; i < 6; ++i) {
        float z = -0.28f - 0.035f * static_cast<float>(i);
        f.Unir(tubo(z, z - 0.012f, 0.0305f, -0.016f, 8, Tono::PolimeroGris));
    }
    f.Unir(bloque(-0.60f, -0.82f, -0.045f, 0.035f, 0.05f, Tono::Pavonado));       // receiver
    f.Unir(bloque(-0.64f, -0.72f, -0.012f, 0.022f, 0.004f, Tono::Acero, 0.026f)); // ejection port
    f.Unir(perfil({{-0.75f, 0.035f}, {-0.79f, 0.035f}, {-0.79f, 0.05f}, {-0.77f, 0.05f}}, 0.03f,
                  Tono::Pavonado)); // rear sight
    f.Unir(perfil({{-0.74f, -0.045f},
                   {-0.748f, -0.045f},
                   {-0.755f, -0.065f},
                   {-0.795f, -0.068f},
                   {-0.8f, -0.062f},
                   {-0.76f, -0.058f}},
                  0.012f, Tono::Polimero)); // trigger guard
    f.Unir(perfil({{-0.80f, -0.045f}, {-0.848f, -0.045f}, {-0.905f, -0.158f}, {-0.865f, -0.165f}}, 0.034f,
                  Tono::Polimero)); // grip
    f.Unir(perfil(
        {{-0.82f, 0.03f}, {-0.98f, 0.012f}, {-0.98f, -0.06f}, {-0.95f, -0.065f}, {-0.86f, -0.045f}, {-0.82f, -0.045f}},
        0.042f, Tono::Polimero));                                                 // short stock
    f.Unir(bloque(-0.972f, -0.98f, -0.062f, 0.014f, 0.045f, Tono::PolimeroGris)); // recoil pad
    return f;
}

Forma francotirador() {
    Forma f;
    f.Unir(tubo(0.0f, -0.02f, 0.012f, 0.0f, 8, Tono::Pavonado));                  // muzzle
    f.Unir(tubo(-0.02f, -0.56f, 0.0095f, 0.0f, 8, Tono::Pavonado, 0.0f, 0.013f)); // tapered barrel
    f.Unir(perfil({{-0.012f, 0.005f}, {-0.035f, 0.005f}, {-0.03f, 0.03f}, {-0.017f, 0.03f}}, 0.018f,
                  Tono::Pavonado)); // sight hood
    // The long walnut stock: forend under the barrel, the wrist, the comb and the butt.
    f.Unir(perfil({{-0.17f, 0.002f},
                   {-0.55f, 0.006f},
                   {-0.72f, 0.004f},
                   {-0.79f, -0.022f},
                   {-0.87f, 0.004f},
                   {-1.11f, 0.0f},
                   {-1.11f, -0.135f},
                   {-1.085f, -0.14f},
                   {-0.9f, -0.07f},
                   {-0.81f, -0.062f},
                   {-0.745f, -0.055f},
                   {-0.7f, -0.05f},
                   {-0.62f, -0.045f},
                   {-0.55f, -0.03f},
                   {-0.17f, -0.026f}},
                  0.038f, Tono::Nogal));
    f.Unir(bloque(-1.1f, -1.11f, -0.137f, 0.0f, 0.04f, Tono::Pavonado)); // butt plate
    for (float z : {-0.2f, -0.36f})                                      // barrel bands
        f.Unir(tubo(z, z - 0.015f, 0.02f, -0.01f, 8, Tono::Pavonado));
    f.Unir(tubo(-0.54f, -0.745f, 0.0165f, 0.004f, 8, Tono::Pavonado)); // receiver
    f.Unir(Forma::Tubo({0.01f, 0.004f, -0.705f}, {0.058f, -0.02f, -0.712f}, 0.0045f, 0.0045f, 6, Tono::Acero)); // bolt
    {
        Forma pomo = Forma::Icosfera(1, Tono::Acero);
        pomo.Escalar(vec3(0.011f)).Mover({0.06f, -0.022f, -0.712f});
        f.Unir(pomo);
    }
    f.Unir(perfil({{-0.73f, -0.05f},
                   {-0.738f, -0.05f},
                   {-0.745f, -0.075f},
                   {-0.79f, -0.078f},
                   {-0.795f, -0.064f},
                   {-0.75f, -0.066f}},
                  0.012f, Tono::Pavonado)); // trigger guard
    // The telescopic sight: objective bell, tube and eyepiece, on two mounts.
    const float yMira = 0.075f;
    Forma mira;
    mira.Unir(tubo(-0.43f, -0.5f, 0.021f, yMira, 10, Tono::Polimero, 0.0f, 0.0145f));
    mira.Unir(tubo(-0.5f, -0.78f, 0.0145f, yMira, 10, Tono::Polimero));
    mira.Unir(tubo(-0.6f, -0.64f, 0.0165f, yMira, 10, Tono::Polimero)); // turret ring
    mira.Unir(tubo(-0.78f, -0.83f, 0.0145f, yMira, 10, Tono::Polimero, 0.0f, 0.0175f));
    mira.Unir(Forma::Tubo({0.0f, yMira, -0.62f}, {0.0f, yMira + 0.022f, -0.62f}, 0.007f, 0.007f, 6,
                          Tono::Polimero)); // turret
    lentes(mira, -0.43f, -0.83f, yMira);
    f.Unir(mira);
    f.Unir(bloque(-0.55f, -0.575f, 0.012f, yMira - 0.012f, 0.016f, Tono::Pavonado));
    f.Unir(bloque(-0.7f, -0.725f, 0.016f, yMira - 0.012f, 0.016f, Tono::Pavonado));
    return f;
}

Forma fusilAK() {
    Forma f;
    f.Unir(tubo(0.0f, -0.045f, 0.0145f, 0.0f, 8, Tono::Pavonado));  // muzzle brake
    f.Unir(tubo(-0.04f, -0.36f, 0.0105f, 0.0f, 8, Tono::Pavonado)); // barrel
    f.Unir(perfil({{-0.055f, -0.014f},
                   {-0.095f, -0.014f},
                   {-0.09f, 0.03f},
                   {-0.082f, 0.062f},
                   {-0.068f, 0.062f},
                   {-0.06f, 0.03f}},
                  0.018f, Tono::Pavonado));                                   // front sight tower
    f.Unir(bloque(-0.125f, -0.15f, -0.014f, 0.034f, 0.026f, Tono::Pavonado)); // gas block
    f.Unir(tubo(-0.14f, -0.23f, 0.0105f, 0.022f, 8, Tono::Pavonado));         // gas tube
    f.Unir(tubo(-0.2f, -0.345f, 0.017f, 0.024f, 8, Tono::MaderaAK));          // upper handguard
    f.Unir(perfil({{-0.165f, 0.008f}, {-0.345f, 0.008f}, {-0.345f, -0.032f}, {-0.18f, -0.03f}, {-0.165f, -0.02f}},
                  0.046f, Tono::MaderaAK));                                    // lower handguard
    f.Unir(bloque(-0.345f, -0.625f, -0.036f, 0.022f, 0.044f, Tono::Pavonado)); // receiver
    f.Unir(tubo(-0.36f, -0.62f, 0.02f, 0.018f, 8, Tono::Pavonado));            // rounded dust cover
    f.Unir(perfil(
        {{-0.345f, 0.022f}, {-0.39f, 0.022f}, {-0.385f, 0.06f}, {-0.372f, 0.075f}, {-0.36f, 0.075f}, {-0.352f, 0.045f}},
        0.03f, Tono::Pavonado)); // rear sight block
    // The curved magazine: an arc sweeping forward as it drops.
    {
        std::vector<vec2> curva;
        const int n = 7;
        for (int i = 0; i <= n; ++i) { // back edge, top to bottom
            float t = static_cast<float>(i) / n;
            curva.push_back({-0.455f + 0.09f * t * t, -0.036f - 0.2f * t});
        }
        for (int i = n; i >= 0; --i) { // front edge, bottom to top
            float t = static_cast<float>(i) / n;
            curva.push_back({-0.4f + 0.085f * t * t, -0.036f - 0.19f * t});
        }
        f.Unir(perfil(curva, 0.03f, Tono::Pavonado));
        f.Unir(perfil({{-0.408f, -0.05f}, {-0.446f, -0.05f}, {-0.444f, -0.06f}, {-0.406f, -0.06f}}, 0.032f,
                      Tono::Polimero));
    }
    f.Unir(perfil({{-0.47f, -0.036f},
                   {-0.476f, -0.036f},
                   {-0.482f, -0.058f},
                   {-0.525f, -0.06f},
                   {-0.53f, -0.05f},
                   {-0.49f, -0.052f}},
                  0.012f, Tono::Pavonado)); // trigger guard
    f.Unir(perfil({{-0.525f, -0.036f}, {-0.56f, -0.036f}, {-0.59f, -0.135f}, {-0.555f, -0.14f}}, 0.03f,
                  Tono::MaderaAK)); // grip
    f.Unir(perfil({{-0.62f, 0.018f},
                   {-0.88f, -0.022f},
                   {-0.88f, -0.13f},
                   {-0.855f, -0.134f},
                   {-0.66f, -0.056f},
                   {-0.62f, -0.036f}},
                  0.04f, Tono::MaderaAK));                                     // stock
    f.Unir(bloque(-0.872f, -0.88f, -0.132f, -0.02f, 0.042f, Tono::Pavonado));  // butt plate
    f.Unir(bloque(-0.38f, -0.56f, -0.01f, 0.0f, 0.004f, Tono::Acero, 0.024f)); // selector lever
    return f;
}

// The minigun's body; its six barrels are a separate part that spins about the z axis.
Forma minigunCuerpo() {
    Forma f;
    f.Unir(tubo(-0.6f, -0.93f, 0.075f, 0.0f, 10, Tono::Oliva));    // housing
    f.Unir(tubo(-0.93f, -1.1f, 0.055f, 0.0f, 10, Tono::Pavonado)); // motor
    f.Unir(tubo(-1.08f, -1.1f, 0.06f, 0.0f, 10, Tono::Acero));     // motor cap
    // Carry handle on top: its bar is the sight line.
    f.Unir(bloque(-0.62f, -0.65f, 0.06f, 0.19f, 0.024f, Tono::Polimero));
    f.Unir(bloque(-0.86f, -0.89f, 0.06f, 0.19f, 0.024f, Tono::Polimero));
    f.Unir(bloque(-0.6f, -0.91f, 0.182f, 0.2f, 0.03f, Tono::Polimero));
    // Front support handle and rear trigger grip.
    f.Unir(perfil({{-0.58f, -0.06f}, {-0.625f, -0.06f}, {-0.635f, -0.19f}, {-0.59f, -0.19f}}, 0.032f, Tono::Polimero));
    f.Unir(perfil({{-0.92f, -0.05f}, {-0.97f, -0.05f}, {-1.0f, -0.18f}, {-0.955f, -0.185f}}, 0.034f, Tono::Polimero));
    f.Unir(bloque(-0.9f, -0.94f, -0.06f, -0.07f, 0.012f, Tono::Pavonado));
    // Ammunition box on the left and the belt of brass rounds feeding the housing.
    f.Unir(bloque(-0.64f, -0.88f, -0.17f, -0.04f, 0.1f, Tono::Oliva, -0.12f));
    f.Unir(bloque(-0.68f, -0.84f, -0.045f, -0.03f, 0.104f, Tono::VerdeMilitarOscuro, -0.12f));
    for (int i = 0; i < 7; ++i) {
        float z = -0.66f - 0.025f * static_cast<float>(i);
        f.Unir(Forma::Tubo({-0.07f, -0.035f, z}, {-0.075f, 0.0f, z}, 0.006f, 0.006f, 6, Tono::Laton));
    }
    return f;
}

Forma minigunCanones() {
    Forma f;
    for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) * math::kPi / 3.0f;
        float x = std::cos(a) * 0.03f, y = std::sin(a) * 0.03f;
        f.Unir(Forma::Tubo({x, y, 0.0f}, {x, y, -0.62f}, 0.0085f, 0.0085f, 6, Tono::Pavonado));
    }
    for (float z : {-0.02f, -0.28f, -0.56f}) f.Unir(tubo(z, z - 0.03f, 0.046f, 0.0f, 10, Tono::Acero));
    f.Unir(tubo(-0.56f, -0.62f, 0.05f, 0.0f, 10, Tono::Pavonado)); // barrel hub
    return f;
}

// Weapons use a brightened palette under a grey colour: they look as painted, and the first-person
// camouflage, which replaces the colour, comes out in its own hue instead of nearly black.
void escribir(Paquete& p, const std::string& clave, std::vector<std::pair<std::string, Forma>> partes, uint32_t semilla,
              float metal, float liso, bool madera = false) {
    std::string nombre = "arma_" + clave;
    Escena e;
    int m = e.AgregarMaterial({"Materiales/Modelos/" + nombre, vec4(1.0f), metal, 1.0f - liso});
    int raiz = e.AgregarNodo(nombre);
    for (auto& [parte, forma] : partes) {
        int n = parte.empty() ? raiz : e.AgregarNodo(parte, raiz);
        e.Nodos[static_cast<size_t>(n)].Primitivas.push_back({aplanar(forma, semilla, 0.35f), m});
    }
    p.Modelo("Modelos/" + nombre, e);
    float gris = madera ? colores::kGananciaMadera : colores::kGananciaArmas;
    OrderedJson m2 = mat::paleta(metal, liso);
    m2["properties"]["_Color"] = mat::color(vec3(gris));
    m2["properties"]["_MainTex"] = madera ? "Texturas/paleta_madera" : "Texturas/paleta_armas";
    p.Material("Materiales/Modelos/" + nombre, m2);
}

} // namespace

void arte::Armas(Paquete& p) {
    escribir(p, "fusil", {{"", fusil()}}, 401, 0.35f, 0.42f);
    escribir(p, "pistola", {{"", pistola()}}, 402, 0.4f, 0.45f);
    escribir(p, "escopeta", {{"", escopeta()}}, 403, 0.35f, 0.4f);
    escribir(p, "francotirador", {{"", francotirador()}}, 404, 0.15f, 0.4f, true);
    escribir(p, "fusil_ak", {{"", fusilAK()}}, 405, 0.15f, 0.38f, true);
    escribir(p, "minigun", {{"cuerpo", minigunCuerpo()}, {"canones", minigunCanones()}}, 406, 0.35f, 0.4f);
}
