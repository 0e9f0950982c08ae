/*
 * Feeds made-up touches, keys and mouse moves to the player controls and checks the commands they
 * produce. A test frame starts the input frame, applies the events and then lets Controles turn
 * them into Actual, which the test reads. Finger roles, the stick and the sprint latch carry over
 * between frames, so many tests are short sequences whose order matters. Input and Controles are
 * static state, reset around each test.
 */
#include "player/Controles.h"

#include "platform/app/App.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ControlesTest : public ::testing::Test {
protected:
    // The headless 1920 by 1080 screen fixes the layout, which the pixel positions in the tests
    // rely on. The values set below are static and would otherwise carry over from an earlier
    // test.
    void SetUp() override {
        AppConfig cfg;
        cfg.headless = true;
        cfg.width = 1920;
        cfg.height = 1080;
        ASSERT_TRUE(App::init(cfg));
        Input::reset();
        Input::setMobile(true); // touch only unless a test turns the keyboard on
        Controles::Reiniciar();
        Controles::TamanoBotones = 1.0f;
        Controles::JugadorVivo = true;
        Controles::MostrarTomar = Controles::MostrarMira = Controles::MostrarVehiculo = false;
        Controles::ModoEnLinea = false;
        Controles::Sensibilidad = 1.0f;
    }
    void TearDown() override {
        App::shutdown();
        Input::reset();
        Controles::Reiniciar();
    }
    // One frame: the test's input, then the controls read it.
    template <class F> void frame(F&& input, bool jugando = true) {
        // beginFrame comes before the events, so that they count as new in the frame Actualizar is
        // about to read.
        Input::beginFrame();
        input();
        Controles::Actualizar(jugando);
    }
    // Lets a frame pass without new events; fingers and keys that are down stay down.
    void frame() {
        frame([] {});
    }
};

TEST_F(ControlesTest, LayoutOnAFullHdScreen) {
    Controles::Distribuir();
    EXPECT_FLOAT_EQ(Controles::RadioJoystick(), 140.0f);
    EXPECT_FLOAT_EQ(Controles::BDisparar.centro.x, 1630.0f);
    EXPECT_FLOAT_EQ(Controles::BDisparar.centro.y, 750.0f);
    EXPECT_EQ(Controles::BDisparar.texto, "DISPARAR");
    // The grenade button sits in the middle of the grenade counter.
    EXPECT_FLOAT_EQ(Controles::BGranada.centro.x, Controles::RGranada.x + Controles::RGranada.ancho / 2);
    EXPECT_FLOAT_EQ(Controles::RArmaOtra.x, Controles::RArmaActual.x + Controles::RArmaActual.ancho + 12.0f);
}

TEST_F(ControlesTest, ButtonSizeFactorGrowsOnlyTheScaledButtons) {
    Controles::TamanoBotones = 1.5f;
    Controles::Distribuir();
    // The fire button's radius is 105 at factor 1, so 1.5 gives 157.5, while the pause button
    // stays at 48.
    EXPECT_FLOAT_EQ(Controles::BDisparar.radio, 157.5f);
    EXPECT_FLOAT_EQ(Controles::BPausa.radio, 48.0f);
    // The touch area is 1.15 times the button's area, so the reach grows by the square root: about
    // 168.9 pixels, some 11 beyond the drawn edge.
    float alcance = std::sqrt(1.15f) * 157.5f;
    vec2 c = Controles::BDisparar.centro;
    EXPECT_TRUE(Controles::Dentro(Controles::BDisparar, c + vec2(alcance - 0.01f, 0.0f)));
    EXPECT_FALSE(Controles::Dentro(Controles::BDisparar, c + vec2(alcance + 0.5f, 0.0f)));
}

TEST_F(ControlesTest, ATouchThatStartsOnAButtonNeverBecomesTheStick) {
    Controles::Distribuir();
    vec2 salto = Controles::BSaltar.centro;
    frame([&] { Input::touchBegin(1, salto); });
    EXPECT_TRUE(Controles::Actual.Saltar);
    // The finger's role is set where it lands and kept until it lifts, so this slide neither moves
    // the player nor turns the view. Saltar is true just in the frame of the press.
    frame([&] { Input::touchMove(1, {200.0f, 800.0f}); }); // slides into the stick area
    EXPECT_FALSE(Controles::Actual.Saltar);
    EXPECT_FALSE(Controles::JoystickActivo);
    EXPECT_EQ(Controles::Actual.Mirar, vec2(0.0f));
}

TEST_F(ControlesTest, ASecondTouchOnTheLeftWhileTheStickIsHeldLooks) {
    // The stick has no fixed place: its centre is wherever the finger lands.
    frame([] { Input::touchBegin(1, {300.0f, 800.0f}); });
    EXPECT_TRUE(Controles::JoystickActivo);
    EXPECT_EQ(Controles::JoystickCentro, vec2(300.0f, 800.0f));
    frame([] { Input::touchBegin(2, {500.0f, 600.0f}); });
    frame([] { Input::touchMove(2, {510.0f, 590.0f}); });
    // 0.16 degrees per pixel at 1080 lines; dragging up looks up.
    EXPECT_NEAR(Controles::Actual.Mirar.x, 1.6f, 1e-4f);
    EXPECT_NEAR(Controles::Actual.Mirar.y, 1.6f, 1e-4f);
    EXPECT_TRUE(Controles::JoystickActivo);
}

TEST_F(ControlesTest, PushingTheStickFarForwardLatchesSprintUntilPulledBackOrLifted) {
    // Must equal RadioJoystick() on this screen, since the pushes below are fractions of it.
    const float R = 140.0f;
    vec2 c(300.0f, 800.0f);
    frame([&] { Input::touchBegin(1, c); });
    // The finger goes 182 pixels up, 42 more than the radius, so the centre follows from y = 800
    // to 758 and Mover stays at length 1.
    frame([&] { Input::touchMove(1, c + vec2(0.0f, -1.3f * R)); });
    EXPECT_TRUE(Controles::Actual.Correr);
    EXPECT_NEAR(Controles::Actual.Mover.y, 1.0f, 1e-4f);
    // The stick floats: the centre was dragged to one radius behind the finger.
    EXPECT_NEAR(Controles::JoystickCentro.y, c.y - 0.3f * R, 1e-3f);
    // Sprint starts and stops at different distances: 0.8 of the radius keeps it going, and 0.4
    // ends it. The gap stops it flickering when the finger wavers.
    frame([&] { Input::touchMove(1, Controles::JoystickCentro + vec2(0.0f, -0.8f * R)); });
    EXPECT_TRUE(Controles::Actual.Correr);
    frame([&] { Input::touchMove(1, Controles::JoystickCentro + vec2(0.0f, -0.4f * R)); });
    EXPECT_FALSE(Controles::Actual.Correr);
    // Latch again, then lift the finger.
    frame([&] { Input::touchMove(1, Controles::JoystickCentro + vec2(0.0f, -1.3f * R)); });
    EXPECT_TRUE(Controles::Actual.Correr);
    frame([&] { Input::touchEnd(1, Controles::JoystickCentro); });
    EXPECT_FALSE(Controles::Actual.Correr);
    frame([&] { Input::touchBegin(3, c); });
    // A push of 0.9 is enough to keep sprint but not to start it, so this shows that lifting the
    // finger cleared the latch.
    frame([&] { Input::touchMove(3, c + vec2(0.0f, -0.9f * R)); });
    EXPECT_FALSE(Controles::Actual.Correr);
}

TEST_F(ControlesTest, TheFireButtonFiresAndSteersAtEightyPercent) {
    Controles::Distribuir();
    vec2 f = Controles::BDisparar.centro;
    frame([&] { Input::touchBegin(4, f); });
    EXPECT_TRUE(Controles::Actual.DisparoPulsado);
    frame([&] { Input::touchMove(4, f + vec2(10.0f, 0.0f)); });
    EXPECT_TRUE(Controles::Actual.Disparando);
    EXPECT_FALSE(Controles::Actual.DisparoPulsado);
    // The drag turns the view by 10 * 0.16 * 0.8 = 1.28 degrees.
    EXPECT_NEAR(Controles::Actual.Mirar.x, 10.0f * 0.16f * 0.8f, 1e-4f);
    frame([&] { Input::touchEnd(4, f); });
    // Disparando is read one frame after the lift.
    frame();
    EXPECT_FALSE(Controles::Actual.Disparando);
}

TEST_F(ControlesTest, WhileDeadTheTakeButtonIsLiveAndAlsoSwitchesWeapon) {
    Controles::Distribuir();
    vec2 b = Controles::BArma.centro;
    frame([&] { Input::touchBegin(1, b); });
    EXPECT_FALSE(Controles::Actual.Tomar); // alive and nothing to take
    Controles::JugadorVivo = false;
    // A second finger is needed because the first still rests on the button, and the command comes
    // from a new touch.
    frame([&] { Input::touchBegin(2, b); });
    EXPECT_TRUE(Controles::Actual.Tomar);
    EXPECT_TRUE(Controles::Actual.CambiarArma);
}

TEST_F(ControlesTest, LeavingPlayFreesEveryFinger) {
    frame([] { Input::touchBegin(1, {300.0f, 800.0f}); });
    EXPECT_TRUE(Controles::JoystickActivo);
    // Outside play the roles are dropped although the finger is still down, so it must lift and
    // land again to steer.
    frame([] {}, false);
    EXPECT_FALSE(Controles::JoystickActivo);
    frame([] { Input::touchMove(1, {300.0f, 700.0f}); });
    EXPECT_FALSE(Controles::JoystickActivo); // the old finger has no role any more
    EXPECT_EQ(Controles::Actual.Mover, vec2(0.0f));
}

TEST_F(ControlesTest, KeyboardAndMouseOnDesktop) {
    Input::setMobile(false);
    frame([] {
        Input::pressKey(Key::W);
        Input::pressKey(Key::D);
    });
    // Two keys at once are scaled back to length 1, about 0.707 on each axis, so diagonal walking
    // is no faster.
    EXPECT_NEAR(Controles::Actual.Mover.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(Controles::Actual.Mover.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_FALSE(Controles::Actual.Correr);
    frame([] {
        Input::releaseKey(Key::D);
        // W is still held from the frame before, so shift finds the player moving forward.
        Input::pressKey(Key::LeftShift);
    });
    EXPECT_TRUE(Controles::Actual.Correr);

    // The first click locks the cursor; the next one fires.
    frame([] { Input::pressMouse(MouseButton::Left, {10, 10}); });
    EXPECT_FALSE(Controles::Actual.DisparoPulsado);
    EXPECT_TRUE(Input::cursorLocked());
    // Release and press arrive in one frame, and the press must still count as new.
    frame([] {
        Input::releaseMouse(MouseButton::Left, {10, 10});
        Input::pressMouse(MouseButton::Left, {10, 10});
        Input::moveMouse({20, 5}, {10, -5});
    });
    EXPECT_TRUE(Controles::Actual.DisparoPulsado);
    EXPECT_TRUE(Controles::Actual.Disparando);
    // The mouse turns 0.22 degrees per pixel, so (10, -5) gives 2.2 across and 1.1 up, as screen y
    // grows downwards.
    EXPECT_NEAR(Controles::Actual.Mirar.x, 10 * 0.22f, 1e-4f);
    EXPECT_NEAR(Controles::Actual.Mirar.y, 5 * 0.22f, 1e-4f);

    frame([] {
        Input::pressKey(Key::Q);
        Input::pressKey(Key::Escape);
    });
    // Q raises both commands in one frame, as the weapon button does for a dead player.
    EXPECT_TRUE(Controles::Actual.CambiarArma);
    EXPECT_TRUE(Controles::Actual.Tomar);
    EXPECT_TRUE(Controles::Actual.Pausa);
    EXPECT_FALSE(Input::cursorLocked());
}

// A tap that touches and lifts within one frame still presses the button, and leaves no finger held.
TEST_F(ControlesTest, AQuickTapWithinOneFrameStillPressesTheButton) {
    // The table below copies the button centres, so the layout must be worked out first.
    Controles::Distribuir();
    struct Case {
        vec2 donde;
        // Pointing at the Mando flag lets one loop check a different command for each button.
        bool Mando::*boton;
    };
    const Case cases[] = {
        {Controles::BSaltar.centro, &Mando::Saltar},
        {Controles::BDisparar.centro, &Mando::DisparoPulsado},
        {Controles::BRecargar.centro, &Mando::Recargar},
        {Controles::BPausa.centro, &Mando::Pausa},
    };
    int id = 10;
    for (const Case& c : cases) {
        frame([&] {
            Input::touchBegin(id, c.donde);
            Input::touchEnd(id, c.donde);
        });
        EXPECT_TRUE(Controles::Actual.*c.boton) << c.donde.x << "," << c.donde.y;
        // Released at once: the next frame fires nothing and steers nothing.
        frame();
        EXPECT_FALSE(Controles::Actual.Disparando);
        EXPECT_FALSE(Controles::Actual.*c.boton);
        // A fresh id makes the next tap a new finger.
        id++;
    }
    // A quick tap in the stick's area leaves no stick behind.
    frame([] {
        Input::touchBegin(20, {300.0f, 800.0f});
        Input::touchEnd(20, {300.0f, 800.0f});
    });
    frame();
    EXPECT_FALSE(Controles::JoystickActivo);
    EXPECT_EQ(Controles::Actual.Mover, vec2(0.0f));
}

} // namespace
