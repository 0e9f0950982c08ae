// The server link against a real Beast WebSocket and HTTP server on 127.0.0.1: the socket address, whole
// messages from fragments, the lost-connection marker, closing, reconnecting, sending, the per-frame
// limit, the room counts, a whole online match start through the match controller, and the input of the
// welcome's frame read in the match.
#include "CarpetaPrueba.h"
#include "Prueba.h"

#include "game/Red.h"
#include "platform/input/Input.h"
#include "platform/net/LoopbackServer.h"
#include "platform/scene/Object.h"
#include "player/Conducible.h"

#include <chrono>
#include <thread>

namespace {

using loopback::waitFor;

// Hears what the link delivers, in order.
struct Grabadora : Red::Receptor {
    std::vector<std::string> mensajes;
    std::vector<std::string> perdidas;
    bool menu = true;
    void Mensaje(const std::string& json) override {
        if (json == "malo") throw std::runtime_error("no se entiende");
        mensajes.push_back(json);
    }
    void Desconectado(const std::string& motivo) override { perdidas.push_back(motivo); }
    bool EnMenu() const override { return menu; }
};

class RedTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = CarpetaDePrueba("red");
        AppConfig config;
        config.headless = true;
        config.dataDir = dir.string();
        App::init(config);
        Settings::open((dir / "ajustes.json").string());
        logging::setSink([this](logging::Level, const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        });
        red = &Scene::create("Red").add<Red>();
        red->Destino = &oyente;
    }
    void TearDown() override {
        Scene::reset();
        App::shutdown();
        logging::setSink({});
        std::filesystem::remove_all(dir);
    }

    void Fotograma() {
        Time::advance(1.0f / 60.0f);
        Scene::update(Time::dt());
        Scene::flushDestroys();
    }
    // Runs frames (with a little real time between them) until pred holds.
    bool FotogramasHasta(const std::function<bool()>& pred, double segundos = 5.0) {
        return waitFor(
            [&] {
                Fotograma();
                return pred();
            },
            segundos);
    }
    void Conectar(const loopback::Server& s, const std::string& apodo = "Ana") {
        Settings::setString(Red::ClaveServidor, s.httpUrl());
        red->Conectar("todos", apodo, 2, 1, "");
    }
    bool Abierto() {
        return FotogramasHasta([&] { return red->Conectado(); });
    }
    std::vector<std::string> Registro() {
        std::lock_guard<std::mutex> lock(logMutex);
        return log;
    }

    std::filesystem::path dir;
    Red* red = nullptr;
    Grabadora oyente;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST(RedDireccionTest, SocketAddressIsBuiltInOrder) {
    struct Case {
        const char* base;
        const char* apodo;
        const char* sala;
        const char* token;
        const char* url;
    };
    const Case cases[] = {
        {"https://juego.ejemplo/ludomar/api/morvena", "Ana Pérez", "", "",
         "wss://juego.ejemplo/ludomar/api/morvena/ws?modo=coop&apodo=Ana%20P%C3%A9rez&color=3&avatar=1&v=48"},
        {"http://127.0.0.1:8080", "Bot_1", "", "",
         "ws://127.0.0.1:8080/ws?modo=coop&apodo=Bot_1&color=3&avatar=1&v=48"},
        {"HTTPS://Srv", "x", "sala 9", "", "wss://Srv/ws?modo=coop&apodo=x&color=3&avatar=1&v=48&sala=sala%209"},
        {"https://srv", "x", "", "t/k=+", "wss://srv/ws?modo=coop&apodo=x&color=3&avatar=1&v=48&tok=t%2Fk%3D%2B"},
        {"https://srv", "x", "r1", "tok", "wss://srv/ws?modo=coop&apodo=x&color=3&avatar=1&v=48&sala=r1&tok=tok"},
        {"", "x", "", "", "/ws?modo=coop&apodo=x&color=3&avatar=1&v=48"},
    };
    for (const Case& c : cases) EXPECT_EQ(Red::Direccion(c.base, "coop", c.apodo, 3, 1, c.sala, c.token), c.url);
}

TEST_F(RedTest, ServiceAddressComesFromTheSettingsWithoutTrailingSlash) {
    EXPECT_EQ(Red::BaseServicio(), "");
    Settings::setString(Red::ClaveServidor, "https://srv/ludomar/api/morvena//");
    EXPECT_EQ(Red::BaseServicio(), "https://srv/ludomar/api/morvena");
}

TEST_F(RedTest, AMessageSplitOverFramesArrivesOnceWhole) {
    loopback::Server server;
    Conectar(server, "Ana Pérez");
    ASSERT_TRUE(Abierto());
    ASSERT_EQ(server.targets().size(), 1u);
    EXPECT_EQ(server.targets()[0], "/ws?modo=todos&apodo=Ana%20P%C3%A9rez&color=2&avatar=1&v=48");
    // Frames of 777 bytes; every "ñ" (two bytes) straddles a frame edge, so only joining the bytes before
    // decoding keeps them whole.
    std::string grande = R"({"t":"aviso","texto":")";
    while (grande.size() < 150000) {
        grande += std::string(776 - grande.size() % 777, 'z');
        grande += "ñ";
    }
    grande += "\"}";
    server.sendFrames({"{\"t\":", "\"av", "iso\"}"});
    server.sendText(grande, 777);
    ASSERT_TRUE(FotogramasHasta([&] { return oyente.mensajes.size() == 2; }));
    EXPECT_EQ(oyente.mensajes[0], "{\"t\":\"aviso\"}");
    EXPECT_EQ(oyente.mensajes[1], grande);
    for (int i = 0; i < 10; i++) Fotograma();
    EXPECT_EQ(oyente.mensajes.size(), 2u);
    EXPECT_TRUE(oyente.perdidas.empty());
}

TEST_F(RedTest, WhatPrecedesALossIsHandledAndWhatFollowsTheMarkerIsNot) {
    loopback::Server server;
    Conectar(server);
    ASSERT_TRUE(Abierto());
    server.sendText(R"({"t":"uno"})");
    server.sendText(R"({"t":"dos"})");
    server.dropNewest();
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Fotograma(); // everything arrived before this one frame
    EXPECT_EQ(oyente.mensajes, (std::vector<std::string>{R"({"t":"uno"})", R"({"t":"dos"})"}));
    EXPECT_EQ(oyente.perdidas, (std::vector<std::string>{"Se perdió la conexión con el servidor."}));
    EXPECT_FALSE(red->Conectado());

    // The marker itself, then more: the rest of the frame's texts are discarded with the link.
    Conectar(server);
    ASSERT_TRUE(Abierto());
    oyente.mensajes.clear();
    oyente.perdidas.clear();
    server.sendText(R"({"t":"antes"})");
    server.sendText(R"({"t":"_cerrado"})");
    server.sendText(R"({"t":"despues"})");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (int i = 0; i < 5; i++) Fotograma();
    EXPECT_EQ(oyente.mensajes, (std::vector<std::string>{R"({"t":"antes"})"}));
    EXPECT_EQ(oyente.perdidas.size(), 1u);
}

TEST_F(RedTest, ANicknameThatSpellsTheMarkerIsJustANickname) {
    loopback::Server server;
    Conectar(server);
    ASSERT_TRUE(Abierto());
    std::string entra = R"({"t":"entra","id":4,"apodo":"_cerrado"})";
    server.sendText(entra);
    ASSERT_TRUE(FotogramasHasta([&] { return !oyente.mensajes.empty(); }));
    EXPECT_EQ(oyente.mensajes[0], entra);
    EXPECT_TRUE(oyente.perdidas.empty());
    EXPECT_TRUE(red->Conectado());
}

TEST_F(RedTest, ClosingQueuesNoMarkerAndSaysAdios) {
    loopback::Server server;
    Conectar(server);
    ASSERT_TRUE(Abierto());
    red->Cerrar();
    red->Cerrar(); // twice is harmless
    ASSERT_TRUE(waitFor([&] { return !server.closes().empty(); }));
    EXPECT_EQ(server.closes()[0].code, 1000);
    EXPECT_EQ(server.closes()[0].reason, "adios");
    for (int i = 0; i < 20; i++) {
        Fotograma();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(oyente.perdidas.empty());
    EXPECT_FALSE(red->Conectado());
    red->Enviar(R"({"t":"tarde"})"); // dropped silently
}

TEST_F(RedTest, TwoConnectsInARowLeaveOneSocket) {
    loopback::Server server;
    Conectar(server);
    Conectar(server);
    ASSERT_TRUE(Abierto());
    // And once more while open.
    Conectar(server);
    ASSERT_TRUE(Abierto());
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 1; }));
    for (int i = 0; i < 30; i++) {
        Fotograma();
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_EQ(server.openConnections(), 1u);
    EXPECT_TRUE(oyente.perdidas.empty());
    server.sendText(R"({"t":"hola"})");
    ASSERT_TRUE(FotogramasHasta([&] { return oyente.mensajes.size() == 1; }));
}

TEST_F(RedTest, AClosedPortFailsWithinTheTimeOutWithTheMessage) {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    Settings::setString(Red::ClaveServidor, "http://127.0.0.1:" + std::to_string(a.local_endpoint().port()));
    a.close();
    auto inicio = std::chrono::steady_clock::now();
    red->Conectar("coop", "Ana", 0, 0, "");
    ASSERT_TRUE(FotogramasHasta([&] { return !oyente.perdidas.empty(); }, 11.0));
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    const std::string esperado = "No se pudo conectar al servidor (ConnectionRefused). Revisa tu internet.";
    EXPECT_EQ(oyente.perdidas[0], esperado);
    EXPECT_EQ(red->Error, esperado);
    for (const std::string& l : Registro()) EXPECT_EQ(l.find("ws://"), std::string::npos) << l;
}

TEST_F(RedTest, TextsLeaveInOrderOnlyWhileOpen) {
    loopback::Server server;
    red->Enviar(R"({"t":"antes"})");
    Conectar(server);
    red->Enviar(R"({"t":"conectando"})"); // not open yet: dropped, not held
    ASSERT_TRUE(Abierto());
    for (int i = 0; i < 300; i++) red->Enviar("{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(waitFor([&] { return server.received().size() == 300; }));
    auto got = server.received();
    for (int i = 0; i < 300; i++) EXPECT_EQ(got[static_cast<size_t>(i)], "{\"n\":" + std::to_string(i) + "}");
}

TEST_F(RedTest, AtMost200TextsAFrameAndBadOnesAreLoggedAndSkipped) {
    loopback::Server server;
    Conectar(server);
    ASSERT_TRUE(Abierto());
    server.sendText("malo");
    for (int i = 0; i < 449; i++) server.sendText("{\"n\":" + std::to_string(i) + "}");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Fotograma();
    EXPECT_EQ(oyente.mensajes.size(), 199u); // the bad one counts toward the 200
    red->Vaciar(); // a second drain in the same frame (the match controller's, before the input) adds none
    EXPECT_EQ(oyente.mensajes.size(), 199u);
    Fotograma();
    EXPECT_EQ(oyente.mensajes.size(), 399u);
    Fotograma();
    EXPECT_EQ(oyente.mensajes.size(), 449u);
    int avisos = 0;
    for (const std::string& l : Registro())
        if (l == "[Red] mensaje inválido: no se entiende") avisos++;
    EXPECT_EQ(avisos, 1);
    EXPECT_EQ(oyente.mensajes.back(), "{\"n\":448}");
}

TEST_F(RedTest, RoomCountsArePolledInTheMenuEveryTenSeconds) {
    loopback::Server server;
    std::atomic<int> estado{500};
    server.setHttpHandler([&](const loopback::HttpRequest& r) -> loopback::HttpResponse {
        if (r.target != "/salas") return {404, "", 0};
        if (estado == 200) return {200, R"({"coop":3,"todos":12,"br":40,"bandera":6,"asesino":2,"escolta":8})", 0};
        if (estado == 201) return {200, "no es json", 0};
        return {estado.load(), "", 0};
    });
    Settings::setString(Red::ClaveServidor, server.httpUrl());
    // The counts are the process's; put them back as a fresh start has them when this test ends.
    struct Restaurar {
        ~Restaurar() {
            Red::EnCoop = Red::EnTodos = Red::EnBatalla = Red::EnBandera = Red::EnAsesino = Red::EnEscolta = -1;
        }
    } restaurar;
    // Before any good answer every count reads -1.
    EXPECT_EQ(Red::EnCoop, -1);
    EXPECT_EQ(Red::EnEscolta, -1);
    red->ConsultarSalas();
    ASSERT_TRUE(FotogramasHasta([&] { return server.httpRequests().size() == 1; }));
    for (int i = 0; i < 30; i++) Fotograma();
    EXPECT_EQ(Red::EnTodos, -1); // a failed answer leaves them

    // Ten seconds later (600 frames), the next request; this one is good.
    estado = 200;
    for (int i = 0; i < 560; i++) Fotograma();
    EXPECT_EQ(server.httpRequests().size(), 1u);
    ASSERT_TRUE(FotogramasHasta([&] { return Red::EnBatalla == 40; }));
    EXPECT_EQ(Red::EnCoop, 3);
    EXPECT_EQ(Red::EnTodos, 12);
    EXPECT_EQ(Red::EnBandera, 6);
    EXPECT_EQ(Red::EnAsesino, 2);
    EXPECT_EQ(Red::EnEscolta, 8);

    // An unreadable body leaves the counts; outside the menu nothing is asked.
    estado = 201;
    size_t pedidas = server.httpRequests().size();
    ASSERT_TRUE(FotogramasHasta([&] { return server.httpRequests().size() == pedidas + 1; }, 20.0));
    for (int i = 0; i < 30; i++) Fotograma();
    EXPECT_EQ(Red::EnTodos, 12);
    oyente.menu = false;
    for (int i = 0; i < 1300; i++) Fotograma();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.httpRequests().size(), pedidas + 1);
}

// The whole road through the match controller: the menu's start, the welcome, state messages at most
// twelve a second (paused too), outgoing events, and the loss of the server.
class PartidaEnLineaTest : public JuegoPrueba {};

TEST_F(PartidaEnLineaTest, AMatchStartsPlaysAndEndsWithTheServer) {
    loopback::Server server;
    Settings::setString(Red::ClaveServidor, server.httpUrl() + "/");
    juego->MiColor = 5;
    juego->MiAvatar = 3;
    juego->IniciarEnLinea(Juego::Modo::Coop);
    EXPECT_EQ(juego->estado, Juego::Estado::Conectando);
    ASSERT_TRUE(waitFor([&] {
        Fotogramas(1);
        return server.openConnections() == 1;
    }));
    EXPECT_EQ(server.targets()[0], "/ws?modo=coop&apodo=Tester_1&color=5&avatar=3&v=48");
    server.sendText(R"({"t":"hola","id":7,"sala":"c1","p":[1,2,3],"yaw":90,"oleada":2})");
    ASSERT_TRUE(waitFor([&] {
        Fotogramas(1);
        return juego->estado == Juego::Estado::Jugando;
    }));
    EXPECT_EQ(juego->MiId, 7);

    // Two seconds of play, one of them paused: the state goes out at most 12 times a second throughout.
    size_t antes = server.received().size();
    Fotogramas(60);
    juego->Pausar();
    Fotogramas(60);
    EXPECT_EQ(juego->estado, Juego::Estado::Pausa);
    ASSERT_TRUE(waitFor([&] { return server.received().size() >= antes + 18; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto recibidos = server.received();
    size_t estados = 0;
    for (const std::string& t : recibidos)
        if (t.rfind("{\"t\":\"e\",", 0) == 0) estados++;
    EXPECT_GE(estados, 18u);
    EXPECT_LE(estados, 25u);
    // The player stood where the server put it and then settled on the ground below.
    const std::string& ultimo = recibidos.back();
    EXPECT_EQ(ultimo.rfind("{\"t\":\"e\",\"p\":[1,", 0), 0u) << ultimo;
    EXPECT_NE(ultimo.find(",3],\"r\":[90,0],\"a\":0,\"m\":0,\"tc\":"), std::string::npos) << ultimo;
    juego->Continuar();

    // The state names the weapon the player holds now: the pistol after a switch.
    Jugador::I->CambiarA(1, false);
    size_t hasta = server.received().size();
    Fotogramas(24);
    ASSERT_TRUE(waitFor([&] { return server.received().size() >= hasta + 2; }));
    const std::string conPistola = server.received().back();
    EXPECT_NE(conPistola.find("\"a\":1,"), std::string::npos) << conPistola;
    Jugador::I->CambiarA(0, false);

    // Outgoing events, in order.
    ASSERT_FALSE(Conducible::Todos().empty()) << "the valley has vehicles";
    juego->DisparoPropio(0, vec3(1, 2, 3), vec3(4, 5, 6));
    juego->GolpeVehiculo(0, 0.0f, 0);                                             // no damage: nothing
    juego->GolpeVehiculo(static_cast<int>(Conducible::Todos().size()), 10.0f, 0); // no such vehicle: nothing
    juego->GolpeVehiculo(0, 10.0f, 4);
    juego->ArmaGolpe = Tipo(TipoArma::Bate);
    juego->GolpeEnemigo(31, 120.0f);
    juego->ArmaGolpe = -1;
    juego->GolpeEnemigo(31, 26.0f);
    juego->PedirArma(4);
    juego->Accion("recargar");
    ASSERT_TRUE(waitFor([&] {
        auto r = server.received();
        return !r.empty() && r.back() == R"({"t":"accion","a":"recargar"})";
    }));
    std::vector<std::string> eventos;
    for (const std::string& t : server.received())
        if (t.rfind("{\"t\":\"e\",", 0) != 0) eventos.push_back(t);
    EXPECT_EQ(eventos, (std::vector<std::string>{
                           R"({"t":"tiro","a":0,"o":[1,2,3],"f":[4,5,6]})",
                           R"({"t":"golpeVeh","k":0,"d":10,"a":4})",
                           R"({"t":"golpeE","e":31,"d":120,"a":7})",
                           R"({"t":"golpeE","e":31,"d":26,"a":0})",
                           R"({"t":"tomar","k":4})",
                           R"({"t":"accion","a":"recargar"})",
                       }));
    EXPECT_EQ(Jugador::I->MarcaImpacto, 1.0f);

    // The server goes away: back to the menu with the reason.
    server.dropNewest();
    ASSERT_TRUE(waitFor([&] {
        Fotogramas(1);
        return juego->estado == Juego::Estado::Menu;
    }));
    EXPECT_EQ(juego->ErrorRed.value_or(""), "Se perdió la conexión con el servidor.");
    EXPECT_EQ(juego->modo, Juego::Modo::Solo);
    EXPECT_EQ(juego->MiId, -1);
}

// A click given in the frame that brings the welcome is a click in the match: the welcome that arrived before
// the frame is handled before the frame's input is read, so the click takes the pointer for the mouse's look
// (on a slow machine the welcome and the player's first click easily share one long frame).
TEST_F(PartidaEnLineaTest, TheFrameThatBringsTheWelcomeReadsItsInputInTheMatch) {
    loopback::Server server;
    Settings::setString(Red::ClaveServidor, server.httpUrl() + "/");
    juego->IniciarEnLinea(Juego::Modo::Todos);
    ASSERT_TRUE(waitFor([&] {
        Fotogramas(1);
        return server.openConnections() == 1 && Red::I->Conectado();
    }));
    Fotogramas(2);
    Input::setCursorLocked(false);
    server.sendText(R"({"t":"hola","id":7,"sala":"t1","p":[1,2,3],"yaw":90,"oleada":0})");
    ASSERT_TRUE(waitFor([&] { return Red::I->PorTomar() > 0; })) << "the welcome never reached the link";
    EXPECT_EQ(juego->estado, Juego::Estado::Conectando);

    // One frame as the app runs it, with the click fed first, as a device's or a script's.
    Input::beginFrame();
    Input::pressMouse(MouseButton::Left, vec2(10.0f, 10.0f));
    Time::advance(1.0f / 60.0f);
    Scene::update(Time::dt());
    EXPECT_EQ(juego->estado, Juego::Estado::Jugando);
    EXPECT_TRUE(Input::cursorLocked()) << "the click of the welcome's frame was lost";
    Input::releaseMouse(MouseButton::Left, vec2(10.0f, 10.0f));
    Input::setCursorLocked(false);
}

} // namespace
