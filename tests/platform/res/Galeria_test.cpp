// The art pack rendered for a person to judge: every mesh and material of the pack in a grid under a sun
// (galeria.png, through the post-processing shader as at high quality), and one view of each world with its
// terrain, sky, fog and light (galeria_mundos.png). The test also checks what a player would notice first:
// nothing magenta, every asset on screen, skies and ground of the right brightness and hue.
//
// Sections: helpers, the grid, the worlds, the test.
#include "platform/app/App.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Render.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Shader.h"
#include "platform/res/Model.h"
#include "platform/res/ResourcePaths.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Image.h"
#include "platform/util/Noise.h"
#include "platform/util/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace {

// Window and capture size in pixels. The stitched picture takes every second pixel of a capture,
// so both numbers must stay even; the screen checks also use the height to turn coordinates
// measured from the bottom into image rows.
constexpr int kAncho = 1600;
constexpr int kAlto = 900;

// --- Helpers ---

std::shared_ptr<Material> mat(const std::string& name) {
    // A missing material fails the test under its name but does not stop it, so the result can be
    // null.
    auto m = Resources::material("Materiales/" + name);
    EXPECT_NE(m, nullptr) << name;
    return m;
}

// Multiplies a material's colour by a tint. A null material or a white tint gives back the very
// pointer passed in, so the caller must not edit the result: it may be the shared resource. Any
// other tint goes into a copy, which leaves the other users of that material unchanged.
std::shared_ptr<Material> tenido(const std::shared_ptr<Material>& m, vec4 c) {
    if (!m || c == vec4(1.0f)) return m;
    auto t = m->copy();
    t->setColor("_Color", m->color() * c);
    return t;
}

Object& pieza(PrimitiveShape s, vec3 pos, vec3 escala, std::shared_ptr<Material> m, Transform* padre = nullptr) {
    Object& o = Primitives::create(s, std::move(m));
    // Parent first, then the local position and scale, so that both are read in the parent's
    // space.
    if (padre) o.transform().setParent(padre, false);
    o.transform().setLocalPosition(pos);
    o.transform().setLocalScale(escala);
    return o;
}

Object& conMalla(const std::string& nombre, std::shared_ptr<Mesh> malla, std::shared_ptr<Material> m) {
    Object& o = Scene::create(nombre);
    o.add<MeshRenderer>(std::move(malla), std::move(m));
    return o;
}

// The world's cone of pine branches: a ring of base points with a ragged rim and an apex, no cap.
std::shared_ptr<Mesh> cono(int lados) {
    // Each step adds a rim point and its own copy of the apex, so base and tip of a side can carry
    // the same u. The loop runs to lados inclusive, repeating the first direction with u = 3
    // instead of 0; otherwise the last side would run the texture backwards. With 12 sides that
    // makes 26 vertices and 12 triangles.
    std::vector<vec3> p;
    std::vector<vec2> uv;
    for (int i = 0; i <= lados; ++i) {
        float t = 2.0f * math::kPi * static_cast<float>(i) / static_cast<float>(lados);
        // The height swings within 0.12 of zero: step 1 gives about -0.05 and step 2 about +0.09,
        // which is what makes the rim ragged.
        p.push_back({std::cos(t), -0.12f * std::sin(2.7f * static_cast<float>(i)), std::sin(t)});
        uv.push_back({3.0f * static_cast<float>(i) / static_cast<float>(lados), 0.0f});
        p.push_back({0.0f, 1.0f, 0.0f});
        uv.push_back({3.0f * static_cast<float>(i) / static_cast<float>(lados), 1.0f});
    }
    std::vector<uint32_t> ind;
    // Even indices are rim points and odd ones apexes, so side i joins rim i, apex i and rim i +
    // 1. In that order the cross product of the two edges points outwards and up.
    for (uint32_t i = 0; i < static_cast<uint32_t>(lados); ++i) ind.insert(ind.end(), {2 * i, 2 * i + 1, 2 * i + 2});
    auto m = Mesh::create("cono");
    m->setPositions(std::move(p));
    m->setUVs(std::move(uv));
    m->setIndices(std::move(ind));
    // Normals are worked out from positions and triangles, so this must follow both.
    m->recalculateNormals();
    return m;
}

// The grass tuft: three upright quads crossing at 60 degrees, normals up.
std::shared_ptr<Mesh> mata() {
    std::vector<vec3> p;
    std::vector<vec2> uv;
    std::vector<uint32_t> ind;
    for (int i = 0; i < 3; ++i) {
        // Half the width of the quad, as a direction on the ground: (0.45, 0) for the first and
        // about (0.225, 0.39) for the second. Each quad is 0.9 wide and stands 0.55 high.
        float a = 0.45f * std::cos(static_cast<float>(i) * math::kPi / 3.0f),
              b = 0.45f * std::sin(static_cast<float>(i) * math::kPi / 3.0f);
        uint32_t v = static_cast<uint32_t>(p.size());
        p.insert(p.end(), {{-a, 0.0f, -b}, {a, 0.0f, b}, {a, 0.55f, b}, {-a, 0.55f, -b}});
        uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        // v is the first of this quad's four corners (0, 4, 8), and the two triangles share the
        // diagonal from v to v + 2.
        ind.insert(ind.end(), {v, v + 2, v + 1, v, v + 3, v + 2});
    }
    auto m = Mesh::create("mata");
    // This reads p.size(), so it has to come before p is moved into the mesh. The upward normals
    // light a tuft like flat ground, whichever way its quads face.
    m->setNormals(std::vector<vec3>(p.size(), vec3(0.0f, 1.0f, 0.0f)));
    m->setPositions(std::move(p));
    m->setUVs(std::move(uv));
    m->setIndices(std::move(ind));
    return m;
}

// Draws a field of tufts every frame, as the game's meadow does.
class Prado : public Component {
public:
    std::shared_ptr<Mesh> malla;
    std::shared_ptr<Material> material;
    // World matrices, one for each tuft. The transform of the object that holds the component
    // plays no part in the drawing.
    std::vector<mat4> matas;
    void update(float) override {
        // Draws in batches of at most 1023 instances; 2500 tufts go out as 1023, 1023 and 454. The
        // min keeps the last span inside the vector, and an empty field makes no draw call.
        for (size_t i = 0; i < matas.size(); i += 1023)
            Render::drawInstanced(malla, material,
                                  std::span<const mat4>(matas).subspan(i, std::min<size_t>(1023, matas.size() - i)));
    }
};

// Builds a pine from a trunk and six stacked cones under one root at b. The height unit is a = 11
// * e, so e = 1 puts the lowest tier at 2.42 and the tip of the highest at 11.88. The cone mesh c
// is passed in so that many pines can share it.
Object& pino(vec3 b, float e, const std::shared_ptr<Mesh>& c, vec4 tinte, bool nieve) {
    Object& raiz = Scene::create("Pino");
    raiz.transform().setPosition(b);
    float a = 11.0f * e;
    pieza(PrimitiveShape::Cylinder, {0.0f, 0.35f * a, 0.0f}, {0.38f * e, 0.35f * a, 0.38f * e}, mat("Corteza"),
          &raiz.transform());
    auto agujas = tenido(mat("Pino"), tinte);
    // A copy, because painting it white would otherwise change the Opaco material for everyone who
    // loads it.
    auto blanco = mat("Opaco")->copy();
    blanco->setColor("_Color", vec4(0.93f, 0.95f, 0.98f, 1.0f));
    blanco->setFloat("_Glossiness", 0.45f);
    for (int i = 0; i < 6; ++i) {
        Object& r = conMalla("Ramas", c, agujas);
        r.transform().setParent(&raiz.transform(), false);
        // The tiers narrow from 0.36 * a at the bottom to 0.09 * a at the top while their bases
        // climb from 0.22 * a to 0.84 * a. Each cone is 0.24 * a tall, nearly twice the 0.124 * a
        // between bases, so they overlap and leave no gap.
        float w = a * (0.36f - 0.27f * static_cast<float>(i) / 5.0f);
        r.transform().setLocalPosition({0.0f, a * (0.22f + 0.62f * static_cast<float>(i) / 5.0f), 0.0f});
        // Each tier turns 47 degrees further than the one below, so the ragged rims and the
        // texture do not line up.
        r.transform().setLocalRotation(math::euler(0.0f, 47.0f * static_cast<float>(i), 0.0f));
        r.transform().setLocalScale({w, 0.24f * a, w});
        if (nieve) {
            Object& n = conMalla("Nieve", c, blanco);
            // The snow hangs from the tier, so its numbers are in the cone's own unit space: it
            // spans heights 0.47 to 1.02 with radius 0.6. The cone is only 0.53 wide at 0.47 and
            // tapers faster, so the snow stays outside the needles up to the tip.
            n.transform().setParent(&r.transform(), false);
            n.transform().setLocalPosition({0.0f, 0.47f, 0.0f});
            n.transform().setLocalScale({0.6f, 0.55f, 0.6f});
        }
    }
    return raiz;
}

Object& arbol(vec3 b, float e) {
    Object& raiz = Scene::create("Arbol");
    raiz.transform().setPosition(b);
    // Total scale of the tree: with e = 1, h is 9 and the crown's spheres are centred between 5.58
    // and 7.38 above the base. The random generator is seeded from the position, so a tree at a
    // given spot gets the same crown on every run.
    float h = 9.0f * e;
    pieza(PrimitiveShape::Cylinder, {0.0f, 0.3f * h, 0.0f}, {0.45f * e, 0.3f * h, 0.45f * e}, mat("Corteza"),
          &raiz.transform());
    // Through a signed integer: a negative float converted straight to unsigned is undefined.
    Random r(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(13.0f * b.x + 7.0f * b.z))));
    for (int i = 0; i < 5; ++i) {
        // Two separate declarators, so the first draw goes to the height and the second to the
        // size in a fixed order.
        float r1 = r.value(), r2 = r.value();
        // 1.26 radians is about 72 degrees, which spreads the five spheres evenly around the
        // trunk.
        float fi = 1.26f * static_cast<float>(i);
        pieza(PrimitiveShape::Sphere, {1.4f * e * std::cos(fi), h * (0.62f + 0.2f * r1), 1.4f * e * std::sin(fi)},
              vec3(h * (0.33f + 0.12f * r2)), mat("Hojas"), &raiz.transform());
    }
    return raiz;
}

// A square of terrain with heights h(x, z) and the four vertex-colour channels c(x, z, y, ny).
std::shared_ptr<Mesh> terreno(float lado, int n, float uvEscala, const std::function<float(float, float)>& h,
                              const std::function<vec4(float, float, float, float)>& c) {
    // Vertices are stored row by row, with x growing along a row and z from row to row, centred on
    // the origin. n must be at least 2, since the spacing divides by n - 1. A side of 260 with n =
    // 131 gives a vertex every 2 units.
    std::vector<vec3> p;
    std::vector<vec2> uv;
    std::vector<uint32_t> ind;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float x = (static_cast<float>(j) / static_cast<float>(n - 1) - 0.5f) * lado;
            float z = (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f) * lado;
            p.push_back({x, h(x, z), z});
            // The texture coordinates follow the ground, so the texture repeats once every
            // uvEscala units whatever the size or resolution of the square.
            uv.push_back(vec2(x, z) / uvEscala);
        }
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(n); ++i)
        for (uint32_t j = 0; j + 1 < static_cast<uint32_t>(n); ++j) {
            // k is the corner of the square with the lowest x and z, and k + N is the same column
            // one row on. Both triangles are ordered so that the cross product of their edges
            // points up.
            uint32_t k = i * static_cast<uint32_t>(n) + j, N = static_cast<uint32_t>(n);
            ind.insert(ind.end(), {k, k + N, k + 1, k + 1, k + N, k + N + 1});
        }
    auto m = Mesh::create("terreno");
    // Copied rather than moved: the colour loop below still reads p.
    m->setPositions(p);
    m->setUVs(std::move(uv));
    m->setIndices(std::move(ind));
    // Must run before the colours, because the rule c takes the y of each vertex normal to tell
    // flat ground from slopes.
    m->recalculateNormals();
    std::vector<vec4> col;
    // Note the order of the arguments: x, z, then the height y and the normal's y.
    for (size_t i = 0; i < p.size(); ++i) col.push_back(c(p[i].x, p[i].z, p[i].y, m->normals()[i].y));
    m->setColors(std::move(col));
    m->recalculateTangents();
    return m;
}

// The game's bloom chain with the pack's post shader: four levels down, three back up, then the composite.
void postProceso(const PostContext& c, Material& m) {
    // Level 0 is half the source and each next one half of the last: for 1600 x 900 they are 800 x
    // 450, 400 x 225, 200 x 112 and 100 x 56. The max keeps a tiny source from reaching a size of
    // zero.
    std::shared_ptr<RenderTarget> niveles[4];
    int w = c.source->width(), h = c.source->height();
    for (auto& n : niveles) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        n = RenderTarget::getTemporary(w, h, c.source->format());
    }
    // The material's passes by number: 0 takes the source into the first level, 1 goes down a
    // level, 2 comes back up, and 3 joins source and bloom.
    Render::blit(*c.source, *niveles[0], &m, 0);
    for (int k = 1; k < 4; ++k) Render::blit(*niveles[k - 1], *niveles[k], &m, 1);
    for (int k = 3; k > 0; --k) Render::blit(*niveles[k], *niveles[k - 1], &m, 2);
    // Set once the way up has finished writing level 0, and before pass 3, which needs the
    // finished bloom.
    m.setTexture("_Bloom", niveles[0]);
    Render::blit(*c.source, *c.destination, &m, 3);
    // Released only after the last blit has read level 0. Without this every frame would hold on
    // to four more targets.
    for (auto& n : niveles) RenderTarget::releaseTemporary(n);
}

// Makes the material that both post-processed cameras share; its values are set once here, and
// postProceso later changes only _Bloom. A missing shader gives null, which the test checks before
// it goes on.
std::shared_ptr<Material> materialPost() {
    auto s = Resources::shader("Shaders/Post");
    if (!s) return nullptr;
    auto m = Material::create(s, "Post");
    m->setFloat("_Umbral", 1.05f);
    m->setFloat("_Intensidad", 0.5f);
    m->setFloat("_Exposicion", 1.06f);
    m->setFloat("_Contraste", 1.05f);
    m->setFloat("_Saturacion", 0.97f);
    m->setFloat("_Vineta", 0.8f);
    m->setFloat("_Nitidez", 0.12f);
    m->setVector("_Tinte", vec4(0.98f, 1.0f, 1.02f, 1.0f));
    return m;
}

// Adds a directional light turned by Euler angles in degrees and registers it as the scene's sun.
// Each scene of the test calls this again after Scene::reset, so the settings refer to the light
// of the current scene.
Light& sol(vec4 color, float intensidad, vec3 giro) {
    Object& o = Scene::create("Sol");
    o.transform().setRotation(math::euler(giro));
    Light& l = o.add<Light>(LightType::Directional);
    l.color = color;
    l.intensity = intensidad;
    l.shadows = LightShadows::Soft;
    l.shadowStrength = 0.85f;
    l.shadowNormalBias = 0.35f;
    Render::settings().sun = Ref<Light>(&l);
    return l;
}

// --- The grid ---

struct Celda {
    // Used only to name the asset when a check fails.
    std::string nombre;
    Bounds bounds; // world space, for the visibility check
};

// Scales and places an object so its bounds (in its own space, before any transform) fit a cell.
void encajar(Object& o, const Bounds& propio, vec3 centro, float tam, float giro) {
    // The longest side becomes tam: a box 4 units long in a cell of 2.3 is scaled by 0.575. The
    // floor of 0.001 avoids dividing by zero for a box without size. The box is measured before
    // turning, so a turned object can reach a little beyond tam.
    float escala = tam / std::max({propio.size().x, propio.size().y, propio.size().z, 1e-3f});
    quat q = math::euler(0.0f, giro, 0.0f);
    vec3 c = propio.center;
    o.transform().setLocalScale(vec3(escala));
    o.transform().setRotation(q);
    // Puts the centre of the box's underside on centro. That point is scaled and turned as the
    // object will be and then subtracted, so a mesh whose origin is off centre or above its base
    // still stands in the middle of its cell.
    o.transform().setPosition(centro - q * (vec3(c.x, propio.min().y, c.z) * escala));
}

// Fills a grid of eight columns row by row and returns one entry for each cell, in world space.
// When everything loads there are 37 cells, so the fifth row holds five. An asset that fails to
// load takes no cell, and those after it move up.
std::vector<Celda> galeria() {
    std::vector<Celda> celdas;
    const float paso = 3.0f, tam = 2.3f;
    auto lugar = [&](int fila, int col) {
        return vec3((static_cast<float>(col) - 3.5f) * paso, 0.0f, static_cast<float>(fila) * paso);
    };
    // A cell's box is what its renderers cover (each renderer counted once); drawn-only fields (grass) get
    // the box they were scattered in.
    std::set<Renderer*> vistos;
    // Must be called once a cell's objects are in their final place, because it finds them by
    // where their world boxes are. alto matters only when no renderer is found.
    auto anotar = [&](const std::string& n, vec3 centro, float alto) {
        Bounds b;
        for (Object* o : Scene::objects())
            for (Renderer* r : o->getAll<Renderer>()) {
                if (vistos.count(r)) continue;
                const Bounds& rb = r->bounds();
                // The size test keeps out the floor. Its centre (0, 7) is exactly half a step in x
                // from the cells at x = -1.5 and 1.5 in the third row, so the distance test alone
                // would let it through and one cell would get the whole floor as its box.
                if (rb.empty() || std::max(rb.size().x, rb.size().z) > 10.0f) continue;
                if (std::abs(rb.center.x - centro.x) > paso * 0.5f || std::abs(rb.center.z - centro.z) > paso * 0.5f)
                    continue;
                vistos.insert(r);
                b.encapsulate(rb);
            }
        // Centre and half size share the same half height, so the box runs from the ground up to
        // alto.
        if (b.empty()) b = Bounds{centro + vec3(0.0f, alto * 0.5f, 0.0f), vec3(tam * 0.5f, alto * 0.5f, tam * 0.5f)};
        celdas.push_back({n, b});
    };
    int fila = 0, col = 0;
    // Returns the current cell and then steps on: the first eight calls fill the row at z = 0,
    // from x = -10.5 to 10.5, and the ninth gives (-10.5, 0, 3).
    auto siguiente = [&] {
        vec3 p = lugar(fila, col);
        if (++col == 8) {
            col = 0;
            ++fila;
        }
        return p;
    };
    // Meshes with their own materials.
    for (const char* p : {"roca", "penasco", "roca_musgo", "roca_musgo2", "piedra", "arbusto", "helecho", "tocon",
                          "tocon2", "tronco", "raices"}) {
        auto m = Resources::mesh(std::string("Modelos/") + p);
        EXPECT_NE(m, nullptr) << p;
        // Skips before siguiente is called, so a missing mesh leaves no empty cell to be measured.
        if (!m) continue;
        vec3 c = siguiente();
        Object& o = conMalla(p, m, mat(std::string("Modelos/") + p));
        encajar(o, m->bounds(), c, tam, 20.0f);
        anotar(p, c, tam);
    }
    // The world's textured primitives.
    {
        vec3 c = siguiente();
        pieza(PrimitiveShape::Cube, c + vec3(0.0f, 0.55f, 0.0f), {1.7f, 1.05f, 1.3f}, mat("Caja"))
            .transform()
            .setRotation(math::euler(0, 25, 0));
        // The lower crate ends at 0.55 + 0.525 = 1.075 and this one starts at 1.5 - 0.42 = 1.08,
        // so it rests on top without the faces meeting.
        pieza(PrimitiveShape::Cube, c + vec3(0.1f, 1.5f, 0.05f), {1.35f, 0.84f, 1.05f}, mat("Caja"))
            .transform()
            .setRotation(math::euler(0, 45, 0));
        anotar("Caja", c, tam);
    }
    {
        vec3 c = siguiente();
        pieza(PrimitiveShape::Cylinder, c + vec3(0.0f, 1.1f, 0.0f), {0.7f, 1.1f, 0.7f}, mat("Corteza"));
        anotar("Corteza", c, tam);
    }
    auto c12 = cono(12);
    {
        vec3 c = siguiente();
        // A factor of 0.2 brings the pine down to about 2.4 units, close to the height of the
        // other assets.
        pino(c, 0.2f, c12, vec4(1.0f), false);
        anotar("Pino", c, tam);
    }
    {
        vec3 c = siguiente();
        arbol(c, 0.22f);
        anotar("Hojas", c, tam);
    }
    {
        vec3 c = siguiente();
        pieza(PrimitiveShape::Cube, c + vec3(0.0f, 0.05f, 0.0f), {2.3f, 0.1f, 2.3f}, mat("Hielo"));
        anotar("Hielo", c, 0.4f);
    }
    {
        vec3 c = siguiente();
        Object& o = pieza(PrimitiveShape::Plane, c + vec3(0.0f, 0.02f, 0.0f), vec3(0.23f), mat("Agua"));
        o.get<MeshRenderer>()->castShadows = ShadowMode::Off;
        anotar("Agua", c, 0.3f);
    }
    // Weapons in profile, muzzles to the right, raised on a dark block.
    for (const char* w : {"fusil", "pistola", "escopeta", "francotirador", "fusil_ak", "minigun"}) {
        auto m = Resources::mesh(std::string("Modelos/arma_") + w);
        EXPECT_NE(m, nullptr) << w;
        if (!m) continue;
        vec3 c = siguiente();
        Object& o = conMalla(w, m, mat(std::string("Modelos/arma_") + w));
        encajar(o, m->bounds(), c + vec3(0.0f, 0.7f, 0.0f), tam, 90.0f);
        anotar(w, c, tam);
    }
    // Vehicles as the game stores them, turned to show their fronts.
    const std::pair<const char*, float> vehiculos[] = {
        {"humvee", 35.0f}, {"camioneta", 35.0f}, {"camion", 215.0f}, {"avion", 120.0f}, {"paracaidas", 20.0f}};
    for (auto [v, giro] : vehiculos) {
        auto m = Resources::model(std::string("Vehiculos/") + v);
        EXPECT_NE(m, nullptr) << v;
        if (!m) continue;
        vec3 c = siguiente();
        // A model may create several renderers. They are placed together through the root, and
        // anotar then joins the boxes of those centred in this cell.
        Object& o = m->instantiate();
        // The plane gets a quarter more, 2.875 units, still less than the 3 between cells. The
        // name is turned into a std::string so that the text is compared and not the pointers.
        encajar(o, m->bounds(), c, tam * (std::string(v) == "avion" ? 1.25f : 1.0f), giro);
        anotar(v, c, tam);
    }
    // Grass and flowers, the muzzle flash and the four base materials.
    auto tuft = mata();
    for (const char* g : {"Pasto", "Flores"}) {
        vec3 c = siguiente();
        Object& o = Scene::create(g);
        Prado& p = o.add<Prado>();
        p.malla = tuft;
        p.material = mat(g);
        // Seeded anew for each material, so grass and flowers get the same scatter and differ only
        // in their look.
        Random r(3);
        for (int i = 0; i < 40; ++i)
            p.matas.push_back(math::trs(c + vec3(r.range(-1.0f, 1.0f), 0.0f, r.range(-1.0f, 1.0f)),
                                        math::euler(0, r.range(0.0f, 360.0f), 0), vec3(1.1f)));
        // The field has no renderer, so its cell takes the box given by alto; the tufts are 0.55 *
        // 1.1 = 0.605 high and fit under 0.7.
        anotar(g, c, 0.7f);
    }
    {
        vec3 c = siguiente();
        Object& o = pieza(PrimitiveShape::Quad, c + vec3(0.0f, 1.2f, 0.0f), vec3(1.8f), mat("Fogonazo"));
        // The camera looks down at about 42 degrees, so the tilt shows the quad more squarely than
        // if it stood upright.
        o.transform().setRotation(math::euler(30.0f, 0.0f, 0.0f));
        anotar("Fogonazo", c, tam);
    }
    {
        vec3 c = siguiente();
        // The four base materials are copied before they are coloured, so the shared ones keep
        // their own values for later scenes.
        auto opaco = mat("Opaco")->copy();
        opaco->setColor("_Color", vec4(0.55f, 0.57f, 0.6f, 1.0f));
        opaco->setFloat("_Metallic", 0.7f);
        opaco->setFloat("_Glossiness", 0.55f);
        auto emisivo = mat("Emisivo")->copy();
        emisivo->setColor("_Color", vec4(0.2f, 0.6f, 1.0f, 1.0f));
        emisivo->setColor("_EmissionColor", vec4(0.3f, 0.9f, 1.6f, 1.0f));
        auto plano = mat("Plano")->copy();
        plano->setColor("_Color", vec4(0.9f, 0.75f, 0.2f, 1.0f));
        auto brillo = mat("Brillo")->copy();
        brillo->setColor("_Color", vec4(0.35f, 0.75f, 1.0f, 0.4f));
        pieza(PrimitiveShape::Cube, c + vec3(-0.55f, 0.45f, -0.45f), vec3(0.9f), opaco);
        pieza(PrimitiveShape::Sphere, c + vec3(0.55f, 0.45f, -0.45f), vec3(0.9f), emisivo);
        pieza(PrimitiveShape::Cube, c + vec3(-0.55f, 0.45f, 0.55f), vec3(0.8f), plano);
        pieza(PrimitiveShape::Sphere, c + vec3(0.55f, 0.6f, 0.55f), vec3(1.1f), brillo)
            .get<MeshRenderer>()
            ->castShadows = ShadowMode::Off;
        anotar("Opaco/Emisivo/Plano/Brillo", c, 1.2f);
    }
    // The five terrains: the base, then a band for each channel (rock, green, banks, variation).
    for (const char* t : {"Terreno", "Terreno_desierto", "Terreno_artico", "Terreno_quemada", "Terreno_luna"}) {
        vec3 c = siguiente();
        // A vertex every 0.1 units, with heights between 0 and 0.12, so the patch does not dip to
        // the floor at -0.01.
        auto m = terreno(
            2.6f, 27, 1.6f, [](float x, float z) { return 0.06f * std::sin(x * 3.0f) * std::cos(z * 2.0f) + 0.06f; },
            [](float x, float, float, float) {
                // Splits the 2.6 units of width into five bands of 0.52. At x = 0 the quotient is
                // 2.5, so band 2 sets channel 1 (green) to one; the right edge gives 5 and is
                // clamped to 4. Band 0 leaves all channels at zero and shows the base.
                int banda = std::clamp(static_cast<int>((x + 1.3f) / 0.52f), 0, 4);
                vec4 v(0.0f);
                if (banda > 0) v[banda - 1] = 1.0f;
                return v;
            });
        Object& o = conMalla(t, m, mat(t));
        o.transform().setPosition(c);
        anotar(t, c, 0.3f);
    }
    return celdas;
}

// --- The worlds ---

struct Mundo {
    // Names the picture saved for the world and selects the colour checks at the end of the test.
    const char* id;
    const char* terreno;
    const char* cielo;
    vec4 niebla;
    float nieblaIni, nieblaFin;
    vec4 luz;
    float intensidad;
    vec3 giro;
    vec4 ambCielo, ambEcuador, ambSuelo;
    // arboles also decides, together with rio, whether mossy rocks appear; matas chooses between
    // plants and crates for the same range of random numbers.
    bool arboles, pinos, pasto, matas;
    // A value of 1 also puts snow on the pines.
    int rio; // 0 water, 1 ice, 2 none
    // Multiplied into the material's colour by tenido; white leaves the shared material as it is.
    vec4 tinteRocas, tintePinos;
};

// The values follow the order of the fields in Mundo. The stitched picture has a fixed height of
// five rows, so a change in the number of worlds must be made there too.
const Mundo kMundos[] = {
    {"valle",
     "Terreno",
     "Cielo",
     {0.72f, 0.79f, 0.86f, 1},
     70,
     320,
     {1, 0.95f, 0.86f, 1},
     1.2f,
     {44, -30, 0},
     {0.6f, 0.68f, 0.8f, 1},
     {0.46f, 0.5f, 0.46f, 1},
     {0.24f, 0.24f, 0.2f, 1},
     true,
     true,
     true,
     true,
     0,
     vec4(1),
     vec4(1)},
    {"desierto",
     "Terreno_desierto",
     "Cielo_desierto",
     {0.86f, 0.8f, 0.68f, 1},
     60,
     300,
     {1, 0.93f, 0.8f, 1},
     1.45f,
     {66, 20, 0},
     {0.75f, 0.72f, 0.65f, 1},
     {0.62f, 0.52f, 0.38f, 1},
     {0.36f, 0.28f, 0.18f, 1},
     false,
     false,
     false,
     false,
     2,
     vec4(1),
     vec4(1)},
    {"artico",
     "Terreno_artico",
     "Cielo_artico",
     {0.82f, 0.86f, 0.9f, 1},
     25,
     190,
     {0.86f, 0.9f, 1, 1},
     0.95f,
     {28, 120, 0},
     {0.72f, 0.78f, 0.86f, 1},
     {0.66f, 0.7f, 0.76f, 1},
     {0.5f, 0.52f, 0.56f, 1},
     false,
     true,
     false,
     false,
     1,
     vec4(1),
     {0.75f, 0.82f, 0.8f, 1}},
    {"quemada",
     "Terreno_quemada",
     "Cielo_quemada",
     {0.55f, 0.42f, 0.34f, 1},
     40,
     230,
     {1, 0.62f, 0.38f, 1},
     1.1f,
     {14, -70, 0},
     {0.66f, 0.52f, 0.46f, 1},
     {0.52f, 0.4f, 0.32f, 1},
     {0.24f, 0.19f, 0.16f, 1},
     false,
     true,
     false,
     false,
     0,
     vec4(1),
     {0.25f, 0.2f, 0.18f, 1}},
    {"luna",
     "Terreno_luna",
     "Cielo_luna",
     {0.02f, 0.02f, 0.03f, 1},
     260,
     700,
     {1, 0.98f, 0.95f, 1},
     1.6f,
     {22, 60, 0},
     {0.16f, 0.17f, 0.2f, 1},
     {0.12f, 0.12f, 0.13f, 1},
     {0.06f, 0.06f, 0.06f, 1},
     false,
     false,
     false,
     false,
     2,
     {0.55f, 0.55f, 0.56f, 1},
     vec4(1)},
};

// The river winds along the right of the view, clear of the camera.
float rioX(float z) {
    // The centre line swings between x = 8 and x = 36. Terrain, ground colour, water and the
    // placing of objects all use this function, so they agree on where the river is.
    return 14.0f * std::sin(z / 35.0f) + 22.0f;
}

// Builds a whole world in the current scene: light and fog, ground, river, scattered objects and
// main camera. It clears nothing itself, so the scene must be reset before it.
void mundo(const Mundo& b) {
    RenderSettings& s = Render::settings();
    s.skybox = mat(b.cielo);
    s.fog = true;
    s.fogColor = b.niebla;
    s.fogStart = b.nieblaIni;
    s.fogEnd = b.nieblaFin;
    s.ambientSky = b.ambCielo;
    s.ambientEquator = b.ambEcuador;
    s.ambientGround = b.ambSuelo;
    sol(b.luz, b.intensidad, b.giro);
    auto P = [](float x, float z) { return noise::perlin(x, z); };
    // Smooth step: clamps to 0..1 and eases both ends, so 0.5 stays 0.5 while slopes start and
    // stop without a crease.
    auto s01 = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t * t * (3.0f - 2.0f * t);
    };
    // Rolling ground that rises into hills behind, with a river valley; coloured by the world builder's rule.
    auto alto = [&](float x, float z) {
        // Low rolling ground everywhere, plus hills that start at z = 40 and reach full strength
        // at z = 130.
        float h = 9.0f * (P(0.012f * x + 3.0f, 0.012f * z + 1.0f) - 0.5f) +
                  22.0f * s01((z - 40.0f) / 90.0f) * P(0.02f * x, 0.02f * z + 5.0f);
        // One within 6 units of the centre line, a half at 10 and zero from 14 outwards.
        float rio = 1.0f - s01((std::abs(x - rioX(z)) - 6.0f) / 8.0f);
        // In the channel the relief shrinks to a fifth and drops by 2.2. For h = -2 the ground is
        // at -1 away from the river and at -1.6 in the middle.
        return h * (1.0f - 0.8f * rio) - 2.2f * rio + 1.0f;
    };
    auto color = [&](float x, float z, float y, float ny) {
        // Rock comes from height, up to 0.6 between y = 14 and 24, and from slope, from a normal y
        // of 0.82 down to 0.62. Flat ground at y = 19 gets 0.3; a slope with ny = 0.72 adds 0.5.
        float r = std::clamp(0.6f * std::clamp((y - 14.0f) / 10.0f, 0.0f, 1.0f) + s01((1.0f - ny - 0.18f) / 0.2f), 0.0f,
                             1.0f);
        // The greater of noise patches, at most 0.595, and a spot around the origin that fades
        // from 0.35 to nothing at 20 units.
        float g =
            std::max(0.7f * 0.85f * std::clamp(3.0f * (P(0.02f * x + 31.0f, 0.02f * z + 7.0f) - 0.6f), 0.0f, 1.0f),
                     0.35f * std::clamp(1.0f - std::sqrt(x * x + z * z) / 20.0f, 0.0f, 1.0f));
        // Full up to 6 units from the centre line and gone at 12, inside the 14 where the valley
        // ends.
        float bl = 1.0f - s01((std::abs(x - rioX(z)) - 6.0f) / 6.0f);
        float a = 0.45f * std::clamp(2.4f * (P(0.013f * x + 3.0f, 0.013f * z + 50.0f) - 0.55f), 0.0f, 1.0f);
        return vec4(r, g, bl, a);
    };
    conMalla("Terreno", terreno(260.0f, 131, 6.0f, alto, color), mat(b.terreno));
    // A world with rio = 2 keeps the carved valley but gets no surface in it.
    if (b.rio < 2) {
        std::vector<vec3> p;
        std::vector<vec2> uv;
        std::vector<uint32_t> ind;
        for (float z = -130.0f; z <= 130.0f; z += 2.0f) {
            p.push_back({rioX(z) - 9.5f, -1.2f, z});
            p.push_back({rioX(z) + 9.5f, -1.2f, z});
            uv.push_back({0.0f, z / 10.0f});
            uv.push_back({1.0f, z / 10.0f});
        }
        // Left and right points alternate, so k steps by two and each pair of pairs makes a quad.
        // Testing k + 3 against the size, rather than k against the size minus 3, cannot wrap
        // round when the list is short.
        for (uint32_t k = 0; k + 3 < p.size(); k += 2) ind.insert(ind.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
        auto m = Mesh::create("rio");
        m->setPositions(std::move(p));
        m->setUVs(std::move(uv));
        m->setIndices(std::move(ind));
        m->recalculateNormals();
        m->recalculateTangents();
        conMalla("Rio", m, mat(b.rio == 1 ? "Hielo" : "Agua")).get<MeshRenderer>()->castShadows = ShadowMode::Off;
    }
    // One generator serves the objects and then the meadow. An extra draw anywhere, or a change in
    // which places are skipped, moves everything placed after it.
    Random r(11);
    auto c12 = cono(12);
    // Uses the height function itself, not the mesh, which is straight between vertices 2 units
    // apart. Rocks and grass are sunk slightly, which hides small differences.
    auto suelo = [&](float x, float z) { return vec3(x, alto(x, z), z); };
    for (int i = 0; i < 60; ++i) {
        float x = r.range(-60.0f, 60.0f), z = r.range(-20.0f, 110.0f);
        // Keeps objects off the river and out of a lane ten units wide in front of the camera,
        // which stands at x = 0, z = -32.
        if (std::abs(x - rioX(z)) < 10.0f || (std::abs(x) < 5.0f && z < -10.0f)) continue;
        // u alone decides what grows here: trees below 0.35, rocks below 0.7, and plants or crates
        // above. In a world without trees or pines, values below 0.35 fall through to the rocks.
        float u = r.value(), e = r.range(0.8f, 1.35f);
        if (u < 0.35f && (b.pinos || b.arboles)) {
            if (b.arboles && u < 0.12f)
                arbol(suelo(x, z), e);
            else if (b.pinos)
                pino(suelo(x, z), e, c12, b.tintePinos, b.rio == 1);
        } else if (u < 0.7f) {
            // The mossy rock needs water and broadleaf trees, which of these worlds only the
            // valley has; elsewhere values from 0.6 to 0.7 give the plain rock.
            const char* nombre =
                u < 0.5f ? "roca" : (u < 0.6f ? "penasco" : (b.rio == 0 && b.arboles ? "roca_musgo" : "roca"));
            Object& o = conMalla(nombre, Resources::mesh(std::string("Modelos/") + nombre),
                                 tenido(mat(std::string("Modelos/") + nombre), b.tinteRocas));
            o.transform().setPosition(suelo(x, z) - vec3(0.0f, 0.2f, 0.0f));
            o.transform().setRotation(math::euler(0.0f, r.range(0.0f, 360.0f), 0.0f));
            o.transform().setLocalScale(vec3(1.1f * r.range(1.2f, 2.6f)));
        } else if (b.matas) {
            const char* nombre = u < 0.85f ? "arbusto" : "helecho";
            Object& o = conMalla(nombre, Resources::mesh(std::string("Modelos/") + nombre),
                                 mat(std::string("Modelos/") + nombre));
            o.transform().setPosition(suelo(x, z));
            o.transform().setLocalScale(vec3((u < 0.85f ? 4.0f : 1.6f) * e));
        } else if (u > 0.93f) {
            // Reached only in worlds without plants, for the top 7 percent of u. The crate is 1.12
            // high and centred at 0.55, so it sinks 0.01 into the ground.
            Object& o = pieza(PrimitiveShape::Cube, suelo(x, z) + vec3(0.0f, 0.55f, 0.0f),
                              vec3(1.3f, 0.8f, 1.0f) * 1.4f, mat("Caja"));
            o.transform().setRotation(math::euler(0.0f, r.range(0.0f, 90.0f), 0.0f));
        }
    }
    // A few props and a crate close to the camera, to see the textures up close.
    pieza(PrimitiveShape::Cube, suelo(-4.0f, -22.0f) + vec3(0.0f, 0.55f, 0.0f), vec3(1.82f, 1.12f, 1.4f), mat("Caja"))
        .transform()
        .setRotation(math::euler(0.0f, 30.0f, 0.0f));
    Object& roca = conMalla("roca", Resources::mesh("Modelos/roca"), tenido(mat("Modelos/roca"), b.tinteRocas));
    roca.transform().setPosition(suelo(5.0f, -18.0f) - vec3(0.0f, 0.1f, 0.0f));
    roca.transform().setLocalScale(vec3(1.8f));
    if (b.pasto) {
        Object& o = Scene::create("Prado");
        Prado& p = o.add<Prado>();
        p.malla = mata();
        p.material = mat("Pasto");
        // A component draws one mesh with one material, so flowers need a second one. It shares
        // the tuft mesh, and about 12 percent of the tufts go to it.
        Prado& f = o.add<Prado>();
        f.malla = p.malla;
        f.material = mat("Flores");
        for (int i = 0; i < 6000; ++i) {
            float x = r.range(-40.0f, 40.0f), z = r.range(-30.0f, 40.0f);
            // Leaves the river free and drops tufts where the noise is low, so the meadow has bare
            // patches and ends up with fewer than the 6000 tried.
            if (std::abs(x - rioX(z)) < 8.5f || P(0.025f * x + 9.0f, 0.025f * z + 4.0f) < 0.4f) continue;
            float e = 0.8f + 0.7f * r.value();
            mat4 m = math::trs(suelo(x, z) - vec3(0, 0.03f, 0), math::euler(0.0f, 360.0f * r.value(), 0.0f),
                               vec3(e, e * (0.8f + 0.5f * r.value()), e));
            (r.value() < 0.12f ? f : p).matas.push_back(m);
        }
    }
    Object& cam = Scene::create("Camara");
    cam.transform().setPosition(suelo(0.0f, -32.0f) + vec3(0.0f, 3.2f, 0.0f));
    cam.transform().lookAt(suelo(0.0f, 30.0f) + vec3(0.0f, 6.0f, 0.0f));
    Camera& c = cam.add<Camera>();
    c.fov = 62.0f;
    // Far enough for the longest fog, which ends at 700 on the moon.
    c.farPlane = 1200.0f;
    c.isMain = true;
}

// --- The test ---

struct Picture {
    image::Pixels px;
    // Average colour from 0 to 255 over a rectangle whose right and bottom edges are excluded,
    // with row 0 at the top. The rectangle is clipped to the picture, and one that ends up empty
    // gives black instead of dividing by zero.
    vec3 mean(int x0, int y0, int x1, int y1) const {
        vec3 s(0.0f);
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, px.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, px.width); ++x) {
                const uint8_t* p = px.at(x, y);
                s += vec3(p[0], p[1], p[2]);
                ++n;
            }
        return n ? s / static_cast<float>(n) : vec3(0.0f);
    }
    // Share of the pixels of a rectangle whose colour (0-255) passes the test.
    float share(int x0, int y0, int x1, int y1, const std::function<bool(vec3)>& test) const {
        // Clips in the same way as mean. An empty rectangle counts as 0, so a check for a minimum
        // share fails when the thing is off screen.
        int n = 0, si = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, px.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, px.width); ++x) {
                const uint8_t* p = px.at(x, y);
                ++n;
                if (test(vec3(p[0], p[1], p[2]))) ++si;
            }
        return n ? static_cast<float>(si) / static_cast<float>(n) : 0.0f;
    }
};

TEST(GaleriaTest, EveryAssetRendersWithoutMagentaAndEachWorldLooksItsPart) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test runs under Xvfb)";
    std::filesystem::create_directories(TARVOK_TEST_OUTPUT);
    // Must come before the first resource is loaded, or the pack would not be found.
    resources::addRoot(TARVOK_RESOURCES);
    AppConfig cfg;
    cfg.width = kAncho;
    cfg.height = kAlto;
    // Every frame advances by the same time, so the pictures do not depend on the speed of the
    // machine.
    cfg.fixedStep = true;
    cfg.vsync = false;
    ASSERT_TRUE(App::init(cfg));
    Render::install();
    std::string salida;
    // The hook sees salida by reference and saves a frame only while it holds a path; shot sets it
    // for the last frame alone.
    App::hooks().frameEnd = [&] {
        if (!salida.empty()) App::capture(salida);
    };
    // Runs the given number of frames, saves the last one and reads it back from disk, so the
    // checks work on the very file a person would look at. It needs at least one frame to write a
    // new picture. A failed load is recorded but does not stop the test, so callers check the
    // pixels before reading them.
    auto shot = [&](const std::string& file, int frames) {
        for (int i = 0; i < frames; ++i) {
            salida = i + 1 == frames ? std::string(TARVOK_TEST_OUTPUT) + "/" + file : "";
            App::frame();
        }
        salida.clear();
        Picture p{image::loadFile(std::string(TARVOK_TEST_OUTPUT) + "/" + file)};
        EXPECT_TRUE(p.px.valid()) << file;
        return p;
    };

    // The grid, on an unlit floor so every asset stands out from a flat colour.
    Render::settings().fog = false;
    Render::settings().ambientSky = vec4(0.62f, 0.66f, 0.74f, 1.0f);
    Render::settings().ambientEquator = vec4(0.45f, 0.46f, 0.46f, 1.0f);
    Render::settings().ambientGround = vec4(0.26f, 0.25f, 0.22f, 1.0f);
    Render::settings().shadowDistance = 60.0f;
    sol(vec4(1.0f, 0.95f, 0.86f, 1.0f), 1.2f, {44.0f, -30.0f, 0.0f});
    const vec4 suelo(0.30f, 0.33f, 0.38f, 1.0f);
    // The floor and the camera's background have the same colour and no lighting, so the picture
    // looks the same beyond the floor's edge and one sample can stand for both.
    auto piso = Material::create(ShaderKind::Unlit, "piso");
    piso->setColor("_Color", suelo);
    pieza(PrimitiveShape::Plane, {0.0f, -0.01f, 7.0f}, vec3(4.0f), piso);
    std::vector<Celda> celdas = galeria();
    Object& camObj = Scene::create("Camara");
    camObj.transform().setPosition({0.0f, 15.5f, -10.5f});
    camObj.transform().lookAt({0.0f, 0.0f, 6.6f});
    Camera& cam = camObj.add<Camera>();
    cam.fov = 46.0f;
    cam.clearFlags = CameraClear::Color;
    cam.backgroundColor = suelo;
    cam.isMain = true;
    auto post = materialPost();
    ASSERT_NE(post, nullptr);
    ASSERT_TRUE(Resources::shader("Shaders/Post")->isSupported()) << Resources::shader("Shaders/Post")->error();
    // The callback holds post by reference, so that variable must live as long as frames are drawn
    // with this camera.
    cam.postProcess = [&](const PostContext& c) { postProceso(c, *post); };

    Picture g = shot("galeria.png", 4);
    ASSERT_TRUE(g.px.valid());
    int magenta = 0;
    for (int y = 0; y < g.px.height; ++y)
        for (int x = 0; x < g.px.width; ++x) {
            const uint8_t* p = g.px.at(x, y);
            // Loose limits around pure magenta, since post-processing shifts colours. One such
            // pixel is enough to fail the test.
            if (p[0] > 200 && p[1] < 70 && p[2] > 200) ++magenta;
        }
    EXPECT_EQ(magenta, 0) << "pixels of the missing-material colour";
    // Every asset covers part of its cell: pixels there differ from the bare floor (which the post-processing
    // leaves at a colour measured in an empty corner of the floor).
    vec3 floor = g.mean(kAncho / 2 - 10, kAlto - 12, kAncho / 2 + 10, kAlto - 2);
    for (const Celda& c : celdas) {
        // The screen rectangle around the eight corners of the cell's box.
        vec2 mn(1e9f), mx(-1e9f);
        for (int k = 0; k < 8; ++k) {
            // The three low bits of k choose the signs: k = 5 gives (+, -, +), and the eight
            // values cover every corner.
            vec3 e = c.bounds.extents * vec3((k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f);
            vec3 sp = cam.worldToScreenPoint(c.bounds.center + e);
            mn = glm::min(mn, vec2(sp));
            mx = glm::max(mx, vec2(sp));
        }
        int x0 = static_cast<int>(mn.x), x1 = static_cast<int>(mx.x);
        // Screen points count y from the bottom and image rows from the top. The highest point
        // therefore gives the first row: y = 700 becomes row 200.
        int y0 = kAlto - static_cast<int>(mx.y), y1 = kAlto - static_cast<int>(mn.y);
        int distintos = 0, total = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, kAlto); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, kAncho); ++x) {
                const uint8_t* p = g.px.at(x, y);
                ++total;
                if (glm::length(vec3(p[0], p[1], p[2]) - floor) > 24.0f) ++distintos;
            }
        EXPECT_GT(total, 0) << c.nombre << " is off screen";
        // A twelfth is enough because the box is projected loosely and thin shapes leave much of
        // it empty.
        EXPECT_GT(distintos, total / 12) << c.nombre << " hardly shows";
    }

    // The weapons at their own size in profile, as close as the first-person view shows them.
    Scene::reset();
    // The reset took the grid's light and camera with it, so this scene makes its own. The floor
    // material and post are held by the test and are used again.
    sol(vec4(1.0f, 0.95f, 0.86f, 1.0f), 1.2f, {44.0f, -30.0f, 0.0f});
    pieza(PrimitiveShape::Plane, {0.0f, -1.0f, 0.0f}, vec3(1.0f), piso);
    const char* armas[] = {"fusil", "pistola", "escopeta", "francotirador", "fusil_ak", "minigun"};
    std::vector<Bounds> cajas;
    for (int i = 0; i < 6; ++i) {
        Object& o = conMalla(armas[i], Resources::mesh(std::string("Modelos/arma_") + armas[i]),
                             mat(std::string("Modelos/arma_") + armas[i]));
        // Two columns of three; muzzles to the right, the right side facing the camera.
        o.transform().setPosition({(i % 2 ? 1.3f : 0.05f), 0.42f - 0.36f * static_cast<float>(i / 2), 0.0f});
        o.transform().setRotation(math::euler(0.0f, 90.0f, 0.0f));
        // Read after moving and turning the weapon, because the box is in world space. The order
        // matches armas, which supplies the names for the messages.
        cajas.push_back(o.get<MeshRenderer>()->bounds());
    }
    // The rifle painted with two of the first-person camouflages, the way the game paints a copy of its
    // material: the camouflage colour scaled by the original colour's luminance (at least 0.55).
    const struct {
        vec3 color;
        float metal, liso;
    } camuflajes[] = {{{1.0f, 0.76f, 0.28f}, 1.0f, 0.82f}, {{0.2f, 1.0f, 0.95f}, 0.6f, 0.9f}};
    std::vector<Bounds> pintadas;
    for (int k = 0; k < 2; ++k) {
        auto base = mat("Modelos/arma_fusil");
        vec4 c = base->color();
        // The luminance weights favour green, as the eye does. With the floor of 0.55 the colour
        // is scaled by at least 0.6 + 0.4 * 0.55 = 0.82, so gold on a black gun becomes about
        // (0.82, 0.62, 0.23).
        float lum = std::max(0.299f * c.x + 0.587f * c.y + 0.114f * c.z, 0.55f);
        auto pintado = base->copy();
        pintado->setColor("_Color", vec4(camuflajes[k].color * (0.6f + 0.4f * lum), 1.0f));
        pintado->setFloat("_Metallic", camuflajes[k].metal);
        pintado->setFloat("_Glossiness", camuflajes[k].liso);
        Object& o = conMalla("camuflaje", Resources::mesh("Modelos/arma_fusil"), pintado);
        // A fourth row below the three of weapons, on the same two columns.
        o.transform().setPosition({0.05f + 1.25f * static_cast<float>(k), -0.68f, 0.0f});
        o.transform().setRotation(math::euler(0.0f, 90.0f, 0.0f));
        pintadas.push_back(o.get<MeshRenderer>()->bounds());
    }
    Object& cerca = Scene::create("Camara");
    cerca.transform().setPosition({0.2f, 0.1f, -2.6f});
    cerca.transform().lookAt({0.2f, -0.12f, 0.0f});
    Camera& ojo = cerca.add<Camera>();
    ojo.fov = 36.0f;
    ojo.nearPlane = 0.05f;
    ojo.clearFlags = CameraClear::Color;
    ojo.backgroundColor = suelo;
    ojo.isMain = true;
    ojo.postProcess = [&](const PostContext& c) { postProceso(c, *post); };
    Picture a = shot("galeria_armas.png", 3);
    for (size_t i = 0; i < cajas.size(); ++i) {
        // Two opposite corners are enough for this estimate. Either one may land further left or
        // higher, so the lines below sort each axis before flipping y.
        vec3 p0 = ojo.worldToScreenPoint(cajas[i].min()), p1 = ojo.worldToScreenPoint(cajas[i].max());
        float share = a.share(static_cast<int>(std::min(p0.x, p1.x)), kAlto - static_cast<int>(std::max(p0.y, p1.y)),
                              static_cast<int>(std::max(p0.x, p1.x)), kAlto - static_cast<int>(std::min(p0.y, p1.y)),
                              [&](vec3 c) { return glm::length(c - floor) > 24.0f; });
        EXPECT_GT(share, 0.15f) << armas[i] << " hardly shows up close";
    }
    // Painted rifles take the camouflage's hue (the gun's black does not swallow it): gold is warm, neon
    // is cyan.
    for (int k = 0; k < 2; ++k) {
        vec3 p0 = ojo.worldToScreenPoint(pintadas[static_cast<size_t>(k)].min());
        vec3 p1 = ojo.worldToScreenPoint(pintadas[static_cast<size_t>(k)].max());
        vec3 suma(0.0f);
        int n = 0;
        for (int y = kAlto - static_cast<int>(std::max(p0.y, p1.y)); y < kAlto - static_cast<int>(std::min(p0.y, p1.y));
             ++y)
            for (int x = static_cast<int>(std::min(p0.x, p1.x)); x < static_cast<int>(std::max(p0.x, p1.x)); ++x) {
                // These loops are not clipped beforehand, so each pixel is tested before it is
                // read.
                if (x < 0 || y < 0 || x >= kAncho || y >= kAlto) continue;
                vec3 c(a.px.at(x, y)[0], a.px.at(x, y)[1], a.px.at(x, y)[2]);
                // Leaves out the background, which would pull the average towards the floor's
                // colour.
                if (glm::length(c - floor) < 24.0f) continue;
                suma += c;
                ++n;
            }
        // Stops here if nothing was seen, since the average below divides by n.
        ASSERT_GT(n, 0) << "painted rifle " << k;
        vec3 m = suma / static_cast<float>(n);
        if (k == 0) {
            EXPECT_GT(m.x - m.z, 20.0f) << "gold rifle";
        } else {
            // The smaller of green and blue has to beat red, so a rifle that is merely green or
            // merely blue does not pass.
            EXPECT_GT(std::min(m.y, m.z) - m.x, 20.0f) << "neon rifle";
        }
    }

    // One view of each world, stitched into one picture a third of the size.
    image::Pixels mundos;
    // Each world takes 800 x 450, one above the other, for a picture of 800 x 2250. It starts as
    // zeros, so rows that are never filled stay transparent.
    mundos.width = kAncho / 2;
    mundos.height = kAlto / 2 * 5;
    mundos.rgba.assign(static_cast<size_t>(mundos.width) * static_cast<size_t>(mundos.height) * 4, 0);
    int fila = 0;
    for (const Mundo& b : kMundos) {
        Scene::reset();
        mundo(b);
        Picture p = shot(std::string("galeria_") + b.id + ".png", 3);
        // A failed capture skips both the copy and the checks. The row is not advanced, so the
        // next world takes its place.
        if (!p.px.valid()) continue;
        for (int y = 0; y < kAlto / 2; ++y)
            for (int x = 0; x < kAncho / 2; ++x)
                for (int k = 0; k < 4; ++k)
                    mundos.rgba[(static_cast<size_t>(fila * kAlto / 2 + y) * static_cast<size_t>(mundos.width) +
                                 static_cast<size_t>(x)) *
                                    4 +
                                static_cast<size_t>(k)] = p.px.at(x * 2, y * 2)[k];
        ++fila;
        // The sky: bright by day, black on the moon (but for its stars and the sun's glow); the ground in
        // the lower middle of the picture carries the world's colour.
        float claros = p.share(0, 0, kAncho, kAlto / 12, [](vec3 c) { return c.x + c.y + c.z > 300.0f; });
        // The limits are on the sum of the three channels: below 90 is an average under 30, and
        // the bright count needs an average over 100. Both look at the top twelfth, 75 rows.
        float oscuros = p.share(0, 0, kAncho, kAlto / 12, [](vec3 c) { return c.x + c.y + c.z < 90.0f; });
        // The middle third of the width and the lowest sixth of the height, the ground nearest the
        // camera.
        vec3 tierra = p.mean(kAncho / 3, kAlto * 5 / 6, kAncho * 2 / 3, kAlto);
        std::string id = b.id;
        if (id == "luna") {
            EXPECT_GT(oscuros, 0.6f) << id;
            EXPECT_LT(std::abs(tierra.x - tierra.z), 18.0f) << id << " ground is grey";
        } else {
            EXPECT_GT(claros, 0.8f) << id;
        }
        if (id == "valle") {
            EXPECT_GT(tierra.y, std::max(tierra.x, tierra.z)) << id << " ground is green";
        } else if (id == "desierto") {
            EXPECT_TRUE(tierra.x > tierra.y && tierra.y > tierra.z) << id << " ground is sandy";
        } else if (id == "artico") {
            EXPECT_GT(tierra.x + tierra.y + tierra.z, 420.0f) << id << " ground is snowy";
        } else if (id == "quemada") {
            // Redder than blue, and an average below about 133, so brown but not bright.
            EXPECT_TRUE(tierra.x > tierra.z && tierra.x + tierra.y + tierra.z < 400.0f)
                << id << " ground is dark earth";
        }
    }
    image::writePng(std::string(TARVOK_TEST_OUTPUT) + "/galeria_mundos.png", mundos);

    // The hook refers to local variables of this test, so it is removed before they go out of
    // scope. The scene and the loaded resources are then released while the application is still
    // running, and shutdown comes last.
    App::hooks().frameEnd = nullptr;
    Scene::reset();
    Resources::clear();
    resources::clearExtraRoots();
    App::shutdown();
}

} // namespace
