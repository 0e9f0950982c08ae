// The object pass: every record of the generator's list becomes its prop, building, weapon point, vehicle
// point or teleporter, in list order, with one generator seeded with 5 drawn exactly where the table of
// kinds draws, so that every client builds identical crates and trees.
//
// Sections: object pass, models and rocks, trees, buildings, teleporter.
#include "world/Mundo.h"

#include "platform/physics/MeshCollider.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/util/Log.h"
#include "platform/util/Random.h"
#include "reglas/DefArma.h"
#include "world/Ambientacion.h"
#include "world/Destructible.h"
#include "world/Paleta.h"
#include "world/Pulso.h"

#include <cmath>

namespace {

// Turns the generator's records into scene objects in two stages: CrearObjetos prepares the shared
// materials and meshes, then hands each record to CrearObjeto, which finds the ground height and
// branches on the kind. Props with a model go through Modelo or Roca, while trees, buildings and
// the teleporter are put together from primitives made by Pieza and Bloque. Weapon points, vehicle
// points and pads are also appended to lists whose order matters to the server. The tree builders
// read mallaTronco and mallaCopa from the members, so they need CrearObjetos to have filled them
// first.
constexpr vec3 arriba{0.0f, 1.0f, 0.0f};

// Collision meshes of loaded models, shared by every prop that uses the same mesh.
std::map<const Mesh*, std::shared_ptr<const CollisionMesh>>& colisiones() {
    // The keys are bare addresses that do not keep a mesh alive, so only meshes that outlive the
    // map may be passed in. Modelo keeps to this by using MallaModelo's cache, which lasts for the
    // program's life.
    static std::map<const Mesh*, std::shared_ptr<const CollisionMesh>> c;
    return c;
}

std::shared_ptr<const CollisionMesh> colisionDe(const std::shared_ptr<Mesh>& malla) {
    auto& c = colisiones();
    auto it = c.find(malla.get());
    if (it != c.end()) return it->second;
    // All submeshes index the same position array, so their index lists can be joined without any
    // offset.
    std::vector<uint32_t> tri;
    for (int s = 0; s < malla->submeshCount(); s++) {
        const auto& idx = malla->indices(s);
        tri.insert(tri.end(), idx.begin(), idx.end());
    }
    std::shared_ptr<const CollisionMesh> cm = CollisionMesh::create(malla->positions(), tri);
    // The result is stored whatever it is, so each mesh is converted once. Modelo tests it for
    // null before adding a collider.
    c.emplace(malla.get(), cm);
    return cm;
}

} // namespace

// --- Object pass ---

void Mundo::CrearObjetos() {
    // These members must be set before the loop below: CrearPuntoArma reads oscuro, luz and
    // luzRoja directly, while the buildings receive theirs as arguments.
    metal = Paleta::Opaco(vec4(0.55f, 0.57f, 0.6f, 1.0f), 0.7f, 0.55f);
    oscuro = Paleta::Opaco(vec4(0.32f, 0.34f, 0.38f, 1.0f), 0.6f, 0.45f);
    luz = Paleta::Emisivo(vec4(0.2f, 0.6f, 1.0f, 1.0f), vec4(0.3f, 0.9f, 1.6f, 1.0f));
    luzRoja = Paleta::Emisivo(vec4(1.0f, 0.3f, 0.15f, 1.0f), vec4(1.8f, 0.45f, 0.2f, 1.0f));
    cono = MallaCono(12);
    // Crowns are many and large: spheres of about half the round primitive's faces up close, coarser with
    // distance; trunks of twelve faces.
    mallaCopa = MallaEsfera(24, 12);
    // Below 15% of the view's height a crown drops from 528 triangles to 168, and below 5% to 64.
    // A sphere has lados × (2 × anillos − 2) triangles, so 24 × 22 = 528.
    mallaCopa->lodScreenShare = 0.15f;
    mallaCopa->lod = MallaEsfera(12, 8);
    mallaCopa->lod->lodScreenShare = 0.05f;
    mallaCopa->lod->lod = MallaEsfera(8, 5);
    mallaTronco = MallaTronco(12);
    // One stream serves the whole list, so adding, removing or moving a single draw changes the
    // outcome for all later records that draw.
    Random r(5);
    for (const Obj& o : Objetos) CrearObjeto(o, r);
}

void Mundo::CrearObjeto(const Obj& o, Random& r) {
    // The height comes from the grid after the biome's relief, so props stand on the ground that
    // is drawn.
    const float g = Altura(o.x, o.z);
    const vec3 p(o.x, g, o.z);
    const quat R = math::euler(0.0f, o.giro, 0.0f);
    const float e = o.escala;
    const ::Bioma& b = *bioma;
    // Stumps and fallen trunks appear only where some kind of tree grows.
    const bool bosque = b.Pinos || b.Arboles;

    switch (o.tipo) {
    case 0: { // supply crate, sometimes two stacked
        auto caja = Recurso("Caja");
        Object& c = Bloque(vec3(o.x, g + 0.4f * e, o.z), vec3(1.3f * e, 0.8f * e, e), R, caja, true);
        c.setName("Caja");
        c.add<Destructible>();
        Ambientacion::Lod(c, 0.006f);
        // Drawn for every crate, stacked or not. With e = 1 the lower crate spans 0 to 0.8 m; the
        // upper one is 0.64 m high and centred at 1.12 m, so it starts exactly at 0.8 m.
        if (r.value() < 0.35f) {
            Object& s = Bloque(vec3(o.x + 0.1f, g + 1.12f * e, o.z + 0.05f), vec3(1.05f * e, 0.64f * e, 0.8f * e),
                               math::euler(0.0f, o.giro + 20.0f, 0.0f), caja, true);
            s.setName("Caja");
        }
        break;
    }
    case 1:
        Roca("roca", p, 1.1f * e, o.giro, true);
        break;
    case 2:
        Roca("penasco", p - 0.2f * arriba, 1.1f * e, o.giro, true);
        break;
    case 3:
        // The draw happens only in a biome without pines, where about 35% of these records become
        // a boulder and the rest nothing. The stream therefore differs between biomes but is the
        // same for everyone in one biome.
        if (b.Pinos)
            Pino(p, e, o.giro, cono);
        else if (r.value() < 0.35f)
            Roca("penasco", p - 0.2f * arriba, 0.9f * e, o.giro, true);
        break;
    case 4:
        // Leafy trees win over pines when a biome has both; with neither, about 30% of the records
        // become a rock.
        if (b.Arboles)
            ArbolHojas(p, e, o.giro);
        else if (b.Pinos)
            Pino(p, e, o.giro, cono);
        else if (r.value() < 0.3f)
            Roca("roca", p, 0.8f * e, o.giro, true);
        break;
    case 5:
        if (b.Matas) Ambientacion::Lod(Modelo("arbusto", p, 4.0f * e, o.giro, false), 0.012f);
        break;
    case 6:
        // The model is drawn inside the condition, so a biome without trees takes nothing from the
        // stream here.
        if (bosque) Modelo(r.value() < 0.5f ? "tocon" : "tocon2", p - 0.05f * arriba, e, o.giro, true);
        break;
    case 7:
        if (b.Matas) Ambientacion::Lod(Modelo("helecho", p, 1.6f * e, o.giro, false), 0.015f);
        break;
    case 8:
        if (bosque) Modelo("tronco", p - 0.15f * arriba, e, o.giro, true);
        break;
    case 9:
        Torre(p, metal, oscuro, luz);
        break;
    case 10:
        Arco(p, metal, oscuro, luz);
        break;
    case 11:
        Plataforma(p, metal, oscuro, luz);
        break;
    case 12: { // slanted wall panel with a light strip
        // The 6 degree lean is combined with the record's yaw. The light strip shares this
        // rotation and is 0.1 m larger in x and z, so it stands 0.05 m proud of the panel on each
        // side.
        quat Rp = math::euler(0.0f, o.giro, 6.0f);
        Bloque(vec3(o.x, g + 3.0f, o.z), vec3(1.6f, 6.5f, 4.0f), Rp, metal, true).setName("Panel");
        Bloque(vec3(o.x, g + 3.0f, o.z), vec3(1.7f, 0.25f, 4.1f), Rp, luz, false).setName("PanelLuz");
        break;
    }
    case 13: {
        std::string nombre = "roca";
        // Only the valley has the two mossy variants and only there is a number drawn; other
        // biomes keep the plain rock.
        if (b.Id == ::Bioma::Valle().Id) nombre = r.value() < 0.5f ? "roca_musgo" : "roca_musgo2";
        Roca(nombre, p - 0.1f * arriba, e, o.giro, true);
        break;
    }
    case 14:
        if (b.Matas) Ambientacion::Lod(Modelo("raices", p - 0.2f * arriba, e, o.giro, false), 0.015f);
        break;
    case 15:
        Ambientacion::Lod(Roca("piedra", p - 0.05f * arriba, 7.0f * e, o.giro, false), 0.015f);
        break;
    case Escopeta:
        CrearPuntoArma(p, "PuntoEscopeta", 2, false);
        break;
    case Francotirador:
        CrearPuntoArma(p, "PuntoFrancotirador", 3, false);
        break;
    case Botiquin:
        CrearPuntoArma(p, "PuntoBotiquin", PuntoBotiquin, false);
        break;
    case Bate:
        CrearPuntoArma(p, "PuntoBate", 7, false);
        break;
    case AK:
        CrearPuntoArma(p, "PuntoAK", 10, false);
        break;
    case Cohete:
        CrearPuntoArma(p, "PuntoCohete", 11, true);
        break;
    case FrancoAsesino:
        // The same weapon kind 3 as the Francotirador case, but reserved for the assassin mode,
        // which also gives it the red light.
        CrearPuntoArma(p, "PuntoFrancotiradorAsesino", 3, true);
        break;
    case Minigun:
        CrearPuntoArma(p, "PuntoMinigun", 12, true);
        break;
    case Vehiculo_:
        // For this kind escala carries the vehicle type instead of a size, and the fraction is cut
        // off: 1.9 gives type 1.
        PuntosVehiculo.push_back({p, o.giro, static_cast<int>(std::trunc(e))});
        break;
    case Tele:
        Teletransportador(p);
        Teles.push_back(p);
        break;
    default:
        break; // 18: the arch's pillar obstacles, built by the arch itself
    }
}

// The server names weapon points by their creation order, so the index is the list length. The
// assassin-only points start hidden until the match controller asks for the assassin mode.
void Mundo::CrearPuntoArma(vec3 p, const char* nombre, int tipo, bool soloAsesino) {
    // Tested before the object is created, so a map without a builder is left with no empty
    // objects and no entries in PuntosArma.
    if (!ConstructorPuntos) {
        logging::warn("Mundo", std::string("sin constructor de puntos de arma: ") + nombre + " no se crea");
        return;
    }
    Object& o = Scene::create(nombre);
    // The size is read before the push_back below, so the first point gets index 0.
    PuntoNuevo nuevo{&o,     static_cast<int>(PuntosArma.size()), tipo, p, soloAsesino,
                     oscuro, soloAsesino ? luzRoja : luz};
    PuntosArma.push_back(ConstructorPuntos(nuevo));
}

// --- Models and rocks ---

Object& Mundo::Modelo(const std::string& nombre, vec3 pos, float escala, float giro, bool colision) {
    Object& o = Scene::create(nombre);
    o.transform().setPositionAndRotation(pos, math::euler(0.0f, giro, 0.0f));
    o.transform().setLocalScale(vec3(escala));
    std::shared_ptr<Mesh> malla = MallaModelo(nombre);
    // A missing model still yields a named and placed object, only without renderer or collider,
    // so callers always get a valid reference.
    if (!malla) return o;
    o.add<MeshRenderer>(malla, Recurso("Modelos/" + nombre));
    if (colision)
        if (auto cm = colisionDe(malla)) o.add<MeshCollider>(cm);
    return o;
}

Object& Mundo::Roca(const std::string& nombre, vec3 pos, float escala, float giro, bool colision) {
    Object& o = Modelo(nombre, pos, escala, giro, colision);
    // The renderer is absent when the model was missing. Teñir caches its copies, so rocks sharing
    // a material and tint share one tinted material, and the original stays unchanged for other
    // users.
    if (auto* r = o.get<MeshRenderer>()) r->setMaterial(Teñir(r->material(), bioma->TinteRocas));
    return o;
}

// --- Trees ---

Object& Mundo::Pino(vec3 b, float escala, float giro, const std::shared_ptr<Mesh>& malla) {
    Object& t = Scene::create("Pino");
    t.transform().setPositionAndRotation(b, math::euler(0.0f, giro, 0.0f));
    // Nominal height of the tree in metres, from which the other heights follow. The trunk mesh is
    // 2 units high, so a y scale of 0.35a centred at 0.35a reaches from the ground to 0.7a: 7.7 m
    // for escala 1.
    const float a = 11.0f * escala;
    Object& tronco = Pieza(Cilindro, b + vec3(0.0f, 0.35f * a, 0.0f), vec3(0.38f * escala, 0.35f * a, 0.38f * escala),
                           Recurso("Corteza"), true);
    tronco.setName("Tronco");
    // Only the drawn mesh is swapped for the shared open-bottomed one; the collider made by Pieza
    // stays.
    tronco.get<MeshRenderer>()->mesh = mallaTronco;
    // The trunk was placed in world coordinates, so parenting keeps its world pose. The branches
    // below use local coordinates instead and therefore turn with the tree.
    tronco.transform().setParent(&t.transform(), true);

    auto agujas = Teñir(Recurso("Pino"), bioma->TintePinos);
    const bool nieve = bioma->Id == ::Bioma::Artico().Id;
    if (nieve && !nieveMat) nieveMat = Paleta::Opaco(vec4(0.93f, 0.95f, 0.98f, 1.0f), 0.0f, 0.45f);
    for (int i = 0; i < 6; i++) {
        // Runs from 0 at the lowest tier to 1 at the highest. For escala 1 the base rises from
        // 2.42 m to 9.24 m while the radius shrinks from 3.96 m to 0.99 m. Tiers lie 1.36 m apart
        // and are 2.64 m high, so they overlap and hide the trunk's top.
        const float f = static_cast<float>(i) / 5.0f;
        const float w = a * (0.36f - 0.27f * f);
        Object& ramas = Scene::create("Ramas");
        ramas.transform().setParent(&t.transform(), false);
        ramas.transform().setLocalPosition(vec3(0.0f, a * (0.22f + 0.62f * f), 0.0f));
        // Turning each tier by 47 degrees keeps the facets of neighbouring cones, 30 degrees
        // apart, from lining up.
        ramas.transform().setLocalRotation(math::euler(0.0f, 47.0f * static_cast<float>(i), 0.0f));
        ramas.transform().setLocalScale(vec3(w, 0.24f * a, w));
        ramas.add<MeshRenderer>(malla, agujas);
        if (nieve) {
            Object& capa = Scene::create("Nieve");
            capa.transform().setParent(&ramas.transform(), false);
            // Measured in the unit space of its branch cone, so the cap shrinks with the tier. It
            // starts at 0.47 and ends at 1.02, just above the needles' tip at 1, and its radius of
            // 0.6 exceeds the cone's 0.53 at that height.
            capa.transform().setLocalPosition(vec3(0.0f, 0.47f, 0.0f));
            capa.transform().setLocalScale(vec3(0.6f, 0.55f, 0.6f));
            capa.add<MeshRenderer>(malla, nieveMat);
        }
    }
    Ambientacion::Lod(t, 0.008f);
    return t;
}

Object& Mundo::ArbolHojas(vec3 b, float escala, float giro) {
    Object& t = Scene::create("Arbol");
    t.transform().setPositionAndRotation(b, math::euler(0.0f, giro, 0.0f));
    const float H = 9.0f * escala;
    Object& tronco = Pieza(Cilindro, b + vec3(0.0f, 0.3f * H, 0.0f), vec3(0.45f * escala, 0.3f * H, 0.45f * escala),
                           Recurso("Corteza"), true);
    tronco.setName("Tronco");
    tronco.get<MeshRenderer>()->mesh = mallaTronco;
    tronco.transform().setParent(&t.transform(), true);

    // The crown is seeded by the tree's place, so every client grows the same one.
    Random g(static_cast<uint32_t>(static_cast<int32_t>(std::trunc(13.0f * b.x + 7.0f * b.z))));
    auto hojas = Recurso("Hojas");
    for (int i = 0; i < 5; i++) {
        // 1.26 radians is about 72 degrees, which spreads the five crowns almost evenly round the
        // trunk.
        const float ang = 1.26f * static_cast<float>(i);
        // The height is drawn before the size, and swapping the two would reshape every tree. For
        // escala 1 the centres lie 5.58 to 7.38 m up and the diameters are 2.97 to 4.05 m.
        float r1 = g.value();
        vec3 local(1.4f * escala * std::cos(ang), H * (0.62f + 0.2f * r1), 1.4f * escala * std::sin(ang));
        float r2 = g.value();
        Object& copa = Pieza(Esfera, vec3(0.0f), vec3(H * (0.33f + 0.12f * r2)), hojas, false);
        copa.setName("Hojas");
        copa.get<MeshRenderer>()->mesh = mallaCopa;
        copa.transform().setParent(&t.transform(), false);
        copa.transform().setLocalPosition(local);
    }
    return t;
}

// --- Buildings ---

void Mundo::Torre(vec3 t, const std::shared_ptr<Material>& met, const std::shared_ptr<Material>& osc,
                  const std::shared_ptr<Material>& lz) {
    Bloque(t + vec3(0.0f, 7.0f, 0.0f), vec3(6.0f, 14.0f, 6.0f), math::euler(0.0f, 15.0f, 0.0f), met, true)
        .setName("Torre");
    // Turned 45 degrees from the body, so its corners overhang the walls. It starts at 13.9 m, 0.1
    // m inside the 14 m body, which leaves no gap.
    Bloque(t + vec3(0.0f, 14.5f, 0.0f), vec3(9.0f, 1.2f, 9.0f), math::euler(0.0f, 60.0f, 0.0f), osc, true)
        .setName("TorreTecho");
    Bloque(t + vec3(0.0f, 7.0f, 0.0f), vec3(0.4f, 12.0f, 6.2f), math::euler(0.0f, 15.0f, 0.0f), lz, false)
        .setName("TorreLuz");
}

void Mundo::Arco(vec3 a, const std::shared_ptr<Material>& met, const std::shared_ptr<Material>& osc,
                 const std::shared_ptr<Material>& lz) {
    // The arch has a fixed heading; the record's own yaw is not passed in. Multiplying each offset
    // by R swings the parts round the base point as one piece.
    const quat R = math::euler(0.0f, -25.0f, 0.0f);
    // Both pillars lean inward: each is tilted about its own z first, then turned with the arch.
    Bloque(a + R * vec3(-6.0f, 5.0f, 0.0f), vec3(2.2f, 10.0f, 3.0f), R * math::euler(0.0f, 0.0f, -8.0f), met, true)
        .setName("ArcoPilar");
    Bloque(a + R * vec3(6.0f, 5.0f, 0.0f), vec3(2.2f, 10.0f, 3.0f), R * math::euler(0.0f, 0.0f, 8.0f), met, true)
        .setName("ArcoPilar");
    Bloque(a + R * vec3(0.0f, 10.4f, 0.0f), vec3(15.0f, 1.8f, 3.4f), R, osc, true).setName("ArcoViga");
    // Spans 9.25 to 9.55 m while the beam starts at 9.5 m, so the strip shows beneath it and,
    // being 0.2 m deeper, slightly at both faces.
    Bloque(a + R * vec3(0.0f, 9.4f, 0.0f), vec3(10.0f, 0.3f, 3.6f), R, lz, false).setName("ArcoLuz");
}

void Mundo::Plataforma(vec3 p, const std::shared_ptr<Material>& met, const std::shared_ptr<Material>& osc,
                       const std::shared_ptr<Material>& lz) {
    Bloque(p + vec3(0.0f, 1.4f, 0.0f), vec3(14.0f, 2.8f, 10.0f), quat(1.0f, 0.0f, 0.0f, 0.0f), met, true)
        .setName("Plataforma");
    // The ramp's +z end is raised.
    Bloque(p + vec3(0.0f, 1.4f, 9.6f), vec3(5.0f, 0.5f, 10.0f), math::euler(-16.0f, 0.0f, 0.0f), osc, true)
        .setName("Rampa");
    // Its underside is at 2.825 m, just clear of the deck at 2.8 m, so the two surfaces do not
    // flicker. It has no collider, and feet rest on the deck itself.
    Bloque(p + vec3(0.0f, 2.9f, 0.0f), vec3(12.0f, 0.15f, 8.0f), quat(1.0f, 0.0f, 0.0f, 0.0f), lz, false)
        .setName("PlataformaLuz");
}

// --- Teleporter ---

Object& Mundo::Teletransportador(vec3 b) {
    Object& t = Scene::create("Teletransportador");
    t.transform().setPosition(b);
    auto oscuroTele = Paleta::Opaco(vec4(0.12f, 0.14f, 0.18f, 1.0f), 0.7f, 0.6f);
    auto brillo = Paleta::Emisivo(vec4(0.2f, 0.55f, 1.0f, 1.0f), vec4(0.3f, 1.1f, 2.2f, 1.0f));
    // Offsets are given from the pad's ground point and parenting keeps the world pose. No part
    // gets a collider, so the pad can be walked into.
    auto parte = [&](int tipo, vec3 off, vec3 escala, const std::shared_ptr<Material>& m) -> Object& {
        Object& o = Pieza(tipo, b + off, escala, m, false);
        o.transform().setParent(&t.transform(), true);
        return o;
    };
    // Four discs narrow as they rise, their tops at 0.16, 0.18, 0.21 and 0.22 m, so each leaves a
    // ring of the one below visible, dark and bright in turn.
    parte(Cilindro, vec3(0.0f, 0.08f, 0.0f), vec3(2.6f, 0.08f, 2.6f), oscuroTele);
    parte(Cilindro, vec3(0.0f, 0.12f, 0.0f), vec3(2.2f, 0.06f, 2.2f), brillo);
    parte(Cilindro, vec3(0.0f, 0.15f, 0.0f), vec3(1.7f, 0.06f, 1.7f), oscuroTele);
    parte(Cilindro, vec3(0.0f, 0.17f, 0.0f), vec3(1.1f, 0.05f, 1.1f), brillo);
    for (float phi : {45.0f, 135.0f, 225.0f, 315.0f}) {
        float r = phi * math::kDeg2Rad;
        // Posts stand 1.35 m out on the diagonals, about 0.95 m along x and z, with their centres
        // just beyond the base disc's 1.3 m radius.
        parte(Cubo, vec3(1.35f * std::cos(r), 0.35f, 1.35f * std::sin(r)), vec3(0.22f, 0.6f, 0.22f), oscuroTele);
    }

    // The light column animates its own material, so it gets one of its own.
    Object& columna = parte(Cilindro, vec3(0.0f, 1.6f, 0.0f), vec3(1.6f, 1.5f, 1.6f),
                            Paleta::Brillo(vec4(0.35f, 0.75f, 1.0f, 0.16f), true));
    columna.setName("Columna");
    // A translucent column of light should not darken the ground around it.
    if (auto* r = columna.get<MeshRenderer>()) r->castShadows = ShadowMode::Off;
    columna.add<Pulso>();

    Object& l = Scene::create("Luz");
    l.transform().setParent(&t.transform(), false);
    l.transform().setLocalPosition(vec3(0.0f, 1.2f, 0.0f));
    Light& luzTele = l.add<Light>(LightType::Point);
    luzTele.color = vec4(0.4f, 0.75f, 1.0f, 1.0f);
    luzTele.range = 6.0f;
    luzTele.intensity = 1.6f;
    return t;
}
