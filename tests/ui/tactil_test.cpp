// The touch controls' drawing, headless: drawn only on a touch screen, on the very circles the controls
// hit-test, with the buttons each situation offers and the stick.
#include "PartidaPrueba.h"
#include "services/Voz.h"
#include "ui/Iconos.h"

namespace {

using Tactil = PartidaPrueba;

// The round button's disc: a dot of its radius at its centre.
bool Dibujado(const std::vector<Gui::DrawRecord>& discos, const Controles::Boton& b) {
    for (const auto& r : discos)
        if (PartidaPrueba::Cerca(r.rect.center(), b.centro, 0.01f) && std::abs(r.rect.width - 2.0f * b.radio) < 0.01f)
            return true;
    return false;
}

TEST_F(Tactil, ADesktopWithoutTouchesDrawsNoButtonsButTheOverlay) {
    Solo();
    Pase();
    EXPECT_EQ(Texto("II"), nullptr);
    EXPECT_FALSE(Dibujado(De(Textura("disco")), Controles::BDisparar));
    EXPECT_NE(Texto(Yo().ArmaEnMano()->Def->Nombre), nullptr) << "the weapon bar stays";
    // One touch makes it a touch screen for the rest of the run.
    Pase([] { Input::touchBegin(7, {300.0f, 300.0f}); });
    Pase([] { Input::touchEnd(7, {300.0f, 300.0f}); });
    Pase();
    EXPECT_NE(Texto("II"), nullptr);
    EXPECT_TRUE(Dibujado(De(Textura("disco")), Controles::BDisparar));
}

TEST_F(Tactil, OnFootEveryButtonIsDrawnWhereItIsHit) {
    Input::setMobile(true);
    Solo();
    Controles::MostrarTomar = true;
    Controles::MostrarMira = true;
    Controles::MostrarVehiculo = false;
    Yo().Agachado = true;
    Pase();
    auto discos = De(Textura("disco"));
    for (const Controles::Boton* b :
         {&Controles::BPausa, &Controles::BDisparar, &Controles::BIzq, &Controles::BSaltar, &Controles::BAgachar,
          &Controles::BGolpe, &Controles::BRecargar, &Controles::BArma, &Controles::BMira, &Controles::BCamara})
        EXPECT_TRUE(Dibujado(discos, *b)) << b->texto;
    EXPECT_FALSE(Dibujado(discos, Controles::BTabla)) << "offline there is no scoreboard button";
    EXPECT_FALSE(Dibujado(discos, Controles::BVehiculo));
    EXPECT_NE(Texto("TOMAR"), nullptr);
    EXPECT_NE(Texto(Jugador::NombresCamara[static_cast<size_t>(Jugador::ModoCamara)]), nullptr);
    // Lit buttons: crouching, and the take button always.
    const vec4 encendido(HUD::Ambar.x, HUD::Ambar.y, HUD::Ambar.z, 0.45f);
    for (const auto& r : discos) {
        bool lit = Cerca(r.color, encendido);
        if (Cerca(r.rect.center(), Controles::BAgachar.centro, 0.01f) ||
            Cerca(r.rect.center(), Controles::BArma.centro, 0.01f)) {
            EXPECT_TRUE(lit);
        }
        if (Cerca(r.rect.center(), Controles::BDisparar.centro, 0.01f)) {
            EXPECT_FALSE(lit);
            EXPECT_TRUE(Cerca(r.color, {0.02f, 0.05f, 0.08f, 0.5f})) << "the main button is darker";
        }
    }
    // The stick's hint ring while no thumb holds it, then the stick and its knob under the finger.
    const float R = Controles::RadioJoystick();
    bool pista = false;
    for (const auto& r : De(Textura("aro")))
        pista |=
            Cerca(r.rect.center(), {0.16f * 1920.0f, 0.7f * 1080.0f}, 0.01f) && std::abs(r.rect.width - 2 * R) < 0.01f;
    EXPECT_TRUE(pista);
    Controles::JoystickActivo = true;
    Controles::JoystickCentro = {300.0f, 700.0f};
    Controles::JoystickPunta = {340.0f, 650.0f};
    Pase();
    Controles::Boton palo{Controles::JoystickCentro, R, ""}, pomo{Controles::JoystickPunta, 55.0f, ""};
    EXPECT_TRUE(Dibujado(De(Textura("disco")), palo));
    EXPECT_TRUE(Dibujado(De(Textura("disco")), pomo));
    Controles::JoystickActivo = false;
}

TEST_F(Tactil, OnlineTheScoreboardButtonStaysAndTheTalkButtonNeedsAMicrophone) {
    Input::setMobile(true);
    EnLinea(Juego::Modo::Todos);
    Voz::Microfono = false;
    Pase();
    EXPECT_NE(Texto("TABLA"), nullptr);
    EXPECT_TRUE(De(Iconos::Microfono.get()).empty());
    Voz::Microfono = true;
    Pase();
    EXPECT_EQ(De(Iconos::Microfono.get()).size(), 1u);
    auto encendido = [&] {
        for (const auto& r : De(Textura("disco")))
            if (Cerca(r.rect.center(), Controles::BHablar.centro, 0.01f) &&
                std::abs(r.rect.width - 2.0f * Controles::BHablar.radio) < 0.01f)
                return Cerca(r.color, {1.0f, 0.78f, 0.3f, 0.45f});
        return false;
    };
    auto brillo = [&] {
        for (const auto& r : De(Textura("disco")))
            if (std::abs(r.rect.width - 2.6f * Controles::BHablar.radio) < 0.01f &&
                Cerca(r.color, {0.3f, 1.0f, 0.45f, 0.35f}))
                return true;
        return false;
    };
    EXPECT_FALSE(encendido());
    EXPECT_FALSE(brillo());
    // While talking the button is lit, with a green glow round it.
    Voz::Hablando = true;
    Pase();
    EXPECT_TRUE(encendido());
    EXPECT_TRUE(brillo());
    Voz::Hablando = false;

    // Dead outside battle royale: only pause, the scoreboard and talk remain.
    Yo().Vida = 0.0f;
    Pase();
    auto discos = De(Textura("disco"));
    EXPECT_TRUE(Dibujado(discos, Controles::BPausa));
    EXPECT_TRUE(Dibujado(discos, Controles::BTabla));
    EXPECT_TRUE(Dibujado(discos, Controles::BHablar));
    EXPECT_FALSE(Dibujado(discos, Controles::BDisparar));
    EXPECT_TRUE(De(Iconos::Bala.get()).empty());
    EXPECT_EQ(Texto("VER OTRO"), nullptr);
    Voz::Microfono = false;
}

TEST_F(Tactil, InBattleRoyaleTheDeadSwitchTheWatchedPlayer) {
    Input::setMobile(true);
    EnLinea(Juego::Modo::Batalla);
    Yo().Vida = 0.0f;
    Pase();
    const Gui::DrawRecord* ver = Texto("VER OTRO");
    ASSERT_NE(ver, nullptr);
    EXPECT_TRUE(Dibujado(De(Textura("disco")), Controles::BArma));
}

TEST_F(Tactil, TheSettingShowsTheButtonsOnAnyDevice) {
    Solo();
    Settings::setInt("tactil", 1);
    Pase();
    EXPECT_NE(Texto("II"), nullptr);
}

} // namespace
