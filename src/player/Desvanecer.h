// Fades an effect piece out and destroys it: a light dims, a line thins and, when it grows, the object
// scales up quickly then eases out while its own material's alpha falls. Tracers, flashes, fireballs and
// smoke carry it.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Math.h"

class Light;
class LineRenderer;
class Renderer;

class Desvanecer : public Component {
public:
    // Starts the fade on this object: `duracion` seconds; with `crece` it grows to the uniform scale
    // `tamano` and fades its material's alpha (the material must be the object's own).
    void Iniciar(float duracion, bool crece, float tamano);

    float dura = 1.0f;        // s
    float inicio = 0.0f;      // game clock at start
    float tamanoFinal = 1.0f; // final uniform scale
    bool crecer = false;
    vec3 escala0{1.0f};       // scale at start
    float alfa0 = 1.0f;       // material alpha at start
    float intensidad0 = 0.0f; // light intensity at start

protected:
    void update(float dt) override;

private:
    Renderer* r = nullptr; // on this object, if any; lives as long as it
    Light* luz = nullptr;  // likewise
    LineRenderer* linea = nullptr;
};
