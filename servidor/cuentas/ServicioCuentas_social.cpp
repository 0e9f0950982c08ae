// Sections: friends, squads, the player search, reports.
#include "platform/util/Utf8.h"
#include "servidor/cuentas/Base.h"
#include "servidor/cuentas/Fichas.h"
#include "servidor/cuentas/ServicioCuentas_local.h"

#include <algorithm>
#include <climits>

namespace cuentas {

namespace {

// Runs the friend requests, squads, player search and reports that players send. Every route first
// calls Autenticar, which fills p.Cuenta, then reads its fields, checks the rules against the
// store and answers with Ok or Error. Routes that take several steps to change the store do so
// inside a Transaccion and call Confirmar once the rows agree with each other. A squad is spread
// over escuadras, miembros and invitaciones, so SacarDeEscuadra and Disolver keep those three in
// step for the routes that call them.
RespuestaCuentas Error(int estado, const std::string& detalle) {
    Json j = Json::object();
    j["detail"] = detalle;
    return {estado, j.dump(), "application/json"};
}

} // namespace

// A friendship is stored as two mirrored rows, (a, b) and (b, a), so looking in one direction is
// enough. Code that adds or removes a friendship must write both rows.
bool ServicioCuentas::SonAmigos(const std::string& a, const std::string& b) {
    return base->Entero("SELECT COUNT(*) FROM amistades WHERE a = $1 AND b = $2", {a, b}) > 0;
}

// --- Friends ---
RespuestaCuentas ServicioCuentas::Agregar(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string& yo = p.Cuenta;
    auto otro = CuentaDeCodigo(p.Texto("codigo", 32));
    if (!otro) return Error(404, textos::SinCodigo);
    // Refused before any write, since a row pairing an account with itself would make a player his
    // own friend.
    if (*otro == yo) return Error(409, "Ese es tu propio código");
    Transaccion t(*base);
    if (SonAmigos(yo, *otro)) return Error(409, "Ya son aliados");
    // The mirrored rows make the count by a alone the player's full number of friends. With
    // MaxAmigos 200, a player with 199 may still ask and one with 200 is refused.
    if (static_cast<size_t>(base->Entero("SELECT COUNT(*) FROM amistades WHERE a = $1", {yo})) >= opciones.MaxAmigos)
        return Error(409, "Ya tienes el máximo de aliados");
    const std::string miApodo = Apodo(yo);
    // Two players who asked each other are friends at once.
    if (base->Entero("SELECT COUNT(*) FROM solicitudes WHERE de = $1 AND para = $2", {*otro, yo}) > 0) {
        // Clears the requests in both directions, so none is left between two players who are now
        // friends.
        base->Consultar("DELETE FROM solicitudes WHERE (de = $1 AND para = $2) OR (de = $2 AND para = $1)",
                        {yo, *otro});
        base->Consultar("INSERT INTO amistades (a, b, desde) VALUES ($1, $2, $3), ($2, $1, $3) ON CONFLICT DO NOTHING",
                        {yo, *otro, p.Ahora});
        Avisar(*otro, miApodo + " ahora es tu aliado", "info");
    } else {
        // Asking again while a request waits is not an error: the insert is told to skip a
        // conflict, and the route still calls Avisar and answers Ok.
        base->Consultar("INSERT INTO solicitudes (de, para, creada) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
                        {yo, *otro, p.Ahora});
        Avisar(*otro, miApodo + " quiere ser tu aliado", "solicitud");
    }
    t.Confirmar();
    return Ok();
}

RespuestaCuentas ServicioCuentas::AceptarAmigo(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string& yo = p.Cuenta;
    auto otro = CuentaDeCodigo(p.Texto("codigo", 32));
    if (!otro) return Error(404, textos::SinCodigo);
    Transaccion t(*base);
    // The request must run from the other player to this one. Without this check, anyone who knows
    // a friend code could make himself that player's friend.
    if (base->Entero("SELECT COUNT(*) FROM solicitudes WHERE de = $1 AND para = $2", {*otro, yo}) == 0)
        return Error(404, "Esa solicitud ya no existe");
    base->Consultar("DELETE FROM solicitudes WHERE (de = $1 AND para = $2) OR (de = $2 AND para = $1)", {yo, *otro});
    base->Consultar("INSERT INTO amistades (a, b, desde) VALUES ($1, $2, $3), ($2, $1, $3) ON CONFLICT DO NOTHING",
                    {yo, *otro, p.Ahora});
    Avisar(*otro, Apodo(yo) + " aceptó ser tu aliado", "info");
    t.Confirmar();
    return Ok();
}

RespuestaCuentas ServicioCuentas::RechazarAmigo(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    auto otro = CuentaDeCodigo(p.Texto("codigo", 32));
    if (!otro) return Error(404, textos::SinCodigo);
    // Removes only the request the other player sent; one sent in the opposite direction stays.
    // The answer is Ok even when there was nothing to delete, and the sender gets no notice.
    base->Consultar("DELETE FROM solicitudes WHERE de = $1 AND para = $2", {*otro, p.Cuenta});
    return Ok();
}

RespuestaCuentas ServicioCuentas::QuitarAmigo(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    auto otro = CuentaDeCodigo(p.Texto("codigo", 32));
    if (!otro) return Error(404, textos::SinCodigo);
    Transaccion t(*base);
    if (!SonAmigos(p.Cuenta, *otro)) return Error(404, "No es tu aliado");
    // Both mirrored rows go together, or one player would still list the other. Squads are not
    // touched: two members who stop being friends stay in the same squad.
    base->Consultar("DELETE FROM amistades WHERE (a = $1 AND b = $2) OR (a = $2 AND b = $1)", {p.Cuenta, *otro});
    t.Confirmar();
    return Ok();
}

// --- Squads ---
// A squad lives while it has a member and someone to wait for; its leader is the earliest member left.
void ServicioCuentas::Disolver(const std::string& escuadra) {
    // Opens no transaction of its own and relies on the caller's. The rows that name the squad go
    // before the squad's own row.
    base->Consultar("DELETE FROM invitaciones WHERE escuadra = $1", {escuadra});
    base->Consultar("DELETE FROM miembros WHERE escuadra = $1", {escuadra});
    base->Consultar("DELETE FROM escuadras WHERE id = $1", {escuadra});
}

// Takes an account out of its squad and leaves the rest valid: dissolved, or with a leader who is
// still a member. Does nothing for an account without a squad. Callers hold the transaction.
void ServicioCuentas::SacarDeEscuadra(const std::string& cuenta) {
    const std::string escuadra = Escuadra(cuenta);
    if (escuadra.empty()) return;
    base->Consultar("DELETE FROM miembros WHERE cuenta = $1", {cuenta});
    // The invitations the leaving player sent go too, so they no longer hold places or count as
    // someone to wait for below.
    base->Consultar("DELETE FROM invitaciones WHERE escuadra = $1 AND de = $2", {escuadra, cuenta});
    Filas quedan = base->Consultar("SELECT cuenta FROM miembros WHERE escuadra = $1 ORDER BY orden", {escuadra});
    const int64_t esperan = base->Entero("SELECT COUNT(*) FROM invitaciones WHERE escuadra = $1", {escuadra});
    // One member with an invitation pending keeps the squad; one member with none does not. If the
    // leader of a pair leaves, his invitations are already gone, so the squad survives only if the
    // other member sent one.
    if (quedan.empty() || (quedan.size() == 1 && esperan == 0)) {
        Disolver(escuadra);
        return;
    }
    // The condition on lider changes the row only when the one leaving led the squad. With orden
    // 0, 1 and 2, the departure of 0 makes 1 the leader, while that of 2 changes nothing.
    base->Consultar("UPDATE escuadras SET lider = $1 WHERE id = $2 AND lider = $3",
                    {quedan[0][0].value_or(""), escuadra, cuenta});
}

RespuestaCuentas ServicioCuentas::Invitar(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string& yo = p.Cuenta;
    auto otro = CuentaDeCodigo(p.Texto("codigo", 32));
    if (!otro) return Error(404, textos::SinCodigo);
    Transaccion t(*base);
    if (!SonAmigos(yo, *otro)) return Error(403, "Solo puedes reclutar a tus aliados");
    std::string escuadra = Escuadra(yo);
    if (escuadra.empty()) {
        // The first invitation creates the squad, with the inviter as leader and orden 0. It
        // shares the transaction with the invitation, so a squad of one is not stored without
        // someone to wait for.
        escuadra = "e";
        escuadra += Fichas::NuevoToken().substr(0, 15);
        base->Consultar("INSERT INTO escuadras (id, lider) VALUES ($1, $2)", {escuadra, yo});
        base->Consultar("INSERT INTO miembros (cuenta, escuadra, orden) VALUES ($1, $2, 0)", {yo, escuadra});
    } else if (base->Entero("SELECT COUNT(*) FROM escuadras WHERE id = $1 AND lider = $2", {escuadra, yo}) == 0) {
        return Error(403, "Solo el líder de escuadra recluta");
    }
    if (Escuadra(*otro) == escuadra) return Error(409, "Ya está en tu escuadra");
    const int64_t miembros = base->Entero("SELECT COUNT(*) FROM miembros WHERE escuadra = $1", {escuadra});
    // Pending invitations hold places, except one already sent to this same player, which would
    // otherwise count against its own renewal.
    const int64_t esperan =
        base->Entero("SELECT COUNT(*) FROM invitaciones WHERE escuadra = $1 AND para <> $2", {escuadra, *otro});
    // With MaxEscuadra 4, two members and one other invitation make 3, so this player gets the
    // last place; two members and two other invitations make 4 and are refused.
    if (static_cast<size_t>(miembros + esperan) >= opciones.MaxEscuadra)
        return Error(409, "La escuadra está completa (hasta " + std::to_string(opciones.MaxEscuadra) + ")");
    base->Consultar("INSERT INTO invitaciones (escuadra, para, de, creada) VALUES ($1, $2, $3, $4) ON CONFLICT DO "
                    "NOTHING",
                    {escuadra, *otro, yo, p.Ahora});
    Avisar(*otro, Apodo(yo) + " te recluta para su escuadra", "escuadra");
    t.Confirmar();
    return Ok();
}

RespuestaCuentas ServicioCuentas::AceptarEscuadra(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string& yo = p.Cuenta;
    const std::string escuadra = p.Texto("escuadra", 64);
    Transaccion t(*base);
    if (base->Entero("SELECT COUNT(*) FROM invitaciones WHERE escuadra = $1 AND para = $2", {escuadra, yo}) == 0)
        return Error(404, "Esa invitación ya no existe");
    // The invitation is used up whatever follows, which is why the early returns below call
    // Confirmar even when they refuse.
    base->Consultar("DELETE FROM invitaciones WHERE escuadra = $1 AND para = $2", {escuadra, yo});
    if (Escuadra(yo) == escuadra) {
        t.Confirmar();
        return Ok();
    }
    const int64_t miembros = base->Entero("SELECT COUNT(*) FROM miembros WHERE escuadra = $1", {escuadra});
    if (miembros == 0) {
        t.Confirmar();
        return Error(404, "Esa escuadra ya no existe");
    }
    // Checked before the player leaves his present squad, so a refusal does not cost him that one.
    if (static_cast<size_t>(miembros) >= opciones.MaxEscuadra) {
        t.Confirmar();
        return Error(409, "La escuadra está completa (hasta " + std::to_string(opciones.MaxEscuadra) + ")");
    }
    // Must come before the insert: it deletes the player's rows in miembros by account, and would
    // remove the new membership as well.
    SacarDeEscuadra(yo);
    // One above the highest orden left, not the number of members: after 0 leaves a squad of 0, 1
    // and 2, the next to join gets 3 and stays behind 2 in the line for leader.
    const int64_t orden = base->Entero("SELECT MAX(orden) FROM miembros WHERE escuadra = $1", {escuadra}, 0) + 1;
    base->Consultar("INSERT INTO miembros (cuenta, escuadra, orden) VALUES ($1, $2, $3)", {yo, escuadra, orden});
    Filas lider = base->Consultar("SELECT lider FROM escuadras WHERE id = $1", {escuadra});
    if (!lider.empty() && lider[0][0]) Avisar(*lider[0][0], Apodo(yo) + " se alistó en tu escuadra", "info");
    t.Confirmar();
    return Ok();
}

RespuestaCuentas ServicioCuentas::RechazarEscuadra(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string escuadra = p.Texto("escuadra", 64);
    Transaccion t(*base);
    // Limited to invitations addressed to this account, so a player cannot withdraw someone
    // else's. An unknown squad id deletes nothing and still ends in Ok.
    base->Consultar("DELETE FROM invitaciones WHERE escuadra = $1 AND para = $2", {escuadra, p.Cuenta});
    // A leader left alone with nobody to wait for has no squad any more.
    if (base->Entero("SELECT COUNT(*) FROM miembros WHERE escuadra = $1", {escuadra}) <= 1 &&
        base->Entero("SELECT COUNT(*) FROM invitaciones WHERE escuadra = $1", {escuadra}) == 0)
        Disolver(escuadra);
    t.Confirmar();
    return Ok();
}

RespuestaCuentas ServicioCuentas::SalirEscuadra(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    Transaccion t(*base);
    // SacarDeEscuadra returns silently when there is no squad, so the refusal has to be made here.
    if (Escuadra(p.Cuenta).empty()) return Error(409, "No estás en ninguna escuadra");
    SacarDeEscuadra(p.Cuenta);
    t.Confirmar();
    return Ok();
}

RespuestaCuentas ServicioCuentas::Jugar(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string clave = p.Texto("modo", 32);
    auto modo = Modos::DeClave(clave);
    // Solo is a known mode but is refused like an unknown one, as a squad cannot start it
    // together.
    if (!modo || *modo == Modo::Solo) return Error(400, "Modo de juego desconocido");
    Transaccion t(*base);
    const std::string escuadra = Escuadra(p.Cuenta);
    if (escuadra.empty()) return Error(409, "No estás en ninguna escuadra");
    if (base->Entero("SELECT COUNT(*) FROM escuadras WHERE id = $1 AND lider = $2", {escuadra, p.Cuenta}) == 0)
        return Error(403, "Solo el líder despliega a la escuadra");
    // A private room of the squad's own, named so that the match server makes it on the first join.
    std::string sala = "esc-";
    sala += Fichas::NuevoToken().substr(0, 12);
    // The mode and room are kept in the squad's row, while the answer gives the room to the
    // leader. partida grows by one at each start, so a repeated start in the same mode still
    // differs from the last.
    base->Consultar("UPDATE escuadras SET modo = $1, sala = $2, partida = partida + 1 WHERE id = $3",
                    {Modos::Clave(*modo), sala, escuadra});
    t.Confirmar();
    Json j = Json::object();
    j["sala"] = sala;
    return Ok(j);
}

// --- The player search ---
RespuestaCuentas ServicioCuentas::Jugadores(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    // The text matches anywhere in the nickname; its own % and _ are plain characters.
    std::string patron = "%";
    // Searching for "A_b" gives the pattern %a\_b%. An empty search gives %%, which matches any
    // nickname, so the list then shows the 30 players seen most recently who are not yet friends.
    for (char c : utf8::toLower(utf8::trim(p.Texto("buscar", 64)))) {
        if (c == '%' || c == '_' || c == '\\') patron.push_back('\\');
        patron.push_back(c);
    }
    patron.push_back('%');
    Json lista = Json::array();
    for (const Fila& f :
         base->Consultar("SELECT c.codigo, c.apodo, c.visto, (SELECT COUNT(*) FROM solicitudes s WHERE s.de = $1 AND "
                         "s.para = c.id) FROM cuentas c WHERE c.id <> $1 AND c.busqueda LIKE $2 ESCAPE '\\' AND NOT "
                         "EXISTS (SELECT 1 FROM amistades a WHERE a.a = $1 AND a.b = c.id) ORDER BY c.visto DESC, "
                         "c.apodo LIMIT 30",
                         {p.Cuenta, patron})) {
        const int64_t visto = f[2] ? std::stoll(*f[2]) : 0;
        Json j = Json::object();
        j["codigo"] = f[0].value_or("");
        j["apodo"] = f[1].value_or("");
        // The limit is inclusive: with EnLinea 30, a player seen 30 s ago is online and one seen
        // 31 s ago is not.
        j["enLinea"] = p.Ahora - visto <= opciones.EnLinea ? 1 : 0;
        // A last poll later than this request's time gives 0 instead of a negative age, and the
        // upper bound keeps the value within int.
        j["hace"] = static_cast<int>(std::clamp<int64_t>(p.Ahora - visto, 0, INT32_MAX));
        // Counts arrive as text, hence the comparison with "0". It covers only requests this
        // player sent, not those he received.
        j["enviada"] = f[3] && *f[3] != "0" ? 1 : 0;
        lista.push_back(std::move(j));
    }
    Json j = Json::object();
    j["jugadores"] = std::move(lista);
    return Ok(j);
}

// --- Reports ---
RespuestaCuentas ServicioCuentas::Reportar(Peticion& p) {
    if (!Autenticar(p)) return Error(401, textos::SinSesion);
    const std::string apodo = utf8::trim(p.Texto("apodo", 128));
    const std::string motivo = p.Texto("motivo", 500);
    const std::string sala = p.Texto("sala", 64);
    // Texto limits the raw field to 128 bytes, while this limit of 16 applies to the trimmed
    // nickname's length. Nothing checks that a player with that nickname exists.
    if (apodo.empty() || utf8::length(apodo) > 16) return Error(400, "Indica el apodo del jugador");
    Transaccion t(*base);
    // A sliding hour: a report exactly 3600 s old no longer counts. With ReportesPorHora 20, the
    // twentieth is accepted and the next one refused.
    if (base->Entero("SELECT COUNT(*) FROM reportes WHERE de = $1 AND creado > $2", {p.Cuenta, p.Ahora - 3600}) >=
        opciones.ReportesPorHora)
        return Error(429, "Demasiados reportes: espera un rato");
    base->Consultar("INSERT INTO reportes (de, apodo, motivo, sala, creado) VALUES ($1, $2, $3, $4, $5)",
                    {p.Cuenta, apodo, motivo, sala, p.Ahora});
    // Whoever reports a player stops hearing him.
    base->Consultar("INSERT INTO silencios (oyente, apodo) VALUES ($1, $2) ON CONFLICT DO NOTHING", {p.Cuenta, apodo});
    t.Confirmar();
    return Ok();
}

} // namespace cuentas
