// This frame's input: keys, mouse, wheel, touches, text and the ordered list of events the GUI replays.
// Positions are pixels with the origin at the top-left corner and y growing downward.
#pragma once

#include "platform/scene/Math.h"

#include <string>
#include <vector>

enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
    Left, Right, Up, Down,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equals, Comma, Period, Slash, Backquote,
    Count
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int id = 0;          // stable for the life of the finger
    TouchPhase phase = TouchPhase::Began;
    vec2 position{0.0f}; // pixels, top-left origin
    vec2 delta{0.0f};    // movement since the previous frame
    bool pressed = false; // touched down this frame; still true when it also lifted within the frame
};

enum class InputEventType { MouseDown, MouseUp, MouseMove, KeyDown, KeyUp, Text, Scroll };

// One event of the frame, in arrival order, for the immediate-mode GUI's per-event passes. Touches are
// delivered as mouse events with button Left and `touchId` set.
struct InputEvent {
    InputEventType type = InputEventType::MouseMove;
    Key key = Key::None;
    int button = 0;
    vec2 position{0.0f};
    vec2 scroll{0.0f};
    std::string text; // UTF-8, for Text
    int touchId = -1; // -1 for the mouse
    bool repeat = false;
};

namespace Input {

bool key(Key k);     // held
bool keyDown(Key k); // went down this frame
bool keyUp(Key k);   // went up this frame
bool anyKeyDown();
bool mouse(MouseButton b);
bool mouseDown(MouseButton b);
bool mouseUp(MouseButton b);
inline bool mouse(int b) { return mouse(static_cast<MouseButton>(b)); }
inline bool mouseDown(int b) { return mouseDown(static_cast<MouseButton>(b)); }
inline bool mouseUp(int b) { return mouseUp(static_cast<MouseButton>(b)); }
vec2 mousePosition();
vec2 mouseDelta(); // pixels this frame (relative motion while the cursor is locked)
vec2 wheel();      // wheel clicks this frame, y positive away from the user
const std::vector<Touch>& touches();
int touchCount();
const std::vector<InputEvent>& events();
const std::string& text(); // text typed this frame

void setCursorLocked(bool locked);
bool cursorLocked();
void setCursorVisible(bool visible);
bool cursorVisible();
// Phones and tablets; on desktop, false unless forced (tests, --tactil).
bool isMobile();
void setMobile(bool mobile);
// Asks the platform for the on-screen keyboard (mobile) and text events.
void setTextInput(bool on);
bool textInputActive();

// The key of an SDL key name ("w", "space", "left shift", case ignored); Key::None for a name SDL does not know
// or a key this module does not track.
Key keyFromName(const std::string& name);

// --- Feeding (the app's event pump, headless drivers and tests) ---
void beginFrame(); // clears the per-frame edges, deltas and events
void pressKey(Key k, bool repeat = false);
void releaseKey(Key k);
void pressMouse(MouseButton b, vec2 pos);
void releaseMouse(MouseButton b, vec2 pos);
void moveMouse(vec2 pos, vec2 delta);
void scrollWheel(vec2 clicks);
void typeText(const std::string& utf8);
void touchBegin(int id, vec2 pos);
void touchMove(int id, vec2 pos);
void touchEnd(int id, vec2 pos, bool cancelled = false);
void reset();

} // namespace Input
