// Pictures of the walk through the valley as the player sees it, rendered under a real GL context: first
// person standing, walking, aiming and prone, the scope, the pistol, both third-person cameras and the death
// orbit. The PNGs land in the test output folder for a person to look at.
#include "vista_fixture.h"

#include <gtest/gtest.h>

namespace {

using vista::Diferencia;

class VistaJugadorPrueba : public vista::VistaPrueba {
protected:
    VistaJugadorPrueba() : VistaPrueba("jugador", 1280, 720) {}
};

TEST_F(VistaJugadorPrueba, UnPaseoPorElValleVistoPorElJugador) {
    image::Pixels conManos = Foto("fpp");
    ASSERT_TRUE(conManos.valid());
    EXPECT_EQ(conManos.width, 1280);
    jugador->Armado(false);
    image::Pixels sinManos = Foto("fpp-sin-manos");
    jugador->Armado(true);
    // The rifle and the arms fill the lower right of the picture.
    EXPECT_GT(Diferencia(conManos, sinManos, 700, 420, 1280, 720), 10.0f);
    EXPECT_LT(Diferencia(conManos, sinManos, 0, 0, 400, 300), 1.0f);

    // Walking forward a little, the view turned toward the river, mid-step.
    Fotogramas(90, [](int i) {
        if (i == 0) Input::pressKey(Key::W);
        Input::moveMouse(vec2(640.0f, 360.0f), vec2(i < 30 ? 4.0f : 0.0f, 0.0f));
    });
    Foto("fpp-andando");
    Fotogramas(1, [](int) { Input::releaseKey(Key::W); });

    Pulsar(Key::F);
    Fotogramas(40);
    image::Pixels apuntando = Foto("fpp-apuntando");
    // Aiming moves the rifle to the middle of the screen.
    EXPECT_GT(Diferencia(apuntando, conManos, 500, 400, 780, 720), 5.0f);
    Pulsar(Key::F);

    Pulsar(Key::Q);
    Fotogramas(30);
    Foto("fpp-pistola");
    Pulsar(Key::Q);

    Pulsar(Key::C);
    Fotogramas(4);
    Pulsar(Key::C);
    Fotogramas(40);
    Foto("tendido");
    Pulsar(Key::Space);
    Pulsar(Key::Space);
    Fotogramas(40);

    Pulsar(Key::T);
    Fotogramas(60);
    Foto("tpp");
    Pulsar(Key::T);
    Fotogramas(60);
    Foto("tpp-lejana");
    Pulsar(Key::T);

    jugador->Equipar(ArmaEnMano(DefArma::De(TipoArma::Francotirador)), ArmaEnMano(DefArma::De(TipoArma::Cohete)));
    Fotogramas(20);
    Foto("fpp-francotirador");
    Pulsar(Key::F);
    Fotogramas(60);
    Foto("mira-telescopica");
    Pulsar(Key::F);
    Pulsar(Key::Q);
    Fotogramas(30);
    Foto("fpp-cohete");

    jugador->Vida = 0.0f;
    Fotogramas(150);
    Foto("muerte");
}

} // namespace
