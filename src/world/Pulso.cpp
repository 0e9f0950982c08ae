#include "world/Pulso.h"

#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"

#include <cmath>

void Pulso::start() {
    Renderer* r = object().get<Renderer>();
    if (!r || !r->material()) return;
    // The breathing changes the material, so the marker needs one nobody else draws with.
    m = r->material()->copy();
    r->setMaterial(m);
    c0 = m->color();
}

void Pulso::update(float dt) {
    if (m) {
        vec4 c = c0;
        c.w = c0.w * (0.7f + 0.3f * std::sin(3.0f * Time::now()));
        m->setColor(c);
    }
    transform().rotate(vec3(0.0f, 40.0f * dt, 0.0f), true);
}
