// The image effect of the player's camera: a bloom chain and a colour grade drawn with the shader
// "Shaders/Post" (passes 0 bright-pass and downsample, 1 downsample, 2 upsample and accumulate, 3
// composite). Added to the camera's object, it hooks the camera's post-processing while the effect is on.
// A missing or unsupported shader switches the effect off for every camera until the game restarts, and
// the picture is shown as rendered. Also SinNiebla, the switch that renders one camera without fog.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

#include <array>
#include <memory>

class Camera;
class Material;
class RenderTarget;

class PostProceso : public Component {
public:
    static inline bool Activo = true; // the effect runs

    // Parameters, passed to the shader under "_" + the name.
    float Umbral = 1.05f;     // bloom threshold (brightness above which light blooms)
    float Intensidad = 0.5f;  // bloom strength
    float Exposicion = 1.06f; // exposure factor
    float Contraste = 1.05f;
    float Saturacion = 0.97f;
    float Vineta = 0.8f;   // vignette strength
    float Nitidez = 0.12f; // sharpening
    vec4 Tinte{0.98f, 1.0f, 1.02f, 1.0f};

    // One frame of the camera: origen (the camera's picture) into destino, both linear light.
    void Procesar(const RenderTarget& origen, RenderTarget& destino);
    // False once the shader turned out missing or unsupported.
    static bool Disponible() { return !fallo; }
    // Sizes of the four bloom levels for a picture: each half the one before, at least 1 pixel.
    static std::array<glm::ivec2, 4> Niveles(int ancho, int alto);

protected:
    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

private:
    void Enganchar(bool on);

    Camera* cam = nullptr;                                // on the same object
    bool enganchado = false;                              // the camera's hook points here
    std::shared_ptr<Material> mat;                        // made on first use, never saved
    std::array<std::shared_ptr<RenderTarget>, 4> niveles; // the bloom chain, only during Procesar
    static inline bool fallo = false;                     // the shader could not be used: off for good
};

// Renders its camera without the world's fog: the fog switch is remembered before the camera draws and
// restored after, so fog stays on for every other camera.
class SinNiebla : public Component {
protected:
    void awake() override;
    void onDestroy() override;

private:
    bool antes = false; // the fog switch as it was before the camera rendered
};
