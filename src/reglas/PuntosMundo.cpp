/*
 * Walks the generator's flat array of object records and picks out weapon points, vehicle points
 * and teleporter pads. Each list steps through whole records and skips the kinds it does not want,
 * so a point's number is its place among the kept points, not among the records. Dropping or
 * reordering kept records would shift the numbers.
 */
#include "reglas/PuntosMundo.h"

#include "reglas/DefArma.h"

#include <cmath>

namespace PuntosMundo {

int TipoDePunto(int registro, bool* soloAsesino) {
    bool asesino = registro == Cohete || registro == FrancoAsesino || registro == Minigun;
    // Also written for kinds that give -1, as false.
    if (soloAsesino) *soloAsesino = asesino;
    switch (registro) {
    case Escopeta:
        return Tipo(TipoArma::Escopeta);
    case Francotirador:
    case FrancoAsesino:
        return Tipo(TipoArma::Francotirador);
    case Botiquin:
        return PuntoBotiquin;
    case Bate:
        return Tipo(TipoArma::Bate);
    case AK:
        return Tipo(TipoArma::FusilAK);
    case Cohete:
        return Tipo(TipoArma::Cohete);
    case Minigun:
        return Tipo(TipoArma::Minigun);
    default:
        return -1;
    }
}

std::vector<PuntoArma> Armas(std::span<const float> r) {
    std::vector<PuntoArma> puntos;
    // A trailing partial record is ignored: 15 floats give two records.
    for (size_t i = 0; i + CamposRegistro <= r.size(); i += CamposRegistro) {
        bool asesino = false;
        int tipo = TipoDePunto(static_cast<int>(r[i]), &asesino);
        if (tipo < 0) continue;
        puntos.push_back({static_cast<int>(puntos.size()), tipo, r[i + 1], r[i + 2], asesino});
    }
    return puntos;
}

std::vector<PuntoVehiculo> Vehiculos(std::span<const float> r) {
    std::vector<PuntoVehiculo> puntos;
    for (size_t i = 0; i + CamposRegistro <= r.size(); i += CamposRegistro) {
        if (static_cast<int>(r[i]) != Vehiculo) continue;
        // For vehicles the scale slot, r[i + 3], carries the vehicle kind; r[i + 4] is the turn.
        puntos.push_back(
            {static_cast<int>(puntos.size()), r[i + 1], r[i + 2], r[i + 4], static_cast<int>(std::trunc(r[i + 3]))});
    }
    return puntos;
}

std::vector<std::pair<float, float>> Teletransportes(std::span<const float> r) {
    std::vector<std::pair<float, float>> pads;
    for (size_t i = 0; i + CamposRegistro <= r.size(); i += CamposRegistro)
        if (static_cast<int>(r[i]) == Teletransporte) pads.emplace_back(r[i + 1], r[i + 2]);
    return pads;
}

} // namespace PuntosMundo
