/*
 * Holds one process-wide input state that the feeding functions write and the query functions
 * read. A frame starts with beginFrame, which clears what lasts one frame; the feeders then record
 * a change both as state for polling and as an entry in the ordered event list. Held keys, held
 * buttons and the mouse position carry over until a feeder changes them. Touches enter the event
 * list as pointer events but leave the mouse state alone.
 */
#include "platform/input/Input.h"

#include <algorithm>
#include <array>

namespace Input {
namespace {

constexpr size_t kKeys = static_cast<size_t>(Key::Count);

// Main thread only.
struct State {
    // held lasts from press to release; down and up are edges that live until the next beginFrame.
    std::array<bool, kKeys> held{};
    std::array<bool, kKeys> down{};
    std::array<bool, kKeys> up{};
    bool anyDown = false;
    std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
    vec2 mousePos{0.0f};
    vec2 mouseDelta{0.0f};
    vec2 wheel{0.0f};
    std::vector<Touch> touches;
    std::vector<InputEvent> events;
    std::string text;
    bool locked = false;
    bool visible = true;
    bool mobile = false;
    bool textInput = false;
};

State& st() {
    static State s;
    return s;
}

// A value past the end, or a negative one after the cast, shares the last slot instead of indexing
// outside the array.
size_t idx(Key k) { return std::min(static_cast<size_t>(k), kKeys - 1); }
size_t idx(MouseButton b) { return std::min(static_cast<size_t>(b), size_t{2}); }

Touch* findTouch(int id) {
    for (Touch& t : st().touches)
        if (t.id == id) return &t;
    return nullptr;
}

void pushPointer(InputEventType type, vec2 pos, int touchId, int button = 0) {
    InputEvent e;
    e.type = type;
    e.position = pos;
    e.touchId = touchId;
    e.button = button;
    st().events.push_back(std::move(e));
}

} // namespace

bool key(Key k) { return st().held[idx(k)]; }
bool keyDown(Key k) { return st().down[idx(k)]; }
bool keyUp(Key k) { return st().up[idx(k)]; }
bool anyKeyDown() { return st().anyDown; }
bool mouse(MouseButton b) { return st().mouseHeld[idx(b)]; }
bool mouseDown(MouseButton b) { return st().mouseDown[idx(b)]; }
bool mouseUp(MouseButton b) { return st().mouseUp[idx(b)]; }
vec2 mousePosition() { return st().mousePos; }
vec2 mouseDelta() { return st().mouseDelta; }
vec2 wheel() { return st().wheel; }
const std::vector<Touch>& touches() { return st().touches; }
int touchCount() { return static_cast<int>(st().touches.size()); }
const std::vector<InputEvent>& events() { return st().events; }
const std::string& text() { return st().text; }

void setCursorLocked(bool locked) { st().locked = locked; }
bool cursorLocked() { return st().locked; }
void setCursorVisible(bool visible) { st().visible = visible; }
bool cursorVisible() { return st().visible; }
bool isMobile() { return st().mobile; }
void setMobile(bool mobile) { st().mobile = mobile; }
void setTextInput(bool on) { st().textInput = on; }
bool textInputActive() { return st().textInput; }

// Must run before the frame's events are fed, or their edges would be wiped before they could be
// read.
void beginFrame() {
    State& s = st();
    s.down.fill(false);
    s.up.fill(false);
    s.anyDown = false;
    s.mouseDown.fill(false);
    s.mouseUp.fill(false);
    s.mouseDelta = vec2(0.0f);
    s.wheel = vec2(0.0f);
    s.events.clear();
    s.text.clear();
    // Ended fingers are reported for one frame, then dropped; the rest become stationary until they move.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.delta = vec2(0.0f);
        t.pressed = false;
    }
}

void pressKey(Key k, bool repeat) {
    State& s = st();
    // Auto-repeat queues an event but sets no edge, so holding a key does not make keyDown true
    // again.
    if (!repeat) {
        if (!s.held[idx(k)]) s.down[idx(k)] = true;
        s.held[idx(k)] = true;
        s.anyDown = true;
    }
    InputEvent e;
    e.type = InputEventType::KeyDown;
    e.key = k;
    e.repeat = repeat;
    e.position = s.mousePos;
    s.events.push_back(std::move(e));
}

void releaseKey(Key k) {
    State& s = st();
    // down is left alone, so a press and release within one frame give down and up both true with
    // held false, and a quick tap is still seen.
    if (s.held[idx(k)]) s.up[idx(k)] = true;
    s.held[idx(k)] = false;
    InputEvent e;
    e.type = InputEventType::KeyUp;
    e.key = k;
    e.position = s.mousePos;
    s.events.push_back(std::move(e));
}

void pressMouse(MouseButton b, vec2 pos) {
    State& s = st();
    s.mousePos = pos;
    if (!s.mouseHeld[idx(b)]) s.mouseDown[idx(b)] = true;
    s.mouseHeld[idx(b)] = true;
    pushPointer(InputEventType::MouseDown, pos, -1, static_cast<int>(b));
}

void releaseMouse(MouseButton b, vec2 pos) {
    State& s = st();
    s.mousePos = pos;
    if (s.mouseHeld[idx(b)]) s.mouseUp[idx(b)] = true;
    s.mouseHeld[idx(b)] = false;
    pushPointer(InputEventType::MouseUp, pos, -1, static_cast<int>(b));
}

void moveMouse(vec2 pos, vec2 delta) {
    State& s = st();
    s.mousePos = pos;
    // Summed because several moves can arrive in one frame. The caller supplies the delta, so it
    // need not match the change in position.
    s.mouseDelta += delta;
    pushPointer(InputEventType::MouseMove, pos, -1);
}

void scrollWheel(vec2 clicks) {
    State& s = st();
    s.wheel += clicks;
    InputEvent e;
    e.type = InputEventType::Scroll;
    e.scroll = clicks;
    e.position = s.mousePos;
    s.events.push_back(std::move(e));
}

void typeText(const std::string& utf8) {
    State& s = st();
    s.text += utf8;
    InputEvent e;
    e.type = InputEventType::Text;
    e.text = utf8;
    e.position = s.mousePos;
    s.events.push_back(std::move(e));
}

void touchBegin(int id, vec2 pos) {
    State& s = st();
    // An id still listed, for instance one that ended earlier in this frame, is reused so that it
    // does not appear twice.
    if (Touch* t = findTouch(id)) {
        t->phase = TouchPhase::Began;
        t->position = pos;
        t->delta = vec2(0.0f);
        t->pressed = true;
    } else {
        s.touches.push_back({id, TouchPhase::Began, pos, vec2(0.0f), true});
    }
    pushPointer(InputEventType::MouseDown, pos, id);
}

void touchMove(int id, vec2 pos) {
    Touch* t = findTouch(id);
    if (!t) return;
    // Must come before position is overwritten. Moves from x = 10 to 13 and then to 18 in one
    // frame add 3 and 5, giving 8.
    t->delta += pos - t->position;
    t->position = pos;
    // A finger that began this frame stays Began so the press is not lost.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
    pushPointer(InputEventType::MouseMove, pos, id);
}

void touchEnd(int id, vec2 pos, bool cancelled) {
    Touch* t = findTouch(id);
    if (!t) return;
    t->delta += pos - t->position;
    t->position = pos;
    // Ended wins the phase, but `pressed` keeps the press of a finger that began this same frame.
    t->phase = cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
    // A cancelled touch also queues MouseUp, so whatever reacted to its MouseDown sees the pointer
    // lifted.
    pushPointer(InputEventType::MouseUp, pos, id);
}

// Held keys vanish without an up edge or a KeyUp event, and the cursor, mobile and text-input
// flags return to their defaults.
void reset() { st() = State{}; }

} // namespace Input
