// The local player on foot, driven by scripted keys and touches through the controls: stances and rolls,
// speeds, jumps on land and in water, teleporter pads, the world edge and the fall-through repair.
#include "jugador_fixture.h"

#include <cmath>

namespace {

// --- Stances and rolls ---

TEST_F(JugadorPrueba, AgacharDosVecesSeguidasTiendeYOtraVezVuelveAAgacharse) {
    Pulsar(Key::C);
    EXPECT_TRUE(jugador->Agachado);
    EXPECT_FALSE(jugador->Tendido);
    EXPECT_FLOAT_EQ(AltoControlador(), 1.2f);
    Fotogramas(8); // 0.17 s after the first press
    Pulsar(Key::C);
    EXPECT_TRUE(jugador->Tendido);
    EXPECT_FLOAT_EQ(AltoControlador(), 0.6f);
    Fotogramas(30);
    EXPECT_NEAR(jugador->AltoCam(), 0.42f, 1e-4f);
    EXPECT_EQ(jugador->Anim, 4);

    Pulsar(Key::C); // prone -> crouched
    EXPECT_FALSE(jugador->Tendido);
    EXPECT_TRUE(jugador->Agachado);
    Fotogramas(30); // more than 0.4 s: the next press stands up
    Pulsar(Key::C);
    EXPECT_FALSE(jugador->Agachado);
    EXPECT_FLOAT_EQ(AltoControlador(), 1.8f);
    Fotogramas(30);
    EXPECT_NEAR(jugador->AltoCam(), 1.62f, 1e-4f);
    EXPECT_EQ(jugador->Anim, 0);
}

TEST_F(JugadorPrueba, BajoUnTechoBajoNoSePuedeLevantar) {
    Pulsar(Key::C);
    Obstaculo(Pos() + vec3(0.0f, 1.6f, 0.0f), vec3(4.0f, 0.2f, 4.0f)); // 1.5 m above the feet
    Fotogramas(30);
    Pulsar(Key::C);
    EXPECT_TRUE(jugador->Agachado);
    Pulsar(Key::Space); // jumping crouched also tries to stand up
    EXPECT_TRUE(jugador->Agachado);
    // A respawn stands up whatever is above.
    jugador->Reiniciar(Pos(), 0.0f, false);
    EXPECT_FALSE(jugador->Agachado);
}

TEST_F(JugadorPrueba, LaRodadaDuraLoQueDiceYFrenaDeSeisADosYMedio) {
    Fotogramas(60, [](int i) {
        if (i > 0) return;
        Input::pressKey(Key::W);
        Input::pressKey(Key::LeftShift);
    });
    ASSERT_TRUE(jugador->Corriendo);
    EXPECT_NEAR(Rapidez(), 6.9f, 0.01f);
    float t0 = Time::now();
    Fotogramas(1, [](int) { Input::pressKey(Key::C); });
    Fotogramas(1, [](int) { Input::releaseKey(Key::C); });
    EXPECT_TRUE(jugador->Rodando());
    EXPECT_EQ(jugador->Anim, 6);
    EXPECT_FALSE(jugador->Agachado);
    // Halfway the target is 2.5 + 3.5 x 0.5 = 4.25 m/s.
    while (Time::now() - t0 < 0.475f) Fotogramas(1);
    EXPECT_NEAR(Rapidez(), 4.25f, 0.25f);
    while (Time::now() - t0 < 0.93f) Fotogramas(1);
    EXPECT_TRUE(jugador->Rodando());
    Fotogramas(3);
    EXPECT_FALSE(jugador->Rodando());
    EXPECT_TRUE(jugador->Agachado);
    EXPECT_FLOAT_EQ(AltoControlador(), 1.2f);
    Fotogramas(1, [](int) {
        Input::releaseKey(Key::W);
        Input::releaseKey(Key::LeftShift);
    });
}

TEST_F(JugadorPrueba, LaRodadaLateralPideElStickDeLadoYNoSeDaAgachado) {
    Fotogramas(1, [](int) { Input::pressKey(Key::D); });
    Fotogramas(1, [](int) { Input::pressKey(Key::C); });
    Fotogramas(1, [](int) { Input::releaseKey(Key::C); });
    EXPECT_TRUE(jugador->Rodando());
    EXPECT_EQ(jugador->Anim, 8);
    Fotogramas(55);
    EXPECT_FALSE(jugador->Rodando());
    EXPECT_TRUE(jugador->Agachado);
    // Crouched, the same press goes prone (a double press) or up, never into a roll.
    Fotogramas(30);
    Fotogramas(1, [](int) { Input::pressKey(Key::C); });
    Fotogramas(1, [](int) { Input::releaseKey(Key::C); });
    EXPECT_FALSE(jugador->Rodando());
    EXPECT_FALSE(jugador->Agachado);
    Fotogramas(1, [](int) { Input::releaseKey(Key::D); });
}

// --- Speeds ---

// The stick's deflection sets the base speed (1.8 m/s at 0.3 or less, 4.8 at 0.85 or more); the wish vector
// keeps the deflection's length, so the speed reached is the deflection times that base.
TEST_F(JugadorPrueba, ElStickDaLaVelocidadDeBaseSegunSuDesvio) {
    Input::setMobile(true);
    const float R = Controles::RadioJoystick();
    const vec2 centro(300.0f, 700.0f);
    struct Caso {
        float desvio, base;
    };
    for (Caso c : {Caso{0.2f, 1.8f}, Caso{0.3f, 1.8f}, Caso{0.575f, 3.3f}, Caso{0.85f, 4.8f}, Caso{1.0f, 4.8f}}) {
        Poner(vec3(0.0f, Suelo, 0.0f), 0.0f);
        Fotogramas(1, [&](int) { Input::touchBegin(1, centro); });
        Fotogramas(60, [&](int) { Input::touchMove(1, centro - vec2(0.0f, c.desvio * R)); });
        EXPECT_NEAR(Rapidez(), c.desvio * c.base, 0.01f) << "desvío " << c.desvio;
        EXPECT_NEAR(jugador->VelocidadPlano().z, c.desvio * c.base, 0.01f); // forward is +z at yaw 0
        Fotogramas(1, [&](int) { Input::touchEnd(1, centro); });
        Fotogramas(20);
        EXPECT_LT(Rapidez(), 0.01f);
    }
    // Pushed past 1.2 radii the stick latches the sprint.
    Fotogramas(1, [&](int) { Input::touchBegin(1, centro); });
    Fotogramas(60, [&](int) { Input::touchMove(1, centro - vec2(0.0f, 1.3f * R)); });
    EXPECT_TRUE(jugador->Corriendo);
    EXPECT_NEAR(Rapidez(), 6.9f, 0.01f);
    Fotogramas(1, [&](int) { Input::touchEnd(1, centro); });
}

TEST_F(JugadorPrueba, TecladoAndaCorreYApuntarAgachadoFrena) {
    Mantener({Key::W}, 1.0f, [&](int i) {
        if (i == 59) {
            EXPECT_NEAR(Rapidez(), 4.8f, 0.01f);
        }
    });
    Mantener({Key::W, Key::LeftShift}, 1.0f, [&](int i) {
        if (i == 59) {
            EXPECT_NEAR(Rapidez(), 6.9f, 0.01f);
        }
    });
    // Backwards is slower: 0.65 of the walk.
    Mantener({Key::S}, 1.0f, [&](int i) {
        if (i == 59) {
            EXPECT_NEAR(Rapidez(), 4.8f * 0.65f, 0.01f);
        }
    });
    Pulsar(Key::C);
    Pulsar(Key::F); // aim
    ASSERT_TRUE(jugador->Apuntando);
    Mantener({Key::W}, 1.0f, [&](int i) {
        if (i == 59) {
            EXPECT_NEAR(Rapidez(), 4.8f * 0.55f * 0.5f, 0.01f);
        }
    });
    // Sprinting ends the aim and needs the player up.
    Mantener({Key::W, Key::LeftShift}, 0.5f);
    EXPECT_TRUE(jugador->Apuntando);
    EXPECT_FALSE(jugador->Corriendo);
}

TEST_F(JugadorPrueba, EmpezarACorrerDejaDeApuntar) {
    Pulsar(Key::F);
    ASSERT_TRUE(jugador->Apuntando);
    Mantener({Key::W, Key::LeftShift}, 0.2f);
    EXPECT_FALSE(jugador->Apuntando);
}

// --- Jumps ---

TEST_F(JugadorPrueba, ElSaltoSubeLoQueDaSuVelocidadEnTierraYEnAgua) {
    // The highest point of a jump pressed now, above where it started.
    auto salto = [this] {
        float y0 = Pos().y;
        Fotogramas(1, [](int) { Input::pressKey(Key::Space); });
        Fotogramas(1, [](int) { Input::releaseKey(Key::Space); });
        float alto = Pos().y;
        for (int i = 0; i < 120; i++) {
            Fotogramas(1);
            alto = std::max(alto, Pos().y);
        }
        return alto - y0;
    };
    // 7.2 m/s against 19 m/s² rises 7.2² / 38 = 1.36 m; frame stepping shaves a few centimetres.
    EXPECT_NEAR(salto(), 7.2f * 7.2f / 38.0f, 0.08f);
    EXPECT_TRUE(jugador->Controlador()->isGrounded());

    // In the river the jump is 4.5 m/s: 0.53 m.
    float z = 20.0f;
    vec3 rio = mundo->Suelo(mundo->RioX(z), z);
    Poner(rio + vec3(0.0f, 0.05f, 0.0f), 0.0f);
    Fotogramas(30);
    ASSERT_TRUE(jugador->EnAgua) << "the river bed at z = 20 is under water";
    EXPECT_NEAR(salto(), 4.5f * 4.5f / 38.0f, 0.06f);

    // On the moon gravity is 0.32 of the valley's: the same jump rises 1.36 / 0.32 = 4.26 m.
    juego->CambiarMundo(Bioma::Luna());
    Poner(vec3(0.0f, Suelo, 0.0f), 0.0f);
    float luna = salto();
    juego->CambiarMundo(Bioma::Valle());
    EXPECT_NEAR(luna, 7.2f * 7.2f / (38.0f * 0.32f), 0.1f);
}

TEST_F(JugadorPrueba, SaltarTendidoOAgachadoSoloSubeLaPostura) {
    Pulsar(Key::C);
    Fotogramas(8);
    Pulsar(Key::C);
    ASSERT_TRUE(jugador->Tendido);
    float y = Pos().y;
    Pulsar(Key::Space);
    EXPECT_FALSE(jugador->Tendido);
    EXPECT_TRUE(jugador->Agachado);
    Pulsar(Key::Space);
    EXPECT_FALSE(jugador->Agachado);
    Fotogramas(10);
    EXPECT_NEAR(Pos().y, y, 0.02f); // never left the floor
}

// --- Teleporter pads, world edge, falling through ---

TEST_F(JugadorPrueba, UnaPlataformaTeletransportaUnaSolaVez) {
    ASSERT_GE(mundo->Teles.size(), 2u);
    vec3 a = mundo->Teles[0], b = mundo->Teles[1];
    jugador->Reiniciar(a + vec3(0.3f, 0.2f, 0.0f), 90.0f, false); // facing +x
    Fotogramas(1);
    vec3 esperado = b + vec3(1.6f, 0.0f, 0.0f);
    EXPECT_NEAR(Pos().x, esperado.x, 0.05f);
    EXPECT_NEAR(Pos().z, esperado.z, 0.05f);
    EXPECT_NEAR(Pos().y, mundo->Altura(esperado.x, esperado.z) + 0.05f, 0.1f);
    EXPECT_TRUE(jugador->EnTele());
    EXPECT_GT(jugador->Temblor(), 0.15f);
    // Standing there for a second sends it nowhere.
    vec3 llegada = Pos();
    Fotogramas(60);
    EXPECT_LT(glm::distance(vec2(Pos().x, Pos().z), vec2(llegada.x, llegada.z)), 0.05f);
    EXPECT_FALSE(jugador->EnTele());

    // Stepping onto the pad it came to sends it back to the first one.
    jugador->Reiniciar(b + vec3(0.0f, 0.2f, 0.0f), 0.0f, false);
    Fotogramas(1);
    EXPECT_NEAR(Pos().x, a.x, 0.05f);
    EXPECT_NEAR(Pos().z, a.z + 1.6f, 0.05f);
}

TEST_F(JugadorPrueba, MasAllaDelLimiteVuelveAlCirculoPorElMismoRumbo) {
    float limite = mundo->Limite();
    float rumbo = 30.0f * math::kDeg2Rad;
    vec2 fuera = vec2(std::cos(rumbo), std::sin(rumbo)) * (limite + 6.0f);
    jugador->Reiniciar(mundo->Suelo(fuera.x, fuera.y) + vec3(0.0f, 0.3f, 0.0f), 0.0f, false);
    Fotogramas(1);
    vec3 p = Pos();
    float r = std::sqrt(p.x * p.x + p.z * p.z);
    EXPECT_NEAR(r, limite, 0.05f);
    EXPECT_NEAR(std::atan2(p.z, p.x), rumbo, 1e-3f);
    EXPECT_GE(p.y, mundo->Altura(p.x, p.z) - 0.05f);
    // Walking on outwards keeps it on the circle.
    Mantener({Key::D}, 1.0f);
    p = Pos();
    EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), limite + 0.1f);
}

TEST_F(JugadorPrueba, CaerBajoElTerrenoLoDevuelveEncima) {
    vec3 s = mundo->Suelo(10.0f, 30.0f);
    jugador->Reiniciar(s - vec3(0.0f, 6.0f, 0.0f), 0.0f, false);
    Fotogramas(1);
    EXPECT_NEAR(Pos().x, 10.0f, 0.05f);
    EXPECT_NEAR(Pos().z, 30.0f, 0.05f);
    EXPECT_NEAR(Pos().y, s.y + 1.0f, 0.05f);
    Fotogramas(60);
    EXPECT_NEAR(jugador->AlturaSobreSuelo(), 0.0f, 0.25f); // landed on the terrain
}

// --- Driven without the controls ---

// A body takes its input as a plain value each frame, so a bot can drive it without the devices.
TEST_F(JugadorPrueba, UnMandoMueveElCuerpoSinPasarPorLosControles) {
    // While defeated the match drives nobody; the bot's frames alone move the body.
    juego->estado = Juego::Estado::Derrota;
    Mando bot;
    bot.Mover = vec2(0.0f, 1.0f);
    bot.Correr = true;
    vec3 inicio = Pos();
    Fotogramas(60, [&](int) { jugador->Actualizar(1.0f / 60.0f, bot); });
    juego->estado = Juego::Estado::Jugando;
    EXPECT_TRUE(jugador->Corriendo);
    EXPECT_NEAR(Rapidez(), 6.9f, 0.01f);
    // Facing yaw 0, forward is +z.
    EXPECT_GT(Pos().z - inicio.z, 5.0f);
    EXPECT_NEAR(Pos().x, inicio.x, 0.01f);
}

} // namespace
