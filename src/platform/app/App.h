// The application: SDL2 window and OpenGL context (or none when headless), the event pump and the frame
// loop in the engine's order: input, update, physics, late update, render, GUI, deferred destroys.
#pragma once

#include <functional>
#include <string>

struct AppConfig {
    std::string title = "App";
    std::string appName = "app";  // data directory name under $XDG_DATA_HOME
    int width = 1280;             // window size in screen points
    int height = 720;
    bool fullscreen = false;
    bool headless = false;        // no window, no GL, no audio device; the same game code runs
    int frames = 0;               // stop after this many frames; 0 runs until quit
    std::string capturePath;      // write the last frame to this PNG
    bool fixedStep = false;       // every frame advances the clocks by exactly 1/60 s and never sleeps
    std::string dataDir;          // overrides the user data directory
    int targetFps = 60;
    bool vsync = true;
    bool gles = false; // ask for an OpenGL ES 3.0 context (always on in TARVOK_GLES builds)
};

namespace App {

// Step hooks set by the engine modules and the game; unset hooks are skipped.
struct Hooks {
    std::function<void(float dt)> physicsStep; // after update, before late update
    std::function<void()> render;              // draws every camera into the back buffer
    std::function<void()> gui;                 // the GUI's event passes and repaint
    std::function<void()> frameEnd;            // after deferred destroys
    std::function<void(int w, int h)> resized; // drawable size in pixels
    std::function<void()> focusLost;
    std::function<void()> focusGained;
    std::function<void()> enteredBackground;
    std::function<void()> enteredForeground;
    std::function<void()> shutdown; // before the window and context go away
};

bool init(const AppConfig& config); // false with a logged reason when no window or context could be made
int run();                          // runs frames until quit; returns the exit code
void frame();                       // runs exactly one frame (headless drivers and tests)
void quit(int exitCode = 0);
bool quitting();
void shutdown();

Hooks& hooks();
const AppConfig& config();
bool headless();
bool hasGL();
bool isGLES(); // the context is OpenGL ES 3.0: shaders compile as GLSL ES 3.00
int width();  // drawable pixels
int height();
float dpiScale(); // drawable pixels per window point
void setTargetFrameRate(int fps);
int targetFrameRate();
void setVsync(bool on);
void setFullscreen(bool on);
bool fullscreen();
void setKeepScreenAwake(bool on);
// Reads the back buffer of the current frame and writes it as PNG; false without GL.
bool capture(const std::string& path);

std::string clipboard();
void setClipboard(const std::string& text);

} // namespace App
