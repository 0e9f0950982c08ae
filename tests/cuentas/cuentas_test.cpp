// The account service against real stores, SQLite in a file and a PostgreSQL server started by the test:
// accounts, friends both ways, squads and their shared match, search, recovery (and two devices racing it),
// deletion, reports, experience, the schema's migration, and bad input that must change nothing.
#include <gtest/gtest.h>

#ifndef TARVOK_CUENTAS
// The server links the account service once its build adds servidor/cuentas; until then there is nothing here
// to test.
TEST(Cuentas, ServicioNoEnlazado) {
    GTEST_SKIP() << "el servidor aún no enlaza el servicio de cuentas (servidor/cuentas)";
}
#else

#include "cuentas/PostgresPrueba.h"
#include "platform/util/Json.h"
#include "servidor/cuentas/Base.h"
#include "servidor/cuentas/Esquema.h"
#include "servidor/cuentas/Fichas.h"
#include "servidor/cuentas/ServicioCuentas.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace cuentas;

namespace {

struct Resp {
    int estado = 0;
    Json j;
};

struct Cuenta {
    std::string token, codigo;
};

class Cuentas : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            auto& pg = prueba::Postgres::Compartido();
            if (!pg.Listo()) GTEST_SKIP() << pg.Motivo();
            direccion = pg.NuevaBase("cuentas_" + std::to_string(++contador));
        } else {
            carpeta = std::filesystem::temp_directory_path() /
                      ("tarvok-cuentas-" + std::to_string(getpid()) + "-" + std::to_string(++contador));
            std::filesystem::remove_all(carpeta);
            std::filesystem::create_directories(carpeta);
            direccion = (carpeta / "cuentas.sqlite").string();
        }
        servicio = Abrir();
        ASSERT_NE(servicio, nullptr);
    }
    void TearDown() override {
        servicio.reset();
        if (!carpeta.empty()) std::filesystem::remove_all(carpeta);
    }

    std::unique_ptr<ServicioCuentas> Abrir() {
        OpcionesCuentas o;
        o.Base = direccion;
        o.Reloj = [this] { return ahora.load(); };
        std::string error;
        auto s = ServicioCuentas::Abrir(o, error);
        EXPECT_NE(s, nullptr) << error;
        return s;
    }

    Resp Post(const std::string& ruta, const std::string& cuerpo, ServicioCuentas* s = nullptr) {
        RespuestaCuentas r = (s ? s : servicio.get())->Atender("POST", ruta, cuerpo, "10.0.0.1");
        Resp out{r.Estado, Json::object()};
        auto j = json::parse(r.Cuerpo);
        EXPECT_TRUE(j.has_value()) << ruta << ": " << r.Cuerpo;
        if (j) out.j = *j;
        return out;
    }
    Resp Post(const std::string& ruta, const Json& cuerpo) { return Post(ruta, cuerpo.dump()); }

    Cuenta Nueva(const std::string& apodo) {
        Resp r = Post("/cuenta", Json{{"apodo", apodo}});
        EXPECT_EQ(r.estado, 200) << r.j.dump();
        return {r.j.value("token", ""), r.j.value("codigo", "")};
    }
    Resp Yo(const Cuenta& c, int jugando = 0) { return Post("/yo", Json{{"token", c.token}, {"jugando", jugando}}); }
    Resp Con(const std::string& ruta, const Cuenta& c, Json extra = Json::object()) {
        extra["token"] = c.token;
        return Post(ruta, extra);
    }
    // Two accounts that are friends.
    std::pair<Cuenta, Cuenta> Aliados(const std::string& a, const std::string& b) {
        Cuenta x = Nueva(a), y = Nueva(b);
        EXPECT_EQ(Con("/amigos/agregar", x, {{"codigo", y.codigo}}).estado, 200);
        EXPECT_EQ(Con("/amigos/aceptar", y, {{"codigo", x.codigo}}).estado, 200);
        return {x, y};
    }
    // Rows of every table, read through a connection of our own.
    std::map<std::string, int64_t> Filas() {
        std::string error;
        auto b = AbrirBase(direccion, error);
        EXPECT_NE(b, nullptr) << error;
        std::map<std::string, int64_t> n;
        for (const char* t : {"cuentas", "amistades", "solicitudes", "escuadras", "miembros", "invitaciones",
                              "transferencias", "reportes", "silencios"})
            n[t] = b->Entero(std::string("SELECT COUNT(*) FROM ") + t, {});
        return n;
    }

    std::string direccion;
    std::filesystem::path carpeta;
    std::atomic<int64_t> ahora{1'700'000'000};
    std::unique_ptr<ServicioCuentas> servicio;
    static inline int contador = 0;
};

INSTANTIATE_TEST_SUITE_P(Bases, Cuentas, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& i) { return i.param; });

} // namespace

TEST_P(Cuentas, CuentaNuevaDaCodigoYTokenQueAbrenElPerfil) {
    Cuenta a = Nueva("Ana_77");
    EXPECT_EQ(a.token.size(), 64u);
    ASSERT_EQ(a.codigo.size(), 6u);
    for (char c : a.codigo) EXPECT_NE(std::string(Fichas::Alfabeto).find(c), std::string::npos);
    Resp yo = Yo(a);
    ASSERT_EQ(yo.estado, 200);
    EXPECT_EQ(yo.j["codigo"], a.codigo);
    EXPECT_TRUE(yo.j["amigos"].empty());
    EXPECT_FALSE(yo.j.contains("escuadra"));
    EXPECT_EQ(yo.j["rango"]["nivel"], 0);
    EXPECT_EQ(yo.j["rango"]["nombre"], "Bronce I");
    EXPECT_EQ(yo.j["rango"]["xpTramo"], 300);
    // The token is kept only as its digest.
    std::string error;
    auto b = AbrirBase(direccion, error);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Entero("SELECT COUNT(*) FROM cuentas WHERE huella = $1", {a.token}), 0);
    EXPECT_EQ(servicio->ValidarToken(a.token).empty(), false);
}

TEST_P(Cuentas, AmigosPorCodigoEnAmbosSentidosConAvisos) {
    Cuenta a = Nueva("Ana"), b = Nueva("Bruno"), c = Nueva("Carla");
    // Typed in lower case with spaces around it.
    std::string tecleado = "  " + a.codigo + " ";
    for (char& ch : tecleado) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_EQ(Con("/amigos/agregar", b, {{"codigo", tecleado}}).estado, 200);
    Resp ya = Yo(a);
    ASSERT_EQ(ya.j["solicitudes"].size(), 1u);
    EXPECT_EQ(ya.j["solicitudes"][0]["apodo"], "Bruno");
    ASSERT_EQ(ya.j["avisos"].size(), 1u);
    EXPECT_EQ(ya.j["avisos"][0]["texto"], "Bruno quiere ser tu aliado");
    EXPECT_NE(ya.j["avisos"][0]["tipo"], "info");
    EXPECT_TRUE(Yo(a).j["avisos"].empty()) << "a notice is delivered once";
    ASSERT_EQ(Con("/amigos/aceptar", a, {{"codigo", b.codigo}}).estado, 200);
    for (auto [quien, otro] : {std::pair{a, std::string("Bruno")}, std::pair{b, std::string("Ana")}}) {
        Resp r = Yo(quien);
        ASSERT_EQ(r.j["amigos"].size(), 1u);
        EXPECT_EQ(r.j["amigos"][0]["apodo"], otro);
        EXPECT_EQ(r.j["amigos"][0]["enLinea"], 1);
        EXPECT_TRUE(r.j["solicitudes"].empty());
    }
    // The other way: both ask each other and are friends without an accept.
    ASSERT_EQ(Con("/amigos/agregar", a, {{"codigo", c.codigo}}).estado, 200);
    ASSERT_EQ(Con("/amigos/agregar", c, {{"codigo", a.codigo}}).estado, 200);
    EXPECT_EQ(Yo(a).j["amigos"].size(), 2u);
    // Errors of the Part: own code, already friends, unknown code.
    EXPECT_EQ(Con("/amigos/agregar", a, {{"codigo", a.codigo}}).estado, 409);
    Resp otra = Con("/amigos/agregar", a, {{"codigo", b.codigo}});
    EXPECT_EQ(otra.estado, 409);
    EXPECT_EQ(otra.j["detail"], "Ya son aliados");
    EXPECT_EQ(Con("/amigos/agregar", a, {{"codigo", "ZZZZZZ"}}).estado, 404);
    // Going offline and removing.
    ahora += 120;
    EXPECT_EQ(Yo(b).j["amigos"][0]["enLinea"], 0);
    ASSERT_EQ(Con("/amigos/quitar", b, {{"codigo", a.codigo}}).estado, 200);
    EXPECT_TRUE(Yo(b).j["amigos"].empty());
    EXPECT_EQ(Yo(a).j["amigos"].size(), 1u);
}

TEST_P(Cuentas, EscuadraSeFormaYDespliegaEnUnaSala) {
    auto [lider, b] = Aliados("Lider", "Bea");
    ASSERT_EQ(Con("/escuadra/invitar", lider, {{"codigo", b.codigo}}).estado, 200);
    Resp yb = Yo(b);
    ASSERT_EQ(yb.j["invitaciones"].size(), 1u);
    const std::string eid = yb.j["invitaciones"][0]["escuadra"];
    EXPECT_EQ(yb.j["invitaciones"][0]["apodo"], "Lider");
    EXPECT_EQ(yb.j["invitaciones"][0]["de"], lider.codigo);
    ASSERT_EQ(Con("/escuadra/aceptar", b, {{"escuadra", eid}}).estado, 200);

    Resp yl = Yo(lider);
    ASSERT_TRUE(yl.j.contains("escuadra"));
    EXPECT_EQ(yl.j["escuadra"]["soyLider"], 1);
    EXPECT_EQ(yl.j["escuadra"]["miembros"].size(), 2u);
    EXPECT_EQ(yl.j["amigos"][0]["enEscuadra"], 1);
    // A member neither recruits nor deploys.
    EXPECT_EQ(Con("/escuadra/jugar", b, {{"modo", "br"}}).estado, 403);
    EXPECT_EQ(Con("/escuadra/jugar", lider, {{"modo", "nada"}}).estado, 400);

    Resp j = Con("/escuadra/jugar", lider, {{"modo", "bandera"}});
    ASSERT_EQ(j.estado, 200);
    const std::string sala = j.j["sala"];
    EXPECT_FALSE(sala.empty());
    yb = Yo(b);
    EXPECT_EQ(yb.j["escuadra"]["sala"], sala);
    EXPECT_EQ(yb.j["escuadra"]["modo"], "bandera");
    EXPECT_EQ(yb.j["escuadra"]["partidaId"], 1);
    EXPECT_EQ(yb.j["escuadra"]["soyLider"], 0);
    EXPECT_EQ(servicio->EscuadraDe(servicio->ValidarToken(b.token)), eid);
    EXPECT_EQ(Con("/escuadra/jugar", lider, {{"modo", "coop"}}).estado, 200);
    EXPECT_EQ(Yo(b).j["escuadra"]["partidaId"], 2);

    // The leader leaves: the member leads a squad with nobody left to wait for, which ends.
    ASSERT_EQ(Con("/escuadra/salir", lider).estado, 200);
    EXPECT_FALSE(Yo(b).j.contains("escuadra"));
    EXPECT_EQ(Con("/escuadra/salir", lider).estado, 409);
}

TEST_P(Cuentas, EscuadraDeCuatroComoMuchoYSoloEntreAliados) {
    Cuenta l = Nueva("Lider");
    std::vector<Cuenta> otros;
    for (int i = 0; i < 4; i++) {
        Cuenta c = Nueva("Recluta" + std::to_string(i));
        Con("/amigos/agregar", l, {{"codigo", c.codigo}});
        Con("/amigos/aceptar", c, {{"codigo", l.codigo}});
        otros.push_back(c);
    }
    Cuenta extrano = Nueva("Extrano");
    EXPECT_EQ(Con("/escuadra/invitar", l, {{"codigo", extrano.codigo}}).estado, 403);
    for (int i = 0; i < 3; i++) EXPECT_EQ(Con("/escuadra/invitar", l, {{"codigo", otros[i].codigo}}).estado, 200);
    Resp lleno = Con("/escuadra/invitar", l, {{"codigo", otros[3].codigo}});
    EXPECT_EQ(lleno.estado, 409);
    EXPECT_EQ(lleno.j["detail"], "La escuadra está completa (hasta 4)");
    // Turning an invitation down frees its place.
    const std::string eid = Yo(otros[0]).j["invitaciones"][0]["escuadra"];
    ASSERT_EQ(Con("/escuadra/rechazar", otros[0], {{"escuadra", eid}}).estado, 200);
    EXPECT_EQ(Con("/escuadra/invitar", l, {{"codigo", otros[3].codigo}}).estado, 200);
    EXPECT_EQ(Con("/escuadra/aceptar", otros[0], {{"escuadra", eid}}).estado, 404);
}

TEST_P(Cuentas, BusquedaPorApodoSinAmigosNiUnoMismo) {
    auto [a, amigo] = Aliados("Halcon", "Halcona");
    Cuenta b = Nueva("HalconNegro"), c = Nueva("Cuervo");
    Resp r = Con("/jugadores", a, {{"buscar", "halc"}});
    ASSERT_EQ(r.estado, 200);
    ASSERT_EQ(r.j["jugadores"].size(), 1u);
    EXPECT_EQ(r.j["jugadores"][0]["apodo"], "HalconNegro");
    EXPECT_EQ(r.j["jugadores"][0]["enviada"], 0);
    EXPECT_EQ(r.j["jugadores"][0]["enLinea"], 1);
    ASSERT_EQ(Con("/amigos/agregar", a, {{"codigo", b.codigo}}).estado, 200);
    ahora += 3600;
    r = Con("/jugadores", a, {{"buscar", "HALC"}});
    EXPECT_EQ(r.j["jugadores"][0]["enviada"], 1);
    EXPECT_EQ(r.j["jugadores"][0]["enLinea"], 0);
    EXPECT_EQ(r.j["jugadores"][0]["hace"], 3600);
    // The wildcards of LIKE are plain characters.
    EXPECT_TRUE(Con("/jugadores", a, {{"buscar", "%"}}).j["jugadores"].empty());
    EXPECT_TRUE(Con("/jugadores", a, {{"buscar", "_"}}).j["jugadores"].empty());
    EXPECT_EQ(Con("/jugadores", a, {{"buscar", ""}}).j["jugadores"].size(), 2u);
}

TEST_P(Cuentas, RecuperarEnOtroDispositivoYBorrar) {
    auto [a, b] = Aliados("Viajero", "Amiga");
    Resp t = Con("/cuenta/transferir", a);
    ASSERT_EQ(t.estado, 200);
    const std::string codigo = t.j["transferencia"];
    ASSERT_EQ(codigo.size(), 9u);
    EXPECT_EQ(codigo[4], '-');
    // Typed in lower case without the dash on the new device.
    std::string tecleado = codigo.substr(0, 4) + codigo.substr(5);
    for (char& ch : tecleado) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Resp r = Post("/cuenta/recuperar", Json{{"codigo", tecleado}});
    ASSERT_EQ(r.estado, 200) << r.j.dump();
    EXPECT_EQ(r.j["codigo"], a.codigo);
    EXPECT_EQ(r.j["apodo"], "Viajero");
    Cuenta nuevo{r.j["token"], a.codigo};
    EXPECT_NE(nuevo.token, a.token);
    EXPECT_EQ(Yo(a).estado, 401) << "the old device's token no longer opens the account";
    EXPECT_EQ(Yo(nuevo).j["amigos"][0]["apodo"], "Amiga");
    EXPECT_EQ(Post("/cuenta/recuperar", Json{{"codigo", codigo}}).estado, 404) << "a code serves once";

    ASSERT_EQ(Con("/cuenta/borrar", nuevo).estado, 200);
    EXPECT_EQ(Yo(nuevo).estado, 401);
    EXPECT_TRUE(Yo(b).j["amigos"].empty());
    EXPECT_EQ(Filas()["cuentas"], 1);
    EXPECT_EQ(Con("/cuenta/borrar", nuevo).estado, 401);
}

TEST_P(Cuentas, CodigoDeRecuperacionVenceALos30Dias) {
    Cuenta a = Nueva("Lento");
    const std::string codigo = Con("/cuenta/transferir", a).j["transferencia"];
    ahora += 30LL * 24 * 3600 + 1;
    Resp r = Post("/cuenta/recuperar", Json{{"codigo", codigo}});
    EXPECT_EQ(r.estado, 404);
    EXPECT_EQ(r.j["detail"], "Código no válido o vencido");
}

TEST_P(Cuentas, DiezIntentosFallidosDeUnOrigenDan429DuranteUnaHora) {
    Cuenta a = Nueva("Objetivo");
    const std::string codigo = Con("/cuenta/transferir", a).j["transferencia"];
    for (int i = 0; i < 10; i++) EXPECT_EQ(Post("/cuenta/recuperar", Json{{"codigo", "AAAA-AAAA"}}).estado, 404);
    Resp r = Post("/cuenta/recuperar", Json{{"codigo", codigo}});
    EXPECT_EQ(r.estado, 429);
    EXPECT_EQ(r.j["detail"], "Demasiados intentos: espera una hora");
    ahora += 3601;
    EXPECT_EQ(Post("/cuenta/recuperar", Json{{"codigo", codigo}}).estado, 200);
}

TEST_P(Cuentas, DosDispositivosCompitenPorLaMismaRecuperacionYGanaUno) {
    // Two services on one store, as two server processes would be.
    auto otro = Abrir();
    ASSERT_NE(otro, nullptr);
    for (int ronda = 0; ronda < 5; ronda++) {
        Cuenta a = Nueva("Disputada" + std::to_string(ronda));
        const std::string codigo = Con("/cuenta/transferir", a).j["transferencia"];
        std::atomic<int> ok{0}, noValido{0};
        std::vector<std::thread> hilos;
        for (int i = 0; i < 4; i++)
            hilos.emplace_back([&, i] {
                ServicioCuentas* s = i % 2 ? otro.get() : servicio.get();
                RespuestaCuentas r = s->Atender("POST", "/cuenta/recuperar", Json{{"codigo", codigo}}.dump(),
                                                "origen" + std::to_string(i));
                (r.Estado == 200 ? ok : noValido)++;
            });
        for (auto& h : hilos) h.join();
        EXPECT_EQ(ok.load(), 1);
        EXPECT_EQ(noValido.load(), 3);
    }
}

TEST_P(Cuentas, ReportarSilenciaAlReportadoYTieneTope) {
    Cuenta a = Nueva("Justo");
    const std::string id = servicio->ValidarToken(a.token);
    EXPECT_FALSE(servicio->Silenciado(id, "Toxico"));
    ASSERT_EQ(Con("/reportar", a, {{"apodo", "Toxico"}, {"motivo", "insultos"}, {"sala", "todos-1"}}).estado, 200);
    EXPECT_TRUE(servicio->Silenciado(id, "Toxico"));
    EXPECT_EQ(Con("/reportar", a, {{"apodo", ""}, {"motivo", "x"}}).estado, 400);
    for (int i = 1; i < 20; i++) EXPECT_EQ(Con("/reportar", a, {{"apodo", "Otro" + std::to_string(i)}}).estado, 200);
    EXPECT_EQ(Con("/reportar", a, {{"apodo", "UnoMas"}}).estado, 429);
    EXPECT_EQ(Post("/reportar", Json{{"token", "no"}, {"apodo", "X"}}).estado, 401);
}

TEST_P(Cuentas, ExperienciaDeLasPartidasLlegaAlRango) {
    Cuenta a = Nueva("Veterana");
    const std::string id = servicio->ValidarToken(a.token);
    ASSERT_FALSE(id.empty());
    Progreso::Partida p;
    p.Bajas = 4;
    p.Gano = true;
    EXPECT_EQ(servicio->Sumar(id, 700, p), 0);
    EXPECT_EQ(servicio->Sumar(id, 100, p), 700);
    EXPECT_EQ(servicio->Xp(id), 800);
    Resp r = Yo(a);
    EXPECT_EQ(r.j["rango"]["xp"], 800);
    EXPECT_EQ(r.j["rango"]["nivel"], Progreso::NivelDe(800));
    EXPECT_EQ(r.j["rango"]["nombre"], Progreso::Nombre(Progreso::NivelDe(800)));
    EXPECT_EQ(r.j["rango"]["partidas"], 2);
    EXPECT_EQ(r.j["rango"]["bajas"], 8);
    EXPECT_EQ(r.j["rango"]["victorias"], 2);
    EXPECT_EQ(r.j["rango"]["xpNivel"].get<int>() + r.j["rango"]["xpFalta"].get<int>(),
              r.j["rango"]["xpTramo"].get<int>());
    EXPECT_EQ(servicio->Sumar("desconocida", 100, p), 0);
    servicio->Ronda(Modo::Todos, 6, 20);
    servicio->Ronda(Modo::Todos, 4, 5);
    std::string error;
    auto b = AbrirBase(direccion, error);
    EXPECT_EQ(b->Entero("SELECT personas FROM rondas WHERE modo = $1", {std::string("todos")}), 10);
}

TEST_P(Cuentas, TokenErroneoOVencidoDa401) {
    Cuenta a = Nueva("Dormida");
    EXPECT_EQ(Yo({"0000", ""}).estado, 401);
    EXPECT_EQ(Yo({a.token.substr(0, 63) + "x", ""}).estado, 401);
    EXPECT_EQ(Post("/yo", Json{{"apodo", "Dormida"}}).estado, 401);
    ahora += 181LL * 24 * 3600;
    EXPECT_EQ(Yo(a).estado, 401);
    EXPECT_TRUE(servicio->ValidarToken(a.token).empty());
}

TEST_P(Cuentas, EntradaMalaRecibeSuErrorYNoCambiaNada) {
    auto [a, b] = Aliados("Firme", "Fiel");
    const auto antes = Filas();
    const std::string sql = "x'); DROP TABLE cuentas; --";
    struct Caso {
        std::string ruta, cuerpo;
        int estado;
    };
    const std::vector<Caso> casos = {
        {"/cuenta", "{\"apodo\": \"Roto\"", 400},
        {"/cuenta", "[1, 2]", 400},
        {"/cuenta", "", 400},
        {"/yo", "\"token\"", 400},
        {"/cuenta", Json{{"apodo", "NombreDemasiadoLargo1"}}.dump(), 400},
        {"/cuenta", Json{{"apodo", sql}}.dump(), 400},
        {"/cuenta", Json{{"apodo", 42}}.dump(), 400},
        {"/yo", Json{{"token", a.token}, {"apodo", "NombreDemasiadoLargo1"}}.dump(), 400},
        {"/yo", Json{{"token", a.token}, {"apodo", sql}}.dump(), 400},
        {"/yo", Json{{"token", sql}}.dump(), 401},
        {"/yo", Json{{"token", a.token}, {"jugando", "si"}}.dump(), 400},
        {"/amigos/agregar", Json{{"token", a.token}, {"codigo", sql}}.dump(), 404},
        {"/amigos/quitar", Json{{"token", a.token}, {"codigo", sql}}.dump(), 404},
        {"/escuadra/invitar", Json{{"token", a.token}, {"codigo", sql}}.dump(), 404},
        {"/escuadra/aceptar", Json{{"token", a.token}, {"escuadra", sql}}.dump(), 404},
        {"/escuadra/jugar", Json{{"token", a.token}, {"modo", sql}}.dump(), 400},
        {"/jugadores", Json{{"token", a.token}, {"buscar", std::string(100, 'x')}}.dump(), 400},
        {"/cuenta/recuperar", Json{{"codigo", sql}}.dump(), 404},
        {"/cuenta/borrar", Json{{"token", sql}, {"codigo", sql}}.dump(), 401},
        {"/cuenta/transferir", Json{{"token", Json::array()}}.dump(), 400},
        {"/reportar", Json{{"token", a.token}, {"apodo", sql}}.dump(), 400},
    };
    for (const Caso& c : casos) {
        RespuestaCuentas r = servicio->Atender("POST", c.ruta, c.cuerpo, "10.0.0.9");
        EXPECT_EQ(r.Estado, c.estado) << c.ruta << " " << c.cuerpo << " -> " << r.Cuerpo;
        auto j = json::parse(r.Cuerpo);
        ASSERT_TRUE(j && j->contains("detail")) << r.Cuerpo;
        EXPECT_FALSE((*j)["detail"].get<std::string>().empty());
    }
    EXPECT_EQ(Filas(), antes);
    // SQL where it is stored as text stays text.
    Resp busca = Con("/jugadores", a, {{"buscar", sql}});
    EXPECT_EQ(busca.estado, 200);
    EXPECT_TRUE(busca.j["jugadores"].empty());
    EXPECT_EQ(Con("/reportar", a, {{"apodo", "Fiel"}, {"motivo", sql}, {"sala", sql}}).estado, 200);
    EXPECT_EQ(Filas()["cuentas"], 2);
    EXPECT_EQ(Yo(b).j["amigos"][0]["apodo"], "Firme");
    // Methods and paths.
    EXPECT_EQ(servicio->Atender("GET", "/yo", "", "x").Estado, 405);
    EXPECT_EQ(servicio->Atender("POST", "/nada", "{}", "x").Estado, 404);
    EXPECT_EQ(servicio->Atender("GET", "/cuenta/borrar", "", "x").Estado, 200);
}

TEST_P(Cuentas, BorrarDesdeLaWebConElCodigoSecreto) {
    Cuenta a = Nueva("Webera");
    const std::string codigo = Con("/cuenta/transferir", a).j["transferencia"];
    EXPECT_EQ(Post("/cuenta/borrar", Json{{"codigo", "AAAA-AAAA"}}).estado, 401);
    EXPECT_EQ(Post("/cuenta/borrar", Json{{"codigo", codigo}}).estado, 200);
    EXPECT_EQ(Yo(a).estado, 401);
    EXPECT_EQ(Filas()["transferencias"], 0);
}

TEST_P(Cuentas, EsquemaViejoSeMigraYUnoMasNuevoSeRechaza) {
    servicio.reset();
    std::string error;
    // A store left at version 1 by an older server, with one account in it.
    std::string otra = direccion + (GetParam() == "sqlite" ? ".v1" : "");
    if (GetParam() == "postgresql") otra = prueba::Postgres::Compartido().NuevaBase("cuentas_v1");
    {
        auto b = AbrirBase(otra, error);
        ASSERT_NE(b, nullptr) << error;
        ASSERT_TRUE(Esquema::Migrar(*b, error, 1)) << error;
        EXPECT_EQ(Esquema::Actual(*b), 1);
        b->Consultar("INSERT INTO cuentas (id, codigo, huella, apodo, creada, visto) VALUES ('v', 'VVVVVV', 'h', "
                     "'Antigua', 0, 0)");
    }
    direccion = otra;
    servicio = Abrir();
    ASSERT_NE(servicio, nullptr);
    {
        auto b = AbrirBase(otra, error);
        EXPECT_EQ(Esquema::Actual(*b), Esquema::Version());
        EXPECT_EQ(b->Entero("SELECT COUNT(*) FROM cuentas WHERE busqueda = 'antigua'", {}), 1);
        b->Consultar("INSERT INTO esquema (version) VALUES ($1)", {int64_t{99}});
    }
    Cuenta nueva = Nueva("Buscadora");
    EXPECT_EQ(Con("/jugadores", nueva, {{"buscar", "antig"}}).j["jugadores"].size(), 1u);
    servicio.reset();
    OpcionesCuentas o;
    o.Base = otra;
    EXPECT_EQ(ServicioCuentas::Abrir(o, error), nullptr);
    EXPECT_NE(error.find("99"), std::string::npos) << error;
}

TEST_P(Cuentas, DireccionInalcanzableNoAbreYNoMuestraLaClave) {
    OpcionesCuentas o;
    o.Base = GetParam() == "postgresql" ? "postgresql://yo:secreta@127.0.0.1:1/nada?connect_timeout=2"
                                        : "/proc/no/existe/cuentas.sqlite";
    std::string error;
    EXPECT_EQ(ServicioCuentas::Abrir(o, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("secreta"), std::string::npos) << error;
}

#endif // TARVOK_CUENTAS
