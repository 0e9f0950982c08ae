/*
 * Turns an argument list into server options, walking it once from left to right and stopping at
 * the first argument it can't accept, with a message in error. LeerLinea writes its starting
 * values and hands over to LeerOpciones, which overwrites only the fields whose flags appear.
 * Numeric flags go through Numero, so a number is stored only after it has parsed whole and fallen
 * within its range. Fields set before a failure stay set, so the options are complete only when
 * the result is true.
 */
#include "servidor/LineaServidor.h"

#include <charconv>
#include <filesystem>

namespace servidor {
namespace {

// The number must use up the whole string: "80a" parses as 80 but stops at the a, so it fails, as
// do an empty string, a leading space or plus sign, and a value too big for long. v may already
// hold an out-of-range number when this returns false, so callers check the result first.
bool Numero(const std::string& s, long minimo, long maximo, long& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= minimo && v <= maximo;
}

} // namespace

std::string Ayuda() {
    // The ranges and defaults in this text are written by hand, so a limit changed in LeerOpciones
    // or a default changed in LeerLinea must be changed here too.
    return "Uso: tarvok-servidor [opciones]\n"
           "Servidor de partidas de Tarvok: Royale (HTTP y WebSocket en un puerto).\n\n"
           "  --puerto N          puerto TCP (por defecto 8080; 0 lo elige el sistema)\n"
           "  --direccion IP      dirección en la que escucha (por defecto 0.0.0.0)\n"
           "  --ruta RUTA         ruta base del servicio (por defecto /ludomar/api/morvena)\n"
           "  --datos DIR         carpeta de datos del servidor (se crea si falta)\n"
           "  --base URL          base de cuentas compartida, postgresql://usuario@host/base (la contraseña,\n"
           "                      mejor en ~/.pgpass o PGPASSWORD); sin ella, SQLite en --datos\n"
           "  --tls-cert F        certificado PEM: HTTPS y WSS (con --tls-key)\n"
           "  --tls-key F         clave privada PEM del certificado\n"
           "  --bots N            jugadores mínimos por sala de todos contra todos, completados con bots (0-16)\n"
           "  --bots-coop N       lo mismo en cooperativo (0-4)\n"
           "  --dificultad D      facil, normal o dificil (por defecto normal)\n"
           "  --hilos N           hilos de salas y conexiones (por defecto 2)\n"
           "  --max-salas N       salas abiertas a la vez (por defecto 256)\n"
           "  --max-clientes N    conexiones de partida a la vez (por defecto 1024)\n"
           "  --ronda SEG         duración de una ronda de todos contra todos (10-3600, por defecto 600)\n"
           "  --reinicio SEG      pausa entre rondas (1-120, por defecto 10)\n"
           "  --agones            avisa Ready y Health al SDK local de Agones\n"
           "  --help              esta ayuda\n";
}

bool LeerLinea(const std::vector<std::string>& args, Linea& l, std::string& error) {
    Opciones& o = l.Opciones_;
    // Set before the flags are read; assigned afterwards, these would undo what the flags chose.
    o.Direccion = "0.0.0.0";
    o.Puerto = 8080;
    o.MaxSalas = 256;
    o.MaxClientes = 1024;
    return LeerOpciones(args, l, error);
}

bool LeerOpciones(const std::vector<std::string>& args, Linea& l, std::string& error) {
    Opciones& o = l.Opciones_;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        // Advancing i keeps the loop from reading the value as a flag. The reference a still names
        // the flag, so error messages stay right.
        auto valor = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = a + " necesita un valor";
                return false;
            }
            v = args[++i];
            return true;
        };
        auto entero = [&](long minimo, long maximo, long& v) {
            std::string s;
            if (!valor(s)) return false;
            if (!Numero(s, minimo, maximo, v)) {
                error = a + " espera un número entre " + std::to_string(minimo) + " y " + std::to_string(maximo);
                return false;
            }
            return true;
        };
        long n = 0;
        // Does not end the walk: with "--help --foo" the result is false although Ayuda is already
        // true.
        if (a == "--help" || a == "-h") {
            l.Ayuda = true;
        } else if (a == "--puerto") {
            if (!entero(0, 65535, n)) return false;
            o.Puerto = static_cast<uint16_t>(n);
        } else if (a == "--direccion") {
            if (!valor(o.Direccion)) return false;
        } else if (a == "--ruta") {
            if (!valor(o.Ruta)) return false;
            if (!o.Ruta.empty() && o.Ruta.front() != '/') {
                error = "--ruta empieza por /";
                return false;
            }
        } else if (a == "--datos") {
            if (!valor(o.Datos)) return false;
            std::error_code ec;
            // With an error code this reports failure instead of throwing, and a folder that
            // already exists is no error. It runs during the walk, so the folder remains even if a
            // later argument is rejected.
            std::filesystem::create_directories(o.Datos, ec);
            if (ec) {
                error = "--datos: no se pudo crear " + o.Datos + ": " + ec.message();
                return false;
            }
        } else if (a == "--base") {
            if (!valor(o.BaseCuentas)) return false;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (o.BaseCuentas.rfind("postgresql://", 0) != 0 && o.BaseCuentas.rfind("postgres://", 0) != 0) {
                error = "--base espera una dirección postgresql://";
                return false;
            }
        } else if (a == "--tls-cert") {
            if (!valor(o.TlsCert)) return false;
        } else if (a == "--tls-key") {
            if (!valor(o.TlsClave)) return false;
        } else if (a == "--bots") {
            if (!entero(0, 16, n)) return false;
            o.Bots = static_cast<int>(n);
        } else if (a == "--bots-coop") {
            if (!entero(0, 4, n)) return false;
            o.BotsCoop = static_cast<int>(n);
        } else if (a == "--dificultad") {
            std::string d;
            if (!valor(d)) return false;
            if (!LeerDificultad(d, o.Nivel)) {
                error = "--dificultad espera facil, normal o dificil";
                return false;
            }
        } else if (a == "--hilos") {
            if (!entero(1, 64, n)) return false;
            o.Hilos = static_cast<int>(n);
        } else if (a == "--max-salas") {
            if (!entero(1, 100000, n)) return false;
            o.MaxSalas = static_cast<size_t>(n);
        } else if (a == "--max-clientes") {
            if (!entero(1, 1000000, n)) return false;
            o.MaxClientes = static_cast<size_t>(n);
        } else if (a == "--ronda") {
            if (!entero(10, 3600, n)) return false;
            o.DuracionRonda = static_cast<float>(n);
        } else if (a == "--reinicio") {
            if (!entero(1, 120, n)) return false;
            o.Reinicio = static_cast<float>(n);
        } else if (a == "--agones") {
            o.Agones = true;
        } else {
            error = "opción desconocida: " + a + " (prueba --help)";
            return false;
        }
    }
    // Checked after the loop so the two flags may come in either order. It looks at the final
    // options, so one flag can complete a pair whose other half was already set.
    if (o.TlsCert.empty() != o.TlsClave.empty()) {
        error = "--tls-cert y --tls-key van juntos";
        return false;
    }
    return true;
}

} // namespace servidor
