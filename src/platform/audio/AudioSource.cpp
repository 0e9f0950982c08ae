/*
 * Drives one mixer voice from a scene component. The constructor creates the voice, and the
 * setters keep a sanitized copy of each setting. Volume and pan reach the mixer through
 * sendLevels, which combines them with the distance gain and side pan that updateSpatial works
 * out; the other playback settings are forwarded directly. lateUpdate repeats that pair of steps
 * so a positional source follows movement.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/Audio.h"
#include "platform/audio/AudioBus.h"
#include "platform/audio/AudioListener.h"
#include "platform/scene/Transform.h"

#include <algorithm>
#include <cmath>

AudioSource::AudioSource() : voice_(Audio::mixer().createVoice()) {}

AudioSource::~AudioSource() {
    release();
}

void AudioSource::onDestroy() {
    release();
}

void AudioSource::release() {
    // Both onDestroy and the destructor come here; resetting the id makes the second call do
    // nothing.
    if (!voice_) return;
    Audio::mixer().destroyVoice(voice_);
    voice_ = {};
}

void AudioSource::setClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    clip_ = std::move(clip);
    Audio::mixer().setClip(voice_, clip_);
    // This overrides an earlier setLoop, so a caller who wants a different flag must set it after
    // the clip.
    setLoop(clip_ ? clip_->loop() : false);
}

void AudioSource::play() {
    // Levels are refreshed before the voice starts, so it does not begin with those of an earlier
    // position.
    updateSpatial();
    sendLevels();
    Audio::mixer().play(voice_);
}

void AudioSource::stop() {
    Audio::mixer().stop(voice_);
}
bool AudioSource::isPlaying() const {
    return Audio::mixer().isPlaying(voice_);
}
float AudioSource::time() const {
    return static_cast<float>(Audio::mixer().time(voice_));
}

void AudioSource::setVolume(float volume) {
    volume_ = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
    sendLevels();
}

void AudioSource::setPitch(float pitch) {
    float p = std::isfinite(pitch) ? std::clamp(pitch, 0.0f, Mixer::kMaxPitch) : 1.0f;
    if (p == pitch_) return;
    pitch_ = p;
    Audio::mixer().setPitch(voice_, pitch_);
}

void AudioSource::setLoop(bool loop) {
    loop_ = loop;
    Audio::mixer().setLoop(voice_, loop_);
}

void AudioSource::setPan(float pan) {
    pan_ = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    sendLevels();
}

void AudioSource::setBus(std::shared_ptr<AudioBus> bus) {
    bus_ = std::move(bus);
    Audio::mixer().setBus(voice_, bus_ ? bus_->index() : 0);
}

void AudioSource::setSpatialBlend(float blend) {
    // Only stored here; the next lateUpdate or play works it into the levels.
    spatialBlend_ = std::isfinite(blend) ? std::clamp(blend, 0.0f, 1.0f) : 0.0f;
}

void AudioSource::setDistanceRange(float minDistance, float maxDistance) {
    minDistance_ = std::max(0.0f, minDistance);
    // The gap keeps the divisor of the fade above zero when both distances are equal: 5 and 5
    // become 5 and 5.001.
    maxDistance_ = std::max(minDistance_ + 0.001f, maxDistance);
}

void AudioSource::lateUpdate(float) {
    // A two-dimensional source has nothing to follow. Gain or pan left over from positional play
    // lets one more pass through, which resets them.
    if (spatialBlend_ <= 0.0f && distanceGain_ == 1.0f && spatialPan_ == 0.0f) return;
    updateSpatial();
    sendLevels();
}

void AudioSource::updateSpatial() {
    if (spatialBlend_ <= 0.0f) {
        distanceGain_ = 1.0f;
        spatialPan_ = 0.0f;
        return;
    }
    vec3 ear(0.0f);
    vec3 right = math::kRight;
    if (AudioListener* l = AudioListener::current()) {
        ear = l->transform().position();
        right = l->transform().right();
    }
    vec3 offset = transform().position() - ear;
    float d = glm::length(offset);
    float att = d <= minDistance_   ? 1.0f
                : d >= maxDistance_ ? 0.0f
                                    : (maxDistance_ - d) / (maxDistance_ - minDistance_);
    // With the default range of 1 to 500, a distance of 250.5 gives att 0.5; at blend 0.5 the gain
    // is 0.5 + 0.25 = 0.75.
    distanceGain_ = 1.0f - spatialBlend_ + spatialBlend_ * att;
    // Keep some of the sound in the far ear: a fully hard pan sounds like a broken headphone.
    float side = d > 1e-4f ? glm::dot(offset / d, right) * 0.8f : 0.0f;
    spatialPan_ = spatialBlend_ * side;
}

void AudioSource::sendLevels() {
    float v = volume_ * distanceGain_;
    // The set pan fades out as the blend rises. Pan 1 at blend 0.25 with the source fully to the
    // right gives 0.75 + 0.2 = 0.95.
    float p = std::clamp(pan_ * (1.0f - spatialBlend_) + spatialPan_, -1.0f, 1.0f);
    // The comparison is with the last value sent, so slow drift still gets through once it adds
    // up. The starting values lie outside the valid ranges, which forces the first message.
    if (std::fabs(v - sentVolume_) > 1e-6f) {
        sentVolume_ = v;
        Audio::mixer().setVolume(voice_, v);
    }
    if (std::fabs(p - sentPan_) > 1e-6f) {
        sentPan_ = p;
        Audio::mixer().setPan(voice_, p);
    }
}
