// The single-line text field and scroll views.
#include "platform/gui/Fonts.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Gui_local.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"
#include "platform/util/Utf8.h"

#include <algorithm>
#include <cmath>

using namespace gui_internal;

// --- Text field ---
namespace {

constexpr float kWheelStep = 48.0f; // pixels per wheel click

// Event carries no modifier flags, so Ctrl is read from the key state at the moment the event is
// handled.
bool controlHeld() {
    return Input::key(Key::LeftControl) || Input::key(Key::RightControl);
}

// Characters that may enter a single-line field: no control characters or line breaks. At most `room`
// characters are taken, so a huge paste costs no more than the field can hold.
std::u32string admissible(std::string_view in, size_t room) {
    std::u32string out;
    size_t i = 0;
    while (i < in.size() && out.size() < room) {
        char32_t c = utf8::next(in, i);
        // Skipped characters use up no room: with room for 2, "a", a line break and "b" still give
        // "ab".
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFFFD) continue;
        out.push_back(c);
    }
    return out;
}

// Positions are in the current group's coordinates. `at` has one entry more than the text has
// characters, so a caret after k characters sits at x0 + at[k], and even an empty text has at[0].
struct FieldLayout {
    Gui::Rect inner;
    float x0 = 0.0f;       // where the text starts (may be left of the box when it scrolls)
    float top = 0.0f;      // top of the line box
    std::vector<float> at; // pen position before each character, and after the last
    float lineHeight = 0.0f;
};

// Adds up kerning and advances to find every possible caret position, then places the line by the
// style's alignment, or by the caret when the text is too wide. Without a font each character
// counts as 0.6 of the font size, 9.6 pixels at size 16, so clicks and caret movement still work.
FieldLayout layoutField(const Gui::Rect& r, const std::u32string& text, const Gui::Style& st, int caret) {
    FieldLayout L;
    L.inner = {r.x + st.padding, r.y + st.padding, r.width - 2.0f * st.padding, r.height - 2.0f * st.padding};
    SizedFont* f = fonts::get(st.bold, st.effectiveFontSize());
    L.lineHeight = Gui::lineHeight(st);
    L.at.push_back(0.0f);
    unsigned prev = 0;
    float x = 0.0f;
    for (char32_t c : text) {
        if (f) {
            const GlyphInfo& g = f->glyph(c);
            x += f->kerning(prev, g.index) + g.advance;
            prev = g.index;
        } else {
            x += 0.6f * static_cast<float>(st.effectiveFontSize());
        }
        L.at.push_back(x);
    }
    float width = x;
    float caretX = L.at[static_cast<size_t>(std::clamp(caret, 0, static_cast<int>(text.size())))];
    Gui::Anchor a = st.alignment;
    bool left = a == Gui::Anchor::UpperLeft || a == Gui::Anchor::MiddleLeft || a == Gui::Anchor::LowerLeft;
    bool right = a == Gui::Anchor::UpperRight || a == Gui::Anchor::MiddleRight || a == Gui::Anchor::LowerRight;
    const float caretRoom = 2.0f;
    // The two spare pixels leave space for a caret standing after the last character.
    if (width + caretRoom <= L.inner.width) {
        L.x0 = left    ? L.inner.x
               : right ? L.inner.xMax() - width - caretRoom
                       : L.inner.x + (L.inner.width - width) * 0.5f;
    } else {
        // Longer than the box: scroll so that the caret stays in view.
        float shift = std::clamp(caretX + caretRoom - L.inner.width, 0.0f, width + caretRoom - L.inner.width);
        // Alignment no longer matters here. With an inner width of 100, a text of 150 and the
        // caret at 120, shift is 22 and the caret appears 98 pixels into the box; a caret at 30
        // needs no shift. The branch condition keeps the clamp's upper bound above 0.
        L.x0 = L.inner.x - shift;
    }
    bool top = a == Gui::Anchor::UpperLeft || a == Gui::Anchor::UpperCenter || a == Gui::Anchor::UpperRight;
    bool bottom = a == Gui::Anchor::LowerLeft || a == Gui::Anchor::LowerCenter || a == Gui::Anchor::LowerRight;
    L.top = top      ? L.inner.y
            : bottom ? L.inner.yMax() - L.lineHeight
                     : L.inner.y + (L.inner.height - L.lineHeight) * 0.5f;
    return L;
}

// Picks the gap between characters nearest to x; a tie goes to the earlier one. With gaps at 0, 10
// and 20, x = 14 gives 1 and x = 17 gives 2. A press beyond either end of the text lands on that
// end.
int caretFromX(const FieldLayout& L, float x) {
    int best = 0;
    float bestD = 1e30f;
    for (size_t i = 0; i < L.at.size(); i++) {
        float d = std::abs(L.x0 + L.at[i] - x);
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Overwrites any earlier focus, so at most one field has it. Restarting the blink makes the caret
// visible at once.
void focusField(int id, int caret) {
    Context& c = ctx();
    c.focus = id;
    c.caret = caret;
    c.caretShown = Time::unscaledNow();
    Input::setTextInput(true);
}

} // namespace

bool Gui::hasKeyboardFocus() {
    return ctx().focus != 0;
}

void Gui::clearKeyboardFocus() {
    Context& c = ctx();
    // Without this check, a call with nothing focused would still switch text input off.
    if (c.focus == 0) return;
    c.focus = 0;
    c.caret = 0;
    Input::setTextInput(false);
}

// Decodes the caller's string in each pass, edits the decoded characters and writes them back only
// after a change. Between passes the context keeps just the id, the caret and the blink time, so
// the caller stays the owner of the text.
bool Gui::textField(const Rect& r, std::string& text, int maxChars, const Style& style) {
    Context& c = ctx();
    int id = controlId(r);
    bool focused = c.focus == id;
    const Event& e = c.event;
    std::u32string chars = utf8::decode(text);
    int count = static_cast<int>(chars.size());
    // The caller may have shortened the text since the last pass; the erase, insert and `at`
    // lookups below rely on a caret within 0..count.
    if (focused) c.caret = std::clamp(c.caret, 0, count);
    // A limit of 0 or less means no limit. The limit counts characters, not bytes: with maxChars 8
    // and 6 characters present, pasting "abcd" inserts "ab". A text already over the limit is not
    // cut, it just cannot grow.
    size_t room = maxChars > 0 ? static_cast<size_t>(std::max(0, maxChars - count)) : std::u32string::npos;
    bool changed = false;

    auto insert = [&](std::string_view in) {
        std::u32string add = admissible(in, room);
        if (add.empty()) return;
        chars.insert(static_cast<size_t>(c.caret), add);
        c.caret += static_cast<int>(add.size());
        changed = true;
    };

    switch (e.type) {
    case EventType::MouseDown:
        if (e.button == 0 && pointerInside(r)) {
            FieldLayout L = layoutField(r, chars, style, focused ? c.caret : count);
            // The event position is in the same group coordinates as r, so it can be compared with
            // the layout directly, even inside a scroll view.
            focusField(id, caretFromX(L, e.position.x));
            c.fieldClaimedPress = true;
            useEvent();
        }
        break;
    case EventType::KeyDown:
        // Without focus the key is left unused for whoever comes later.
        if (!focused) break;
        c.caretShown = Time::unscaledNow();
        switch (e.key) {
        case Key::Backspace:
            if (c.caret > 0) {
                // Removes one code point, so a letter followed by a separate combining accent
                // takes two presses.
                chars.erase(static_cast<size_t>(c.caret - 1), 1);
                c.caret--;
                changed = true;
            }
            break;
        case Key::Delete:
            if (c.caret < count) {
                chars.erase(static_cast<size_t>(c.caret), 1);
                changed = true;
            }
            break;
        case Key::Left:
            c.caret = std::max(0, c.caret - 1);
            break;
        case Key::Right:
            c.caret = std::min(count, c.caret + 1);
            break;
        case Key::Home:
            c.caret = 0;
            break;
        case Key::End:
            c.caret = count;
            break;
        case Key::Return:
            // Editing ends; the screen still sees Return (to send what was typed).
            clearKeyboardFocus();
            return false;
        case Key::Escape:
            // Unlike Return, Escape goes on to useEvent() below, so the key that ends the editing
            // does not also act on a later control or drawer.
            clearKeyboardFocus();
            break;
        case Key::V:
            // A plain V inserts nothing here, because the letter itself comes as a Text event.
            // Pasted text passes through admissible(), which drops its line breaks.
            if (controlHeld()) insert(Gui::clipboard());
            break;
        case Key::C:
            if (controlHeld()) Gui::setClipboard(text);
            break;
        // These keys return before useEvent(), so they keep working elsewhere while a field has
        // focus.
        case Key::Tab:
        case Key::F1:
        case Key::F2:
        case Key::F3:
        case Key::F4:
        case Key::F5:
        case Key::F6:
        case Key::F7:
        case Key::F8:
        case Key::F9:
        case Key::F10:
        case Key::F11:
        case Key::F12:
            return false;
        default:
            break;
        }
        // Keys typed into the field are not also shortcuts elsewhere.
        useEvent();
        break;
    case EventType::Text:
        if (!focused) break;
        // Ctrl+V arrives as a key; a text event for the same letter with Ctrl held is not typing.
        if (!controlHeld()) insert(e.text);
        c.caretShown = Time::unscaledNow();
        useEvent();
        break;
    case EventType::Repaint: {
        if (focused) c.focusSeen = true;
        if (style.background.w > 0.0f) drawTexture(r, whiteTexture(), style.background);
        FieldLayout L = layoutField(r, chars, style, focused ? c.caret : 0);
        vec4 color = (focused ? style.focusedColor : style.color) * c.tint;
        // The text is cut at the padded box whatever style.clip says, since a scrolled line
        // reaches past it.
        Rect clip = intersect(c.clip, screenBounds(L.inner));
        if (clip.width > 0.0f && clip.height > 0.0f && !text.empty()) {
            // Recorded before drawTextAt(), which does nothing without a GL context, so headless
            // runs still see the text.
            if (c.recording) {
                DrawRecord rec;
                rec.kind = DrawRecord::Kind::Text;
                rec.rect = screenBounds(r);
                rec.clip = clip;
                rec.color = color;
                rec.text = text;
                rec.fontSize = style.effectiveFontSize();
                rec.bold = style.bold;
                rec.alignment = style.alignment;
                c.records.push_back(std::move(rec));
            }
            drawTextAt({L.x0, L.top}, text, style, color, clip);
        }
        // Each second starts with 0.55 s of visible caret: 0.3 s after the last key it shows, at
        // 0.8 s it is hidden, at 1.2 s it shows again.
        bool blinkOn = std::fmod(Time::unscaledNow() - c.caretShown, 1.0f) < 0.55f;
        if (focused && blinkOn) {
            // The caret grows with the font: 1 pixel wide at size 16, 2 at size 28.
            float w = std::max(1.0f, std::round(static_cast<float>(style.effectiveFontSize()) / 14.0f));
            float x = std::round(L.x0 + L.at[static_cast<size_t>(c.caret)]);
            // The clip is widened by one caret width on each side so that a caret at the edge of
            // the box is not cut, and must be put back for the controls that follow.
            Rect saved = c.clip;
            c.clip =
                intersect(c.clip, screenBounds({L.inner.x - w, L.inner.y, L.inner.width + 2.0f * w, L.inner.height}));
            drawTexture({x, L.top, w, L.lineHeight}, whiteTexture(), color);
            c.clip = saved;
        }
        break;
    }
    default:
        break;
    }
    // An unedited string keeps its exact bytes, as it is never re-encoded.
    if (changed) text = utf8::encode(chars);
    return changed;
}

// --- Scroll views ---
void Gui::beginScrollView(const Rect& view, vec2& scroll, vec2 contentSize) {
    Context& c = ctx();
    int id = controlId(view);
    // The farthest scroll on each axis: content of 100 x 500 in a 200 x 200 view gives (0, 300).
    // Clamping in every pass pulls the position back when the content shrinks.
    vec2 maxScroll = glm::max(vec2(0.0f), contentSize - view.size());
    scroll = glm::clamp(scroll, vec2(0.0f), maxScroll);
    bool scrollable = maxScroll.x > 0.0f || maxScroll.y > 0.0f;
    const Event& e = c.event;
    // Points into c.drags, so it must not be used once an entry is added or erased; MouseUp reads
    // it before erasing.
    ScrollDrag* drag = nullptr;
    for (ScrollDrag& d : c.drags)
        if (d.control == id && d.pointer == e.pointerId) drag = &d;

    switch (e.type) {
    case EventType::MouseDown:
        // The press is not taken: controls inside still see it, until the pointer moves far enough to drag.
        if (e.button == 0 && scrollable && pointerInside(view)) {
            // One pointer drives one view. A nested scrollable view runs after its parent, so its
            // entry replaces the parent's and the inner view scrolls.
            std::erase_if(c.drags, [&](const ScrollDrag& d) { return d.pointer == e.pointerId; });
            c.drags.push_back({id, e.pointerId, e.screenPosition, scroll, false});
        }
        break;
    case EventType::MouseMove:
        if (drag) {
            vec2 d = e.screenPosition - drag->start;
            // Movement along an axis that cannot scroll must not count towards the threshold, or a
            // sideways slip would cancel a tap in a vertical list.
            if (maxScroll.x <= 0.0f) d.x = 0.0f;
            if (maxScroll.y <= 0.0f) d.y = 0.0f;
            // 8 pixels, or 1.2 % of the screen height when that is more: about 13 at a height of
            // 1080.
            float threshold = std::max(8.0f, 0.012f * static_cast<float>(c.height));
            if (!drag->dragging && glm::length(d) > threshold) {
                drag->dragging = true;
                // A drag is not a tap: the press on whatever lies under the finger is cancelled.
                clearHot(e.pointerId);
            }
            if (drag->dragging) {
                // Measured from the press, not added up per event: from a start scroll of 100, a
                // finger moved up by 30 gives 130.
                scroll = glm::clamp(drag->startScroll - d, vec2(0.0f), maxScroll);
                useEvent();
            }
        }
        break;
    case EventType::MouseUp:
        if (drag) {
            // Only a real drag swallows the release; after a tap, the button inside still needs
            // it.
            if (drag->dragging) useEvent();
            std::erase_if(c.drags, [&](const ScrollDrag& d) { return d.control == id && d.pointer == e.pointerId; });
        }
        break;
    case EventType::Scroll:
        if (scrollable && pointerInside(view)) {
            // A click away from the user has positive y and moves towards the top: 100 becomes 52.
            scroll = glm::clamp(scroll - vec2(e.scroll.x, e.scroll.y) * kWheelStep, vec2(0.0f), maxScroll);
            useEvent();
        }
        break;
    default:
        break;
    }

    GroupFrame g;
    // Uses the scroll just updated, so the content follows in this same pass. With the view at y =
    // 50 and a scroll of 30, content at y = 40 lands at 60.
    g.offset = c.offset + view.position() - scroll;
    // Must come before pushGroup(), while the current coordinates are still the parent's, in which
    // view is given.
    g.clip = intersect(c.clip, screenBounds(view));
    g.scrollView = true;
    g.view = view;
    g.scroll = scroll;
    g.contentSize = contentSize;
    pushGroup(g);
}

void Gui::endScrollView() {
    Context& c = ctx();
    // A plain group on top is left in place, so a mismatched call does not remove someone else's
    // frame.
    if (c.groups.empty() || !c.groups.back().scrollView) {
        logging::warn("Gui", "endScrollView without a matching beginScrollView");
        return;
    }
    // The group is popped in input passes too. In the repaint pass this must precede the bars,
    // whose rectangles are in the parent's coordinates.
    GroupFrame g = popGroup();
    if (!c.repaint) return;
    // A thin position bar on the right (and bottom) edge when the content is larger than the view.
    const vec4 bar(1.0f, 1.0f, 1.0f, 0.28f);
    const float thick = std::max(3.0f, 0.004f * static_cast<float>(c.height));
    if (g.contentSize.y > g.view.height && g.view.height > 0.0f) {
        // The bar's share of the view equals the visible share of the content: a view of 200 over
        // 800 gives 50 pixels, and at scroll 300 of 600 it starts 75 below the top. The condition
        // above keeps the divisor for t above 0.
        float h = std::max(thick * 6.0f, g.view.height * g.view.height / g.contentSize.y);
        float t = g.scroll.y / (g.contentSize.y - g.view.height);
        drawTexture({g.view.xMax() - thick - 2.0f, g.view.y + t * (g.view.height - h), thick, h}, whiteTexture(), bar);
    }
    if (g.contentSize.x > g.view.width && g.view.width > 0.0f) {
        float w = std::max(thick * 6.0f, g.view.width * g.view.width / g.contentSize.x);
        float t = g.scroll.x / (g.contentSize.x - g.view.width);
        drawTexture({g.view.x + t * (g.view.width - w), g.view.yMax() - thick - 2.0f, w, thick}, whiteTexture(), bar);
    }
}
