// A microphone that plays a sound file into its recordings: a null microphone whose signal is a decoded WAV
// or OGG file, for headless runs and tests that need a known voice at the input (a file stands in for the
// person talking). It records as the null device plays, at whatever rate is asked within its range.
#pragma once

#include "platform/audio/Microphone.h"

#include <string>

namespace Microphone {

// Adds (or replaces) the null microphone `name` fed by the file at `path`, mixed down to mono and resampled
// by linear interpolation to the recording's rate. After its end the file starts again when `loop`, else the
// microphone records silence. False, adding nothing, with a warning when the file does not decode.
bool addFileDevice(const std::string& name, const std::string& path, RateRange range = {}, bool loop = true);

} // namespace Microphone
