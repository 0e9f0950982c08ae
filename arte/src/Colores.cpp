/*
 * Turns a Tono into either a colour value or a place in the palette texture. The colour comes from
 * a plain switch, while the coordinate is arithmetic on the enumerator's number, so the two agree
 * only if the texture is painted with the same swatch order and cell size. Neither function keeps
 * state, so calls may come in any order.
 */
#include "Colores.h"

#include <algorithm>

namespace colores {

// The colour is chosen by name, so moving a case changes nothing, whereas moving an enumerator
// changes the swatch that uv points at. There is no default label, which lets a compiler warn when
// a new Tono has no case here.
vec3 base(Tono t) {
    switch (t) {
    case Tono::Roca:
        return {0.46f, 0.44f, 0.41f};
    case Tono::RocaOscura:
        return {0.33f, 0.32f, 0.30f};
    case Tono::RocaClara:
        return {0.57f, 0.55f, 0.51f};
    case Tono::PiedraRio:
        return {0.56f, 0.54f, 0.50f};
    case Tono::PiedraRioOscura:
        return {0.46f, 0.45f, 0.43f};
    case Tono::Tierra:
        return {0.38f, 0.29f, 0.20f};
    case Tono::Musgo:
        return {0.38f, 0.48f, 0.21f};
    case Tono::MusgoOscuro:
        return {0.27f, 0.37f, 0.16f};
    case Tono::Corteza:
        return {0.36f, 0.26f, 0.18f};
    case Tono::CortezaOscura:
        return {0.25f, 0.18f, 0.13f};
    case Tono::Madera:
        return {0.74f, 0.58f, 0.38f};
    case Tono::MaderaOscura:
        return {0.55f, 0.41f, 0.26f};
    case Tono::Hoja:
        return {0.33f, 0.52f, 0.20f};
    case Tono::HojaClara:
        return {0.47f, 0.63f, 0.25f};
    case Tono::HojaOscura:
        return {0.21f, 0.37f, 0.15f};
    case Tono::Helecho:
        return {0.29f, 0.54f, 0.22f};
    case Tono::HelechoClaro:
        return {0.43f, 0.66f, 0.28f};
    case Tono::Raiz:
        return {0.43f, 0.32f, 0.22f};
    case Tono::Pavonado:
        return {0.17f, 0.18f, 0.20f};
    case Tono::Acero:
        return {0.46f, 0.47f, 0.49f};
    case Tono::Polimero:
        return {0.12f, 0.12f, 0.13f};
    case Tono::PolimeroGris:
        return {0.27f, 0.28f, 0.29f};
    case Tono::MaderaAK:
        return {0.56f, 0.28f, 0.13f};
    case Tono::Nogal:
        return {0.40f, 0.24f, 0.12f};
    case Tono::Oliva:
        return {0.31f, 0.35f, 0.26f};
    case Tono::Lente:
        return {0.10f, 0.17f, 0.24f};
    case Tono::Laton:
        return {0.78f, 0.60f, 0.28f};
    case Tono::VerdeMilitar:
        return {0.36f, 0.38f, 0.26f};
    case Tono::VerdeMilitarOscuro:
        return {0.25f, 0.27f, 0.19f};
    case Tono::Blanco:
        return {0.80f, 0.80f, 0.78f};
    case Tono::Rojo:
        return {0.62f, 0.16f, 0.12f};
    case Tono::Lona:
        return {0.55f, 0.50f, 0.36f};
    case Tono::Neumatico:
        return {0.09f, 0.09f, 0.09f};
    case Tono::Llanta:
        return {0.32f, 0.33f, 0.32f};
    case Tono::Faro:
        return {0.96f, 0.93f, 0.78f};
    case Tono::Piloto:
        return {0.78f, 0.13f, 0.08f};
    case Tono::Cromo:
        return {0.66f, 0.67f, 0.68f};
    case Tono::GrisAvion:
        return {0.44f, 0.47f, 0.44f};
    case Tono::GrisAvionOscuro:
        return {0.26f, 0.28f, 0.27f};
    case Tono::Naranja:
        return {0.85f, 0.36f, 0.10f};
    case Tono::Crema:
        return {0.94f, 0.86f, 0.74f};
    case Tono::Cuerda:
        return {0.22f, 0.22f, 0.21f};
    case Tono::Negro:
        return {0.05f, 0.05f, 0.05f};
    case Tono::PielClara:
        return {0.80f, 0.62f, 0.50f};
    case Tono::PielMedia:
        return {0.62f, 0.45f, 0.32f};
    case Tono::PielOscura:
        return {0.40f, 0.27f, 0.18f};
    case Tono::AzulMarino:
        return {0.16f, 0.22f, 0.34f};
    case Tono::AzulMarinoOscuro:
        return {0.10f, 0.13f, 0.20f};
    case Tono::Kevlar:
        return {0.13f, 0.14f, 0.15f};
    case Tono::CamoGris:
        return {0.42f, 0.42f, 0.40f};
    case Tono::CamoGrisOscuro:
        return {0.28f, 0.29f, 0.28f};
    case Tono::CamoGrisClaro:
        return {0.58f, 0.58f, 0.55f};
    case Tono::NegroMate:
        return {0.09f, 0.09f, 0.10f};
    case Tono::Caqui:
        return {0.50f, 0.43f, 0.30f};
    case Tono::CaquiOscuro:
        return {0.33f, 0.27f, 0.18f};
    case Tono::Cuero:
        return {0.30f, 0.20f, 0.12f};
    case Tono::Hueso:
        return {0.86f, 0.84f, 0.76f};
    case Tono::Visor:
        return {0.08f, 0.10f, 0.12f};
    case Tono::Filtro:
        return {0.30f, 0.31f, 0.30f};
    case Tono::AlienVerde:
        return {0.42f, 0.55f, 0.30f};
    case Tono::AlienVerdeOscuro:
        return {0.24f, 0.34f, 0.18f};
    case Tono::AlienVientre:
        return {0.68f, 0.70f, 0.50f};
    case Tono::AlienVioleta:
        return {0.36f, 0.30f, 0.52f};
    case Tono::AlienVioletaOscuro:
        return {0.20f, 0.17f, 0.32f};
    case Tono::AlienPlaca:
        return {0.55f, 0.58f, 0.66f};
    case Tono::AlienOjo:
        return {0.95f, 0.85f, 0.25f};
    case Tono::AlienRojo:
        return {0.62f, 0.22f, 0.14f};
    case Tono::AlienCarne:
        return {0.74f, 0.42f, 0.34f};
    case Tono::AlienEspina:
        return {0.84f, 0.80f, 0.66f};
    // Cantidad is the number of tones, not a colour; its case completes the switch and drops to
    // the fallback below.
    case Tono::Cantidad:
        break;
    }
    // Full magenta is reached by Cantidad or by a number cast to Tono that matches no case. No
    // case above returns it, so a missing colour stands out.
    return {1.0f, 0.0f, 1.0f};
}

// Finds the swatch from the enumerator's number, picks a pixel inside it, then scales to 0-1. For
// Acero, number 19, with sombra and matiz at 0.5: column 3, row 1, inner pixel (8, 8), image pixel
// (56, 24), result about (0.221, 0.904).
vec2 uv(Tono t, float sombra, float matiz) {
    int i = static_cast<int>(t);
    // Number 15 is the last swatch of row 0; number 16 wraps to column 0 of row 1.
    int cx = i % kCeldas;
    int cy = i / kCeldas;
    // Keep one pixel away from the swatch border so filtering never reaches a neighbour.
    int px = 1 + static_cast<int>(std::clamp(sombra, 0.0f, 0.999f) * static_cast<float>(kCelda - 2));
    // The usable pixels are 1 to 14. The cap matters at the top: 0.999 * 14 truncates to 13 and
    // gives pixel 14, where a full 1.0 would give 15, on the border. Values outside 0-1 land on
    // the nearest end.
    int py = 1 + static_cast<int>(std::clamp(matiz, 0.0f, 0.999f) * static_cast<float>(kCelda - 2));
    // The added 0.5 moves from the pixel's edge to its middle, so rounding cannot pick the pixel
    // beside it.
    float u = (static_cast<float>(cx * kCelda + px) + 0.5f) / static_cast<float>(kLado);
    float top = (static_cast<float>(cy * kCelda + py) + 0.5f) / static_cast<float>(kLado);
    // Rows were counted from the top of the image, so v is flipped here; without this, swatch row
    // 0 would be read from the bottom row.
    return {u, 1.0f - top};
}

} // namespace colores
