/*
 * Runs an immediate-mode GUI: in each frame the active GuiComponents are called once per input
 * event and then once more to repaint. Everything they share sits in one Context: the current
 * event, the transform, the group stack, the clip and the presses. Local points become screen
 * points by adding the group offset and then applying the matrix; the event position goes the
 * opposite way and is recomputed whenever either changes. Presses last from one pass to the next
 * through control ids, so controls must be issued in the same order in every pass.
 */
#include "platform/gui/Gui.h"

#include "platform/app/App.h"
#include "platform/gui/Fonts.h"
#include "platform/gui/GuiComponent.h"
#include "platform/gui/Gui_local.h"
#include "platform/render/Texture.h"
#include "platform/scene/Object.h"
#include "platform/scene/Time.h"
#include "platform/util/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>

// Sections: state, drawers, passes, current event and transform, groups, ids and presses, drawing,
// clipboard and records.

namespace gui_internal {

// --- State ---
Context& ctx() {
    static Context c;
    return c;
}

} // namespace gui_internal

using namespace gui_internal;

// Negative sizes work: x 10 with width -4 covers 6 up to 10. The far edge is excluded, so two
// rectangles that share an edge never both contain a point on it.
bool Gui::Rect::contains(vec2 p) const {
    float x0 = std::min(x, x + width), x1 = std::max(x, x + width);
    float y0 = std::min(y, y + height), y1 = std::max(y, y + height);
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

bool Gui::Event::isPointer() const {
    return type == EventType::MouseDown || type == EventType::MouseUp || type == EventType::MouseMove;
}

// Zero or a negative size means the default. The range matches the one that fonts::get accepts.
int Gui::Style::effectiveFontSize() const {
    return std::clamp(fontSize > 0 ? fontSize : kDefaultFontSize, 1, 512);
}

// --- Drawers ---
namespace {

// Never freed: components owned by statics or left in the scene at exit are destroyed after function
// statics are gone, and each one still takes itself off this list.
std::vector<GuiComponent*>& drawers() {
    static auto* d = new std::vector<GuiComponent*>();
    return *d;
}

// Counts components in order of construction; runPass uses it to order those with equal guiOrder.
unsigned long long gSerial = 0;
// These two flags limit each warning to once per run, since the same mistake would otherwise be
// logged in every pass.
bool gWarnedUnbalanced = false;
bool gWarnedTexture = false;

} // namespace

struct GuiAccess {
    static void run(GuiComponent& c) { c.onGui(); }
    static unsigned long long serial(const GuiComponent& c) { return c.serial_; }
};

GuiComponent::GuiComponent() : serial_(++gSerial) {
    drawers().push_back(this);
}

GuiComponent::~GuiComponent() {
    std::erase(drawers(), this);
}

namespace {

bool runnable(GuiComponent* c) {
    // Components made outside Object::add have no owner and never run.
    if (!handles::resolve(c->handle())) return false;
    return !c->destroyed() && c->isActiveAndEnabled();
}

// --- Passes ---
void resetPassState() {
    // Runs before each drawer, so a tint, matrix or open group left by one cannot affect the next.
    // The clip starts as the whole screen, which is why frame() sets width and height first.
    Context& c = ctx();
    c.tint = vec4(1.0f);
    c.matrix = c.inverse = mat3(1.0f);
    c.identity = true;
    c.groups.clear();
    c.offset = vec2(0.0f);
    c.clip = Gui::Rect(0.0f, 0.0f, static_cast<float>(c.width), static_cast<float>(c.height));
    // Comes last because it reads the matrix and offset reset above.
    refreshEventPosition();
}

// Calls each runnable drawer once for the current event. The order is the same for input and
// repaint: lower guiOrder first, then the older component.
void runPass() {
    Context& c = ctx();
    // Works on a copy, because a drawer may create or destroy components while running. Those
    // added during a pass wait for the next one.
    std::vector<GuiComponent*> list;
    for (GuiComponent* d : drawers())
        if (runnable(d)) list.push_back(d);
    std::stable_sort(list.begin(), list.end(), [](GuiComponent* a, GuiComponent* b) {
        if (a->guiOrder != b->guiOrder) return a->guiOrder < b->guiOrder;
        return GuiAccess::serial(*a) < GuiAccess::serial(*b);
    });
    c.inPass = true;
    // Ids restart in each pass, so the same sequence of controls gets the same ids in the press,
    // release and repaint passes.
    c.idCounter = 0;
    for (GuiComponent* d : list) {
        // A drawer may have removed another earlier in this pass.
        if (std::find(drawers().begin(), drawers().end(), d) == drawers().end() || !runnable(d)) continue;
        resetPassState();
        try {
            // A std::exception ends that drawer's turn only; the remaining drawers still run.
            GuiAccess::run(*d);
        } catch (const std::exception& e) {
            logging::warn("Gui", std::string("a drawer failed and was skipped for this pass: ") + e.what());
        }
        // Checked after an exception too. The groups themselves are cleared by the next
        // resetPassState().
        if (!c.groups.empty() && !gWarnedUnbalanced) {
            gWarnedUnbalanced = true;
            logging::warn("Gui", "a drawer left a group or scroll view open; it was closed");
        }
    }
    resetPassState();
    c.inPass = false;
}

Gui::Event convert(const InputEvent& in) {
    Gui::Event e;
    switch (in.type) {
    case InputEventType::MouseDown:
        e.type = Gui::EventType::MouseDown;
        break;
    case InputEventType::MouseUp:
        e.type = Gui::EventType::MouseUp;
        break;
    case InputEventType::MouseMove:
        e.type = Gui::EventType::MouseMove;
        break;
    case InputEventType::KeyDown:
        e.type = Gui::EventType::KeyDown;
        break;
    case InputEventType::Text:
        e.type = Gui::EventType::Text;
        break;
    case InputEventType::Scroll:
        e.type = Gui::EventType::Scroll;
        break;
    default:
        e.type = Gui::EventType::None;
        break;
    }
    e.key = in.key;
    e.button = in.button;
    // Both start as the screen position; resetPassState() and group changes then recompute the
    // local one.
    e.screenPosition = e.position = in.position;
    e.scroll = in.scroll;
    e.text = in.text;
    e.pointerId = in.touchId;
    e.repeat = in.repeat;
    return e;
}

// Needs the event as it was before the pass, because useEvent() may have changed the type in the
// context to Used.
void afterInputPass(const Gui::Event& e) {
    Context& c = ctx();
    // A press that no text field took ends the editing.
    if (e.type == Gui::EventType::MouseDown && !c.fieldClaimedPress && c.focus != 0) Gui::clearKeyboardFocus();
    // A release ends its pointer's press, whether or not the pressed control was still there to see it.
    if (e.type == Gui::EventType::MouseUp) {
        clearHot(e.pointerId);
        std::erase_if(c.drags, [&](const ScrollDrag& d) { return d.pointer == e.pointerId; });
    }
}

} // namespace

// The hooks are installed even when the fonts fail to load; the result reports the fonts alone.
bool Gui::install() {
    bool ok = fonts::load();
    App::hooks().gui = [] { Gui::frame(); };
    // The earlier shutdown hook is kept and called after the GUI has released its graphics.
    auto previous = App::hooks().shutdown;
    App::hooks().shutdown = [previous] {
        Gui::releaseGraphics();
        if (previous) previous();
    };
    return ok;
}

bool Gui::fontsAvailable() {
    return fonts::load();
}

// Order matters here: screen size and font clean-up first, then input, then repaint, so what is
// painted already reflects this frame's input. Cleaning up before the passes keeps font pointers
// fetched during them valid until the next frame.
void Gui::frame() {
    Context& c = ctx();
    if (c.inPass) return; // a drawer that calls frame() would recurse
    fonts::load();
    c.width = App::width();
    c.height = App::height();
    fonts::collect(Time::frameCount());

    // Input passes, one per event; runs of pointer moves from one pointer collapse to the last, which is
    // all that hover and dragging need.
    const std::vector<InputEvent>& in = Input::events();
    for (size_t i = 0; i < in.size(); i++) {
        const InputEvent& ie = in[i];
        if (ie.type == InputEventType::KeyUp) continue;
        // For moves A1, A2, A3 of one pointer followed by a press, A1 and A2 are skipped and A3
        // gets a pass. Any other event, or a move of another pointer, ends the run, so the order
        // around presses is kept.
        if (ie.type == InputEventType::MouseMove && i + 1 < in.size() && in[i + 1].type == InputEventType::MouseMove &&
            in[i + 1].touchId == ie.touchId)
            continue;
        c.event = convert(ie);
        // With repaint off, drawQuad returns at once, so drawers can issue the same calls in input
        // passes without painting.
        c.repaint = c.drawing = false;
        c.fieldClaimedPress = false;
        // Remembered so that the repaint pass, which has no input event of its own, still has a
        // pointer position for hover.
        if (c.event.isPointer() || c.event.type == EventType::Scroll) c.lastPointer = ie.position;
        // The copy keeps the original type and pointer id for afterInputPass().
        Gui::Event copy = c.event;
        runPass();
        afterInputPass(copy);
    }

    // Repaint pass.
    c.event = Event{};
    c.event.type = EventType::Repaint;
    c.event.screenPosition = c.event.position = c.lastPointer;
    c.repaint = true;
    // Without GL the repaint pass still runs, so records can be collected and focus checked.
    c.drawing = App::hasGL();
    // Cleared before the pass so that after it the flag tells whether the focused field was met
    // during this repaint.
    c.focusSeen = false;
    // Records hold the latest repaint, not a growing history.
    if (c.recording) c.records.clear();
    if (c.drawing) c.batch.begin(c.width, c.height);
    runPass();
    if (c.drawing) c.batch.end();
    // A focused field that is no longer drawn (its screen closed) gives the keyboard back.
    if (c.focus != 0 && !c.focusSeen) clearKeyboardFocus();
    c.repaint = c.drawing = false;
    c.event = Event{};
}

// Drops GPU objects but keeps fonts and glyph pixels in memory. The white texture is made again
// when next asked for.
void Gui::releaseGraphics() {
    Context& c = ctx();
    c.batch.release();
    c.white.reset();
    fonts::releaseTextures();
}

// --- Current event and transform ---
const Gui::Event& Gui::event() {
    return ctx().event;
}

// Marks the event as taken, so later controls that test its type ignore it. Repaint is left alone
// because every drawer needs it. The current pass still goes on to the other drawers.
void Gui::useEvent() {
    Context& c = ctx();
    if (c.event.type != EventType::Repaint && c.event.type != EventType::None) c.event.type = EventType::Used;
}

bool Gui::isRepaint() {
    return ctx().repaint;
}
int Gui::screenWidth() {
    return ctx().width;
}
int Gui::screenHeight() {
    return ctx().height;
}
void Gui::setColor(vec4 tint) {
    ctx().tint = tint;
}
vec4 Gui::color() {
    return ctx().tint;
}
mat3 Gui::matrix() {
    return ctx().matrix;
}

// Replaces the matrix instead of multiplying into it. It has to be invertible, since event
// positions are found through the inverse.
void Gui::setMatrix(const mat3& m) {
    Context& c = ctx();
    c.matrix = m;
    c.inverse = glm::inverse(m);
    // Lets the common case without a transform skip the multiplications.
    c.identity = m == mat3(1.0f);
    refreshEventPosition();
}

// The pivot is in local coordinates and is taken to the screen first; the turn is then applied
// after the existing matrix. About pivot (100, 50), 90 degrees takes screen point (110, 50) to
// (100, 60).
void Gui::rotateAroundPivot(float degrees, vec2 pivot) {
    Context& c = ctx();
    vec2 p = vec2(c.matrix * vec3(c.offset + pivot, 1.0f));
    float a = degrees * math::kDeg2Rad;
    float cs = std::cos(a), sn = std::sin(a);
    // With y down, this turns clockwise on screen for positive degrees.
    mat3 rot(1.0f);
    // glm indexes columns first, so rot[0] is where the x axis ends up.
    rot[0][0] = cs;
    rot[0][1] = sn;
    rot[1][0] = -sn;
    rot[1][1] = cs;
    mat3 to(1.0f), back(1.0f);
    to[2] = vec3(p, 1.0f);
    back[2] = vec3(-p, 1.0f);
    setMatrix(to * rot * back * c.matrix);
}

namespace gui_internal {

// Offset first, then matrix. refreshEventPosition() undoes the two in reverse order, so a change
// here needs the same change there.
vec2 toScreen(vec2 p) {
    Context& c = ctx();
    vec2 q = c.offset + p;
    if (c.identity) return q;
    return vec2(c.matrix * vec3(q, 1.0f));
}

// All four corners are needed because under a rotation any of them can be the extreme. The result
// is the upright box around the turned rectangle.
Gui::Rect screenBounds(const Gui::Rect& r) {
    vec2 a = toScreen({r.x, r.y}), b = toScreen({r.xMax(), r.y}), d = toScreen({r.xMax(), r.yMax()}),
         e = toScreen({r.x, r.yMax()});
    float x0 = std::min({a.x, b.x, d.x, e.x}), x1 = std::max({a.x, b.x, d.x, e.x});
    float y0 = std::min({a.y, b.y, d.y, e.y}), y1 = std::max({a.y, b.y, d.y, e.y});
    return {x0, y0, x1 - x0, y1 - y0};
}

// Rectangles that do not meet give a zero size: spans 0 to 10 and 20 to 30 yield x 20, width 0,
// which contains no point.
Gui::Rect intersect(const Gui::Rect& a, const Gui::Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void refreshEventPosition() {
    Context& c = ctx();
    vec2 s = c.event.screenPosition;
    vec2 q = c.identity ? s : vec2(c.inverse * vec3(s, 1.0f));
    c.event.position = q - c.offset;
}

// Mixes two spaces on purpose: the rectangle is local and tested against the local position, while
// the clip is kept in screen pixels. A control scrolled or clipped out of view therefore does not
// react.
bool pointerInside(const Gui::Rect& r) {
    Context& c = ctx();
    return r.contains(c.event.position) && c.clip.contains(c.event.screenPosition);
}

// --- Groups ---
void pushGroup(const GroupFrame& g) {
    // The argument holds the new offset and clip, but the stack entry holds the old ones, for
    // popGroup() to restore. The scroll fields are stored as given so that closing the view can
    // read them.
    Context& c = ctx();
    GroupFrame saved;
    saved.offset = c.offset;
    saved.clip = c.clip;
    saved.scrollView = g.scrollView;
    saved.view = g.view;
    saved.scroll = g.scroll;
    saved.contentSize = g.contentSize;
    c.groups.push_back(saved);
    c.offset = g.offset;
    c.clip = g.clip;
    refreshEventPosition();
}

// Must not be called with an empty stack; endGroup() checks first.
GroupFrame popGroup() {
    Context& c = ctx();
    GroupFrame top = c.groups.back();
    c.groups.pop_back();
    c.offset = top.offset;
    c.clip = top.clip;
    refreshEventPosition();
    return top;
}

} // namespace gui_internal

void Gui::beginGroup(const Rect& r) {
    Context& c = ctx();
    GroupFrame g;
    // The position is added before the matrix is applied, so groups nest inside a rotated view.
    // The clip can only shrink with nesting; under a rotation it is the group's upright bounding
    // box.
    g.offset = c.offset + r.position();
    g.clip = intersect(c.clip, screenBounds(r));
    pushGroup(g);
}

void Gui::endGroup() {
    Context& c = ctx();
    // A scroll view on top is refused too, because its frame carries scroll data that a plain
    // endGroup would discard.
    if (c.groups.empty() || c.groups.back().scrollView) {
        logging::warn("Gui", "endGroup without a matching beginGroup");
        return;
    }
    popGroup();
}

// --- Ids and presses ---
int Gui::controlId(const Rect& r) {
    Context& c = ctx();
    // The running count tells controls apart; the rectangle keeps a control that appears in another place
    // (another screen) from inheriting a press that began on a different one.
    uint32_t h = 2166136261u;
    auto mix = [&](uint32_t v) {
        h ^= v;
        h *= 16777619u;
    };
    // Since the count is mixed in, a control added or left out between press and release changes
    // the ids of the ones after it.
    mix(static_cast<uint32_t>(++c.idCounter));
    // Coordinates are rounded to half pixels, so tiny float differences do not change the id: 10.0
    // and 10.2 both give 20, while 10.3 gives 21.
    for (float v : {r.x, r.y, r.width, r.height})
        mix(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 2.0f))));
    // Kept non-negative, and never 0, because hotOf() returns 0 for "nothing pressed".
    int id = static_cast<int>(h & 0x7FFFFFFFu);
    return id == 0 ? 1 : id;
}

namespace gui_internal {

// Clears first, so each pointer holds at most one control; several pointers can press different
// controls at once.
void setHot(int pointer, int control) {
    clearHot(pointer);
    ctx().hot.push_back({pointer, control});
}

int hotOf(int pointer) {
    for (const HotPress& h : ctx().hot)
        if (h.pointer == pointer) return h.control;
    return 0;
}

void clearHot(int pointer) {
    std::erase_if(ctx().hot, [&](const HotPress& h) { return h.pointer == pointer; });
}

const Texture& whiteTexture() {
    Context& c = ctx();
    // A texture made before GL was available has no handle, so it is made again once GL is there.
    if (!c.white || (App::hasGL() && c.white->glHandle() == 0)) {
        Texture::Options o;
        o.srgb = false;
        o.mipmaps = false;
        o.wrap = TextureWrap::Clamp;
        o.filter = TextureFilter::Point;
        const uint8_t px[4] = {255, 255, 255, 255};
        c.white = Texture::fromPixels(1, 1, px, o);
    }
    return *c.white;
}

} // namespace gui_internal

// Returns true in the pass of the release, not of the press, and only if the release is also
// inside. It draws nothing itself.
bool Gui::button(const Rect& r) {
    Context& c = ctx();
    // Taken before any early return, so the id count advances equally in every pass.
    int id = controlId(r);
    const Event& e = c.event;
    if (e.type == EventType::MouseDown && e.button == 0 && pointerInside(r)) {
        setHot(e.pointerId, id);
        useEvent();
        return false;
    }
    if (e.type == EventType::MouseUp && e.button == 0 && hotOf(e.pointerId) == id) {
        bool inside = pointerInside(r);
        // A release outside still ends the press and uses up the event; it just does not count as
        // a click.
        clearHot(e.pointerId);
        useEvent();
        return inside;
    }
    return false;
}

// --- Drawing ---
namespace {

// Draws and records only during repaint. Invisible quads are dropped before recording, so records
// list what passed the alpha, size and clip tests.
void drawQuad(const Gui::Rect& r, const Texture& t, const Gui::Rect& uv, vec4 tint) {
    Context& c = ctx();
    if (!c.repaint) return;
    vec4 col = tint * c.tint;
    if (col.w <= 0.0f || r.width == 0.0f || r.height == 0.0f) return;
    Gui::Rect bounds = screenBounds(r);
    Gui::Rect visible = intersect(bounds, c.clip);
    if (visible.width <= 0.0f || visible.height <= 0.0f) return;
    if (c.recording) {
        Gui::DrawRecord rec;
        rec.kind = Gui::DrawRecord::Kind::Texture;
        // Recorded before the GL checks, so it works without a window. The rectangle is the screen
        // bounding box, not the turned shape, and the texture is a plain pointer that does not
        // keep it alive.
        rec.rect = bounds;
        rec.clip = c.clip;
        rec.color = col;
        rec.texture = &t;
        c.records.push_back(std::move(rec));
    }
    if (!c.drawing) return;
    if (t.glHandle() == 0) {
        if (!gWarnedTexture) {
            gWarnedTexture = true;
            logging::warn("Gui", "a texture without GL storage was drawn (made before the window?): skipped");
        }
        return;
    }
    vec2 corners[4] = {toScreen({r.x, r.y}), toScreen({r.xMax(), r.y}), toScreen({r.xMax(), r.yMax()}),
                       toScreen({r.x, r.yMax()})};
    // Corners run clockwise from the top left. The top ones take the larger v, so v grows upwards
    // in the texture while y grows downwards on screen.
    vec2 uvs[4] = {{uv.x, uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.y}, {uv.x, uv.y}};
    c.batch.texturedQuad(t.glHandle(), t.options().srgb, corners, uvs, col, c.clip);
}

} // namespace

void Gui::drawTexture(const Rect& r, const Texture& t, vec4 tint) {
    drawQuad(r, t, Rect(0.0f, 0.0f, 1.0f, 1.0f), tint);
}

void Gui::drawTextureUV(const Rect& r, const Texture& t, const Rect& uv, vec4 tint) {
    drawQuad(r, t, uv, tint);
}

// --- Clipboard and records ---
std::string Gui::clipboard() {
    return App::clipboard();
}
void Gui::setClipboard(const std::string& text) {
    App::setClipboard(text);
}

// Turning recording off also empties the list, so no old records or texture pointers remain.
void Gui::setRecording(bool on) {
    ctx().recording = on;
    if (!on) ctx().records.clear();
}

// Refers to the live list, which the next repaint clears while recording is on; copy it to keep it
// longer.
const std::vector<Gui::DrawRecord>& Gui::records() {
    return ctx().records;
}
