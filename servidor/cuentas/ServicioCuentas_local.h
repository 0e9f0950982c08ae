// What the service's source files share: the parsed request, the refusal a route throws, and the JSON
// answers.
#pragma once

#include "platform/util/Json.h"
#include "servidor/cuentas/ServicioCuentas.h"

#include <string>

namespace cuentas {

// A route's refusal: the status and the text the player reads ("detail").
struct Rechazo {
    int Estado;
    std::string Detalle;
};

struct ServicioCuentas::Peticion {
    Json Cuerpo;         // the JSON object sent
    std::string Origen;  // the peer's address
    int64_t Ahora = 0;   // Unix seconds when the request arrived
    std::string Cuenta;  // the authenticated account, once Autenticar found it
    int64_t Visto = 0;   // the account's last poll before this request (Autenticar)
    int64_t Jugando = 0; // and whether it was in a match then

    // The string field `clave`, "" when missing; a value of another kind or longer than `maximo` bytes is
    // refused (400).
    std::string Texto(const char* clave, size_t maximo) const;
    int Entero(const char* clave) const; // 0 when missing; a value of another kind is refused (400)
};

namespace textos {
inline constexpr const char* Invalida = "Petición no válida";
inline constexpr const char* SinSesion = "Tu sesión no es válida: vuelve a entrar";
inline constexpr const char* SinCodigo = "No existe ningún operador con ese código";
} // namespace textos

inline RespuestaCuentas Ok(const Json& j = Json::object()) {
    return {200, j.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json"};
}

} // namespace cuentas
