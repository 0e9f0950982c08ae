// The local player's own body, headless: the look it wears and when it is rebuilt, shadow only in first
// person and in full in third person or after death, the animator parameters it takes from the player's
// movement, the actions the player's fighting plays on it, the third-person muzzle, the fall after death,
// hiding in the plane and standing up again on respawn.
#include "cuerpos_fixture.h"

#include "actors/ControladorSoldado.h"
#include "actors/CuerpoJugador.h"
#include "actors/Personaje.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PrimitiveColliders.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "player/Jugador.h"

#include <gtest/gtest.h>

namespace {

// Drives the player every frame with the test's input, as the match controller does; one-frame presses
// are cleared after the frame that used them.
class Conductor : public Component {
public:
    Mando entrada;

protected:
    void update(float dt) override {
        if (Jugador::I) Jugador::I->Actualizar(dt, entrada);
        Mando limpio;
        limpio.Mover = entrada.Mover;
        limpio.Mirar = vec2(0.0f);
        limpio.Disparando = entrada.Disparando;
        limpio.Correr = entrada.Correr;
        entrada = limpio;
    }
};

vec4 colorDePrueba(int c) {
    return vec4(0.1f * static_cast<float>(c), 0.5f, 0.2f, 1.0f);
}

class CuerpoPropio : public ::testing::Test {
protected:
    static constexpr float Piso = 300.5f; // a flat floor far above the valley

    void SetUp() override {
        ValleDePrueba();
        Jugador::ModoCamara = Jugador::Camara::Primera;
        piso = &Scene::create("Piso");
        piso->add<BoxCollider>(vec3(80.0f, 1.0f, 80.0f));
        piso->transform().setPosition(vec3(0.0f, Piso - 0.5f, 0.0f));
        Object& o = Jugador::Crear();
        jugador = o.get<Jugador>();
        cuerpo = &o.add<CuerpoJugador>();
        cuerpo->ColorDe = colorDePrueba;
        conductor = &Scene::create("Conductor").add<Conductor>();
        jugador->Vestir(2, 3);
        jugador->Reiniciar(vec3(0.0f, Piso, 0.0f), 0.0f, true);
        Fotogramas(10);
    }
    void TearDown() override {
        Jugador::ModoCamara = Jugador::Camara::Primera;
        Jugador::Informes().Disparo = nullptr;
        Scene::destroy(jugador->object());
        Scene::destroy(conductor->object());
        Scene::destroy(*piso);
        Scene::flushDestroys();
    }

    // n frames of 1/60 s with physics between the steps, as the frame loop runs them.
    void Fotogramas(int n, const std::function<void(Mando&)>& entrada = {}) {
        for (int i = 0; i < n; ++i) {
            if (entrada) entrada(conductor->entrada);
            Time::advance(1.0f / 60.0f);
            Scene::update(1.0f / 60.0f);
            Physics::step(1.0f / 60.0f);
            Scene::lateUpdate(1.0f / 60.0f);
            Scene::flushDestroys();
        }
    }
    void Pulsar(bool Mando::*boton) {
        Fotogramas(1, [boton](Mando& m) { m.*boton = true; });
    }

    Personaje& P() {
        Personaje* p = cuerpo->Cuerpo();
        EXPECT_NE(p, nullptr);
        return *p;
    }
    bool Bool(const char* n) { return P().Animador()->getBool(Animator::id(n)); }
    int Entero(const char* n) { return P().Animador()->getInteger(Animator::id(n)); }
    float Real(const char* n) { return P().Animador()->getFloat(Animator::id(n)); }
    // Every renderer of the body draws only its shadow.
    bool SoloSombra() {
        for (auto& r : P().Renderers())
            if (Renderer* x = r.get(); x && x->castShadows != ShadowMode::ShadowsOnly) return false;
        return true;
    }
    bool Dibujado() {
        for (auto& r : P().Renderers())
            if (Renderer* x = r.get(); x && !x->enabled()) return false;
        return true;
    }

    Object* piso = nullptr;
    Jugador* jugador = nullptr;
    CuerpoJugador* cuerpo = nullptr;
    Conductor* conductor = nullptr;
};

TEST_F(CuerpoPropio, VisteElAspectoYElColorDelJugadorYSoloSeRehaceAlCambiar) {
    Personaje& p = P();
    EXPECT_EQ(p.object().name(), "Personaje_ch35");
    EXPECT_EQ(p.object().layer(), Jugador::CapaJugador);
    EXPECT_EQ(p.object().transform().parent(), &jugador->transform());
    EXPECT_TRUE(p.Humanoide());
    // The armband wears the colour of the player's colour index.
    bool banda = false;
    for (auto& r : p.Renderers())
        if (Renderer* x = r.get(); x && x->object().name() == "Brazalete") {
            banda = true;
            EXPECT_EQ(x->materials[0]->getColor("_Color"), colorDePrueba(3));
        }
    EXPECT_TRUE(banda);

    // The same look again, and a respawn, keep the body.
    Object* antes = &p.object();
    jugador->Vestir(2, 3);
    jugador->Reiniciar(vec3(0.0f, Piso, 0.0f), 0.0f, true);
    Fotogramas(2);
    EXPECT_EQ(&P().object(), antes);
    // Another look or colour rebuilds it at once; the old one goes at the end of the frame.
    jugador->Vestir(4, 3);
    EXPECT_EQ(P().object().name(), "Personaje_espectro");
    jugador->Vestir(4, 6);
    Fotogramas(1);
    EXPECT_EQ(Contar("Personaje_ch35"), 0);
    EXPECT_EQ(Contar("Personaje_espectro"), 1);
    EXPECT_EQ(cuerpo->ColorHecho(), 6);
}

TEST_F(CuerpoPropio, EnPrimeraPersonaSoloLaSombraEnTerceraEnteroYApuntandoOtraVezSombra) {
    EXPECT_TRUE(SoloSombra());
    EXPECT_TRUE(Dibujado());
    EXPECT_EQ(P().ArmaTipo(), 0); // the rifle of slot 0, in both hands
    EXPECT_TRUE(P().ArmaVisible());

    Jugador::ModoCamara = Jugador::Camara::Tercera;
    Fotogramas(2);
    EXPECT_FALSE(SoloSombra());
    for (auto& r : P().Renderers())
        if (Renderer* x = r.get()) {
            EXPECT_EQ(x->castShadows, ShadowMode::On);
        }
    // Aiming in third person looks through the first-person view again.
    Pulsar(&Mando::Mira);
    EXPECT_TRUE(jugador->Apuntando);
    Fotogramas(1);
    EXPECT_TRUE(SoloSombra());

    // The weapon in hand follows the slot.
    Pulsar(&Mando::CambiarArma);
    Fotogramas(1);
    EXPECT_EQ(P().ArmaTipo(), 1);
}

TEST_F(CuerpoPropio, LaMarchaLaPosturaLaRodadaYElSaltoLleganAlAnimador) {
    // Walking forward: velocity along the legs, on the ground.
    Fotogramas(40, [](Mando& m) { m.Mover = vec2(0.0f, 1.0f); });
    EXPECT_GT(Real("vz"), 3.5f);
    EXPECT_NEAR(Real("vx"), 0.0f, 0.3f);
    EXPECT_FALSE(Bool("aire"));
    EXPECT_FALSE(Bool("agachado"));
    Fotogramas(30, [](Mando& m) { m.Mover = vec2(0.0f); });
    EXPECT_TRUE(Bool("quieto"));

    // Crouch, then a quick second press lies prone.
    Pulsar(&Mando::Agachar);
    Fotogramas(2);
    EXPECT_TRUE(Bool("agachado"));
    EXPECT_FALSE(Bool("tendido"));
    Pulsar(&Mando::Agachar);
    Fotogramas(2);
    EXPECT_TRUE(Bool("tendido"));
    Pulsar(&Mando::Saltar); // prone -> crouched
    Pulsar(&Mando::Saltar); // crouched -> standing
    Fotogramas(2);
    EXPECT_FALSE(Bool("agachado"));

    // A side roll to the right tells its side; the roll ends crouched.
    Fotogramas(1, [](Mando& m) {
        m.Mover = vec2(1.0f, 0.0f);
        m.Agachar = true;
    });
    Fotogramas(2);
    EXPECT_TRUE(Bool("rodar"));
    EXPECT_EQ(Entero("rodarLado"), 1);
    EXPECT_FALSE(P().ArmaVisible()); // no weapon in the hands while rolling
    Fotogramas(60, [](Mando& m) { m.Mover = vec2(0.0f); });
    EXPECT_FALSE(Bool("rodar"));
    EXPECT_TRUE(Bool("agachado"));
    Pulsar(&Mando::Saltar); // stand up

    // A jump is airborne for the body; landing is not.
    Fotogramas(5);
    Pulsar(&Mando::Saltar);
    Fotogramas(12);
    EXPECT_TRUE(cuerpo->EnAire());
    EXPECT_TRUE(Bool("aire"));
    Fotogramas(60);
    EXPECT_FALSE(Bool("aire"));
    EXPECT_TRUE(P().ArmaVisible());
}

TEST_F(CuerpoPropio, DisparoRecargaGranadaGolpeEImpactoSuenanEnElCuerpo) {
    struct Caso {
        const char* nombre;
        std::function<void()> hacer;
        const char* accion;
        bool agachadoArriba;
        int estado; // the action layer's state it plays
    };
    Jugador* j = jugador;
    const Caso casos[] = {
        {"disparo", [this] { Pulsar(&Mando::DisparoPulsado); }, "disparar", false, ControladorSoldado::Disparar},
        {"recarga agachado",
         [this, j] {
             Pulsar(&Mando::Agachar);
             j->ArmaEnMano()->EnCargador = 3;
             Pulsar(&Mando::Recargar);
         },
         "recargar", true, ControladorSoldado::RecargarAgachado},
        {"granada", [this] { Pulsar(&Mando::Granada); }, "granada", false, ControladorSoldado::Granada},
        {"golpe", [this] { Pulsar(&Mando::Golpe); }, "golpe", false, ControladorSoldado::Golpe},
        {"impacto", [j] { j->EfectoGolpe(j->transform().position() + vec3(3.0f, 0.0f, 0.0f), false); }, "impacto",
         false, ControladorSoldado::Impacto},
    };
    for (const Caso& c : casos) {
        jugador->Reiniciar(vec3(0.0f, Piso, 0.0f), 0.0f, true);
        Fotogramas(240); // the last action and the weapon's interval are long over
        c.hacer();
        EXPECT_EQ(P().UltimaAccion(), c.accion) << c.nombre;
        EXPECT_TRUE(P().AccionEnCurso()) << c.nombre;
        EXPECT_EQ(Bool("agachadoArriba"), c.agachadoArriba) << c.nombre;
        Fotogramas(2);
        EXPECT_EQ(P().Animador()->currentState(1), c.estado) << c.nombre;
    }
}

TEST_F(CuerpoPropio, EnTerceraPersonaElDisparoSaleDelArmaDelCuerpo) {
    vec3 boca(0.0f);
    Jugador::Informes().Disparo = [&boca](int, vec3 b, vec3) { boca = b; };
    Pulsar(&Mando::DisparoPulsado);
    ASSERT_TRUE(P().Boca());
    EXPECT_GT(glm::length(boca - *P().Boca()), 0.1f); // first person: the first-person weapon's muzzle

    Jugador::ModoCamara = Jugador::Camara::Tercera;
    Fotogramas(30);
    Pulsar(&Mando::DisparoPulsado);
    ASSERT_TRUE(P().Boca());
    EXPECT_LT(glm::length(boca - *P().Boca()), 0.05f);
}

TEST_F(CuerpoPropio, AlMorirCaeLejosDelGolpeSeVeEnteroSeisSegundosYSeLevantaAlReaparecer) {
    struct Caso {
        vec3 desde; // where the last hit came from, relative to the player (facing +z)
        bool atras;
    };
    for (Caso c : {Caso{vec3(0.0f, 0.0f, 5.0f), false}, Caso{vec3(0.0f, 0.0f, -5.0f), true}}) {
        jugador->Reiniciar(vec3(0.0f, Piso, 0.0f), 0.0f, true);
        Fotogramas(5);
        jugador->EfectoGolpe(jugador->transform().position() + c.desde, false);
        jugador->Matar();
        Fotogramas(2);
        EXPECT_TRUE(P().Muerto());
        EXPECT_EQ(Bool("atras"), c.atras);
        EXPECT_FALSE(SoloSombra()); // the player watches its own fall
        EXPECT_TRUE(Dibujado());
        Fotogramas(6 * 60);
        EXPECT_FALSE(Dibujado()); // hidden 6 s after the death, and it stays so
        Fotogramas(30);
        EXPECT_FALSE(Dibujado());
        jugador->Reiniciar(vec3(0.0f, Piso, 0.0f), 0.0f, true);
        Fotogramas(2);
        EXPECT_FALSE(P().Muerto());
        EXPECT_TRUE(Dibujado());
        EXPECT_TRUE(SoloSombra());
    }
}

TEST_F(CuerpoPropio, EnElAvionNoSeVeYAlSaltarSeVeEnteroCayendo) {
    jugador->SubirAlAvion();
    jugador->Caida.Avion = vec3(0.0f, Piso + 150.0f, 0.0f); // the plane carries the player up there
    Fotogramas(2);
    EXPECT_FALSE(Dibujado());
    // Out of the plane by hand: half a second of free fall stays far above the parachute's height.
    jugador->FaseAire = Jugador::Aire::Caida;
    Fotogramas(30);
    EXPECT_TRUE(Dibujado());
    EXPECT_FALSE(SoloSombra());
    EXPECT_TRUE(Bool("caida"));
    EXPECT_FALSE(P().ArmaVisible());
    // Face down in the free fall.
    EXPECT_GT(math::angleBetween(P().transform().up(), math::kUp), 45.0f);
    jugador->FaseAire = Jugador::Aire::Paracaidas;
    Fotogramas(2);
    EXPECT_TRUE(Bool("paracaidas"));
    EXPECT_FALSE(Bool("caida"));
    EXPECT_EQ(P().transform().localRotation(), quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(CuerpoPropio, SinPartidaElCuerpoSeQuedaComoEstaba) {
    // In the menus nobody updates the player: switching to third person there changes nothing of the body.
    conductor->setEnabled(false);
    Jugador::ModoCamara = Jugador::Camara::Tercera;
    Fotogramas(5);
    EXPECT_TRUE(SoloSombra());
    conductor->setEnabled(true);
    Fotogramas(1);
    EXPECT_FALSE(SoloSombra());
}

TEST_F(CuerpoPropio, SinCuerpoElJugadorJuegaIgual) {
    // The component goes: the player's hooks are cleared with it and shots and hits still work.
    Object& o = jugador->object();
    Scene::destroy(*o.get<CuerpoJugador>());
    Fotogramas(1);
    EXPECT_FALSE(jugador->CuerpoEnlazado.Disparo);
    EXPECT_EQ(Contar("Personaje_ch35"), 0);
    Jugador::ModoCamara = Jugador::Camara::Tercera;
    Pulsar(&Mando::DisparoPulsado);
    jugador->EfectoGolpe(vec3(0.0f), false);
    jugador->Vestir(1, 1);
    Fotogramas(2);
    cuerpo = &o.add<CuerpoJugador>(); // TearDown's body again
    Fotogramas(1);
}

} // namespace
