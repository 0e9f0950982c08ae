// The texts the match server sends, written in the form the client's reader takes them: one compact JSON
// object per message, "t" first, then the record's fields in declaration order. Numbers are written with
// at most three decimals; a value that is not finite is written 0, because JSON has no place for it.
// Names from players are escaped, so no nickname can break a message.
#pragma once

#include "platform/util/Vec.h"
#include "reglas/MensajesServidor.h"
#include "reglas/Progreso.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace MsgServidor {

// --- Number and text writing, shared by the message writers ---
void Real(std::string& s, float v);             // at most three decimals, trailing zeros dropped
void Vector(std::string& s, vec3 v);            // [x,y,z]
void Texto(std::string& s, std::string_view v); // a JSON string literal, escaped; invalid UTF-8 replaced

// One roster row ("lista" holds them as parallel arrays).
struct FilaLista {
    int Id = 0;
    std::string Apodo;
    int Color = 0;
    int Bajas = 0, Muertes = 0, Puntos = 0;
    int Equipo = -1;
    bool Bot = false;
    int Avatar = 0;
    int Rango = -1;
};

// The snapshot's parts that are present; an absent alien list is left out, so the client keeps its aliens.
struct Instantanea {
    float Ts = 0.0f;
    std::span<const JugadorEnEstado> Jugadores;
    std::optional<std::span<const EnemigoEnEstado>> Enemigos;
    int Quedan = 0;
    int Oleada = 0;
    int Segundos = 0;
    std::span<const int> Armas; // availability per weapon point, 1 available; left out when empty
};

std::string Hola(int id, std::string_view modo, std::string_view sala, vec3 p, float yaw, int oleada, int equipo);
std::string Lista(std::span<const FilaLista> filas);
std::string Estado(const Instantanea& s);
// Appends the snapshot to `s` (cleared first), so a room can keep one buffer between ticks.
void Estado(std::string& s, const Instantanea& i);
std::string Tiro(int id, int arma, vec3 o, vec3 f);
std::string Granada(int id, vec3 o, vec3 v);
std::string Plasma(int enemigo, int tipo, vec3 o, vec3 v, float dano);
std::string Muerte(int victima, int asesino, int arma, bool enemigo, bool cabeza, int puesto = 0);
std::string Golpeado(int atacante, float dano, vec3 o, bool roto);
std::string Aparece(int id, vec3 p, float yaw);
std::string Oleada(int n, int bono);
std::string Fin(std::string_view titulo, std::string_view texto, int reinicio);
std::string Accion(int id, std::string_view accion);
std::string Voz(int id, std::string_view base64);
// The experience report of the match that just ended, for one person.
std::string Xp(const Progreso::Resultado& r);
std::string Arma(int punto, int id, bool disponible, int tipo);
std::string Aviso(std::string_view texto, bool grande);
std::string Entra(int id, std::string_view apodo);
std::string Sale(int id, std::string_view apodo);
std::string Actualiza();
// The body of GET /salas.
std::string Salas(const MsgSalas& s);

} // namespace MsgServidor
