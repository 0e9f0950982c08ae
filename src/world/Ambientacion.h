// The biome-specific finishing of a world: extra relief for the desert, arctic and moon terrain; cacti, dry
// shrubs, burnt trees and smoke; the weather emitter that follows the camera; the screen-size culling of
// small props; and the soft-dot particle material they share. A static class; the world builder calls it.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"
#include "platform/scene/Ref.h"

#include <memory>

class Bioma;
class Material;
class Mundo;
class Object;
class Random;

class Ambientacion {
public:
    // Keeps its object at the main camera's position plus `alto` metres, after everything has moved.
    class SeguirCamara : public Component {
    public:
        float alto = 0.0f; // taken from the object's height when it starts
    protected:
        void start() override;
        void lateUpdate(float dt) override;
    };

    // Adds the biome's relief to the game-side height grid (n × n samples over tam metres). Nothing within
    // 30 m of the centre changes, and the valley and the burnt land keep their ground as generated.
    static void Relieve(const Bioma& b, float* alturas, int n, float tam);
    // The desert's cacti and shrubs, the burnt land's charred trees and smoke columns.
    static void Vegetacion(Mundo& m, const Bioma& b);
    // A ground point at least `centro` metres from the origin, inside the play area and over 11 m from the
    // river, from two draws per try; after 20 failed tries a fixed point on the +z axis.
    static vec3 PuntoLibre(const Mundo& m, Random& r, float centro);

    static Object& Cactus(vec3 p, float e, float giro, const std::shared_ptr<Material>& mat);
    static Object& Matorral(vec3 p, float e, const std::shared_ptr<Material>& mat, Random& r);
    static Object& ArbolCalcinado(vec3 p, float e, float giro, const std::shared_ptr<Material>& mat, Random& r);
    static Object& Humo(vec3 p);

    // Replaces the weather effect (none on the moon).
    static void Clima(const Bioma& b);
    static Object* ClimaActual() { return clima.get(); }
    // Hides the object and its children while its height on screen is below `fraccion` of the screen.
    static void Lod(Object& go, float fraccion);
    // White soft dot on 32 × 32 pixels, unlit, alpha-blended, vertex-coloured; made once.
    static std::shared_ptr<Material> MaterialParticula();

private:
    static inline Ref<Object> clima;                   // the weather object, at most one
    static inline std::shared_ptr<Material> particula; // shared particle material
};
