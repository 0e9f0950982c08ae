/*
 * Builds the map's lists from a seed and answers where the ground can be walked. The constructor's
 * order matters: the core comes first because the lists are read from it, and obstacles are filled
 * before the random spawn points that are tested against them.
 */
#include "servidor/Mapa.h"

#include "platform/util/Random.h"

#include <cmath>

namespace servidor {

Mapa::Mapa(int32_t semilla) {
    nucleo.Iniciar(semilla);

    // The records as the world builder copies them out, so both walk the same list.
    const auto& objetos = nucleo.Objetos();
    std::vector<float> registros(objetos.size() * Morvena::CamposObj);
    nucleo.CopiarObjetos(registros.data(), static_cast<int32_t>(objetos.size()));
    puntosArma = PuntosMundo::Armas(registros);
    puntosVehiculo = PuntosMundo::Vehiculos(registros);
    teles = PuntosMundo::Teletransportes(registros);
    for (const Morvena::Obj& o : objetos)
        if (o.radio > 0.0f) obstaculos.push_back({o.x, o.z, o.radio, o.alto});

    for (int32_t i = 0; i < Morvena::Apariciones; i++) {
        float p[3];
        nucleo.Aparicion(i, p);
        if (Transitable(p[0], p[2])) apariciones.push_back({p[0], p[1], p[2]});
    }
    Random r(static_cast<uint32_t>(semilla) * 2654435761u);
    // The cap on tries bounds the loop, so the list may end with fewer than 36 points.
    for (int intentos = 0; intentos < 400 && apariciones.size() < 36; intentos++) {
        float a = r.range(0.0f, 6.2831853f), d = r.range(20.0f, 115.0f);
        float x = d * std::cos(a), z = d * std::sin(a);
        if (!Transitable(x, z)) continue;
        bool libre = true;
        for (const Obstaculo& o : obstaculos) {
            float dx = o.X - x, dz = o.Z - z;
            // Compares squares to avoid a root: for a radius of 3 the limit is 25, so a point 4 m
            // away (16) is rejected.
            if (dx * dx + dz * dz < (o.Radio + 2.0f) * (o.Radio + 2.0f)) libre = false;
        }
        if (libre) apariciones.push_back(Suelo(x, z));
    }
}

const Mapa& Mapa::Valle() {
    static const Mapa valle(SemillaValle);
    return valle;
}

float Mapa::DistRio(float x, float z) const {
    return std::abs(x - Morvena::RioX(z));
}

bool Mapa::Transitable(float x, float z) const {
    return x * x + z * z < (Limite() - 8.0f) * (Limite() - 8.0f) && DistRio(x, z) > 10.0f;
}

} // namespace servidor
