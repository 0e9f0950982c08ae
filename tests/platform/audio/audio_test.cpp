/*
 * Exercises audio playback through scene objects: sources, a listener and a bus play on a device
 * whose output the tests measure. The fixture installs a null device that moves by hand, so a case
 * plays a source, calls advanceNull and reads the source's state or the rendered samples.
 * Positional cases also run the scene's update and lateUpdate between moving an object and
 * rendering, since that is where the new distance is picked up. The tests outside the fixture
 * install a device that runs in real time, wait on it with a deadline, and clean up themselves.
 */
#include "platform/audio/Audio.h"
#include "platform/audio/AudioBus.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/scene/Scene.h"
#include "senales.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioConfig config;
        config.null = true;
        // Without real time the null device stands still between advanceNull calls, so results do
        // not depend on how fast the machine is.
        config.nullRealTime = false;
        Audio::install(config);
    }
    void TearDown() override {
        // The sources belong to scene objects, so they are destroyed while the device they play on
        // still exists.
        Scene::reset();
        Audio::shutdown();
    }
};

TEST_F(AudioTest, NullDeviceAdvancesSourcesOnlyWhenAsked) {
    ASSERT_TRUE(Audio::nullDevice());
    AudioSource& s = Scene::create("Fuente").add<AudioSource>();
    s.setClip(senales::tone(440.0, 22050, 0.5));
    s.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(s.time(), 0.0f); // no clock of its own
    // Half of the 0.5 s clip; the 0.3 s further down brings the total to 0.55 s, past its end.
    Audio::advanceNull(0.25);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.25f, 0.001f);
    Audio::advanceNull(0.3);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, SourceTakesTheClipLoopFlagAndANewClipStopsIt) {
    AudioSource& s = Scene::create("Fuente").add<AudioSource>();
    s.setClip(senales::tone(440.0, 22050, 0.1, 0.5f, true));
    EXPECT_TRUE(s.loop());
    s.play();
    // Five times the length of the 0.1 s clip, so still playing means that it looped.
    Audio::advanceNull(0.5);
    EXPECT_TRUE(s.isPlaying());
    s.setClip(senales::tone(440.0, 22050, 0.1));
    EXPECT_FALSE(s.loop());
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, PositionalSourceFadesLinearlyBetweenItsDistances) {
    Object& ears = Scene::create("Oidos");
    ears.add<AudioListener>();
    ears.transform().setPosition(vec3(10.0f, 0.0f, 0.0f));
    Object& car = Scene::create("Motor");
    AudioSource& s = car.add<AudioSource>();
    // A constant signal makes the output level a direct reading of the gain: 0.5 times the gain.
    s.setClip(senales::constant(0.5f, 48000, 1.0, true));
    s.setSpatialBlend(1.0f);
    // The gain falls from 1 at 4 to 0 at 70, so at 37 it is (70 - 37) / (70 - 4) = 0.5.
    s.setDistanceRange(4.0f, 70.0f);
    s.play();
    struct Case {
        float distance, gain;
    };
    for (Case c : {Case{2.0f, 1.0f}, Case{4.0f, 1.0f}, Case{37.0f, 0.5f}, Case{70.0f, 0.0f}, Case{90.0f, 0.0f}}) {
        car.transform().setPosition(vec3(10.0f, 0.0f, c.distance)); // straight ahead: no pan
        Scene::update(0.016f);
        Scene::lateUpdate(0.016f);
        EXPECT_NEAR(s.distanceGain(), c.gain, 1e-5f) << c.distance;
        std::vector<float> out;
        Audio::advanceNull(0.02, &out);
        // Output is interleaved stereo, so the last two values are the final left and right
        // samples. Reading the end of the block leaves room for the gain to move on from the
        // previous distance.
        EXPECT_NEAR(out[out.size() - 2], 0.5f * c.gain, 1e-4f) << c.distance;
        EXPECT_NEAR(out.back(), 0.5f * c.gain, 1e-4f) << c.distance;
    }
    // To the listener's right it is louder in the right ear.
    car.transform().setPosition(vec3(20.0f, 0.0f, 0.0f));
    Scene::update(0.016f);
    Scene::lateUpdate(0.016f);
    std::vector<float> out;
    Audio::advanceNull(0.02, &out);
    // At distance 10 the gain is 60 / 66, about 0.91, so an unreduced right channel is near 0.45
    // while panning pulls the left one down.
    EXPECT_GT(out.back(), 0.3f);
    EXPECT_LT(out[out.size() - 2], 0.15f);
}

TEST_F(AudioTest, BusLowPassMufflesItsSources) {
    auto bus = AudioBus::create("Lejos");
    bus->setLowPass(1600.0f);
    ASSERT_GT(bus->index(), 0);
    AudioSource& s = Scene::create("Fuente").add<AudioSource>();
    s.setBus(bus);
    s.setClip(senales::tone(6000.0, 48000, 1.0));
    s.play();
    std::vector<float> out;
    Audio::advanceNull(0.2, &out);
    // The first 2000 frames are skipped so that the filter's start is not measured. Unfiltered, a
    // sine of amplitude 0.5 has an RMS of about 0.35; the limit here is 0.025.
    EXPECT_LT(senales::rms(senales::channel(out, 0, 2000)), 0.05 * 0.5);
}

TEST(AudioDeviceTest, RealTimeNullDeviceKeepsPlayingByItself) {
    AudioConfig config;
    config.null = true;
    Audio::install(config);
    AudioSource& s = Scene::create("Fuente").add<AudioSource>();
    s.setClip(senales::tone(440.0, 22050, 0.1));
    s.play();
    auto start = std::chrono::steady_clock::now();
    // The deadline turns a device that does not advance into a failed check instead of a hang.
    while (s.isPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(s.isPlaying());
    // The clip lasts 100 ms; 10 ms of slack still catches a device that runs through it at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    Scene::reset();
    Audio::shutdown();
}

TEST(AudioDeviceTest, SdlDummyDriverPlaysInRealTime) {
    // The driver CI machines without a sound card fall back to.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bool real = Audio::install();
    // The variable is needed while the device opens; removing it keeps the choice from reaching
    // later tests in this process.
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(real) << "SDL's dummy driver should open";
    EXPECT_EQ(Audio::driver(), "dummy");
    EXPECT_FALSE(Audio::nullDevice());
    // Stepping by hand is refused on a device that has its own clock.
    EXPECT_FALSE(Audio::advanceNull(1.0));
    AudioSource& s = Scene::create("Fuente").add<AudioSource>();
    s.setClip(senales::tone(440.0, 22050, 0.1));
    s.play();
    auto start = std::chrono::steady_clock::now();
    while (s.isPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(s.isPlaying());
    Scene::reset();
    Audio::shutdown();
    EXPECT_EQ(Audio::driver(), "null");
}

} // namespace
