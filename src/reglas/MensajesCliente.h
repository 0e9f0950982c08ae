// The texts this client sends to the match server: compact JSON, no spaces, keys in a fixed order,
// floats written by F ("0.###", invariant) and vectors by V. Also the one text the link makes up itself
// when the connection is lost.
#pragma once

#include "platform/util/Vec.h"

#include <optional>
#include <string>
#include <string_view>

namespace MsgCliente {

// The receive loop's marker for a lost connection; never sent.
inline constexpr std::string_view Cerrado = "{\"t\":\"_cerrado\"}";

std::string F(float v);     // at most three decimals, trailing zeros and point dropped
std::string V(vec3 v);      // [x,y,z] with F
std::string Reloj(float v); // always three decimals, for "tc"

// The periodic state; `yawVehiculo` is present while the player sits in a vehicle.
std::string Estado(vec3 p, float yaw, float pitch, int arma, int postura, float reloj,
                   std::optional<float> yawVehiculo = std::nullopt);
std::string Tiro(int arma, vec3 boca, vec3 fin);
std::string Granada(vec3 origen, vec3 velocidad);
std::string Accion(std::string_view nombre);
std::string Golpe(int victima, float dano, int arma, bool cabeza);
std::string GolpeEnemigo(int enemigo, float dano, int arma);
std::string GolpeProtegido(float dano, int arma, bool cabeza);
std::string GolpeVehiculo(int vehiculo, float dano, int arma);
std::string Atropello(int victima, bool esEnemigo);
std::string AtropelloProtegido();
std::string Dano(float dano, vec3 origen, int arma);
std::string Voz(std::string_view base64);
std::string Auto(int vehiculo);
std::string Tomar(int punto);
std::string Saltar();

} // namespace MsgCliente
