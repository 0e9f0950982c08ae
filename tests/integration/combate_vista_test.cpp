// Pictures of combat as the player sees it, rendered under a real GL context: a rifle shot (tracer, muzzle
// flash, casing), a grenade's explosion, and every weapon in first person with every camouflage. The PNGs
// land in the test output folder for a person to look at; the checks only make sure each effect and each
// paint job changed the pixels where it should.
#include "vista_fixture.h"

#include "player/BlancoPrueba.h"
#include "player/ModelosArma.h"

#include <gtest/gtest.h>

namespace {

using vista::Diferencia;

constexpr int kAncho = 960, kAlto = 540;

class CombateVista : public vista::VistaPrueba {
protected:
    CombateVista() : VistaPrueba("combate", kAncho, kAlto) {}
};

TEST_F(CombateVista, UnDisparoUnaExplosionYCadaArmaConCadaCamuflaje) {
    // A target ahead, so the shot ends on something and throws sparks.
    vec3 p = jugador->transform().position();
    BlancoPrueba::Crear(mundo->Suelo(p.x, p.z - 9.0f), 0.0f, 1e6f);
    jugador->Pitch = 4.0f;
    Fotogramas(40);
    image::Pixels quieto = Foto("quieto");
    ASSERT_TRUE(quieto.valid());

    // 1. A rifle shot, two frames on: the tracer, the flash at the muzzle and the casing leaving the port.
    Fotogramas(1, [](int) { Input::pressMouse(MouseButton::Left, vec2(480.0f, 270.0f)); });
    Fotogramas(1, [](int) { Input::releaseMouse(MouseButton::Left, vec2(480.0f, 270.0f)); });
    image::Pixels disparo = Foto("disparo");
    // The flash and the tracer brighten the middle and lower right of the picture.
    EXPECT_GT(Diferencia(disparo, quieto, kAncho / 2, kAlto / 3, kAncho, kAlto), 1.0f);
    Fotogramas(60);

    // 2. A grenade thrown a few metres ahead onto the open meadow, its blast 0.15 s old.
    jugador->Yaw = 250.0f;
    jugador->Pitch = 25.0f;
    Fotogramas(30);
    image::Pixels antes = Foto("antes-explosion");
    Pulsar(Key::G);
    jugador->Pitch = 10.0f;
    Fotogramas(146);
    image::Pixels explosion = Foto("explosion");
    EXPECT_GT(Diferencia(explosion, antes, 0, 0, kAncho, kAlto), 3.0f);
    Fotogramas(120);

    // 3. Every weapon in first person with every camouflage.
    jugador->Pitch = 0.0f;
    for (const DefArma& def : DefArma::Todas()) {
        image::Pixels estandar, anterior;
        for (int k = 0; k < ModelosArma::Camuflajes; k++) {
            Settings::setInt("camuflaje", k);
            jugador->Equipar(ArmaEnMano(def), std::nullopt);
            Fotogramas(30);
            image::Pixels foto = Foto("arma-" + def.Modelo + "-" + std::to_string(k));
            if (k == 0) estandar = foto;
            // The weapon sits in the lower right (the pistol is small there); only the bat keeps its wood,
            // so its pictures change no more than the grass swaying between two of them.
            if (k > 0) {
                if (def.Tipo == TipoArma::Bate)
                    EXPECT_LT(Diferencia(foto, anterior, kAncho / 2, kAlto / 2, kAncho, kAlto), 0.3f) << k;
                else
                    EXPECT_GT(Diferencia(foto, estandar, kAncho / 2, kAlto / 2, kAncho, kAlto), 0.45f)
                        << def.Modelo << " " << k;
            }
            anterior = foto;
        }
    }
}

} // namespace
