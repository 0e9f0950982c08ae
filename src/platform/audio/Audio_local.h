// What the device and the microphones share inside the audio module.
#pragma once

namespace audio_local {

bool sdlAudioReady();  // SDL's audio subsystem is up (capture devices can open)
bool nullActive();     // the null device is the output
double nullSeconds();  // seconds the null device has mixed so far; drives the null microphones
void stopRecordings(); // closes every capture device (shutdown)

} // namespace audio_local
