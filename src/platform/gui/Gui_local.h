// State shared by the GUI's source files: the current pass, its event, groups, transform, presses, focus,
// scroll drags and the batch. Main thread only.
#pragma once

#include "platform/gui/Batch.h"
#include "platform/gui/Gui.h"

#include <memory>
#include <vector>

namespace gui_internal {

struct GroupFrame {
    vec2 offset{0.0f}; // origin of the group in pre-transform screen coordinates
    Gui::Rect clip;    // visible part of the screen inside the group
    bool scrollView = false;
    Gui::Rect view; // scroll views: the view rectangle in the parent's coordinates
    vec2 scroll{0.0f};
    vec2 contentSize{0.0f};
};

struct HotPress {
    int pointer = -1; // -1 mouse, else touch id
    int control = 0;
};

struct ScrollDrag {
    int control = 0;
    int pointer = -1;
    vec2 start{0.0f}; // screen position of the press
    vec2 startScroll{0.0f};
    bool dragging = false; // moved past the threshold: presses inside were cancelled
};

struct Context {
    // Pass
    Gui::Event event;
    bool inPass = false;
    bool repaint = false;
    bool drawing = false; // repaint pass with a GL context
    int width = 0, height = 0;
    vec2 lastPointer{0.0f};
    vec4 tint{1.0f};
    mat3 matrix{1.0f};
    mat3 inverse{1.0f};
    bool identity = true; // matrix is the identity: text snaps to whole pixels
    std::vector<GroupFrame> groups;
    vec2 offset{0.0f};
    Gui::Rect clip;
    int idCounter = 0;

    // Input state kept across passes and frames
    std::vector<HotPress> hot;
    std::vector<ScrollDrag> drags;
    int focus = 0;           // control id of the focused text field, 0 for none
    int caret = 0;           // characters before the caret in the focused field
    float caretShown = 0.0f; // unscaled time the caret was last moved (it blinks from there)
    bool focusSeen = false;  // the focused field was drawn in this repaint pass
    bool fieldClaimedPress = false;

    bool recording = false;
    std::vector<Gui::DrawRecord> records;
    Batch batch;
    std::shared_ptr<Texture> white; // fills of text-field boxes and carets
};

Context& ctx();

// Current coordinates to screen pixels.
vec2 toScreen(vec2 p);
// Screen-space bounding box of a rectangle in current coordinates.
Gui::Rect screenBounds(const Gui::Rect& r);
Gui::Rect intersect(const Gui::Rect& a, const Gui::Rect& b);
// The pointer lies inside r (current coordinates) and inside the visible clip.
bool pointerInside(const Gui::Rect& r);
void refreshEventPosition();
void pushGroup(const GroupFrame& g);
GroupFrame popGroup();
void setHot(int pointer, int control);
int hotOf(int pointer);
void clearHot(int pointer);
const Texture& whiteTexture();
// Draws text at an exact origin (top-left of its first line box), clipped to clip (screen).
void drawTextAt(vec2 origin, std::string_view text, const Gui::Style& style, vec4 color, const Gui::Rect& clip);

} // namespace gui_internal
