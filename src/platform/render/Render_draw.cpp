/*
 * Turns lists of DrawItem into GL calls, and copies pictures from one target to another. The frame
 * block, instances and ribbons are uploaded first, since the draws read whichever ring buffer the
 * last upload selected. drawItems then walks its list in order: pick a program, send the material,
 * send the per-draw uniforms, draw. To save work, applyMaterial compares against two records, the
 * previous draw (lastBound) and the material whose uniforms a program still holds (lastMaterial).
 * Code that changes textures or uniforms behind its back must reset both, as blitWith does at its
 * end.
 */
#include "platform/app/App.h"
#include "platform/render/Device.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/Render_gpu_local.h"
#include "platform/render/Shader.h"
#include "platform/render/Shader_local.h"
#include "platform/render/Texture.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

// Sections: uploads, materials, scene draws, full-screen passes.

namespace render_detail {
namespace {

// --- Uploads ---
void stream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    // Capacity at least doubles when it grows and does not shrink: holding 1000 bytes and asked
    // for 1200, it becomes 2000, so slowly growing data does not reallocate on each upload.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    // Orphaning the store as well lets drivers that track it keep the one in flight.
    glBufferData(target, static_cast<GLsizeiptr>(std::max<size_t>(capacity, 16)), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// --- Materials ---
int bumpId() {
    static int id = MaterialProperty::id("_BumpMap");
    return id;
}

// What a texture property resolves to. The 1 x 1 default size keeps the texel size division valid
// for the fallback textures, which leave present false.
struct TextureInfo {
    GLuint handle = 0;
    int width = 1;
    int height = 1;
    bool present = false;
    const Texture* texture = nullptr; // the texture itself, when it is one (not a render target)
};

// A texture in the block wins over the material's; a block value of another type is passed over. A
// texture property that holds neither a texture nor a target does not go on to the material but
// takes the fallback below.
TextureInfo resolveTexture(int id, const Material* m, const MaterialPropertyBlock* block) {
    const PropertyValue* v = block ? block->find(id) : nullptr;
    if (!v || v->type != PropertyType::Texture) v = m ? m->find(id) : nullptr;
    TextureInfo t;
    if (v && v->type == PropertyType::Texture) {
        if (v->texture) {
            t = {v->texture->glHandle(), v->texture->width(), v->texture->height(), true, v->texture.get()};
            return t;
        }
        if (v->target) {
            // The texture pointer stays null for a render target, so its mean colour reads as
            // white in applyMaterial.
            t = {v->target->colorHandle(), v->target->width(), v->target->height(), true};
            return t;
        }
    }
    auto fallback = id == bumpId() ? Render::normalTexture() : Render::whiteTexture();
    t.handle = fallback->glHandle();
    return t;
}

// Sends as many components as the uniform was declared with and drops the rest, so callers can
// hand over a vec4 for any slot. Other types, matrices among them, are skipped.
void uploadValue(const MaterialSlot& s, vec4 v) {
    switch (s.type) {
    case GL_FLOAT:
        glUniform1f(s.location, v.x);
        break;
    case GL_FLOAT_VEC2:
        glUniform2f(s.location, v.x, v.y);
        break;
    case GL_FLOAT_VEC3:
        glUniform3f(s.location, v.x, v.y, v.z);
        break;
    case GL_FLOAT_VEC4:
        glUniform4f(s.location, v.x, v.y, v.z, v.w);
        break;
    // The cast cuts towards zero: 2.7 arrives as 2.
    case GL_INT:
    case GL_BOOL:
        glUniform1i(s.location, static_cast<int>(v.x));
        break;
    default:
        break;
    }
}

// The draw before: a repeat of the same program, material and overrides binds nothing.
// Materials are told apart by id, never by address: a freed material's address may come back.
struct LastBound {
    const ShaderProgram* program = nullptr;
    // 0 when the draw had no material.
    uint32_t material = 0;
    uint32_t version = 0;
    const MaterialPropertyBlock* block = nullptr;
};
LastBound& lastBound() {
    static LastBound b;
    return b;
}

// Does one of three amounts of work: nothing for a repeat of the previous draw, textures alone
// when the program still holds this material's uniforms, or everything. For example, material 1 on
// program P, material 2 on program Q, then material 1 on P again: the last draw binds its textures
// but sends no uniforms. Overrides and force take the full path.
void applyMaterial(ShaderProgram& p, const Material* m, const MaterialPropertyBlock* block, bool force) {
    uint32_t version = m ? m->version() : 0;
    uint32_t id = m ? m->id() : 0;
    LastBound& last = lastBound();
    // A draw with a block is not taken for a repeat even if the pointer matches, because the same
    // block may hold new values by now. A draw after one with a block has to undo the overrides.
    if (!force && !block && last.program == &p && last.material == id && last.version == version && !last.block) return;
    last = {&p, id, version, block};
    // GL keeps uniform values in the program object, so they outlast draws made with other
    // programs. A changed version means the material was edited since and must be sent again.
    bool uniformsCurrent = !force && !block && p.lastMaterial == id && p.lastMaterialVersion == version;
    ShaderKind kind = m ? m->kind() : ShaderKind::Lit;
    for (const MaterialSlot& s : p.material) {
        if (s.unit >= 0) {
            // Units are shared by every program: bind again even when the uniforms are current.
            gl::bindTexture(s.unit, GL_TEXTURE_2D, resolveTexture(s.property, m, block).handle);
            continue;
        }
        if (uniformsCurrent) continue;
        // Derived slots describe another property's texture, named by baseProperty. A 256 x 128
        // texture gives (1/256, 1/128, 256, 128).
        if (s.derived == MaterialSlot::Derived::TexelSize) {
            TextureInfo t = resolveTexture(s.baseProperty, m, block);
            uploadValue(s, vec4(1.0f / static_cast<float>(t.width), 1.0f / static_cast<float>(t.height),
                                static_cast<float>(t.width), static_cast<float>(t.height)));
            continue;
        }
        if (s.derived == MaterialSlot::Derived::Present) {
            uploadValue(s, vec4(resolveTexture(s.baseProperty, m, block).present ? 1.0f : 0.0f));
            continue;
        }
        if (s.derived == MaterialSlot::Derived::Mean) {
            const Texture* t = resolveTexture(s.baseProperty, m, block).texture;
            const std::array<float, 4> white{1.0f, 1.0f, 1.0f, 1.0f};
            const std::array<float, 4>& c = t ? t->mean() : white;
            uploadValue(s, vec4(c[0], c[1], c[2], c[3]));
            continue;
        }
        const PropertyValue* v = block ? block->find(s.property) : nullptr;
        if (!v && m) v = m->find(s.property);
        // The value comes from the block, then the material, then a default. A tiling slot that
        // the material does not set gets scale 1 and offset 0 in place of the kind's default.
        vec4 value;
        if (v && v->type != PropertyType::Texture)
            value = v->linear;
        else if (s.isTiling && !(m && m->find(s.property)))
            value = vec4(1.0f, 1.0f, 0.0f, 0.0f);
        else
            value = Material::defaultValue(kind, s.property);
        // An all-zero tiling counts as unset, as a scale of zero would stretch a single point of
        // the texture over the whole surface.
        if (s.isTiling && value == vec4(0.0f)) value = vec4(1.0f, 1.0f, 0.0f, 0.0f);
        uploadValue(s, value);
    }
    // Overrides leave the program's uniforms out of step with the material.
    p.lastMaterial = block ? 0 : id;
    p.lastMaterialVersion = version;
}

// --- Scene draws ---
ShaderProgram* programFor(const DrawItem& item, bool shadowPass) {
    Shaders& sh = shaders();
    // The bits combine: an instanced cutout material asks for kVariantInstanced and
    // kVariantAlphaTest together. Plain meshes and ribbons add no geometry bit.
    uint32_t variant = 0;
    if (item.kind == ItemKind::Instanced) variant |= kVariantInstanced;
    if (item.kind == ItemKind::Skinned) variant |= kVariantSkinned;
    if (item.kind == ItemKind::Particles) variant |= kVariantBillboard;
    const Material* m = item.material;
    // Set before the shadow test, so the caster shader discards the same holes and a leaf does not
    // cast the shadow of its whole quad.
    if (m && m->blendMode() == BlendMode::Cutout) variant |= kVariantAlphaTest;
    const RenderSettings& rs = Render::settings();
    if (!shadowPass && rs.simpleLighting) {
        variant |= kVariantSimple;
        // The lit kinds' lower quality without lamps or a second cascade hands fragments fewer values.
        bool litKind = m && (m->kind() == ShaderKind::Lit || m->kind() == ShaderKind::Terrain);
        // The light mask belongs to the item, so two objects with one material may run different
        // programs, depending on whether a lamp reaches them.
        if (litKind && item.lightMask == 0 && rs.shadowCascades <= 1) variant |= kVariantNoLamps;
    }
    Shader* s = nullptr;
    if (shadowPass)
        s = sh.shadow.get();
    else if (!m)
        s = nullptr;
    else if (m->kind() == ShaderKind::Custom)
        s = m->shader().get();
    else
        s = sh.kinds[static_cast<size_t>(m->kind())].get();
    // The fallback keeps the instancing, skinning and billboard bits, so the magenta appears where
    // the object would be; alpha test alone is dropped.
    ShaderProgram* p = s ? s->program(0, variant) : nullptr;
    // A missing or broken shader shows as magenta, never as nothing.
    if (!p && sh.fallback) p = sh.fallback->program(0, variant & ~kVariantAlphaTest);
    // Can still be null when the fallback fails too; drawItems then skips the item.
    return p;
}

gl::Cull cullOf(const Material* m) {
    CullMode c = m ? m->cull : CullMode::Back;
    return c == CullMode::Off ? gl::Cull::Off : c == CullMode::Front ? gl::Cull::Front : gl::Cull::Back;
}

// Sends what differs between objects sharing a material. A negative location means the program
// does not use that uniform.
void perDraw(ShaderProgram& p, const DrawItem& item) {
    const mat4& model = item.model ? *item.model : identity();
    if (p.uModel >= 0) glUniformMatrix4fv(p.uModel, 1, GL_FALSE, glm::value_ptr(model));
    if (p.uNormalMatrix >= 0) {
        // The inverse transpose keeps normals perpendicular under uneven scaling: a model
        // stretched by 2 along x scales the normal's x by 0.5.
        mat3 n = glm::transpose(glm::inverse(mat3(model)));
        glUniformMatrix3fv(p.uNormalMatrix, 1, GL_FALSE, glm::value_ptr(n));
    }
    if (p.uLightMask >= 0) glUniform1i(p.uLightMask, static_cast<GLint>(item.lightMask));
    if (p.uReceiveShadows >= 0) glUniform1f(p.uReceiveShadows, item.receiveShadows ? 1.0f : 0.0f);
    // A program may serve both as sky and on ordinary geometry, so the flag is cleared here.
    // drawSky raises it after this call; the other order would lose it.
    if (p.uSkyFullscreen >= 0) glUniform1f(p.uSkyFullscreen, 0.0f);
}

// Decides the timer and alpha-to-coverage, not blending or depth. Tests run in order: grass stays
// Grass whatever its queue, and otherwise queue 2499 is opaque while 2500 is transparent.
RenderPass passOf(const DrawItem& item) {
    if (item.kind == ItemKind::Particles || item.kind == ItemKind::Ribbon) return RenderPass::Particles;
    if (item.material && item.material->kind() == ShaderKind::Grass) return RenderPass::Grass;
    if (item.material && item.material->renderQueue >= 2500) return RenderPass::Transparent;
    return RenderPass::Opaque;
}

// Points vec4 attributes at one item's part of the shared instance buffer; the offset stands in
// for a base instance. firstFloat counts floats, not instances: 32 gives byte 128, with slots at
// 128, 144, 160 and so on. The vertex array must be bound beforehand, because the pointers are
// recorded in it.
void instancePointers(unsigned slots, size_t stride, uint32_t firstFloat) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu().instanceVbo);
    size_t base = static_cast<size_t>(firstFloat) * sizeof(float);
    for (unsigned i = 0; i < slots; i++)
        glVertexAttribPointer(kAttributeInstance + i, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + i * 16));
}

} // namespace

void uploadFrame(const FrameBlock& f) {
    Gpu& g = gpu();
    glBindBuffer(GL_UNIFORM_BUFFER, g.frameUbo);
    // The struct's bytes go up as they are, so its layout must match the shaders' uniform block.
    // Replacing the whole store lets draws already issued keep the old contents.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), &f, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kFrameBlockBinding, g.frameUbo);
}

// Moves to the next ring buffer (0, 1, 2, 3, then 0 again) and makes it the one instanced draws
// read. Items index into the latest upload, so draw them before uploading another set. Empty data
// leaves the ring where it was.
void uploadInstances(const std::vector<float>& data) {
    Gpu& g = gpu();
    if (data.empty()) return;
    int slot = g.instanceSlot = (g.instanceSlot + 1) % kStreamRing;
    g.instanceVbo = g.instanceVbos[static_cast<size_t>(slot)];
    stream(GL_ARRAY_BUFFER, g.instanceVbo, g.instanceCapacity[static_cast<size_t>(slot)], data.data(),
           data.size() * sizeof(float));
}

void uploadRibbons(const std::vector<RibbonVertex>& data) {
    Gpu& g = gpu();
    if (data.empty()) return;
    int slot = g.ribbonSlot = (g.ribbonSlot + 1) % kStreamRing;
    GLuint vbo = g.ribbonVbos[static_cast<size_t>(slot)];
    stream(GL_ARRAY_BUFFER, vbo, g.ribbonCapacity[static_cast<size_t>(slot)], data.data(),
           data.size() * sizeof(RibbonVertex));
    // glVertexAttribPointer records the buffer bound at that moment, which stream has just left
    // bound. The ring changes buffers with each upload, so the pointers have to be set again each
    // time.
    gl::bindVertexArray(g.ribbonVao);
    GLsizei stride = sizeof(RibbonVertex);
    glVertexAttribPointer(kAttributePosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(RibbonVertex, position)));
    glVertexAttribPointer(kAttributeUV, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(RibbonVertex, uv)));
    glVertexAttribPointer(kAttributeColor, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(RibbonVertex, color)));
    gl::bindVertexArray(0);
}

// Clears the record of the previous draw, so the next item binds its textures again. A program's
// own lastMaterial stays, so code that wrote to its uniforms must reset that as well.
void invalidateMaterialCache() {
    lastBound() = LastBound{};
}

namespace {

// Draws between flushes: what the settings ask, or for the device when they leave it to the renderer.
int flushEvery() {
    constexpr int kSoftwareFlushEvery = 24;
    // Zero means no flushes, even on a software device; a negative setting lets the device decide.
    int every = Render::settings().flushEvery;
    if (every >= 0) return every;
    return Device::caps().software ? kSoftwareFlushEvery : 0;
}

} // namespace

// Expects the frame, instance and ribbon uploads to be done. List order is kept, so sorting is up
// to the caller.
void drawItems(const std::vector<DrawItem>& items, bool shadowPass) {
    Gpu& g = gpu();
    RenderStats& stats = mutableStats();
    const int every = flushEvery();
    // Carries over between calls: with a flush every 24 draws, 10 shadow draws and then 14 scene
    // draws reach one.
    static int sinceFlush = 0;
    gl::bindTexture(kShadowMapUnit, GL_TEXTURE_2D, g.shadowSampled ? g.shadowSampled : g.shadowTexture);
    bool alphaToCoverage = false;
    // One state serves the whole shadow list. Without culling, single-sided surfaces cast from
    // both sides, and the polygon offset pushes stored depths back so that surfaces do not shadow
    // themselves.
    if (shadowPass) {
        gl::setBlend(gl::Blend::Off);
        gl::setDepth(true, true);
        gl::setCull(gl::Cull::Off);
        gl::setColorMask(false);
        gl::setPolygonOffset(1.5f, 2.0f);
    }
    for (const DrawItem& item : items) {
        ShaderProgram* p = programFor(item, shadowPass);
        if (!p) continue;
        const Material* m = item.material;
        if (!shadowPass) {
            RenderPass pass = passOf(item);
            timePass(pass);
            // Grass edges as coverage where there are samples to cover.
            bool a2c = g.multisampled && pass == RenderPass::Grass;
            if (a2c != alphaToCoverage) {
                if (a2c)
                    glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
                else
                    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
                alphaToCoverage = a2c;
            }
            BlendMode bm = m ? m->blendMode() : BlendMode::Opaque;
            gl::setBlend(bm == BlendMode::Alpha      ? gl::Blend::Alpha
                         : bm == BlendMode::Additive ? gl::Blend::Additive
                                                     : gl::Blend::Off);
            // Blended surfaces test depth but do not write it, or one would hide another drawn
            // later behind it.
            gl::setDepth(true, bm == BlendMode::Opaque || bm == BlendMode::Cutout);
            bool flat = item.kind == ItemKind::Particles || item.kind == ItemKind::Ribbon;
            gl::setCull(flat ? gl::Cull::Off : cullOf(m));
            gl::setFrontFaceClockwise(!item.flip);
        }
        gl::useProgram(p->id);
        applyMaterial(*p, m, item.block, false);
        perDraw(*p, item);

        GLsizei triangles = 0;
        switch (item.kind) {
        case ItemKind::Mesh:
        case ItemKind::Skinned:
        case ItemKind::Instanced: {
            Mesh& mesh = *item.mesh;
            // Skipping from here on is harmless to the records: the program and material really
            // are bound, as applyMaterial noted.
            if (!mesh.prepareGpu()) continue;
            Mesh::Range r = mesh.gpuRange(item.submesh);
            if (r.count == 0) continue;
            // Narrows the submesh to part of its indices: first 300 and count 600 with range 90 +
            // 60 become first 390 and count 60. A range reaching past the end is ignored and the
            // whole submesh drawn.
            if (item.rangeCount > 0 && item.rangeFirst + item.rangeCount <= r.count) {
                r.first += item.rangeFirst;
                r.count = item.rangeCount;
            }
            // A byte offset into the index buffer of the mesh's vertex array: index 390 lies at
            // byte 1560.
            const void* offset = reinterpret_cast<const void*>(static_cast<uintptr_t>(r.first) * sizeof(uint32_t));
            if (item.kind == ItemKind::Instanced) {
                gl::bindVertexArray(mesh.instancedVertexArray());
                // Each instance takes four vec4s, 64 bytes. This follows the vertex array bind,
                // since the pointers go into that array.
                instancePointers(4, 64, item.first);
                glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, offset,
                                        static_cast<GLsizei>(item.count));
                triangles = static_cast<GLsizei>(r.count / 3 * item.count);
            } else {
                // A terrain without vertex colours is its base texture alone, not every layer at once.
                bool bare = m && m->kind() == ShaderKind::Terrain && !(mesh.gpuAttributes() & (1u << kAttributeColor));
                if (bare) glVertexAttrib4f(kAttributeColor, 0.0f, 0.0f, 0.0f, 0.0f);
                // The cast is unchecked, so an item of kind Skinned must carry a
                // SkinnedMeshRenderer.
                if (item.kind == ItemKind::Skinned)
                    gl::bindTexture(kBonesUnit, GL_TEXTURE_2D,
                                    Access::boneTexture(*static_cast<SkinnedMeshRenderer*>(item.renderer)));
                gl::bindVertexArray(mesh.vertexArray());
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.count), GL_UNSIGNED_INT, offset);
                // The constant attribute value belongs to the context, not the vertex array; left
                // at zero it would reach the next mesh without vertex colours.
                if (bare) glVertexAttrib4f(kAttributeColor, 1.0f, 1.0f, 1.0f, 1.0f);
                triangles = static_cast<GLsizei>(r.count / 3);
            }
            break;
        }
        case ItemKind::Particles:
            gl::bindVertexArray(g.particleVao);
            instancePointers(2, 32, item.first);
            // One four-vertex strip per particle makes two triangles; each particle reads two
            // vec4s, 32 bytes.
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(item.count));
            triangles = static_cast<GLsizei>(item.count * 2);
            break;
        case ItemKind::Ribbon:
            gl::bindVertexArray(g.ribbonVao);
            glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(item.first), static_cast<GLsizei>(item.count));
            // A strip of n vertices holds n - 2 triangles, so 10 vertices count as 8.
            triangles = static_cast<GLsizei>(item.count - 2);
            break;
        }
        stats.drawCalls++;
        if (shadowPass) stats.shadowDrawCalls++;
        stats.triangles += triangles;
        if (every > 0 && ++sinceFlush >= every) {
            glFlush();
            sinceFlush = 0;
        }
    }
    if (alphaToCoverage) glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // A colour mask left off would blank later drawing. Blend, depth and culling need no restoring
    // here, as the scene, sky and full-screen paths set their own.
    if (shadowPass) {
        gl::setColorMask(true);
        gl::setPolygonOffset(0.0f, 0.0f);
    }
}

// Covers the view with one quad. Unlike scene items, a sky without a working program draws
// nothing, not the magenta fallback.
void drawSky(Material& sky) {
    Shaders& sh = shaders();
    Shader* s = sky.kind() == ShaderKind::Custom ? sky.shader().get() : sh.kinds[static_cast<size_t>(sky.kind())].get();
    ShaderProgram* p =
        s ? s->program(0, Render::settings().simpleLighting ? static_cast<uint32_t>(kVariantSimple) : 0u) : nullptr;
    if (!p) return;
    gl::setBlend(gl::Blend::Off);
    // GL_LEQUAL lets a sky placed exactly at the far depth pass over cleared pixels, which GL_LESS
    // would refuse. Without depth writes it hides nothing drawn later.
    gl::setDepth(true, false, GL_LEQUAL);
    gl::setCull(gl::Cull::Off);
    gl::useProgram(p->id);
    applyMaterial(*p, &sky, nullptr, false);
    DrawItem item;
    perDraw(*p, item);
    if (p->uSkyFullscreen >= 0) glUniform1f(p->uSkyFullscreen, 1.0f);
    Render::drawFullscreenQuad();
    if (p->uSkyFullscreen >= 0) glUniform1f(p->uSkyFullscreen, 0.0f);
}

// --- Full-screen passes ---
namespace {

// Add becomes One here, not the Additive mode that scene materials use.
gl::Blend blendOf(PassBlend b) {
    switch (b) {
    case PassBlend::Off:
        return gl::Blend::Off;
    case PassBlend::Alpha:
        return gl::Blend::Alpha;
    case PassBlend::Add:
        return gl::Blend::One;
    case PassBlend::Premultiplied:
        return gl::Blend::Premultiplied;
    }
    return gl::Blend::Off;
}

// Into dst, or into the back buffer (of the source's size unless window gives one) when dst is null.
void blitWith(ShaderProgram& p, const RenderTarget& src, RenderTarget* dst, const Material* m,
              PassBlend blend = PassBlend::Off, glm::ivec2 window = {0, 0}) {
    // The shader samples the texture, so the samples must be in it first. This comes before the
    // target is bound because resolving may itself change the bound framebuffer.
    src.resolve();
    if (dst) {
        dst->bind();
    } else {
        gl::bindFramebuffer(0);
        if (window.x > 0 && window.y > 0)
            glViewport(0, 0, window.x, window.y);
        else
            glViewport(0, 0, src.width(), src.height());
    }
    gl::setBlend(blendOf(blend));
    gl::setDepth(false, false);
    gl::setCull(gl::Cull::Off);
    gl::setColorMask(true);
    gl::useProgram(p.id);
    // Forced, so the material is sent whole whatever the records say. It runs before the loop
    // below, which then replaces the material's own _MainTex values with the source's.
    if (m) applyMaterial(p, m, nullptr, true);
    // The source is _MainTex, whatever the material holds there.
    static const int mainTex = MaterialProperty::id("_MainTex");
    int unit = 0;
    for (const MaterialSlot& s : p.material) {
        if (s.property == mainTex && s.unit >= 0) unit = s.unit;
        // These bypass uploadValue, so the shader must declare the texel size as a vec4 and the
        // presence flag as a float or bool.
        if (s.derived == MaterialSlot::Derived::TexelSize && s.baseProperty == mainTex)
            glUniform4f(s.location, 1.0f / static_cast<float>(src.width()), 1.0f / static_cast<float>(src.height()),
                        static_cast<float>(src.width()), static_cast<float>(src.height()));
        if (s.derived == MaterialSlot::Derived::Present && s.baseProperty == mainTex) glUniform1f(s.location, 1.0f);
    }
    gl::bindTexture(unit, GL_TEXTURE_2D, src.colorHandle());
    Render::drawFullscreenQuad();
    mutableStats().drawCalls++;
    // The texture units no longer hold what the last scene material bound.
    invalidateMaterialCache();
    // The _MainTex uniforms now describe the source, so the program's next material has to be sent
    // in full.
    p.lastMaterial = 0;
}

} // namespace

// Pass 1 of the blit shader encodes at the source's size; pass 0 is the plain copy, and pass 2
// serves a window of another size. Without the shader nothing is drawn.
void encodeInto(const RenderTarget& src, RenderTarget* dst) {
    Shaders& sh = shaders();
    if (!sh.blit) return;
    if (ShaderProgram* p = sh.blit->program(1, 0)) blitWith(*p, src, dst, nullptr);
}

void encodeToWindow(const RenderTarget& src, int width, int height) {
    // The picture's bytes are sRGB already: with sRGB writes off, desktop GL's blit copies them as they are
    // (filtered up when the picture is smaller), where a shader pass would decode and encode every pixel
    // again. GL ES decodes the source of a blit, so there the encode pass runs.
    if (!App::isGLES() && src.format() == RenderFormat::Color) {
        src.resolve();
        // Binding 0 first sets both the draw and read framebuffers; the next call then replaces
        // the read side alone. Reversed, the blit would read from the window.
        gl::bindFramebuffer(0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src.resolvedFramebuffer());
        bool same = src.width() == width && src.height() == height;
        glBlitFramebuffer(0, 0, src.width(), src.height(), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          same ? GL_NEAREST : GL_LINEAR);
        // Puts the read side back, so both bindings again match the bindFramebuffer(0) above.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        mutableStats().drawCalls++;
        return;
    }
    // With equal sizes the source-sized viewport already fills the window; otherwise the window
    // size has to be passed along.
    if (src.width() == width && src.height() == height) {
        encodeInto(src, nullptr);
        return;
    }
    Shaders& sh = shaders();
    if (!sh.blit) return;
    if (ShaderProgram* p = sh.blit->program(2, 0)) blitWith(*p, src, nullptr, nullptr, PassBlend::Off, {width, height});
}

} // namespace render_detail

using namespace render_detail;

namespace Render {

// The caller sets the program, target and state; this binds the quad and draws its two triangles.
void drawFullscreenQuad() {
    gl::bindVertexArray(gpu().quadVao);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void blit(const RenderTarget& src, RenderTarget& dst, const Material* material, int pass) {
    if (!Device::available()) return;
    Shaders& sh = shaders();
    ShaderProgram* p = nullptr;
    PassBlend blend = PassBlend::Off;
    if (material) {
        Shader* s = material->kind() == ShaderKind::Custom ? material->shader().get()
                                                           : sh.kinds[static_cast<size_t>(material->kind())].get();
        p = s ? s->program(pass, 0) : nullptr;
        // Blending is taken from the pass only if its program runs, so the plain copy that
        // replaces a broken one overwrites dst without blending.
        if (p) blend = s->pass(pass).blend;
    }
    if (!p) {
        // No material, or one whose pass cannot run: a plain copy keeps the picture.
        material = nullptr;
        p = sh.blit ? sh.blit->program(0, 0) : nullptr;
    }
    if (p) blitWith(*p, src, &dst, material, blend);
}

// No material is applied: uniforms other than the source's keep what the program last received, so
// set them before the call. A pass that cannot run becomes an unblended copy.
void blit(const RenderTarget& src, RenderTarget& dst, Shader& shader, int pass) {
    if (!Device::available()) return;
    ShaderProgram* p = shader.program(pass, 0);
    PassBlend blend = p ? shader.pass(pass).blend : PassBlend::Off;
    if (!p) p = shaders().blit ? shaders().blit->program(0, 0) : nullptr;
    if (p) blitWith(*p, src, &dst, nullptr, blend);
}

} // namespace Render
