// GPU time per pass with timer queries. Each frame has a slot of queries, one per timed stretch, tagged with
// its pass; a slot is read back when it comes round again kFrames frames later, by then long finished, so
// reading never waits for the GPU. A slot whose results are still not there is dropped, not waited for.
#include "platform/render/Device.h"
#include "platform/render/Render_gpu_local.h"

#include <array>
#include <vector>

namespace render_detail {
namespace {

constexpr int kFrames = 4;

struct Slot {
    std::vector<GLuint> queries; // made on demand, kept for the context's life
    std::vector<RenderPass> passes;
    size_t used = 0;
};

struct Timers {
    uint32_t generation = 0;
    bool supported = false;
    std::array<Slot, kFrames> slots;
    int current = -1;
    bool running = false;
    RenderPass runningPass = RenderPass::Opaque;
};

Timers& timers() {
    static Timers t;
    return t;
}

// Forgets queries of an older context; finds out whether this one can time.
Timers& ready() {
    Timers& t = timers();
    uint32_t gen = Device::generation();
    if (t.generation != gen) {
        t = Timers{};
        t.generation = gen;
        // Timer queries are core in desktop GL 3.3; GL ES 3.0 has them only as a rarely offered extension.
        t.supported = Device::available() && !Device::caps().gles;
    }
    return t;
}

void harvest(Slot& s, RenderStats& stats) {
    if (s.used == 0) return;
    GLuint available = 0;
    glGetQueryObjectuiv(s.queries[s.used - 1], GL_QUERY_RESULT_AVAILABLE, &available);
    if (available) {
        std::fill(std::begin(stats.gpuMs), std::end(stats.gpuMs), 0.0);
        for (size_t i = 0; i < s.used; i++) {
            GLuint64 ns = 0;
            glGetQueryObjectui64v(s.queries[i], GL_QUERY_RESULT, &ns);
            stats.gpuMs[static_cast<int>(s.passes[i])] += static_cast<double>(ns) * 1e-6;
        }
        stats.gpuTotalMs = 0.0;
        for (double ms : stats.gpuMs) stats.gpuTotalMs += ms;
        stats.gpuTimed = true;
    }
    s.used = 0;
}

} // namespace

void beginGpuFrame(RenderStats& stats, const RenderStats& previous) {
    bool sameContext = timers().generation == Device::generation();
    Timers& t = ready();
    if (!t.supported) return;
    // Until a newer frame's results arrive, the last ones stand (never those of an older context).
    if (sameContext) {
        stats.gpuTimed = previous.gpuTimed;
        std::copy(std::begin(previous.gpuMs), std::end(previous.gpuMs), std::begin(stats.gpuMs));
        stats.gpuTotalMs = previous.gpuTotalMs;
    }
    stopPassTimer();
    t.current = (t.current + 1) % kFrames;
    harvest(t.slots[static_cast<size_t>(t.current)], stats);
}

void timePass(RenderPass p) {
    Timers& t = ready();
    if (!t.supported || t.current < 0) return;
    if (t.running && t.runningPass == p) return;
    stopPassTimer();
    Slot& s = t.slots[static_cast<size_t>(t.current)];
    if (s.used == s.queries.size()) {
        GLuint q = 0;
        glGenQueries(1, &q);
        s.queries.push_back(q);
        s.passes.push_back(p);
    }
    s.passes[s.used] = p;
    glBeginQuery(GL_TIME_ELAPSED, s.queries[s.used++]);
    t.running = true;
    t.runningPass = p;
}

void stopPassTimer() {
    Timers& t = timers();
    if (!t.running) return;
    t.running = false;
    if (t.generation == Device::generation() && Device::available()) glEndQuery(GL_TIME_ELAPSED);
}

void releaseGpuTimers() {
    Timers& t = timers();
    if (t.generation != 0 && t.generation == Device::generation() && Device::available()) {
        stopPassTimer();
        for (Slot& s : t.slots)
            if (!s.queries.empty()) glDeleteQueries(static_cast<GLsizei>(s.queries.size()), s.queries.data());
    }
    t = Timers{};
}

} // namespace render_detail

const char* renderPassName(RenderPass p) {
    switch (p) {
    case RenderPass::Shadow0:
        return "shadow0";
    case RenderPass::Shadow1:
        return "shadow1";
    case RenderPass::Opaque:
        return "opaque";
    case RenderPass::Grass:
        return "grass";
    case RenderPass::Transparent:
        return "transparent";
    case RenderPass::Particles:
        return "particles";
    case RenderPass::Post:
        return "post";
    case RenderPass::Interface:
        return "interface";
    }
    return "?";
}

namespace Render {

void beginGpuPass(RenderPass p) {
    if (Device::available()) render_detail::timePass(p);
}

void endGpuPass() {
    render_detail::stopPassTimer();
}

} // namespace Render
