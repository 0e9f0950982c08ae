/*
 * Exercises breakable crates: damage by hits and explosions, the debris of a broken one and the
 * online mode in which they do not break. The fixture makes sure the shared world exists and
 * installs the EnLinea callback, which the crates consult when damaged; each test then makes its
 * own crates 300 m up, away from the world's. Crates left whole are removed by the test, sparks
 * and debris by TearDown.
 */
#include "mundo_fixture.h"

#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "world/Destructible.h"

#include <gtest/gtest.h>

namespace {

class DestructibleTest : public ::testing::Test {
protected:
    void SetUp() override {
        MundoDePrueba();
        // The callback captures this fixture, so TearDown has to clear it before the fixture dies.
        // It reads the flag at each call, which lets a test go online after SetUp.
        Destructible::EnLinea = [this] { return enLinea; };
    }
    void TearDown() override {
        Destructible::EnLinea = nullptr;
        // Sparks and debris only go by themselves as frames pass.
        for (Object* o : Scene::objects())
            if (o->name() == "Chispa" || o->name() == "Astilla") Scene::destroy(*o);
        Scene::flushDestroys();
    }
    // A crate as the world builds them, high above the ground so nothing else is near.
    Destructible& Caja(vec3 p) {
        Object& o =
            Mundo::Bloque(p, vec3(1.3f, 0.8f, 1.0f), math::euler(0.0f, 30.0f, 0.0f), Mundo::Recurso("Caja"), true);
        return o.add<Destructible>();
    }
    bool enLinea = false;
};

TEST_F(DestructibleTest, UnaCajaGolpeadaTresVecesPor30SeRompeAlTercerGolpe) {
    Destructible& c = Caja(vec3(0.0f, 300.0f, 0.0f));
    // A Ref empties itself when its object is destroyed, so it can still be asked after the crate
    // is gone.
    Ref<Object> caja = &c.object();
    int astillas = Contar("Astilla");
    c.Recibir(30.0f, vec3(0.6f, 300.0f, 0.0f));
    c.Recibir(30.0f, vec3(0.6f, 300.0f, 0.0f));
    EXPECT_FALSE(c.Roto());
    // A crate starts with 70 points: 70 - 30 - 30 = 10, and the third hit takes it to -20. Had the
    // fourth counted too, it would read -50.
    EXPECT_FLOAT_EQ(c.Vida, 10.0f);
    EXPECT_GT(Contar("Chispa"), 0);
    c.Recibir(30.0f, vec3(0.6f, 300.0f, 0.0f));
    EXPECT_TRUE(c.Roto());
    c.Recibir(30.0f, vec3(0.6f, 300.0f, 0.0f)); // a broken crate takes nothing more
    EXPECT_FLOAT_EQ(c.Vida, -20.0f);
    Scene::flushDestroys();
    EXPECT_FALSE(caja);

    // Seven debris cubes in the crate's material, falling as rigid bodies, each removed in 6 to 9 s.
    std::vector<Object*> nuevas;
    for (Object* o : Scene::objects())
        if (!o->destroyed() && o->name() == "Astilla") nuevas.push_back(o);
    ASSERT_EQ(static_cast<int>(nuevas.size()) - astillas, 7);
    for (Object* o : nuevas) {
        ASSERT_NE(o->get<RigidBody>(), nullptr);
        EXPECT_FLOAT_EQ(o->get<RigidBody>()->mass(), 0.6f);
        EXPECT_EQ(o->get<MeshRenderer>()->material(), Mundo::Recurso("Caja"));
        // The debris starts within a quarter of the crate's diagonal, about 0.46 m from its
        // centre. No frame has passed yet, so nothing has fallen.
        EXPECT_LT(glm::length(o->transform().position() - vec3(0.0f, 300.0f, 0.0f)),
                  0.25f * glm::length(vec3(1.3f, 0.8f, 1.0f)) + 1e-3f);
    }
}

TEST_F(DestructibleTest, EnLineaLasCajasNoSeRompen) {
    enLinea = true;
    Destructible& c = Caja(vec3(10.0f, 300.0f, 0.0f));
    // Five hits add up to 150, more than twice what breaks a crate offline.
    for (int i = 0; i < 5; i++) c.Recibir(30.0f, vec3(10.0f, 300.0f, 0.5f));
    EXPECT_FLOAT_EQ(c.Vida, 70.0f);
    EXPECT_FALSE(c.Roto());
    Destructible::Explosion(vec3(10.0f, 300.0f, 0.0f), 5.0f, 500.0f);
    EXPECT_FALSE(c.Roto());
    Scene::destroy(c.object());
}

TEST_F(DestructibleTest, LaExplosionDanaSegunLaDistanciaAlCentro) {
    Destructible& cerca = Caja(vec3(20.0f, 300.0f, 0.0f));
    Destructible& lejos = Caja(vec3(20.0f, 300.0f, 12.0f));
    // With its usual 70 points the near crate would break; 1000 leaves the exact damage readable.
    // The far one is about 12 m from the blast, outside the radius of 5.
    cerca.Vida = 1000.0f;
    lejos.Vida = 1000.0f;
    // A grenade 1 m from the crate's centre, radius 5, damage 100: 100 × (1 − 0.7 / 5) = 86.
    Destructible::Explosion(vec3(21.0f, 300.0f, 0.0f), 5.0f, 100.0f);
    EXPECT_NEAR(cerca.Vida, 1000.0f - 86.0f, 1e-3f);
    EXPECT_FLOAT_EQ(lejos.Vida, 1000.0f);
    Scene::destroy(cerca.object());
    Scene::destroy(lejos.object());
}

TEST_F(DestructibleTest, LasCajasDelMundoSonDestructiblesYLasApiladasNo) {
    int destructibles = 0, cajas = 0;
    for (Object* o : Scene::objects()) {
        if (o->destroyed() || o->name() != "Caja") continue;
        cajas++;
        if (o->get<Destructible>()) destructibles++;
    }
    int registros = 0;
    // Type 0 is the crate record, and each comparison adds 1 or 0. The boxes stacked on top have
    // no record of their own.
    for (const Mundo::Obj& o : Mundo::I->Objetos) registros += o.tipo == 0;
    EXPECT_EQ(destructibles, registros);
    EXPECT_GT(cajas, destructibles); // some crates carry a second one on top
}

} // namespace
