// Sections: safe writing, reading the files, the records, the texts written.
#include "servidor/Almacen.h"

#include "platform/util/Digest.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

namespace servidor {

namespace fs = std::filesystem;

namespace {

constexpr int Version = 1;
constexpr size_t MaxArchivo = 256u << 20; // bytes a store file may hold
constexpr size_t MaxSilencios = 200;      // nicknames one listener can mute
constexpr size_t MaxToken = 512;          // a longer token is no token of ours

// UTC with a resolution of one second: two calls within the same second give the same text, which
// is why Apartar can add a number.
std::string Sufijo() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y%m%dT%H%M%SZ", &tm);
    return b;
}

// A counter read back from a file: a non-negative integer that fits, or nothing.
bool Contador(const Json& j, const char* k, long long maximo, long long& v) {
    // A missing key counts as zero and succeeds, so a record may leave counters out. On a refusal
    // `v` keeps the value it had.
    auto it = j.find(k);
    if (it == j.end()) {
        v = 0;
        return true;
    }
    if (!it->is_number_integer()) return false;
    // An unsigned number beyond the signed range turns negative in this conversion, so the next
    // test refuses it as well.
    long long x = it->get<long long>();
    if (x < 0 || x > maximo) return false;
    v = x;
    return true;
}

// The file's format version; 0 when it has none that is a number.
int VersionDe(const Json& j) {
    auto it = j.find("version");
    if (it == j.end() || !it->is_number_integer()) return 0;
    // Clamped before narrowing to int, so a huge version cannot wrap into a valid one: 5000000000
    // becomes 1000000 and still counts as newer, and -3 becomes 0.
    return static_cast<int>(std::clamp<long long>(it->get<long long>(), 0, 1000000));
}

enum class Lectura { Nada, Leida, Ajena, Ilegible };

// Reads a store file: Nada when there is none, Ilegible when it cannot be read (kept as it is, never
// written over), Ajena when it is not ours (moved aside by the caller); Leida with the JSON object in `j`.
Lectura Leer(const fs::path& ruta, Json& j, std::string& por) {
    std::error_code ec;
    fs::file_status st = fs::status(ruta, ec);
    if (ec || !fs::exists(st)) return Lectura::Nada;
    if (!fs::is_regular_file(st)) {
        por = "no es un archivo";
        return Lectura::Ilegible;
    }
    auto tam = fs::file_size(ruta, ec);
    // Checked before reading, so an oversized file is never loaded into memory. `ec` goes first
    // because the size means nothing when the call failed.
    if (ec || tam > MaxArchivo) {
        por = ec ? ec.message() : "demasiado grande";
        return Lectura::Ilegible;
    }
    std::ifstream f(ruta, std::ios::binary);
    if (!f) {
        por = std::strerror(errno);
        return Lectura::Ilegible;
    }
    std::ostringstream o;
    o << f.rdbuf();
    std::string texto = o.str();
    auto p = json::parse(texto, MaxArchivo);
    // Valid JSON whose top level is not an object, such as an array, ends here just like a syntax
    // error.
    if (!p || !p->is_object()) {
        por = "no es JSON: " + json::describeError(texto);
        return Lectura::Ajena;
    }
    j = std::move(*p);
    return Lectura::Leida;
}

// Moves a file that is not ours out of the way, beside it with the time in its name.
void Apartar(const fs::path& ruta, const std::string& por) {
    fs::path destino = ruta;
    destino += ".corrupto-" + Sufijo();
    std::error_code ec;
    // rename replaces an existing target, so a free name is looked for first to keep files set
    // aside earlier. If the plain name is taken, the next tries end in -1, -2 and so on, up to
    // -99.
    for (int i = 1; fs::exists(destino, ec) && i < 100; i++) {
        destino = ruta;
        destino += ".corrupto-" + Sufijo() + "-" + std::to_string(i);
    }
    fs::rename(ruta, destino, ec);
    if (ec)
        logging::warn("Almacen", ruta.string() + " no se pudo leer (" + por + ") ni apartar: " + ec.message() +
                                     "; no se escribirá encima");
    else
        logging::warn("Almacen", ruta.string() + " no se pudo leer (" + por + "): apartado como " +
                                     destino.filename().string() + "; se empieza de cero");
}

// A store file ready to be read as this version's record, or nothing: none there; unreadable or from a newer
// server (kept as it is, and `escribir` is cleared so it is never saved over); not ours (moved aside).
std::optional<Json> Abrir(const fs::path& ruta, bool& escribir) {
    // `escribir` is only ever cleared here, never set, so the caller must pass it in as true.
    // Cargar passes one flag per file, and a problem with one file leaves the other still being
    // saved.
    Json j;
    std::string por;
    switch (Leer(ruta, j, por)) {
    case Lectura::Nada:
        return std::nullopt;
    case Lectura::Ilegible:
        escribir = false;
        logging::warn("Almacen", ruta.string() + " no se pudo leer (" + por + "): se sigue en memoria");
        return std::nullopt;
    case Lectura::Ajena:
        Apartar(ruta, por);
        return std::nullopt;
    case Lectura::Leida:
        break;
    }
    // Only newer versions stop here: with Version at 1, a file marked 2 is left in place. A file
    // marked 0, or with no version, is returned and then fails the equality test in Cargar, which
    // moves it aside.
    if (VersionDe(j) > Version) {
        escribir = false;
        logging::warn("Almacen", ruta.string() + " es de una versión más nueva: se sigue en memoria");
        return std::nullopt;
    }
    return j;
}

} // namespace

// --- Safe writing ---
bool EscribirSeguro(const std::string& ruta, const std::string& bytes, std::string& error) {
    const fs::path destino(ruta);
    // A bare file name has no parent path; "." gives the folder sync at the end something to open.
    const fs::path carpeta = destino.has_parent_path() ? destino.parent_path() : fs::path(".");
    std::random_device rd;
    // The temporary sits beside the target because rename cannot cross file systems. The process
    // id and a random number keep writers apart, and O_EXCL makes the open fail if the name exists
    // anyway.
    const std::string temporal = ruta + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
    int fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("no se pudo crear el temporal: ") + std::strerror(errno);
        return false;
    }
    size_t hecho = 0;
    // write may take fewer bytes than asked. If 4096 of 10000 go out, the next turn starts at
    // offset 4096 with 5904 left. An interrupted call is repeated from the same offset.
    while (hecho < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + hecho, bytes.size() - hecho);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too; otherwise a write that makes no progress would loop
        // forever.
        if (n <= 0) {
            error = std::string("no se pudo escribir: ") + std::strerror(errno);
            ::close(fd);
            ::unlink(temporal.c_str());
            return false;
        }
        hecho += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::string("fsync: ") + std::strerror(errno);
        ::unlink(temporal.c_str());
        return false;
    }
    // The contents were synced before this step, so a crash around the rename leaves either the
    // whole old file or the whole new one under the name, not a partly written one.
    if (::rename(temporal.c_str(), ruta.c_str()) != 0) {
        error = std::string("rename: ") + std::strerror(errno);
        ::unlink(temporal.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    int dir = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place by now, so a folder that cannot be opened or synced does
    // not make the write fail.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// --- Reading the files ---
Almacen::Almacen(std::string c) : carpeta(std::move(c)) {
    // An empty folder name means no disk access at all: nothing is loaded here, and Guardar
    // returns early.
    if (!carpeta.empty()) Cargar();
}

Almacen::~Almacen() {
    // Last chance to write pending changes. A failure here is only logged, as nobody is left to
    // receive the result.
    Guardar();
}

// Each file is parsed into local maps that replace the members only when the whole file passes.
// One bad entry rejects its file entirely, so memory never holds half of one; the two files are
// judged separately.
void Almacen::Cargar() {
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (ec) logging::warn("Almacen", "no se pudo crear " + carpeta + ": " + ec.message());

    std::lock_guard<std::mutex> lock(cerrojo);
    // progreso.json: {"version":1,"jugadores":{id:{"xp","partidas","bajas","victorias"}},"silencios":{id:[apodo]}}
    {
        const fs::path ruta = fs::path(carpeta) / ArchivoProgreso;
        if (std::optional<Json> leido = Abrir(ruta, escribirProgreso)) {
            Json& j = *leido;
            bool bien = VersionDe(j) == Version;
            std::map<std::string, Registro> leidos;
            std::map<std::string, std::set<std::string>> mudos;
            // "jugadores" is required, and its absence leaves the pointer null and rejects the
            // file. "silencios" further down is optional.
            const Json* js = bien && j.contains("jugadores") ? &j["jugadores"] : nullptr;
            bien = bien && js && js->is_object();
            if (bien)
                for (auto it = js->begin(); it != js->end() && bien; ++it) {
                    long long xp = 0, partidas = 0, bajas = 0, victorias = 0;
                    // The counters live in int fields, so this limit is what makes the narrowing
                    // casts below lossless.
                    const long long tope = std::numeric_limits<int>::max();
                    bien = it.value().is_object() && Contador(it.value(), "xp", Progreso::XpMaxima, xp) &&
                           Contador(it.value(), "partidas", tope, partidas) &&
                           Contador(it.value(), "bajas", tope, bajas) &&
                           Contador(it.value(), "victorias", tope, victorias);
                    // This also runs for an entry that was just refused; it does no harm because
                    // `leidos` is then thrown away.
                    leidos[it.key()] = {static_cast<int>(xp), static_cast<int>(partidas), static_cast<int>(bajas),
                                        static_cast<int>(victorias)};
                }
            if (bien && j.contains("silencios")) {
                const Json& s = j["silencios"];
                bien = s.is_object();
                if (bien)
                    for (auto it = s.begin(); it != s.end() && bien; ++it) {
                        bien = it.value().is_array();
                        if (bien)
                            for (const Json& a : it.value()) {
                                if (!a.is_string()) {
                                    bien = false;
                                    break;
                                }
                                // The set merges nicknames repeated in the file.
                                mudos[it.key()].insert(a.get<std::string>());
                            }
                    }
            }
            if (bien) {
                jugadores = std::move(leidos);
                silencios = std::move(mudos);
            } else {
                Apartar(ruta, "no tiene la forma del registro de progreso");
            }
        }
    }
    // estadisticas.json: {"version":1,"modos":{clave:{"rondas","personas","bajas"}}}
    {
        const fs::path ruta = fs::path(carpeta) / ArchivoEstadisticas;
        if (std::optional<Json> leido = Abrir(ruta, escribirEstadisticas)) {
            Json& j = *leido;
            // The contains test must come first: operator[] on this non-const object would insert
            // a null for a missing key.
            bool bien = VersionDe(j) == Version && j.contains("modos") && j["modos"].is_object();
            std::map<std::string, Estadistica> leidas;
            if (bien)
                for (auto it = j["modos"].begin(); it != j["modos"].end() && bien; ++it) {
                    Estadistica e;
                    // Half the range leaves ample room for Ronda, which adds to these totals
                    // without clamping them.
                    const long long tope = std::numeric_limits<long long>::max() / 2;
                    // A mode key that Modos::DeClave does not accept rejects the whole file, not
                    // just that entry.
                    bien = it.value().is_object() && Modos::DeClave(it.key()) &&
                           Contador(it.value(), "rondas", tope, e.Rondas) &&
                           Contador(it.value(), "personas", tope, e.Personas) &&
                           Contador(it.value(), "bajas", tope, e.Bajas);
                    leidas[it.key()] = e;
                }
            if (bien)
                estadisticas = std::move(leidas);
            else
                Apartar(ruta, "no tiene la forma de las estadísticas");
        }
    }
}

// --- The records ---
std::string Almacen::Identidad(std::string_view token) {
    // The empty result stands for "no identity": Sumar, Silenciado and Silenciar return early on
    // it. A token of 512 bytes is still hashed, one of 513 is not.
    if (token.empty() || token.size() > MaxToken) return "";
    return digest::sha256Hex(token);
}

int Almacen::Xp(const std::string& identidad) {
    std::lock_guard<std::mutex> lock(cerrojo);
    // find instead of operator[], so asking about an unknown player does not create a record that
    // would later be saved.
    auto it = jugadores.find(identidad);
    return it == jugadores.end() ? 0 : it->second.Xp;
}

// Returns the experience held before this match, so the caller can tell what the gain changed.
// With 100 stored and 50 gained, it returns 100 and stores 150, provided XpMaxima allows it. A
// first match creates the record from zeros.
int Almacen::Sumar(const std::string& identidad, int ganada, const Progreso::Partida& p) {
    if (identidad.empty()) return 0;
    std::lock_guard<std::mutex> lock(cerrojo);
    Registro& r = jugadores[identidad];
    const int antes = r.Xp;
    // The sum is made in 64 bits and then clamped, so a full counter stays put: 2147483647 plus 1
    // remains 2147483647 instead of overflowing.
    auto suma = [](int a, long long b) {
        return static_cast<int>(std::clamp<long long>(a + b, 0, std::numeric_limits<int>::max()));
    };
    // A negative gain counts as zero, so a match never takes experience away.
    r.Xp = std::min(suma(r.Xp, std::max(ganada, 0)), Progreso::XpMaxima);
    r.Partidas = suma(r.Partidas, 1);
    r.Bajas = suma(r.Bajas, std::max(p.Bajas, 0));
    if (p.Gano) r.Victorias = suma(r.Victorias, 1);
    cambioProgreso = true;
    return antes;
}

bool Almacen::Silenciado(const std::string& oyente, std::string_view apodo) {
    if (oyente.empty() || apodo.empty()) return false;
    std::lock_guard<std::mutex> lock(cerrojo);
    auto it = silencios.find(oyente);
    return it != silencios.end() && it->second.count(std::string(apodo)) > 0;
}

void Almacen::Silenciar(const std::string& oyente, const std::string& apodo, bool si) {
    if (oyente.empty() || apodo.empty()) return;
    std::lock_guard<std::mutex> lock(cerrojo);
    auto& s = silencios[oyente];
    // At the limit a new mute is dropped without notice. Unmuting has its own branch, so a full
    // list can still shrink.
    if (si && s.size() < MaxSilencios)
        s.insert(apodo);
    else if (!si)
        s.erase(apodo);
    // operator[] above creates an entry even when unmuting someone with no list; this removes it
    // again, so empty lists are not saved. `s` dangles after the erase and must not be used below.
    if (s.empty()) silencios.erase(oyente);
    cambioProgreso = true;
}

void Almacen::Ronda(Modo m, int personas, int bajas) {
    std::lock_guard<std::mutex> lock(cerrojo);
    // The first round of a mode creates its entry with zeros. Negative counts are taken as zero,
    // so the totals never go down.
    Estadistica& e = estadisticas[Modos::Clave(m)];
    e.Rondas++;
    e.Personas += std::max(personas, 0);
    e.Bajas += std::max(bajas, 0);
    cambioEstadisticas = true;
}

// Hands back a copy, so the caller keeps nothing that points into the map once the lock is
// released. An unknown identity gives a record of zeros.
Almacen::Registro Almacen::De(const std::string& identidad) const {
    std::lock_guard<std::mutex> lock(cerrojo);
    auto it = jugadores.find(identidad);
    return it == jugadores.end() ? Registro{} : it->second;
}

Almacen::Estadistica Almacen::DeModo(Modo m) const {
    std::lock_guard<std::mutex> lock(cerrojo);
    auto it = estadisticas.find(Modos::Clave(m));
    return it == estadisticas.end() ? Estadistica{} : it->second;
}

// --- The texts written ---
std::string Almacen::TextoProgreso() const {
    Json j = Json::object();
    j["version"] = Version;
    Json js = Json::object();
    for (const auto& [id, r] : jugadores)
        js[id] = {{"xp", r.Xp}, {"partidas", r.Partidas}, {"bajas", r.Bajas}, {"victorias", r.Victorias}};
    j["jugadores"] = std::move(js);
    Json s = Json::object();
    for (const auto& [id, apodos] : silencios) s[id] = Json(std::vector<std::string>(apodos.begin(), apodos.end()));
    j["silencios"] = std::move(s);
    // With the replace handler, a nickname with invalid UTF-8 gets substitute characters; the
    // default handler would throw and the save would be lost.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string Almacen::TextoEstadisticas() const {
    Json j = Json::object();
    j["version"] = Version;
    Json m = Json::object();
    for (const auto& [clave, e] : estadisticas)
        m[clave] = {{"rondas", e.Rondas}, {"personas", e.Personas}, {"bajas", e.Bajas}};
    j["modos"] = std::move(m);
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Builds the texts under `cerrojo` but writes them after releasing it, so rooms that query or
// update records do not wait for the disk.
bool Almacen::Guardar() {
    if (carpeta.empty()) return true;
    // Held from the snapshot to the last rename. Without it, a slow save could put an older
    // snapshot over a newer one.
    std::lock_guard<std::mutex> orden(escritura);
    std::string progreso, estadistica;
    {
        std::lock_guard<std::mutex> lock(cerrojo);
        if (cambioProgreso && escribirProgreso) progreso = TextoProgreso();
        if (cambioEstadisticas && escribirEstadisticas) estadistica = TextoEstadisticas();
        // Cleared before the writing starts, so a change made meanwhile sets its flag again and
        // goes out with the next save.
        cambioProgreso = cambioEstadisticas = false;
    }
    bool bien = true;
    auto escribir = [&](const char* nombre, const std::string& texto, bool& cambio) {
        // An empty text means there is nothing to write; a built one is never empty, as it ends in
        // a newline at least.
        if (texto.empty()) return;
        std::string error;
        const std::string ruta = (fs::path(carpeta) / nombre).string();
        if (!EscribirSeguro(ruta, texto, error)) {
            logging::warn("Almacen", ruta + " no se pudo guardar: " + error);
            // `cerrojo` was released after the snapshot, so this non-recursive mutex can be taken
            // again here.
            std::lock_guard<std::mutex> lock(cerrojo);
            cambio = true; // tried again at the next save
            bien = false;
        }
    };
    escribir(ArchivoProgreso, progreso, cambioProgreso);
    // Runs even if the first file failed, so one bad write does not hold back the other.
    escribir(ArchivoEstadisticas, estadistica, cambioEstadisticas);
    return bien;
}

} // namespace servidor
