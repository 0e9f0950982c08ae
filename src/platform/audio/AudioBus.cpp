/*
 * Each setter clamps and stores its value here, then forwards it to the mixer. If createBus
 * returns a negative index, the object takes index 0, the master, and changes or destroys nothing
 * in the mixer.
 */
#include "platform/audio/AudioBus.h"

#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"

AudioBus::AudioBus(std::string name, int index) : name_(std::move(name)), index_(index) {}

std::shared_ptr<AudioBus> AudioBus::create(std::string name) {
    int index = Audio::mixer().createBus();
    return std::make_shared<AudioBus>(std::move(name), index < 0 ? 0 : index);
}

AudioBus::~AudioBus() {
    if (index_ > 0) Audio::mixer().destroyBus(index_);
}

void AudioBus::setLowPass(float cutoffHz) {
    lowPass_ = cutoffHz > 0.0f ? cutoffHz : 0.0f;
    if (index_ > 0) Audio::mixer().setBusLowPass(index_, lowPass_);
}

void AudioBus::setVolume(float volume) {
    volume_ = volume > 0.0f ? volume : 0.0f;
    if (index_ > 0) Audio::mixer().setBusVolume(index_, volume_);
}
