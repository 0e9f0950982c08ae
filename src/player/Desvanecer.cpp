/*
 * Iniciar records the starting scale, alpha and intensity, and update multiplies them by a factor
 * falling from 1 to 0, so no rounding builds up over the frames. Iniciar must run before the first
 * update, which relies on its clock and cached components.
 */
#include "player/Desvanecer.h"

#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <algorithm>

void Desvanecer::Iniciar(float duracion, bool crece, float tamano) {
    // Keeps update from dividing by zero when the duration is zero or negative.
    dura = std::max(duracion, 1e-3f);
    inicio = Time::now();
    crecer = crece;
    tamanoFinal = tamano;
    escala0 = transform().localScale();
    r = object().get<Renderer>();
    luz = object().get<Light>();
    linea = object().get<LineRenderer>();
    if (r && r->material()) alfa0 = r->material()->color().w;
    if (luz) intensidad0 = luz->intensity;
}

void Desvanecer::update(float) {
    float a = (Time::now() - inicio) / dura;
    if (a >= 1.0f) {
        Scene::destroy(object());
        return;
    }
    float f = 1.0f - a;
    if (crecer) {
        // Halfway through, f is 0.5 and k is already 0.75.
        float k = std::clamp(1.0f - f * f, 0.0f, 1.0f);
        transform().setLocalScale(escala0 + (vec3(tamanoFinal) - escala0) * k);
        if (r && r->material()) {
            vec4 c = r->material()->color();
            c.w = f * alfa0;
            r->material()->setColor(c);
        }
    }
    if (luz) luz->intensity = f * intensidad0;
    if (linea) linea->widthMultiplier = f;
}
