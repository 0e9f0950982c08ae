// The world's materials: the four base materials of the palette, the primitives' textured materials, the
// five terrains and the five skies. Model materials are written with their models.
#include "Arte.h"
#include "Mat.h"
#include "Paquete.h"

namespace {

// Lit material with metallic fixed at 0. repetir supplies the first two numbers of _MainTex_ST, so
// {2, 3} is written as [2, 3, 0, 0]. The texture uses the default repeat and sRGB settings and is
// therefore stored as a plain name.
OrderedJson texturizado(const char* textura, float liso, vec2 repetir, vec3 tinte = vec3(1.0f)) {
    OrderedJson j = mat::nuevo("Lit", 2000);
    j["properties"]["_Color"] = mat::color(tinte);
    j["properties"]["_MainTex"] = mat::textura(textura);
    j["properties"]["_MainTex_ST"] = mat::tiling(repetir.x, repetir.y);
    j["properties"]["_Metallic"] = 0.0f;
    j["properties"]["_Glossiness"] = liso;
    return j;
}

// Filled by position in the calls below. The first five members are all strings, so two swapped
// names still compile and simply paint the wrong layer. Names leave out the folder, which terreno
// adds.
struct Capas {
    const char* base;
    const char* roca;      // red: high ground and steep slopes
    const char* verde;     // green: grass patches and the central clearing
    const char* orilla;    // blue: river banks
    const char* variacion; // alpha: the larger second variation
    float liso;
};

// The base goes to _MainTex and the four layers to _Layer0 to _Layer3 in the channel order red,
// green, blue, alpha. Each has a tiling of its own, so their patterns do not repeat in step: at
// 0.35 against the base's 1.0, the variation's pattern is almost three times as large.
OrderedJson terreno(const Capas& c) {
    OrderedJson j = mat::nuevo("Terrain", 2000);
    // Must stay a reference: writing to a copy would leave the returned document with empty
    // properties.
    auto& p = j["properties"];
    std::string raiz = "Texturas/Terreno/";
    p["_Color"] = mat::color(1, 1, 1, 1);
    p["_MainTex"] = raiz + c.base;
    p["_MainTex_ST"] = mat::tiling(1.0f, 1.0f);
    p["_Layer0"] = raiz + c.roca;
    p["_Layer0_ST"] = mat::tiling(0.45f, 0.45f);
    p["_Layer1"] = raiz + c.verde;
    p["_Layer1_ST"] = mat::tiling(0.8f, 0.8f);
    p["_Layer2"] = raiz + c.orilla;
    p["_Layer2_ST"] = mat::tiling(1.3f, 1.3f);
    p["_Layer3"] = raiz + c.variacion;
    p["_Layer3_ST"] = mat::tiling(0.35f, 0.35f);
    p["_Glossiness"] = c.liso;
    p["_Metallic"] = 0.0f;
    return j;
}

// Also filled by position: four colours, then the sun's size, the exposure, the texture and the
// stars. The colours share one type, as do the two numbers after them, so the compiler does not
// notice a wrong order.
struct Cielo {
    vec3 arriba, horizonte, abajo, sol;
    float tamSol; // angular radius of the sun's disc, degrees
    float exposicion;
    const char* textura; // null: gradient only
    float estrellas;     // density of the sky shader's own faint stars, 0-1
};

OrderedJson cielo(const Cielo& c) {
    OrderedJson j = mat::nuevo("Sky", 1000);
    auto& p = j["properties"];
    p["_SkyTop"] = mat::color(c.arriba);
    p["_SkyHorizon"] = mat::color(c.horizonte);
    p["_SkyBottom"] = mat::color(c.abajo);
    p["_SunColor"] = mat::color(c.sol);
    p["_SunSize"] = c.tamSol;
    p["_Exposure"] = c.exposicion;
    // Without a texture the key is left out altogether rather than written as null.
    if (c.textura) p["_MainTex"] = mat::textura(c.textura, true, true);
    p["_StarDensity"] = c.estrellas;
    return j;
}

} // namespace

// Builds each document in turn and hands it to pq under its resource name. The entries are
// independent, except that Emisivo starts as a copy of Opaco, and every name has to match the one
// by which the material is looked up.
void arte::Materiales(Paquete& pq) {
    // --- The palette's base materials: coloured per use by the game ---
    OrderedJson opaco = mat::nuevo("Lit", 2000);
    opaco["properties"]["_Color"] = mat::color(1, 1, 1, 1);
    opaco["properties"]["_MainTex"] = "Texturas/grano";
    opaco["properties"]["_Metallic"] = 0.0f;
    opaco["properties"]["_Glossiness"] = 0.25f;
    pq.Material("Materiales/Opaco", opaco);

    // A full copy, taken once opaco is complete, so it inherits the grain texture and the gloss.
    // Any property added to opaco below this line would not reach it. Emission starts black, which
    // adds no light until another colour is set.
    OrderedJson emisivo = opaco;
    emisivo["properties"]["_EmissionColor"] = mat::color(0, 0, 0, 1);
    pq.Material("Materiales/Emisivo", emisivo);

    OrderedJson plano = mat::nuevo("Unlit", 2000);
    plano["properties"]["_Color"] = mat::color(1, 1, 1, 1);
    pq.Material("Materiales/Plano", plano);

    OrderedJson brillo = mat::nuevo("Glow", 3000);
    brillo["properties"]["_Color"] = mat::color(1, 1, 1, 1);
    pq.Material("Materiales/Brillo", brillo);

    // --- Primitives of the world ---
    pq.Material("Materiales/Caja", texturizado("Texturas/caja", 0.12f, {1, 1}));
    // Each call gives the gloss and then the repeats in x and y: Corteza has gloss 0.06 and
    // repeats 2 by 3.
    pq.Material("Materiales/Corteza", texturizado("Texturas/corteza", 0.06f, {2, 3}));
    pq.Material("Materiales/Pino", texturizado("Texturas/pino", 0.1f, {1, 1}));
    pq.Material("Materiales/Hojas", texturizado("Texturas/hojas", 0.12f, {3, 2}));
    // The only call that passes a tint, a faint blue; the others keep the white default. Its gloss
    // of 0.72 is far above the 0.06 to 0.12 of the rest of the group.
    pq.Material("Materiales/Hielo", texturizado("Texturas/hielo", 0.72f, {2, 1}, vec3(0.92f, 0.97f, 1.0f)));

    OrderedJson agua = mat::nuevo("Water", 3000);
    agua["properties"]["_Color"] = mat::color(0.22f, 0.44f, 0.50f, 0.78f);
    // More opaque than _Color: alpha 0.95 against 0.78.
    agua["properties"]["_DeepColor"] = mat::color(0.05f, 0.16f, 0.22f, 0.95f);
    agua["properties"]["_WaveScale"] = 0.07f;
    agua["properties"]["_WaveSpeed"] = 0.6f;
    agua["properties"]["_Glossiness"] = 0.9f;
    // A normal map holds directions, not colours, so sRGB decoding would bend them. Turning it off
    // makes mat::textura write an object with "texture", "wrap": "repeat" and "srgb": false
    // instead of a plain name.
    agua["properties"]["_MainTex"] = mat::textura("Texturas/agua", true, false); // a ripple normal map
    agua["properties"]["_MainTex_ST"] = mat::tiling(2.0f, 1.0f);
    pq.Material("Materiales/Agua", agua);

    // Both materials differ only in name and texture. std::pair turns the literals into const
    // char*, so the two pairs have the same type despite the different string lengths, as the
    // braced list requires.
    for (auto [nombre, textura] :
         {std::pair{"Materiales/Pasto", "Texturas/pasto"}, std::pair{"Materiales/Flores", "Texturas/flores"}}) {
        OrderedJson g = mat::nuevo("Grass", 2450);
        g["properties"]["_Color"] = mat::color(1, 1, 1, 1);
        // Clamped, so filtering at one border does not pull in texels from the opposite side; with
        // repeat, a line could show along the edge of a blade or flower.
        g["properties"]["_MainTex"] = mat::textura(textura, false);
        g["properties"]["_Cutoff"] = 0.45f;
        pq.Material(nombre, g);
    }

    OrderedJson fogonazo = mat::nuevo("Particle", 3000);
    fogonazo["properties"]["_Color"] = mat::color(1.0f, 0.9f, 0.75f, 1.0f);
    // Clamped like the grass textures, and still sRGB because it holds colour.
    fogonazo["properties"]["_MainTex"] = mat::textura("Texturas/fogonazo", false);
    fogonazo["properties"]["_Blend"] = 1.0f;
    pq.Material("Materiales/Fogonazo", fogonazo);

    // --- Terrains: base, then the layers the four vertex-colour channels select ---
    pq.Material("Materiales/Terreno",
                terreno({"valle_pasto", "valle_roca", "valle_pasto_claro", "valle_orilla", "valle_pasto_seco", 0.08f}));
    pq.Material("Materiales/Terreno_desierto", terreno({"desierto_arena", "desierto_roca", "desierto_arena_clara",
                                                        "desierto_barro", "desierto_grava", 0.1f}));
    // The glossiest ground, at 0.3; the other four lie between 0.05 and 0.1.
    pq.Material("Materiales/Terreno_artico",
                terreno({"artico_nieve", "artico_roca", "artico_nieve_dura", "artico_hielo", "artico_ventisca", 0.3f}));
    pq.Material("Materiales/Terreno_quemada",
                terreno({"quemada_tierra", "quemada_roca", "quemada_pasto", "quemada_barro", "quemada_ceniza", 0.06f}));
    pq.Material("Materiales/Terreno_luna", terreno({"luna_regolito", "luna_roca", "luna_polvo_claro",
                                                    "luna_polvo_oscuro", "luna_crateres", 0.05f}));

    // --- Skies: the horizon matches each world's fog so distant ground melts into it ---
    pq.Material("Materiales/Cielo", cielo({{0.25f, 0.47f, 0.82f},
                                           {0.72f, 0.80f, 0.88f},
                                           {0.52f, 0.56f, 0.58f},
                                           {1.0f, 0.95f, 0.86f},
                                           1.6f,
                                           1.0f,
                                           "Texturas/Cielo/nubes",
                                           0.0f}));
    pq.Material("Materiales/Cielo_desierto", cielo({{0.38f, 0.56f, 0.80f},
                                                    {0.88f, 0.82f, 0.69f},
                                                    {0.72f, 0.62f, 0.46f},
                                                    {1.0f, 0.93f, 0.8f},
                                                    2.2f,
                                                    1.08f,
                                                    "Texturas/Cielo/calima",
                                                    0.0f}));
    // The sun's colour is darker than the horizon, 0.5 against 0.82 in red, so its wide 3 degree
    // disc does not stand out as a bright spot.
    pq.Material("Materiales/Cielo_artico", cielo({{0.56f, 0.61f, 0.68f},
                                                  {0.82f, 0.86f, 0.90f},
                                                  {0.78f, 0.82f, 0.86f},
                                                  {0.5f, 0.53f, 0.58f},
                                                  3.0f,
                                                  0.95f,
                                                  "Texturas/Cielo/tormenta",
                                                  0.0f}));
    pq.Material("Materiales/Cielo_quemada", cielo({{0.26f, 0.22f, 0.26f},
                                                   {0.78f, 0.50f, 0.32f},
                                                   {0.42f, 0.32f, 0.27f},
                                                   {1.0f, 0.62f, 0.38f},
                                                   3.0f,
                                                   1.0f,
                                                   "Texturas/Cielo/humo",
                                                   0.0f}));
    // The only sky with shader stars, at full density on top of its own texture. Its three
    // gradient colours are nearly black, and its sun is the smallest of the five at 0.8 degrees.
    pq.Material("Materiales/Cielo_luna", cielo({{0.0f, 0.0f, 0.01f},
                                                {0.02f, 0.02f, 0.03f},
                                                {0.02f, 0.02f, 0.02f},
                                                {1.0f, 0.98f, 0.95f},
                                                0.8f,
                                                1.0f,
                                                "Texturas/Cielo/galaxia",
                                                1.0f}));
}
