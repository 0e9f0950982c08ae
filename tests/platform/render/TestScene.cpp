/*
 * Builds one fixed outdoor scene for the render tests and returns a TestScene with handles to its
 * main parts and world points whose colour or lighting follows from the set-up. The helpers make
 * textures and meshes in code; build wraps them in materials and places the objects; two
 * components then draw the grass tufts and move a trail each frame. The ground's shape comes from
 * groundHeight alone, which the terrain mesh, the tufts and the search for the far point share, so
 * they agree. Random numbers come from fixed seeds, so repeated builds place the same things.
 */
#include "TestScene.h"

// Sections: textures, meshes, behaviours, the scene.

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Noise.h"
#include "platform/util/Random.h"

#include <algorithm>
#include <cmath>

namespace {

// Eases from 0 to 1 with a flat slope at both ends, so blends made with it show no crease. Input
// outside 0 to 1 is clamped, which lets callers pass a plain distance ratio; 0.25 gives 0.156.
float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Centre of the pond as x and z. The dip in the ground, the sand and the water plane are all
// placed from it, so they move together.
const vec2 kPond{22.0f, -6.0f};
constexpr float kPondRadius = 8.0f;

// --- Textures ---
// Gradient noise that repeats over the unit square (four shifted copies blended across it).
float tileNoise(float u, float v, float f, float off) {
    // Each copy is shifted by the period f and weighted by u and v. At u = 1 the result is the
    // copy read at x - f, which is the value found at u = 0, so opposite edges meet without a
    // seam, whether f is whole or not.
    float x = u * f + off, y = v * f + off;
    float a = noise::perlin(x, y), b = noise::perlin(x - f, y), c = noise::perlin(x, y - f), d = noise::perlin(x - f, y - f);
    return (a + (b - a) * u) * (1.0f - v) + (c + (d - c) * u) * v;
}

std::shared_ptr<Texture> noiseTexture(vec3 a, vec3 b, float scale, uint32_t seed) {
    const int n = 128;
    std::vector<uint8_t> px(n * n * 4);
    float off = static_cast<float>(seed) * 17.0f;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
            // Broad noise with a weight of 0.6 and noise four times finer with 0.4. The contrast
            // is then stretched around 0.5: 0.6 becomes 0.72, and values below about 0.27 or above
            // 0.73 turn into pure a or pure b.
            float t = tileNoise(u, v, scale, off) * 0.6f + tileNoise(u, v, scale * 4.0f, off + 5.0f) * 0.4f;
            t = std::clamp((t - 0.5f) * 2.2f + 0.5f, 0.0f, 1.0f);
            vec3 c = a + (b - a) * t;
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = static_cast<uint8_t>(std::clamp(c.x, 0.0f, 1.0f) * 255.0f);
            p[1] = static_cast<uint8_t>(std::clamp(c.y, 0.0f, 1.0f) * 255.0f);
            p[2] = static_cast<uint8_t>(std::clamp(c.z, 0.0f, 1.0f) * 255.0f);
            p[3] = 255;
        }
    Texture::Options o;
    o.anisotropy = 8.0f;
    return Texture::fromPixels(n, n, px.data(), o);
}

// Blades of grass: tapered vertical strokes, opaque inside, clear between.
std::shared_ptr<Texture> bladeTexture() {
    const int w = 64, h = 64;
    std::vector<uint8_t> px(w * h * 4, 0);
    Random r(7);
    for (int b = 0; b < 14; b++) {
        float cx = r.range(4.0f, 60.0f), top = r.range(0.55f, 1.0f) * h, lean = r.range(-8.0f, 8.0f), width = r.range(2.0f, 4.0f);
        float shade = r.range(0.8f, 1.1f);
        for (int y = 0; y < h; y++) {
            float t = static_cast<float>(y) / top;
            if (t > 1.0f) break;
            // The lean grows with the square of the height, so a blade stands upright at its root
            // and bends towards the tip. Its half width shrinks from width + 0.4 to 0.4 pixels,
            // which keeps the tip from vanishing.
            float x0 = cx + lean * t * t, half = width * (1.0f - t) + 0.4f;
            for (int x = 0; x < w; x++) {
                if (std::abs(static_cast<float>(x) - x0) > half) continue;
                // Rows are stored top first; y counts from the bottom here.
                uint8_t* p = &px[((h - 1 - y) * w + x) * 4];
                vec3 c = vec3(0.22f, 0.5f, 0.1f) + vec3(0.2f, 0.25f, 0.05f) * t;
                p[0] = static_cast<uint8_t>(std::min(255.0f, c.x * shade * 255.0f));
                p[1] = static_cast<uint8_t>(std::min(255.0f, c.y * shade * 255.0f));
                p[2] = static_cast<uint8_t>(std::min(255.0f, c.z * shade * 255.0f));
                p[3] = 255;
            }
        }
    }
    Texture::Options o;
    o.wrap = TextureWrap::Clamp;
    return Texture::fromPixels(w, h, px.data(), o);
}

std::shared_ptr<Texture> softDot() {
    const int n = 32;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // Distance from the picture's centre to the pixel's centre. The alpha reaches 0 at 16
            // pixels, half the width, and squaring it softens the rim: at 8 pixels it is 0.25,
            // stored as 63.
            float d = std::hypot(x + 0.5f - n / 2.0f, y + 0.5f - n / 2.0f);
            float a = std::clamp(1.0f - d / 16.0f, 0.0f, 1.0f);
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(a * a * 255.0f);
        }
    Texture::Options o;
    o.wrap = TextureWrap::Clamp;
    return Texture::fromPixels(n, n, px.data(), o);
}

// Round bumps as a tangent-space normal map (linear data).
std::shared_ptr<Texture> bumpTexture() {
    const int n = 64;
    std::vector<uint8_t> px(n * n * 4);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // Sixteen pixels to a bump, so four bumps a side, with u and v measured from each
            // bump's middle. There the normal is (0, 0, 1), stored as 127, 127, 255; it tilts more
            // towards the bump's border.
            float u = std::fmod(x / 16.0f, 1.0f) - 0.5f, v = std::fmod(y / 16.0f, 1.0f) - 0.5f;
            vec3 nrm = glm::normalize(vec3(-u * 1.6f, v * 1.6f, 1.0f));
            uint8_t* p = &px[(y * n + x) * 4];
            p[0] = static_cast<uint8_t>((nrm.x * 0.5f + 0.5f) * 255.0f);
            p[1] = static_cast<uint8_t>((nrm.y * 0.5f + 0.5f) * 255.0f);
            p[2] = static_cast<uint8_t>((nrm.z * 0.5f + 0.5f) * 255.0f);
            p[3] = 255;
        }
    Texture::Options o;
    // The bytes hold directions, not colours; an sRGB decode would bend the normals.
    o.srgb = false;
    return Texture::fromPixels(n, n, px.data(), o);
}

// --- Meshes ---
std::shared_ptr<Mesh> terrainMesh() {
    const int n = 161;
    const float size = 320.0f, cz = 60.0f;
    std::vector<vec3> pos(n * n);
    std::vector<vec2> uv(n * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            // 161 points make 160 cells of 2 m. The patch is centred on x = 0 and z = 60, so it
            // spans x from -160 to 160 and z from -100 to 220.
            float x = (static_cast<float>(j) / (n - 1) - 0.5f) * size, z = (static_cast<float>(i) / (n - 1) - 0.5f) * size + cz;
            pos[i * n + j] = {x, TestScene::groundHeight(x, z), z};
            uv[i * n + j] = vec2(x, z) / 6.0f;
        }
    std::vector<uint32_t> idx;
    for (int i = 0; i + 1 < n; i++)
        for (int j = 0; j + 1 < n; j++) {
            uint32_t c = static_cast<uint32_t>(i * n + j);
            idx.insert(idx.end(), {c, c + n, c + 1, c + 1, c + n, c + n + 1});
        }
    auto m = Mesh::create("terreno");
    m->setPositions(pos);
    m->setUVs(uv);
    m->setIndices(idx);
    // Has to come before the colours, because the slope read from the normals decides where rock
    // shows.
    m->recalculateNormals();
    std::vector<vec4> col(pos.size());
    for (size_t k = 0; k < pos.size(); k++) {
        vec3 p = pos[k];
        float ny = m->normals()[k].y;
        // Rock begins where the normal's y falls below 0.88, a slope of about 28 degrees, and is
        // full at 0.73, about 43 degrees.
        float rock = smooth((1.0f - ny - 0.12f) / 0.15f);
        float lush = 0.8f * std::clamp(3.0f * (noise::perlin(0.03f * p.x + 31.0f, 0.03f * p.z + 7.0f) - 0.45f), 0.0f, 1.0f) *
                     smooth((p.y - 0.5f) / 3.0f);
        float sand = 1.0f - smooth((glm::length(vec2(p.x, p.z) - kPond) - kPondRadius) / 4.0f);
        // Red, green and blue weigh rock, grass and sand, in the order in which build sets _Layer0
        // to _Layer2.
        col[k] = {rock, lush, sand, 0.0f};
    }
    m->setColors(col);
    m->recalculateTangents();
    return m;
}

// Three vertical quads crossing at 60 degrees, normals straight up, as the game's tufts.
std::shared_ptr<Mesh> tuftMesh() {
    std::vector<vec3> pos;
    std::vector<vec3> nrm;
    std::vector<vec2> uv;
    std::vector<uint32_t> idx;
    for (int i = 0; i < 3; i++) {
        float a = 0.45f * std::cos(i * math::kPi / 3.0f), b = 0.45f * std::sin(i * math::kPi / 3.0f);
        uint32_t v = static_cast<uint32_t>(pos.size());
        pos.insert(pos.end(), {{-a, 0, -b}, {a, 0, b}, {a, 0.55f, b}, {-a, 0.55f, -b}});
        uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // Upright normals on upright quads make a tuft take light as flat ground would, whichever
        // way each quad turns.
        for (int k = 0; k < 4; k++) nrm.push_back({0, 1, 0});
        idx.insert(idx.end(), {v, v + 2, v + 1, v, v + 3, v + 2});
    }
    auto m = Mesh::create("mata");
    m->setPositions(pos);
    m->setNormals(nrm);
    m->setUVs(uv);
    m->setIndices(idx);
    return m;
}

// A column of two bones; the upper half follows the second bone.
std::shared_ptr<Mesh> columnMesh() {
    auto m = Primitives::createMesh(PrimitiveShape::Capsule);
    std::vector<glm::ivec4> joints;
    std::vector<vec4> weights;
    for (const vec3& p : m->positions()) {
        // The second bone has no weight below y = -0.4, all of it above 0.4 and half at the
        // middle, so the bend is spread over 0.8 m. The two weights add up to 1, which keeps
        // vertices from shrinking towards the origin.
        float w = smooth((p.y + 0.4f) / 0.8f);
        joints.push_back({0, 1, 0, 0});
        weights.push_back({1.0f - w, w, 0.0f, 0.0f});
    }
    m->setBoneWeights(joints, weights);
    // Both bones sit at the column's middle when bound; the second one bends the upper half.
    m->setBindPoses({mat4(1.0f), mat4(1.0f)});
    return m;
}

// --- Behaviours ---
struct DrawTufts : Component {
    TestScene* scene = nullptr;
    std::vector<mat4> transforms;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material;
    void update(float) override {
        // Batches of at most 1023, as the game draws its meadows.
        for (size_t i = 0; i < transforms.size(); i += 1023) {
            // The last batch takes what is left: 2500 tufts go out as 1023, 1023 and 454. An empty
            // list draws nothing.
            size_t n = std::min<size_t>(1023, transforms.size() - i);
            Render::drawInstanced(mesh, material, std::span<const mat4>(transforms.data() + i, n));
        }
    }
};

struct Circle : Component {
    vec3 centre{0.0f};
    float radius = 4.0f;
    float speed = 2.0f;
    void update(float) override {
        // The place depends on the clock alone, not on the number of frames, so the same time
        // gives the same position. With a speed of 2 a round takes about 3.14 s, and the height
        // swings twice in it.
        float t = Time::now() * speed;
        transform().setPosition(centre + vec3(std::cos(t) * radius, 0.4f * std::sin(t * 2.0f), std::sin(t) * radius));
    }
};

Object& block(const char* name, PrimitiveShape shape, vec3 pos, vec3 scale, std::shared_ptr<Material> m, vec3 euler = vec3(0.0f)) {
    Object& o = Primitives::create(shape, std::move(m), name);
    o.transform().setPosition(pos);
    o.transform().setLocalScale(scale);
    o.transform().setRotation(math::euler(euler));
    return o;
}

std::shared_ptr<Material> lit(vec4 c, float metal, float smooth) {
    auto m = Material::create(ShaderKind::Lit);
    m->setColor(c);
    m->setFloat("_Metallic", metal);
    m->setFloat("_Glossiness", smooth);
    return m;
}

} // namespace

// --- The scene ---
float TestScene::groundHeight(float x, float z) {
    // Flat test ground in the middle, hills rising around it, a shallow pond on the right.
    float out = std::max({std::abs(x) - 42.0f, z - 62.0f, -42.0f - z, 0.0f});
    // out is how far the point lies outside the flat rectangle, 0 within it, and the hills reach
    // full height where it is 35. At x = 59.5 and z = 0 it is 17.5, so they have half their
    // height.
    float hills = (noise::perlin(x * 0.018f, z * 0.018f) * 30.0f + noise::perlin(x * 0.07f + 3.0f, z * 0.07f) * 6.0f) *
                  smooth(out / 35.0f);
    // The dip is 1.4 m deep within 4 m of the centre and rises to nothing at 12 m; at 8 m it is
    // 0.7 m. All of it lies in the flat part, so no hill is added to it.
    float pond = -1.4f * (1.0f - smooth((glm::length(vec2(x, z) - kPond) - kPondRadius * 0.5f) / kPondRadius));
    return hills + pond;
}

// Adds to the current scene and does not clear it; only the render settings start afresh. The
// returned struct points at components that the scene holds, so those handles must not be used
// once the scene is reset.
TestScene TestScene::build(int tuftCount) {
    TestScene s;
    RenderSettings& rs = Render::settings();
    rs = RenderSettings{};
    s.fogColor = {0.72f, 0.79f, 0.86f, 1.0f};
    rs.fog = true;
    rs.fogColor = s.fogColor;
    rs.fogStart = 60.0f;
    rs.fogEnd = 130.0f;
    rs.ambientSky = {0.6f, 0.68f, 0.8f, 1.0f};
    rs.ambientEquator = {0.46f, 0.5f, 0.46f, 1.0f};
    rs.ambientGround = {0.24f, 0.24f, 0.2f, 1.0f};
    auto sky = Material::create(ShaderKind::Sky, "Cielo");
    sky->setColor("_SkyTop", {0.24f, 0.45f, 0.78f, 1.0f});
    sky->setColor("_SkyHorizon", {0.74f, 0.81f, 0.88f, 1.0f});
    sky->setColor("_SkyBottom", s.fogColor);
    rs.skybox = sky;

    // Camera and sun.
    Object& camObj = Scene::create("Camara");
    camObj.transform().setPosition({0.0f, 11.0f, -32.0f});
    camObj.transform().setRotation(math::euler(17.0f, 0.0f, 0.0f));
    s.camera = &camObj.add<Camera>();
    s.camera->fov = 60.0f;
    s.camera->nearPlane = 0.1f;
    s.camera->farPlane = 600.0f;
    s.camera->isMain = true;

    Object& sunObj = Scene::create("Sol");
    vec3 sunDir = glm::normalize(vec3(0.55f, -0.62f, 0.45f));
    sunObj.transform().setRotation(math::lookRotation(sunDir));
    s.sun = &sunObj.add<Light>(LightType::Directional);
    s.sun->color = {1.0f, 0.95f, 0.86f, 1.0f};
    s.sun->intensity = 1.2f;
    s.sun->shadows = LightShadows::Soft;
    s.sun->shadowStrength = 0.85f;
    s.sun->shadowNormalBias = 0.35f;

    // Terrain: base dirt, rock on slopes, lush grass patches on the hills, sand by the pond.
    auto terrain = Material::create(ShaderKind::Terrain, "Terreno");
    terrain->setTexture("_MainTex", noiseTexture({0.42f, 0.36f, 0.25f}, {0.5f, 0.43f, 0.3f}, 2.0f, 1));
    terrain->setTexture("_Layer0", noiseTexture({0.38f, 0.37f, 0.36f}, {0.55f, 0.54f, 0.52f}, 3.0f, 2));
    terrain->setTexture("_Layer1", noiseTexture({0.2f, 0.34f, 0.12f}, {0.3f, 0.45f, 0.16f}, 2.5f, 3));
    terrain->setTexture("_Layer2", noiseTexture({0.72f, 0.64f, 0.45f}, {0.82f, 0.74f, 0.55f}, 2.0f, 4));
    Scene::create("Terreno").add<MeshRenderer>(terrainMesh(), terrain);

    // Water over the pond.
    auto water = Material::create(ShaderKind::Water, "Agua");
    Object& pond = block("Agua", PrimitiveShape::Plane, {kPond.x, -0.35f, kPond.y}, {1.7f, 1.0f, 1.5f}, water);
    pond.get<MeshRenderer>()->castShadows = ShadowMode::Off;

    // The tower and its shadow: a ground point half way along the shadow, and one as far from the tower's
    // foot but at right angles to it, in the sun.
    vec3 towerFoot{10.0f, 0.0f, 20.0f};
    block("Torre", PrimitiveShape::Cube, towerFoot + vec3(0, 7, 0), {5.0f, 14.0f, 5.0f}, lit({0.55f, 0.57f, 0.6f, 1}, 0.6f, 0.5f));
    vec2 along = glm::normalize(vec2(sunDir.x, sunDir.z));
    // A tower of 14 m throws a shadow of 14 times the sun's horizontal part over its vertical
    // part; 7 gives the middle. Here that is 7 * 0.711 / 0.62, about 8 m from the foot, well past
    // the tower's half width of 2.5. Change the 7 along with the tower's height.
    float reach = 7.0f * glm::length(vec2(sunDir.x, sunDir.z)) / -sunDir.y;
    s.shadowPoint = towerFoot + vec3(along.x, 0, along.y) * reach;
    s.litPoint = towerFoot + vec3(-along.y, 0, along.x) * reach;

    // Lit kinds: chrome, gold, red plastic, a normal-mapped block with an emissive band.
    block("Cromo", PrimitiveShape::Sphere, {-4, 1.2f, 8}, vec3(2.4f), lit({0.9f, 0.9f, 0.92f, 1}, 1.0f, 0.85f));
    block("Oro", PrimitiveShape::Sphere, {-1, 1.0f, 10}, vec3(2.0f), lit({1.0f, 0.78f, 0.34f, 1}, 1.0f, 0.6f));
    block("Plastico", PrimitiveShape::Sphere, {2, 1.0f, 8}, vec3(2.0f), lit({0.75f, 0.12f, 0.1f, 1}, 0.0f, 0.7f));
    auto bumpy = lit({0.6f, 0.62f, 0.66f, 1}, 0.2f, 0.5f);
    bumpy->setTexture("_BumpMap", bumpTexture());
    bumpy->setColor("_EmissionColor", {0.2f, 0.7f, 1.6f, 1});
    bumpy->setTexture("_EmissionMap", noiseTexture({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 8.0f, 9));
    block("Relieve", PrimitiveShape::Cube, {5.5f, 1.25f, 11}, {2.5f, 2.5f, 2.5f}, bumpy, {0, 30, 0});

    // Unlit: its pixel must be exactly its colour (no fog this close, no light).
    s.unlitColor = {0.5f, 0.25f, 0.75f, 1.0f};
    auto unlit = Material::create(ShaderKind::Unlit);
    unlit->setColor(s.unlitColor);
    // The cube's centre, about 19 m from the camera and so well short of the 60 m where fog
    // begins. A view ray towards it ends on the cube's face.
    s.unlitPoint = {-7.0f, 1.5f, -17.0f};
    block("SinLuz", PrimitiveShape::Cube, s.unlitPoint, vec3(2.0f), unlit, {0, 20, 0});

    // Transparency: a glow quad half way in front of an opaque unlit backdrop.
    s.backdropColor = {1.0f, 0.85f, 0.1f, 1.0f};
    s.glowColor = {0.1f, 0.4f, 1.0f, 0.5f};
    auto backdrop = Material::create(ShaderKind::Unlit);
    backdrop->setColor(s.backdropColor);
    auto glow = Material::create(ShaderKind::Glow);
    glow->setColor(s.glowColor);
    block("Fondo", PrimitiveShape::Quad, {4.0f, 2.5f, -15.0f}, {3.0f, 3.0f, 1.0f}, backdrop);
    // A metre in front of the backdrop. The view ray through this point goes on to meet the
    // backdrop near (4.25, 1.97), inside its 3 m square, so both quads lie under this pixel.
    s.glowPoint = {4.0f, 2.5f, -16.0f};
    block("Brillo", PrimitiveShape::Quad, s.glowPoint, {1.6f, 1.6f, 1.0f}, glow);

    // A warm lamp on the left of the flat ground.
    Object& lampObj = Scene::create("Lampara");
    lampObj.transform().setPosition({-5.0f, 1.2f, -8.0f});
    s.lamp = &lampObj.add<Light>(LightType::Point);
    s.lamp->color = {1.0f, 0.55f, 0.2f, 1.0f};
    s.lamp->range = 9.0f;
    s.lamp->intensity = 4.0f;
    s.lampPoint = {-5.0f, 0.0f, -8.0f};
    // 14 m to the side, past the lamp's range of 9, on the same flat ground.
    s.awayFromLampPoint = {-5.0f + 14.0f, 0.0f, -8.0f};
    auto bulb = Material::create(ShaderKind::Unlit);
    bulb->setColor({1.0f, 0.8f, 0.5f, 1.0f});
    block("Bombilla", PrimitiveShape::Sphere, {-5.0f, 1.2f, -8.0f}, vec3(0.25f), bulb)
        .get<MeshRenderer>()->castShadows = ShadowMode::Off;

    // Smoke and embers.
    Object& smokeObj = Scene::create("Humo");
    smokeObj.transform().setPosition({-9.0f, 0.3f, 14.0f});
    s.smoke = &smokeObj.add<ParticleSystem>();
    ParticleSystem& ps = *s.smoke;
    ps.randomSeed = 42;
    ps.main.startLifetime = 4.0f;
    ps.main.startSpeed = 1.6f;
    ps.main.startSize = MinMax::between(1.0f, 2.2f);
    ps.main.startColor = vec4(0.85f, 0.82f, 0.8f, 0.8f);
    ps.main.simulationSpace = SimulationSpace::World;
    // Room to spare: 40 a second living 4 s each make about 160 alive at once.
    ps.main.maxParticles = 200;
    ps.emission.rateOverTime = 40.0f;
    ps.shape.angle = 12.0f;
    ps.shape.radius = 0.6f;
    ps.noise.enabled = true;
    ps.noise.strength = 0.6f;
    ps.noise.frequency = 0.3f;
    ps.colorOverLifetime.enabled = true;
    ps.colorOverLifetime.color.colorKeys = {{0.0f, {0.9f, 0.8f, 0.7f}}, {1.0f, {0.7f, 0.7f, 0.72f}}};
    ps.colorOverLifetime.color.alphaKeys = {{0.0f, 0.0f}, {0.08f, 0.9f}, {1.0f, 0.0f}};
    ps.sizeOverLifetime.enabled = true;
    ps.sizeOverLifetime.size = Curve::linear(0.6f, 2.2f);
    auto particle = Material::create(ShaderKind::Particle, "Particula");
    particle->setTexture("_MainTex", softDot());
    ps.setMaterial(particle);

    // A tracer line and a trail circling above the ground.
    auto tracer = Material::create(ShaderKind::Glow);
    Object& lineObj = Scene::create("Trazador");
    auto& line = lineObj.add<LineRenderer>();
    line.setMaterial(tracer);
    line.points = {{-8.0f, 3.0f, -6.0f}, {6.0f, 4.5f, 16.0f}};
    line.startWidth = 0.2f;
    line.endWidth = 0.08f;
    line.startColor = {1.0f, 0.88f, 0.55f, 0.9f};
    line.endColor = {1.0f, 0.88f, 0.55f, 0.9f};
    s.linePoint = glm::mix(line.points[0], line.points[1], 0.3f);
    Object& trailObj = Scene::create("Estela");
    trailObj.add<Circle>().centre = {0.0f, 5.0f, 24.0f};
    auto& trail = trailObj.add<TrailRenderer>();
    auto trailMat = Material::create(ShaderKind::Glow);
    trail.setMaterial(trailMat);
    trail.time = 1.2f;
    trail.widthCurve = Curve::linear(0.5f, 0.05f);
    trail.colorGradient = Gradient::between({0.4f, 0.9f, 1.0f, 0.9f}, {0.4f, 0.9f, 1.0f, 0.0f});
    block("Cometa", PrimitiveShape::Sphere, {0, 0, 0}, vec3(0.35f), bulb).transform().setParent(&trailObj.transform(), false);

    // A skinned column bending at its middle.
    Object& col = Scene::create("Columna");
    col.transform().setPosition({-12.0f, 1.0f, 2.0f});
    Object& b0 = Scene::create("Hueso0");
    b0.transform().setParent(&col.transform(), false);
    Object& b1 = Scene::create("Hueso1");
    b1.transform().setParent(&b0.transform(), false);
    b1.transform().setLocalRotation(math::euler(0.0f, 0.0f, -35.0f));
    auto& skin = col.add<SkinnedMeshRenderer>(columnMesh(), lit({0.25f, 0.45f, 0.8f, 1}, 0.1f, 0.6f));
    // The order must match the joint numbers in columnMesh: 0 holds the lower half and 1, turned
    // by 35 degrees, the upper.
    skin.bones = {Ref<Object>(b0), Ref<Object>(b1)};

    // The tuft field on the left of the flat ground.
    s.fieldMin = {-60.0f, -30.0f};
    s.fieldMax = {-15.0f, 60.0f};
    s.fieldOutsidePoint = {-7.0f, 0.0f, 24.0f};
    s.tuft = tuftMesh();
    s.grass = Material::create(ShaderKind::Grass, "Pasto");
    s.grass->setTexture("_MainTex", bladeTexture());
    Random r(77);
    // Tufts draw their random numbers one after another, so a larger count starts with the same
    // tufts and only adds more.
    for (int i = 0; i < tuftCount; i++) {
        float x = r.range(s.fieldMin.x, s.fieldMax.x), z = r.range(s.fieldMin.y, s.fieldMax.y);
        float size = 0.8f + 0.7f * r.value(), tall = 0.8f + 0.5f * r.value();
        s.tufts.push_back(math::trs({x, groundHeight(x, z) - 0.03f, z}, math::euler(0.0f, 360.0f * r.value(), 0.0f),
                                    {size, size * tall, size}));
    }
    auto& drawer = Scene::create("Praderas").add<DrawTufts>();
    // A copy: later changes to the returned tufts do not reach the drawer, while the mesh and the
    // material are shared.
    drawer.transforms = s.tufts;
    drawer.mesh = s.tuft;
    drawer.material = s.grass;

    // The far point: where a view ray first meets the hills, beyond the fog's end.
    vec3 eye = camObj.transform().position();
    // Tries aims from high to low across a plane at z = 240 until one qualifies; a farPoint of
    // zero means that none has yet.
    for (float y : {60.0f, 40.0f, 25.0f, 12.0f})
        for (float x = -60.0f; x <= 60.0f && s.farPoint == vec3(0.0f); x += 5.0f) {
            vec3 dir = glm::normalize(vec3(x, y, 240.0f) - eye);
            for (float t = 1.0f; t < 400.0f; t += 0.5f) {
                vec3 p = eye + dir * t;
                // The march stops at the first ground it meets, because what lies behind is
                // hidden. That ground counts only when it is more than 20 m past the fog's end,
                // 150 m from the eye; otherwise the next aim is tried.
                if (p.y <= groundHeight(p.x, p.z)) {
                    if (t > rs.fogEnd + 20.0f) s.farPoint = p;
                    break;
                }
            }
        }
    return s;
}
