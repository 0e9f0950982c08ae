#include "world/Bioma.h"

namespace {

vec4 rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

struct Tabla {
    Bioma valle, desierto, artico, quemada, luna;
    std::vector<const Bioma*> todos;

    // Sets what differs from the defaults in the class. The valley, for example, keeps the default
    // sun and the 70 to 320 m fog.
    Tabla() {
        Bioma& v = valle;
        v.Id = "valle";
        v.Nombre = "ANILLO MORVENA";
        v.Lugar = "Valle del Anillo · praderas y bosque";
        v.Semilla = 1977;
        v.Niebla = rgb(0.72f, 0.79f, 0.86f);
        v.AmbCielo = rgb(0.6f, 0.68f, 0.8f);
        v.AmbEcuador = rgb(0.46f, 0.5f, 0.46f);
        v.AmbSuelo = rgb(0.24f, 0.24f, 0.2f);

        Bioma& d = desierto;
        d.Id = "desierto";
        d.Nombre = "DUNAS DE KHARIM";
        d.Lugar = "Desierto · mediodía, 46 °C";
        d.Semilla = 4402;
        d.Terreno = "Terreno_desierto";
        d.Cielo = "Cielo_desierto";
        d.Niebla = rgb(0.86f, 0.8f, 0.68f);
        d.NieblaIni = 60.0f;
        d.NieblaFin = 300.0f;
        d.Sol = rgb(1.0f, 0.93f, 0.8f);
        d.SolIntensidad = 1.45f;
        d.SolGiro = {66.0f, 20.0f, 0.0f};
        d.AmbCielo = rgb(0.75f, 0.72f, 0.65f);
        d.AmbEcuador = rgb(0.62f, 0.52f, 0.38f);
        d.AmbSuelo = rgb(0.36f, 0.28f, 0.18f);
        d.Arboles = d.Pinos = d.Pasto = d.Matas = false;
        // With 2, Construir skips the river mesh, but the river's line still exists for distance
        // queries.
        d.Rio = 2;

        Bioma& a = artico;
        a.Id = "artico";
        a.Nombre = "GLACIAR BOREAL";
        a.Lugar = "Ártico · tormenta de nieve, −28 °C";
        a.Semilla = 7310;
        a.Terreno = "Terreno_artico";
        a.Cielo = "Cielo_artico";
        a.Niebla = rgb(0.82f, 0.86f, 0.9f);
        a.NieblaIni = 25.0f;
        a.NieblaFin = 190.0f;
        a.Sol = rgb(0.86f, 0.9f, 1.0f);
        a.SolIntensidad = 0.95f;
        a.SolGiro = {28.0f, 120.0f, 0.0f};
        a.AmbCielo = rgb(0.72f, 0.78f, 0.86f);
        a.AmbEcuador = rgb(0.66f, 0.7f, 0.76f);
        a.AmbSuelo = rgb(0.5f, 0.52f, 0.56f);
        a.Arboles = a.Pasto = a.Matas = false;
        a.Pinos = true;
        a.Rio = 1;
        a.TintePinos = rgb(0.75f, 0.82f, 0.8f);

        Bioma& q = quemada;
        q.Id = "quemada";
        q.Nombre = "TIERRA QUEMADA";
        q.Lugar = "Frente de guerra · atardecer, humo y ceniza";
        q.Semilla = 9157;
        q.Terreno = "Terreno_quemada";
        q.Cielo = "Cielo_quemada";
        q.Niebla = rgb(0.55f, 0.42f, 0.34f);
        q.NieblaIni = 40.0f;
        q.NieblaFin = 230.0f;
        q.Sol = rgb(1.0f, 0.62f, 0.38f);
        q.SolIntensidad = 1.1f;
        q.SolGiro = {14.0f, -70.0f, 0.0f};
        q.AmbCielo = rgb(0.66f, 0.52f, 0.46f);
        q.AmbEcuador = rgb(0.52f, 0.4f, 0.32f);
        q.AmbSuelo = rgb(0.24f, 0.19f, 0.16f);
        q.Arboles = q.Pasto = q.Matas = false;
        q.Pinos = true;
        q.Rio = 0;
        q.TintePinos = rgb(0.25f, 0.2f, 0.18f);

        Bioma& l = luna;
        l.Id = "luna";
        l.Nombre = "CARA OCULTA";
        l.Lugar = "La Luna · sin atmósfera, gravedad 1/6";
        l.Semilla = 1610;
        l.Terreno = "Terreno_luna";
        l.Cielo = "Cielo_luna";
        l.Niebla = rgb(0.02f, 0.02f, 0.03f);
        l.NieblaIni = 260.0f;
        l.NieblaFin = 700.0f;
        l.Sol = rgb(1.0f, 0.98f, 0.95f);
        l.SolIntensidad = 1.6f;
        l.SolGiro = {22.0f, 60.0f, 0.0f};
        l.AmbCielo = rgb(0.16f, 0.17f, 0.2f);
        l.AmbEcuador = rgb(0.12f, 0.12f, 0.13f);
        l.AmbSuelo = rgb(0.06f, 0.06f, 0.06f);
        // Construir's ambience step multiplies this by 9.81, giving about 3.14 m/s2 downwards.
        l.Gravedad = 0.32f;
        l.Arboles = l.Pinos = l.Pasto = l.Matas = false;
        l.AnilloEnElCielo = false;
        l.Rio = 2;
        l.TinteRocas = rgb(0.55f, 0.55f, 0.56f);

        todos = {&valle, &desierto, &artico, &quemada, &luna};
    }
};

// A local static is built on the first call, so it is ready even when another static initialiser
// asks for it.
const Tabla& tabla() {
    static const Tabla t;
    return t;
}

} // namespace

// Set during static initialisation; until this line has run the pointer is null, so static
// initialisers elsewhere should not rely on it.
const Bioma* Bioma::Actual = &Bioma::Valle();

const Bioma& Bioma::Valle() { return tabla().valle; }
const Bioma& Bioma::Desierto() { return tabla().desierto; }
const Bioma& Bioma::Artico() { return tabla().artico; }
const Bioma& Bioma::Quemada() { return tabla().quemada; }
const Bioma& Bioma::Luna() { return tabla().luna; }
const std::vector<const Bioma*>& Bioma::Todos() { return tabla().todos; }

// Exact, case-sensitive comparison. An unknown id gives null, which Construir takes as the valley.
const Bioma* Bioma::Buscar(const std::string& id) {
    for (const Bioma* b : Todos())
        if (b->Id == id) return b;
    return nullptr;
}
