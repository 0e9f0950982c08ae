/*
 * Holds the window, the GL context and the loop state in one process-wide State, which init()
 * fills and shutdown() takes apart. run() calls frame() until quit() has set a flag, and each
 * frame passes from input through the scene and the hooks to the buffer swap and the pacing sleep.
 * A null window or context marks headless running: the functions test those pointers and skip SDL
 * or GL, while the scene and the hooks run as usual. Input events are turned into engine keys,
 * buttons and drawable-pixel positions before they reach Input.
 */
#include "platform/app/App.h"

#include "platform/input/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"
#include "platform/store/Files.h"
#include "platform/util/Image.h"
#include "platform/util/Log.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <thread>

// Sections: state, key mapping, event pump, frame loop, window control, capture.

namespace App {
namespace {

// --- State ---
struct State {
    // A copy that stays live after init(): setVsync(), setFullscreen() and setTargetFrameRate()
    // write to it, so config() reports the current settings and not just the starting ones.
    AppConfig config;
    Hooks hooks;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gles = false;
    bool quit = false;
    // Changed by quit() only for a nonzero code, so a recorded failure survives a later quit(0)
    // from a window close.
    int exitCode = 0;
    int width = 0, height = 0; // drawable pixels
    float dpiScale = 1.0f;
    uint64_t frames = 0;
    // What SDL was last told about the mouse lock and text input. pumpEvents() compares these with
    // Input's wishes and calls SDL only on a change.
    bool appliedLock = false;
    bool appliedText = false;
    std::chrono::steady_clock::time_point last;
    // Deadline of the next frame. It moves on by whole periods and not from the time of waking, so
    // small oversleeps do not add up.
    std::chrono::steady_clock::time_point nextFrame;
    std::string headlessClipboard;
};

// Built on first use, so hooks() can be filled before init() has run.
State& st() {
    static State s;
    return s;
}

// --- Key mapping ---
Key mapKey(SDL_Scancode sc) {
    // Scancodes name physical key positions, so a binding stays in place on other keyboard
    // layouts. The three ranges need the matching Key values to be consecutive and in the same
    // order: SDL_SCANCODE_C is A + 2 and gives Key::A + 2.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
    switch (sc) {
    // SDL numbers the digit keys 1 to 9 and then 0, so 0 falls outside the range above and needs
    // its own case.
    case SDL_SCANCODE_0: return Key::Num0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_AC_BACK: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_GRAVE: return Key::Backquote;
    // Key::None marks a key the engine does not know; pumpEvents() drops it instead of passing it
    // to Input.
    default: return Key::None;
    }
}

MouseButton mapButton(uint8_t b) {
    return b == SDL_BUTTON_RIGHT ? MouseButton::Right : b == SDL_BUTTON_MIDDLE ? MouseButton::Middle : MouseButton::Left;
}

// Needs a live window. On a high-DPI screen a window 1280 points wide may have 2560 pixels, which
// gives a scale of 2. A window of zero width gives 1 and avoids the division.
void updateDrawableSize() {
    State& s = st();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(s.window, &ww, &wh);
    SDL_GL_GetDrawableSize(s.window, &s.width, &s.height);
    s.dpiScale = ww > 0 ? static_cast<float>(s.width) / static_cast<float>(ww) : 1.0f;
}

// --- Event pump ---
void pumpEvents() {
    State& s = st();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        // quit() only sets the flag, so the rest of the queue and the current frame still run.
        case SDL_QUIT: quit(0); break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (s.hooks.enteredBackground) s.hooks.enteredBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (s.hooks.enteredForeground) s.hooks.enteredForeground();
            break;
        case SDL_WINDOWEVENT:
            // SDL sends this for resizes by the user and by the program alike. The stored size is
            // refreshed first, so a hook that calls width() or dpiScale() sees the new values.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                updateDrawableSize();
                if (s.hooks.resized) s.hooks.resized(s.width, s.height);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (s.hooks.focusLost) s.hooks.focusLost();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                if (s.hooks.focusGained) s.hooks.focusGained();
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit(0);
            }
            break;
        case SDL_KEYDOWN: {
            Key k = mapKey(e.key.keysym.scancode);
            // Held keys arrive again as repeats; the second argument lets Input tell those from a
            // first press.
            if (k != Key::None) Input::pressKey(k, e.key.repeat != 0);
            break;
        }
        case SDL_KEYUP: {
            Key k = mapKey(e.key.keysym.scancode);
            if (k != Key::None) Input::releaseKey(k);
            break;
        }
        case SDL_TEXTINPUT: Input::typeText(e.text.text); break;
        case SDL_MOUSEMOTION:
            // A mouse event made from a touch is dropped here, because the same touch also arrives
            // through the finger cases.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            // SDL gives the mouse in window points. Both the position and the relative motion are
            // scaled to drawable pixels: at scale 2, point (100, 50) becomes pixel (200, 100).
            Input::moveMouse(vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * s.dpiScale,
                             vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)) * s.dpiScale);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The mouse's back side button is the back key, as Escape and Android's back are: menus go
            // back and play pauses with it, so a mouse alone reaches the pause while the cursor is captured.
            if (e.button.button == SDL_BUTTON_X1) {
                if (e.type == SDL_MOUSEBUTTONDOWN) Input::pressKey(Key::Escape);
                else Input::releaseKey(Key::Escape);
                break;
            }
            vec2 p = vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * s.dpiScale;
            if (e.type == SDL_MOUSEBUTTONDOWN) Input::pressMouse(mapButton(e.button.button), p);
            else Input::releaseMouse(mapButton(e.button.button), p);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // With reversed ("natural") scrolling SDL flags the values as flipped; multiplying by
            // -1 brings them back to the usual sign.
            float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            Input::scrollWheel(vec2(e.wheel.preciseX, e.wheel.preciseY) * dir);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window, so they are multiplied by the drawable
            // size and need no dpiScale: 0.5 on a width of 1280 is pixel 640.
            vec2 p(e.tfinger.x * static_cast<float>(s.width), e.tfinger.y * static_cast<float>(s.height));
            // SDL's finger ids are 64-bit. The mask keeps the low 31 bits, so the int is never
            // negative.
            int id = static_cast<int>(e.tfinger.fingerId & 0x7FFFFFFF);
            if (e.type == SDL_FINGERDOWN) Input::touchBegin(id, p);
            else if (e.type == SDL_FINGERMOTION) Input::touchMove(id, p);
            else Input::touchEnd(id, p);
            break;
        }
        default: break;
        }
    }

    // Apply the cursor and text-input requests the game made last frame.
    if (Input::cursorLocked() != s.appliedLock) {
        s.appliedLock = Input::cursorLocked();
        SDL_SetRelativeMouseMode(s.appliedLock ? SDL_TRUE : SDL_FALSE);
    }
    // Comes after the lock update because it reads appliedLock: a locked mouse hides the cursor
    // even when the game asks for it to be visible.
    SDL_ShowCursor(Input::cursorVisible() && !s.appliedLock ? SDL_ENABLE : SDL_DISABLE);
    if (Input::textInputActive() != s.appliedText) {
        s.appliedText = Input::textInputActive();
        if (s.appliedText) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

} // namespace

// --- Frame loop ---
bool init(const AppConfig& config) {
    State& s = st();
    // Stored before anything else, since setVsync() below writes into this same copy.
    s.config = config;
    files::setAppName(config.appName);
    if (!config.dataDir.empty()) files::setDataDirectory(config.dataDir);
    Time::reset();
    // The first frame measures its time step from here, so loading done between init() and the
    // first frame() counts towards that step.
    s.last = std::chrono::steady_clock::now();
    s.nextFrame = s.last;

    // Headless returns before any SDL call, leaving window and context null. The configured size
    // then stands for the drawable size, with dpiScale at its default of 1.
    if (config.headless) {
        s.width = config.width;
        s.height = config.height;
        return true;
    }

    // Stops SDL from making touches out of mouse events and mouse events out of touches. The
    // finger cases in pumpEvents() have no check of their own for touches that came from the
    // mouse.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logging::error("App", std::string("SDL could not start video: ") + SDL_GetError());
        return false;
    }
#ifdef TARVOK_GLES
    s.gles = true;
#else
    s.gles = config.gles;
#endif
    // These attributes have to be set before SDL_CreateWindow(), which chooses the window's pixel
    // format from them. The context asked for is ES 3.0 or desktop core 3.3.
    if (s.gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // This mode keeps the desktop's resolution, so the real size can differ from config.width and
    // height; updateDrawableSize() reads it back below.
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, flags);
    if (!s.window) {
        logging::error("App", std::string("no window: ") + SDL_GetError());
        SDL_Quit();
        return false;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        // The error text is read before the clean-up, whose own SDL calls could replace it.
        // Clearing window afterwards keeps shutdown() from destroying it a second time.
        logging::error("App", std::string("no OpenGL context: ") + SDL_GetError());
        SDL_DestroyWindow(s.window);
        s.window = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_GL_MakeCurrent(s.window, s.context);
    // Needs the context to be stored and current: without a stored context setVsync() only records
    // the setting.
    setVsync(config.vsync);
    updateDrawableSize();
    logging::info("App", std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

void frame() {
    State& s = st();
    // Opens the new input frame before the pump, so the events read below count towards this
    // frame.
    Input::beginFrame();
    if (s.window) pumpEvents();

    // Clocks: a fixed 1/60 s in fixed-step mode, else the real time since the last frame.
    auto now = std::chrono::steady_clock::now();
    float real = std::chrono::duration<float>(now - s.last).count();
    s.last = now;
    Time::advance(s.config.fixedStep ? 1.0f / 60.0f : real);
    // Taken back from Time and not from the measured value, so the scene and physics use the same
    // step that Time reports.
    float dt = Time::dt();

    Scene::update(dt);
    if (s.hooks.physicsStep) s.hooks.physicsStep(dt);
    Scene::lateUpdate(dt);

    if (s.context) {
        // An earlier pass may have left another framebuffer or viewport set, so the window's own
        // are restored before the hooks draw. With a render hook, clearing is left to the hook.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, s.width, s.height);
        if (!s.hooks.render) {
            glClearColor(0.05f, 0.06f, 0.08f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }
    if (s.hooks.render) s.hooks.render();
    if (s.hooks.gui) s.hooks.gui();

    // Waits until drawing and the GUI are done, so neither works on a scene that lost objects
    // halfway through the frame.
    Scene::flushDestroys();
    if (s.hooks.frameEnd) s.hooks.frameEnd();
    s.frames++;

    // frames has already been counted up, so a limit of 3 makes the third frame the last. Zero or
    // a negative limit never ends the run.
    bool last = s.config.frames > 0 && s.frames >= static_cast<uint64_t>(s.config.frames);
    if (last) {
        // The capture has to come before the swap, because the back buffer's contents are
        // undefined after it. A failed capture turns the exit code into 1.
        if (!s.config.capturePath.empty() && !capture(s.config.capturePath)) s.exitCode = 1;
        quit(s.exitCode);
    }
    if (s.window) SDL_GL_SwapWindow(s.window);

    // Pace to the target frame rate unless stepping as fast as possible.
    if (!s.config.fixedStep && s.config.targetFps > 0) {
        auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / s.config.targetFps));
        // At 60 fps the period is about 16.7 ms. A frame that is late by up to four periods, about
        // 67 ms, skips the sleep and the next ones catch up; beyond that the deadline restarts
        // from now.
        s.nextFrame += period;
        auto t = std::chrono::steady_clock::now();
        if (s.nextFrame > t) std::this_thread::sleep_until(s.nextFrame);
        else if (t - s.nextFrame > period * 4) s.nextFrame = t; // fell far behind: do not try to catch up
    }
}

int run() {
    State& s = st();
    while (!s.quit) frame();
    return s.exitCode;
}

void quit(int exitCode) {
    st().quit = true;
    if (exitCode != 0) st().exitCode = exitCode;
}

bool quitting() { return st().quit; }

void shutdown() {
    State& s = st();
    // The hook and the scene are torn down first, while the context still exists for GL objects
    // they may have to release.
    if (s.hooks.shutdown) s.hooks.shutdown();
    Scene::reset();
    bool hadWindow = s.window != nullptr;
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    if (hadWindow) SDL_Quit();
    s.context = nullptr;
    s.window = nullptr;
    s.hooks = Hooks{};
    s.quit = false;
    s.frames = 0;
}

// --- Window control ---
Hooks& hooks() { return st().hooks; }
const AppConfig& config() { return st().config; }
bool headless() { return st().config.headless; }
bool hasGL() { return st().context != nullptr; }
bool isGLES() { return st().gles; }
int width() { return st().width; }
int height() { return st().height; }
float dpiScale() { return st().dpiScale; }
void setTargetFrameRate(int fps) { st().config.targetFps = fps; }
int targetFrameRate() { return st().config.targetFps; }

void setVsync(bool on) {
    st().config.vsync = on;
    if (!st().context) return;
    // Adaptive vsync first, then plain vsync.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void setFullscreen(bool on) {
    State& s = st();
    // Recorded even without a window, so fullscreen() returns what was asked for.
    s.config.fullscreen = on;
    if (s.window) SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool fullscreen() { return st().config.fullscreen; }

void setKeepScreenAwake(bool on) {
    if (!st().window) return;
    if (on) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

// --- Capture ---
bool capture(const std::string& path) {
    State& s = st();
    if (!s.context) {
        logging::warn("App", "no picture to capture without a window: " + path);
        return false;
    }
    image::Pixels p;
    p.width = s.width;
    p.height = s.height;
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Asks for tightly packed rows, which the buffer size and the row arithmetic below rely on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // GL rows start at the bottom; PNG rows at the top.
    size_t row = static_cast<size_t>(p.width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places, and row 2 stays.
    for (int y = 0; y < p.height / 2; y++) {
        uint8_t* a = p.rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = p.rgba.data() + static_cast<size_t>(p.height - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    // Blending can leave any alpha in the back buffer; forcing 255 keeps the PNG from having
    // see-through parts.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    bool ok = image::writePng(path, p);
    if (ok) logging::info("App", "captured " + path);
    return ok;
}

std::string clipboard() {
    // Without a window the text stays inside the process, so copy and paste work headless and
    // leave the system clipboard alone.
    if (!st().window) return st().headlessClipboard;
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    // SDL hands over ownership of the text, so it is freed once copied; SDL_free() accepts null.
    SDL_free(t);
    return out;
}

void setClipboard(const std::string& text) {
    if (!st().window) {
        st().headlessClipboard = text;
        return;
    }
    SDL_SetClipboardText(text.c_str());
}

} // namespace App

// Declared with the input module; defined here, beside the one table that maps SDL's keys to ours.
Key Input::keyFromName(const std::string& name) {
    // A name SDL does not know gives the unknown scancode, which mapKey() turns into Key::None.
    return App::mapKey(SDL_GetScancodeFromName(name.c_str()));
}
