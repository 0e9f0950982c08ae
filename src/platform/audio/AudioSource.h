// A voice on a scene object: plays a clip or a stream with volume, pitch (playback rate), loop and pan into
// a bus. Sources are two-dimensional unless spatialBlend is raised; then their distance from the
// AudioListener fades them linearly from minDistance (full) to maxDistance (silent), and the side they are
// on pans them.
#pragma once

#include "platform/audio/Mixer.h"
#include "platform/scene/Component.h"

#include <memory>

class AudioBus;

class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    // A different clip stops the source, and the source takes the clip's loop flag.
    void setClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void play(); // from the start, cutting what was playing
    void stop();
    bool isPlaying() const;
    float time() const; // seconds into the clip

    float volume() const { return volume_; }
    void setVolume(float volume); // 0 and up; 1 plays the clip as it is
    float pitch() const { return pitch_; }
    void setPitch(float pitch);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    float pan() const { return pan_; }
    void setPan(float pan); // -1 left .. 1 right, for the two-dimensional part
    const std::shared_ptr<AudioBus>& bus() const { return bus_; }
    void setBus(std::shared_ptr<AudioBus> bus); // null plays into the master

    float spatialBlend() const { return spatialBlend_; }
    void setSpatialBlend(float blend); // 0 two-dimensional .. 1 fully positional
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }
    void setDistanceRange(float minDistance, float maxDistance);
    // The distance gain applied with the last update (1 when two-dimensional).
    float distanceGain() const { return distanceGain_; }

    VoiceId voice() const { return voice_; }

protected:
    void lateUpdate(float dt) override;
    void onDestroy() override;

private:
    void updateSpatial();
    void sendLevels();
    void release();

    VoiceId voice_;
    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<AudioBus> bus_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    float pan_ = 0.0f;
    float spatialBlend_ = 0.0f;
    float minDistance_ = 1.0f;   // metres
    float maxDistance_ = 500.0f; // metres
    float distanceGain_ = 1.0f;
    float spatialPan_ = 0.0f;
    float sentVolume_ = -1.0f; // what the mixer was last told; -1 before the first message
    float sentPan_ = -2.0f;
};
