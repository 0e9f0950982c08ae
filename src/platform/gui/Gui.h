// The immediate-mode GUI: every frame it runs one pass per input event (mouse down/up/move, key down, text,
// scroll; touches arrive as pointer events with a touch id) and one repaint pass, calling each active
// GuiComponent's onGui(). Controls are plain function calls that draw (repaint pass only) and answer input
// (every pass). Coordinates are pixels, origin at the top-left corner, y growing downward.
#pragma once

#include "platform/input/Input.h"
#include "platform/scene/Math.h"

#include <string>
#include <string_view>
#include <vector>

class Texture;

namespace Gui {

// --- Types ---
struct Rect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    vec2 position() const { return {x, y}; }
    vec2 size() const { return {width, height}; }
    vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half-open on the far edges; works for negative sizes (flipped drawing rectangles) too.
    bool contains(vec2 p) const;
    bool operator==(const Rect&) const = default;
};

// Where text sits inside its rectangle.
enum class Anchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct Style {
    int fontSize = 0;  // pixels; 0 means kDefaultFontSize
    bool bold = false; // DejaVu Sans Bold instead of DejaVu Sans
    Anchor alignment = Anchor::UpperLeft;
    vec4 color{1.0f};        // text colour
    vec4 focusedColor{1.0f}; // text colour of a focused text field
    vec4 background{0.0f};   // fill behind the control; alpha 0 draws none
    bool wordWrap = false;   // break lines at spaces to fit the width
    bool clip = true;        // cut the text at its rectangle (false: it may overflow)
    float padding = 0.0f;    // pixels kept free inside every edge
    int effectiveFontSize() const;
};

constexpr int kDefaultFontSize = 16;
// The default label style (upper-left, light text, clipped, no wrap) and the default single-line text-field
// style (dark box, padding, middle-left, clipped).
Style defaultLabelStyle();
Style defaultTextFieldStyle();

enum class EventType { MouseDown, MouseUp, MouseMove, KeyDown, Text, Scroll, Repaint, Used, None };

struct Event {
    EventType type = EventType::None;
    Key key = Key::None; // KeyDown
    int button = 0;      // mouse button of MouseDown/MouseUp (0 left); touches are button 0
    vec2 position{0.0f}; // pointer in the current group's coordinates (groups, scroll views, rotation)
    vec2 screenPosition{0.0f};
    vec2 scroll{0.0f};   // Scroll: wheel clicks, y positive away from the user
    std::string text;    // Text: UTF-8
    int pointerId = -1;  // -1 for the mouse, else the touch id
    bool repeat = false; // KeyDown from key repeat
    bool isPointer() const;
};

// --- Installation and passes ---
// Loads the fonts and sets App::hooks().gui to run the passes each frame. False (with a logged error) when
// the fonts are missing; the GUI still runs and controls still answer input, but text is not drawn.
bool install();
// Runs this frame's passes: one per input event of Input::events(), then the repaint pass.
void frame();
// Frees GPU objects and glyph atlases (before the context goes away; install() chains it into shutdown).
void releaseGraphics();
bool fontsAvailable();

// --- Inside a pass ---
const Event& event();
// Marks the current event as handled: later controls and drawers see EventType::Used.
void useEvent();
bool isRepaint();
int screenWidth();
int screenHeight();
// A tint multiplied into everything drawn (texture tints and text colours); white at the start of a pass.
void setColor(vec4 tint);
vec4 color();
// The 2-D transform from group coordinates to the screen (identity at the start of a pass).
mat3 matrix();
void setMatrix(const mat3& m);
// Rotates what follows by degrees, clockwise on screen, about a pivot in current coordinates.
void rotateAroundPivot(float degrees, vec2 pivot);
// A fresh control id for this pass, stable across passes for a control emitted at the same place.
int controlId(const Rect& r);

// --- Drawing ---
// Stretches the texture over r, tinted. Negative width or height flips the picture on that axis.
void drawTexture(const Rect& r, const Texture& t, vec4 tint = vec4(1.0f));
// Draws the part uv of the texture (0..1, v = 0 at the bottom of the picture) over r.
void drawTextureUV(const Rect& r, const Texture& t, const Rect& uv, vec4 tint = vec4(1.0f));
void label(const Rect& r, std::string_view text, const Style& style);
// One-line size: the widest line (explicit line breaks only) and the height of all lines, with padding.
vec2 calcSize(std::string_view text, const Style& style);
// The height of the text laid out in `width` (wrapped when the style wraps), with padding.
float calcHeight(std::string_view text, const Style& style, float width);
float lineHeight(const Style& style);

// --- Controls ---
// An invisible press region: true in the pass in which a press that began inside r ends inside r (left
// mouse button or a finger, the same pointer for press and release).
bool button(const Rect& r);
// A single-line text field with at most maxChars characters; true when the text changed in this pass.
// Click or tap to focus (the on-screen keyboard is requested on phones); Left, Right, Home, End, Backspace,
// Delete, Ctrl+V (paste), Ctrl+C (copy all); Return and Escape end the editing.
bool textField(const Rect& r, std::string& text, int maxChars, const Style& style);
bool hasKeyboardFocus();
void clearKeyboardFocus();
// A clipped view onto content of contentSize pixels, scrolled by `scroll` (clamped here); drag with a finger
// or the mouse, or turn the wheel. Content coordinates start at (0, 0) inside the view.
void beginScrollView(const Rect& view, vec2& scroll, vec2 contentSize);
void endScrollView();
// Moves the origin to r's corner and clips what follows to r.
void beginGroup(const Rect& r);
void endGroup();

// --- Clipboard ---
std::string clipboard();
void setClipboard(const std::string& text);

// --- Draw records (headless tests read what a repaint pass drew) ---
struct DrawRecord {
    enum class Kind { Texture, Text } kind = Kind::Texture;
    Rect rect;                        // on screen: the bounding box of the drawn rectangle
    Rect clip;                        // the visible part of the screen when it was drawn
    vec4 color{1.0f};                 // final tint or text colour, the pass tint included
    const Texture* texture = nullptr; // Texture records
    std::string text;                 // Text records
    int fontSize = 0;
    bool bold = false;
    bool wordWrap = false;
    Anchor alignment = Anchor::UpperLeft;
};
void setRecording(bool on);
// What the last repaint pass drew, in order; kept until the next repaint pass begins.
const std::vector<DrawRecord>& records();

} // namespace Gui
