// The standalone server: its command line, HTTPS and WSS with a certificate (the game's own socket client
// connects through it, trusting that certificate), the Agones SDK calls, and the program itself ending
// every socket with 1001 and status 0 on SIGTERM.
#include "CarpetaPrueba.h"
#include "ClientePrueba.h"

#include "platform/net/LoopbackServer.h"
#include "platform/net/WebSocketClient.h"
#include "servidor/Agones.h"
#include "servidor/Embebido.h"
#include "servidor/LineaServidor.h"
#include "servidor/Servidor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Goes from the inside out: the option parser alone, then the embedded server, a TLS server and
// the Agones client inside the test process, and at last the real program as a child process.
// Servers started here choose their own port, so each test asks for it or reads it from the log
// before connecting. What happens on other threads or in the child is awaited by polling with a
// time limit, so a failure ends the test instead of hanging it.
TEST(AutonomoTest, LaLineaDeOrdenesLeeCadaOpcionYRechazaLoMalo) {
    servidor::Linea l;
    std::string error;
    ASSERT_TRUE(
        servidor::LeerLinea({"--puerto", "9000", "--direccion", "127.0.0.1", "--bots", "8", "--dificultad", "dificil",
                             "--max-salas", "10", "--agones", "--ruta", "/api", "--ronda", "90", "--reinicio", "4"},
                            l, error))
        << error;
    EXPECT_EQ(l.Opciones_.Puerto, 9000);
    EXPECT_EQ(l.Opciones_.Direccion, "127.0.0.1");
    EXPECT_EQ(l.Opciones_.Bots, 8);
    EXPECT_EQ(l.Opciones_.Nivel, servidor::Dificultad::Dificil);
    EXPECT_EQ(l.Opciones_.MaxSalas, 10u);
    EXPECT_TRUE(l.Opciones_.Agones);
    EXPECT_EQ(l.Opciones_.Ruta, "/api");
    EXPECT_EQ(l.Opciones_.DuracionRonda, 90.0f);
    EXPECT_EQ(l.Opciones_.Reinicio, 4.0f);

    // Besides bad values these include an option with its value missing, a certificate without its
    // key, and numbers below the minimum, such as a round of 5 where 12 is accepted further down.
    const std::vector<std::vector<std::string>> malas = {
        {"--puerto", "70000"},   {"--puerto"},        {"--bots", "-1"},        {"--dificultad", "imposible"},
        {"--tls-cert", "c.pem"}, {"--desconocida"},   {"--ruta", "sin-barra"}, {"--hilos", "0"},
        {"--ronda", "5"},        {"--reinicio", "0"}, {"--base", "mysql://x"},
    };
    for (const auto& m : malas) {
        // Fresh objects for each case, so an error text left by the previous one cannot satisfy
        // the check.
        servidor::Linea x;
        std::string e;
        EXPECT_FALSE(servidor::LeerLinea(m, x, e)) << m[0];
        EXPECT_FALSE(e.empty()) << m[0];
    }
    servidor::Linea ayuda;
    // Asking for help is not an error: parsing succeeds and raises a flag for the caller to act
    // on.
    EXPECT_TRUE(servidor::LeerLinea({"--help"}, ayuda, error));
    EXPECT_TRUE(ayuda.Ayuda);
    for (const char* f : {"--puerto", "--direccion", "--datos", "--tls-cert", "--tls-key", "--bots", "--agones",
                          "--ronda", "--reinicio"})
        EXPECT_NE(servidor::Ayuda().find(f), std::string::npos) << f;
}

// The embedded server takes the round's flags from TARVOK_SERVIDOR but keeps to the loopback address.
TEST(AutonomoTest, ElIntegradoTomaSusOpcionesDelEntornoYSigueEnLoopback) {
    ::setenv("TARVOK_SERVIDOR", "--ronda 12 --bots 0 --direccion 0.0.0.0", 1);
    // The variable is read during this call, so it can be unset straight afterwards and does not
    // reach later tests.
    const uint16_t puerto = servidor::Embebido::Arrancar();
    ::unsetenv("TARVOK_SERVIDOR");
    ASSERT_NE(puerto, 0);
    EXPECT_EQ(servidor::Embebido::Base().rfind("http://127.0.0.1:", 0), 0u) << servidor::Embebido::Base();
    prueba::Cliente c;
    ASSERT_TRUE(c.Conectar(puerto, prueba::Ws("todos", "Ana")));
    auto s = c.Esperar("s");
    ASSERT_TRUE(s);
    // An upper bound, since part of the 12-second round may have passed when the message is sent.
    EXPECT_LE((*s)["segundos"].get<int>(), 12);
    // The array is flat, twelve values to a player, so a single bot would make it 24.
    EXPECT_EQ((*s)["j"].size(), 12u); // one player: no bots
    c.Cerrar();
    servidor::Embebido::Parar();
    EXPECT_TRUE(servidor::Embebido::Base().empty());
}

TEST(AutonomoTest, ConCertificadoSirveHttpsYWssYElClienteDelJuegoEntra) {
    auto cert = loopback::Certificate::make(CarpetaDePrueba("tls").string());
    servidor::Opciones o;
    o.TlsCert = cert.certPath;
    o.TlsClave = cert.keyPath;
    servidor::Servidor srv(o);
    std::string error;
    ASSERT_TRUE(srv.Arrancar(error)) << error;
    EXPECT_EQ(srv.Base().rfind("https://127.0.0.1:", 0), 0u);

    WebSocketClient ws;
    // Must come before connect, because the handshake checks the server's certificate, and this
    // one is made by the test and unknown to the system.
    ws.setExtraCaFile(cert.certPath);
    std::string url = "wss://127.0.0.1:" + std::to_string(srv.Puerto()) + prueba::Ws("todos", "Segura");
    ws.connect(url, 5.0f);
    // Waits for the attempt to end either way; the next check tells success from failure and
    // prints the reason.
    ASSERT_TRUE(loopback::waitFor([&] { return ws.state() != WebSocketClient::State::Connecting; }));
    ASSERT_TRUE(ws.isOpen()) << ws.failure();
    std::vector<char> buffer(65536);
    std::string primero;
    // The flag is set after the text is stored, so once the wait sees it true the text can be
    // read. It is set on failure too, which ends the wait at once and leaves an empty string for
    // the prefix check to reject.
    std::atomic<bool> listo{false};
    ws.readSome(buffer.data(), buffer.size(), [&](bool ok, size_t n, bool) {
        if (ok) primero.assign(buffer.data(), n);
        listo = true;
    });
    ASSERT_TRUE(loopback::waitFor([&] { return listo.load(); }));
    // Needs "t" to be the first key of the message, as the comparison is on raw text and not on
    // parsed JSON.
    EXPECT_EQ(primero.rfind(R"({"t":"hola")", 0), 0u) << primero;
    ws.close(1000, "adios");

    // A plain connection to the TLS port gets nothing it could take for a match.
    EXPECT_EQ(prueba::Get(srv.Puerto(), "/ludomar/api/morvena/salas").first, 0);
}

TEST(AutonomoTest, AvisaListoYSaludAlSdkDeAgones) {
    loopback::Server sdk;
    sdk.setHttpHandler([](const loopback::HttpRequest&) { return loopback::HttpResponse{200, "{}"}; });
    ::setenv("AGONES_SDK_HTTP_PORT", std::to_string(sdk.port()).c_str(), 1);
    {
        servidor::Agones a;
        a.Empezar();
        // Two requests are enough to see the order: one ready, then the first health call.
        ASSERT_TRUE(loopback::waitFor([&] { return sdk.httpRequests().size() >= 2; }, 8.0));
        a.Terminar();
    }
    ::unsetenv("AGONES_SDK_HTTP_PORT");
    auto r = sdk.httpRequests();
    // Stops here when there are too few, since the lines below index the first two.
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0].method, "POST");
    EXPECT_EQ(r[0].target, "/ready");
    EXPECT_EQ(r[1].target, "/health");
    EXPECT_EQ(r[0].body, "{}");
}

TEST(AutonomoTest, ElProgramaCierraConIdaYSaleConCeroAnteSigterm) {
    // The server program is expected in the same folder as the game's executable.
    std::string exe = (fs::path(TARVOK_EXE).parent_path() / "tarvok-servidor").string();
    ASSERT_TRUE(fs::exists(exe)) << exe;
    fs::path log = CarpetaDePrueba("servidor") / "servidor.log";
    pid_t pid = fork();
    if (pid == 0) {
        int f = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard output and errors both go to the log file, which is the parent's only way to
        // learn the port.
        dup2(f, 1);
        dup2(f, 2);
        // Port 0 lets the system pick a free one, so runs side by side do not collide.
        execl(exe.c_str(), exe.c_str(), "--puerto", "0", "--direccion", "127.0.0.1", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and buffered output that the
        // child inherited from the test program.
        _exit(127);
    }
    // A line of the log names the address it listens on.
    int puerto = 0;
    std::string linea;
    // The file is opened again on each try, because the child may not have created it or written
    // the line yet.
    ASSERT_TRUE(loopback::waitFor([&] {
        std::ifstream f(log);
        for (std::string l; std::getline(f, l);) {
            auto p = l.find("escuchando en http://127.0.0.1:");
            if (p == std::string::npos) continue;
            // 31 is the length of the text searched for, so the pointer lands on the first digit
            // after the colon, and atoi stops at the first character that is not one.
            puerto = std::atoi(l.c_str() + p + 31);
            linea = l;
            return puerto > 0;
        }
        return false;
    }));
    EXPECT_EQ(linea.rfind("[Servidor] ", 0), 0u) << linea;

    prueba::Cliente c;
    ASSERT_TRUE(c.Conectar(puerto, prueba::Ws("coop")));
    ASSERT_TRUE(c.Esperar("hola"));
    // Sent only after the greeting has arrived, so there is surely an open session for the program
    // to close.
    kill(pid, SIGTERM);
    // A socket left open would give -1 here.
    EXPECT_EQ(c.EsperarCierre(), 1001);
    int rc = -1;
    // Blocks until the child ends and collects it. The exit status has meaning only if it ended by
    // itself, hence the WIFEXITED check first: death by the signal would fail there.
    waitpid(pid, &rc, 0);
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
}

} // namespace
