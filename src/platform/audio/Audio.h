// The audio device behind the one Mixer: SDL2 output (float, stereo, 48 kHz or the device's own rate), or
// the null device in headless runs, when asked for, or when no device opens (machines without a sound card).
// The null device mixes in real time on its own thread, or only when advanceNull() is called, so tests
// decide exactly how far voices have played.
#pragma once

#include <string>
#include <vector>

class Mixer;

struct AudioConfig {
    bool null = false;        // the null device even when a sound card is there
    bool nullRealTime = true; // the null device advances by itself; false: only through advanceNull()
    int sampleRate = 48000;   // asked of the device, which may answer with its own
    int bufferFrames = 512;   // device block asked for (about 11 ms at 48 kHz)
};

namespace Audio {

// Opens the output (the null device in headless mode) and starts mixing. True when a real device plays,
// false on the null device. Calling it again first closes the current device.
bool install(const AudioConfig& config = {});
// Stops the device and any recording. Sources stay valid; their commands wait for the next install.
void shutdown();
bool installed();
bool nullDevice();
int sampleRate();
const std::string& driver(); // SDL's driver name, or "null"

// The mixer every source plays through. Before install() its first use installs the null device.
Mixer& mixer();

// Mixes `seconds` of the null device on the calling thread (appending the stereo output when asked).
// False, doing nothing, on a real device.
bool advanceNull(double seconds, std::vector<float>* output = nullptr);

void setMasterVolume(float volume);

} // namespace Audio
