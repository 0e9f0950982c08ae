#include "ui/PostProceso.h"

#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Render.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Shader.h"
#include "platform/res/Resources.h"
#include "platform/scene/Object.h"

#include <algorithm>

// --- PostProceso ---
void PostProceso::awake() {
    cam = object().get<Camera>();
    Enganchar(Activo);
}

void PostProceso::update(float) {
    Enganchar(Activo);
}

void PostProceso::onDestroy() {
    Enganchar(false);
}

// The hook is there only while the effect runs: without one the camera draws straight to the screen,
// which is the plain picture the effect would copy, without the copy.
void PostProceso::Enganchar(bool on) {
    if (!cam || on == enganchado) return;
    enganchado = on;
    if (on)
        cam->postProcess = [this](const PostContext& c) { Procesar(*c.source, *c.destination); };
    else
        cam->postProcess = nullptr;
}

std::array<glm::ivec2, 4> PostProceso::Niveles(int ancho, int alto) {
    std::array<glm::ivec2, 4> n{};
    glm::ivec2 t(std::max(1, ancho), std::max(1, alto));
    for (auto& v : n) {
        t = glm::max(t / 2, glm::ivec2(1));
        v = t;
    }
    return n;
}

void PostProceso::Procesar(const RenderTarget& origen, RenderTarget& destino) {
    // 1. Off: the picture as it is.
    if (!Activo) {
        Render::blit(origen, destino);
        return;
    }
    // 2. The shader, once; missing or unable to run on this device switches the effect off for good.
    if (!mat) {
        std::shared_ptr<Shader> s = fallo ? nullptr : Resources::shader("Shaders/Post");
        if (!s || s->passCount() < 4 || !s->isSupported()) {
            fallo = true;
            Activo = false;
            Render::blit(origen, destino);
            return;
        }
        mat = Material::create(s, "PostProceso");
    }
    // 3. Parameters.
    mat->setFloat("_Umbral", Umbral);
    mat->setFloat("_Intensidad", Intensidad);
    mat->setFloat("_Exposicion", Exposicion);
    mat->setFloat("_Contraste", Contraste);
    mat->setFloat("_Saturacion", Saturacion);
    mat->setFloat("_Vineta", Vineta);
    mat->setFloat("_Nitidez", Nitidez);
    mat->setVector("_Tinte", Tinte);

    // 4. Down the chain: bright-pass into half size, then three halvings.
    std::array<glm::ivec2, 4> tam = Niveles(origen.width(), origen.height());
    for (size_t k = 0; k < niveles.size(); k++)
        niveles[k] = RenderTarget::getTemporary(tam[k].x, tam[k].y, origen.format(), false);
    Render::blit(origen, *niveles[0], mat.get(), 0);
    for (size_t k = 1; k < niveles.size(); k++) Render::blit(*niveles[k - 1], *niveles[k], mat.get(), 1);
    // 5. Back up, each level added onto the larger one.
    for (size_t k = niveles.size() - 1; k >= 1; k--) Render::blit(*niveles[k], *niveles[k - 1], mat.get(), 2);
    // 6. Composite over the picture.
    mat->setTexture("_Bloom", niveles[0]);
    Render::blit(origen, destino, mat.get(), 3);
    // 7. Give the chain back.
    mat->setTexture("_Bloom", std::shared_ptr<RenderTarget>());
    for (auto& n : niveles) {
        RenderTarget::releaseTemporary(n);
        n.reset();
    }
}

// --- SinNiebla ---
void SinNiebla::awake() {
    Camera* c = object().get<Camera>();
    if (!c) return;
    c->onPreRender = [this](Camera&) {
        antes = Render::settings().fog;
        Render::settings().fog = false;
    };
    c->onPostRender = [this](Camera&) { Render::settings().fog = antes; };
}

void SinNiebla::onDestroy() {
    if (Camera* c = object().get<Camera>()) {
        c->onPreRender = nullptr;
        c->onPostRender = nullptr;
    }
}
