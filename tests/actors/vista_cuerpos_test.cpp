// Pictures of every body the pack ships, posed by Personaje in each state it shows (standing, walking,
// sprinting, crouched, prone, rolling, jumping, falling, under a parachute, driving, dead from the front and
// from behind), a soldier holding each weapon, and bodies on a steep slope. Written to the test output for
// a person to judge; checked here for the plain facts: every body is drawn where it stands, nothing is
// magenta, a held weapon sits in the hands and a walking body's feet touch the ground.
#include "cuerpos_fixture.h"

#include "actors/Personaje.h"
#include "actors/Vitrina.h"
#include "platform/anim/Animator.h"
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "platform/util/Image.h"
#include "player/Avatares.h"
#include "reglas/DefArma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

const char* const kCuerpos[] = {"swat",     "ch15",           "ch35",       "ch05",
                                "espectro", "alien_parasito", "alien_ch44", "alien_mutante"};

struct Pose {
    const char* nombre;
    std::function<void(Personaje&, float dt)> mover;
    float segundos = 1.2f;
};

float magenta(const image::Pixels& p) {
    int n = 0;
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        if (p.rgba[i] > 200 && p.rgba[i + 1] < 70 && p.rgba[i + 2] > 200) n++;
    return static_cast<float>(n) / static_cast<float>(p.width * p.height);
}

// How much the pixels around a screen point differ from the flat background colour.
float diferencia(const image::Pixels& p, vec3 pantalla, vec3 fondo) {
    int cx = static_cast<int>(pantalla.x), cy = p.height - 1 - static_cast<int>(pantalla.y);
    float mejor = 0.0f;
    for (int y = cy - 6; y <= cy + 6; y++)
        for (int x = cx - 6; x <= cx + 6; x++) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
            const uint8_t* c = &p.rgba[static_cast<size_t>((y * p.width + x) * 4)];
            mejor = std::max(mejor, glm::length(vec3(c[0], c[1], c[2]) - fondo));
        }
    return mejor;
}

class VistaCuerpos : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
        ValleDePrueba();
        AppConfig cfg;
        cfg.title = "Cuerpos";
        cfg.width = 1280;
        cfg.height = 560;
        cfg.fixedStep = true;
        cfg.vsync = false;
        ASSERT_TRUE(App::init(cfg));
        std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
        if (!Render::installed()) Render::install();
        ValleDePrueba().Construir(Bioma::Valle());
        cam = Camera::main();
        if (!cam) cam = &Scene::create("CamaraCuerpos").add<Camera>();
        cam->isMain = true;
        cam->fov = 40.0f;
        cam->nearPlane = 0.1f;
        cam->farPlane = 2000.0f;
    }
    void TearDown() override {
        if (!std::getenv("DISPLAY")) return;
        for (Object* o : escenario)
            if (o) Scene::destroy(*o);
        Scene::flushDestroys();
        App::shutdown();
    }

    // A row of bodies on a flat stand high above the valley, seen from the front and a little above.
    std::vector<Personaje*> fila(const std::vector<std::string>& cuerpos, vec3 origen, float paso = 1.6f) {
        std::vector<Personaje*> out;
        for (size_t i = 0; i < cuerpos.size(); ++i) {
            Object& o = Scene::create("Soporte");
            o.transform().setPosition(origen +
                                      vec3(paso * (static_cast<float>(i) - 0.5f * (cuerpos.size() - 1)), 0, 0));
            // Turned to show the front three quarters to the camera.
            o.transform().setRotation(math::angleAxis(155.0f, math::kUp));
            escenario.push_back(&o);
            vec4 color = vec4(0.8f, 0.2f, 0.15f, 1.0f);
            bool alien = cuerpos[i].rfind("alien_", 0) == 0;
            Personaje& p = Personaje::Crear(&o.transform(), cuerpos[i], alien ? vec4(1.0f) : color, 0, false, !alien);
            p.PonerArma(alien && cuerpos[i] == "alien_parasito" ? 1 : 0);
            out.push_back(&p);
        }
        return out;
    }

    void mirar(vec3 centro, float distancia, float alto = 1.0f) {
        cam->transform().setPositionAndRotation(centro + vec3(0, alto + 0.5f, -distancia),
                                                math::lookRotation(vec3(0, -0.5f + 0.4f, distancia)));
    }

    std::string salida(const std::string& nombre) {
        return std::string(TARVOK_TEST_OUTPUT) + "/cuerpos-" + nombre + ".png";
    }
    // The frame drawn again and read back before the window swaps it away.
    bool foto(const std::string& nombre) {
        Render::renderFrame();
        return App::capture(salida(nombre));
    }

    Camera* cam = nullptr;
    std::vector<Object*> escenario;
};

TEST_F(VistaCuerpos, CadaCuerpoEnCadaEstado) {
    vec3 origen(0.0f, 400.0f, 0.0f); // far above the ground: the bodies stand on nothing but are all in view
    std::vector<std::string> nombres(std::begin(kCuerpos), std::end(kCuerpos));
    auto cuerpos = fila(nombres, origen);
    mirar(origen, 9.0f);
    const std::vector<Pose> poses = {
        {"quieto", [](Personaje& p, float dt) { p.Mover(vec3(0), false, 0, false, false, dt); }},
        {"andar", [](Personaje& p, float dt) { p.Mover(p.transform().forward() * 1.8f, false, 0, false, false, dt); }},
        {"correr", [](Personaje& p, float dt) { p.Mover(p.transform().forward() * 6.9f, false, 0, false, false, dt); }},
        {"lado", [](Personaje& p, float dt) { p.Mover(p.transform().right() * 3.0f, false, 0, false, false, dt); }},
        {"agachado",
         [](Personaje& p, float dt) { p.Mover(p.transform().forward() * 1.9f, true, 0, false, false, dt); }},
        {"tendido",
         [](Personaje& p, float dt) {
             p.Tendido = true;
             p.Mover(p.transform().forward() * 0.8f, true, 0, false, false, dt);
         }},
        {"rodar",
         [](Personaje& p, float dt) {
             p.Rodando = true;
             p.Mover(p.transform().forward() * 6.0f, false, 0, false, false, dt);
         },
         0.45f},
        {"saltar", [](Personaje& p, float dt) { p.Mover(p.transform().forward() * 3.0f, false, 0, true, false, dt); },
         0.5f},
        {"caida_libre",
         [](Personaje& p, float dt) {
             p.CaidaLibre = true;
             p.Mover(vec3(0, -40, 0), false, 0, true, false, dt);
         }},
        {"paracaidas",
         [](Personaje& p, float dt) {
             p.ConParacaidas = true;
             p.Mover(vec3(0, -5, 2), false, 0, true, false, dt);
         }},
        {"manejar",
         [](Personaje& p, float dt) {
             p.Manejando = true;
             p.Mover(vec3(0), false, 0, false, false, dt);
         }},
        {"muerte_frente",
         [](Personaje& p, float dt) {
             p.MorirDesde(p.transform().position() + p.transform().forward() * 5.0f);
             p.Mover(vec3(0), false, 0, false, true, dt);
         },
         1.6f},
        {"muerte_atras",
         [](Personaje& p, float dt) {
             p.MorirDesde(p.transform().position() - p.transform().forward() * 5.0f);
             p.Mover(vec3(0), false, 0, false, true, dt);
         },
         1.6f},
    };
    for (const Pose& pose : poses) {
        for (Personaje* p : cuerpos) {
            p->Tendido = p->Rodando = p->Manejando = false;
            p->Mover(vec3(0), false, 0, false, false, 0.0f);
            p->Visible(true);
        }
        // Two pictures per pose: early in the motion and when it has settled.
        int fotogramas = static_cast<int>(pose.segundos / (1.0f / 60.0f));
        for (int f = 0; f < fotogramas; ++f) {
            for (Personaje* p : cuerpos) pose.mover(*p, 1.0f / 60.0f);
            App::frame();
            if (f == fotogramas / 2) {
                ASSERT_TRUE(foto(std::string(pose.nombre) + "-a"));
            }
        }
        std::string png = salida(pose.nombre);
        ASSERT_TRUE(foto(pose.nombre));
        image::Pixels img = image::loadFile(png);
        ASSERT_TRUE(img.valid());
        EXPECT_LT(magenta(img), 0.0005f) << pose.nombre;
        // Every body is drawn over its stand (the sky behind them is one flat colour at the corner).
        const uint8_t* c = &img.rgba[0];
        vec3 fondo(c[0], c[1], c[2]);
        for (size_t i = 0; i < cuerpos.size(); ++i) {
            std::string n = pose.nombre;
            bool tumbado = n.rfind("muerte", 0) == 0 || n == "tendido";
            vec3 centro = cuerpos[i]->Hueso(static_cast<int>(tumbado ? HumanBone::Hips : HumanBone::Chest))->position();
            EXPECT_GT(diferencia(img, cam->worldToScreenPoint(centro), fondo), 25.0f)
                << pose.nombre << " " << nombres[i];
        }
    }
}

TEST_F(VistaCuerpos, UnSoldadoConCadaArmaEnLasDosManos) {
    vec3 origen(0.0f, 400.0f, 0.0f);
    const int armas[] = {0, 1, 2, 3, 7, 10, 11, 12};
    std::vector<std::string> nombres(8, "swat");
    auto cuerpos = fila(nombres, origen, 1.4f);
    for (size_t i = 0; i < cuerpos.size(); ++i) {
        cuerpos[i]->object().transform().parent()->setRotation(math::angleAxis(-60.0f, math::kUp));
        cuerpos[i]->PonerArma(armas[i]);
        EXPECT_EQ(cuerpos[i]->ArmaTipo(), armas[i]);
    }
    mirar(origen, 8.0f);
    for (int f = 0; f < 60; ++f) {
        for (Personaje* p : cuerpos) {
            p->Disparo(); // aiming, not relaxed
            p->Mover(vec3(0), false, 0, false, false, 1.0f / 60.0f);
        }
        App::frame();
    }
    ASSERT_TRUE(foto("armas"));
    // The trigger hand sits at the weapon's grip, and the support hand near the weapon (the pistol's and the
    // long guns' rest alike).
    for (size_t i = 0; i < cuerpos.size(); ++i) {
        Transform* arma = cuerpos[i]->Arma();
        ASSERT_NE(arma, nullptr);
        const DefArma& def = DefArma::De(armas[i]);
        vec3 agarre = arma->position() - def.Agarre * arma->forward();
        vec3 mano = cuerpos[i]->Hueso(static_cast<int>(HumanBone::RightHand))->position();
        EXPECT_LT(glm::length(mano - agarre), 0.06f) << "weapon " << armas[i];
        vec3 izq = cuerpos[i]->Hueso(static_cast<int>(HumanBone::LeftHand))->position();
        EXPECT_LT(glm::length(izq - (arma->position() - def.Delante * arma->forward())), 0.2f) << "weapon " << armas[i];
    }
}

TEST_F(VistaCuerpos, LosPiesSeApoyanEnUnaLadera) {
    Mundo& m = ValleDePrueba();
    // The ground nearest 25 degrees near the valley's middle, and its downhill direction.
    vec3 mejor(0.0f), abajo(1.0f, 0.0f, 0.0f);
    float pendiente = 0.0f;
    for (float x = -150.0f; x <= 150.0f; x += 3.0f)
        for (float z = -150.0f; z <= 150.0f; z += 3.0f) {
            if (m.EnAgua(m.Suelo(x, z))) continue;
            float dx = m.Altura(x + 1, z) - m.Altura(x - 1, z), dz = m.Altura(x, z + 1) - m.Altura(x, z - 1);
            float g = std::atan(glm::length(vec2(dx, dz)) / 2.0f) * math::kRad2Deg;
            if (std::abs(g - 25.0f) < std::abs(pendiente - 25.0f)) {
                pendiente = g;
                mejor = m.Suelo(x, z);
                abajo = -glm::normalize(vec3(dx, 0.0f, dz));
            }
        }
    ASSERT_NEAR(pendiente, 25.0f, 3.0f);
    // Three bodies along the contour: one across the slope (a foot uphill, a foot downhill), one facing
    // uphill and one walking across it.
    vec3 lado = glm::cross(math::kUp, abajo);
    std::vector<std::string> nombres = {"swat", "ch05", "alien_ch44"};
    auto cuerpos = fila(nombres, mejor, 1.2f);
    const quat giros[3] = {math::lookRotation(lado), math::lookRotation(-abajo), math::lookRotation(-lado)};
    for (size_t i = 0; i < cuerpos.size(); ++i) {
        Transform* t = cuerpos[i]->object().transform().parent();
        vec3 p = mejor + lado * (1.2f * (static_cast<float>(i) - 1.0f));
        t->setPositionAndRotation(m.Suelo(p.x, p.z), giros[i]);
    }
    // Seen from below and to one side, so that the slope shows under the feet.
    vec3 ojo = mejor + abajo * 3.6f + lado * 2.6f + vec3(0.0f, 0.5f, 0.0f);
    cam->transform().setPositionAndRotation(ojo, math::lookRotation(mejor + vec3(0.0f, 0.7f, 0.0f) - ojo));
    auto mover = [&](int i, float dt) {
        vec3 vel = i == 2 ? cuerpos[i]->transform().forward() * 1.8f : vec3(0.0f);
        cuerpos[i]->Mover(vel, false, 0, false, false, dt);
    };
    for (int f = 0; f < 60; ++f) {
        for (int i = 0; i < 3; ++i) mover(i, 1.0f / 60.0f);
        App::frame();
    }
    ASSERT_TRUE(foto("ladera"));
    // The same body standing on flat ground high above: how far its ankles are from the floor there.
    Object& plano = Scene::create("Soporte");
    escenario.push_back(&plano);
    plano.transform().setPosition(vec3(0.0f, 400.0f, 0.0f));
    Personaje& llano = Personaje::Crear(&plano.transform(), "swat", vec4(1.0f), 0, false, true);
    for (int f = 0; f < 30; ++f) {
        llano.Mover(vec3(0), false, 0, false, false, 1.0f / 60.0f);
        App::frame();
    }
    float tobillo = llano.Hueso(static_cast<int>(HumanBone::LeftFoot))->position().y - 400.0f;
    // A foot's up axis in its body's frame.
    auto planta = [](Personaje& p, HumanBone b) {
        return glm::inverse(p.transform().rotation()) * p.Hueso(static_cast<int>(b))->up();
    };
    // Standing across or up the slope, each ankle is as high above its own ground as on the flat (no
    // floating heel, no foot sunk in the hill), and the soles lean with the slope.
    for (int i = 0; i < 2; ++i) {
        for (HumanBone b : {HumanBone::LeftFoot, HumanBone::RightFoot}) {
            Transform* pie = cuerpos[i]->Hueso(static_cast<int>(b));
            float sobre = pie->position().y - m.Altura(pie->position().x, pie->position().z);
            EXPECT_NEAR(sobre, tobillo, 0.05f) << nombres[i] << " foot " << static_cast<int>(b);
            EXPECT_GT(math::angleBetween(planta(*cuerpos[i], b), planta(llano, b)), 0.4f * pendiente) << nombres[i];
        }
    }
}

TEST_F(VistaCuerpos, LaVitrinaGiraAlSoldadoElegido) {
    vec3 origen(0.0f, 400.0f, 0.0f);
    mirar(origen, 6.0f);
    Object& juego = Scene::create("Juego");
    escenario.push_back(&juego);
    Vitrina& v = juego.add<Vitrina>();
    v.Consultar = [] { return Vitrina::Eleccion{true, 1, 5, vec4(0.1f, 0.55f, 0.55f, 1.0f)}; };
    float giros[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        for (int f = 0; f < 90; ++f) App::frame();
        ASSERT_TRUE(foto("vitrina-" + std::to_string(k)));
        ASSERT_NE(v.Cuerpo(), nullptr);
        vec3 f = v.Nodo()->transform().forward();
        giros[k] = std::atan2(f.x, f.z) * math::kRad2Deg;
        // Drawn in the lower right of the picture.
        image::Pixels img = image::loadFile(salida("vitrina-" + std::to_string(k)));
        const uint8_t* c = &img.rgba[0];
        vec3 pecho = v.Cuerpo()->Hueso(static_cast<int>(HumanBone::Chest))->position();
        vec3 s = cam->worldToScreenPoint(pecho);
        EXPECT_GT(s.x, img.width * 0.7f);
        EXPECT_GT(diferencia(img, s, vec3(c[0], c[1], c[2])), 25.0f);
    }
    // It turns back and forth.
    EXPECT_GT(std::abs(math::deltaAngle(giros[0], giros[1])) + std::abs(math::deltaAngle(giros[1], giros[2])), 10.0f);
}

} // namespace
