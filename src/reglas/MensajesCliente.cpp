/*
 * Builds the JSON texts sent to the match server by joining fixed fragments with formatted values.
 * Numbers go through I, F or Reloj, positions through V, and free text through Literal, which
 * quotes and escapes it. The message functions return a finished object and keep no state. Their
 * keys and value kinds have to match what the reader in LecturaCliente.cpp asks for, since a
 * required key renamed on one side counts there as a missing field.
 */
#include "reglas/MensajesCliente.h"

#include "platform/util/Format.h"
#include "platform/util/Json.h"

namespace MsgCliente {
namespace {

// A JSON string literal; the names and Base64 we send never need escaping, but a text never breaks the
// message whatever it holds.
std::string Literal(std::string_view s) {
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw from dump.
    return Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string I(int v) {
    return std::to_string(v);
}

// Texts grow from a string object: GCC 12 warns falsely on a literal followed by a temporary.
std::string S(const char* literal) {
    return std::string(literal);
}

} // namespace

std::string F(float v) {
    return format::decimals(v, 3, 0);
}

std::string V(vec3 v) {
    return S("[") + F(v.x) + "," + F(v.y) + "," + F(v.z) + "]";
}

std::string Reloj(float v) {
    return format::decimals(v, 3, 3);
}

std::string Estado(vec3 p, float yaw, float pitch, int arma, int postura, float reloj,
                   std::optional<float> yawVehiculo) {
    std::string s = S("{\"t\":\"e\",\"p\":") + V(p) + ",\"r\":[" + F(yaw) + "," + F(pitch) + "],\"a\":" + I(arma) +
                    ",\"m\":" + I(postura) + ",\"tc\":" + Reloj(reloj);
    // Outside a vehicle the key is left out, not written as null: the reader tests only for its
    // presence and then demands a number.
    if (yawVehiculo) s += ",\"vy\":" + F(*yawVehiculo);
    return s + "}";
}

std::string Tiro(int arma, vec3 boca, vec3 fin) {
    return S("{\"t\":\"tiro\",\"a\":") + I(arma) + ",\"o\":" + V(boca) + ",\"f\":" + V(fin) + "}";
}

std::string Granada(vec3 origen, vec3 velocidad) {
    return S("{\"t\":\"granada\",\"o\":") + V(origen) + ",\"v\":" + V(velocidad) + "}";
}

std::string Accion(std::string_view nombre) {
    return S("{\"t\":\"accion\",\"a\":") + Literal(nombre) + "}";
}

std::string Golpe(int victima, float dano, int arma, bool cabeza) {
    // The flag goes out as 1 or 0 because the reader takes it with Entero, which refuses a JSON
    // true or false.
    return S("{\"t\":\"golpe\",\"v\":") + I(victima) + ",\"d\":" + F(dano) + ",\"a\":" + I(arma) +
           ",\"c\":" + (cabeza ? "1" : "0") + "}";
}

std::string GolpeEnemigo(int enemigo, float dano, int arma) {
    return S("{\"t\":\"golpeE\",\"e\":") + I(enemigo) + ",\"d\":" + F(dano) + ",\"a\":" + I(arma) + "}";
}

std::string GolpeProtegido(float dano, int arma, bool cabeza) {
    return S("{\"t\":\"golpeV\",\"d\":") + F(dano) + ",\"a\":" + I(arma) + ",\"c\":" + (cabeza ? "1" : "0") + "}";
}

std::string GolpeVehiculo(int vehiculo, float dano, int arma) {
    return S("{\"t\":\"golpeVeh\",\"k\":") + I(vehiculo) + ",\"d\":" + F(dano) + ",\"a\":" + I(arma) + "}";
}

std::string Atropello(int victima, bool esEnemigo) {
    // The key tells the reader which kind of id follows: Atropello(7, true) gives
    // {"t":"atropello","e":7}, and with false the 7 sits under "v".
    std::string s = esEnemigo ? "{\"t\":\"atropello\",\"e\":" : "{\"t\":\"atropello\",\"v\":";
    s += I(victima);
    s += "}";
    return s;
}

std::string AtropelloProtegido() {
    return S("{\"t\":\"atropello\",\"vip\":1}");
}

std::string Dano(float dano, vec3 origen, int arma) {
    return S("{\"t\":\"dano\",\"d\":") + F(dano) + ",\"o\":" + V(origen) + ",\"a\":" + I(arma) + "}";
}

std::string Voz(std::string_view base64) {
    return S("{\"t\":\"voz\",\"d\":") + Literal(base64) + "}";
}

std::string Auto(int vehiculo) {
    return S("{\"t\":\"auto\",\"k\":") + I(vehiculo) + "}";
}

std::string Tomar(int punto) {
    return S("{\"t\":\"tomar\",\"k\":") + I(punto) + "}";
}

std::string Saltar() {
    return S("{\"t\":\"saltar\"}");
}

} // namespace MsgCliente
