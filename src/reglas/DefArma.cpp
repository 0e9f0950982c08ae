/*
 * Builds a fixed table of weapon rows once and answers questions about a weapon code from it. Each
 * row begins as a default DefArma and a small lambda overwrites the fields that differ, so a field
 * missing from a lambda keeps the default in the struct. Lookups go by the kind stored in the row
 * and not by array position, with a fallback for codes that have no row. The kill-feed names and
 * the damage ceiling are derived from the same rows.
 */
#include "reglas/DefArma.h"

#include "platform/util/Utf8.h"

#include <algorithm>

namespace {

// A row starts from the catalogue's defaults; the lambda sets what the row changes.
template <class F> DefArma Fila(TipoArma tipo, const char* nombre, const char* modelo, F&& poner) {
    DefArma d;
    d.Tipo = tipo;
    d.Nombre = nombre;
    d.Modelo = modelo;
    poner(d);
    return d;
}

// The first four rows must stay in the order of kinds 0 to 3, because De indexes them directly for
// codes without a row. The later rows may stand in any order: kind 12 is at index 5 and kind 11 at
// index 6.
std::array<DefArma, 8> Construir() {
    return {
        Fila(TipoArma::Fusil, "FUSIL DE ASALTO", "fusil",
             [](DefArma& d) {
                 d.Automatica = true;
                 d.Cadencia = 0.09f, d.Dano = 26.0f, d.Dispersion = 1.2f, d.TiempoRecarga = 2.0f, d.Alcance = 120.0f;
                 d.Retroceso = 0.45f, d.Acercar = 44.0f;
                 d.Cargador = 30, d.Reserva = 180, d.ReservaMax = 300;
                 // The hands are placed back from the model's z: here the trigger hand is at 0.98
                 // - 0.6 = 0.38 m and the support hand at 0.98 - 0.38 = 0.6 m.
                 d.EnMano = {0.2f, -0.24f, 0.98f}, d.Largo = 0.86f, d.Agarre = 0.6f, d.Delante = 0.38f, d.Mira = 0.073f;
             }),
        Fila(TipoArma::Pistola, "PISTOLA 9 MM", "pistola",
             [](DefArma& d) {
                 d.Cadencia = 0.24f, d.Dano = 40.0f, d.Dispersion = 0.45f, d.TiempoRecarga = 1.4f, d.Alcance = 90.0f;
                 d.Retroceso = 1.4f, d.Acercar = 58.0f;
                 d.Cargador = 12, d.Reserva = 48, d.ReservaMax = 96;
                 d.EnMano = {0.17f, -0.2f, 0.5f}, d.Largo = 0.21f, d.Agarre = 0.15f, d.Delante = 0.15f, d.Mira = 0.02f;
             }),
        Fila(TipoArma::Escopeta, "ESCOPETA", "escopeta",
             [](DefArma& d) {
                 // Damage counts per pellet, so eight body hits add up to 8 * 26 = 208 before
                 // distance.
                 d.Cadencia = 0.85f, d.Dano = 26.0f, d.Dispersion = 5.5f, d.TiempoRecarga = 2.6f, d.Alcance = 32.0f;
                 d.Retroceso = 3.5f, d.Perdigones = 8, d.Acercar = 60.0f;
                 d.Cargador = 6, d.Reserva = 18, d.ReservaMax = 30;
                 d.EnMano = {0.2f, -0.25f, 1.24f}, d.Largo = 0.98f, d.Agarre = 0.88f, d.Delante = 0.42f, d.Mira = 0.05f;
             }),
        Fila(TipoArma::Francotirador, "MAUSER 98K", "francotirador",
             [](DefArma& d) {
                 d.Cadencia = 1.3f, d.Dano = 150.0f, d.Dispersion = 3.0f, d.TiempoRecarga = 2.6f, d.Alcance = 320.0f;
                 d.Retroceso = 4.0f, d.Zoom = 16.0f, d.Acercar = 50.0f;
                 d.Cargador = 4, d.Reserva = 12, d.ReservaMax = 24;
                 d.EnMano = {0.19f, -0.24f, 1.15f}, d.Largo = 1.11f, d.Agarre = 0.76f, d.Delante = 0.32f,
                 d.Mira = 0.075f;
             }),
        Fila(TipoArma::FusilAK, "FUSIL AK-47", "fusil_ak",
             [](DefArma& d) {
                 d.Automatica = true;
                 d.Cadencia = 0.13f, d.Dano = 32.0f, d.Dispersion = 1.7f, d.TiempoRecarga = 2.3f, d.Alcance = 110.0f;
                 d.Retroceso = 0.8f, d.Acercar = 46.0f;
                 d.Cargador = 30, d.Reserva = 120, d.ReservaMax = 240;
                 d.EnMano = {0.2f, -0.24f, 1.0f}, d.Largo = 0.88f, d.Agarre = 0.546f, d.Delante = 0.264f,
                 d.Mira = 0.075f;
             }),
        Fila(TipoArma::Minigun, "MINIGUN", "minigun",
             [](DefArma& d) {
                 d.Automatica = true;
                 d.Cadencia = 0.05f, d.Dano = 15.0f, d.Dispersion = 2.6f, d.TiempoRecarga = 4.0f, d.Alcance = 90.0f;
                 d.Retroceso = 0.22f, d.Acercar = 64.0f;
                 d.Cargador = 120, d.Reserva = 120, d.ReservaMax = 240;
                 d.EnMano = {0.26f, -0.36f, 1.34f}, d.Largo = 1.1f, d.Agarre = 0.95f, d.Delante = 0.6f, d.Mira = 0.2f;
             }),
        Fila(TipoArma::Cohete, "LANZACOHETES", "cohete",
             [](DefArma& d) {
                 d.Cadencia = 1.0f, d.Dano = 250.0f, d.Dispersion = 0.0f, d.TiempoRecarga = 3.0f, d.Alcance = 200.0f;
                 d.Retroceso = 5.0f, d.Zoom = 34.0f, d.Acercar = 50.0f;
                 d.Cargador = 2, d.Reserva = 2, d.ReservaMax = 4;
                 d.EnMano = {0.3f, -0.27f, 1.24f}, d.Largo = 1.2f, d.Agarre = 0.62f, d.Delante = 0.35f, d.Mira = 0.1f;
             }),
        Fila(TipoArma::Bate, "BATE", "bate",
             [](DefArma& d) {
                 // Magazine and reserve are left at 0, which marks a weapon that neither reloads
                 // nor fires a ray.
                 d.Cadencia = 0.5f, d.Dano = 70.0f, d.Alcance = 3.2f;
                 d.EnMano = {0.24f, -0.12f, 0.75f}, d.Largo = 0.6f, d.Agarre = 0.372f, d.Delante = 0.18f,
                 d.Mira = 0.075f;
             }),
    };
}

} // namespace

const std::array<DefArma, 8>& DefArma::Todas() {
    // A local static is built on the first call, and the language makes that initialisation
    // thread-safe. References handed out stay valid because the array is constant.
    static const std::array<DefArma, 8> todas = Construir();
    return todas;
}

const DefArma& DefArma::De(int t) {
    const auto& todas = Todas();
    for (const DefArma& d : todas)
        if (static_cast<int>(d.Tipo) == t) return d;
    // Reached when no row has the code: -1 gives the rifle at index 0, and 4 or 9 gives the sniper
    // rifle at index 3.
    return todas[static_cast<size_t>(std::clamp(t, 0, 3))];
}

// These are exactly the kinds that have a row. De answers for other codes too, so a caller that
// must tell a carried weapon from a mere damage kind has to ask here.
bool DefArma::EsDeMano(int t) {
    return (t >= 0 && t <= 3) || t == 7 || t == 10 || t == 11 || t == 12;
}

std::string DefArma::NombreDe(int t) {
    switch (t) {
    case 4:
        return "granada";
    case 7:
        return "bate";
    case 8:
        return "culatazo";
    case 9:
        return "atropello";
    case 13:
        return "explosión de vehículo";
    default:
        // Codes with a row of their own take its display name, so 11 gives "lanzacohetes".
        return utf8::toLower(De(t).Nombre);
    }
}

// Shotgun: 26 * 8 * 1.5 = 312. Sniper rifle: 150 * 1 * 2 = 300. Distance is left out, so this is
// an upper bound.
float DefArma::DanoMaximo() const {
    return Dano * static_cast<float>(Perdigones) * (Tipo == TipoArma::Francotirador ? 2.0f : MultCabeza);
}
