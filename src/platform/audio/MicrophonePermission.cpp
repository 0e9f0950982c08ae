#include "platform/audio/MicrophonePermission.h"

#if defined(__ANDROID__)
#include "platform/util/Log.h"

#include <SDL.h>
#include <SDL_system.h>

#include <atomic>
#include <thread>
#endif

namespace Microphone {

#if defined(__ANDROID__)

namespace {
std::atomic<bool> granted{false}; // written by the request thread, read by the main thread
std::atomic<bool> asking{false};  // a request is waiting for the user
} // namespace

bool permitted() {
    return granted.load();
}

void requestPermission() {
    if (asking.exchange(true)) return;
    // SDL's request waits for the user's answer, so it runs away from the frame loop.
    std::thread([] {
        bool ok = SDL_AndroidRequestPermission("android.permission.RECORD_AUDIO") == SDL_TRUE;
        granted.store(ok);
        if (!ok) logging::warn("Audio", "record-audio permission refused");
        asking.store(false);
    }).detach();
}

#else

bool permitted() {
    return true;
}

void requestPermission() {}

#endif

} // namespace Microphone
