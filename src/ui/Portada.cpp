/*
 * Builds and animates a self-contained backdrop scene whose textures and ring mesh are computed
 * rather than loaded. start creates the root first, then hangs the camera, sun, sky, ring, moon
 * and ship under it, and launches two worker tasks that fill the sky and ring pixel arrays.
 * lateUpdate takes finished arrays through Recoger, switches the root and the game's camera
 * according to Visible, and then moves the camera, ring and ship along slow sine curves. The two
 * futures are the only link between workers and main thread: the workers run static functions that
 * return plain colour arrays, and materials and textures are touched on the main thread alone.
 */
#include "ui/Portada.h"

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/util/Noise.h"
#include "platform/util/Random.h"
#include "ui/PostProceso.h"

#include <algorithm>
#include <cmath>

// Sections: materials, meshes and textures, pixel arrays, building, every frame.

Portada* Portada::I = nullptr;

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// --- Materials ---
std::shared_ptr<Material> Mate(vec4 c, float brillo) {
    auto m = Material::create(ShaderKind::Lit, "PortadaMate");
    m->setColor(c);
    m->setFloat("_Glossiness", brillo);
    return m;
}

std::shared_ptr<Material> Brillo(vec4 c) {
    auto m = Material::create(ShaderKind::Unlit, "PortadaBrillo");
    m->setColor(c);
    m->renderQueue = RenderQueue::kTransparent;
    return m;
}

// Looks unlit under any light: black base colour, the texture as its own emission.
std::shared_ptr<Material> Sin(const std::shared_ptr<Texture>& t) {
    auto m = Material::create(ShaderKind::Lit, "PortadaSin");
    m->setColor({0.0f, 0.0f, 0.0f, 1.0f});
    m->setFloat("_Glossiness", 0.0f);
    if (t) {
        m->setMainTexture(t);
        m->setTexture("_EmissionMap", t);
    }
    // The emission colour scales the emission map, so black keeps the surface dark while there is
    // no texture, and white shows the texture unchanged.
    m->setColor("_EmissionColor", t ? vec4(1.0f) : vec4(0.0f, 0.0f, 0.0f, 1.0f));
    return m;
}

} // namespace

// --- Meshes and textures ---
std::shared_ptr<Mesh> Portada::Invertir(const Mesh& m) {
    auto c = Mesh::create(m.name + " invertida");
    c->setPositions(m.positions());
    std::vector<vec3> n = m.normals();
    for (vec3& v : n) v = -v;
    c->setNormals(std::move(n));
    c->setUVs(m.uvs());
    for (int s = 0; s < m.submeshCount(); s++) {
        std::vector<uint32_t> idx = m.indices(s);
        // Swapping the last two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1). The
        // bound t + 2 leaves an incomplete triple at the end untouched.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) std::swap(idx[t + 1], idx[t + 2]);
        c->setIndices(std::move(idx), s);
    }
    // Tangents depend on the normals and winding just changed, so they are computed afresh instead
    // of copied.
    c->recalculateTangents();
    return c;
}

std::shared_ptr<Mesh> Portada::MallaAnillo(float R, float A, int S) {
    // At least one segment, because S is a divisor below.
    S = std::max(1, S);
    std::vector<vec3> pos;
    std::vector<vec2> uv;
    std::vector<uint32_t> tri;
    // Runs up to and including S, since each segment needs a column of vertices on both sides: 160
    // segments give 161 columns, or 644 vertices.
    for (int o = 0; o <= S; o++) {
        // The arc is centred on +z: with S = 160 the angle goes from -67.5° at o = 0 through 0° at
        // o = 80 to 67.5° at o = 160.
        float th = (-67.5f + 135.0f * static_cast<float>(o) / static_cast<float>(S)) * math::kDeg2Rad;
        float s = std::sin(th), c = std::cos(th), u = 3.0f * static_cast<float>(o) / static_cast<float>(S);
        // The order within a column is fixed, because the index lists below count on it: +0 inner
        // low, +1 inner high, +2 outer low, +3 outer high.
        pos.insert(pos.end(), {vec3(R * s, -A / 2, R * c), vec3(R * s, A / 2, R * c),
                               vec3((R + 6) * s, -A / 2, (R + 6) * c), vec3((R + 6) * s, A / 2, (R + 6) * c)});
        // u reaches 3 at the far end, so the picture repeats three times along the arc and needs a
        // repeating texture. The inner skin spans v 0.06 to 0.94, which starts and ends just
        // inside the metal rows TierraPixeles paints below 0.07 and above 0.93; the rims use the
        // metal beyond.
        uv.insert(uv.end(), {vec2(u, 0.06f), vec2(u, 0.94f), vec2(u, 0.0f), vec2(u, 1.0f)});
    }
    for (int o = 0; o < S; o++) {
        uint32_t k = 4u * static_cast<uint32_t>(o);
        tri.insert(tri.end(), {k,     k + 4, k + 1, k + 1, k + 4, k + 5,   // inner skin
                               k,     k + 1, k + 4, k + 1, k + 5, k + 4,   // the same from the other side
                               k + 2, k + 3, k + 6, k + 3, k + 7, k + 6,   // outer skin
                               k + 1, k + 5, k + 3, k + 3, k + 5, k + 7,   // upper rim
                               k,     k + 2, k + 4, k + 2, k + 6, k + 4}); // lower rim
    }
    auto m = Mesh::create("anillo portada");
    m->setPositions(std::move(pos));
    m->setUVs(std::move(uv));
    m->setIndices(std::move(tri));
    m->recalculateNormals();
    m->recalculateTangents();
    m->recalculateBounds();
    return m;
}

std::shared_ptr<Texture> Portada::Textura(int w, int h, const std::vector<vec3>& px) {
    // Empty sizes or an array of the wrong length give null, which Recoger takes as "leave the
    // material alone".
    if (w <= 0 || h <= 0 || px.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return nullptr;
    std::vector<uint8_t> rgba(px.size() * 4);
    for (int y = 0; y < h; y++) {
        // Textures take their top row first; the arrays start at the bottom.
        const vec3* fila = &px[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w)];
        uint8_t* out = &rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        for (int x = 0; x < w; x++) {
            // Colours may exceed 1, for example where stars add up, so they are clamped before
            // rounding; without that the conversion to 8 bits could wrap. 0.5 becomes 128.
            for (int k = 0; k < 3; k++)
                out[x * 4 + k] = static_cast<uint8_t>(std::lround(clamp01(fila[x][k]) * 255.0f));
            out[x * 4 + 3] = 255;
        }
    }
    Texture::Options o;
    o.wrap = TextureWrap::Repeat;
    o.mipmaps = true;
    return Texture::fromPixels(w, h, rgba.data(), o);
}

// --- Pixel arrays ---
float Portada::Ruido(float x, float y, float semilla) {
    float suma = 0.0f, f = 1.0f, peso = 0.5f;
    for (int n = 0; n < 4; n++) {
        // The seed shifts the sampling position, so different seeds read different regions of the
        // same noise.
        suma += peso * noise::perlin(13.1f * semilla + f * x, 7.7f * semilla + f * y);
        f *= 2.03f;
        peso *= 0.5f;
    }
    // The four weights add up to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375; dividing by that keeps the
    // sum in the range of a single octave.
    return suma / 0.9375f;
}

std::vector<vec3> Portada::CieloPixeles() {
    const int W = CieloAncho, H = CieloAlto;
    // 1. The nebula field: a band a little above the middle, broken up by noise.
    const int FW = 256, FH = 128;
    std::vector<float> campo(static_cast<size_t>(FW * FH));
    for (int i = 0; i < FH; i++) {
        float a = static_cast<float>(i) / 128.0f;
        // The band is 1 at a = 0.58 and falls to 0 a third of the height away on either side, at
        // about 0.25 and 0.91.
        float b = clamp01(1.0f - 3.0f * std::abs(a - 0.58f));
        for (int j = 0; j < FW; j++) {
            // Noise below about 0.47 gives nothing, which leaves dark gaps. In the middle of the
            // band, noise of 0.7 gives 0.37, and squaring lowers it to about 0.14, so faint parts
            // fade faster than bright ones.
            float c = b * clamp01(Ruido(5.0f * static_cast<float>(j) / 256.0f, 5.0f * a, 3.0f) * 1.6f - 0.75f);
            campo[static_cast<size_t>(i * FW + j)] = c * c;
        }
    }
    // 2. Each pixel samples the field bilinearly: near black with a teal glow.
    std::vector<vec3> px(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int y = 0; y < H; y++) {
        // The last row gives fy of about 126.9, so y0 is 126 and y1 is 127, the last field row.
        // The factors 127 and 255 are FH - 1 and FW - 1 and must change with them.
        float fy = static_cast<float>(y) / static_cast<float>(H) * 127.0f;
        int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, FH - 1);
        float ty = fy - static_cast<float>(y0);
        for (int x = 0; x < W; x++) {
            float fx = static_cast<float>(x) / static_cast<float>(W) * 255.0f;
            int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, FW - 1);
            float tx = fx - static_cast<float>(x0);
            auto f = [&](int xx, int yy) { return campo[static_cast<size_t>(yy * FW + xx)]; };
            float d = (f(x0, y0) * (1 - tx) + f(x1, y0) * tx) * (1 - ty) + (f(x0, y1) * (1 - tx) + f(x1, y1) * tx) * ty;
            px[static_cast<size_t>(y) * W + static_cast<size_t>(x)] =
                vec3(0.05f * d + 0.01f, 0.25f * d + 0.012f, 0.28f * d + 0.03f);
        }
    }
    // 3. Stars; the brightest also light their four neighbours.
    Random r(11);
    auto at = [&](int x, int y) -> vec3& {
        // In C++ the remainder of a negative number is negative, so W is added before the second
        // one: x = -1 becomes 2047. This lets a star on the border light neighbours on the
        // opposite edge.
        x = (x % W + W) % W;
        y = (y % H + H) % H;
        return px[static_cast<size_t>(y) * W + static_cast<size_t>(x)];
    };
    for (int s = 0; s < 7000; s++) {
        // The generator has a fixed seed, so the sky is the same on every run; adding or
        // reordering draws here changes all the stars that follow.
        int x = r.range(0, W), y = r.range(0, H);
        float u = r.value(), v = r.value();
        // Cubing favours faint stars: u = 0.5 gives 0.125 and a brightness of about 0.39, while
        // the neighbour glow below needs u above roughly 0.947.
        float u3 = u * u * u;
        float k = 1.1f * u3 + 0.25f;
        vec3 c(k * (0.6f + 0.4f * v), k * (0.75f + 0.25f * v), k);
        at(x, y) += c;
        if (u3 > 0.85f) {
            at(x - 1, y) += 0.35f * c;
            at(x + 1, y) += 0.35f * c;
            at(x, y - 1) += 0.35f * c;
            at(x, y + 1) += 0.35f * c;
        }
    }
    return px;
}

std::vector<vec3> Portada::TierraPixeles() {
    const int W = TierraAncho, H = TierraAlto;
    std::vector<vec3> px(static_cast<size_t>(W) * static_cast<size_t>(H));
    for (int i = 0; i < H; i++) {
        // The divisors 128 and 1024 here equal TierraAlto and TierraAncho; if those change, these
        // must follow or the rims and the noise scale shift.
        float a = static_cast<float>(i) / 128.0f;
        for (int j = 0; j < W; j++) {
            float c = static_cast<float>(j) / 1024.0f;
            vec3 col;
            // With 128 rows this selects rows 0 to 8 and 120 to 127.
            if (a < 0.07f || a > 0.93f) {
                // Rims: grey metal.
                float n = 0.8f + 0.2f * noise::perlin(300.0f * c, 40.0f * a);
                col = vec3(0.32f * n, 0.34f * n, 0.38f * n);
            } else {
                float r = Ruido(14.0f * c, 2.2f * a, 1.0f);
                // Sea up to 0.52, lighter towards the shore. Above it is land, whose colour ramp
                // is complete at 0.72: r = 0.62 gives g = 0.5.
                if (r <= 0.52f) {
                    float g = clamp01(r / 0.52f);
                    col = vec3(0.05f + 0.05f * g, 0.16f + 0.14f * g, 0.38f + 0.12f * g);
                } else {
                    float g = clamp01((r - 0.52f) * 5.0f);
                    col = vec3(0.22f + 0.26f * g, 0.38f + 0.04f * g, 0.16f + 0.12f * g);
                }
                float e = Ruido(22.0f * c + 40.0f, 3.0f * a, 5.0f);
                // Clouds begin at e = 0.5 and are fullest from about 0.81. The factor 0.85 lets
                // some ground show through even there; e = 0.6 gives a cover of about 0.27.
                float k = 0.85f * clamp01((e - 0.5f) * 3.2f);
                col = glm::mix(col, vec3(0.95f, 0.96f, 0.98f), k);
            }
            px[static_cast<size_t>(i) * W + static_cast<size_t>(j)] = col;
        }
    }
    return px;
}

std::vector<vec3> Portada::Paneles() {
    const int N = 256;
    Random r(5);
    std::vector<vec3> px(static_cast<size_t>(N * N));
    // 1. A grey of slightly varying shade.
    for (vec3& p : px) p = vec3(0.75f + 0.1f * r.value());
    // 2. Sixty panels with a dark border, wrapping round the edges.
    for (int k = 0; k < 60; k++) {
        int x0 = r.range(0, N), y0 = r.range(0, N);
        int w = 8 + r.range(0, 60), h = 6 + r.range(0, 30);
        float v = r.value();
        for (int dy = 0; dy < h; dy++)
            for (int dx = 0; dx < w; dx++) {
                bool borde = dx == 0 || dy == 0 || dx == w - 1 || dy == h - 1;
                // Later panels overwrite earlier ones where they overlap. The remainders carry a
                // panel over the edge to the other side, so the texture tiles without cutting it.
                px[static_cast<size_t>(((y0 + dy) % N) * N + (x0 + dx) % N)] = vec3(borde ? 0.28f : 0.6f + 0.35f * v);
            }
    }
    return px;
}

// --- Building ---
bool Portada::Visible() {
    // An empty std::function throws when called, hence the test first.
    return !Condicion || Condicion();
}

void Portada::awake() {
    I = this;
}

Object& Portada::Pieza(int tipo, vec3 pos, vec3 esc, const std::shared_ptr<Material>& m) {
    // Type 0 is a sphere and any other value a cube. The piece is parented to raiz, which must
    // therefore be set before the first call.
    Object& o = Primitives::create(tipo == 0 ? PrimitiveShape::Sphere : PrimitiveShape::Cube, m);
    o.setLayer(Capa);
    o.transform().setParent(&raiz->transform(), false);
    o.transform().setLocalPosition(pos);
    o.transform().setLocalScale(esc);
    return o;
}

void Portada::start() {
    // 1. Root.
    Object& r = Scene::create("Portada");
    r.setLayer(Capa);
    r.transform().setPosition(Centro);
    raiz = &r;

    // 2. The camera, drawn after the game's and covering it, without the world's fog.
    Object& co = Scene::create("CamPortada");
    co.setLayer(Capa);
    co.transform().setParent(&r.transform(), false);
    cam = &co.add<Camera>();
    cam->clearFlags = CameraClear::Color;
    cam->backgroundColor = {0.005f, 0.008f, 0.02f, 1.0f};
    // The camera draws this layer alone, so every visible piece has to be put on Capa or it will
    // not appear.
    cam->cullingMask = Layers::mask({Capa});
    cam->fov = 46.0f;
    cam->nearPlane = 1.0f;
    cam->farPlane = 20000.0f;
    cam->depth = 5.0f;
    cam->allowMsaa = false;
    // Added after the Camera because SinNiebla looks for one on its object in awake and does
    // nothing if it finds none.
    co.add<SinNiebla>();

    // 3. Its own sun, for its layer only.
    Object& so = Scene::create("SolPortada");
    so.transform().setParent(&r.transform(), false);
    so.transform().setLocalRotation(math::euler(18.0f, -62.0f, 0.0f));
    Light& sol = so.add<Light>(LightType::Directional);
    sol.color = {0.75f, 0.85f, 1.0f, 1.0f};
    sol.intensity = 1.25f;
    sol.cullingMask = Layers::mask({Capa});

    // 4. Sky: black until its texture arrives, on a sphere seen from inside.
    matCielo = Sin(nullptr);
    Object& cielo = Pieza(0, vec3(0.0f), vec3(24000.0f), matCielo);
    if (auto* mr = cielo.get<MeshRenderer>()) {
        // Invertir returns a copy, so the sphere mesh the primitive came with is not altered.
        mr->mesh = Invertir(*mr->mesh);
        mr->castShadows = ShadowMode::Off;
    }

    // 5. The two large pixel arrays, on worker threads.
    tareaCielo = std::async(std::launch::async, &Portada::CieloPixeles);
    tareaTierra = std::async(std::launch::async, &Portada::TierraPixeles);

    // 6. The ring.
    Object& an = Scene::create("Anillo");
    an.setLayer(Capa);
    an.transform().setParent(&r.transform(), false);
    an.transform().setLocalPosition({2500.0f, 0.0f, 4200.0f});
    // lateUpdate repeats these angles as the base of the ring's drift, and the ship's position
    // below likewise; change both places together or the objects jump on the first visible frame.
    an.transform().setLocalRotation(math::euler(0.0f, -14.0f, 90.0f));
    anillo = &an;
    matTierra = Material::create(ShaderKind::Lit, "PortadaTierra");
    // A flat blue stands in until the texture arrives, and stays if the computation fails.
    matTierra->setColor({0.2f, 0.3f, 0.45f, 1.0f});
    matTierra->setFloat("_Glossiness", 0.15f);
    matTierra->setColor("_EmissionColor", {0.35f, 0.38f, 0.42f, 1.0f});
    Object& banda = Scene::create("Banda");
    banda.setLayer(Capa);
    banda.transform().setParent(&an.transform(), false);
    banda.add<MeshRenderer>(MallaAnillo(2400.0f, 340.0f, 160), matTierra).castShadows = ShadowMode::Off;

    // 7. The moon.
    Object& luna = Pieza(0, {-1100.0f, -1700.0f, 2800.0f}, vec3(2600.0f), Mate({0.03f, 0.03f, 0.045f, 1.0f}, 0.05f));
    luna.get<MeshRenderer>()->castShadows = ShadowMode::Off;

    // 8. The ship: three hull blocks and nine window lights.
    Object& nv = Scene::create("Nave");
    nv.setLayer(Capa);
    nv.transform().setParent(&r.transform(), false);
    nv.transform().setLocalPosition({-250.0f, 30.0f, 420.0f});
    nv.transform().setLocalRotation(math::euler(-12.0f, 28.0f, -34.0f));
    nave = &nv;
    auto casco = Mate({0.2f, 0.215f, 0.235f, 1.0f}, 0.5f);
    // The size must match the 256 × 256 array of Paneles, otherwise Textura returns null.
    casco->setMainTexture(Textura(256, 256, Paneles()));
    casco->setFloat("_Metallic", 0.6f);
    auto ventana = Brillo({0.4f, 0.8f, 1.0f, 1.0f});
    auto parte = [&](vec3 pos, vec3 esc, const std::shared_ptr<Material>& m) {
        Object& p = Pieza(3, pos, esc, m);
        // Pieza has hung the part on the root; it is moved under the ship and placed again, so pos
        // is in the ship's own coordinates.
        p.transform().setParent(&nv.transform(), false);
        p.transform().setLocalPosition(pos);
        p.get<MeshRenderer>()->castShadows = ShadowMode::Off;
    };
    parte({0.0f, 0.0f, 0.0f}, {520.0f, 26.0f, 190.0f}, casco);
    parte({0.0f, 16.0f, -40.0f}, {470.0f, 10.0f, 60.0f}, casco);
    parte({-60.0f, -16.0f, 50.0f}, {380.0f, 8.0f, 90.0f}, casco);
    // Nine windows 55 apart, from x = -220 to x = 220.
    for (int i = 0; i < 9; i++)
        parte({-220.0f + 55.0f * static_cast<float>(i), 13.5f, 96.0f}, {3.0f, 1.2f, 1.2f}, ventana);

    // 9. The drift starts now.
    t0 = Time::now();
}

// --- Every frame ---
// Takes a finished pixel array; the texture is made here, on the main thread. A failed computation
// leaves its material as it was.
void Portada::Recoger() {
    using namespace std::chrono_literals;
    // get() leaves the future invalid, so each array is taken once and later frames skip the
    // block. The zero wait only asks for the state and does not block.
    if (tareaCielo.valid() && tareaCielo.wait_for(0s) == std::future_status::ready) {
        try {
            if (auto t = Textura(CieloAncho, CieloAlto, tareaCielo.get())) {
                matCielo->setMainTexture(t);
                matCielo->setTexture("_EmissionMap", t);
                // Until now the emission was black and would have hidden the map.
                matCielo->setColor("_EmissionColor", vec4(1.0f));
            }
        } catch (const std::exception&) {
            // Makes the future invalid after an exception too, so CieloListo turns true and
            // nothing is retried.
            tareaCielo = {};
        }
    }
    if (tareaTierra.valid() && tareaTierra.wait_for(0s) == std::future_status::ready) {
        try {
            if (auto t = Textura(TierraAncho, TierraAlto, tareaTierra.get())) {
                matTierra->setMainTexture(t);
                matTierra->setTexture("_EmissionMap", t);
                // White lets the texture's own colours through; the dimmer emission colour from
                // start stays and scales the glow.
                matTierra->setColor(vec4(1.0f));
            }
        } catch (const std::exception&) {
            tareaTierra = {};
        }
    }
}

void Portada::lateUpdate(float) {
    // Nothing to do before start has built the root. Past this point finished textures are
    // collected even while the scene is hidden.
    if (!raiz) return;
    // 1. Textures whose pixels are ready.
    Recoger();

    // 2. Shown exactly while visible; the player's camera is off meanwhile.
    const bool v = Visible();
    if (raiz->activeSelf() != v) raiz->setActive(v);
    // Set on every frame, not just on a change, so a game camera that appears later also gets the
    // right state.
    if (CamaraJuego)
        if (Camera* juego = CamaraJuego()) juego->setEnabled(!v);
    if (!v) return;

    // 3. The slow drift of the camera, the ring and the ship.
    const float T = Time::now() - t0;
    cam->transform().setLocalPosition({30.0f * std::sin(0.05f * T), 14.0f * std::sin(0.037f * T), 0.0f});
    cam->transform().setLocalRotation(math::euler(1.6f * std::sin(0.043f * T), 2.4f * std::sin(0.031f * T), 0.0f));
    // The small turn is multiplied on the right, so it acts about the ring's own axis before the
    // tilt: the band slides up to 2° back and forth along its arc.
    if (Object* a = anillo.get())
        a->transform().setLocalRotation(
            math::euler(0.0f, -14.0f, 90.0f) *
            glm::angleAxis(2.0f * std::sin(0.02f * T) * math::kDeg2Rad, vec3(0.0f, 1.0f, 0.0f)));
    if (Object* n = nave.get()) n->transform().setLocalPosition({25.0f * std::sin(0.02f * T) - 250.0f, 30.0f, 420.0f});
}

void Portada::onDestroy() {
    if (I == this) I = nullptr;
    // Worker results nobody will take: wait here rather than leave threads writing into a dead scene.
    if (tareaCielo.valid()) tareaCielo.wait();
    if (tareaTierra.valid()) tareaTierra.wait();
    // The root is a separate scene object created in start, so it has to be destroyed explicitly.
    if (Object* r = raiz.get()) Scene::destroy(*r);
}
