// Labels, text measurement and the default styles.
#include "platform/gui/Fonts.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Gui_local.h"
#include "platform/util/Utf8.h"

#include <algorithm>
#include <cmath>

using namespace gui_internal;

namespace {

// Without fonts (logged at start) sizes are estimated so that layouts that measure text still work.
constexpr float kEstimatedAdvance = 0.6f;
// At size 16 this gives 18.72, which lineHeight() rounds up to 19.
constexpr float kEstimatedLine = 1.17f;

// Returns null when the font is unavailable; callers must test for it and then estimate or skip
// drawing.
SizedFont* fontFor(const Gui::Style& st) {
    return fonts::get(st.bold, st.effectiveFontSize());
}

// b and e are byte offsets, but the width counts characters, so an accented letter of two bytes
// counts once. Five characters at size 16 give 48 pixels.
float estimatedWidth(std::string_view text, size_t b, size_t e, int size) {
    return static_cast<float>(utf8::length(text.substr(b, e - b))) * kEstimatedAdvance * static_cast<float>(size);
}

// An empty text counts as one line, and a trailing line break opens one more.
size_t estimatedLines(std::string_view text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// Padding of more than half the rectangle gives a negative size.
Gui::Rect inner(const Gui::Rect& r, float pad) {
    return {r.x + pad, r.y + pad, r.width - 2.0f * pad, r.height - 2.0f * pad};
}

// For the centre anchors both alignedLeft() and alignedRight() are false, and label() then centres
// the line. The top and bottom pair works the same way for the middle anchors.
bool alignedLeft(Gui::Anchor a) {
    return a == Gui::Anchor::UpperLeft || a == Gui::Anchor::MiddleLeft || a == Gui::Anchor::LowerLeft;
}
bool alignedRight(Gui::Anchor a) {
    return a == Gui::Anchor::UpperRight || a == Gui::Anchor::MiddleRight || a == Gui::Anchor::LowerRight;
}
bool alignedTop(Gui::Anchor a) {
    return a == Gui::Anchor::UpperLeft || a == Gui::Anchor::UpperCenter || a == Gui::Anchor::UpperRight;
}
bool alignedBottom(Gui::Anchor a) {
    return a == Gui::Anchor::LowerLeft || a == Gui::Anchor::LowerCenter || a == Gui::Anchor::LowerRight;
}

// Emits the glyph quads of one line with its pen starting at (x, baseline) in current coordinates.
void emitLine(SizedFont& f, std::string_view text, size_t b, size_t e, float x, float baseline, vec4 color,
              const Gui::Rect& clip) {
    Context& c = ctx();
    if (c.identity) {
        // Whole pixels keep small text sharp.
        vec2 s = c.offset + vec2(x, baseline);
        // The rounding happens on the screen position, and the offset is taken off again because
        // later steps work in group coordinates: with an offset of 10.3 and x = 5, 15.3 becomes 15
        // and x becomes 4.7. Only the start of the line is snapped; the advances that follow may
        // be fractional.
        x = std::round(s.x) - c.offset.x;
        baseline = std::round(s.y) - c.offset.y;
    }
    float pen = x;
    unsigned prev = 0;
    size_t i = b;
    while (i < e) {
        char32_t ch = utf8::next(text, i);
        // Skipped before prev is updated, so a carriage return neither draws nor disturbs kerning.
        if (ch == '\r') continue;
        // A tab is drawn as a single space; there are no tab stops.
        if (ch == '\t') ch = ' ';
        const GlyphInfo& g = f.rasterized(ch);
        pen += f.kerning(prev, g.index);
        prev = g.index;
        // Glyphs without pixels, such as a space, queue no quad but still move the pen below.
        if (g.page >= 0 && g.width > 0) {
            // g.top counts upwards from the baseline while y grows downward, hence the minus:
            // baseline 100 and top 12 put the upper edge at 88.
            float gx = pen + static_cast<float>(g.left), gy = baseline - static_cast<float>(g.top);
            float gw = static_cast<float>(g.width), gh = static_cast<float>(g.height);
            Gui::Rect gb = screenBounds({gx, gy, gw, gh});
            // Quads wholly outside the clip are left out of the batch; the clip is passed on for
            // those partly inside.
            if (intersect(gb, clip).width > 0.0f && intersect(gb, clip).height > 0.0f) {
                vec2 corners[4] = {toScreen({gx, gy}), toScreen({gx + gw, gy}), toScreen({gx + gw, gy + gh}),
                                   toScreen({gx, gy + gh})};
                float px = static_cast<float>(g.px), py = static_cast<float>(g.py);
                // Must list the corners in the same order as above, from the upper left round to
                // the lower left, or the glyph comes out twisted.
                vec2 pixels[4] = {{px, py}, {px + gw, py}, {px + gw, py + gh}, {px, py + gh}};
                c.batch.atlasQuad(f.page(g.page), corners, pixels, color, clip);
            }
        }
        pen += g.advance;
    }
}

// Stores the control's whole rectangle, not the extent of the glyphs, and copies the text because
// a view may not outlive the call.
void record(const Gui::Rect& r, std::string_view text, const Gui::Style& st, vec4 color, const Gui::Rect& clip) {
    Context& c = ctx();
    if (!c.recording) return;
    Gui::DrawRecord rec;
    rec.kind = Gui::DrawRecord::Kind::Text;
    rec.rect = screenBounds(r);
    rec.clip = clip;
    rec.color = color;
    rec.text = std::string(text);
    rec.fontSize = st.effectiveFontSize();
    rec.bold = st.bold;
    rec.wordWrap = st.wordWrap;
    rec.alignment = st.alignment;
    c.records.push_back(std::move(rec));
}

} // namespace

namespace gui_internal {

// Treats the whole text as one line and applies no wrapping, padding or alignment; style only
// selects the font. It makes no draw record, so the text field adds its own.
void drawTextAt(vec2 origin, std::string_view text, const Gui::Style& style, vec4 color, const Gui::Rect& clip) {
    Context& c = ctx();
    if (!c.drawing || text.empty()) return;
    SizedFont* f = fontFor(style);
    if (!f) return;
    // The origin is the top of the line box, so the ascender is added to reach the baseline.
    emitLine(*f, text, 0, text.size(), origin.x, origin.y + f->ascender, color, clip);
}

} // namespace gui_internal

Gui::Style Gui::defaultLabelStyle() {
    Style s;
    s.fontSize = kDefaultFontSize;
    s.color = vec4(0.9f, 0.9f, 0.9f, 1.0f);
    s.focusedColor = s.color;
    s.alignment = Anchor::UpperLeft;
    s.clip = true;
    return s;
}

Gui::Style Gui::defaultTextFieldStyle() {
    Style s;
    s.fontSize = kDefaultFontSize;
    s.color = vec4(0.86f, 0.88f, 0.9f, 1.0f);
    s.focusedColor = vec4(1.0f);
    s.background = vec4(0.06f, 0.08f, 0.1f, 0.85f);
    s.alignment = Anchor::MiddleLeft;
    s.clip = true;
    s.padding = 6.0f;
    return s;
}

float Gui::lineHeight(const Style& style) {
    if (SizedFont* f = fontFor(style)) return f->lineHeight;
    return std::ceil(static_cast<float>(style.effectiveFontSize()) * kEstimatedLine);
}

// Ignores style.wordWrap; the result is the size the text needs when only its own line breaks
// count.
vec2 Gui::calcSize(std::string_view text, const Style& style) {
    float pad = 2.0f * style.padding;
    SizedFont* f = fontFor(style);
    if (!f) {
        float w = 0.0f;
        size_t start = 0;
        for (;;) {
            size_t nl = text.find('\n', start);
            size_t end = nl == std::string_view::npos ? text.size() : nl;
            w = std::max(w, estimatedWidth(text, start, end, style.effectiveFontSize()));
            // Tested after measuring, so the last line, which has no line break, is counted too.
            // An empty text runs once and gives width 0.
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        return {w + pad, static_cast<float>(estimatedLines(text)) * lineHeight(style) + pad};
    }
    std::vector<Line> lines = layoutLines(*f, text, false, 0.0f);
    float w = 0.0f;
    for (const Line& l : lines) w = std::max(w, l.width);
    return {w + pad, static_cast<float>(lines.size()) * f->lineHeight + pad};
}

float Gui::calcHeight(std::string_view text, const Style& style, float width) {
    float pad = 2.0f * style.padding;
    SizedFont* f = fontFor(style);
    if (!f) {
        size_t lines = estimatedLines(text);
        // With no room left inside the padding, wrapping is skipped, which also avoids dividing by
        // zero or a negative width.
        if (style.wordWrap && width - pad > 0.0f) {
            float w = estimatedWidth(text, 0, text.size(), style.effectiveFontSize());
            // An estimated 450 pixels in a width of 200 gives 3 lines; explicit line breaks win
            // when they make more.
            lines = std::max(lines, static_cast<size_t>(std::ceil(w / (width - pad))));
        }
        return static_cast<float>(lines) * lineHeight(style) + pad;
    }
    // label() wraps at the same width, the rectangle less its padding on both sides, so a
    // rectangle of the returned height holds all the lines.
    std::vector<Line> lines = layoutLines(*f, text, style.wordWrap, width - pad);
    return static_cast<float>(lines.size()) * f->lineHeight + pad;
}

// Works only in the repaint pass: it settles colour and clip, records the label, then lays out the
// lines and emits them one by one.
void Gui::label(const Rect& r, std::string_view text, const Style& style) {
    Context& c = ctx();
    if (!c.repaint || text.empty()) return;
    vec4 color = style.color * c.tint;
    if (color.w <= 0.0f) return;
    // With style.clip off, the text may leave r but is still cut by the surrounding group.
    Rect clip = style.clip ? intersect(c.clip, screenBounds(r)) : c.clip;
    if (clip.width <= 0.0f || clip.height <= 0.0f) return;
    // Comes before the test of c.drawing, so a pass without a GL context still leaves records.
    record(r, text, style, color, clip);
    if (!c.drawing) return;
    SizedFont* f = fontFor(style);
    if (!f) return;

    Rect in = inner(r, style.padding);
    std::vector<Line> lines = layoutLines(*f, text, style.wordWrap, in.width);
    float blockHeight = static_cast<float>(lines.size()) * f->lineHeight;
    // Centres the block of lines: two lines of 19 in a height of 60 start 11 below the inner top.
    // A block taller than the box sticks out equally above and below.
    float top = in.y + (in.height - blockHeight) * 0.5f;
    if (alignedTop(style.alignment))
        top = in.y;
    else if (alignedBottom(style.alignment))
        top = in.yMax() - blockHeight;
    for (size_t i = 0; i < lines.size(); i++) {
        const Line& l = lines[i];
        // Computed per line, so lines of different widths are each centred or right-aligned on
        // their own.
        float x = in.x + (in.width - l.width) * 0.5f;
        if (alignedLeft(style.alignment))
            x = in.x;
        else if (alignedRight(style.alignment))
            x = in.xMax() - l.width;
        float baseline = top + static_cast<float>(i) * f->lineHeight + f->ascender;
        emitLine(*f, text, l.begin, l.end, x, baseline, color, clip);
    }
}
