// The art pack's one palette. Every model samples the palette texture "Texturas/paleta": a grid of swatches,
// one per colour below, each a small ramp of shades, so a face picks its colour and a shade by its texture
// coordinate. Textures painted for primitives (crate, bark, grass...) draw from the same colours.
#pragma once

#include "platform/scene/Math.h"

#include <cstdint>

// Swatch order is the palette texture's layout (row-major, 16 swatches per row); append only.
enum class Tono : uint8_t {
    // Stone and ground
    Roca,
    RocaOscura,
    RocaClara,
    PiedraRio,
    PiedraRioOscura,
    Tierra,
    // Plants and wood
    Musgo,
    MusgoOscuro,
    Corteza,
    CortezaOscura,
    Madera,
    MaderaOscura,
    Hoja,
    HojaClara,
    HojaOscura,
    Helecho,
    HelechoClaro,
    Raiz,
    // Weapons
    Pavonado,
    Acero,
    Polimero,
    PolimeroGris,
    MaderaAK,
    Nogal,
    Oliva,
    Lente,
    Laton,
    // Vehicles
    VerdeMilitar,
    VerdeMilitarOscuro,
    Blanco,
    Rojo,
    Lona,
    Neumatico,
    Llanta,
    Faro,
    Piloto,
    Cromo,
    GrisAvion,
    GrisAvionOscuro,
    Naranja,
    Crema,
    Cuerda,
    Negro,
    // Bodies
    PielClara,
    PielMedia,
    PielOscura,
    AzulMarino,
    AzulMarinoOscuro,
    Kevlar,
    CamoGris,
    CamoGrisOscuro,
    CamoGrisClaro,
    NegroMate,
    Caqui,
    CaquiOscuro,
    Cuero,
    Hueso,
    Visor,
    Filtro,
    // Aliens
    AlienVerde,
    AlienVerdeOscuro,
    AlienVientre,
    AlienVioleta,
    AlienVioletaOscuro,
    AlienPlaca,
    AlienOjo,
    AlienRojo,
    AlienCarne,
    AlienEspina,
    Cantidad
};

namespace colores {

constexpr int kLado = 256;              // palette texture side in pixels
constexpr int kCeldas = 16;             // swatches per row
constexpr int kCelda = kLado / kCeldas; // swatch side in pixels (16)
constexpr int kTonos = static_cast<int>(Tono::Cantidad);
static_assert(kTonos <= kCeldas * kCeldas, "the palette texture holds 256 swatches");

// Brightened palettes for the weapons: a material coloured this grey over "Texturas/paleta_armas" (black
// guns) or "Texturas/paleta_madera" (guns with wooden furniture) shows the palette's colours.
constexpr float kGananciaArmas = 0.35f;
constexpr float kGananciaMadera = 0.6f;

// sRGB base colour of a swatch, 0-1.
vec3 base(Tono t);
// Texture coordinate of a pixel centre inside swatch t: `sombra` 0-1 walks the shade ramp (dark to light),
// `matiz` 0-1 the slight warm-to-cool shift. Coordinates are the engine's: (0, 0) is the image's bottom-left.
vec2 uv(Tono t, float sombra, float matiz);

} // namespace colores
