// The world builder: turns one biome into a playable world (the native generator's grid and objects, the
// terrain, river and sky decoration, every placed prop, building, weapon point and teleporter, grass and
// weather) and answers the ground, river and line-of-sight queries everyone asks. It also owns the
// unit-primitive builder `Pieza` and the cached loading of meshes and materials by name. One lives on the
// object "Mundo"; Mundo::I points to it from its first Construir on.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"
#include "world/Bioma.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Material;
class Mesh;
class Object;
class Praderas;
class PuntoArma;
class Random;

class Mundo : public Component {
public:
    // One record of the generator's object list, in generation order.
    struct Obj {
        int tipo = 0;
        float x = 0.0f, z = 0.0f;
        float escala = 0.0f; // size factor; the vehicle type for vehicle points
        float giro = 0.0f;   // degrees about the vertical
        float radio = 0.0f;  // obstacle radius, 0 = no obstacle
        float alto = 0.0f;   // obstacle height above the ground
    };
    struct PuntoVehiculo {
        vec3 Pos{0.0f};
        float Giro = 0.0f; // yaw, degrees
        int Tipo = 0;      // vehicle type 0-2
    };
    // Build times of the last Construir, milliseconds.
    struct Tiempos {
        double Generacion = 0.0; // generator and game-side grid with the relief
        double Terreno = 0.0;    // terrain mesh and collider
        double Objetos = 0.0;    // river, sky, objects and extra vegetation
        double Pasto = 0.0;      // grass scattering
        double Total = 0.0;
    };

    // --- Item kinds of the object list ---
    static constexpr int Escopeta = 16, Francotirador = 17, Botiquin = 19, Vehiculo_ = 20, Bate = 21, AK = 22,
                         Cohete = 23, Tele = 24, FrancoAsesino = 25, Minigun = 26;
    static constexpr int Semilla = 1977; // the valley, the world of every online match

    // --- Shape codes of Pieza ---
    static constexpr int Esfera = 0, Capsula = 1, Cilindro = 2, Cubo = 3, Plano = 4, Quad = 5;

    static Mundo* I; // the world in use, from the first Construir on

    // A weapon point the builder places: the object it made for it (named, on the ground point) and what the
    // point is. The player layer, which owns weapon points, sets the builder; without one the map has none.
    struct PuntoNuevo {
        Object* Objeto = nullptr;
        int Indice = 0; // creation order: the server names weapon points by it
        int Tipo = 0;   // weapon kind, 5 ammunition or 6 medical kit
        vec3 Suelo{0.0f};
        bool SoloAsesino = false; // shown and offered only in the assassin mode
        std::shared_ptr<Material> Pedestal, Luz;
    };
    static inline std::function<Ref<PuntoArma>(const PuntoNuevo&)> ConstructorPuntos;

    // --- World state (replaced by every build) ---
    std::vector<Obj> Objetos;                  // the generator's records, in generation order
    std::vector<Ref<PuntoArma>> PuntosArma;    // weapon and kit points in creation order; drops are appended
    int PuntosDelMapa = 0;                     // entries of PuntosArma that belong to the map
    std::vector<PuntoVehiculo> PuntosVehiculo; // in creation order: the server names vehicles by index
    std::vector<vec3> Teles;                   // teleporter pads, in creation order
    Tiempos UltimosTiempos;

    int N() const { return n; }             // samples per side of the height grid
    float Tam() const { return tam; }       // side of the grid, metres
    float Agua() const { return agua; }     // water level
    float Limite() const { return limite; } // radius of the playable area
    const ::Bioma& Bioma() const { return *bioma; }
    Object* Raiz() const;    // "MundoRaiz", parent of everything the last build made
    Praderas* Pasto() const; // the grass of this world, or null
    // The game-side height grid after the biome's relief, N × N row-major (row follows z).
    const std::vector<float>& Alturas() const { return alturas; }

    // --- Building ---
    // Builds or rebuilds the world; null means the valley.
    void Construir(const ::Bioma* b);
    void Construir(const ::Bioma& b) { Construir(&b); }
    // Sky, fog, three-colour ambient, the sun (when the scene has one) and gravity of a biome.
    void Ambiente(const ::Bioma& b);

    // --- Queries ---
    float Altura(float x, float z) const; // bilinear, coordinates clamped to the grid
    vec3 Suelo(float x, float z) const { return {x, Altura(x, z), z}; }
    float RioX(float z) const;
    float DistRio(float x, float z) const;
    bool EnAgua(vec3 p) const;
    // Line of sight on the generator's own grid (without the biome's relief) and its obstacles.
    bool Visible(vec3 a, vec3 b) const;
    // m itself when absent or c is white, else a copy coloured m × c, cached per (m, c).
    std::shared_ptr<Material> Teñir(const std::shared_ptr<Material>& m, vec4 c);

    // --- Builders used by the object pass ---
    Object& Modelo(const std::string& nombre, vec3 pos, float escala, float giro, bool colision);
    Object& Roca(const std::string& nombre, vec3 pos, float escala, float giro, bool colision);
    Object& Pino(vec3 b, float escala, float giro, const std::shared_ptr<Mesh>& cono);
    Object& ArbolHojas(vec3 b, float escala, float giro);
    void Torre(vec3 t, const std::shared_ptr<Material>& metal, const std::shared_ptr<Material>& oscuro,
               const std::shared_ptr<Material>& luz);
    void Arco(vec3 a, const std::shared_ptr<Material>& metal, const std::shared_ptr<Material>& oscuro,
              const std::shared_ptr<Material>& luz);
    void Plataforma(vec3 p, const std::shared_ptr<Material>& metal, const std::shared_ptr<Material>& oscuro,
                    const std::shared_ptr<Material>& luz);
    Object& Teletransportador(vec3 b);

    // --- Shared helpers ---
    // A unit primitive of shape `tipo` at pos scaled by escala with a shared material; no parent, no
    // rotation; its default collider only when `colision`.
    static Object& Pieza(int tipo, vec3 pos, vec3 escala, std::shared_ptr<Material> mat, bool colision);
    // A cube made by Pieza, then rotated.
    static Object& Bloque(vec3 pos, vec3 escala, quat rot, std::shared_ptr<Material> mat, bool colision);
    // Side of a cone with `lados` faces, base ring at y ≈ 0 (radius 1), apex at (0, 1, 0); no base cap.
    static std::shared_ptr<Mesh> MallaCono(int lados);
    // Sphere of diameter 1 with `lados` faces round and `anillos` rings, lit smooth; no slivers at the poles.
    static std::shared_ptr<Mesh> MallaEsfera(int lados, int anillos);
    // Side of a cylinder of diameter 1 and height 2 centred on its origin with `lados` faces and a top cap
    // only: trunks stand in the ground.
    static std::shared_ptr<Mesh> MallaTronco(int lados);
    // "Materiales/" + nombre, cached; a missing one is an opaque magenta, cached too.
    static std::shared_ptr<Material> Recurso(const std::string& nombre);
    // "Modelos/" + nombre, cached; a missing one is cached as absent (null).
    static std::shared_ptr<Mesh> MallaModelo(const std::string& nombre);

    // --- Looking at a world ---
    // Builds the biome `biomaId` on a fresh "Mundo" (or the existing one) and writes one picture per fixed
    // viewpoint through App::capture: `png` from the menu's orbit camera, then "<png>-alto.png" from high
    // above the centre and "<png>-suelo.png" from the clearing. Needs the app initialised with a window.
    static bool Vista(const std::string& biomaId, const std::string& png);
    struct PuntoDeVista {
        std::string Sufijo; // added to the picture's name; empty for the first
        vec3 Pos{0.0f}, Mira{0.0f};
    };
    // The viewpoints of Vista over this world, in order.
    std::vector<PuntoDeVista> PuntosDeVista() const;

protected:
    void onDestroy() override;

private:
    // --- Build steps ---
    void CrearTerreno();
    void CrearRio();
    void CrearCielo();
    void CrearObjetos();
    void CrearObjeto(const Obj& o, Random& r);
    void CrearPuntoArma(vec3 p, const char* nombre, int tipo, bool soloAsesino);
    void AsegurarSol();

    int n = 257;           // from the generator
    float tam = 400.0f;    // metres
    float agua = -1.2f;    // metres
    float limite = 140.0f; // metres
    const ::Bioma* bioma = &::Bioma::Valle();
    bool construido = false;    // a world was built before
    std::vector<float> alturas; // n × n, after the relief
    Ref<Object> raiz;           // "MundoRaiz"
    Ref<Praderas> pasto;        // grass component on this object, null without grass
    std::map<std::pair<uint32_t, std::string>, std::shared_ptr<Material>> teñidos; // (material id, colour)
    std::shared_ptr<Material> nieveMat; // snow caps of arctic pines, made on first use

    // Shared by one object pass.
    std::shared_ptr<Material> metal, oscuro, luz, luzRoja;
    std::shared_ptr<Mesh> cono;
    std::shared_ptr<Mesh> mallaCopa, mallaTronco; // leafy crowns (with their coarser stand-ins) and tree trunks

    static inline std::map<std::string, std::shared_ptr<Material>> recursos; // by name, for the program's life
    static inline std::map<std::string, std::shared_ptr<Mesh>> mallas;       // by name; absent ones too
};
