/*
 * Keeps a ring of recent frame times and turns it, together with the renderer's counters, into a
 * text box painted through the GUI. The per-frame update feeds the ring and reads the toggle key
 * even while the box is hidden, so the figures are already filled in when it appears. Painting
 * rebuilds the text from scratch and happens only on the repaint pass.
 */
#include "platform/gui/StatsOverlay.h"

#include "platform/app/App.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/Render.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <algorithm>
#include <cstdio>

StatsOverlay& StatsOverlay::install() {
    Object& o = Scene::create("StatsOverlay");
    StatsOverlay& s = o.add<StatsOverlay>();
    s.guiOrder = 1 << 20; // over every game screen
    auto previous = App::hooks().gui;
    // The old hook is captured by value because the local is gone by the time the GUI runs. A
    // second install would wrap this wrapper and nest one Interface pass inside another.
    App::hooks().gui = [previous] {
        Render::beginGpuPass(RenderPass::Interface);
        if (previous) previous();
        Render::endGpuPass();
    };
    return s;
}

void StatsOverlay::addFrame(float ms) {
    frames_[static_cast<size_t>(next_)] = ms;
    next_ = (next_ + 1) % kHistory;
    // After 65 calls slot 0 holds the newest time, next_ is 1 and count_ stays at 64.
    count_ = std::min(count_ + 1, kHistory);
}

float StatsOverlay::meanMs() const {
    if (count_ == 0) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < count_; i++) sum += frames_[static_cast<size_t>(i)];
    return sum / static_cast<float>(count_);
}

float StatsOverlay::percentileMs(float p) const {
    if (count_ == 0) return 0.0f;
    // Sorts a copy, since slot order in the ring decides which frame is overwritten next.
    std::array<float, kHistory> sorted = frames_;
    std::sort(sorted.begin(), sorted.begin() + count_);
    // With 64 frames, 0.95 gives 60.8 and so index 60; p = 1 gives 64, which is clamped to 63, the
    // slowest frame.
    int i = std::clamp(static_cast<int>(p * static_cast<float>(count_)), 0, count_ - 1);
    return sorted[static_cast<size_t>(i)];
}

std::string StatsOverlay::text(const RenderStats& st) const {
    char line[160];
    std::string t;
    float mean = meanMs();
    std::snprintf(line, sizeof line, "frame %.1f ms (%.0f fps)  p95 %.1f ms\n", mean,
                  mean > 0.0f ? 1000.0f / mean : 0.0f, percentileMs(0.95f));
    t += line;
    if (st.gpuTimed) {
        std::snprintf(line, sizeof line, "gpu %.2f ms\n", st.gpuTotalMs);
        t += line;
        for (int i = 0; i < kRenderPassCount; i++) {
            std::snprintf(line, sizeof line, "  %-12s %6.2f ms\n", renderPassName(static_cast<RenderPass>(i)),
                          st.gpuMs[i]);
            t += line;
        }
    } else {
        t += "gpu: no timer queries\n";
    }
    std::snprintf(line, sizeof line, "draws %d (shadows %d)  cameras %d\ntriangles %.2f M  instances %d\n",
                  st.drawCalls, st.shadowDrawCalls, st.cameras, static_cast<double>(st.triangles) * 1e-6, st.instances);
    t += line;
    std::snprintf(line, sizeof line, "renderers %d visible, %d culled\ncpu cull %.2f ms  submit %.2f ms",
                  st.visibleRenderers, st.culledRenderers, st.cullMs, st.submitMs);
    t += line;
    return t;
}

void StatsOverlay::update(float) {
    addFrame(Time::unscaledDt() * 1000.0f);
    if (Input::keyDown(Key::F3)) visible = !visible;
}

void StatsOverlay::onGui() {
    // The text is needed only when something is painted, so the other event passes skip the
    // formatting.
    if (!visible || !Gui::isRepaint()) return;
    Gui::Style st = Gui::defaultLabelStyle();
    st.fontSize = 14;
    st.color = vec4(0.85f, 1.0f, 0.85f, 1.0f);
    st.background = vec4(0.0f, 0.0f, 0.0f, 0.6f);
    st.padding = 6.0f;
    st.clip = false;
    std::string t = text(Render::stats());
    vec2 size = Gui::calcSize(t, st);
    Gui::label(Gui::Rect(8.0f, 8.0f, size.x, size.y), t, st);
}
