// Sections: opening, routing, accounts and the profile, recovery and deletion, the match server's questions.
#include "servidor/cuentas/ServicioCuentas.h"

#include "platform/util/Log.h"
#include "platform/util/Utf8.h"
#include "reglas/Apodo.h"
#include "servidor/cuentas/Base.h"
#include "servidor/cuentas/Esquema.h"
#include "servidor/cuentas/Fichas.h"
#include "servidor/cuentas/ServicioCuentas_local.h"

#include <algorithm>
#include <climits>

#include <chrono>
#include <filesystem>

namespace cuentas {

namespace {

// How old the stored visto must be before Yo writes it again. With polls every 4 s and a write at
// second 100, the poll at 104 only reads and the one at 108 writes.
constexpr int64_t RefrescoVisto = 5; // s

// Errors reach the client as a JSON object whose "detail" holds the text to show, beside the HTTP
// status.
RespuestaCuentas Error(int estado, const std::string& detalle) {
    Json j = Json::object();
    j["detail"] = detalle;
    return {estado, j.dump(), "application/json"};
}

// The nickname rule of the game, with its length: a longer name is refused, not cut.
std::string ApodoValido(const std::string& apodo) {
    // The trimmed text is what gets measured, checked and returned for storing, so outer spaces
    // neither count nor survive.
    const std::string t = utf8::trim(apodo);
    if (utf8::length(t) > Apodos::Largo) throw Rechazo{400, "El apodo admite como mucho 16 caracteres"};
    if (auto e = Apodos::Error(t)) throw Rechazo{400, *e};
    return t;
}

// Wall-clock Unix seconds, because these times are stored and compared after a restart and by
// other processes, which a steady clock would not allow.
int64_t Reloj() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

// A missing key and a null both read as empty, while a wrong type or an overlong text is refused
// with 400. The limit counts bytes, not characters: a nickname may bring 256 bytes here and meets
// its character rule later, in ApodoValido.
std::string ServicioCuentas::Peticion::Texto(const char* clave, size_t maximo) const {
    auto it = Cuerpo.find(clave);
    if (it == Cuerpo.end() || it->is_null()) return "";
    if (!it->is_string()) throw Rechazo{400, textos::Invalida};
    std::string v = it->get<std::string>();
    if (v.size() > maximo) throw Rechazo{400, textos::Invalida};
    return v;
}

// A missing key and a null read as 0; anything else that is not a number is refused.
int ServicioCuentas::Peticion::Entero(const char* clave) const {
    auto it = Cuerpo.find(clave);
    if (it == Cuerpo.end() || it->is_null()) return 0;
    if (!it->is_number()) throw Rechazo{400, textos::Invalida};
    double d = it->get<double>();
    // The condition is negated so that NaN, which fails both comparisons, is refused too. The
    // range keeps the cast to int defined; the cast drops the fraction, so 2.9 gives 2.
    if (!(d > -1e9 && d < 1e9)) throw Rechazo{400, textos::Invalida};
    return static_cast<int>(d);
}

// --- Opening ---
std::unique_ptr<ServicioCuentas> ServicioCuentas::Abrir(OpcionesCuentas o, std::string& error) {
    // An explicit Base wins over the data folder. With both empty the address stays empty, and
    // AbrirBase opens a store in memory that is gone when the service closes.
    std::string direccion = o.Base;
    if (direccion.empty() && !o.Datos.empty()) {
        std::error_code ec;
        // The error code is not looked at: if the folder is still missing, opening the file in it
        // fails and AbrirBase gives the reason.
        std::filesystem::create_directories(o.Datos, ec);
        direccion = (std::filesystem::path(o.Datos) / "cuentas.sqlite").string();
    }
    auto b = AbrirBase(direccion, error);
    if (!b) return nullptr;
    try {
        // Migration has two ways to fail: false, with error already filled in, for a store newer
        // than the program, and ErrorBase for a statement that fails. In both cases b closes the
        // connection.
        if (!Esquema::Migrar(*b, error)) return nullptr;
    } catch (const ErrorBase& e) {
        error = std::string("no se pudo preparar la base de cuentas: ") + e.what();
        return nullptr;
    }
    // The service is built only once the schema is ready, so its handlers can count on every
    // table. Both o and b are moved from here and must not be read afterwards.
    std::unique_ptr<ServicioCuentas> s(new ServicioCuentas(std::move(o), std::move(b)));
    logging::info("Cuentas",
                  std::string("cuentas en ") + s->TipoBase() + ", esquema " + std::to_string(Esquema::Version()));
    return s;
}

ServicioCuentas::ServicioCuentas(OpcionesCuentas o, std::unique_ptr<Base> b)
    : opciones(std::move(o)), base(std::move(b)) {}

ServicioCuentas::~ServicioCuentas() = default;

const char* ServicioCuentas::TipoBase() const {
    return base->Nombre();
}

// A clock given in the options replaces the system's. Atender and ValidarToken read it once into
// the request, so one request compares and stores a single time.
int64_t ServicioCuentas::Ahora() const {
    return opciones.Reloj ? opciones.Reloj() : Reloj();
}

// --- Routing ---
namespace {

using Ruta = RespuestaCuentas (ServicioCuentas::*)(ServicioCuentas::Peticion&);

} // namespace

// Matches whole paths and touches no shared state, so it needs no lock. The list repeats the keys
// of Atender's table: a route added to one has to be added to the other.
bool ServicioCuentas::EsRuta(std::string_view ruta) {
    static constexpr std::string_view rutas[] = {
        "/cuenta",
        "/yo",
        "/amigos/agregar",
        "/amigos/aceptar",
        "/amigos/rechazar",
        "/amigos/quitar",
        "/escuadra/invitar",
        "/escuadra/aceptar",
        "/escuadra/rechazar",
        "/escuadra/salir",
        "/escuadra/jugar",
        "/jugadores",
        "/cuenta/transferir",
        "/cuenta/recuperar",
        "/cuenta/borrar",
        "/reportar",
    };
    for (std::string_view r : rutas)
        if (r == ruta) return true;
    return false;
}

// Finds the handler, checks method and body, and only then takes the lock, so a malformed request
// never waits behind a database query. Handlers either return their answer or throw Rechazo, which
// becomes an error reply here.
RespuestaCuentas ServicioCuentas::Atender(std::string_view metodo, std::string_view ruta, std::string_view cuerpo,
                                          std::string_view origen) {
    static const std::pair<std::string_view, Ruta> tabla[] = {
        {"/cuenta", &ServicioCuentas::Cuenta},
        {"/yo", &ServicioCuentas::Yo},
        {"/amigos/agregar", &ServicioCuentas::Agregar},
        {"/amigos/aceptar", &ServicioCuentas::AceptarAmigo},
        {"/amigos/rechazar", &ServicioCuentas::RechazarAmigo},
        {"/amigos/quitar", &ServicioCuentas::QuitarAmigo},
        {"/escuadra/invitar", &ServicioCuentas::Invitar},
        {"/escuadra/aceptar", &ServicioCuentas::AceptarEscuadra},
        {"/escuadra/rechazar", &ServicioCuentas::RechazarEscuadra},
        {"/escuadra/salir", &ServicioCuentas::SalirEscuadra},
        {"/escuadra/jugar", &ServicioCuentas::Jugar},
        {"/jugadores", &ServicioCuentas::Jugadores},
        {"/cuenta/transferir", &ServicioCuentas::Transferir},
        {"/cuenta/recuperar", &ServicioCuentas::Recuperar},
        {"/cuenta/borrar", &ServicioCuentas::Borrar},
        {"/reportar", &ServicioCuentas::Reportar},
    };
    Ruta f = nullptr;
    for (const auto& [r, g] : tabla)
        if (r == ruta) f = g;
    if (!f) return Error(404, "no existe");
    if (metodo == "GET" && ruta == "/cuenta/borrar") return PaginaBorrar();
    if (metodo != "POST") return Error(405, "solo POST");

    Peticion p;
    // Recuperar counts failed attempts under this value, so origins that share their first 64
    // bytes share one count.
    p.Origen = std::string(origen.substr(0, 64));
    auto j = json::parse(cuerpo, 16384);
    if (!j || !j->is_object()) return Error(400, textos::Invalida);
    p.Cuerpo = std::move(*j);

    // Requests run one at a time because they share one database connection and its transaction. A
    // handler must not call the public methods that take cerrojo themselves, such as EscuadraDe or
    // Xp: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(cerrojo);
    p.Ahora = Ahora();
    try {
        return (this->*f)(p);
    } catch (const Rechazo& r) {
        // A handler's Transaccion has already undone itself while the exception unwound, and a
        // second Deshacer does nothing. This call makes sure that the next request does not start
        // inside an open transaction.
        base->Deshacer();
        return Error(r.Estado, r.Detalle);
    } catch (const std::exception& e) {
        base->Deshacer();
        // The real cause goes to the log only; the client gets a fixed text.
        logging::error("Cuentas", std::string(ruta) + " falló: " + e.what());
        return Error(503, "El mando no responde: intenta de nuevo");
    }
}

// --- Accounts and the profile ---
std::optional<std::string> ServicioCuentas::Autenticar(Peticion& p) {
    // Turns the request's token into an account and fills in Cuenta, Visto and Jugando, which are
    // left unset on failure. An absent, unknown or expired token gives nullopt, while a failing
    // query throws.
    const std::string token = p.Texto("token", 128);
    if (token.empty()) return std::nullopt;
    const std::string huella = Fichas::Huella(token);
    Filas f = base->Consultar("SELECT id, huella, visto, jugando FROM cuentas WHERE huella = $1", {huella});
    // The query already matched the digest; it is compared once more here, in constant time.
    if (f.empty() || !f[0][0] || !f[0][1] || !Fichas::Iguales(*f[0][1], huella)) return std::nullopt;
    const int64_t visto = f[0][2] ? std::stoll(*f[0][2]) : 0;
    // The life of a token counts from the last time the account was seen, not from its creation,
    // so polling through Yo keeps it valid. An age of exactly VidaToken still passes.
    if (p.Ahora - visto > opciones.VidaToken) return std::nullopt;
    p.Cuenta = *f[0][0];
    p.Visto = visto;
    p.Jugando = f[0][3] && *f[0][3] != "0" ? 1 : 0;
    return p.Cuenta;
}

// An id without an account gives an empty string, not an error.
std::string ServicioCuentas::Apodo(const std::string& cuenta) {
    Filas f = base->Consultar("SELECT apodo FROM cuentas WHERE id = $1", {cuenta});
    return f.empty() || !f[0][0] ? std::string() : *f[0][0];
}

std::string ServicioCuentas::CodigoDe(const std::string& cuenta) {
    Filas f = base->Consultar("SELECT codigo FROM cuentas WHERE id = $1", {cuenta});
    return f.empty() || !f[0][0] ? std::string() : *f[0][0];
}

// Codes are stored in upper case without separators, so the typed form is normalized first:
// "abc-d2e" finds ABCD2E.
std::optional<std::string> ServicioCuentas::CuentaDeCodigo(const std::string& codigo) {
    Filas f = base->Consultar("SELECT id FROM cuentas WHERE codigo = $1", {Fichas::Normalizado(codigo)});
    if (f.empty() || !f[0][0]) return std::nullopt;
    return *f[0][0];
}

void ServicioCuentas::Avisar(const std::string& cuenta, const std::string& texto, const std::string& tipo) {
    // Ids are random, so several processes sharing the store never pick the same one.
    const std::string hex = Fichas::NuevoToken().substr(0, 12);
    // Twelve hex digits hold 48 bits and the mask keeps the low 47, so the id is never negative
    // and fits a BIGINT. A repeated id would break the primary key and make the insert throw.
    const int64_t id = std::stoll(hex, nullptr, 16) & 0x7fffffffffffLL;
    base->Consultar("INSERT INTO avisos (id, cuenta, texto, tipo) VALUES ($1, $2, $3, $4)", {id, cuenta, texto, tipo});
}

// The name is checked and the token made before the transaction opens, so a refused name never
// takes the write lock. The token itself appears only in this reply; the store keeps its digest.
RespuestaCuentas ServicioCuentas::Cuenta(Peticion& p) {
    const std::string apodo = ApodoValido(p.Texto("apodo", 256));
    const std::string token = Fichas::NuevoToken();
    // The transaction opens before the codes are tried: on SQLite no other writer can then take a
    // code between the count and the insert. On PostgreSQL the UNIQUE constraint on codigo makes
    // the later insert fail.
    Transaccion t(*base);
    std::string codigo;
    // Six signs of 32 give a billion codes; a clash is tried again.
    for (int intento = 0; intento < 8 && codigo.empty(); intento++) {
        std::string c = Fichas::NuevoCodigo(6);
        if (base->Entero("SELECT COUNT(*) FROM cuentas WHERE codigo = $1", {c}) == 0) codigo = c;
    }
    // Reached only when all eight draws were taken; the throw undoes the transaction.
    if (codigo.empty()) throw Rechazo{503, "El mando no responde: intenta de nuevo"};
    // The id is cut from a separate random token, so it reveals nothing of the one used to sign
    // in. $6 fills both creada and visto, because a new account counts as just seen; without that
    // its token would look expired.
    base->Consultar(
        "INSERT INTO cuentas (id, codigo, huella, apodo, busqueda, creada, visto) VALUES ($1, $2, $3, $4, "
        "$5, $6, $6)",
        {Fichas::NuevoToken().substr(0, 24), codigo, Fichas::Huella(token), apodo, utf8::toLower(apodo), p.Ahora});
    t.Confirmar();
    Json j = Json::object();
    j["codigo"] = codigo;
    j["token"] = token;
    return Ok(j);
}

namespace {

// Builds the rank block of the profile from the stored totals. For instance, 120 XP into a level
// that spans 500 gives xpNivel 120, xpTramo 500 and xpFalta 380.
Json Rango(int64_t xp64, int64_t partidas, int64_t bajas, int64_t victorias) {
    // Clamped while still 64 bits wide, so a stored value out of range can neither wrap in the
    // cast nor reach the level functions.
    const int xp = static_cast<int>(std::clamp<int64_t>(xp64, 0, Progreso::XpMaxima));
    const int nivel = Progreso::NivelDe(xp);
    const int rango = Progreso::RangoDe(nivel);
    const int dentro = xp - Progreso::Inicio(nivel), tramo = Progreso::Tramo(nivel);
    Json r = Json::object();
    r["xp"] = xp;
    r["nivel"] = nivel;
    r["rango"] = rango;
    r["xpNivel"] = dentro;
    r["xpFalta"] = std::max(0, tramo - dentro);
    r["xpTramo"] = tramo;
    // The totals are 64-bit in the store and are capped before the cast: 3,000,000,000 is sent as
    // 2,147,483,647 instead of wrapping.
    r["partidas"] = static_cast<int>(std::min<int64_t>(partidas, INT32_MAX));
    r["bajas"] = static_cast<int>(std::min<int64_t>(bajas, INT32_MAX));
    r["victorias"] = static_cast<int>(std::min<int64_t>(victorias, INT32_MAX));
    r["nombre"] = Progreso::Nombre(nivel);
    r["siguiente"] = Progreso::Nombre(nivel + 1);
    r["proxima"] = "Faltan " + std::to_string(std::max(0, tramo - dentro)) + " XP para " + Progreso::Nombre(nivel + 1);
    // The top rank has no next one, and rango + 1 would point past the last rank, so it sends an
    // empty text. Below it, the next rank starts at three times its number: from rank 1, rank 2
    // comes at level 6.
    if (rango < Progreso::RangoMaximo) {
        const int nivelRango = (rango + 1) * 3;
        r["proximoRango"] = std::string(Progreso::Nombres[static_cast<size_t>(rango + 1)]) + " en el nivel " +
                            std::to_string(nivelRango) + ": " + std::string(Progreso::Ventaja(rango + 1));
    } else {
        r["proximoRango"] = "";
    }
    r["ventajas"] = Progreso::Ventajas(nivel);
    return r;
}

// Null and unreadable text both count as 0, so one odd cell does not make the whole reply fail.
int64_t Num(const std::optional<std::string>& v) {
    if (!v) return 0;
    try {
        return std::stoll(*v);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

RespuestaCuentas ServicioCuentas::Yo(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string& yo = p.Cuenta;
    const std::string apodo = p.Texto("apodo", 256);
    // Everything below shares one transaction: a nickname refused halfway also undoes the visto
    // update made just before it.
    Transaccion t(*base);
    // The poll keeps the player online, records whether he is in a match and follows a nickname change. The
    // time seen is written at most every few seconds (well inside the online window), so most polls of a
    // player who polls every 4 s read without writing.
    const int64_t jugando = p.Entero("jugando") ? 1 : 0;
    // Entering or leaving a match is written at once, whatever the age of visto.
    if (p.Ahora - p.Visto >= RefrescoVisto || jugando != p.Jugando)
        base->Consultar("UPDATE cuentas SET visto = $1, jugando = $2 WHERE id = $3", {p.Ahora, jugando, yo});
    if (!apodo.empty()) {
        // busqueda is the lower-case copy that the search uses, so it has to change together with
        // apodo.
        const std::string nuevo = ApodoValido(apodo);
        base->Consultar("UPDATE cuentas SET apodo = $1, busqueda = $2 WHERE id = $3",
                        {nuevo, utf8::toLower(nuevo), yo});
    }

    Filas c = base->Consultar("SELECT codigo, xp, partidas, bajas, victorias FROM cuentas WHERE id = $1", {yo});
    Json j = Json::object();
    // at(0) throws if the account vanished after Autenticar, for instance deleted by another
    // process, and Atender then answers 503. The reads of c[0] further down rely on this check.
    j["codigo"] = c.at(0)[0].value_or("");
    const std::string miEscuadra = Escuadra(yo);

    Json amigos = Json::array();
    // Only rows with this player in column a are read, so a friendship shows on both sides only
    // when it is kept as two rows. The LEFT JOIN keeps friends who are in no squad.
    for (const Fila& f : base->Consultar("SELECT c.codigo, c.apodo, c.visto, c.jugando, m.escuadra FROM amistades a "
                                         "JOIN cuentas c ON c.id = a.b LEFT JOIN miembros m ON m.cuenta = c.id "
                                         "WHERE a.a = $1 ORDER BY c.apodo",
                                         {yo})) {
        const bool enLinea = p.Ahora - Num(f[2]) <= opciones.EnLinea;
        Json a = Json::object();
        a["codigo"] = f[0].value_or("");
        a["apodo"] = f[1].value_or("");
        a["enLinea"] = enLinea ? 1 : 0;
        // The stored flag stays at 1 when a client disappears in mid-match, so it counts only
        // while the friend is online.
        a["jugando"] = enLinea && Num(f[3]) ? 1 : 0;
        a["enEscuadra"] = !miEscuadra.empty() && f[4] && *f[4] == miEscuadra ? 1 : 0;
        amigos.push_back(std::move(a));
    }
    j["amigos"] = std::move(amigos);

    Json invitaciones = Json::array();
    // The inner join leaves out invitations whose sender no longer has an account.
    for (const Fila& f : base->Consultar("SELECT i.escuadra, c.codigo, c.apodo FROM invitaciones i JOIN cuentas c "
                                         "ON c.id = i.de WHERE i.para = $1 ORDER BY i.creada",
                                         {yo})) {
        Json i = Json::object();
        i["escuadra"] = f[0].value_or("");
        i["de"] = f[1].value_or("");
        i["apodo"] = f[2].value_or("");
        invitaciones.push_back(std::move(i));
    }
    j["invitaciones"] = std::move(invitaciones);

    if (!miEscuadra.empty()) {
        Filas e = base->Consultar("SELECT e.id, c.codigo, e.modo, e.sala, e.partida, e.lider FROM escuadras e JOIN "
                                  "cuentas c ON c.id = e.lider WHERE e.id = $1",
                                  {miEscuadra});
        // A membership pointing to a squad or leader that is gone finds no row; the reply then has
        // no "escuadra" key, just as for a player without a squad.
        if (!e.empty()) {
            Json s = Json::object();
            s["id"] = e[0][0].value_or("");
            s["lider"] = e[0][1].value_or("");
            s["modo"] = e[0][2].value_or("");
            s["sala"] = e[0][3].value_or("");
            s["soyLider"] = e[0][5] && *e[0][5] == yo ? 1 : 0;
            s["partidaId"] = static_cast<int>(Num(e[0][4]));
            Json miembros = Json::array();
            for (const Fila& m : base->Consultar("SELECT c.codigo, c.apodo FROM miembros m JOIN cuentas c ON c.id = "
                                                 "m.cuenta WHERE m.escuadra = $1 ORDER BY m.orden",
                                                 {miEscuadra})) {
                Json x = Json::object();
                x["codigo"] = m[0].value_or("");
                x["apodo"] = m[1].value_or("");
                miembros.push_back(std::move(x));
            }
            s["miembros"] = std::move(miembros);
            j["escuadra"] = std::move(s);
        }
    }

    // Each notice is delivered once.
    Json avisos = Json::array();
    for (const Fila& f : base->Consultar("SELECT id, texto, tipo FROM avisos WHERE cuenta = $1 ORDER BY id", {yo})) {
        Json a = Json::object();
        // The client gets the low 31 bits, which fit a positive int: 0x180000005 is sent as 5. The
        // number therefore does not identify the row in the store.
        a["id"] = static_cast<int>(Num(f[0]) & 0x7fffffff);
        a["texto"] = f[1].value_or("");
        a["tipo"] = f[2].value_or("info");
        avisos.push_back(std::move(a));
    }
    // The notices are deleted in the transaction that read them, so if a later step throws they
    // are kept for the next poll.
    if (!avisos.empty()) base->Consultar("DELETE FROM avisos WHERE cuenta = $1", {yo});
    j["avisos"] = std::move(avisos);

    Json solicitudes = Json::array();
    for (const Fila& f : base->Consultar("SELECT c.codigo, c.apodo FROM solicitudes s JOIN cuentas c ON c.id = s.de "
                                         "WHERE s.para = $1 ORDER BY s.creada",
                                         {yo})) {
        Json s = Json::object();
        s["codigo"] = f[0].value_or("");
        s["apodo"] = f[1].value_or("");
        solicitudes.push_back(std::move(s));
    }
    j["solicitudes"] = std::move(solicitudes);
    j["rango"] = Rango(Num(c[0][1]), Num(c[0][2]), Num(c[0][3]), Num(c[0][4]));
    t.Confirmar();
    return Ok(j);
}

// --- Recovery and deletion ---
RespuestaCuentas ServicioCuentas::Transferir(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    // The plain code exists only in this reply; the table keeps its digest, as it does for tokens.
    const std::string codigo = Fichas::NuevoCodigo(8);
    Transaccion t(*base);
    // One recovery code at a time: a new one replaces the last.
    base->Consultar("DELETE FROM transferencias WHERE cuenta = $1 OR vence < $2", {p.Cuenta, p.Ahora});
    base->Consultar("INSERT INTO transferencias (huella, cuenta, vence) VALUES ($1, $2, $3)",
                    {Fichas::Huella(codigo), p.Cuenta, p.Ahora + opciones.VidaTransferencia});
    t.Confirmar();
    Json j = Json::object();
    // The dash only helps reading, ABCD-EFGH; Normalizado drops it when the code comes back.
    j["transferencia"] = codigo.substr(0, 4) + "-" + codigo.substr(4);
    return Ok(j);
}

// Trades a recovery code for a new token, with a limit on failed attempts per origin. Each return
// after the transaction opens confirms it first, since returning without that would undo the work.
RespuestaCuentas ServicioCuentas::Recuperar(Peticion& p) {
    const std::string codigo = Fichas::Normalizado(p.Texto("codigo", 64));
    Transaccion t(*base);
    // Attempts over an hour old go first, for every origin, so the count that follows covers just
    // the last hour.
    base->Consultar("DELETE FROM intentos WHERE momento < $1", {p.Ahora - 3600});
    // Only failures are recorded, so with a limit of 5 the sixth try within the hour is refused
    // even if its code is right.
    if (base->Entero("SELECT COUNT(*) FROM intentos WHERE origen = $1", {p.Origen}) >= opciones.IntentosRecuperar) {
        t.Confirmar();
        return Error(429, "Demasiados intentos: espera una hora");
    }
    // Taking the code and using it is one statement, so of two devices racing the same code one wins.
    Filas f = base->Consultar("DELETE FROM transferencias WHERE huella = $1 AND vence >= $2 RETURNING cuenta",
                              {Fichas::Huella(codigo), p.Ahora});
    // An expired code is not matched by the DELETE, so it gets the same answer as one that never
    // existed.
    if (f.empty() || !f[0][0]) {
        // This row has to be committed although the request fails; undone, the count would never
        // grow and the limit would never apply.
        base->Consultar("INSERT INTO intentos (origen, momento) VALUES ($1, $2)", {p.Origen, p.Ahora});
        t.Confirmar();
        return Error(404, "Código no válido o vencido");
    }
    const std::string cuenta = *f[0][0];
    // The new device gets a new token; the old one's stops opening the account.
    const std::string token = Fichas::NuevoToken();
    // visto is renewed along with the digest: on an account idle for longer than VidaToken, the
    // new token would otherwise be refused at its first use.
    base->Consultar("UPDATE cuentas SET huella = $1, visto = $2 WHERE id = $3",
                    {Fichas::Huella(token), p.Ahora, cuenta});
    Filas c = base->Consultar("SELECT codigo, apodo FROM cuentas WHERE id = $1", {cuenta});
    t.Confirmar();
    Json j = Json::object();
    j["codigo"] = c.empty() ? "" : c[0][0].value_or("");
    j["token"] = token;
    j["apodo"] = c.empty() ? "" : c[0][1].value_or("");
    return Ok(j);
}

// Needs a transaction opened by the caller, or a failure halfway would leave the account partly
// deleted. The schema declares no foreign keys, so nothing cascades: a new table that holds
// account ids needs its own DELETE here.
void ServicioCuentas::BorrarCuenta(const std::string& cuenta) {
    SacarDeEscuadra(cuenta);
    base->Consultar("DELETE FROM amistades WHERE a = $1 OR b = $1", {cuenta});
    base->Consultar("DELETE FROM solicitudes WHERE de = $1 OR para = $1", {cuenta});
    base->Consultar("DELETE FROM invitaciones WHERE de = $1 OR para = $1", {cuenta});
    base->Consultar("DELETE FROM avisos WHERE cuenta = $1", {cuenta});
    base->Consultar("DELETE FROM transferencias WHERE cuenta = $1", {cuenta});
    base->Consultar("DELETE FROM silencios WHERE oyente = $1", {cuenta});
    base->Consultar("DELETE FROM reportes WHERE de = $1", {cuenta});
    base->Consultar("DELETE FROM cuentas WHERE id = $1", {cuenta});
}

// A valid token decides by itself; the code is looked at only when there is none.
RespuestaCuentas ServicioCuentas::Borrar(Peticion& p) {
    std::optional<std::string> cuenta = Autenticar(p);
    const std::string codigo = p.Texto("codigo", 64);
    Transaccion t(*base);
    // From the web, the recovery code stands for the token.
    if (!cuenta && !codigo.empty()) {
        // The code is only read here, not taken: BorrarCuenta removes the account's codes in the
        // same transaction.
        Filas f = base->Consultar("SELECT cuenta FROM transferencias WHERE huella = $1 AND vence >= $2",
                                  {Fichas::Huella(Fichas::Normalizado(codigo)), p.Ahora});
        if (!f.empty() && f[0][0]) cuenta = *f[0][0];
    }
    // Leaving without Confirmar rolls back a transaction that has written nothing.
    if (!cuenta) return Error(401, textos::SinSesion);
    BorrarCuenta(*cuenta);
    t.Confirmar();
    return Ok();
}

// Fixed text that needs neither the database nor the lock, so Atender can return it before parsing
// a body.
RespuestaCuentas ServicioCuentas::PaginaBorrar() {
    RespuestaCuentas r;
    r.Tipo = "text/html; charset=utf-8";
    r.Cuerpo = "<!doctype html><html lang=\"es\"><meta charset=\"utf-8\"><title>Borrar cuenta</title>"
               "<h1>Borrar tu cuenta de Tarvok: Royale</h1>"
               "<p>En el juego, abre ALIADOS &rarr; MI CUENTA y copia tu código secreto. Envíalo con una petición "
               "POST a esta misma dirección con el cuerpo JSON {\"codigo\": \"XXXX-XXXX\"}, o pulsa BORRAR CUENTA "
               "en el propio juego. Se borran para siempre tu apodo, tus aliados y todo lo ligado a la cuenta.</p>"
               "</html>";
    return r;
}

// --- The match server's questions ---
std::string ServicioCuentas::ValidarToken(std::string_view token) {
    // The length is checked first because Texto would throw Rechazo for a token over 128 bytes.
    if (token.empty() || token.size() > 128) return "";
    Peticion p;
    p.Cuerpo = Json::object();
    p.Cuerpo["token"] = std::string(token);
    std::lock_guard<std::mutex> lock(cerrojo);
    p.Ahora = Ahora();
    try {
        return Autenticar(p).value_or("");
    } catch (const std::exception& e) {
        logging::error("Cuentas", std::string("no se pudo comprobar un token: ") + e.what());
        return "";
    }
}

// An unknown account and a failed read both give 0, so the caller cannot tell them from a player
// without experience.
int ServicioCuentas::Xp(const std::string& cuenta) {
    std::lock_guard<std::mutex> lock(cerrojo);
    try {
        return static_cast<int>(base->Entero("SELECT xp FROM cuentas WHERE id = $1", {cuenta}, 0));
    } catch (const std::exception& e) {
        logging::error("Cuentas", std::string("no se pudo leer la experiencia: ") + e.what());
        return 0;
    }
}

// Adds a match to the account and returns the experience it had before, not the new total: with
// 900 stored and 150 earned, it writes 1050 and returns 900, provided XpMaxima allows it. An
// unknown account or a database failure returns 0 and changes nothing.
int ServicioCuentas::Sumar(const std::string& cuenta, int ganada, const Progreso::Partida& partida) {
    std::lock_guard<std::mutex> lock(cerrojo);
    try {
        Transaccion t(*base);
        Filas f = base->Consultar("SELECT xp FROM cuentas WHERE id = $1", {cuenta});
        if (f.empty()) return 0;
        const int antes = static_cast<int>(std::clamp<int64_t>(Num(f[0][0]), 0, Progreso::XpMaxima));
        // The sum is made in 64 bits, so it cannot overflow before the cap applies; a negative
        // gain counts as 0.
        const int64_t despues =
            std::min<int64_t>(static_cast<int64_t>(antes) + std::max(ganada, 0), Progreso::XpMaxima);
        base->Consultar("UPDATE cuentas SET xp = $1, partidas = partidas + 1, bajas = bajas + $2, victorias = "
                        "victorias + $3 WHERE id = $4",
                        {despues, static_cast<int64_t>(std::max(partida.Bajas, 0)),
                         static_cast<int64_t>(partida.Gano ? 1 : 0), cuenta});
        t.Confirmar();
        return antes;
    } catch (const std::exception& e) {
        logging::error("Cuentas", std::string("no se pudo sumar la partida: ") + e.what());
        return 0;
    }
}

// A failed read counts as not muted, so a database problem lets messages through instead of
// silencing players.
bool ServicioCuentas::Silenciado(const std::string& oyente, std::string_view apodo) {
    std::lock_guard<std::mutex> lock(cerrojo);
    try {
        return base->Entero("SELECT COUNT(*) FROM silencios WHERE oyente = $1 AND apodo = $2",
                            {oyente, std::string(apodo)}) > 0;
    } catch (const std::exception& e) {
        logging::error("Cuentas", std::string("no se pudo leer un silencio: ") + e.what());
        return false;
    }
}

void ServicioCuentas::Ronda(Modo m, int personas, int bajas) {
    std::lock_guard<std::mutex> lock(cerrojo);
    try {
        // One statement both creates and updates the mode's row, so it needs no explicit
        // transaction. Two rounds of 10 people and 9 kills leave rondas 2, personas 20 and bajas
        // 18. The old values carry the table's name because PostgreSQL finds the bare column
        // ambiguous in this clause.
        base->Consultar(
            "INSERT INTO rondas (modo, rondas, personas, bajas) VALUES ($1, 1, $2, $3) ON CONFLICT (modo) "
            "DO UPDATE SET rondas = rondas.rondas + 1, personas = rondas.personas + $2, bajas = "
            "rondas.bajas + $3",
            {Modos::Clave(m), static_cast<int64_t>(std::max(personas, 0)), static_cast<int64_t>(std::max(bajas, 0))});
    } catch (const std::exception& e) {
        logging::error("Cuentas", std::string("no se pudo contar la ronda: ") + e.what());
    }
}

// The locking form of Escuadra, for callers outside the service; handlers already hold cerrojo and
// must use Escuadra directly. A failure reads as no squad.
std::string ServicioCuentas::EscuadraDe(const std::string& cuenta) {
    std::lock_guard<std::mutex> lock(cerrojo);
    try {
        return Escuadra(cuenta);
    } catch (const std::exception&) {
        return "";
    }
}

// cuenta is the primary key of miembros, so an account is in one squad at most and the first row
// is the whole answer.
std::string ServicioCuentas::Escuadra(const std::string& cuenta) {
    Filas f = base->Consultar("SELECT escuadra FROM miembros WHERE cuenta = $1", {cuenta});
    return f.empty() || !f[0][0] ? std::string() : *f[0][0];
}

} // namespace cuentas
