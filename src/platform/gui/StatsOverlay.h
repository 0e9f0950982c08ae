// The frame-statistics overlay: frame time (mean and 95th percentile over the last second or so), GPU time
// of each render pass, draw calls and triangles, drawn in the top-left corner over everything. F3 shows and
// hides it. install() also times the GUI's own drawing as the renderer's Interface pass.
#pragma once

#include "platform/gui/GuiComponent.h"

#include <array>
#include <string>

struct RenderStats;

class StatsOverlay : public GuiComponent {
public:
    static constexpr int kHistory = 64; // frames kept for the mean and the percentile

    // Creates the overlay's object (hidden until F3) and wraps App::hooks().gui so that the GUI's GPU time
    // is measured. Call once after Gui::install and Render::install.
    static StatsOverlay& install();

    bool visible = false;

    // Records one frame time in milliseconds (update does it with the unscaled frame time).
    void addFrame(float ms);
    float meanMs() const;
    float percentileMs(float p) const; // p in 0-1 over the frames kept
    // The overlay's text for these statistics.
    std::string text(const RenderStats& stats) const;

protected:
    void update(float dt) override;
    void onGui() override;

private:
    std::array<float, kHistory> frames_{}; // ring of frame times, ms
    int count_ = 0;                        // valid entries, up to kHistory
    int next_ = 0;                         // where the next one goes
};
