/*
 * Checks the world from its queries down to its meshes: heights, river and visibility, the tiled
 * terrain and its collider, weapon, teleporter and vehicle points, rebuilding in another biome,
 * and the materials and shapes it is made from. The tests share the world returned by
 * MundoDePrueba, whose Construir switches the old root off and leaves its destruction to the end
 * of the frame; hence the flushDestroys after each build. Tests that change biome finish by asking
 * for the valley again. Expected values are written out here or recomputed independently of the
 * world.
 */
#include "mundo_fixture.h"

#include "native/Nativo.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "player/ArmaEnMano.h"
#include "player/PuntoArma.h"
#include "reglas/DefArma.h"
#include "world/Praderas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The river's centre line as x for a given z, repeated here so that a change in the world's own
// formula is noticed. At z = 0 it gives 10.31 - 58 + 7.77 = -39.92, and it stays between -83 and
// -33.
float rioEsperado(float z) {
    return 16.0f * std::sin(0.018f * z + 0.7f) - 58.0f + 9.0f * std::sin(0.041f * z + 2.1f);
}

TEST(MundoTest, ConsultasDelValleSiguenLaRejillaYElRio) {
    Mundo& m = MundoDePrueba();
    ASSERT_EQ(Mundo::I, &m);
    EXPECT_EQ(m.N(), 257);
    EXPECT_FLOAT_EQ(m.Tam(), 400.0f);
    EXPECT_FLOAT_EQ(m.Agua(), -1.2f);
    EXPECT_FLOAT_EQ(m.Limite(), 140.0f);

    // The valley has no relief, so the game-side grid answers as the generator's own lookup.
    const vec2 puntos[] = {{0.0f, 0.0f}, {13.7f, -42.1f}, {90.0f, 60.0f}, {-58.3f, 4.0f}, {-131.2f, 77.7f}};
    // The second component of these 2D points is the world's z.
    for (vec2 p : puntos) EXPECT_NEAR(m.Altura(p.x, p.y), Nativo::morvena_altura(p.x, p.y), 1e-4f) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(m.Altura(0.0f, 0.0f), 0.0f);
    // Outside the grid the edge sample answers.
    const auto& g = m.Alturas();
    EXPECT_NEAR(m.Altura(500.0f, 500.0f), g.back(), 0.05f);
    // The first sample is the corner with the lowest x and z, the last one the corner with the
    // highest.
    EXPECT_NEAR(m.Altura(-900.0f, -900.0f), g.front(), 1e-5f);
    EXPECT_EQ(m.Suelo(3.0f, 4.0f), vec3(3.0f, m.Altura(3.0f, 4.0f), 4.0f));

    for (float z : {-190.0f, -20.0f, 0.0f, 75.5f}) {
        EXPECT_NEAR(m.RioX(z), rioEsperado(z), 1e-4f);
        // The distance is taken along x, not at right angles to the bank: 7 m sideways reads as
        // exactly 7 even where the river bends.
        EXPECT_NEAR(m.DistRio(m.RioX(z) + 7.0f, z), 7.0f, 1e-4f);
    }

    struct Caso {
        vec3 p;
        bool agua;
    };
    // Both limits are tested from either side. The surface is at -1.2, so water ends at -0.9,
    // between the heights -1.0 and -0.85; across the river it ends at 9 m, between 8.9 and 9.1.
    const float rz = m.RioX(10.0f);
    const Caso casos[] = {
        {{rz, -1.5f, 10.0f}, true},         // in the river, under the surface
        {{rz + 8.9f, -1.0f, 10.0f}, true},  // near the bank, still below water + 0.3
        {{rz, -0.85f, 10.0f}, false},       // above water + 0.3
        {{rz + 9.1f, -1.5f, 10.0f}, false}, // beyond 9 m of the centre line
    };
    for (const Caso& c : casos) EXPECT_EQ(m.EnAgua(c.p), c.agua) << c.p.x << "," << c.p.y;

    EXPECT_TRUE(m.Visible(vec3(0.0f, 80.0f, 0.0f), vec3(10.0f, 80.0f, 10.0f)));
    EXPECT_FALSE(m.Visible(vec3(38.0f, 2.0f, 5.0f), vec3(38.0f, 2.0f, 35.0f))); // through the tower
}

TEST(MundoTest, ElTerrenoDibujadoYSuColisionCoincidenConAltura) {
    Mundo& m = MundoDePrueba();
    Object* terreno = Scene::find("Terreno");
    ASSERT_NE(terreno, nullptr);
    EXPECT_EQ(terreno->transform().parent(), &m.Raiz()->transform());
    // Drawn in 8 x 8 tiles of 32 x 32 grid cells: at full resolution every cell of the grid, two triangles
    // each, with the layer weights in the vertex colours, and each with three coarser stand-ins, every one
    // lighter than the one before.
    std::vector<MeshRenderer*> trozos = terreno->getAllInChildren<MeshRenderer>();
    // Must hold before the sum below means anything: 64 tiles of 32 x 32 cells with two triangles
    // each make the 131072 triangles of the whole grid.
    ASSERT_EQ(trozos.size(), 64u);
    size_t triangulos = 0;
    for (MeshRenderer* r : trozos) {
        ASSERT_TRUE(r->mesh);
        triangulos += r->mesh->triangleCount();
        // 32 cells need 33 samples along a side, so neighbouring tiles repeat the samples on their
        // common edge.
        EXPECT_EQ(r->mesh->vertexCount(), 33u * 33u);
        EXPECT_EQ(r->mesh->colors().size(), 33u * 33u);
        // Stops here if a link of the chain is missing, since the next lines follow it three
        // levels down.
        ASSERT_TRUE(r->mesh->lod && r->mesh->lod->lod && r->mesh->lod->lod->lod);
        EXPECT_LT(r->mesh->lod->triangleCount(), r->mesh->triangleCount() / 2);
        EXPECT_LT(r->mesh->lod->lod->triangleCount(), r->mesh->lod->triangleCount() / 2);
        EXPECT_LT(r->mesh->lod->lod->lod->triangleCount(), r->mesh->lod->lod->triangleCount());
        EXPECT_FALSE(r->mesh->lod->lod->lod->lod) << "four resolutions";
        for (const vec3& n : r->mesh->normals()) ASSERT_GT(n.y, 0.0f) << "the drawn surface faces up";
    }
    EXPECT_EQ(triangulos, 256u * 256u * 2u);

    // Every resolution of a tile covers the tile exactly once with up-facing triangles and keeps every
    // sample of its border, so that neighbours at any two resolutions meet without a crack.
    for (MeshRenderer* r : trozos) {
        // The box of the full mesh serves as reference for its coarser versions too. A tile is 400
        // / 8 = 50 m wide.
        Bounds b = r->mesh->bounds();
        float lado = b.size().x;
        for (Mesh* malla = r->mesh.get(); malla; malla = malla->lod.get()) {
            SCOPED_TRACE(malla->name);
            const auto& p = malla->positions();
            const auto& idx = malla->indices(0);
            double area = 0.0;
            bool arriba = true;
            for (size_t t = 0; t + 2 < idx.size(); t += 3) {
                // One corner and the two edges leaving it.
                vec3 a = p[idx[t]], u = p[idx[t + 1]] - a, w = p[idx[t + 2]] - a;
                // Twice the triangle's area seen from above, positive when it faces up. Edges u =
                // (0, 0, 1) and w = (1, 0, 0) give 1, so an area of 0.5.
                float y = u.z * w.x - u.x * w.z; // (u x w).y
                arriba = arriba && y > 0.0f;
                area += 0.5 * static_cast<double>(y);
            }
            EXPECT_TRUE(arriba);
            // With no triangle facing down, areas cannot cancel out: a hole makes the sum too
            // small and an overlap too large. The tolerance grows with the tile, 2.5 m² for one of
            // 2500 m².
            EXPECT_NEAR(area, static_cast<double>(lado) * lado, 1e-3 * lado * lado);
            int enBorde = 0;
            for (const vec3& v : p) {
                bool borde = std::abs(v.x - b.min().x) < 1e-3f || std::abs(v.x - b.max().x) < 1e-3f ||
                             std::abs(v.z - b.min().z) < 1e-3f || std::abs(v.z - b.max().z) < 1e-3f;
                enBorde += borde ? 1 : 0;
            }
            // Four sides of 33 samples share their corners: 4 x 33 - 4 = 128. A coarser mesh that
            // dropped one would leave a crack beside a finer neighbour.
            EXPECT_EQ(enBorde, 4 * 32);
        }
    }

    // A ray straight down meets the ground where Altura says, through the terrain's collider.
    int comprobados = 0;
    for (vec2 p : {vec2(20.0f, 30.0f), vec2(-95.0f, -60.0f), vec2(110.5f, 3.25f)}) {
        Hit hit;
        ASSERT_TRUE(Physics::raycast(vec3(p.x, 200.0f, p.y), vec3(0.0f, -1.0f, 0.0f), 400.0f, hit, Layers::kAll,
                                     Triggers::Ignore));
        if (hit.object->name() != "Terreno") continue; // a prop stands there
        EXPECT_NEAR(hit.point.y, m.Altura(p.x, p.y), 0.02f) << p.x << "," << p.y;
        comprobados++;
    }
    // Points covered by a prop are skipped above, so at least two of the three must really have
    // reached the ground.
    EXPECT_GE(comprobados, 2);
}

TEST(MundoTest, PuntosDeArmaEnElOrdenDelMapa) {
    Mundo& m = MundoDePrueba();
    struct Esperado {
        const char* nombre;
        int tipo;
        float x, z;
        bool soloAsesino;
    };
    // The order matters as much as the contents, because a point's Indice is its place in this
    // list.
    const Esperado lista[] = {
        {"PuntoFrancotirador", 3, 38.0f, 12.5f, false},
        {"PuntoEscopeta", 2, 4.0f, -33.5f, false},
        {"PuntoBate", 7, 8.0f, 20.0f, false},
        {"PuntoBate", 7, -18.0f, -38.0f, false},
        {"PuntoAK", 10, -6.0f, 16.0f, false},
        {"PuntoAK", 10, 33.0f, 26.0f, false},
        {"PuntoCohete", 11, 25.0f, -25.0f, true},
        {"PuntoCohete", 11, -15.0f, 40.0f, true},
        {"PuntoFrancotiradorAsesino", 3, -5.0f, -55.0f, true},
        {"PuntoBotiquin", 6, -24.0f, -14.0f, false},
        {"PuntoBotiquin", 6, 44.0f, 24.0f, false},
        {"PuntoBotiquin", 6, -7.0f, -31.0f, false},
        {"PuntoBotiquin", 6, 13.0f, 9.0f, false},
    };
    // Fatal on purpose: the loop below indexes the world's list with the length of this one.
    ASSERT_EQ(m.PuntosArma.size(), std::size(lista));
    EXPECT_EQ(m.PuntosDelMapa, static_cast<int>(std::size(lista)));
    for (size_t i = 0; i < std::size(lista); i++) {
        PuntoArma* p = m.PuntosArma[i].get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Indice, static_cast<int>(i));
        EXPECT_EQ(p->object().name(), lista[i].nombre) << i;
        EXPECT_EQ(p->Tipo, lista[i].tipo) << i;
        EXPECT_EQ(p->SoloAsesino, lista[i].soloAsesino) << i;
        EXPECT_FALSE(p->Suelta);
        vec3 pos = p->transform().position();
        EXPECT_NEAR(pos.x, lista[i].x, 1e-4f);
        EXPECT_NEAR(pos.z, lista[i].z, 1e-4f);
        EXPECT_NEAR(pos.y, m.Altura(lista[i].x, lista[i].z), 1e-4f);
    }

    // Loose drops appended later leave the map's count alone.
    Object& suelta = Scene::create("PuntoSuelto");
    PuntoArma& d = suelta.add<PuntoArma>();
    // A loose drop takes the next free index, here 13, right after the points of the map.
    d.Iniciar(static_cast<int>(m.PuntosArma.size()), PuntoArma::Municion, vec3(1.0f, 0.0f, 1.0f), nullptr, nullptr,
              true);
    m.PuntosArma.push_back(&d);
    EXPECT_EQ(m.PuntosDelMapa, static_cast<int>(std::size(lista)));
    // Taken out of the list before its object is destroyed, so the shared world keeps no entry for
    // it.
    m.PuntosArma.pop_back();
    Scene::destroy(suelta);
    Scene::flushDestroys();

    // Teleporters and vehicle points follow the generator's records.
    const vec3 teles[] = {{0, 0, 0}, {55, 0, 15}, {-30, 0, 30}, {30, 0, -45}};
    ASSERT_EQ(m.Teles.size(), 4u);
    for (size_t i = 0; i < 4; i++) {
        // Only x and z are compared; the height depends on the ground.
        EXPECT_FLOAT_EQ(m.Teles[i].x, teles[i].x);
        EXPECT_FLOAT_EQ(m.Teles[i].z, teles[i].z);
    }
    size_t k = 0;
    for (const Mundo::Obj& o : m.Objetos) {
        // Vehicle points are expected in the order of their records, so k moves on only at a
        // vehicle. Comparing it with the list's size afterwards catches extra points as well as
        // missing ones.
        if (o.tipo != Mundo::Vehiculo_) continue;
        ASSERT_LT(k, m.PuntosVehiculo.size());
        EXPECT_FLOAT_EQ(m.PuntosVehiculo[k].Pos.x, o.x);
        EXPECT_FLOAT_EQ(m.PuntosVehiculo[k].Giro, o.giro);
        // For a vehicle the record's escala field carries its type, not a size.
        EXPECT_EQ(m.PuntosVehiculo[k].Tipo, static_cast<int>(o.escala));
        k++;
    }
    EXPECT_EQ(k, m.PuntosVehiculo.size());
    EXPECT_GT(k, 0u);
}

TEST(MundoTest, CadaPuntoMuestraSuArmaGirandoSobreSuMitad) {
    Mundo& m = MundoDePrueba();
    int armas = 0;
    for (int i = 0; i < m.PuntosDelMapa; i++) {
        PuntoArma* p = m.PuntosArma[static_cast<size_t>(i)].get();
        ASSERT_NE(p, nullptr);
        Object* modelo = p->Modelo.get();
        ASSERT_NE(modelo, nullptr) << "punto " << i << " sin modelo";
        EXPECT_FALSE(modelo->getAllInChildren<MeshRenderer>(true).empty()) << "punto " << i;
        // Types 5 and 6 are not weapons; they need a visible model but are not held to turning
        // about their middle.
        if (p->Tipo == 5 || p->Tipo == 6) continue;
        armas++;
        if (p->SoloAsesino) continue; // hidden outside the assassin mode, so it does not turn
        // The weapon's middle stays above the point's centre whatever way it has turned.
        const DefArma& def = DefArma::De(p->Tipo);
        for (int paso = 0; paso < 3; paso++) {
            Scene::update(0.5f);
            // The model lies along its negative z axis, so the middle of a weapon 1.2 long is at
            // local (0, 0, -0.6). If the model turned about its origin instead, this point would
            // circle around the base. Height is not compared.
            vec3 mitad = modelo->transform().transformPoint(vec3(0.0f, 0.0f, -0.5f * def.Largo));
            vec3 base = p->transform().position();
            EXPECT_NEAR(mitad.x, base.x, 1e-3f) << "punto " << i;
            EXPECT_NEAR(mitad.z, base.z, 1e-3f) << "punto " << i;
        }
    }
    EXPECT_GT(armas, 5);
}

TEST(MundoTest, LosPuntosDelModoAsesinoSoloSeVenEnEseModo) {
    Mundo& m = MundoDePrueba();
    auto asesinos = [&] {
        std::vector<PuntoArma*> v;
        for (auto& r : m.PuntosArma)
            if (r.get() && r->SoloAsesino) v.push_back(r.get());
        return v;
    };
    // The two PuntoCohete and the PuntoFrancotiradorAsesino of the map list.
    ASSERT_EQ(asesinos().size(), 3u);
    // Hidden and unavailable are both required, since a point that was merely invisible could
    // still be picked up.
    for (PuntoArma* p : asesinos()) EXPECT_FALSE(p->object().activeInHierarchy() || p->Disponible);
    PuntoArma::ArmasDeModo(m.PuntosArma, true);
    for (PuntoArma* p : asesinos()) EXPECT_TRUE(p->object().activeInHierarchy() && p->Disponible);
    // Besides testing the way back, this leaves the shared world as the other tests expect it.
    PuntoArma::ArmasDeModo(m.PuntosArma, false);
    for (PuntoArma* p : asesinos()) EXPECT_FALSE(p->object().activeInHierarchy() || p->Disponible);
    // The other points are never touched.
    for (auto& r : m.PuntosArma)
        if (!r->SoloAsesino) {
            EXPECT_TRUE(r->object().activeInHierarchy());
        }
}

TEST(MundoTest, ReconstruirDejaUnaSolaRaizYNadaDelMundoAnterior) {
    Mundo& m = MundoDePrueba();
    // Refs instead of pointers, because they are asked about these objects after their
    // destruction.
    Ref<Object> raizVieja = m.Raiz();
    Ref<Object> arbolViejo = Scene::find("Arbol");
    ASSERT_TRUE(arbolViejo);
    ASSERT_NE(m.Pasto(), nullptr);

    m.Construir(Bioma::Desierto());
    // Until the frame ends the old world is still there, but switched off.
    EXPECT_FALSE(raizVieja->activeSelf());
    Scene::flushDestroys();

    EXPECT_FALSE(raizVieja);
    EXPECT_FALSE(arbolViejo);
    EXPECT_EQ(Contar("MundoRaiz"), 1);
    EXPECT_EQ(Contar("Arbol"), 0);
    EXPECT_EQ(Contar("Terreno"), 1);
    // The desert has no meadow, and Praderas sits on the lasting Mundo object, not under the root.
    // Destroying the old root would therefore not remove it; the build has to.
    EXPECT_EQ(m.Pasto(), nullptr);
    EXPECT_EQ(m.object().get<Praderas>(), nullptr);
    EXPECT_EQ(Bioma::Actual, &Bioma::Desierto());
    EXPECT_GT(Contar("Cactus"), 0);
    // Everything the build made hangs under the root; only lasting objects stay at the top.
    for (Object* o : Scene::objects()) {
        // Children go with their root at the next build; an object without a parent would pile up
        // with each one.
        if (o->transform().parent()) continue;
        const std::string& n = o->name();
        EXPECT_TRUE(n == "Mundo" || n == "MundoRaiz" || n == "Sol" || n == "Clima") << n;
    }
    // A second build of the same biome gives the same lists.
    size_t objetos = m.Objetos.size(), puntos = m.PuntosArma.size();
    // Lists that were added to instead of cleared would come out twice as long.
    m.Construir(Bioma::Desierto());
    Scene::flushDestroys();
    EXPECT_EQ(m.Objetos.size(), objetos);
    EXPECT_EQ(m.PuntosArma.size(), puntos);
    EXPECT_EQ(Contar("MundoRaiz"), 1);
    MundoDePrueba();
}

TEST(MundoTest, ElRioDeCadaBioma) {
    Mundo& m = MundoDePrueba();
    struct Caso {
        const Bioma* b;
        bool malla;    // a river object is built
        bool colision; // it can be walked on
        const char* material;
        bool agua; // EnAgua in the middle of the river bed
    };
    // Covers the three kinds of river: open water, walkable ice and a dry bed. EnAgua has to
    // follow the kind and not just the position, since the point asked about lies in the same
    // river line each time.
    const Caso casos[] = {
        {&Bioma::Valle(), true, false, "Agua", true},   {&Bioma::Desierto(), false, false, "", false},
        {&Bioma::Artico(), true, true, "Hielo", false}, {&Bioma::Quemada(), true, false, "Agua", true},
        {&Bioma::Luna(), false, false, "", false},
    };
    for (const Caso& c : casos) {
        // A build also sets global state, such as gravity, fog and sky, which is read back at the
        // end of each round.
        m.Construir(*c.b);
        Scene::flushDestroys();
        Object* rio = Scene::find("Rio");
        ASSERT_EQ(rio != nullptr, c.malla) << c.b->Id;
        if (rio) {
            EXPECT_EQ(rio->get<MeshCollider>() != nullptr, c.colision) << c.b->Id;
            if (c.colision) { // the ice stops a ray from above at the water level
                Hit hit;
                ASSERT_TRUE(Physics::raycast(vec3(m.RioX(-20.0f), 50.0f, -20.0f), vec3(0.0f, -1.0f, 0.0f), 100.0f, hit,
                                             Layers::kAll, Triggers::Ignore));
                EXPECT_EQ(hit.object, rio);
                EXPECT_NEAR(hit.point.y, m.Agua(), 1e-3f);
            }
            // Recurso hands out one cached material per name, so comparing pointers is enough.
            EXPECT_EQ(rio->get<MeshRenderer>()->material(), Mundo::Recurso(c.material)) << c.b->Id;
            EXPECT_EQ(rio->get<MeshRenderer>()->castShadows, ShadowMode::Off);
        }
        // The river line is the same in every world.
        EXPECT_NEAR(m.RioX(30.0f), rioEsperado(30.0f), 1e-4f);
        EXPECT_EQ(m.EnAgua(vec3(m.RioX(30.0f), -2.0f, 30.0f)), c.agua) << c.b->Id;
        // Sky decoration: the ring everywhere but on the moon, which shows the Earth.
        EXPECT_EQ(Contar("Anillo"), c.b->AnilloEnElCielo ? 1 : 0) << c.b->Id;
        EXPECT_EQ(Contar("Tierra"), c.b->AnilloEnElCielo ? 0 : 1) << c.b->Id;
        // Ambience and gravity.
        EXPECT_FLOAT_EQ(Physics::gravity().y, -9.81f * c.b->Gravedad) << c.b->Id;
        EXPECT_EQ(Render::settings().fogEnd, c.b->NieblaFin);
        EXPECT_EQ(Render::settings().skybox, Mundo::Recurso(c.b->Cielo));
    }
    MundoDePrueba();
}

TEST(MundoTest, TenirDevuelveElMismoMaterialConBlancoYCopiasCacheadasConColor) {
    Mundo& m = MundoDePrueba();
    auto base = Paleta::Opaco(vec4(0.5f, 0.6f, 0.7f, 1.0f), 0.0f, 0.3f);
    // White would change nothing, so no copy is made; a null material stays null.
    EXPECT_EQ(m.Teñir(base, vec4(1.0f)), base);
    EXPECT_EQ(m.Teñir(nullptr, vec4(0.5f)), nullptr);
    auto t = m.Teñir(base, vec4(0.5f, 0.5f, 0.56f, 1.0f));
    ASSERT_NE(t, base);
    // The same base and tint must return the earlier copy, or each tinted object would bring a
    // material of its own.
    EXPECT_EQ(m.Teñir(base, vec4(0.5f, 0.5f, 0.56f, 1.0f)), t);
    vec4 c = t->color();
    // The tint multiplies channel by channel: 0.5 x 0.5 = 0.25, 0.6 x 0.5 = 0.3 and 0.7 x 0.56 =
    // 0.392.
    EXPECT_NEAR(c.x, 0.25f, 1e-5f);
    EXPECT_NEAR(c.y, 0.3f, 1e-5f);
    EXPECT_NEAR(c.z, 0.392f, 1e-5f);
    EXPECT_EQ(base->color(), vec4(0.5f, 0.6f, 0.7f, 1.0f)); // the shared material keeps its colour
}

TEST(MundoTest, RecursosQueFaltanSonMagentaOAusentesYQuedanEnCache) {
    // A missing material is replaced by plain magenta, so callers get something they can draw, and
    // further down that colour reveals an absent asset. A missing model gives null instead, which
    // callers have to check.
    auto falta = Mundo::Recurso("NoExiste_xyz");
    ASSERT_TRUE(falta);
    EXPECT_EQ(falta->color(), vec4(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(falta->getFloat("_Glossiness"), 0.25f);
    EXPECT_EQ(Mundo::Recurso("NoExiste_xyz"), falta);
    EXPECT_EQ(Mundo::MallaModelo("NoExiste_xyz"), nullptr);
    // Every asset the world names is in the art pack.
    for (const char* n : {"Caja", "Corteza", "Pino", "Hojas", "Agua", "Hielo", "Pasto", "Flores", "Terreno",
                          "Terreno_desierto", "Terreno_artico", "Terreno_quemada", "Terreno_luna", "Cielo",
                          "Cielo_desierto", "Cielo_artico", "Cielo_quemada", "Cielo_luna"})
        EXPECT_NE(Mundo::Recurso(n)->color(), vec4(1.0f, 0.0f, 1.0f, 1.0f)) << n;
    for (const char* n : {"roca", "penasco", "roca_musgo", "roca_musgo2", "piedra", "arbusto", "tocon", "tocon2",
                          "helecho", "tronco", "raices"}) {
        EXPECT_NE(Mundo::MallaModelo(n), nullptr) << n;
        EXPECT_NE(Mundo::Recurso(std::string("Modelos/") + n)->color(), vec4(1.0f, 0.0f, 1.0f, 1.0f)) << n;
    }
}

TEST(MundoTest, PiezaConstruyeCadaFormaConSuColisionPorDefecto) {
    struct Caso {
        int tipo;
        const char* malla;
        ColliderKind colision;
    };
    // Note that a cylinder collides as a capsule, with rounded ends, and that the flat shapes use
    // their own mesh.
    const Caso casos[] = {
        {Mundo::Esfera, "Sphere", ColliderKind::Sphere},      {Mundo::Capsula, "Capsule", ColliderKind::Capsule},
        {Mundo::Cilindro, "Cylinder", ColliderKind::Capsule}, {Mundo::Cubo, "Cube", ColliderKind::Box},
        {Mundo::Plano, "Plane", ColliderKind::Mesh},          {Mundo::Quad, "Quad", ColliderKind::Mesh}};
    auto mat = Paleta::Opaco(vec4(0.2f, 0.3f, 0.4f, 1.0f), 0.0f, 0.5f);
    for (const Caso& c : casos) {
        for (bool colision : {false, true}) {
            Object& o = Mundo::Pieza(c.tipo, vec3(1.0f, 2.0f, 3.0f), vec3(2.0f, 3.0f, 4.0f), mat, colision);
            EXPECT_EQ(o.transform().parent(), nullptr);
            EXPECT_EQ(o.transform().position(), vec3(1.0f, 2.0f, 3.0f));
            EXPECT_EQ(o.transform().localScale(), vec3(2.0f, 3.0f, 4.0f));
            ASSERT_NE(o.get<MeshRenderer>(), nullptr);
            EXPECT_EQ(o.get<MeshRenderer>()->material(), mat);
            // The cast works because Mundo's shape numbers follow the order of PrimitiveShape;
            // reordering either one would draw the wrong shapes.
            EXPECT_EQ(o.get<MeshRenderer>()->mesh, Primitives::mesh(static_cast<PrimitiveShape>(c.tipo))) << c.malla;
            Collider* col = o.get<Collider>();
            EXPECT_EQ(col != nullptr, colision) << c.malla;
            if (col) {
                EXPECT_EQ(col->kind(), c.colision) << c.malla;
            }
            Scene::destroy(o);
        }
    }
    Object& b = Mundo::Bloque(vec3(0.0f), vec3(1.0f), math::euler(0.0f, 30.0f, 6.0f), mat, false);
    // Compared by the angle between them, since a quaternion and its negative are the same
    // rotation with different components.
    EXPECT_LT(math::angle(b.transform().rotation(), math::euler(0.0f, 30.0f, 6.0f)), 0.01f);
    Scene::destroy(b);
    Scene::flushDestroys();
}

TEST(MundoTest, ElConoTieneLadosYVerticeDeArriba) {
    auto cono = Mundo::MallaCono(12);
    EXPECT_EQ(cono->name, "cono");
    // Rim and tip vertices alternate, and the pair at the seam is repeated: 2 x (12 + 1) = 26. One
    // triangle for each side leaves the base open.
    EXPECT_EQ(cono->vertexCount(), 26u);
    EXPECT_EQ(cono->triangleCount(), 12u);
    EXPECT_EQ(cono->positions()[1], vec3(0.0f, 1.0f, 0.0f));
    // Index 2 is the second rim vertex, 30 degrees round, so x is 0.866. The rim is wavy, and here
    // it dips by about 0.051.
    EXPECT_NEAR(cono->positions()[2].x, std::cos(2.0f * math::kPi / 12.0f), 1e-5f);
    EXPECT_NEAR(cono->positions()[2].y, -0.12f * std::sin(2.7f), 1e-5f);
    // The sides face outward.
    vec3 n = cono->normals()[0];
    EXPECT_GT(n.x, 0.3f);
}

// Closed round meshes of the trees: every triangle faces away from the axis or centre, none is a sliver, and
// their area is the surface's (no hole, no double layer).
TEST(MundoTest, EsferaYTroncoSonCerradosYMiranAfuera) {
    struct Caso {
        std::shared_ptr<Mesh> malla;
        bool esfera;
        size_t triangulos;
        double area; // of the smooth surface
    };
    const double pi = static_cast<double>(math::kPi);
    // The radius is 0.5, so a sphere's area is 4 x pi x 0.25 = pi. Its bands have two triangles
    // per sector, except the two at the poles with one: 24 x (2 x 12 - 2) = 528. The trunk has two
    // per side and one in the cap, 36 in all, and no bottom.
    const Caso casos[] = {
        {Mundo::MallaEsfera(24, 12), true, 2u * 24u * 11u, pi},
        {Mundo::MallaEsfera(8, 5), true, 2u * 8u * 4u, pi},
        {Mundo::MallaTronco(12), false, 3u * 12u, 2.0 * pi + 0.25 * pi}, // side 2 m high, top cap
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.malla->name);
        EXPECT_EQ(c.malla->triangleCount(), c.triangulos);
        EXPECT_EQ(c.malla->tangents().size(), c.malla->vertexCount());
        const auto& p = c.malla->positions();
        const auto& idx = c.malla->indices(0);
        double area = 0.0;
        int haciaDentro = 0;
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            vec3 a = p[idx[t]], b = p[idx[t + 1]], d = p[idx[t + 2]];
            // Its direction tells which way the triangle faces, and its length is twice the area.
            vec3 f = glm::cross(b - a, d - a);
            double doble = static_cast<double>(glm::length(f));
            EXPECT_GT(doble, 1e-5);
            area += 0.5 * doble;
            vec3 centro = (a + b + d) / 3.0f;
            // Outward is away from the centre on a sphere and away from the axis on a trunk. The
            // trunk's cap is recognised by its height, as the centre of a side triangle reaches
            // only a third of the way up, and there the upward part decides.
            vec3 fuera = c.esfera ? centro : vec3(centro.x, centro.y > 0.999f ? 1.0f : 0.0f, centro.z);
            if (glm::dot(f, fuera) <= 0.0f) haciaDentro++;
        }
        EXPECT_EQ(haciaDentro, 0);
        // Faceted surfaces are a little smaller than the smooth ones they stand for.
        EXPECT_GT(area, 0.8 * c.area);
        // The vertices lie on the smooth surface, so flat facets can only fall short of its area;
        // more would mean a double layer.
        EXPECT_LE(area, c.area);
        if (c.esfera) {
            for (const vec3& v : p) ASSERT_NEAR(glm::length(v), 0.5f, 1e-5f);
        }
    }
}

// The valley's trees and small plants draw lighter meshes than the shapes they replace, each stand-in lighter
// than the mesh before it and of the same size, so that nothing grows or shrinks when it switches.
TEST(MundoTest, ArbolesYMatasTienenSustitutosMasLigerosDelMismoTamano) {
    MundoDePrueba();
    auto cadena = [](const std::shared_ptr<Mesh>& malla, size_t pasos) {
        SCOPED_TRACE(malla->name);
        size_t n = 0;
        for (Mesh* m = malla.get(); m->lod; m = m->lod.get(), n++) {
            EXPECT_LT(m->lod->triangleCount(), m->triangleCount());
            vec3 a = m->bounds().size(), b = m->lod->bounds().size();
            for (int k = 0; k < 3; k++) EXPECT_NEAR(b[k], a[k], 0.2f * a[k]) << k;
        }
        EXPECT_EQ(n, pasos);
    };
    int copas = 0, troncos = 0;
    for (Object* o : Scene::objects()) {
        auto* r = o->get<MeshRenderer>();
        if (!r || !r->mesh) continue;
        if (o->name() == "Hojas") {
            copas++;
            EXPECT_LT(r->mesh->triangleCount(), Primitives::mesh(PrimitiveShape::Sphere)->triangleCount() * 3 / 5);
            // One crown is enough for the whole chain; the weight of the full mesh is checked on
            // each of them.
            if (copas == 1) cadena(r->mesh, 2);
        } else if (o->name() == "Tronco") {
            troncos++;
            EXPECT_LT(r->mesh->triangleCount(), Primitives::mesh(PrimitiveShape::Cylinder)->triangleCount() / 2);
        }
    }
    // Without these counts the test would pass in a world where no object bore those names.
    EXPECT_GT(copas, 50);
    EXPECT_GT(troncos, 20);
    for (const char* n : {"arbusto", "helecho", "raices"}) {
        std::shared_ptr<Mesh> m = Mundo::MallaModelo(n);
        ASSERT_TRUE(m) << n;
        cadena(m, 1);
        EXPECT_LT(m->lod->triangleCount(), m->triangleCount() * 3 / 5) << n;
    }
}

} // namespace
