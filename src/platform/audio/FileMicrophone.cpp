/*
 * Decodes a sound file once into a clip and registers a null microphone whose signal function
 * turns a time in seconds into an interpolated sample. The function shares ownership of the clip,
 * so the samples live as long as it does.
 */
#include "platform/audio/FileMicrophone.h"

#include "platform/audio/AudioClip.h"
#include "platform/util/Log.h"

#include <cmath>
#include <memory>

namespace Microphone {

bool addFileDevice(const std::string& name, const std::string& path, RateRange range, bool loop) {
    std::shared_ptr<AudioClip> clip = AudioClip::loadFile(path);
    if (!clip || clip->length() == 0) {
        logging::warn("Audio", "microphone \"" + name + "\": \"" + path + "\" has no sound to play");
        return false;
    }
    // The clip never changes, so the capture side may read it from any thread.
    addNullDevice(name, range, [clip, loop](double t) {
        std::span<const float> s = clip->samples();
        double length = static_cast<double>(s.size());
        double pos = t * clip->sampleRate();
        if (loop) pos = std::fmod(pos, length);
        if (pos < 0.0 || pos >= length) return 0.0f;
        size_t i = static_cast<size_t>(pos);
        float f = static_cast<float>(pos - static_cast<double>(i));
        // When looping, the last sample blends into the first, so the seam has no jump. At 1000
        // Hz, t = 0.0025 gives position 2.5, halfway between samples 2 and 3.
        float next = i + 1 < s.size() ? s[i + 1] : (loop ? s[0] : 0.0f);
        return s[i] + (next - s[i]) * f;
    });
    return true;
}

} // namespace Microphone
