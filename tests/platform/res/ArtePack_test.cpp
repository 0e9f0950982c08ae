// The default art pack as the game loads it: every asset the game names is there and usable, and the
// shapes keep the conventions the game relies on (weapon muzzles, vehicle orientation, props on the ground).
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/res/Model.h"
#include "platform/res/ResourcePaths.h"
#include "platform/res/Resources.h"
#include "platform/store/Files.h"
#include "platform/util/Json.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

// Loads from the real resource folder and collects each log line, so a test can end by checking
// that nothing was reported. Caches are emptied before and after, so that no test gets an asset
// loaded by another.
class ArtePackTest : public ::testing::Test {
protected:
    void SetUp() override {
        resources::addRoot(TARVOK_RESOURCES);
        Resources::clear();
        logging::setSink([this](logging::Level, const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it is removed before the fixture goes away.
        logging::setSink(nullptr);
        resources::clearExtraRoots();
        Resources::clear();
    }
    std::string log;
};

// Each name serves twice: as the mesh "Modelos/<name>" and as the material
// "Materiales/Modelos/<name>".
const char* const kProps[] = {"roca",  "penasco", "roca_musgo", "roca_musgo2", "piedra", "arbusto",
                              "tocon", "tocon2",  "helecho",    "tronco",      "raices"};
// Weapon keys and their catalogue lengths.
const std::pair<const char*, float> kWeapons[] = {{"fusil", 0.86f},         {"pistola", 0.21f},  {"escopeta", 0.98f},
                                                  {"francotirador", 1.11f}, {"fusil_ak", 0.88f}, {"minigun", 1.1f}};

// Adds up the tetrahedra between the origin and each triangle; dot(a, cross(b, c)) is six times
// the volume of one. For corners (1,0,0), (0,1,0), (0,0,1) it is 1, so the volume is 1/6. On a
// closed mesh the result is positive when the faces point outward, wherever the origin lies. The
// sum uses doubles because large terms of opposite sign cancel.
float signedVolume(const Mesh& m) {
    double v = 0.0;
    const auto& p = m.positions();
    for (int s = 0; s < m.submeshCount(); ++s) {
        const auto& ind = m.indices(s);
        for (size_t i = 0; i + 2 < ind.size(); i += 3)
            v += glm::dot(glm::dvec3(p[ind[i]]), glm::cross(glm::dvec3(p[ind[i + 1]]), glm::dvec3(p[ind[i + 2]])));
    }
    return static_cast<float>(v / 6.0);
}

// Goes from the node up to its root, putting each parent's transform on the left so that it
// applies after the child's. The walk ends at a negative parent index, so the parent links must
// not form a circle.
mat4 nodeWorld(const Model& m, int i) {
    mat4 w(1.0f);
    for (int n = i; n >= 0; n = m.nodes[static_cast<size_t>(n)].parent)
        w = math::trs(m.nodes[static_cast<size_t>(n)].position, m.nodes[static_cast<size_t>(n)].rotation,
                      m.nodes[static_cast<size_t>(n)].scale) *
            w;
    return w;
}

TEST_F(ArtePackTest, EveryNamedMaterialLoadsWithItsKindAndTextures) {
    // Maps each material name to the shader kind it must load with. The loops below add the
    // terrains, skies, props and weapons, whose names follow a pattern.
    std::map<std::string, ShaderKind> want = {
        {"Opaco", ShaderKind::Lit},        {"Emisivo", ShaderKind::Lit}, {"Plano", ShaderKind::Unlit},
        {"Brillo", ShaderKind::Glow},      {"Caja", ShaderKind::Lit},    {"Corteza", ShaderKind::Lit},
        {"Pino", ShaderKind::Lit},         {"Hojas", ShaderKind::Lit},   {"Agua", ShaderKind::Water},
        {"Hielo", ShaderKind::Lit},        {"Pasto", ShaderKind::Grass}, {"Flores", ShaderKind::Grass},
        {"Fogonazo", ShaderKind::Particle}};
    for (const char* t : {"Terreno", "Terreno_desierto", "Terreno_artico", "Terreno_quemada", "Terreno_luna"})
        want[t] = ShaderKind::Terrain;
    for (const char* c : {"Cielo", "Cielo_desierto", "Cielo_artico", "Cielo_quemada", "Cielo_luna"})
        want[c] = ShaderKind::Sky;
    for (const char* p : kProps) want[std::string("Modelos/") + p] = ShaderKind::Lit;
    for (auto [w, largo] : kWeapons) want[std::string("Modelos/arma_") + w] = ShaderKind::Lit;

    for (const auto& [name, kind] : want) {
        auto m = Resources::material("Materiales/" + name);
        // Stops at the first missing material, since the next line reads through the pointer.
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->kind(), kind) << name;
    }
    for (const char* t : {"Terreno", "Terreno_desierto", "Terreno_artico", "Terreno_quemada", "Terreno_luna"}) {
        auto m = Resources::material(std::string("Materiales/") + t);
        for (const char* layer : {"_MainTex", "_Layer0", "_Layer1", "_Layer2", "_Layer3"})
            EXPECT_NE(m->getTexture(layer), nullptr) << t << " " << layer;
    }
    // The texture holds directions rather than colours, so an sRGB conversion would bend them.
    EXPECT_FALSE(Resources::material("Materiales/Agua")->getTexture("_MainTex")->options().srgb); // a normal map
    EXPECT_NE(Resources::material("Materiales/Cielo_luna")->getTexture("_MainTex"), nullptr);
    // Every texture a material names exists: nothing was reported missing.
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(ArtePackTest, EveryTextureOfThePackIsBetween256And512Pixels) {
    // The sizes are checked for the textures listed in the pack's own index, so a new texture is
    // covered as soon as it is listed there.
    auto text = files::readText(std::string(TARVOK_RESOURCES) + "/arte.json");
    ASSERT_TRUE(text);
    auto index = json::parse(*text);
    ASSERT_TRUE(index && (*index)["texturas"].is_array());
    ASSERT_FALSE((*index)["texturas"].empty());
    for (const auto& n : (*index)["texturas"]) {
        auto t = Resources::texture(n.get<std::string>());
        ASSERT_NE(t, nullptr) << n;
        // The shorter side sets the lower limit and the longer side the upper one: 256x512 passes,
        // 128x512 and 512x1024 do not.
        EXPECT_GE(std::min(t->width(), t->height()), 256) << n;
        EXPECT_LE(std::max(t->width(), t->height()), 512) << n;
    }
}

TEST_F(ArtePackTest, PropsAreClosedShapesStandingOnTheGround) {
    for (const char* p : kProps) {
        auto m = Resources::mesh(std::string("Modelos/") + p);
        ASSERT_NE(m, nullptr) << p;
        // Bases sink a little into the ground and never float above it.
        EXPECT_LT(m->bounds().min().y, 0.0f) << p;
        // Together with the check above, the lowest point must lie between 0 and 35 cm below the
        // ground.
        EXPECT_GT(m->bounds().min().y, -0.35f) << p;
        // Faces point outward after the round trip through glTF (the fern's leaves are two-sided).
        if (std::string(p) != "helecho") {
            EXPECT_GT(signedVolume(*m), 0.0f) << p;
        }
    }
    // Sized for the world builder's scales: a rock at scale 1.1 covers about its obstacle's 0.7 m radius.
    Bounds roca = Resources::mesh("Modelos/roca")->bounds();
    // Half the width at scale 1.1 is the radius covered: a rock about 1.27 m wide gives 0.7 m.
    EXPECT_NEAR(roca.size().x * 1.1f * 0.5f, 0.7f, 0.2f);
    Bounds tronco = Resources::mesh("Modelos/tronco")->bounds();
    // The trunk may lie along x or z, so the longer horizontal side is taken as its length.
    EXPECT_NEAR(std::max(tronco.size().x, tronco.size().z), 3.2f, 0.4f);
}

TEST_F(ArtePackTest, WeaponsHaveTheMuzzleAtTheOriginAndTheCatalogueLengthBehindIt) {
    for (auto [key, largo] : kWeapons) {
        auto m = Resources::mesh(std::string("Modelos/arma_") + key);
        ASSERT_NE(m, nullptr) << key;
        Bounds b = m->bounds();
        // The weapon reaches from its muzzle at z = 0 back to minus its length: "fusil" runs from
        // 0 to -0.86.
        EXPECT_NEAR(b.max().z, 0.0f, 0.005f) << key;
        EXPECT_NEAR(b.min().z, -largo, 0.015f) << key;
        // The bore lies on the z axis: the muzzle's faces surround it.
        vec3 mn(1e9f), mx(-1e9f);
        // Only vertices in the last 4 mm count, so a stock, grip or sight further back does not
        // shift the centre.
        for (vec3 p : m->positions())
            if (p.z > -0.004f) {
                mn = glm::min(mn, p);
                mx = glm::max(mx, p);
            }
        // The middle of the extremes is used rather than the mean of the vertices, which would
        // lean towards the side with more of them.
        EXPECT_NEAR((mn.x + mx.x) * 0.5f, 0.0f, 0.01f) << key;
        EXPECT_NEAR((mn.y + mx.y) * 0.5f, 0.0f, 0.03f) << key;
        EXPECT_GT(signedVolume(*m), 0.0f) << key;
    }
}

TEST_F(ArtePackTest, VehiclesFaceTheWayTheGameTurnsThem) {
    // The game turns the humvee and the pickup around and keeps the truck as stored.
    const std::pair<const char*, float> frente[] = {{"humvee", -1.0f}, {"camioneta", -1.0f}, {"camion", 1.0f}};
    // signo is the side of the z axis on which the front wheels lie.
    for (auto [name, signo] : frente) {
        auto m = Resources::model(std::string("Vehiculos/") + name);
        ASSERT_NE(m, nullptr) << name;
        Bounds b = m->bounds();
        EXPECT_GT(b.size().z, b.size().x) << name << " is longer than wide";
        EXPECT_NEAR(b.min().y, 0.0f, 0.05f) << name << " wheels on the ground";
        for (const char* rueda : {"rueda0", "rueda1"}) {
            int n = m->findNode(rueda);
            // findNode gives an index, negative when there is no such node, so it is checked
            // before it is used on the nodes.
            ASSERT_GE(n, 0) << name;
            // The sign folds both directions into one check: the humvee's front wheels must be at
            // z below -1, the truck's above 1.
            EXPECT_GT(m->nodes[static_cast<size_t>(n)].position.z * signo, 1.0f) << name << " front wheel";
        }
        for (const auto& node : m->nodes)
            for (const auto& mat : node.materials) EXPECT_NE(mat, nullptr) << name;
    }
    // The plane's nose points along +x (the game turns it a quarter turn) and its propellers spin about
    // their own z axis, which points along the flight.
    auto avion = Resources::model("Vehiculos/avion");
    ASSERT_NE(avion, nullptr);
    Bounds b = avion->bounds();
    // The span is taken from the longer horizontal side, and the next check makes sure that side
    // is z, across the flight along x.
    EXPECT_NEAR(std::max(b.size().x, b.size().z), 40.0f, 1.0f); // wing span
    EXPECT_GT(b.size().z, b.size().x);
    for (int i = 0; i < 4; ++i) {
        int n = avion->findNode("helice" + std::to_string(i));
        ASSERT_GE(n, 0) << i;
        ASSERT_NE(avion->nodes[static_cast<size_t>(n)].mesh, nullptr);
        // The fourth component 0 turns the axis without moving it, and normalizing removes any
        // scale from the nodes above. The 0.99 below allows about 8 degrees away from +x.
        vec3 eje = glm::normalize(vec3(nodeWorld(*avion, n) * vec4(0.0f, 0.0f, 1.0f, 0.0f)));
        EXPECT_GT(eje.x, 0.99f) << i;
        // Column 3 of the matrix is the node's position with all its parents applied.
        EXPECT_GT(vec3(nodeWorld(*avion, n)[3]).x, 3.0f) << i << " ahead of the wing";
    }
    // The canopy flies above the model's origin with its cords down to the harness below it.
    Bounds p = Resources::model("Vehiculos/paracaidas")->bounds();
    // The origin lies between canopy and harness: about half a metre of the model is above it and
    // one metre below.
    EXPECT_NEAR(p.max().y, 0.55f, 0.15f);
    EXPECT_NEAR(p.min().y, -1.0f, 0.1f);
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(ArtePackTest, PostShaderHasItsFourPassesAndParameters) {
    auto s = Resources::shader("Shaders/Post");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->passCount(), 4);
    // Looks for the names in the text of the pass that uses them, the threshold in pass 0 and the
    // rest in pass 3, so it needs no GL context.
    EXPECT_NE(s->pass(0).source.find("_Umbral"), std::string::npos);
    for (const char* p :
         {"_Bloom", "_Intensidad", "_Exposicion", "_Contraste", "_Saturacion", "_Vineta", "_Nitidez", "_Tinte"})
        EXPECT_NE(s->pass(3).source.find(p), std::string::npos) << p;
}

TEST_F(ArtePackTest, GeneratorWritesTheSameBytesEveryRun) {
    // The generator sits beside the tests; its sources beside this file's folder.
    std::string arte = files::executableDirectory() + "/tarvok-arte";
    // Three folders up from this source file, then "arte". It relies on the path the file was
    // compiled with still being there when the test runs.
    std::string fuentes = (std::filesystem::path(__FILE__).parent_path() / "../../../arte").lexically_normal().string();
    if (!files::exists(arte)) GTEST_SKIP() << "tarvok-arte is not built beside the tests";
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::string otra =
        (std::filesystem::temp_directory_path() / ("tarvok-arte-" + std::to_string(::getpid()))).string();
    // The quotes keep paths with spaces in one piece, and the generator's own output is discarded.
    std::string orden = "\"" + arte + "\" --salida \"" + otra + "\" --fuentes \"" + fuentes + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
    auto index = files::readText(otra + "/arte.json");
    ASSERT_TRUE(index);
    // The indexes are compared first: once they match, the names read below stand for both packs.
    // An index that cannot be read counts as empty text and fails here.
    EXPECT_EQ(*index, files::readText(std::string(TARVOK_RESOURCES) + "/arte.json").value_or(""));
    auto j = json::parse(*index);
    ASSERT_TRUE(j);
    const std::pair<const char*, const char*> kinds[] = {
        {"mallas", ".glb"}, {"materiales", ".mat.json"}, {"texturas", ".png"}, {"shaders", ".glsl"}};
    // Counts the files compared, so that an index with empty lists cannot pass without checking
    // anything.
    int comparados = 0;
    for (auto [kind, ext] : kinds)
        for (const auto& n : (*j)[kind]) {
            std::string rel = n.get<std::string>() + ext;
            auto a = files::readText(otra + "/" + rel);
            auto b = files::readText(std::string(TARVOK_RESOURCES) + "/" + rel);
            ASSERT_TRUE(a && b) << rel;
            // Compared inside EXPECT_TRUE so that a difference prints the file's name and not the
            // whole content of a binary file.
            EXPECT_TRUE(*a == *b) << rel << " differs between runs";
            ++comparados;
        }
    EXPECT_GT(comparados, 0);
    std::filesystem::remove_all(otra);
}

} // namespace
