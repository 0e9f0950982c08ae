// Pictures of aliens as the player sees them, under a real GL context: a grunt, an elite and a mutant elite
// on the ground in front of the player turning to face him, the hits (the elite's shield bubble flashing,
// sparks on the grunt), and all three fallen a moment after they die. The pictures go to the test output for
// a person to look at; the test checks that the bodies are drawn where they stand, that the bubble shows on
// the hit and that a fallen body no longer stands there.
#include "vista_fixture.h"

#include "actors/Enemigo.h"
#include "actors/Personaje.h"
#include "platform/util/Random.h"

#include <cmath>

namespace {

class OleadasVista : public vista::VistaPrueba {
protected:
    OleadasVista() : VistaPrueba("oleadas", 1280, 720) {}

    // The aliens walk nowhere and fire at nothing, but turn and breathe as in play. Bodies off the screen
    // are not animated, so frames with the camera on (`vistos`) are what brings their poses up to date.
    void Quietos(int n, bool vistos = false) {
        auto paso = [](int) {
            std::vector<Enemigo*> todos = Enemigo::Todos();
            for (Enemigo* e : todos) e->Mover(vec2(0.0f), false, 1.0f / 60.0f);
        };
        if (!vistos) {
            Fotogramas(n, paso);
            return;
        }
        for (int i = 0; i < n; i++) {
            conduccion->Entrada = [&paso, i] { paso(i); };
            App::frame();
        }
        conduccion->Entrada = {};
    }
    // The box around an alien's body on the screen: from its feet to the top of its head, as wide as half
    // its height.
    struct Caja {
        int x0, y0, x1, y1;
    };
    Caja EnPantalla(const Enemigo& e) const {
        const Camera& cam = *jugador->Cam;
        vec3 pie = cam.worldToScreenPoint(e.Base()), cabeza = cam.worldToScreenPoint(e.Base() + vec3(0, e.Altura(), 0));
        // Screen points count y from the bottom; pictures from the top.
        float h = std::abs(cabeza.y - pie.y), cx = 0.5f * (pie.x + cabeza.x);
        auto y = [this](float v) { return std::clamp(static_cast<int>(static_cast<float>(alto) - v), 0, alto); };
        auto x = [this](float v) { return std::clamp(static_cast<int>(v), 0, ancho); };
        return {x(cx - 0.25f * h), y(std::max(pie.y, cabeza.y)), x(cx + 0.25f * h), y(std::min(pie.y, cabeza.y))};
    }
    float Cambio(const image::Pixels& a, const image::Pixels& b, const Caja& c) const {
        return vista::Diferencia(a, b, c.x0, c.y0, c.x1, c.y1);
    }
};

TEST_F(OleadasVista, LosAlienigenasPisanElSueloMiranAlJugadorDestellanAlRecibirYCaenAlMorir) {
    Random::global().setSeed(3);
    // Ahead of the player, who faces -z (so the world's +x is on the screen's left): a grunt close on the
    // right, an elite further right and a mutant elite (drawn at wave 6) on the left, each turned away at
    // first.
    vec3 yo = jugador->transform().position();
    Enemigo& grunon = Enemigo::Crear(Enemigo::Grunon, mundo->Suelo(yo.x - 2.5f, yo.z - 8.0f), 1);
    Enemigo& elite = Enemigo::Crear(Enemigo::Elite, mundo->Suelo(yo.x - 6.0f, yo.z - 12.0f), 3);
    Enemigo* mutante = nullptr;
    for (int i = 0; i < 40 && !mutante; i++) {
        Enemigo& e = Enemigo::Crear(Enemigo::Elite, mundo->Suelo(yo.x + 4.5f, yo.z - 12.0f), 6);
        if (e.Mutante)
            mutante = &e;
        else
            e.Quitar();
    }
    ASSERT_NE(mutante, nullptr);
    Quietos(80); // turned to the player at 220 degrees a second
    Quietos(10, true);
    for (const Enemigo* e : Enemigo::Todos()) {
        vec3 hacia = jugador->transform().position() - e->Base();
        EXPECT_GT(glm::dot(e->Frente(), glm::normalize(vec3(hacia.x, 0, hacia.z))), 0.99f);
        EXPECT_NEAR(e->Base().y, mundo->Altura(e->Base().x, e->Base().z), 1e-3f);
        EXPECT_FALSE(e->Modelo()->Capsula());
    }
    image::Pixels vacio = [&] {
        std::vector<Enemigo*> todos = Enemigo::Todos();
        for (Enemigo* e : todos) e->object().setActive(false);
        image::Pixels p = Foto("sin-alienigenas");
        for (Enemigo* e : todos) e->object().setActive(true);
        return p;
    }();
    image::Pixels frente = Foto("frente");
    // Every body is drawn where it stands.
    for (const Enemigo* e : Enemigo::Todos()) EXPECT_GT(Cambio(vacio, frente, EnPantalla(*e)), 6.0f) << e->Tipo;

    // Hits: the elite's shield flashes its bubble; the grunt throws sparks.
    elite.Recibir(20.0f, elite.Centro() + vec3(0.3f, 0.2f, 0.5f));
    grunon.Recibir(10.0f, grunon.Centro() + vec3(0.0f, 0.1f, 0.3f));
    Quietos(1);
    EXPECT_GT(elite.BurbujaAlfa(), 0.3f);
    image::Pixels golpe = Foto("golpe");
    EXPECT_GT(Cambio(frente, golpe, EnPantalla(elite)), 4.0f);

    // Killed, each falls where it stood.
    for (Enemigo* e : std::vector<Enemigo*>(Enemigo::Todos())) e->Recibir(5000.0f, e->Centro());
    EXPECT_TRUE(Enemigo::Todos().empty());
    Quietos(70, true);
    EXPECT_TRUE(grunon.Modelo()->Muerto());
    image::Pixels caidos = Foto("caidos");
    // The top half of each standing body is empty now.
    for (const Enemigo* e : {&grunon, &elite, mutante}) {
        Caja c = EnPantalla(*e);
        c.y1 = (c.y0 + c.y1) / 2;
        EXPECT_GT(Cambio(frente, caidos, c), 6.0f) << e->Tipo;
        EXPECT_LT(Cambio(vacio, caidos, c), Cambio(frente, caidos, c)) << e->Tipo;
    }
}

} // namespace
