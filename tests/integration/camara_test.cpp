// The player's camera and first-person view, driven by scripted mouse and keys: look and its field-of-view
// scaling, aiming over open sights and through a scope, recoil and shake, the hands, the third-person camera
// against walls and the camera after death.
#include "jugador_fixture.h"

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "player/Avatares.h"

#include <cmath>

namespace {

Transform& CamaraDe(Jugador* j) {
    return j->Cam->transform();
}

// Mouse motion this frame, in pixels (y grows downward).
void Raton(vec2 d) {
    Input::moveMouse(vec2(960.0f, 540.0f), d);
}

TEST_F(JugadorPrueba, ElRatonGiraYElCabeceoSeQuedaEnOchentaGrados) {
    Fotogramas(1, [](int) { Raton(vec2(100.0f, 0.0f)); });
    // 100 px x 0.1 x 2.2 degrees at the normal field of view.
    EXPECT_NEAR(jugador->Yaw, 22.0f, 1e-3f);
    EXPECT_NEAR(math::eulerOf(jugador->transform().rotation()).y, 22.0f, 1e-2f);
    Fotogramas(1, [](int) { Raton(vec2(0.0f, -100.0f)); }); // mouse up looks up: pitch goes negative
    EXPECT_NEAR(jugador->Pitch, -22.0f, 1e-3f);
    Fotogramas(10, [](int) { Raton(vec2(0.0f, -1000.0f)); });
    EXPECT_FLOAT_EQ(jugador->Pitch, -80.0f);
    Fotogramas(10, [](int) { Raton(vec2(0.0f, 1000.0f)); });
    EXPECT_FLOAT_EQ(jugador->Pitch, 80.0f);
}

TEST_F(JugadorPrueba, ConLaMiraTelescopicaElCampoBajaA16LasManosSeVanYElGiroSeFrena) {
    jugador->Equipar(ArmaEnMano(DefArma::De(TipoArma::Francotirador)), ArmaEnMano(DefArma::De(TipoArma::Pistola)));
    Jugador::SensibilidadMira = 1.5f;
    Pulsar(Key::F);
    ASSERT_TRUE(jugador->Telescopica());
    Fotogramas(90);
    EXPECT_NEAR(jugador->FovActual(), 16.0f, 0.01f);
    EXPECT_FLOAT_EQ(jugador->Cam->fov, jugador->FovActual());
    EXPECT_FALSE(jugador->Manos()->activeSelf());
    float antes = jugador->Yaw;
    Fotogramas(1, [](int) { Raton(vec2(100.0f, 0.0f)); });
    EXPECT_NEAR(jugador->Yaw - antes, 22.0f * jugador->FovActual() / 72.0f * 1.5f, 1e-3f);
    Jugador::SensibilidadMira = 1.0f;

    // Off the scope the hands come back and the view widens again.
    Pulsar(Key::F);
    Fotogramas(90);
    EXPECT_TRUE(jugador->Manos()->activeSelf());
    EXPECT_NEAR(jugador->FovActual(), 72.0f, 0.01f);
}

TEST_F(JugadorPrueba, ApuntarConMirasAbiertasPoneLaLineaDeMiraEnElEjeDeLaCamara) {
    const DefArma& fusil = DefArma::De(TipoArma::Fusil);
    Pulsar(Key::F);
    Fotogramas(60);
    EXPECT_FLOAT_EQ(jugador->Apuntado(), 1.0f);
    EXPECT_NEAR(jugador->FovActual(), fusil.Acercar, 0.01f);
    vec3 m = jugador->Manos()->transform().localPosition();
    EXPECT_NEAR(m.x, -fusil.EnMano.x, 1e-4f);
    EXPECT_NEAR(m.y, -fusil.EnMano.y - fusil.Mira, 1e-4f);
    EXPECT_NEAR(m.z, -0.1f, 1e-4f);
    // So the sight line, Mira above the weapon's bore, runs down the camera axis.
    Object* arma = jugador->ArmaEnMano()->Modelo.get();
    vec3 boca = CamaraDe(jugador).inverseTransformPoint(arma->transform().find("fusil")->position());
    EXPECT_NEAR(boca.x, 0.0f, 1e-3f);
    EXPECT_NEAR(boca.y + fusil.Mira, 0.0f, 1e-3f);
    // Halfway back the blend eases in and out: at a = 0.5 the holder is halfway.
    Pulsar(Key::F);
    EXPECT_LT(jugador->Apuntado(), 1.0f);
    Fotogramas(30);
    EXPECT_FLOAT_EQ(jugador->Apuntado(), 0.0f);
    EXPECT_LT(glm::length(jugador->Manos()->transform().localPosition()), 0.02f);
}

TEST_F(JugadorPrueba, ElRetrocesoSeRecuperaA16GradosPorSegundoYElTemblorA3) {
    jugador->Patear(10.0f);
    EXPECT_FLOAT_EQ(jugador->PatadaActual(), 6.0f);
    Fotogramas(15); // 0.25 s
    EXPECT_NEAR(jugador->PatadaActual(), 2.0f, 1e-3f);
    // The kick lifts the view above the pitch.
    EXPECT_NEAR(math::deltaAngle(0.0f, math::eulerOf(CamaraDe(jugador).localRotation()).x), -2.0f, 1e-2f);
    Fotogramas(15);
    EXPECT_FLOAT_EQ(jugador->PatadaActual(), 0.0f);

    jugador->Temblar(0.9f);
    jugador->Temblar(0.3f); // a weaker shake does not lower a stronger one
    Fotogramas(6);
    EXPECT_NEAR(jugador->Temblor(), 0.6f, 1e-3f);
}

TEST_F(JugadorPrueba, LasManosSonCajasConLosColoresDelAvatarYSostienenLasDosArmas) {
    Transform& manos = jugador->Manos()->transform();
    Transform* fusil = manos.find("fusil");
    Transform* pistola = manos.find("pistola");
    ASSERT_NE(fusil, nullptr);
    ASSERT_NE(pistola, nullptr);
    EXPECT_TRUE(fusil->object().activeSelf());
    EXPECT_FALSE(pistola->object().activeSelf());
    for (const char* parte : {"ManoAtras", "BrazoAtras", "ManoDelante", "BrazoDelante"})
        EXPECT_NE(fusil->find(parte), nullptr) << parte;
    EXPECT_EQ(pistola->find("ManoDelante"), nullptr); // one hand on the pistol
    EXPECT_NE(pistola->find("BrazoAtras"), nullptr);

    // The arms wear the look the match controller holds.
    auto* guante = fusil->find("ManoAtras")->object().get<MeshRenderer>();
    auto* manga = fusil->find("BrazoAtras")->object().get<MeshRenderer>();
    EXPECT_EQ(guante->material()->color(), Avatares::Guante(juego->MiAvatar));
    EXPECT_EQ(manga->material()->color(), Avatares::Manga(juego->MiAvatar, juego->MiColor));
    EXPECT_EQ(guante->castShadows, ShadowMode::Off);
    EXPECT_EQ(guante->object().layer(), Jugador::CapaJugador);
    // The rear hand sits Agarre behind the weapon's hands position.
    const DefArma& d = DefArma::De(TipoArma::Fusil);
    EXPECT_EQ(fusil->find("ManoAtras")->localPosition(), vec3(d.EnMano.x, d.EnMano.y - 0.07f, d.EnMano.z - d.Agarre));
    EXPECT_EQ(fusil->find("fusil")->localPosition(), d.EnMano);

    // Switching brings the pistol up from below.
    Pulsar(Key::Q);
    EXPECT_EQ(jugador->ArmaActual, 1);
    EXPECT_TRUE(pistola->object().activeSelf());
    EXPECT_FALSE(fusil->object().activeSelf());
    EXPECT_LT(pistola->localPosition().y, -0.1f);
    Fotogramas(30);
    EXPECT_NEAR(pistola->localPosition().y, 0.0f, 1e-3f);

    // Another look worn shows on the next set of weapons.
    int avatar = jugador->Avatar;
    jugador->Vestir(2, juego->MiColor);
    jugador->Reiniciar(Pos(), 0.0f, true);
    Scene::flushDestroys();
    fusil = jugador->Manos()->transform().find("fusil");
    ASSERT_NE(fusil, nullptr);
    ASSERT_NE(fusil->find("BrazoAtras"), nullptr);
    auto* otra = fusil->find("BrazoAtras")->object().get<MeshRenderer>();
    EXPECT_EQ(otra->material()->color(), Avatares::Manga(2, juego->MiColor));
    jugador->Vestir(avatar, juego->MiColor);
}

TEST_F(JugadorPrueba, AndarBalanceaLasManosYQuietoNo) {
    Fotogramas(30);
    EXPECT_LT(glm::length(jugador->Manos()->transform().localPosition()), 1e-5f);
    float bajo = 0.0f;
    Mantener({Key::W}, 1.0f, [&](int) { bajo = std::min(bajo, jugador->Manos()->transform().localPosition().y); });
    EXPECT_NEAR(bajo, -0.012f, 0.002f);
}

// --- Camera modes ---

TEST_F(JugadorPrueba, ElBotonDeCamaraRecorreLosTresModosYLosGuarda) {
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Primera);
    Pulsar(Key::T);
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Tercera);
    EXPECT_EQ(Jugador::NombresCamara[static_cast<size_t>(Jugador::ModoCamara)], "TPP");
    Pulsar(Key::T);
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Lejana);
    // A restart reads it back.
    Settings::open(Settings::store().path());
    Jugador::ModoCamara = Jugador::Camara::Primera;
    Jugador::CargarCamara();
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Lejana);
    Pulsar(Key::T);
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Primera);
    Settings::setInt("camara", 7);
    Jugador::CargarCamara();
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Lejana);
    Settings::setInt("camara", -4);
    Jugador::CargarCamara();
    EXPECT_EQ(Jugador::ModoCamara, Jugador::Camara::Primera);
}

// The third-person pivot: over the right shoulder at eye height.
vec3 Pivote(Jugador* j, float lado) {
    return j->transform().position() + vec3(0.0f, j->AltoCam() + 0.12f, 0.0f) + j->transform().right() * lado;
}

TEST_F(JugadorPrueba, LaTerceraPersonaSeMeteDeGolpeTrasUnMuroYSaleSuave) {
    Jugador::ModoCamara = Jugador::Camara::Tercera;
    Fotogramas(60);
    ASSERT_TRUE(jugador->TerceraActiva());
    EXPECT_FALSE(jugador->Manos()->activeSelf());
    float lejos = glm::distance(CamaraDe(jugador).position(), Pivote(jugador, 0.5f));
    EXPECT_NEAR(lejos, std::sqrt(0.1f * 0.1f + 2.4f * 2.4f), 0.01f);
    EXPECT_LT(CamaraDe(jugador).position().z, Pos().z - 2.0f); // behind, looking along +z

    // A wall 1.2 m behind the player: the camera is in front of it on the very next frame.
    Object& muro = Obstaculo(Pos() + vec3(0.0f, 1.5f, -1.2f), vec3(6.0f, 3.0f, 0.2f));
    Fotogramas(1);
    float cerca = glm::distance(CamaraDe(jugador).position(), Pivote(jugador, 0.5f));
    EXPECT_LT(cerca, 1.1f);
    EXPECT_GT(CamaraDe(jugador).position().z, Pos().z - 1.1f);

    // Gone again, the camera eases back out.
    Scene::destroy(muro);
    Fotogramas(1);
    float luego = glm::distance(CamaraDe(jugador).position(), Pivote(jugador, 0.5f));
    EXPECT_GT(luego, cerca);
    EXPECT_LT(luego, lejos - 0.5f);
    Fotogramas(60);
    EXPECT_NEAR(glm::distance(CamaraDe(jugador).position(), Pivote(jugador, 0.5f)), lejos, 0.01f);
}

TEST_F(JugadorPrueba, LaTerceraPersonaNuncaSeAcercaMasDeTreintaCentimetros) {
    Jugador::ModoCamara = Jugador::Camara::Lejana;
    Fotogramas(30);
    vec3 pivote = Pivote(jugador, 0.35f);
    Obstaculo(pivote + vec3(0.0f, 0.0f, -0.3f), vec3(6.0f, 6.0f, 0.1f));
    Fotogramas(1);
    // The wall also nudged the player forward; the camera keeps 0.3 m from where the pivot is now.
    EXPECT_NEAR(glm::distance(CamaraDe(jugador).position(), Pivote(jugador, 0.35f)), 0.3f, 0.01f);
}

TEST_F(JugadorPrueba, ApuntarEnTerceraPersonaVuelveALaPrimera) {
    Jugador::ModoCamara = Jugador::Camara::Tercera;
    Fotogramas(30);
    Pulsar(Key::F);
    EXPECT_FALSE(jugador->TerceraActiva());
    EXPECT_TRUE(jugador->Manos()->activeSelf());
    EXPECT_EQ(CamaraDe(jugador).localPosition(), vec3(0.0f, jugador->AltoCam(), 0.0f));
}

// --- Death ---

TEST_F(JugadorPrueba, MuertoLaCamaraRodeaElCuerpoYReaparecerLaDevuelveALosOjos) {
    jugador->Vida = 0.0f;
    Fotogramas(1);
    EXPECT_NEAR(jugador->MuerteEn, Time::now(), 1e-4f);
    EXPECT_FALSE(jugador->Manos()->activeSelf());
    EXPECT_FALSE(jugador->Fogonazo()->activeSelf());
    Fotogramas(240);
    // After 4 s the orbit target has turned 56 degrees about the body; the camera is nearly there.
    float t = Time::now() - jugador->MuerteEn;
    vec3 objetivo = math::angleAxis(t * 14.0f, math::kUp) * vec3(0.0f, 2.3f, -3.4f);
    // It trails the moving target by about its speed over the easing rate: 0.83 / 2.5 m.
    EXPECT_LT(glm::distance(CamaraDe(jugador).localPosition(), objetivo), 0.4f);
    vec3 mira = CamaraDe(jugador).forward();
    vec3 haciaCuerpo = glm::normalize(Pos() + vec3(0.0f, 0.4f, 0.0f) - CamaraDe(jugador).position());
    EXPECT_GT(glm::dot(mira, haciaCuerpo), 0.99f);

    jugador->Reiniciar(vec3(0.0f, Suelo, 0.0f), 180.0f, true);
    EXPECT_TRUE(jugador->Vivo());
    EXPECT_EQ(CamaraDe(jugador).localPosition(), vec3(0.0f, 1.62f, 0.0f));
    EXPECT_FLOAT_EQ(jugador->Yaw, 180.0f);
    Fotogramas(1);
    EXPECT_TRUE(jugador->Manos()->activeSelf());
}

} // namespace
