/*
 * Pins the table of the five biomes: their order, ids, seeds, gravity, materials, rivers,
 * vegetation and fog. Each biome is a single shared instance, so the tests compare addresses, and
 * the world's other code can do the same.
 */
#include "world/Bioma.h"

#include <gtest/gtest.h>

namespace {

TEST(BiomaTest, TheFiveWorldsInOrderWithTheirSeeds) {
    const auto& todos = Bioma::Todos();
    ASSERT_EQ(todos.size(), 5u);
    const char* ids[] = {"valle", "desierto", "artico", "quemada", "luna"};
    const int semillas[] = {1977, 4402, 7310, 9157, 1610};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(todos[i]->Id, ids[i]);
        EXPECT_EQ(todos[i]->Semilla, semillas[i]);
        EXPECT_EQ(Bioma::Buscar(ids[i]), todos[i]);
    }
    // Holds only while no earlier test in the process has left another biome built.
    EXPECT_EQ(Bioma::Actual, &Bioma::Valle());
    // An unknown id gives null, not a default biome.
    EXPECT_EQ(Bioma::Buscar("marte"), nullptr);
}

TEST(BiomaTest, OnlyTheMoonLacksTheRingAndHasLowGravity) {
    for (const Bioma* b : Bioma::Todos()) {
        bool luna = b == &Bioma::Luna();
        EXPECT_EQ(b->AnilloEnElCielo, !luna) << b->Id;
        EXPECT_FLOAT_EQ(b->Gravedad, luna ? 0.32f : 1.0f) << b->Id;
    }
}

TEST(BiomaTest, MaterialsRiversAndVegetationFollowTheTable) {
    EXPECT_EQ(Bioma::Valle().Terreno, "Terreno");
    EXPECT_EQ(Bioma::Valle().Cielo, "Cielo");
    EXPECT_EQ(Bioma::Artico().Terreno, "Terreno_artico");
    EXPECT_EQ(Bioma::Luna().Cielo, "Cielo_luna");
    // The river codes as the world builds them: 0 is open water, 1 is ice that can be walked on
    // and 2 leaves the bed dry with no river object.
    EXPECT_EQ(Bioma::Valle().Rio, 0);
    EXPECT_EQ(Bioma::Artico().Rio, 1);
    EXPECT_EQ(Bioma::Desierto().Rio, 2);
    EXPECT_EQ(Bioma::Quemada().Rio, 0);
    EXPECT_TRUE(Bioma::Valle().Pasto && Bioma::Valle().Arboles && Bioma::Valle().Matas);
    EXPECT_TRUE(Bioma::Artico().Pinos && !Bioma::Artico().Arboles);
    EXPECT_FALSE(Bioma::Desierto().Pinos);
    EXPECT_FLOAT_EQ(Bioma::Valle().NieblaIni, 70.0f);
    EXPECT_FLOAT_EQ(Bioma::Artico().NieblaFin, 190.0f);
    EXPECT_EQ(Bioma::Artico().Lugar, "Ártico · tormenta de nieve, −28 °C");
    EXPECT_FLOAT_EQ(Bioma::Quemada().TintePinos.x, 0.25f);
    EXPECT_FLOAT_EQ(Bioma::Luna().TinteRocas.z, 0.56f);
}

} // namespace
