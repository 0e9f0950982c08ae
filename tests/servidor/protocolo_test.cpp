// The real server on a loopback port, spoken to by raw WebSocket clients: the routes, the welcome and the
// roster, the update notice for old builds, and every limit, each closing or dropping as it should while
// the server goes on serving the others.
#include "ClientePrueba.h"

#include "platform/util/Digest.h"
#include "servidor/Almacen.h"
#include "servidor/Servidor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using prueba::Cliente;
using prueba::Ws;

// Starts a real server as it is built, so a test has a port to connect to from its first line. A
// failed start is reported with the server's own reason but does not stop the test. Declare it
// before the clients: locals are destroyed in reverse order, so the clients go first and the
// server last.
struct ServidorDePrueba {
    explicit ServidorDePrueba(servidor::Opciones o = {}) : srv(o) {
        std::string error;
        EXPECT_TRUE(srv.Arrancar(error)) << error;
    }
    int Puerto() const { return srv.Puerto(); }
    servidor::Servidor srv;
};

// Short limits, so the test that waits for them takes seconds. The waits there depend on these
// values: the silent client sleeps 2.6 s against a keep-alive of 1.5 s, and the unfinished
// handshake must be cut within 3 s against 0.6 s.
servidor::Opciones Rapidas() {
    servidor::Opciones o;
    o.KeepAlive = 1.5f;
    o.TiempoSaludo = 0.6f;
    return o;
}

TEST(ProtocoloTest, SalasCuentaLasPersonasDeCadaModo) {
    ServidorDePrueba s;
    auto [estado0, cuerpo0] = prueba::Get(s.Puerto(), "/ludomar/api/morvena/salas");
    EXPECT_EQ(estado0, 200);
    // The text is compared whole before anyone joins, so every mode must be listed with 0 even
    // when it has no room.
    EXPECT_EQ(cuerpo0, R"({"coop":0,"todos":0,"br":0,"bandera":0,"asesino":0,"escolta":0})");

    Cliente a, b, c;
    ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos", "Ana")));
    ASSERT_TRUE(b.Conectar(s.Puerto(), Ws("todos", "Bea")));
    ASSERT_TRUE(c.Conectar(s.Puerto(), Ws("coop", "Cris")));
    // Each client waits for its welcome before the counts are asked for. An open socket alone
    // would not show that the person is already in a room.
    ASSERT_TRUE(a.Esperar("hola") && b.Esperar("hola") && c.Esperar("hola"));
    auto salas = Msg::LeerSalas(prueba::Get(s.Puerto(), "/ludomar/api/morvena/salas").second);
    ASSERT_TRUE(salas);
    EXPECT_EQ(salas->todos, 2);
    EXPECT_EQ(salas->coop, 1);
    EXPECT_EQ(prueba::Get(s.Puerto(), "/ludomar/api/morvena/nada").first, 404);
    EXPECT_EQ(prueba::Get(s.Puerto(), "/salas").first, 404); // only under the base path
}

TEST(ProtocoloTest, DosPersonasDelMismoModoSeVenEnLaListaYEnLasInstantaneas) {
    ServidorDePrueba s;
    Cliente a, b;
    // The nickname is percent-encoded for the address and stands for "Ana Pérez". The server
    // decodes it and drops the space, so the roster below shows AnaPérez.
    ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos", "Ana%20P%C3%A9rez")));
    // Ana must be welcomed before Bea connects, or she might not be in the room to hear Bea's
    // arrival.
    auto holaA = a.Esperar("hola");
    ASSERT_TRUE(holaA);
    ASSERT_TRUE(b.Conectar(s.Puerto(), Ws("todos", "Bea")));
    auto holaB = b.Esperar("hola");
    ASSERT_TRUE(holaB);
    EXPECT_EQ((*holaA)["sala"], (*holaB)["sala"]);
    EXPECT_NE((*holaA)["id"], (*holaB)["id"]);
    EXPECT_EQ((*holaA)["p"].size(), 3u);

    // Ana hears Bea arrive and finds her in the roster, with the bots that fill the room marked as such.
    std::optional<Json> entra;
    // Arrivals of other players are skipped until Bea's comes. If the wait runs out, Esperar
    // returns nothing, the loop ends and the assertion below fails.
    while ((entra = a.Esperar("entra")) && (*entra)["apodo"] != "Bea") {
    }
    ASSERT_TRUE(entra);
    EXPECT_EQ((*entra)["id"], (*holaB)["id"]);
    std::optional<Json> lista;
    // A roster written before Bea joined may still be waiting in Ana's socket, so the loop below
    // reads on until one contains Bea's id.
    auto conBea = [&](const Json& l) {
        for (const auto& i : l["ids"])
            if (i == (*holaB)["id"]) return true;
        return false;
    };
    while ((lista = a.Esperar("lista")) && !conBea(*lista)) {
    }
    ASSERT_TRUE(lista);
    // The roster is turned back into text so that the client's own reader parses it. l refers into
    // m, so m has to outlive it.
    std::string texto = lista->dump();
    std::string t;
    MensajeServidor m = Msg::Leer(texto, t);
    const MsgLista& l = std::get<MsgLista>(m);
    bool hayAna = false, hayBea = false;
    int bots = 0;
    for (size_t i = 0; i < l.ids->size(); i++) {
        hayAna |= (*l.apodos)[i] == "AnaPérez"; // cleaned: letters, digits and _ only
        hayBea |= (*l.apodos)[i] == "Bea";
        // ia holds 0 or 1 for each player, so the sum is the number of bots. It must equal
        // everyone in the roster except the two people.
        bots += (*l.ia)[i];
    }
    EXPECT_TRUE(hayAna && hayBea);
    EXPECT_EQ(bots, static_cast<int>(l.ids->size()) - 2);

    // Bea's state reaches Ana's snapshots.
    for (int i = 0; i < 6; i++)
        b.Enviar(MsgCliente::Estado({(*holaB)["p"][0], (*holaB)["p"][1], (*holaB)["p"][2]}, 33.0f, 0.0f, 2, 1, 1.0f));
    bool vista = false;
    // Snapshots sent before Bea's state arrived may come first, so up to 30 are searched. Weapon 2
    // and a yaw of 33 together with her id mark the state she sent.
    for (int i = 0; i < 30 && !vista; i++) {
        auto e = a.Esperar("s");
        ASSERT_TRUE(e);
        std::string et = e->dump(), tt;
        auto est = std::get<MsgEstado>(Msg::Leer(et, tt));
        for (const auto& j : *est.j) vista |= j.Id == (*holaB)["id"].get<int>() && j.Arma == 2 && j.Yaw == 33.0f;
    }
    EXPECT_TRUE(vista);
}

TEST(ProtocoloTest, UnaVersionViejaRecibeActualizaYElCierreNormal) {
    ServidorDePrueba s;
    Cliente c;
    // 47 is one below the build number 48 that other tests pass, and it is enough to get the
    // notice.
    ASSERT_TRUE(c.Conectar(s.Puerto(), Ws("todos", "Viejo", 47)));
    // Reads the first message whatever its type, instead of waiting for one by name, so a welcome
    // sent before the notice would fail the comparison.
    auto m = c.Recibir();
    ASSERT_TRUE(m);
    EXPECT_EQ(*m, R"({"t":"actualiza"})");
    EXPECT_EQ(c.EsperarCierre(), 1000);
    EXPECT_EQ(s.srv.Cuentas().Actualiza, 1u);
    // The old build is turned away before it takes a place: no room was opened for it.
    EXPECT_EQ(s.srv.SalasAbiertas(), 0u);
}

// Every online mode is played; a mode nobody knows is refused at the handshake.
TEST(ProtocoloTest, CadaModoSeJuegaYUnoDesconocidoSeRechazaEnElSaludo) {
    ServidorDePrueba s;
    // EstadoSaludo gives the HTTP status of the handshake: 101 means the switch to WebSocket was
    // accepted, while 400 refuses the unknown mode before any socket opens.
    for (const char* modo : {"coop", "todos", "br", "bandera", "asesino", "escolta"})
        EXPECT_EQ(prueba::EstadoSaludo(s.Puerto(), Ws(modo)), 101) << modo;
    EXPECT_EQ(prueba::EstadoSaludo(s.Puerto(), Ws("nada")), 400);
}

// Each limit closes only the client that broke it; a well-behaved client in the same room keeps getting
// snapshots.
TEST(ProtocoloTest, CadaLimiteCierraConSuCodigoYElServidorSigue) {
    servidor::Opciones o = Rapidas();
    ServidorDePrueba s(o);
    Cliente bueno;
    ASSERT_TRUE(bueno.Conectar(s.Puerto(), Ws("todos", "Bueno")));
    ASSERT_TRUE(bueno.Esperar("hola"));
    // The good client reads all along, on its own thread, so it answers every ping.
    std::atomic<bool> fin{false};
    // Counted by the reading thread and read by the test's own, hence atomic, like fin.
    std::atomic<int> instantaneas{0};
    std::thread lector([&] {
        // Each read waits at most 0.05 s, so the loop looks at fin often and the join near the end
        // of the test returns soon after fin is set.
        while (!fin)
            if (auto t = bueno.Recibir(0.05); t && t->find(R"("t":"s")") != std::string::npos) instantaneas++;
    });

    {
        Cliente grande;
        ASSERT_TRUE(grande.Conectar(s.Puerto(), Ws("todos", "Grande")));
        ASSERT_TRUE(grande.Esperar("hola"));
        // 70000 bytes is over the server's message size limit, and 1009 is the WebSocket code for
        // a message too big.
        grande.Enviar(std::string(70000, 'x'));
        EXPECT_EQ(grande.EsperarCierre(), 1009);
    }
    {
        Cliente rapido;
        ASSERT_TRUE(rapido.Conectar(s.Puerto(), Ws("todos", "Rapido")));
        ASSERT_TRUE(rapido.Esperar("hola"));
        // The 80 messages are all valid, so it is their rate that closes the socket. 1008 is the
        // code for a broken policy.
        for (int i = 0; i < 80; i++) rapido.Enviar(R"({"t":"accion","a":"recargar"})");
        EXPECT_EQ(rapido.EsperarCierre(), 1008);
    }
    {
        // Never reads, so never answers the ping: closed after the keep-alive.
        Cliente mudo;
        ASSERT_TRUE(mudo.Conectar(s.Puerto(), Ws("todos", "Mudo")));
        // The 2.6 s exceed the 1.5 s keep-alive with over a second to spare. EsperarCierre then
        // only picks up a close that the server has already made.
        std::this_thread::sleep_for(std::chrono::milliseconds(2600));
        EXPECT_EQ(mudo.EsperarCierre(), 1008);
    }
    {
        // Invalid JSON is dropped and counted; the socket stays.
        Cliente torpe;
        ASSERT_TRUE(torpe.Conectar(s.Puerto(), Ws("todos", "Torpe")));
        auto hola = torpe.Esperar("hola");
        ASSERT_TRUE(hola);
        // Two kinds of bad text: one is no JSON at all, the other is JSON with a string where v
        // needs a number. Both must be counted, hence the 2 below.
        torpe.Enviar("{no es json");
        torpe.Enviar(R"({"t":"golpe","v":"x"})");
        std::string sala = (*hola)["sala"];
        uint64_t invalidos = 0;
        // The server handles the texts in its own time, so the count is read again after each
        // snapshot, up to 50 times. The counter belongs to the room and is read inside EnSala,
        // which must still find that room.
        for (int i = 0; i < 50 && invalidos < 2; i++) {
            ASSERT_TRUE(torpe.Esperar("s"));
            ASSERT_TRUE(s.srv.EnSala(sala, [&](servidor::Sala& r) { invalidos = r.Contadores().Invalidos; }));
        }
        EXPECT_EQ(invalidos, 2u);
        EXPECT_FALSE(torpe.Cerrado());
    }
    // A TCP connection that never completes its handshake is cut.
    {
        prueba::asio::io_context io;
        prueba::tcp::socket sock(io);
        sock.connect({prueba::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.Puerto())});
        char c = 0;
        boost::system::error_code ec;
        auto inicio = std::chrono::steady_clock::now();
        // The test sends nothing, so this read blocks until the server ends the connection, which
        // shows up as an error in ec.
        sock.read_some(prueba::asio::buffer(&c, 1), ec);
        EXPECT_TRUE(ec); // closed by the server
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(3));
        // The client may see the connection end before the server has counted it, so the counter
        // is polled for up to a second, 50 times 20 ms.
        for (int i = 0; i < 50 && s.srv.Cuentas().CierresSaludo == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The counters show that each client was closed by the limit it broke, and that the one
    // sending invalid JSON added to none of them.
    EXPECT_EQ(s.srv.Cuentas().CierresTamano, 1u);
    EXPECT_EQ(s.srv.Cuentas().CierresRitmo, 1u);
    EXPECT_EQ(s.srv.Cuentas().CierresInactivo, 1u);
    EXPECT_GE(s.srv.Cuentas().CierresSaludo, 1u);
    // The good client is still served.
    int antes = instantaneas;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    fin = true;
    // The thread owns the good client's socket until this join, so Cerrado is asked only
    // afterwards.
    lector.join();
    EXPECT_GT(instantaneas.load(), antes);
    EXPECT_FALSE(bueno.Cerrado());
}

TEST(ProtocoloTest, LosTopesDeClientesYSalasRechazanConServicioNoDisponible) {
    servidor::Opciones o;
    o.MaxClientes = 1;
    ServidorDePrueba s(o);
    Cliente a, b;
    ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos")));
    ASSERT_TRUE(a.Esperar("hola"));
    // The limit on clients is checked during the handshake and answers with HTTP status 503. The
    // limit on rooms, below, acts after the socket is open and so answers with a WebSocket close
    // code.
    EXPECT_EQ(prueba::EstadoSaludo(s.Puerto(), Ws("todos")), 503);

    servidor::Opciones p;
    p.MaxSalas = 1;
    ServidorDePrueba t(p);
    Cliente c, d;
    ASSERT_TRUE(c.Conectar(t.Puerto(), Ws("todos")));
    ASSERT_TRUE(c.Esperar("hola"));
    // A second mode needs a second room: the socket opens and is closed with "try again later".
    ASSERT_TRUE(d.Conectar(t.Puerto(), Ws("coop")));
    EXPECT_EQ(d.EsperarCierre(), 1013);
}

TEST(ProtocoloTest, LaFallaDeUnaSalaNoTocaALasOtras) {
    ServidorDePrueba s;
    Cliente a, b;
    ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos", "Ana")));
    ASSERT_TRUE(b.Conectar(s.Puerto(), Ws("coop", "Bea")));
    auto holaA = a.Esperar("hola");
    ASSERT_TRUE(holaA && b.Esperar("hola"));
    std::string sala = (*holaA)["sala"];
    // The exception thrown inside the room does not reach the test: the server catches it and
    // EnSala still returns true. The room's own player is then closed with 1011, the code for an
    // internal error.
    EXPECT_TRUE(s.srv.EnSala(sala, [](servidor::Sala&) { throw std::runtime_error("prueba"); }));
    EXPECT_EQ(a.EsperarCierre(), 1011);
    EXPECT_EQ(s.srv.Cuentas().SalasFallidas, 1u);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(b.Esperar("s"));
    // The failed room is gone; a new join of its mode gets a fresh one.
    Cliente c;
    ASSERT_TRUE(c.Conectar(s.Puerto(), Ws("todos", "Cris")));
    auto holaC = c.Esperar("hola");
    ASSERT_TRUE(holaC);
    // The new room has another name, so the failed one is not brought back under its old identity.
    EXPECT_NE((*holaC)["sala"], sala);
}

TEST(ProtocoloTest, UnaSalaNombradaReuneALaEscuadraYUnaSalaVaciaSeCierra) {
    ServidorDePrueba s;
    Cliente a, b;
    // The room name in the address is used as it stands, without a number added. Only Ana sends a
    // token, and that does not keep the two apart.
    ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos", "Ana", 48, "&sala=escuadra_7&tok=secreto")));
    ASSERT_TRUE(b.Conectar(s.Puerto(), Ws("todos", "Bea", 48, "&sala=escuadra_7")));
    auto ha = a.Esperar("hola"), hb = b.Esperar("hola");
    ASSERT_TRUE(ha && hb);
    EXPECT_EQ((*ha)["sala"], "escuadra_7");
    EXPECT_EQ((*hb)["sala"], "escuadra_7");
    a.Cerrar();
    b.Cerrar();
    EXPECT_TRUE(prueba::Get(s.Puerto(), "/ludomar/api/morvena/salud").first == 200);
    // The room closes some time after its sockets do, so this waits up to 2 s, 100 times 20 ms,
    // and stops as soon as none is open.
    for (int i = 0; i < 100 && s.srv.SalasAbiertas() > 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.srv.SalasAbiertas(), 0u);
}

TEST(ProtocoloTest, PararCierraCadaSocketConIdaYNoDejaHilos) {
    // Held by pointer so that the test itself chooses when the server is destroyed: at the reset
    // on the last line, after Parar has finished and while both clients still exist.
    auto s = std::make_unique<ServidorDePrueba>();
    Cliente a, b;
    ASSERT_TRUE(a.Conectar(s->Puerto(), Ws("todos")));
    ASSERT_TRUE(b.Conectar(s->Puerto(), Ws("coop")));
    ASSERT_TRUE(a.Esperar("hola") && b.Esperar("hola"));
    // Parar runs on its own thread so that this one is free to read the closes meanwhile. 1001 is
    // the code for an endpoint going away.
    std::thread parar([&] { s->srv.Parar(); });
    EXPECT_EQ(a.EsperarCierre(), 1001);
    EXPECT_EQ(b.EsperarCierre(), 1001);
    parar.join();
    EXPECT_FALSE(s->srv.EnMarcha());
    s.reset();
}

// --- Voice and experience ---
// Every text of type `tipo` that arrives within `segundos`.
std::vector<Json> Todos(Cliente& c, const std::string& tipo, double segundos) {
    std::vector<Json> v;
    auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    while (std::chrono::steady_clock::now() < fin) {
        // Each wait gets only the time left, so many messages cannot stretch the total. The floor
        // of 0.01 s keeps the wait positive if the end passes between the loop's check and this
        // line.
        double queda = std::chrono::duration<double>(fin - std::chrono::steady_clock::now()).count();
        auto j = c.Esperar(tipo, std::max(queda, 0.01));
        if (j) v.push_back(*j);
    }
    return v;
}

TEST(ProtocoloTest, LaVozPasaConTopeSinVolverAlQueHablaNiLlegarAQuienLoSilencio) {
    servidor::Almacen almacen("");
    // The mute is filed under Bea's identity, derived from her token, and names Ana by nickname.
    // It applies to Bea's connection below because that one carries the same token.
    almacen.Silenciar(almacen.Identidad("tok-bea"), "Ana", true);
    servidor::Opciones o;
    o.Bots = 0;
    // The server gets a pointer to the store, so the store is declared before the server and is
    // destroyed after it.
    o.Progreso = &almacen;
    ServidorDePrueba s(o);
    Cliente a, b, c;
    ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos", "Ana", 48, "&tok=tok-ana")));
    auto holaA = a.Esperar("hola");
    ASSERT_TRUE(b.Conectar(s.Puerto(), Ws("todos", "Bea", 48, "&tok=tok-bea")));
    auto holaB = b.Esperar("hola");
    ASSERT_TRUE(c.Conectar(s.Puerto(), Ws("todos", "Carla")));
    ASSERT_TRUE(holaA && holaB && c.Esperar("hola"));

    // A burst of 40 chunks (faster than anyone speaks): about one second's worth is relayed, the socket
    // stays open and the rest is dropped.
    const std::string trozo = digest::base64Encode(std::string(1280, '\x7f'));
    for (int i = 0; i < 40; i++) ASSERT_TRUE(a.Enviar(MsgCliente::Voz(trozo)));
    auto oidas = Todos(c, "voz", 1.5);
    // A range and not an exact number, because how many chunks get through depends on how fast the
    // burst is sent.
    EXPECT_GE(oidas.size(), 16u);
    EXPECT_LE(oidas.size(), 18u);
    for (const Json& v : oidas) {
        EXPECT_EQ(v["id"], (*holaA)["id"]);
        EXPECT_EQ(v["d"], trozo);
    }
    // Carla has already listened for 1.5 s, so a chunk relayed to Bea would have had time to
    // arrive. That makes the short wait here enough to show there was none.
    EXPECT_TRUE(Todos(b, "voz", 0.3).empty()); // Bea muted Ana
    EXPECT_TRUE(Todos(a, "voz", 0.3).empty()); // never back to the speaker
    // The excess voice is dropped without closing the socket, unlike the burst of actions in the
    // limits test, which ends in 1008.
    EXPECT_TRUE(a.Esperar("s"));
    EXPECT_FALSE(a.Cerrado());

    // Bea is heard by both others.
    ASSERT_TRUE(b.Enviar(MsgCliente::Voz(trozo)));
    // Muting works one way: Ana, whom Bea muted, still hears her.
    auto va = a.Esperar("voz");
    auto vc = c.Esperar("voz");
    ASSERT_TRUE(va && vc);
    EXPECT_EQ((*va)["id"], (*holaB)["id"]);
    EXPECT_EQ((*vc)["id"], (*holaB)["id"]);
}

TEST(ProtocoloTest, AlFinDeLaRondaLlegaLaExperienciaYLaCuentaQuedaEnLosDatos) {
    namespace fs = std::filesystem;
    // The process id in the name keeps runs at the same time apart, and the folder is emptied
    // first in case an older run left one with the same id.
    fs::path dir = fs::temp_directory_path() / ("tarvok-datos-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The progress file is keyed by the SHA-256 of the token in hexadecimal. The record written
    // below must use the same key, or the server would not find it as Ana's.
    const std::string id = digest::sha256Hex("tok-ana");
    // Ana has played before: level 2.
    std::ofstream(dir / servidor::Almacen::ArchivoProgreso)
        << R"({"version":1,"jugadores":{")" << id << R"(":{"xp":1000,"partidas":3,"bajas":9,"victorias":1}}})";

    servidor::Opciones o;
    o.Bots = 2;
    o.Datos = dir.string();
    o.DuracionRonda = 2.0f;
    o.Reinicio = 1.0f;
    {
        // The server lives in this inner block so that it is stopped and destroyed before the
        // files are read further down.
        ServidorDePrueba s(o);
        Cliente a;
        ASSERT_TRUE(a.Conectar(s.Puerto(), Ws("todos", "Ana", 48, "&tok=tok-ana")));
        auto hola = a.Esperar("hola");
        ASSERT_TRUE(hola);
        auto lista = a.Esperar("lista");
        ASSERT_TRUE(lista);
        // The roster's lists run in parallel: the position of Ana's id in ids is also the position
        // of her level in rangos.
        for (size_t i = 0; i < (*lista)["ids"].size(); i++)
            if ((*lista)["ids"][i] == (*hola)["id"]) {
                EXPECT_EQ((*lista)["rangos"][i], 2);
            }

        // Follows the stored account by hand: it starts from the 1000 in the file and adds each
        // round's gain. Every report is checked against levels computed from this sum, so a gain
        // not carried into the second round would show.
        int total = 1000;
        for (int ronda = 0; ronda < 2; ronda++) {
            // A round lasts 2 s and the pause 1 s, so 5 s covers the wait for either end. The
            // experience must then follow within a second.
            ASSERT_TRUE(a.Esperar("fin", 5.0)) << ronda;
            auto xp = a.Esperar("xp", 1.0);
            ASSERT_TRUE(xp) << ronda;
            std::string texto = xp->dump(), t;
            auto m = std::get<MsgXp>(Msg::Leer(texto, t));
            EXPECT_EQ(m.antes, Progreso::NivelDe(total));
            total += m.ganada;
            EXPECT_EQ(m.nivel, Progreso::NivelDe(total));
            EXPECT_EQ(m.xpNivel, total - Progreso::Inicio(m.nivel));
            EXPECT_EQ(m.xpTramo, Progreso::Tramo(m.nivel));
            EXPECT_EQ(*m.nombre, Progreso::Nombre(m.nivel));
            // Only the first round has a known starting level. The second starts from whatever the
            // first one gave.
            if (ronda == 0) {
                EXPECT_EQ(m.antes, 2);
            }
        }
    }
    // The server stopped: both rounds are on disk, under the token's digest and not the token.
    std::ifstream f(dir / servidor::Almacen::ArchivoProgreso);
    std::stringstream ss;
    ss << f.rdbuf();
    auto j = json::parse(ss.str());
    ASSERT_TRUE(j) << ss.str();
    // The 3 matches already in the file plus the 2 rounds played here. Experience gets only a
    // lower bound, since the gain depends on play and may be zero.
    EXPECT_EQ((*j)["jugadores"][id]["partidas"], 5);
    EXPECT_GE((*j)["jugadores"][id]["xp"].get<int>(), 1000);
    EXPECT_EQ(ss.str().find("tok-ana"), std::string::npos);
    std::ifstream e(dir / servidor::Almacen::ArchivoEstadisticas);
    std::stringstream se;
    se << e.rdbuf();
    auto est = json::parse(se.str());
    ASSERT_TRUE(est) << se.str();
    EXPECT_GE((*est)["modos"]["todos"]["rondas"].get<int>(), 2);
    fs::remove_all(dir);
}

// The account service's routes share the port and the base path; the server's own routes stay its own.
TEST(ProtocoloTest, LasRutasDeCuentasPasanAlServicioYLasDelServidorSiguenSiendoSuyas) {
    std::atomic<int> llamadas{0};
    servidor::Opciones o;
    // The handler shows the three outcomes the server must deal with. An exception becomes a 500,
    // an empty result leaves the answer to the server, which gives 405 to a POST and 404 to a GET,
    // and a response is sent with its own status and body.
    o.Cuentas = [&](const servidor::PeticionServicio& p) -> std::optional<servidor::RespuestaServicio> {
        llamadas++;
        if (p.Ruta == "/falla") throw std::runtime_error("base caída");
        if (p.Ruta != "/yo") return std::nullopt;
        // The request body is inserted unquoted, so it has to be JSON itself. That is why cuerpo
        // can be read below as an object with a token in it.
        return servidor::RespuestaServicio{201, R"({"metodo":")" + p.Metodo + R"(","cuerpo":)" + p.Cuerpo +
                                                    R"(,"origen":")" + p.Origen + "\"}"};
    };
    ServidorDePrueba s(o);
    auto [estado, cuerpo] = prueba::Post(s.Puerto(), "/ludomar/api/morvena/yo", R"({"token":"x"})");
    EXPECT_EQ(estado, 201);
    auto j = json::parse(cuerpo);
    ASSERT_TRUE(j) << cuerpo;
    EXPECT_EQ((*j)["metodo"], "POST");
    EXPECT_EQ((*j)["cuerpo"]["token"], "x");
    EXPECT_EQ((*j)["origen"], "127.0.0.1");

    EXPECT_EQ(prueba::Post(s.Puerto(), "/ludomar/api/morvena/nada", "{}").first, 405);
    EXPECT_EQ(prueba::Get(s.Puerto(), "/ludomar/api/morvena/nada").first, 404);
    EXPECT_EQ(prueba::Post(s.Puerto(), "/ludomar/api/morvena/falla", "{}").first, 500);
    // The count is kept here so that the two requests after it can be shown not to reach the
    // handler: /salas is answered by the server itself, and /yo lies outside the base path.
    const int antes = llamadas;
    EXPECT_EQ(prueba::Get(s.Puerto(), "/ludomar/api/morvena/salas").first, 200);
    EXPECT_EQ(prueba::Post(s.Puerto(), "/yo", "{}").first, 405); // outside the base path
    EXPECT_EQ(llamadas, antes);
    // Matches still open on the same port.
    Cliente c;
    ASSERT_TRUE(c.Conectar(s.Puerto(), Ws("todos", "Ana")));
    EXPECT_TRUE(c.Esperar("hola"));
}

} // namespace
