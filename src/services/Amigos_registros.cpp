// The account service's records on the wire: requests written with every field in declaration order, and
// answers read with unknown fields ignored and missing ones left at their defaults.
#include "platform/util/Json.h"
#include "services/Amigos.h"

namespace {

// Converts request records to JSON text and service answers back to records for Amigos. Each
// Escribir() fills an ordered object, which keeps its keys in the order they are assigned, and
// prints it here on one line; invalid UTF-8 is replaced, where the default handler would throw.
// The readers require an object at the top level and pass lists of records to Arreglo(). The
// translation between modes and their keys is here too.
std::string Texto(const OrderedJson& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends one record per object in the list. A missing key or a value that is not an array adds
// nothing, and elements that are not objects are skipped: an object, a 5 and an object give two
// records. An object without the expected fields still adds a record with defaults.
template <class T, class F> void Arreglo(const Json& j, const char* clave, std::vector<T>& salida, F leer) {
    auto it = j.find(clave);
    if (it == j.end() || !it->is_array()) return;
    for (const Json& e : *it) {
        if (!e.is_object()) continue;
        T v;
        leer(e, v);
        salida.push_back(std::move(v));
    }
}

} // namespace

// Unused fields are sent empty rather than left out: a profile poll carries "" for codigo,
// escuadra, modo and buscar. A field added to Pedido must be added here too, or it is never sent.
std::string Amigos::Escribir(const Pedido& p) {
    OrderedJson j;
    j["token"] = p.token;
    j["apodo"] = p.apodo;
    j["codigo"] = p.codigo;
    j["escuadra"] = p.escuadra;
    j["modo"] = p.modo;
    j["buscar"] = p.buscar;
    j["jugando"] = p.jugando;
    return Texto(j);
}

// Serves three routes: transfer and deletion fill the token and leave the code empty, recovery
// does the reverse.
std::string Amigos::Escribir(const PedidoCodigo& p) {
    OrderedJson j;
    j["token"] = p.token;
    j["codigo"] = p.codigo;
    return Texto(j);
}

std::string Amigos::Escribir(const PedidoReporte& p) {
    OrderedJson j;
    j["token"] = p.token;
    j["apodo"] = p.apodo;
    j["motivo"] = p.motivo;
    j["sala"] = p.sala;
    return Texto(j);
}

std::optional<Amigos::Yo> Amigos::LeerYo(const std::string& cuerpo) {
    auto j = json::parse(cuerpo);
    // Only text that does not parse or is not an object is refused. An empty object is a valid
    // profile with empty lists, and Perfil() then replaces the old data with it.
    if (!j || !j->is_object()) return std::nullopt;
    Yo yo;
    json::read(*j, "codigo", yo.codigo);
    Arreglo(*j, "amigos", yo.amigos, [](const Json& e, Amigo& a) {
        json::read(e, "codigo", a.codigo);
        json::read(e, "apodo", a.apodo);
        json::read(e, "enLinea", a.enLinea);
        json::read(e, "jugando", a.jugando);
        json::read(e, "enEscuadra", a.enEscuadra);
    });
    Arreglo(*j, "invitaciones", yo.invitaciones, [](const Json& e, Invitacion& i) {
        json::read(e, "escuadra", i.escuadra);
        json::read(e, "de", i.de);
        json::read(e, "apodo", i.apodo);
    });
    // A missing or null squad leaves the optional empty, which EnEscuadra() reads as no squad.
    if (auto it = j->find("escuadra"); it != j->end() && it->is_object()) {
        Escuadra e;
        json::read(*it, "id", e.id);
        json::read(*it, "lider", e.lider);
        json::read(*it, "modo", e.modo);
        json::read(*it, "sala", e.sala);
        json::read(*it, "soyLider", e.soyLider);
        json::read(*it, "partidaId", e.partidaId);
        Arreglo(*it, "miembros", e.miembros, [](const Json& x, Miembro& m) {
            json::read(x, "codigo", m.codigo);
            json::read(x, "apodo", m.apodo);
        });
        yo.escuadra = std::move(e);
    }
    Arreglo(*j, "avisos", yo.avisos, [](const Json& e, AvisoSrv& a) {
        json::read(e, "id", a.id);
        json::read(e, "texto", a.texto);
        json::read(e, "tipo", a.tipo);
    });
    Arreglo(*j, "solicitudes", yo.solicitudes, [](const Json& e, Solicitud& s) {
        json::read(e, "codigo", s.codigo);
        json::read(e, "apodo", s.apodo);
    });
    // The rank stays absent unless an object arrives; Perfil() also wants a non-empty nombre
    // before it passes the record on.
    if (auto it = j->find("rango"); it != j->end() && it->is_object()) {
        InfoRango r;
        const Json& x = *it;
        json::read(x, "xp", r.xp);
        json::read(x, "nivel", r.nivel);
        json::read(x, "rango", r.rango);
        json::read(x, "xpNivel", r.xpNivel);
        json::read(x, "xpFalta", r.xpFalta);
        json::read(x, "xpTramo", r.xpTramo);
        json::read(x, "partidas", r.partidas);
        json::read(x, "bajas", r.bajas);
        json::read(x, "victorias", r.victorias);
        json::read(x, "nombre", r.nombre);
        json::read(x, "siguiente", r.siguiente);
        json::read(x, "proxima", r.proxima);
        json::read(x, "proximoRango", r.proximoRango);
        // The entries are plain strings, which Arreglo() would skip because it takes only objects.
        json::readArray(x, "ventajas", r.ventajas);
        yo.rango = std::move(r);
    }
    return yo;
}

// An object without "jugadores" gives an empty list, not an absent one, so Buscar() clears the old
// results instead of keeping them.
std::optional<Amigos::Lista> Amigos::LeerLista(const std::string& cuerpo) {
    auto j = json::parse(cuerpo);
    if (!j || !j->is_object()) return std::nullopt;
    Lista l;
    Arreglo(*j, "jugadores", l.jugadores, [](const Json& e, JugadorLista& x) {
        json::read(e, "codigo", x.codigo);
        json::read(e, "apodo", x.apodo);
        json::read(e, "enLinea", x.enLinea);
        json::read(e, "hace", x.hace);
        json::read(e, "enviada", x.enviada);
    });
    return l;
}

// An empty body, as delivered with status 0, does not parse and so ends in the fixed text.
std::string Amigos::Detalle(const std::string& cuerpo) {
    Error e;
    if (auto j = json::parse(cuerpo)) json::read(*j, "detail", e.detail);
    return e.detail.empty() ? std::string("Sin enlace con el mando") : e.detail;
}

Modo Amigos::ModoDe(const std::string& clave) {
    auto m = Modos::DeClave(clave);
    return m && *m != Modo::Solo ? *m : Modo::Todos;
}

// Solo is not replaced here, so its key does not survive a round trip through ModoDe().
std::string Amigos::Clave(Modo m) {
    return Modos::Clave(m);
}
