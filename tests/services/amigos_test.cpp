// The account client: its records on the wire, and the whole of it against the real service inside the
// match server (account made on the first poll, friends both ways, the squad's shared match from either
// side, notices, the recovery code and recovery on a second device, deletion, reports, a token that stops
// working, and no server at all).
#include "game/Prueba.h"
#include "platform/util/Json.h"
#include "services/Amigos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

// The expected text is compared whole, so a field that is moved, renamed or dropped fails here.
// Fields left unset still go out as empty strings, and jugando goes as a bare number.
TEST(AmigosRegistros, PedidoLlevaCadaCampoEnSuOrden) {
    Amigos::Pedido p;
    p.token = "t";
    p.apodo = "Ana Pérez";
    p.jugando = 1;
    EXPECT_EQ(Amigos::Escribir(p),
              R"({"token":"t","apodo":"Ana Pérez","codigo":"","escuadra":"","modo":"","buscar":"","jugando":1})");
    EXPECT_EQ(Amigos::Escribir(Amigos::PedidoCodigo{"", "ABCD"}), R"({"token":"","codigo":"ABCD"})");
    EXPECT_EQ(Amigos::Escribir(Amigos::PedidoReporte{"t", "X", "trampas", "todos-1"}),
              R"({"token":"t","apodo":"X","motivo":"trampas","sala":"todos-1"})");
}

TEST(AmigosRegistros, PerfilIgnoraLoDesconocidoYDejaLoQueFalta) {
    // The sample mixes what must be skipped with what must be kept: an unknown key at the top, an
    // unknown object inside a friend, and a bare 3 in the friend list. The 3 is not a record, so
    // the list ends with one friend, Bea.
    auto yo = Amigos::LeerYo(R"({"codigo":"AB12CD","nuevo":[1,2],"amigos":[{"apodo":"Bea","enLinea":1,"x":{}},3],
        "escuadra":{"id":"e1","sala":"esc-1","partidaId":4,"miembros":[{"codigo":"Q"}]},
        "avisos":[{"id":7,"texto":"hola","tipo":"info"}],"rango":{"nivel":4,"nombre":"Plata II","ventajas":["a"]}})");
    ASSERT_TRUE(yo);
    EXPECT_EQ(yo->codigo, "AB12CD");
    ASSERT_EQ(yo->amigos.size(), 1u);
    EXPECT_EQ(yo->amigos[0].apodo, "Bea");
    // The text gives Bea no jugando, so the field keeps zero; soyLider below is missing from the
    // squad in the same way.
    EXPECT_EQ(yo->amigos[0].jugando, 0);
    ASSERT_TRUE(yo->escuadra);
    EXPECT_EQ(yo->escuadra->partidaId, 4);
    EXPECT_EQ(yo->escuadra->miembros[0].codigo, "Q");
    EXPECT_EQ(yo->escuadra->soyLider, 0);
    EXPECT_TRUE(yo->invitaciones.empty());
    ASSERT_TRUE(yo->rango);
    EXPECT_EQ(yo->rango->nombre, "Plata II");
    EXPECT_EQ(yo->rango->ventajas, std::vector<std::string>{"a"});
    // Text that does not parse, and valid JSON that is not an object, both give an empty result
    // instead of a blank profile.
    EXPECT_FALSE(Amigos::LeerYo("no es json"));
    EXPECT_FALSE(Amigos::LeerYo("[]"));
}

TEST(AmigosRegistros, DetalleYClavesDeModo) {
    EXPECT_EQ(Amigos::Detalle(R"({"detail":"Ya son aliados"})"), "Ya son aliados");
    // Four bodies without a usable message: nothing at all, a page that is not JSON, an empty
    // detail and a detail that is a number. All of them must give the same general line, so the
    // player is not left with a blank status.
    for (const char* malo : {"", "<html>", R"({"detail":""})", R"({"detail":3})"})
        EXPECT_EQ(Amigos::Detalle(malo), "Sin enlace con el mando") << malo;
    // The table is checked both ways, key to mode and mode to key, so each pair here must survive
    // a round trip.
    const std::pair<const char*, Modo> modos[] = {{"coop", Modo::Coop},       {"todos", Modo::Todos},
                                                  {"br", Modo::Batalla},      {"bandera", Modo::Bandera},
                                                  {"asesino", Modo::Asesino}, {"escolta", Modo::Escolta}};
    for (auto [clave, modo] : modos) {
        EXPECT_EQ(Amigos::ModoDe(clave), modo);
        EXPECT_EQ(Amigos::Clave(modo), clave);
    }
    EXPECT_EQ(Amigos::ModoDe("otro"), Modo::Todos);
    EXPECT_EQ(Amigos::Clave(Modo::Solo), "todos");
}

#ifdef TARVOK_CUENTAS

#include "servidor/EnlaceCuentas.h"
#include "servidor/Servidor.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Another player's device: plain POSTs to the service, as any client could make them.
Json Post(uint16_t puerto, const std::string& ruta, const Json& cuerpo, int* estado = nullptr) {
    // Each call opens its own connection and blocks until the answer is read. These Asio and Beast
    // calls throw on failure, so the service must be running when a test uses this.
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address("127.0.0.1"), puerto});
    http::request<http::string_body> req{http::verb::post, "/ludomar/api/morvena" + ruta, 11};
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.body() = cuerpo.dump();
    // Sets the content length from the body, so it has to come after the body is filled.
    req.prepare_payload();
    http::write(s, req);
    beast::flat_buffer b;
    http::response<http::string_body> res;
    http::read(s, b, res);
    if (estado) *estado = res.result_int();
    auto j = json::parse(res.body());
    // A body that is not JSON becomes an empty object, so callers that read fields with value()
    // get their fallback instead of a failure.
    return j ? *j : Json::object();
}

class AmigosPrueba : public JuegoPrueba {
protected:
    void SetUp() override {
        // The base goes first because the steps below use dir for the server's data and juego for
        // the client component.
        JuegoPrueba::SetUp();
        servidor::Opciones o;
        o.Datos = (dir / "servidor").string();
        o.Bots = 0;
        o.BotsCoop = 0;
        // The account service joins the server as the server programs join it.
        std::string error;
        ASSERT_TRUE(enlace.Abrir(o, error)) << error;
        ASSERT_TRUE(enlace.Activo());
        srv = std::make_unique<servidor::Servidor>(o);
        ASSERT_TRUE(srv->Arrancar(error)) << error;
        // The client finds the server through this static hook. It captures the fixture, so
        // TearDown must clear it before the fixture is destroyed.
        Red::ServidorIntegrado = [this] { return srv->Base(); };
        Amigos::SondearSinVentana = true;
        am = &juego->object().add<Amigos>();
    }
    void TearDown() override {
        // The static flag and hook are reset first so that the next test does not inherit them.
        // The server stops last, after the base has finished its own teardown.
        Amigos::SondearSinVentana = false;
        Red::ServidorIntegrado = nullptr;
        JuegoPrueba::TearDown();
        srv->Parar();
    }

    // Frames until cond holds (at most 10 s of real time, for the requests' round trips).
    bool Hasta(const std::function<bool()>& cond) {
        auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The limit is measured on the steady clock and not in frames, because the answers come
        // over real sockets. The short sleep gives the server time to work between frames.
        while (std::chrono::steady_clock::now() < fin) {
            if (cond()) return true;
            Fotogramas(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look, so a condition that came true during the final frame or sleep still
        // counts.
        return cond();
    }
    // Waits for a fresh profile that satisfies cond.
    bool PerfilCon(const std::function<bool(const Amigos::Yo&)>& cond) {
        // The profile already held is tried first, and a new one is asked for while it does not
        // fit. A condition that is already true therefore returns at once, so pass one that turns
        // true through the step under test.
        return Hasta([&] {
            if (am->Datos && cond(*am->Datos)) return true;
            am->Ya();
            return false;
        });
    }
    // Whether the server has the room named `sala` open: it makes a named room on its first join and closes it
    // when the last person leaves, so with nobody else connected it is open exactly while we are in it.
    bool Abierta(const std::string& sala) {
        auto ids = srv->IdsSalas();
        return std::find(ids.begin(), ids.end(), sala) != ids.end();
    }
    // Another device with an account of its own.
    struct Otro {
        // The token signs this device's requests, and the code is what other players use to name
        // it.
        std::string token, codigo;
    };
    Otro Cuenta(const std::string& apodo) {
        Json r = Post(srv->Puerto(), "/cuenta", {{"apodo", apodo}});
        return {r.value("token", ""), r.value("codigo", "")};
    }
    Json De(const Otro& o, const std::string& ruta, Json extra = Json::object()) {
        // extra is taken by value, so adding the token leaves the caller's object as it was. The
        // HTTP status stays in ultimoEstado for tests that check it after the call.
        extra["token"] = o.token;
        return Post(srv->Puerto(), ruta, extra, &ultimoEstado);
    }

    servidor::EnlaceCuentas enlace; // outlives the server
    // Declared after enlace because members are destroyed in reverse order: the server goes first,
    // while the account link still exists.
    std::unique_ptr<servidor::Servidor> srv;
    Amigos* am = nullptr;
    int ultimoEstado = 0;
};

} // namespace

TEST_F(AmigosPrueba, PrimerSondeoCreaLaCuentaYTraeElPerfil) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    EXPECT_EQ(am->Token().size(), 64u);
    EXPECT_EQ(Settings::getString(Amigos::ClaveToken), am->Token());
    EXPECT_EQ(am->Codigo().size(), 6u);
    EXPECT_EQ(am->Datos->codigo, am->Codigo());
    EXPECT_FALSE(am->EnEscuadra());
    // The network side must present the same token, so that the match server sees the same account
    // as the service.
    EXPECT_EQ(Red::TokenCuenta(), am->Token());
    // The token never reaches the log.
    for (const std::string& l : Registro()) EXPECT_EQ(l.find(am->Token()), std::string::npos) << l;
}

TEST_F(AmigosPrueba, AmigosEnAmbosSentidosConAvisosYErrores) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    Otro bea = Cuenta("Bea"), carlos = Cuenta("Carlos");
    // Bea asks us; we accept.
    De(bea, "/amigos/agregar", {{"codigo", am->Codigo()}});
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.solicitudes.size() == 1; }));
    EXPECT_EQ(am->Solicitudes(), 1);
    ASSERT_FALSE(am->Notificaciones.empty());
    EXPECT_EQ(am->Notificaciones.back().first, "Bea quiere ser tu aliado");
    // The second half of a notice tells whether it is plain information, as the loop further down
    // reads it. A friend request is not, while an acceptance is.
    EXPECT_FALSE(am->Notificaciones.back().second);
    am->AceptarAmigo(bea.codigo);
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.amigos.size() == 1; }));
    EXPECT_EQ(am->Mensaje, "Ahora son aliados");
    EXPECT_EQ(am->Conectados(), 1);
    // We ask Carlos with his code typed in lower case and spaces; he accepts.
    std::string tecleado = " " + carlos.codigo + "  ";
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : tecleado) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    am->Agregar(tecleado);
    // The status text shows that the service has taken the request; Carlos could not accept one
    // that had not arrived yet.
    ASSERT_TRUE(Hasta([&] { return am->Mensaje == "Solicitud enviada: falta que te acepte"; }));
    De(carlos, "/amigos/aceptar", {{"codigo", am->Codigo()}});
    EXPECT_EQ(ultimoEstado, 200);
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.amigos.size() == 2; }));
    // Carlos' acceptance arrives as an information notice.
    bool info = false;
    for (auto& [texto, esInfo] : am->Notificaciones) info = info || (esInfo && texto == "Carlos aceptó ser tu aliado");
    EXPECT_TRUE(info);
    // The service's error reaches the status line.
    am->Agregar(bea.codigo);
    ASSERT_TRUE(Hasta([&] { return am->Mensaje == "Ya son aliados"; }));
    // Carlos stays, so the list must go from two friends to one, not to none.
    am->Quitar(bea.codigo);
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.amigos.size() == 1; }));
    EXPECT_EQ(am->Mensaje, "Aliado retirado");
}

TEST_F(AmigosPrueba, MiembroSigueAlLiderALaMismaSalaSoloDesdeElMenu) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    Otro lider = Cuenta("Lider");
    De(lider, "/amigos/agregar", {{"codigo", am->Codigo()}});
    am->AceptarAmigo(lider.codigo);
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.amigos.size() == 1; }));
    De(lider, "/escuadra/invitar", {{"codigo", am->Codigo()}});
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.invitaciones.size() == 1; }));
    EXPECT_EQ(am->Invitaciones(), 1);
    // The invitation is accepted by the squad's id, not by the code of whoever sent it.
    am->Aceptar(am->Datos->invitaciones[0].escuadra);
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.escuadra && y.escuadra->miembros.size() == 2; }));
    EXPECT_EQ(am->Mensaje, "Te alistaste en la escuadra");
    EXPECT_TRUE(am->EnEscuadra());
    EXPECT_EQ(am->Datos->escuadra->soyLider, 0);

    // The leader deploys: we follow into his room (the server makes it for us as we join).
    const std::string sala = De(lider, "/escuadra/jugar", {{"modo", "todos"}}).value("sala", "");
    // An error answer carries no room and value() gives an empty string, so the test stops here
    // instead of waiting ten seconds for a room without a name.
    ASSERT_FALSE(sala.empty());
    // The leader is only a source of POSTs and never joins the match, so the one connected client
    // has to be us.
    ASSERT_TRUE(Hasta([&] {
        am->Ya();
        return Abierta(sala) && srv->Clientes() == 1;
    }));
    EXPECT_NE(juego->estado, Juego::Estado::Menu);
    EXPECT_EQ(juego->modo, Modo::Todos);
    EXPECT_TRUE(juego->ConEscuadra);

    // A new match while we are in one does not pull us out.
    const std::string otra = De(lider, "/escuadra/jugar", {{"modo", "coop"}}).value("sala", "");
    // The client must first hold the profile that names the second room. Without this wait the
    // frames below would prove nothing, since it could have stayed put simply for not knowing of
    // the new match.
    ASSERT_TRUE(PerfilCon([&](const Amigos::Yo& y) { return y.escuadra && y.escuadra->sala == otra; }));
    Fotogramas(30);
    EXPECT_FALSE(Abierta(otra));
    EXPECT_TRUE(Abierta(sala));
    EXPECT_EQ(srv->Clientes(), 1u);
    EXPECT_EQ(juego->modo, Modo::Todos);
}

TEST_F(AmigosPrueba, LiderDespliegaYNoSeUneDosVeces) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    Otro bea = Cuenta("Bea");
    am->Agregar(bea.codigo);
    // Bea can only accept a request that the service already holds, so the first status text is
    // awaited before she answers.
    ASSERT_TRUE(Hasta([&] { return !am->Mensaje.empty(); }));
    De(bea, "/amigos/aceptar", {{"codigo", am->Codigo()}});
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.amigos.size() == 1; }));
    am->Invitar(bea.codigo, "Bea");
    ASSERT_TRUE(Hasta([&] { return am->Mensaje == "Solicitud de reclutamiento enviada a Bea"; }));
    // The squad's id is read from Bea's own profile, as her device would learn it; the invitation
    // carries it under "escuadra".
    const std::string eid = De(bea, "/yo")["invitaciones"][0].value("escuadra", "");
    De(bea, "/escuadra/aceptar", {{"escuadra", eid}});
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return y.escuadra && y.escuadra->miembros.size() == 2; }));
    EXPECT_EQ(am->Datos->escuadra->soyLider, 1);

    am->Jugar(Modo::Todos);
    // The member's profile names the room the leader went into.
    std::string sala;
    // The name is assigned inside the condition, so after the wait sala holds the very room that
    // was found open. It starts empty, because Bea's profile may be read before the deployment has
    // reached the service.
    ASSERT_TRUE(Hasta([&] {
        sala = De(bea, "/yo")["escuadra"].value("sala", "");
        return !sala.empty() && Abierta(sala) && srv->Clientes() == 1;
    }));
    EXPECT_EQ(De(bea, "/yo")["escuadra"].value("modo", ""), "todos");
    EXPECT_NE(juego->estado, Juego::Estado::Menu);
    EXPECT_TRUE(juego->ConEscuadra);
    // Back in the menu, the next profile shows the same match: the leader does not join it again.
    juego->IrAlMenu();
    ASSERT_TRUE(Hasta([&] { return !Abierta(sala); })) << "leaving closes the room";
    // The squad's first match is still number 1, so a join on this profile would be a repeat of
    // one already played.
    ASSERT_TRUE(PerfilCon([&](const Amigos::Yo& y) { return y.escuadra && y.escuadra->partidaId == 1; }));
    // The wait above can be met by the profile already held, so another one is asked for here. The
    // sixty frames then give a wrong second join time to show.
    am->Ya();
    Fotogramas(60);
    EXPECT_EQ(juego->estado, Juego::Estado::Menu);
    EXPECT_FALSE(Abierta(sala));

    am->Salir();
    ASSERT_TRUE(PerfilCon([](const Amigos::Yo& y) { return !y.escuadra; }));
    EXPECT_EQ(am->Mensaje, "Abandonaste la escuadra");
}

TEST_F(AmigosPrueba, BusquedaMarcaLaSolicitudEnviada) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    // The returned token and code are not needed; the account only has to exist for the search to
    // find it.
    Cuenta("Zorro_Gris");
    am->Buscar("zorro");
    // The flag goes up within the call itself, before any frame runs, which is what lets the next
    // line test a search made while another is pending.
    EXPECT_TRUE(am->Buscando);
    am->Buscar("otra"); // a second search waits for the first
    ASSERT_TRUE(Hasta([&] { return !am->Buscando; }));
    ASSERT_TRUE(am->Jugadores);
    // The one result is Zorro_Gris, so the "otra" search did not replace the first. It also shows
    // that a lower-case part of a nickname is enough to match.
    ASSERT_EQ(am->Jugadores->size(), 1u);
    // A reference into the client's own list, so the mark that AgregarJugador sets can be read
    // through it. The second search below may replace that list, so the check after it reads the
    // list again instead of using z.
    Amigos::JugadorLista& z = (*am->Jugadores)[0];
    EXPECT_EQ(z.apodo, "Zorro_Gris");
    EXPECT_EQ(z.enLinea, 1);
    am->AgregarJugador(z);
    EXPECT_EQ(z.enviada, 1);
    ASSERT_TRUE(Hasta([&] { return am->Mensaje == "Solicitud enviada: falta que te acepte"; }));
    am->Buscar("zorro");
    ASSERT_TRUE(Hasta([&] { return !am->Buscando; }));
    EXPECT_EQ((*am->Jugadores)[0].enviada, 1) << "the service remembers the request";
}

TEST_F(AmigosPrueba, RecuperarEnOtraCarpetaYBorrar) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    const std::string tokenViejo = am->Token(), codigo = am->Codigo();
    am->PedirCodigoSecreto();
    // Either outcome ends the wait, so a refusal fails at once on the next line with its own text
    // instead of running into the time limit.
    ASSERT_TRUE(Hasta([&] { return am->CodigoTransferencia.has_value() || am->TransferenciaError.has_value(); }));
    ASSERT_TRUE(am->CodigoTransferencia) << am->TransferenciaError.value_or("");
    const std::string secreto = *am->CodigoTransferencia;
    am->PedirCodigoSecreto(); // held: no second request
    EXPECT_EQ(*am->CodigoTransferencia, secreto);

    // A second device: another data folder, no account, no nickname.
    Scene::reset();
    // The new settings file is opened before the new client is created, so the client starts
    // without the first device's token.
    Settings::open((dir / "otro" / "ajustes.json").string());
    std::filesystem::create_directories(dir / "otro");
    // juego and am still point into the scene that was reset, so both must be set again before
    // anything uses them.
    juego = &Scene::create("Juego").add<Juego>();
    am = &juego->object().add<Amigos>();
    EXPECT_TRUE(am->Token().empty());
    // Two levels of optional keep three cases apart: the outer one empty means no answer yet, an
    // empty inner one means success, and a text inside is the error. Hence the wait looks at
    // has_value() and the check at *resultado.
    std::optional<std::optional<std::string>> resultado;
    am->Recuperar("  " + secreto + " ", [&](const std::optional<std::string>& e) { resultado = e; });
    ASSERT_TRUE(Hasta([&] { return resultado.has_value(); }));
    EXPECT_FALSE(*resultado) << resultado->value_or("");
    // This device had no nickname, so the value can only have come back with the recovered
    // account.
    EXPECT_EQ(Settings::getString("apodo"), "Tester_1");
    EXPECT_EQ(am->Codigo(), codigo);
    EXPECT_NE(am->Token(), tokenViejo);
    int estado = 0;
    Post(srv->Puerto(), "/yo", {{"token", tokenViejo}}, &estado);
    EXPECT_EQ(estado, 401) << "the first device is signed out";
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));

    // The same code again: already used.
    std::optional<std::optional<std::string>> otra;
    am->Recuperar(secreto, [&](const std::optional<std::string>& e) { otra = e; });
    ASSERT_TRUE(Hasta([&] { return otra.has_value(); }));
    EXPECT_EQ(otra->value_or(""), "Código no válido o vencido");

    std::optional<std::optional<std::string>> borrado;
    // Copied beforehand because a successful deletion empties the client's token, and the old one
    // is still needed to check that the service now refuses it.
    const std::string tokenNuevo = am->Token();
    am->Borrar([&](const std::optional<std::string>& e) { borrado = e; });
    ASSERT_TRUE(Hasta([&] { return borrado.has_value(); }));
    EXPECT_FALSE(*borrado);
    EXPECT_TRUE(am->Token().empty());
    EXPECT_FALSE(am->Datos);
    for (const char* k : {"amigos_token", "amigos_codigo", "apodo", "camuflaje"}) EXPECT_FALSE(Settings::has(k)) << k;
    Post(srv->Puerto(), "/yo", {{"token", tokenNuevo}}, &estado);
    EXPECT_EQ(estado, 401);
    // Without a nickname no new account is made.
    Fotogramas(300);
    EXPECT_TRUE(am->Token().empty());
}

TEST_F(AmigosPrueba, TokenQueDejaDeValerSeBorraYSeCreaOtraCuenta) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    const std::string viejo = am->Token(), codigo = am->Codigo();
    // The account is deleted behind the client's back, so it still holds a token that the service
    // no longer accepts.
    Post(srv->Puerto(), "/cuenta/borrar", {{"token", viejo}});
    // Both halves are needed: the token may be empty for a while between dropping the old account
    // and receiving the new one, and an empty token also differs from the old one.
    ASSERT_TRUE(Hasta([&] {
        am->Ya();
        return !am->Token().empty() && am->Token() != viejo;
    }));
    EXPECT_NE(am->Codigo(), codigo);
    // Deleting with an expired token still clears the local account.
    Post(srv->Puerto(), "/cuenta/borrar", {{"token", am->Token()}});
    std::optional<std::optional<std::string>> fin;
    am->Borrar([&](const std::optional<std::string>& e) { fin = e; });
    ASSERT_TRUE(Hasta([&] { return fin.has_value(); }));
    // Here the service answers that the token is no good, so the account is already gone and the
    // deletion counts as done. With no answer at all, as in the last test, the local account is
    // kept.
    EXPECT_FALSE(*fin);
    EXPECT_FALSE(Settings::has(Amigos::ClaveToken));
}

TEST_F(AmigosPrueba, ReporteLlegaAlServicio) {
    std::optional<std::optional<std::string>> fin;
    am->Reportar("Toxico", "insultos", [&](const std::optional<std::string>& e) { fin = e; });
    // No wait here: before the first profile there is no account, and the callback runs inside the
    // call itself.
    ASSERT_TRUE(fin);
    EXPECT_EQ(fin->value_or(""), "Conéctate a internet para reportar");
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    // The earlier answer must be cleared, or the next wait would be met at once by the old value.
    fin.reset();
    am->Reportar("Toxico", "insultos", [&](const std::optional<std::string>& e) { fin = e; });
    ASSERT_TRUE(Hasta([&] { return fin.has_value(); }));
    EXPECT_FALSE(*fin);
    fin.reset();
    am->Reportar("", "insultos", [&](const std::optional<std::string>& e) { fin = e; });
    ASSERT_TRUE(Hasta([&] { return fin.has_value(); }));
    EXPECT_EQ(fin->value_or(""), "Indica el apodo del jugador");
}

TEST_F(AmigosPrueba, SinServidorNadaCambiaYLosTextosLoDicen) {
    ASSERT_TRUE(Hasta([&] { return am->Datos.has_value(); }));
    const std::string token = am->Token();
    // Stopped only once a profile is held, so there is an account and data that the failures below
    // could wrongly erase. TearDown calls Parar again, so a second stop must stay harmless.
    srv->Parar();
    am->Agregar("ABCDEF");
    ASSERT_TRUE(Hasta([&] { return am->Mensaje == "Sin enlace con el mando"; }));
    std::optional<std::optional<std::string>> fin;
    am->Borrar([&](const std::optional<std::string>& e) { fin = e; });
    ASSERT_TRUE(Hasta([&] { return fin.has_value(); }));
    EXPECT_EQ(fin->value_or(""), "Sin conexión: conéctate a internet para borrar tu cuenta");
    fin.reset();
    am->Recuperar("ABCD-EFGH", [&](const std::optional<std::string>& e) { fin = e; });
    ASSERT_TRUE(Hasta([&] { return fin.has_value(); }));
    EXPECT_EQ(fin->value_or(""), "Sin conexión con el mando");
    am->PedirCodigoSecreto();
    ASSERT_TRUE(Hasta([&] { return am->TransferenciaError.has_value(); }));
    EXPECT_EQ(*am->TransferenciaError, "Sin conexión: conéctate a internet para ver tu código");
    // None of the four failed requests may touch the account: the token and the last profile stay,
    // ready for when the service returns.
    EXPECT_EQ(am->Token(), token);
    EXPECT_TRUE(am->Datos.has_value());
}

#endif // TARVOK_CUENTAS
