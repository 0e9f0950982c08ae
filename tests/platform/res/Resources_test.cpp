// The resource store on a folder of its own: lookup, caching of misses, broken files, and what each loader
// makes of a file.
#include "GlbFixture.h"
#include "PngFixture.h"

#include "platform/audio/AudioClip.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Shader.h"
#include "platform/res/Model.h"
#include "platform/res/Printable.h"
#include "platform/res/ResourcePaths.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/store/Files.h"
#include "platform/util/Image.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test a private folder registered as a resource root, an empty cache, and a log string
// that collects what the loaders report. The roots, the cache, the log sink and the scene outlive
// the fixture, so TearDown has to undo all of them or the next test starts with this one's state.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders. A folder left by a run that ended before TearDown is removed first.
        raiz = (fs::temp_directory_path() / ("tarvok-res-" + std::to_string(::getpid()))).string();
        fs::remove_all(raiz);
        fs::create_directories(raiz);
        resources::addRoot(raiz);
        // The store remembers misses as well as hits, so a name looked up by an earlier test would
        // stay null here even after its file is written.
        Resources::clear();
        logging::setSink([this](logging::Level, const std::string& line) { log += line + "\n"; });
    }
    void TearDown() override {
        // The sink captures this; left installed, it would append to the log of a fixture that no
        // longer exists.
        logging::setSink(nullptr);
        resources::clearExtraRoots();
        Resources::clear();
        // Tests that instantiate a model leave its objects in the scene.
        Scene::reset();
        fs::remove_all(raiz);
    }
    // Writes the bytes unchanged below the test folder, creating subfolders as needed. The stream
    // is a temporary that closes at the end of its statement, so the file is complete when the
    // path is returned. Tests look for that returned path in the log.
    std::string write(const std::string& name, const std::string& bytes) {
        fs::path p = fs::path(raiz) / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Writes a 2 by 2 opaque picture of one colour, so the first byte of the loaded pixels is the
    // red value passed in. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    void png(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
        image::Pixels p;
        p.width = p.height = 2;
        p.rgba = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
        fs::create_directories((fs::path(raiz) / name).parent_path());
        ASSERT_TRUE(image::writePng((fs::path(raiz) / name).string(), p));
    }
    std::string raiz;
    std::string log;
};

TEST_F(ResourcesTest, MissingAssetsAreNullAndStayCachedUntilCleared) {
    EXPECT_EQ(Resources::material("Prueba/luego"), nullptr);
    // Taken after the first miss, so an equal count later means that the second lookup added no
    // entry.
    size_t n = Resources::cachedCount();
    EXPECT_EQ(Resources::material("Prueba/luego"), nullptr);
    EXPECT_EQ(Resources::cachedCount(), n); // the miss was remembered
    // The file exists from here on, yet the remembered miss still answers until the cache is
    // cleared.
    write("Prueba/luego.mat.json", R"({"shader": "Unlit"})");
    EXPECT_EQ(Resources::material("Prueba/luego"), nullptr);
    Resources::clear();
    auto m = Resources::material("Prueba/luego");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind(), ShaderKind::Unlit);
    EXPECT_EQ(Resources::material("Prueba/luego"), m); // one shared object
    // An absent file is an ordinary null result and leaves no log line, unlike a file that exists
    // but cannot be used.
    EXPECT_TRUE(log.empty()) << log;
}

TEST_F(ResourcesTest, BrokenFilesAreLoggedWithTheirPathAndTreatedAsMissing) {
    // The file name carries its extension while the load call asks by bare resource name. The
    // function turns the different pointer types of the loaders into one yes or no.
    struct Case {
        const char* file;
        const char* bytes;
        std::function<bool()> load;
    };
    // The inputs fail at different depths: the first is JSON cut off in the middle, the second
    // parses but names an unknown shader, the third begins like a glTF file and then turns to
    // garbage, and the fourth does not even begin like one.
    const Case cases[] = {
        {"Roto/a.mat.json", "{\"shader\": ", [] { return Resources::material("Roto/a") != nullptr; }},
        {"Roto/b.mat.json", R"({"shader": "Inventado"})", [] { return Resources::material("Roto/b") != nullptr; }},
        {"Roto/c.glb", "glTF basura", [] { return Resources::mesh("Roto/c") != nullptr; }},
        {"Roto/d.glb", "no es un modelo", [] { return Resources::model("Roto/d") != nullptr; }},
        {"Roto/e.png", "\x89PNG roto", [] { return Resources::texture("Roto/e") != nullptr; }},
        {"Roto/f.glsl", "void main() {}", [] { return Resources::shader("Roto/f") != nullptr; }},
    };
    for (const Case& c : cases) {
        std::string path = write(c.file, c.bytes);
        log.clear();
        EXPECT_FALSE(c.load()) << c.file;
        EXPECT_NE(log.find(path), std::string::npos) << c.file << ": " << log;
        // The second load has to be answered from the remembered failure: null again, with nothing
        // new in the log.
        log.clear();
        EXPECT_FALSE(c.load()) << c.file;
        EXPECT_TRUE(log.empty()) << c.file << " was logged twice";
    }
}

TEST_F(ResourcesTest, MaterialFilesSetEveryPropertyAndLoadTheirTextures) {
    png("Texturas/rojo.png", 200, 10, 10);
    png("Texturas/normal.png", 128, 128, 255);
    // Textures can be given in two forms, a plain resource name or an object that also sets srgb.
    // The last property names a file that was never written, and the rest of the material has to
    // load in spite of it.
    write("Materiales/Prueba.mat.json", R"({"shader": "Lit", "queue": 2450, "cull": "off", "properties": {
        "_Color": [0.5, 0.25, 1, 1], "_Glossiness": 0.3, "_MainTex_ST": [2, 3, 0, 0], "_MainTex": "Texturas/rojo",
        "_BumpMap": {"texture": "Texturas/normal", "srgb": false}, "_Otra": "Texturas/falta"}})");
    auto m = Resources::material("Materiales/Prueba");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind(), ShaderKind::Lit);
    EXPECT_EQ(m->renderQueue, 2450);
    EXPECT_EQ(m->cull, CullMode::Off);
    EXPECT_EQ(m->getColor("_Color"), vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.3f);
    EXPECT_EQ(m->getVector("_MainTex_ST"), vec4(2.0f, 3.0f, 0.0f, 0.0f));
    auto main = m->getTexture("_MainTex");
    auto bump = m->getTexture("_BumpMap");
    ASSERT_TRUE(main && bump);
    // The plain form defaults to sRGB colour, while the object form asked for raw data, as a
    // normal map needs.
    EXPECT_TRUE(main->options().srgb);
    EXPECT_FALSE(bump->options().srgb);
    EXPECT_EQ(main->pixels()[0], 200);
    // The same picture asked for as data is a texture of its own; asked for the same way, the same one.
    EXPECT_NE(Resources::texture("Texturas/rojo", false), main);
    EXPECT_EQ(Resources::texture("Texturas/rojo"), main);
    // A missing texture is reported with the material's file and leaves the property unset.
    EXPECT_NE(log.find("Texturas/falta"), std::string::npos) << log;
    EXPECT_EQ(m->getTexture("_Otra"), nullptr);
}

TEST_F(ResourcesTest, MaterialsCanUseALoadedShader) {
    // The shader text holds one pass with both stages in a single file, each between its own
    // preprocessor guard. The _K uniform is the one the material sets below.
    write("Shaders/Prueba.glsl",
          "// #pass 0 uno\n#ifdef VERTEX\nin vec2 aPos;\nvoid main() { gl_Position = vec4(aPos, 0.0, 1.0); }\n"
          "#endif\n#ifdef FRAGMENT\nout vec4 c;\nuniform float _K;\nvoid main() { c = vec4(_K); }\n#endif\n");
    write("Materiales/Propio.mat.json", R"({"shader": "Shaders/Prueba", "properties": {"_K": 0.5}})");
    auto m = Resources::material("Materiales/Propio");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind(), ShaderKind::Custom);
    // Pointer equality shows that the material went through the same cache as a direct lookup, so
    // both share one shader.
    EXPECT_EQ(m->shader(), Resources::shader("Shaders/Prueba"));
    EXPECT_FLOAT_EQ(m->getFloat("_K"), 0.5f);
}

// The same file is loaded in two ways. As a mesh it becomes one piece with the node offsets
// applied to its vertices; as a model it keeps its nodes, parents and materials, and instantiating
// it builds matching objects.
TEST_F(ResourcesTest, MeshBakesTheNodeTreeWhileModelKeepsIt) {
    write("Materiales/Caja.mat.json", R"({"shader": "Lit", "properties": {"_Glossiness": 0.7}})");
    GlbFixture f;
    // The fixture returns the index of the node it made, which the trunk below lists as its child.
    int hijo = f.triangle("hoja");
    f.doc["materials"] = nlohmann::json::array({{{"name", "Materiales/Caja"}}});
    f.doc["meshes"][0]["primitives"][0]["material"] = 0;
    f.doc["nodes"].push_back({{"name", "tronco"}, {"translation", {0.0, 5.0, 0.0}}, {"children", {hijo}}});
    // The leaf is node 0 and the trunk pushed after it is node 1. Only the trunk is a scene root,
    // so the leaf is reached through it and picks up its offset.
    f.doc["scenes"][0]["nodes"] = {1};
    std::vector<uint8_t> b = f.bytes();
    write("Modelos/arbol.glb", std::string(b.begin(), b.end()));

    auto mesh = Resources::mesh("Modelos/arbol");
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(mesh->bounds().min().y, 5.0f, 1e-5f); // the parent's offset is applied
    EXPECT_EQ(mesh->triangleCount(), 1u);

    auto model = Resources::model("Modelos/arbol");
    ASSERT_NE(model, nullptr);
    int n = model->findNode("hoja");
    // A negative index would turn into a huge one in the casts to size_t below, so the test stops
    // here.
    ASSERT_GE(n, 0);
    EXPECT_EQ(model->nodes[static_cast<size_t>(n)].parent, model->findNode("tronco"));
    ASSERT_EQ(model->nodes[static_cast<size_t>(n)].materials.size(), 1u);
    // The material in the file carries a resource name, and the node ends up with the shared
    // project material of that name instead of one built from the file.
    EXPECT_EQ(model->nodes[static_cast<size_t>(n)].materials[0], Resources::material("Materiales/Caja"));

    Object& top = model->instantiate();
    // The top object is named after the last part of the resource path: Modelos/arbol gives arbol.
    EXPECT_EQ(top.name(), "arbol");
    Transform* hoja = top.transform().find("tronco/hoja");
    ASSERT_NE(hoja, nullptr);
    // The leaf has no translation of its own, so its world height of 5 comes entirely from the
    // trunk.
    EXPECT_NEAR(hoja->position().y, 5.0f, 1e-5f);
    ASSERT_NE(hoja->object().get<MeshRenderer>(), nullptr);
    // The instance points at the model's own mesh and does not copy it.
    EXPECT_EQ(hoja->object().get<MeshRenderer>()->mesh, model->nodes[static_cast<size_t>(n)].mesh);
}

TEST_F(ResourcesTest, SkinnedMeshesKeepTheirJointsAndInstancesBindTheirBones) {
    GlbFixture f;
    int malla = f.triangle("cuerpo");
    // Four joint numbers for each of the three vertices, paired with the four weights on the next
    // line. Slots with weight 0 do not pull the vertex, so their joint number 0 is only filler.
    int joints = f.accessor<uint8_t>({0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}, 5121, "VEC4", 3);
    int weights = f.accessor<float>({0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 0.25f, 0.75f, 0, 0}, 5126, "VEC4", 3);
    f.doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = joints;
    f.doc["meshes"][0]["primitives"][0]["attributes"]["WEIGHTS_0"] = weights;
    // Two matrices stored column by column, so the last four numbers of each are its translation:
    // none for the first joint and (2, -1, 0) for the second.
    std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,
                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, -1, 0, 1};
    int inversas = f.accessor<float>(ibm, 5126, "MAT4", 2);
    // Refers to a node that does not exist yet. The mesh is node 0, this one becomes node 1 and
    // the next push becomes node 2, so the order of the two pushes must not change.
    f.doc["nodes"].push_back({{"name", "cadera"}, {"children", {malla + 2}}});
    f.doc["nodes"].push_back({{"name", "pecho"}, {"translation", {0.0, 1.0, 0.0}}});
    f.doc["nodes"][malla]["skin"] = 0;
    // The order of this joint list gives the joint numbers used by the vertices, the inverse bind
    // matrices and the bones their meaning: 0 is cadera and 1 is pecho.
    f.doc["skins"] = nlohmann::json::array(
        {{{"joints", {malla + 1, malla + 2}}, {"inverseBindMatrices", inversas}, {"skeleton", malla + 1}}});
    // The mesh and the skeleton are separate roots, so the bones cannot be found by searching
    // below the mesh node.
    f.doc["scenes"][0]["nodes"] = {malla, malla + 1};
    std::vector<uint8_t> b = f.bytes();
    write("Personajes/prueba.glb", std::string(b.begin(), b.end()));

    auto mesh = Resources::mesh("Personajes/prueba");
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->isSkinned());
    // Vertex 2 takes the third group of four from each array, joints 0 and 1 with weights 0.25 and
    // 0.75.
    EXPECT_EQ(mesh->joints()[2], glm::ivec4(0, 1, 0, 0));
    EXPECT_EQ(mesh->weights()[2], vec4(0.25f, 0.75f, 0.0f, 0.0f));
    ASSERT_EQ(mesh->bindPoses().size(), 2u);
    // The second joint's inverse bind moves by (2, -1, 0) in glTF: (-2, -1, 0) in the mirrored frame.
    EXPECT_EQ(vec3(mesh->bindPoses()[1][3]), vec3(-2.0f, -1.0f, 0.0f));

    auto model = Resources::model("Personajes/prueba");
    ASSERT_NE(model, nullptr);
    Object& top = model->instantiate();
    Transform* cuerpo = top.transform().find("cuerpo");
    ASSERT_NE(cuerpo, nullptr);
    auto* r = cuerpo->object().get<SkinnedMeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bones.size(), 2u);
    // Checked before the names are read, because an unbound bone would be dereferenced as null.
    ASSERT_TRUE(r->bones[0].get() && r->bones[1].get());
    EXPECT_EQ(r->bones[0].get()->name(), "cadera");
    EXPECT_EQ(r->bones[1].get()->name(), "pecho");
    // The hip sits at the origin and the chest is 1 above it, so a world height of 1 shows that
    // the bone kept its place in the hierarchy.
    EXPECT_NEAR(r->bones[1].get()->transform().position().y, 1.0f, 1e-5f);
    EXPECT_EQ(r->rootBone.get(), r->bones[0].get());
}

TEST_F(ResourcesTest, ClipsPreferWavOverOggAndBrokenOnesAreMissing) {
    // 800 samples at 8000 per second make a tenth of a second of sound; both numbers are checked
    // after loading.
    std::vector<float> tono(800);
    for (size_t i = 0; i < tono.size(); ++i) tono[i] = 0.5f * std::sin(static_cast<float>(i) * 0.1f);
    auto original = AudioClip::fromSamples("tono", tono, 8000);
    ASSERT_NE(original, nullptr);
    fs::create_directories(fs::path(raiz) / "Audio");
    ASSERT_TRUE(original->saveWav((fs::path(raiz) / "Audio/tono.wav").string()));
    // Shares its resource name with the WAV but cannot be decoded, so a clip that loads with 800
    // samples must have come from the WAV.
    write("Audio/tono.ogg", "OggS roto");
    auto c = Resources::clip("Audio/tono");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->length(), 800);
    EXPECT_EQ(c->sampleRate(), 8000);
    std::string roto = write("Audio/roto.ogg", "OggS roto");
    EXPECT_EQ(Resources::clip("Audio/roto"), nullptr);
    EXPECT_NE(log.find(roto), std::string::npos) << log;
}

TEST_F(ResourcesTest, ATextureThatIsNotAPngIsRefusedBeforeDecoding) {
    const auto& tga = png_fixture::kTgaBomb;
    // The name ends in .png, so only the content can give the file away.
    std::string path = write("Texturas/pino.png", std::string(tga.begin(), tga.end()));
    EXPECT_EQ(Resources::texture("Texturas/pino"), nullptr);
    EXPECT_NE(log.find("\"Texturas/pino\" (" + path + ") cannot be used: not a PNG image"), std::string::npos) << log;
    // A model whose texture is one keeps its material, without the texture.
    GlbFixture f;
    f.triangle();
    while (f.bin.size() % 4) f.bin.push_back(0);
    // The view has to be recorded before the bytes are appended, while the buffer's size is still
    // the offset at which they will begin.
    f.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", f.bin.size()}, {"byteLength", tga.size()}});
    f.bin.insert(f.bin.end(), tga.begin(), tga.end());
    // From here the indices form a chain: the primitive uses material 0, which uses texture 0,
    // which uses image 0, which reads the buffer view just added.
    f.doc["images"] = nlohmann::json::array({{{"bufferView", f.doc["bufferViews"].size() - 1}}});
    f.doc["textures"] = nlohmann::json::array({{{"source", 0}}});
    f.doc["materials"] = nlohmann::json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    f.doc["meshes"][0]["primitives"][0]["material"] = 0;
    auto bytes = f.bytes();
    write("Modelos/pino.glb", std::string(bytes.begin(), bytes.end()));
    // The first half of the test already logged the same reason, which would satisfy the last
    // check without the model being loaded.
    log.clear();
    auto model = Resources::model("Modelos/pino");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->nodes.at(0).materials.size(), 1u);
    EXPECT_EQ(model->nodes[0].materials[0]->getTexture("_MainTex"), nullptr);
    EXPECT_NE(log.find("embedded image 0 cannot be used: not a PNG image"), std::string::npos) << log;
}

TEST_F(ResourcesTest, ABrokenMaterialSaysWhatIsWrongInPrintableText) {
    // The bytes are a std::string because one input is built at run time and another is given with
    // an explicit length.
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
    };
    // The first file holds 4194304 letters plus the JSON around them, so it is just over the
    // limit. In the last one the JSON escape decodes to a single ESC byte, which the message must
    // show as the four characters \x1b.
    const Case cases[] = {
        {"Roto/grande.mat.json", "{\"shader\": \"Lit\", \"x\": \"" + std::string(4u << 20, 'a') + "\"}",
         "limit of 4194304 bytes"},
        {"Roto/basura.mat.json", std::string("\x01\x1b[2J\xff\xfe garbage", 14), "not valid JSON"},
        {"Roto/sombra.mat.json", "{\"shader\": \"Shaders/\\u001b[31m\"}", "unknown shader \"Shaders/\\x1b[31m\""},
    };
    for (const Case& c : cases) {
        std::string path = write(c.file, c.bytes);
        log.clear();
        // Cuts at the first dot to get the resource name: Roto/grande.mat.json becomes
        // Roto/grande.
        EXPECT_EQ(Resources::material(std::string(c.file).substr(0, std::string(c.file).find('.'))), nullptr);
        size_t at = log.find("cannot be used: ");
        ASSERT_NE(at, std::string::npos) << c.file << ": " << log;
        // 16 is the length of the marker searched for above, so what remains starts at the reason
        // itself.
        std::string reason = log.substr(at + 16);
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.file << ": " << log;
        EXPECT_EQ(resources::printable(reason, 100000), reason) << c.file; // nothing left to escape
        // Even the file of more than four million bytes leaves only a short message, so its
        // contents are not echoed.
        EXPECT_LT(log.size(), 1000u) << c.file;
    }
}

} // namespace
