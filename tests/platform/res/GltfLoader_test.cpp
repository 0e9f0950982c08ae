// The glTF reader: the conversion into the engine's frame and its refusal of malformed files.
#include "GlbFixture.h"
#include "PngFixture.h"

#include "platform/res/GltfLoader.h"
#include "platform/util/Digest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/resource.h>

namespace {

// Feeds GLB files built in memory to gltf::load and checks both what it converts and what it turns
// down. Each test starts from the fixture's triangle, edits the document or the binary chunk, and
// only then serialises it. Faults in geometry, nodes or buffers must fail the whole load with a
// message, while a bad image leaves the load successful and carries its own error. The helpers
// give a triangle's geometric normal, embed image bytes, and read the process's peak memory.
vec3 faceNormal(const gltf::Primitive& p, size_t tri) {
    vec3 a = p.positions[p.indices[tri * 3]], b = p.positions[p.indices[tri * 3 + 1]],
         c = p.positions[p.indices[tri * 3 + 2]];
    return glm::cross(b - a, c - a);
}

// Mirroring x alone would turn the edges into (-1, 0, 0) and (0, 1, 0), whose cross product (0, 0,
// -1) opposes the stored normal (0, 0, 1). The dot product is positive only if the loader also
// reverses the order of the indices.
TEST(GltfLoaderTest, TriangleIsMirroredAndStaysFrontFacing) {
    GlbFixture f;
    f.triangle();
    std::string err;
    auto d = gltf::load(f.bytes(), err);
    ASSERT_TRUE(d) << err;
    ASSERT_EQ(d->meshes.size(), 1u);
    const gltf::Primitive& p = d->meshes[0].primitives[0];
    EXPECT_EQ(p.positions[1], vec3(-1.0f, 0.0f, 0.0f)); // glTF's +x is the model's left
    EXPECT_EQ(p.uvs[0], vec2(0.0f, 1.0f));              // v counted from the bottom
    EXPECT_EQ(p.uvs[2], vec2(0.0f, 0.0f));
    // The engine's front faces wind clockwise: cross(b - a, c - a) points along the stored normal.
    EXPECT_GT(glm::dot(faceNormal(p, 0), p.normals[0]), 0.0f);
    EXPECT_EQ(d->roots, std::vector<int>{0});
}

TEST(GltfLoaderTest, NodeTransformsAndAnimationKeysMirrorConsistently) {
    GlbFixture f;
    int n = f.triangle();
    // Sine and cosine of 45 degrees, half the turn, as a quaternion needs; glTF orders it x, y, z,
    // w.
    const float s = std::sqrt(0.5f);
    f.doc["nodes"][n]["translation"] = {1.0, 2.0, 3.0};
    f.doc["nodes"][n]["rotation"] = {0.0, s, 0.0, s}; // 90 degrees about y
    int times = f.accessor<float>({0.0f, 1.0f}, 5126, "SCALAR", 2);
    int moves = f.accessor<float>({1, 0, 0, 2, 0, 0}, 5126, "VEC3", 2);
    f.doc["animations"] = nlohmann::json::array(
        {{{"name", "andar"},
          {"samplers", nlohmann::json::array({{{"input", times}, {"output", moves}}})},
          {"channels",
           nlohmann::json::array({{{"sampler", 0}, {"target", {{"node", n}, {"path", "translation"}}}}})}}});
    std::string err;
    auto d = gltf::load(f.bytes(), err);
    ASSERT_TRUE(d) << err;
    // In glTF the node takes (1, 0, 0) to R(1, 0, 0) + t = (0, 0, -1) + (1, 2, 3) = (1, 2, 2); in the
    // engine the mirrored node must take the mirrored point to the mirrored result.
    vec3 p = vec3(gltf::localMatrix(d->nodes[static_cast<size_t>(n)]) * vec4(-1.0f, 0.0f, 0.0f, 1.0f));
    // The glTF result (1, 2, 2) with its x negated.
    EXPECT_NEAR(p.x, -1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 2.0f, 1e-5f);
    ASSERT_EQ(d->animations.size(), 1u);
    EXPECT_FLOAT_EQ(d->animations[0].duration, 1.0f);
    // Keys hold positions in the same frame as the node's own translation, so they need the same
    // mirroring: the second key (2, 0, 0) becomes (-2, 0, 0).
    EXPECT_EQ(vec3(d->animations[0].channels[0].values[1]), vec3(-2.0f, 0.0f, 0.0f));
}

TEST(GltfLoaderTest, MalformedFilesAreRefusedWithAReason) {
    struct Case {
        // Names the case in failure messages, as the loop gives no other hint of which one failed.
        const char* what;
        // Runs before serialising, so the container's lengths still agree with the spoiled
        // content.
        std::function<void(GlbFixture&)> spoil;
        // Runs on the finished bytes, for damage to the container itself; most cases leave it
        // null.
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> cut = nullptr;
    };
    // Indices are little-endian 16-bit values at the end of the chunk, so size() - 2 is the low
    // byte of the last one. Writing 9 there points past the three vertices.
    const std::vector<Case> cases = {
        {"empty input", [](GlbFixture&) {}, [](std::vector<uint8_t>) { return std::vector<uint8_t>{}; }},
        {"truncated file", [](GlbFixture&) {},
         [](std::vector<uint8_t> b) {
             // The two headers take 20 bytes, which leaves 20 bytes of JSON while the lengths
             // still announce the full file.
             b.resize(40);
             return b;
         }},
        {"accessor longer than its data", [](GlbFixture& f) { f.doc["accessors"][1]["count"] = 100000; }},
        {"index beyond the vertices", [](GlbFixture& f) { f.bin[f.bin.size() - 2] = 9; }}, // the last index, 2 -> 9
        {"buffer view out of range", [](GlbFixture& f) { f.doc["accessors"][2]["bufferView"] = 42; }},
        {"node that is its own child", [](GlbFixture& f) { f.doc["nodes"][0]["children"] = {0}; }},
        {"loop of nodes",
         [](GlbFixture& f) {
             // Node 1 takes node 0 as its child and node 0 then takes node 1, so a walk down the
             // children would never end.
             f.doc["nodes"].push_back({{"name", "b"}, {"children", {0}}});
             f.doc["nodes"][0]["children"] = {1};
         }},
        {"external buffer file",
         [](GlbFixture& f) {
             f.doc["buffers"] = nlohmann::json::array({{{"uri", "../../secreto.bin"}, {"byteLength", f.bin.size()}}});
         }},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, so one fault cannot hide behind another.
        GlbFixture f;
        f.triangle();
        c.spoil(f);
        std::vector<uint8_t> bytes = f.bytes();
        if (c.cut) bytes = c.cut(bytes);
        std::string err;
        auto d = gltf::load(bytes, err);
        EXPECT_FALSE(d) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
}

// Adds `bytes` to the binary chunk as an image in a buffer view; returns the image index.
int embedImage(GlbFixture& f, const std::vector<uint8_t>& bytes) {
    while (f.bin.size() % 4) f.bin.push_back(0);
    size_t offset = f.bin.size();
    f.bin.insert(f.bin.end(), bytes.begin(), bytes.end());
    // The type is always declared as image/png, even for bytes that are not, so a refusal has to
    // come from the bytes themselves.
    f.doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes.size()}});
    f.doc["images"].push_back({{"bufferView", f.doc["bufferViews"].size() - 1}, {"mimeType", "image/png"}});
    return static_cast<int>(f.doc["images"].size() - 1);
}

TEST(GltfLoaderTest, EmbeddedImagesDecodeOnlyAsBoundedPngs) {
    GlbFixture f;
    f.triangle();
    int good = embedImage(f, png_fixture::gradient(4, 2));
    int tga = embedImage(f, png_fixture::kTgaBomb);
    int outside = embedImage(f, png_fixture::gradient(4, 2));
    // Stretches the view to a megabyte, far past the end of the chunk. The index is read back
    // through the image because each embedded image adds its own view.
    f.doc["bufferViews"][f.doc["images"][outside]["bufferView"].get<int>()]["byteLength"] = 1u << 20;
    // A data: URI is decoded too, by the same rules.
    f.doc["images"].push_back({{"uri", "data:image/png;base64," + digest::base64Encode(png_fixture::gradient(1, 1))}});
    int uri = static_cast<int>(f.doc["images"].size() - 1);
    std::string err;
    auto d = gltf::load(f.bytes(), err);
    // Two of the four images are unusable, yet the load succeeds and the images keep their places.
    ASSERT_TRUE(d) << err;
    ASSERT_EQ(d->images.size(), 4u);
    const gltf::ImageData& g = d->images[static_cast<size_t>(good)];
    ASSERT_TRUE(g.pixels.valid()) << g.error;
    EXPECT_EQ(g.pixels.width, 4);
    EXPECT_EQ(g.pixels.height, 2);
    // Row 1 of a picture 4 wide, column 3, is pixel 7; its bytes start at 28 and blue is at 30,
    // holding 3 + 1 = 4.
    EXPECT_EQ(g.pixels.rgba[(1 * 4 + 3) * 4 + 2], 4); // (3, 1): x + y
    EXPECT_FALSE(d->images[static_cast<size_t>(tga)].pixels.valid());
    EXPECT_NE(d->images[static_cast<size_t>(tga)].error.find("not a PNG"), std::string::npos);
    EXPECT_FALSE(d->images[static_cast<size_t>(outside)].pixels.valid());
    EXPECT_NE(d->images[static_cast<size_t>(outside)].error.find("outside"), std::string::npos)
        << d->images[static_cast<size_t>(outside)].error;
    EXPECT_TRUE(d->images[static_cast<size_t>(uri)].pixels.valid()) << d->images[static_cast<size_t>(uri)].error;
}

long peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory
    // is freed, so even a short-lived allocation shows.
    return u.ru_maxrss / 1024;
}

TEST(GltfLoaderTest, ACountTheFileCannotHoldAllocatesNothing) {
    // 67 million positions claimed by a file of a few hundred bytes: refused before any room is made.
    for (const char* what : {"base view", "sparse only"}) {
        GlbFixture f;
        f.triangle();
        // At 12 bytes a position this would take about 805 million bytes, far above the 200
        // megabytes of growth allowed below.
        f.doc["accessors"][0]["count"] = 1 << 26;
        if (std::string(what) == "sparse only") {
            // With no base view there is no byte length to hold the count against, so this path
            // needs a check of its own. The sparse part replaces a single element, using the index
            // and position views already present.
            f.doc["accessors"][0].erase("bufferView");
            f.doc["accessors"][0]["sparse"] = {{"count", 1},
                                               {"indices", {{"bufferView", 3}, {"componentType", 5123}}},
                                               {"values", {{"bufferView", 0}}}};
        }
        long before = peakMegabytes();
        std::string err;
        EXPECT_FALSE(gltf::load(f.bytes(), err)) << what;
        EXPECT_FALSE(err.empty()) << what;
        EXPECT_LT(peakMegabytes() - before, 200) << what << ": " << err;
    }
}

} // namespace
