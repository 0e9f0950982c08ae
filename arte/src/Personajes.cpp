// The character bodies: four soldier looks, the escorted person's look among them, and three aliens. Every
// body is one skinned mesh on the shared rig (Esqueleto.h), low-poly rigid parts each moved by one bone,
// with round joints so nothing gaps or stretches when limbs bend. The head's parts have a material of their
// own whose name holds "head", which the game retextures for the "espectro" look; that look's two textures
// are the palette with its uniform and face swatches repainted.
// Sections: building a body, soldiers, aliens, the espectro textures, writing.
#include "Arte.h"
#include "Esqueleto.h"
#include "Mat.h"
#include "Paquete.h"
#include "Ruido.h"

#include <cmath>
#include <map>

using namespace esqueleto;

namespace {

// --- Building a body ---

struct Cuerpo {
    Rig r;
    Malla cuerpo, cabeza;
    uint32_t semilla = 1;
    float variacion = 0.5f;

    vec3 P(int h) const { return r.Modelo(h); }

    void Parte(int hueso, const Forma& f, bool deCabeza = false, float var = -1.0f) {
        Malla m = aplanar(f, semilla++, var < 0.0f ? variacion : var);
        m.Huesos.assign(m.Posiciones.size(), glm::ivec4(hueso, 0, 0, 0));
        m.Pesos.assign(m.Posiciones.size(), vec4(1.0f, 0.0f, 0.0f, 0.0f));
        (deCabeza ? cabeza : cuerpo).Agregar(m);
    }
    // A limb segment from joint a to joint b with a ball at a.
    void Miembro(int hueso, int desde, int hasta, float ra, float rb, Tono t, Tono bola) {
        vec3 a = P(desde), b = P(hasta);
        Parte(hueso, Forma::Tubo(a, b, ra, rb, 7, t, 12.0f));
        Parte(hueso, Forma::Icosfera(1, bola).Escalar(vec3(ra * 1.05f)).Mover(a));
    }
    void Caja(int hueso, vec3 centro, vec3 tam, Tono t, bool deCabeza = false) {
        Parte(hueso, Forma::Caja(centro, tam, t), deCabeza);
    }
    void Bola(int hueso, vec3 centro, vec3 radios, Tono t, bool deCabeza = false, int div = 1) {
        Parte(hueso, Forma::Icosfera(div, t).Escalar(radios).Mover(centro), deCabeza);
    }
};

struct Ropa {
    Tono pantalon, camisa, manga, guante, bota, piel;
    float grosor = 1.0f; // limb thickness factor
};

// Torso, limbs, hands and boots in the given clothes; looks add their own gear on top.
void base(Cuerpo& c, const Ropa& ro) {
    const Rig& r = c.r;
    float g = ro.grosor;
    // Pelvis and belly.
    c.Caja(Cadera, c.P(Cadera) + vec3(0, -0.02f, 0), {0.33f * g, 0.20f, 0.21f * g}, ro.pantalon);
    c.Caja(Espina, c.P(Espina) + vec3(0, 0.09f, 0.005f), {0.31f * g, 0.22f, 0.19f * g}, ro.camisa);
    // Chest, narrowing a little toward the waist.
    vec3 pe = c.P(Pecho);
    Forma torso = Forma::Prisma(
        {{-0.10f, -0.02f}, {0.11f, -0.02f}, {0.13f, 0.16f}, {0.10f, 0.27f}, {-0.11f, 0.27f}, {-0.12f, 0.10f}},
        -0.19f * g, 0.19f * g, ro.camisa);
    c.Parte(Pecho, torso.Mover(pe));
    // Neck.
    c.Parte(Cuello, Forma::Tubo(c.P(Cuello) + vec3(0, -0.02f, 0), c.P(Cabeza) + vec3(0, 0.03f, 0), 0.055f, 0.05f, 6,
                                ro.piel, 0.0f));
    for (int lado : {-1, 1}) {
        bool i = lado < 0;
        int brazo = i ? BrazoI : BrazoD, ante = i ? AntebrazoI : AntebrazoD, mano = i ? ManoI : ManoD;
        int muslo = i ? MusloI : MusloD, pierna = i ? PiernaI : PiernaD, pie = i ? PieI : PieD;
        float s = static_cast<float>(lado);
        c.Miembro(brazo, brazo, ante, 0.062f * g, 0.052f * g, ro.manga, ro.manga);
        c.Miembro(ante, ante, mano, 0.05f * g, 0.042f * g, ro.manga, ro.manga);
        // Hand: a mitten with a thumb ahead, fingers along the arm.
        vec3 m = c.P(mano);
        c.Caja(mano, m + vec3(s * 0.065f, -0.005f, 0), {0.13f, 0.045f, 0.085f}, ro.guante);
        c.Caja(mano, m + vec3(s * 0.035f, -0.015f, 0.05f), {0.06f, 0.035f, 0.035f}, ro.guante);
        c.Miembro(muslo, muslo, pierna, 0.088f * g, 0.068f * g, ro.pantalon, ro.pantalon);
        c.Miembro(pierna, pierna, pie, 0.066f * g, 0.052f * g, ro.pantalon, ro.pantalon);
        // Boot: the sole at the ground, toe ahead.
        vec3 t = c.P(pie);
        c.Caja(pie, {t.x, t.y * 0.5f + 0.005f, t.z + 0.045f}, {0.115f, t.y + 0.03f, 0.27f}, ro.bota);
        c.Parte(pie, Forma::Tubo(t + vec3(0, -0.02f, -0.01f), t + vec3(0, 0.09f, -0.01f), 0.062f, 0.06f, 7, ro.bota));
    }
    (void)r;
}

// A face on the head: skin, eyes and a nose; `frente` is the skin tone, eyes dark.
void cara(Cuerpo& c, Tono piel, Tono ojos, float escala = 1.0f) {
    vec3 h = c.P(Cabeza);
    c.Bola(Cabeza, h + vec3(0, 0.10f * escala, 0.005f), vec3(0.105f, 0.125f, 0.115f) * escala, piel, true);
    for (float s : {-1.0f, 1.0f})
        c.Caja(Cabeza, h + vec3(s * 0.04f, 0.12f, 0.10f) * escala, vec3(0.035f, 0.018f, 0.02f) * escala, ojos, true);
    c.Caja(Cabeza, h + vec3(0, 0.085f, 0.112f) * escala, vec3(0.025f, 0.04f, 0.025f) * escala, piel, true);
}

Cuerpo soldado(uint32_t semilla) {
    Cuerpo c;
    c.r = crear(Proporciones{});
    c.semilla = semilla;
    return c;
}

// --- Soldiers ---

Cuerpo swat() {
    Cuerpo c = soldado(510);
    base(c, {Tono::AzulMarino, Tono::AzulMarino, Tono::AzulMarino, Tono::NegroMate, Tono::NegroMate, Tono::PielClara});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    // Plate carrier with three magazine pouches and shoulder straps.
    c.Parte(Pecho,
            Forma::Prisma({{-0.125f, 0.0f}, {0.135f, 0.0f}, {0.15f, 0.24f}, {-0.13f, 0.24f}}, -0.2f, 0.2f, Tono::Kevlar)
                .Mover(pe));
    for (float x : {-0.1f, 0.0f, 0.1f}) c.Caja(Pecho, pe + vec3(x, 0.05f, 0.16f), {0.08f, 0.1f, 0.05f}, Tono::Kevlar);
    c.Caja(Espina, c.P(Espina) + vec3(0, 0.02f, 0), {0.35f, 0.06f, 0.23f}, Tono::NegroMate); // belt
    for (int b : {BrazoI, BrazoD}) c.Bola(b, c.P(b) + vec3(0, 0.02f, 0), {0.085f, 0.07f, 0.08f}, Tono::Kevlar);
    for (int k : {PiernaI, PiernaD}) c.Bola(k, c.P(k) + vec3(0, 0, 0.05f), {0.07f, 0.07f, 0.05f}, Tono::Kevlar);
    cara(c, Tono::PielClara, Tono::Visor);
    // Ballistic helmet cut above the brow, with a visor band and ear covers.
    Forma casco = Forma::Icosfera(1, Tono::AzulMarinoOscuro).Escalar({0.135f, 0.125f, 0.145f});
    casco.Cortar({0, -0.02f, 0}, {0, -1, 0}).Mover(h + vec3(0, 0.14f, -0.005f));
    c.Parte(Cabeza, casco, true);
    c.Caja(Cabeza, h + vec3(0, 0.12f, 0.105f), {0.2f, 0.035f, 0.03f}, Tono::Visor, true);
    for (float s : {-1.0f, 1.0f})
        c.Caja(Cabeza, h + vec3(s * 0.115f, 0.09f, 0), {0.03f, 0.07f, 0.08f}, Tono::NegroMate, true);
    return c;
}

Cuerpo comando() {
    Cuerpo c = soldado(520);
    c.variacion = 1.0f; // the digital camouflage: neighbouring faces in different greys
    base(c, {Tono::CamoGris, Tono::CamoGris, Tono::CamoGris, Tono::Caqui, Tono::CaquiOscuro, Tono::PielMedia});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    // Chest rig in darker grey and a tall backpack: the look's silhouette.
    c.Caja(Pecho, pe + vec3(0, 0.1f, 0.13f), {0.34f, 0.16f, 0.05f}, Tono::CamoGrisOscuro);
    c.Caja(Pecho, pe + vec3(0, 0.13f, -0.2f), {0.3f, 0.4f, 0.16f}, Tono::CamoGrisOscuro);
    c.Caja(Pecho, pe + vec3(0, 0.36f, -0.2f), {0.26f, 0.08f, 0.14f}, Tono::Caqui); // bedroll
    for (float s : {-1.0f, 1.0f})
        c.Caja(Espina, c.P(Espina) + vec3(s * 0.17f, 0.0f, 0.02f), {0.05f, 0.1f, 0.12f}, Tono::Caqui);
    c.Caja(Espina, c.P(Espina) + vec3(0, 0.02f, 0), {0.34f, 0.05f, 0.22f}, Tono::Caqui);
    cara(c, Tono::PielMedia, Tono::Negro);
    // Patrol cap with a peak.
    c.Parte(Cabeza, Forma::Tubo(h + vec3(0, 0.17f, 0), h + vec3(0, 0.25f, 0), 0.118f, 0.11f, 8, Tono::CamoGrisOscuro),
            true, 1.0f);
    c.Caja(Cabeza, h + vec3(0, 0.175f, 0.14f), {0.2f, 0.02f, 0.09f}, Tono::CamoGrisOscuro, true);
    c.Caja(Cabeza, h + vec3(0, 0.04f, 0.09f), {0.13f, 0.05f, 0.05f}, Tono::CaquiOscuro, true); // beard
    return c;
}

Cuerpo sombra() {
    Cuerpo c = soldado(530);
    c.variacion = 0.3f;
    base(c, {Tono::NegroMate, Tono::Kevlar, Tono::NegroMate, Tono::NegroMate, Tono::Negro, Tono::NegroMate});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    // Long coat over the hips and a hood: a narrow dark silhouette.
    c.Parte(Cadera, Forma::Tubo(c.P(Cadera) + vec3(0, 0.1f, 0), c.P(Cadera) + vec3(0, -0.28f, 0), 0.19f, 0.23f, 8,
                                Tono::Kevlar));
    c.Caja(Pecho, pe + vec3(0, 0.12f, 0.0f), {0.4f, 0.26f, 0.27f}, Tono::Kevlar);
    c.Bola(Pecho, pe + vec3(0, 0.3f, -0.06f), {0.2f, 0.06f, 0.12f}, Tono::Kevlar); // hood's fall on the shoulders
    c.Bola(Cabeza, h + vec3(0, 0.12f, -0.01f), {0.135f, 0.145f, 0.14f}, Tono::NegroMate, true);
    // Gas mask: a face plate, two round lenses, a snout and two side filters.
    c.Caja(Cabeza, h + vec3(0, 0.1f, 0.105f), {0.17f, 0.13f, 0.05f}, Tono::Filtro, true);
    for (float s : {-1.0f, 1.0f}) {
        c.Parte(Cabeza,
                Forma::Tubo(h + vec3(s * 0.045f, 0.13f, 0.12f), h + vec3(s * 0.045f, 0.13f, 0.145f), 0.03f, 0.03f, 8,
                            Tono::Visor),
                true);
        c.Parte(Cabeza,
                Forma::Tubo(h + vec3(s * 0.05f, 0.04f, 0.13f), h + vec3(s * 0.12f, 0.02f, 0.17f), 0.035f, 0.035f, 8,
                            Tono::Filtro),
                true);
    }
    c.Parte(Cabeza, Forma::Tubo(h + vec3(0, 0.05f, 0.12f), h + vec3(0, 0.03f, 0.19f), 0.04f, 0.03f, 8, Tono::NegroMate),
            true);
    return c;
}

Cuerpo calavera() {
    Cuerpo c = soldado(540);
    base(c, {Tono::Caqui, Tono::CaquiOscuro, Tono::PielOscura, Tono::Cuero, Tono::Cuero, Tono::PielOscura});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    // Sleeveless: the upper arms have short sleeves, forearms bare. A leather pauldron on the left shoulder,
    // bandolier across the chest, pouch belt.
    for (int b : {BrazoI, BrazoD})
        c.Parte(b, Forma::Tubo(c.P(b), c.P(b) + vec3(b == BrazoI ? -0.14f : 0.14f, 0, 0), 0.07f, 0.065f, 7,
                               Tono::CaquiOscuro));
    c.Parte(BrazoI, Forma::Icosfera(1, Tono::Cuero)
                        .Escalar({0.12f, 0.09f, 0.11f})
                        .Cortar({0, -0.01f, 0}, {0, -1, 0})
                        .Mover(c.P(BrazoI) + vec3(-0.03f, 0.02f, 0)));
    Forma correa = Forma::Caja(vec3(0), {0.06f, 0.46f, 0.03f}, Tono::Cuero);
    correa.Girar(math::angleAxis(38.0f, {0, 0, 1})).Mover(pe + vec3(0, 0.13f, 0.13f));
    c.Parte(Pecho, correa);
    c.Caja(Espina, c.P(Espina) + vec3(0, 0.02f, 0), {0.35f, 0.06f, 0.23f}, Tono::Cuero);
    for (float x : {-0.13f, 0.13f})
        c.Caja(Espina, c.P(Espina) + vec3(x, 0.0f, 0.12f), {0.07f, 0.08f, 0.05f}, Tono::Cuero);
    // Skull paint: a bone-white face, black sockets and teeth line; a red bandana with tails.
    cara(c, Tono::Hueso, Tono::Negro);
    for (float s : {-1.0f, 1.0f})
        c.Caja(Cabeza, h + vec3(s * 0.04f, 0.12f, 0.105f), {0.05f, 0.04f, 0.02f}, Tono::Negro, true);
    c.Caja(Cabeza, h + vec3(0, 0.045f, 0.1f), {0.07f, 0.012f, 0.02f}, Tono::Negro, true);
    Forma panuelo = Forma::Icosfera(1, Tono::Rojo).Escalar({0.115f, 0.1f, 0.125f});
    panuelo.Cortar({0, 0.02f, 0}, {0, -1, 0}).Mover(h + vec3(0, 0.15f, -0.005f));
    c.Parte(Cabeza, panuelo, true);
    c.Caja(Cabeza, h + vec3(0.02f, 0.12f, -0.14f), {0.03f, 0.11f, 0.02f}, Tono::Rojo, true);
    c.Caja(Cabeza, h + vec3(-0.02f, 0.11f, -0.145f), {0.03f, 0.13f, 0.02f}, Tono::Rojo, true);
    return c;
}

// --- Aliens ---

// The grunt: hunched and big-headed, long thin arms, spines along its back.
Cuerpo parasito() {
    Proporciones p;
    p.cadera = 0.86f;
    p.muslo = 0.38f;
    p.pierna = 0.36f;
    p.espina = 0.12f;
    p.pecho = 0.2f;
    p.adelantePecho = 0.07f;
    p.adelanteCuello = 0.09f;
    p.cuello = 0.2f;
    p.hombroX = 0.15f;
    p.brazo = 0.31f;
    p.antebrazo = 0.31f;
    Cuerpo c;
    c.r = crear(p);
    c.semilla = 610;
    base(c, {Tono::AlienVerdeOscuro, Tono::AlienVerde, Tono::AlienVerde, Tono::AlienVerdeOscuro, Tono::AlienVerdeOscuro,
             Tono::AlienVerde, 0.75f});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    c.Bola(Espina, c.P(Espina) + vec3(0, 0.07f, 0.07f), {0.13f, 0.13f, 0.08f}, Tono::AlienVientre);
    for (int i = 0; i < 4; ++i) {
        vec3 a = pe + vec3(0, 0.02f + 0.07f * static_cast<float>(i), -0.1f);
        c.Parte(Pecho, Forma::Tubo(a, a + vec3(0, 0.05f, -0.11f), 0.03f, 0.002f, 5, Tono::AlienEspina));
    }
    // A swollen cranium swept back, wide eyes, a small jaw.
    c.Bola(Cabeza, h + vec3(0, 0.14f, -0.05f), {0.16f, 0.15f, 0.21f}, Tono::AlienVerde, true, 2);
    c.Bola(Cabeza, h + vec3(0, 0.05f, 0.1f), {0.08f, 0.06f, 0.07f}, Tono::AlienVerdeOscuro, true);
    for (float s : {-1.0f, 1.0f})
        c.Bola(Cabeza, h + vec3(s * 0.07f, 0.13f, 0.12f), {0.04f, 0.03f, 0.03f}, Tono::AlienOjo, true);
    return c;
}

// The elite: tall and armoured, a crest on the head, plates on chest, shoulders and shins.
Cuerpo elite() {
    Proporciones p;
    p.cadera = 1.12f;
    p.muslo = 0.5f;
    p.pierna = 0.52f;
    p.caderaY = -0.08f;
    p.espina = 0.12f;
    p.pecho = 0.23f;
    p.cuello = 0.24f;
    p.hombroX = 0.2f;
    p.hombroY = 0.18f;
    p.brazo = 0.33f;
    p.antebrazo = 0.31f;
    Cuerpo c;
    c.r = crear(p);
    c.semilla = 620;
    base(c, {Tono::AlienVioletaOscuro, Tono::AlienVioleta, Tono::AlienVioleta, Tono::AlienVioletaOscuro,
             Tono::AlienPlaca, Tono::AlienVioleta, 1.05f});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    c.Parte(Pecho, Forma::Prisma({{-0.13f, 0.02f}, {0.16f, 0.04f}, {0.18f, 0.2f}, {0.12f, 0.3f}, {-0.13f, 0.3f}},
                                 -0.23f, 0.23f, Tono::AlienPlaca)
                       .Mover(pe));
    for (int b : {BrazoI, BrazoD}) {
        float s = b == BrazoI ? -1.0f : 1.0f;
        c.Parte(b, Forma::Icosfera(1, Tono::AlienPlaca)
                       .Escalar({0.13f, 0.08f, 0.12f})
                       .Cortar({0, -0.02f, 0}, {0, -1, 0})
                       .Mover(c.P(b) + vec3(s * 0.03f, 0.04f, 0)));
    }
    for (int k : {PiernaI, PiernaD}) c.Caja(k, c.P(k) + vec3(0, -0.2f, 0.045f), {0.1f, 0.36f, 0.05f}, Tono::AlienPlaca);
    c.Bola(Cabeza, h + vec3(0, 0.12f, 0.0f), {0.11f, 0.14f, 0.13f}, Tono::AlienVioleta, true);
    c.Parte(Cabeza,
            Forma::Prisma({{-0.14f, 0.1f}, {0.06f, 0.22f}, {-0.02f, 0.34f}, {-0.2f, 0.3f}}, -0.025f, 0.025f,
                          Tono::AlienVioletaOscuro)
                .Mover(h),
            true);
    c.Caja(Cabeza, h + vec3(0, 0.14f, 0.11f), {0.17f, 0.04f, 0.04f}, Tono::AlienOjo, true);
    return c;
}

// The mutant: bulky, lopsided growths on the shoulders, spines, a small head sunk between them.
Cuerpo mutante() {
    Proporciones p;
    p.cadera = 1.02f;
    p.muslo = 0.45f;
    p.pierna = 0.44f;
    p.espina = 0.13f;
    p.pecho = 0.24f;
    p.adelantePecho = 0.05f;
    p.cuello = 0.2f;
    p.adelanteCuello = 0.06f;
    p.hombroX = 0.25f;
    p.hombroY = 0.15f;
    p.brazo = 0.34f;
    p.antebrazo = 0.33f;
    p.caderaX = 0.13f;
    Cuerpo c;
    c.r = crear(p);
    c.semilla = 630;
    base(c, {Tono::AlienRojo, Tono::AlienCarne, Tono::AlienCarne, Tono::AlienRojo, Tono::AlienRojo, Tono::AlienCarne,
             1.5f});
    vec3 pe = c.P(Pecho), h = c.P(Cabeza);
    Forma masa = Forma::Icosfera(1, Tono::AlienCarne).Escalar({0.3f, 0.24f, 0.22f});
    masa.Abollar(0.04f, 6.0f, 7).Mover(pe + vec3(0, 0.16f, 0.0f));
    c.Parte(Pecho, masa);
    Forma bulto = Forma::Icosfera(1, Tono::AlienRojo).Escalar({0.16f, 0.15f, 0.15f});
    bulto.Abollar(0.03f, 7.0f, 9).Mover(c.P(BrazoD) + vec3(0.0f, 0.1f, -0.02f));
    c.Parte(BrazoD, bulto);
    c.Bola(BrazoI, c.P(BrazoI) + vec3(0, 0.06f, 0), {0.11f, 0.1f, 0.1f}, Tono::AlienRojo);
    for (int i = 0; i < 5; ++i) {
        float a = -0.6f + 0.3f * static_cast<float>(i);
        vec3 b = pe + vec3(0.2f * std::sin(a), 0.28f, -0.1f);
        c.Parte(Pecho,
                Forma::Tubo(b, b + vec3(0.05f * std::sin(a), 0.12f, -0.08f), 0.035f, 0.003f, 5, Tono::AlienEspina));
    }
    c.Bola(Cabeza, h + vec3(0, 0.09f, 0.03f), {0.1f, 0.1f, 0.11f}, Tono::AlienCarne, true);
    for (float s : {-1.0f, 1.0f})
        c.Bola(Cabeza, h + vec3(s * 0.045f, 0.11f, 0.12f), {0.025f, 0.02f, 0.02f}, Tono::AlienOjo, true);
    c.Caja(Cabeza, h + vec3(0, 0.03f, 0.1f), {0.1f, 0.03f, 0.05f}, Tono::AlienEspina, true);
    return c;
}

// --- The espectro textures ---

// The palette with some swatches repainted; `rayas` repaints a swatch in bands of several colours across
// its shade ramp, so faces that pick different shades show different colours (a blocky camouflage).
Lienzo repintada(const std::map<Tono, std::vector<vec3>>& cambios) {
    Lienzo l = arte::Paleta();
    for (const auto& [t, colores] : cambios) {
        int i = static_cast<int>(t);
        int cx = (i % colores::kCeldas) * colores::kCelda;
        int cy = (i / colores::kCeldas) * colores::kCelda;
        for (int py = 0; py < colores::kCelda; ++py)
            for (int px = 0; px < colores::kCelda; ++px) {
                size_t banda =
                    colores.size() == 1
                        ? 0
                        : static_cast<size_t>(ruido::azar(px / 3, py / 5, 77) * static_cast<float>(colores.size())) %
                              colores.size();
                float s = static_cast<float>(px) / static_cast<float>(colores::kCelda - 1);
                l.En(cx + px, cy + py) = vec4(colores[banda] * (0.85f + 0.25f * s), 1.0f);
            }
    }
    return l;
}

// --- Writing ---

void escribir(Paquete& pq, const std::string& nombre, const Cuerpo& c) {
    Escena e;
    std::string mat = "Materiales/Personajes/" + nombre;
    int mc = e.AgregarMaterial({mat, vec4(1.0f), 0.0f, 0.8f});
    int mh = e.AgregarMaterial({mat + "_head", vec4(1.0f), 0.0f, 0.75f});
    int malla = e.AgregarNodo("Cuerpo");
    auto huesos = nodos(e, c.r);
    Piel piel;
    piel.Huesos.assign(huesos.begin(), huesos.end());
    e.Pieles.push_back(piel);
    Nodo& n = e.Nodos[static_cast<size_t>(malla)];
    n.Piel = 0;
    n.Primitivas.push_back({c.cuerpo, mc});
    n.Primitivas.push_back({c.cabeza, mh});
    pq.Modelo("Personajes/" + nombre, e);
    pq.Material(mat, mat::paleta(0.0f, 0.2f));
    pq.Material(mat + "_head", mat::paleta(0.0f, 0.25f));
}

} // namespace

void arte::Personajes(Paquete& pq) {
    escribir(pq, "swat", swat());
    escribir(pq, "ch15", comando());
    escribir(pq, "ch35", sombra());
    escribir(pq, "ch05", calavera());
    escribir(pq, "alien_parasito", parasito());
    escribir(pq, "alien_ch44", elite());
    escribir(pq, "alien_mutante", mutante());
    // The espectro look wears the swat body: urban camouflage on the uniform, a black balaclava with a
    // painted skull on the head.
    vec3 gris(0.42f, 0.43f, 0.44f), oscuro(0.2f, 0.21f, 0.22f), claro(0.66f, 0.66f, 0.64f);
    pq.Textura("Personajes/Espectro/espectro_cuerpo",
               repintada({{Tono::AzulMarino, {gris, oscuro, claro, gris}}, {Tono::Kevlar, {oscuro, gris * 0.7f}}}));
    pq.Textura("Personajes/Espectro/espectro_cabeza", repintada({{Tono::AzulMarinoOscuro, {vec3(0.06f)}},
                                                                 {Tono::PielClara, {vec3(0.86f, 0.85f, 0.8f)}},
                                                                 {Tono::Visor, {vec3(0.02f)}},
                                                                 {Tono::NegroMate, {vec3(0.05f)}}}));
    Animaciones(pq);
}
