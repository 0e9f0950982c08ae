// The title scene: the 3-D backdrop of the menus, built entirely in code 6000 m below the world on its own
// layer: a star field with a teal nebula on an inverted sky sphere, a segment of a ring world painted with
// land, sea and clouds, a dark moon and a small spaceship, seen through a slowly drifting camera drawn over
// the game's. Its two large textures are computed on worker threads while the menu is already usable; the
// main thread polls them once per frame and never waits.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <functional>
#include <future>
#include <memory>
#include <vector>

class Camera;
class Material;
class Mesh;
class Object;
class Texture;

class Portada : public Component {
public:
    static constexpr int Capa = 12; // the scene's layer
    static inline const vec3 Centro{0.0f, -6000.0f, 0.0f};
    static constexpr int CieloAncho = 2048, CieloAlto = 1024;
    static constexpr int TierraAncho = 1024, TierraAlto = 128;

    static Portada* I; // this instance, from its awake

    // Whether the scene shows: the match controller sets it when it builds the game (menu or connecting,
    // and the interface not showing the operator). Unset, the scene shows.
    static inline std::function<bool()> Condicion;
    // The local player's camera, disabled while the scene shows; unset or null, none is touched.
    static inline std::function<Camera*()> CamaraJuego;
    static bool Visible();

    // --- Builders (public for tests) ---
    // Pixel arrays, row 0 at the bottom.
    static std::vector<vec3> CieloPixeles();
    static std::vector<vec3> TierraPixeles();
    static std::vector<vec3> Paneles(); // 256 × 256 hull panels
    // Four octaves of gradient noise, about 0-1.
    static float Ruido(float x, float y, float semilla);
    // The ring-band mesh: an arc of 135° of a cylinder about y, ancho wide, inner skin at radio, outer at
    // radio + 6.
    static std::shared_ptr<Mesh> MallaAnillo(float radio, float ancho, int segmentos);
    // A copy of a mesh seen from inside: every triangle's winding reversed and every normal negated.
    static std::shared_ptr<Mesh> Invertir(const Mesh& m);
    // A w × h texture, 8-bit, repeating, with mipmaps, from colours with row 0 at the bottom.
    static std::shared_ptr<Texture> Textura(int w, int h, const std::vector<vec3>& px);

    // --- State (tests read it) ---
    Camera* Cam() const { return cam; }
    bool CieloListo() const { return !tareaCielo.valid(); }
    bool TierraListo() const { return !tareaTierra.valid(); }
    const std::shared_ptr<Material>& MatCielo() const { return matCielo; }
    const std::shared_ptr<Material>& MatTierra() const { return matTierra; }
    Object* Raiz() const { return raiz.get(); }

protected:
    void awake() override;
    void start() override;
    void lateUpdate(float dt) override;
    void onDestroy() override;

private:
    Object& Pieza(int tipo, vec3 pos, vec3 esc, const std::shared_ptr<Material>& m);
    void Recoger();

    Camera* cam = nullptr;                         // "CamPortada", under the root
    std::shared_ptr<Material> matCielo, matTierra; // sky and ring band
    std::future<std::vector<vec3>> tareaCielo;     // running until its pixels are taken
    std::future<std::vector<vec3>> tareaTierra;
    Ref<Object> raiz, anillo, nave; // "Portada", "Anillo", "Nave"
    float t0 = 0.0f;                // clock when the scene was built
};
