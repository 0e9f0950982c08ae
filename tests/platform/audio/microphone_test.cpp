/*
 * Checks recording from a null microphone whose signal is the time itself, so a recorded value
 * tells when it was captured. Recording advances with Audio::advanceNull, which is why the fixture
 * installs the stepped audio device first and removes the microphone before shutting audio down.
 * The cases follow the write position round the looping buffer and check which start requests are
 * refused.
 */
#include "platform/audio/Audio.h"
#include "platform/audio/Microphone.h"
#include "platform/util/Log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MicrophoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioConfig config;
        config.null = true;
        config.nullRealTime = false;
        Audio::install(config);
        Microphone::addNullDevice("Micro", {8000, 11025}, [](double t) { return static_cast<float>(t); });
    }
    void TearDown() override {
        Microphone::clearNullDevices();
        Audio::shutdown();
    }
};

TEST_F(MicrophoneTest, RecordingLoopsRoundItsBufferAsTheDevicePlays) {
    EXPECT_EQ(Microphone::devices().front(), "Micro");
    auto range = Microphone::rateRange("Micro");
    EXPECT_EQ(range.min, 8000);
    EXPECT_EQ(range.max, 11025);
    // An empty name picks the one device there is. Two seconds at 11025 Hz give the 22050 samples
    // checked below.
    auto rec = Microphone::start("", 2, 11025);
    ASSERT_TRUE(rec);
    EXPECT_TRUE(Microphone::isRecording("Micro"));
    EXPECT_EQ(rec->length(), 22050);
    EXPECT_EQ(Microphone::position("Micro"), 0);

    Audio::advanceNull(0.5);
    // 0.5 * 11025 = 5512.5, and only whole samples count. The read from 5509 therefore takes the
    // three newest ones.
    EXPECT_EQ(rec->position(), 5512);
    float s[3] = {};
    rec->read(5509, s);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(s[i], (5509 + i) / 11025.0, 1e-6) << i;

    // Past the end of the loop the write position wraps and the newest samples sit before it.
    Audio::advanceNull(2.0);
    int pos = rec->position();
    // 2.5 s make 27562 whole samples; one full turn of 22050 brings the position back to 5512.
    EXPECT_EQ(pos, (5512 + 22050) % 22050);
    rec->read(pos - 2, std::span<float>(s, 2));
    EXPECT_NEAR(s[1], (2.5 * 11025 - 1) / 11025.0, 2e-4);
    rec->read(-1, std::span<float>(s, 2)); // wraps from the end of the loop to its start
    // Index -1 is the loop's last sample, number 22049 of the first pass, captured just before 2
    // s. The samples after it already belong to the second pass.
    EXPECT_NEAR(s[0], (2.5 * 11025 - 5512 - 1) / 11025.0, 2e-4);

    Microphone::end("Micro");
    EXPECT_FALSE(Microphone::isRecording("Micro"));
    // -1 tells a stopped device from one that is recording at position 0.
    EXPECT_EQ(Microphone::position("Micro"), -1);
}

TEST_F(MicrophoneTest, RefusesRatesOutsideTheDeviceAndUnknownDevices) {
    std::vector<std::string> lines;
    logging::setSink([&](logging::Level, const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(Microphone::start("Micro", 2, 16000));
    EXPECT_FALSE(Microphone::start("Nadie", 2, 16000));
    EXPECT_FALSE(Microphone::start("Micro", 0, 11025));
    // Removed before the ASSERT, which may leave the function while the sink still refers to the
    // local vector.
    logging::setSink({});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("does not record at 16000 Hz"), std::string::npos);
    EXPECT_NE(lines[1].find("no microphone named \"Nadie\""), std::string::npos);
    EXPECT_FALSE(Microphone::isRecording("Micro"));
}

} // namespace
