// Remote players over a real socket: the local player's hit on one goes out as "golpe" in the protocol's
// text, and the link's added receive delay (--latencia) holds every text its time, in order.
#include "Prueba.h"

#include "game/JugadorRemoto.h"
#include "game/LineaDeOrdenes.h"
#include "platform/net/LoopbackServer.h"

#include <algorithm>

namespace {

using loopback::waitFor;

class RemotoRedTest : public JuegoPrueba {
protected:
    void TearDown() override {
        Red::RetardoMs = 0.0f;
        Red::RetardoVariacion = 0.0f;
        JuegoPrueba::TearDown();
    }

    // A free-for-all against the loopback server, welcomed as id 1, with Ana (5) standing at (0, 0, 10).
    void Empezar(loopback::Server& server) {
        Settings::setString(Red::ClaveServidor, server.httpUrl());
        juego->IniciarEnLinea(Juego::Modo::Todos);
        ASSERT_TRUE(waitFor([&] {
            Fotogramas(1);
            return server.openConnections() == 1 && Red::I && Red::I->Conectado();
        }));
        Fotogramas(1); // the frame after the socket opened starts the receive loop
        server.sendText(R"({"t":"hola","id":1,"sala":"t1","p":[0,0,0],"yaw":0})");
        server.sendText(R"({"t":"lista","ids":[1,5],"apodos":["Tester_1","Ana"],"colores":[0,3],"bajas":[0,0],
            "muertes":[0,0],"puntos":[0,0]})");
        server.sendText(R"({"t":"s","ts":3,"j":[5,0,0,10,180,0,0,0,100,40,1,3]})");
    }
};

TEST_F(RemotoRedTest, AHitOnARemotePlayerIsReportedAsTheProtocolWritesIt) {
    loopback::Server server;
    Empezar(server);
    ASSERT_TRUE(waitFor([&] {
        Fotogramas(1);
        return JugadorRemoto::ConId(5) && JugadorRemoto::ConId(5)->Escudo > 0.0f;
    }));
    JugadorRemoto& ana = *JugadorRemoto::ConId(5);
    ana.Golpear(39.0f, ana.Centro() + vec3(0, 0.5f, 0), Tipo(TipoArma::Fusil), true);
    ana.Golpear(12.345f, ana.Centro(), Tipo(TipoArma::Bate), false);
    // Health is the server's: nothing changes here until its snapshot says so.
    EXPECT_FLOAT_EQ(ana.Vida, 100.0f);
    auto golpes = [&] {
        std::vector<std::string> g;
        for (const std::string& t : server.received())
            if (t.rfind("{\"t\":\"golpe\"", 0) == 0) g.push_back(t);
        return g;
    };
    ASSERT_TRUE(waitFor([&] { return golpes().size() == 2; }));
    EXPECT_EQ(golpes()[0], R"({"t":"golpe","v":5,"d":39,"a":0,"c":1})");
    EXPECT_EQ(golpes()[1], R"({"t":"golpe","v":5,"d":12.345,"a":7,"c":0})");
}

TEST_F(RemotoRedTest, TheAddedReceiveDelayHoldsEveryTextItsTimeInOrder) {
    Red::RetardoMs = 150.0f;
    Red::RetardoVariacion = 5.0f;
    loopback::Server server;
    Empezar(server);
    // Everything is in the link's queue before the frame that takes it.
    ASSERT_TRUE(waitFor([] { return Red::I && Red::I->PorTomar() >= 3; }));
    Fotogramas(1);
    // 142.5 ms at the earliest: eight frames of 1/60 s are not enough, ten are.
    Fotogramas(8);
    EXPECT_EQ(juego->MiId, -1);
    EXPECT_TRUE(JugadorRemoto::Todos().empty());
    Fotogramas(2);
    EXPECT_EQ(juego->MiId, 1);
    ASSERT_NE(JugadorRemoto::ConId(5), nullptr);
    EXPECT_EQ(JugadorRemoto::ConId(5)->transform().position(), vec3(0, 0, 10));
}

TEST(LatenciaTest, TheFlagTakesMillisecondsAndAnOptionalPercentage) {
    struct Caso {
        const char* texto;
        bool bueno;
        float ms, variacion;
    };
    const Caso casos[] = {
        {"150", true, 150.0f, 0.0f},
        {"150:5", true, 150.0f, 5.0f},
        {"0", true, 0.0f, 0.0f},
        {"12.5:0.5", true, 12.5f, 0.5f},
        {"5000:100", true, 5000.0f, 100.0f},
        {"5001", false, 0, 0},
        {"150:101", false, 0, 0},
        {"-5", false, 0, 0},
        {"", false, 0, 0},
        {"150:", false, 0, 0},
        {":5", false, 0, 0},
        {"1e3", false, 0, 0},
        {"15 0", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"nan", false, 0, 0},
        {"150:5:5", false, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        float ms = -1.0f, variacion = -1.0f;
        EXPECT_EQ(LineaDeOrdenes::LeerLatencia(c.texto, ms, variacion), c.bueno);
        if (c.bueno) {
            EXPECT_FLOAT_EQ(ms, c.ms);
            EXPECT_FLOAT_EQ(variacion, c.variacion);
        } else {
            EXPECT_FLOAT_EQ(ms, -1.0f); // a refused value leaves the outputs alone
        }
    }
}

} // namespace
