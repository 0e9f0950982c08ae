// A group of sources mixed together before the master: a volume and an optional low-pass filter (for
// sounds heard through walls or from far away). Sources hold the bus they play into, so it lives as long as
// any of them uses it.
#pragma once

#include <memory>
#include <string>

class AudioBus {
public:
    static std::shared_ptr<AudioBus> create(std::string name);
    ~AudioBus();
    AudioBus(const AudioBus&) = delete;
    AudioBus& operator=(const AudioBus&) = delete;

    const std::string& name() const { return name_; }
    int index() const { return index_; } // the mixer's bus; 0 (the master) when none was free
    void setLowPass(float cutoffHz);     // 0 turns the filter off
    float lowPass() const { return lowPass_; }
    void setVolume(float volume);
    float volume() const { return volume_; }

    AudioBus(std::string name, int index);

private:
    std::string name_;
    int index_ = 0;
    float lowPass_ = 0.0f; // Hz, 0 = off
    float volume_ = 1.0f;
};
