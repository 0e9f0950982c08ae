/*
 * Drives the mixer directly, without a device: the tests render on their own thread and measure
 * the samples, so results are repeatable. A typical case sets up a voice with voiceWith, plays it,
 * pulls frames through render and checks level, frequency or playing state. Control calls are
 * answered at once, but their effect on the sound, and the release of clips, waits for later
 * rendering. Several cases therefore render a set number of frames between a call and its check.
 */
#include "platform/audio/Mixer.h"
#include "platform/util/Log.h"
#include "senales.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

constexpr int kRate = 48000;

// Pulls the frames in blocks, as a device would, with a shorter last one if needed: 1000 frames in
// blocks of 512 are 512 and 488. The buffer is interleaved stereo, so frame offsets are doubled.
std::vector<float> render(Mixer& m, int frames, int block = 512) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int done = 0; done < frames;) {
        int n = std::min(block, frames - done);
        m.render(out.data() + static_cast<size_t>(done) * 2, n);
        done += n;
    }
    return out;
}

// The voice comes back configured but silent; the caller starts it, and may first set pitch, pan
// or bus.
VoiceId voiceWith(Mixer& m, std::shared_ptr<const AudioClip> clip, float volume = 1.0f, bool loop = false) {
    VoiceId v = m.createVoice();
    m.setClip(v, std::move(clip));
    m.setVolume(v, volume);
    m.setLoop(v, loop);
    return v;
}

TEST(MixerTest, PitchSetsHowLongAClipPlays) {
    struct Case {
        float pitch;
        int clipRate;
    };
    const Case cases[] = {{1.0f, kRate}, {2.0f, kRate}, {0.5f, kRate}, {2.0f, 22050}, {1.0f, 16000}};
    for (const Case& c : cases) {
        Mixer m(kRate);
        VoiceId v = voiceWith(m, senales::tone(300.0, c.clipRate, 0.1));
        m.setPitch(v, c.pitch);
        m.play(v);
        double ends = 0.1 / c.pitch; // seconds of output
        // Stops 2 ms before the expected end; the second render of 4 ms then lands 2 ms after it.
        // At pitch 2 the clip ends at 0.05 s, so this is 0.048 * 48000 = 2304 frames.
        int before = static_cast<int>((ends - 0.002) * kRate);
        render(m, before, 64);
        EXPECT_TRUE(m.isPlaying(v)) << "pitch " << c.pitch << " at " << c.clipRate;
        // The voice's time is measured in clip seconds, so 2 ms of output correspond to 0.002 *
        // pitch of the clip.
        EXPECT_NEAR(m.time(v), 0.1 - 0.002 * c.pitch, 0.0015 * c.pitch);
        render(m, static_cast<int>(0.004 * kRate), 64);
        EXPECT_FALSE(m.isPlaying(v)) << "pitch " << c.pitch << " at " << c.clipRate;
    }
}

TEST(MixerTest, LoopingVoiceWrapsRoundItsClip) {
    Mixer m(kRate);
    VoiceId v = voiceWith(m, senales::tone(500.0, 22050, 0.05), 1.0f, true);
    m.play(v);
    render(m, kRate / 5);
    EXPECT_TRUE(m.isPlaying(v));
    // 0.2 s is four turns of the 0.05 s clip, so the time is back near 0.
    EXPECT_NEAR(m.time(v), std::fmod(0.2, 0.05), 0.006);
    // The voice finishes the turn it is in and then stops; 0.1 s is more than one turn.
    m.setLoop(v, false);
    render(m, kRate / 10);
    EXPECT_FALSE(m.isPlaying(v));
}

TEST(MixerTest, ResamplesToTheOutputRateKeepingPitchAndLevel) {
    // Rates below and above the output rate, so both directions of resampling are covered.
    for (int clipRate : {22050, 16000, 96000}) {
        Mixer m(kRate);
        VoiceId v = voiceWith(m, senales::tone(1000.0, clipRate, 0.5, 0.6f));
        m.play(v);
        auto left = senales::channel(render(m, kRate / 4), 0, 1000);
        EXPECT_NEAR(senales::frequency(left, kRate), 1000.0, 2.0) << clipRate;
        // The RMS of a sine is its amplitude divided by the square root of 2.
        EXPECT_NEAR(senales::rms(left), 0.6 / std::sqrt(2.0), 0.01) << clipRate;
    }
}

TEST(MixerTest, LowPassBusAttenuatesHighTonesFarMoreThanLowOnes) {
    // Returns the filter's gain at one frequency: the measured RMS over that of the unfiltered
    // sine, so 1 means unchanged. The first tenth of a second is left out to let the filter
    // settle.
    auto level = [](double hz, float cutoff) {
        Mixer m(kRate);
        int bus = m.createBus();
        m.setBusLowPass(bus, cutoff);
        VoiceId v = voiceWith(m, senales::tone(hz, kRate, 1.0, 0.5f));
        m.setBus(v, bus);
        m.play(v);
        auto left = senales::channel(render(m, kRate / 2), 0, kRate / 10);
        return senales::rms(left) / (0.5 / std::sqrt(2.0));
    };
    double low = level(200.0, 1600.0f);
    double high = level(5000.0, 1600.0f);
    EXPECT_GT(low, 0.97);
    EXPECT_LT(high, 0.13);
    EXPECT_GT(low / high, 7.0);
    EXPECT_NEAR(level(1600.0, 1600.0f), 1.0 / std::sqrt(2.0), 0.03); // -3 dB at the cut-off
    EXPECT_GT(level(5000.0, 0.0f), 0.97);                            // 0 turns the filter off
}

TEST(MixerTest, VolumeAndPanScaleEachChannel) {
    struct Case {
        float volume, pan, left, right;
    };
    // Pan lowers the channel on the far side and leaves the near one as it is: -0.5 halves the
    // right from 0.5 to 0.25. Volumes above 1 amplify, and 2 brings the 0.5 signal exactly to full
    // scale.
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, 0.5f},   {0.5f, 0.0f, 0.25f, 0.25f}, {1.0f, 1.0f, 0.0f, 0.5f},
        {1.0f, -0.5f, 0.5f, 0.25f}, {2.0f, 0.0f, 1.0f, 1.0f},   {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Mixer m(kRate);
        VoiceId v = voiceWith(m, senales::constant(0.5f, kRate, 0.1), c.volume);
        m.setPan(v, c.pan);
        m.play(v);
        auto out = render(m, 1000);
        EXPECT_NEAR(out[500 * 2], c.left, 1e-5f) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[500 * 2 + 1], c.right, 1e-5f) << c.volume << " " << c.pan;
    }
}

TEST(MixerTest, VolumeChangesRampInsteadOfStepping) {
    Mixer m(kRate);
    VoiceId v = voiceWith(m, senales::constant(1.0f, kRate, 1.0));
    m.play(v);
    // Brings the voice to full volume first, so that the change below starts from 1.
    render(m, 512);
    m.setVolume(v, 0.0f);
    auto left = senales::channel(render(m, Mixer::kChunk), 0);
    float largestStep = 0.0f;
    for (size_t i = 1; i < left.size(); i++) largestStep = std::max(largestStep, std::fabs(left[i] - left[i - 1]));
    // An even ramp from 1 to 0 over one chunk moves by about 1 / kChunk per frame; twice that is
    // allowed, far less than a jump.
    EXPECT_LT(largestStep, 2.0f / Mixer::kChunk);
    EXPECT_NEAR(left.back(), 0.0f, 1e-5f);
}

TEST(MixerTest, CuttingASoundShortFadesItOut) {
    for (bool restart : {false, true}) {
        Mixer m(kRate);
        // Looping a constant level rules out the clip's own end or shape as the reason for the
        // fall.
        VoiceId v = voiceWith(m, senales::constant(0.8f, kRate, 1.0), 1.0f, true);
        m.play(v);
        render(m, 1000);
        if (restart) {
            m.setClip(v, senales::constant(0.0f, kRate, 1.0)); // the new sound is silent; only the old one's fade
            m.play(v);
        } else {
            m.stop(v);
        }
        auto left = senales::channel(render(m, 400), 0);
        EXPECT_NEAR(left[0], 0.8f, 0.02f) << restart;
        // The level may not rise again, which would be heard as a click; the small margin is for
        // rounding.
        for (size_t i = 1; i < left.size(); i++) ASSERT_LE(left[i], left[i - 1] + 1e-6f) << restart << " at " << i;
        // From kFadeFrames on the output is exact silence, not just a low level.
        EXPECT_EQ(left[Mixer::kFadeFrames], 0.0f) << restart;
    }
}

TEST(MixerTest, LimiterKeepsTheSumUnderFullScaleAndLeavesASingleSoundAlone) {
    Mixer m(kRate);
    VoiceId one = voiceWith(m, senales::constant(0.9f, kRate, 1.0));
    m.play(one);
    auto alone = render(m, 1000);
    // Index 1000 is the left sample of frame 500. Below full scale the limiter must not change it.
    EXPECT_FLOAT_EQ(alone[1000], 0.9f);
    // Together with the first voice the sum would be 4 * 0.9 = 3.6.
    for (int i = 0; i < 3; i++) m.play(voiceWith(m, senales::constant(0.9f, kRate, 1.0)));
    auto loud = render(m, 4800);
    EXPECT_LE(senales::peak(loud), 1.0f);
    // The output must also stay close to full scale, so that turning everything far down would not
    // pass.
    EXPECT_GT(loud.back(), 0.99f);
}

TEST(MixerTest, StreamIsPulledAtItsOwnRateOnTheRenderingThread) {
    Mixer m(kRate);
    // Shared pointers let the callback keep its state alive with the clip. The counter is atomic
    // because a stream's callback may run on another thread than the one reading it, and the phase
    // persists between calls so that consecutive blocks join.
    auto pulled = std::make_shared<std::atomic<int>>(0);
    auto phase = std::make_shared<double>(0.0);
    auto clip = AudioClip::stream("voz1", 16000, [pulled, phase](std::span<float> out) {
        for (float& s : out) {
            s = static_cast<float>(0.5 * std::sin(*phase));
            *phase += 2.0 * senales::kPi * 400.0 / 16000.0;
        }
        *pulled += static_cast<int>(out.size());
    });
    VoiceId v = voiceWith(m, clip);
    m.play(v);
    EXPECT_EQ(*pulled, 0); // nothing runs on the main thread
    auto left = senales::channel(render(m, kRate, 480), 0, 100);
    // One second of output needs one second of the stream at its own 16000 Hz; the margin is for
    // samples fetched ahead.
    EXPECT_NEAR(*pulled, 16000, 8);
    EXPECT_NEAR(m.time(v), 1.0, 0.001);
    EXPECT_TRUE(m.isPlaying(v));
    EXPECT_NEAR(senales::frequency(left, kRate), 400.0, 1.0);
    EXPECT_NEAR(senales::rms(left), 0.5 / std::sqrt(2.0), 0.01);
    // Continuity across blocks: a 400 Hz sine never jumps by more than its slope allows.
    float slope = static_cast<float>(0.5 * 2.0 * senales::kPi * 400.0 / kRate);
    for (size_t i = 1; i < left.size(); i++) ASSERT_LT(std::fabs(left[i] - left[i - 1]), slope * 1.1f) << i;
    m.stop(v);
    // Later rendering, including the fade after the stop, must not call the callback again.
    int atStop = *pulled;
    render(m, 4800);
    EXPECT_EQ(*pulled, atStop);
}

TEST(MixerTest, ClipStaysAliveUntilTheAudioThreadIsDoneWithIt) {
    Mixer m(kRate);
    // A weak pointer observes the clip without keeping it alive. Once the inner scope ends, the
    // mixer holds the remaining references.
    std::weak_ptr<const AudioClip> watch;
    VoiceId v;
    {
        auto clip = senales::constant(0.5f, kRate, 1.0);
        watch = clip;
        v = voiceWith(m, clip);
    }
    m.play(v);
    render(m, 512);
    m.destroyVoice(v);
    EXPECT_FALSE(watch.expired()); // the destroy command is not rendered yet
    // Enough to take in the destroy command but not to complete the fade, which still reads the
    // clip.
    render(m, 16);
    m.setMasterVolume(1.0f); // any call collects what is done
    EXPECT_FALSE(watch.expired()) << "still fading out";
    render(m, Mixer::kFadeFrames);
    m.setMasterVolume(1.0f);
    EXPECT_TRUE(watch.expired());
}

TEST(MixerTest, PlayingStateAnswersBeforeRenderingAndStaleIdsAreIgnored) {
    Mixer m(kRate);
    VoiceId v = voiceWith(m, senales::constant(0.5f, kRate, 0.5));
    EXPECT_FALSE(m.isPlaying(v));
    m.play(v);
    // Nothing has been rendered yet, so this answer comes from the control side's own record.
    EXPECT_TRUE(m.isPlaying(v));
    render(m, 100);
    m.stop(v);
    EXPECT_FALSE(m.isPlaying(v));
    m.play(v);
    // Playing again starts from the beginning, although 100 frames had already been rendered.
    EXPECT_EQ(m.time(v), 0.0);

    VoiceId empty = m.createVoice();
    // Without a clip there is nothing to play, so the voice does not count as playing.
    m.play(empty);
    EXPECT_FALSE(m.isPlaying(empty));

    m.destroyVoice(v);
    EXPECT_FALSE(m.isPlaying(v));
    VoiceId reused = m.createVoice();
    m.play(v); // stale: must not start the voice that took its slot
    m.setClip(reused, senales::constant(0.5f, kRate, 0.5));
    render(m, 100);
    EXPECT_FALSE(m.isPlaying(reused));
}

TEST(MixerTest, RunningOutOfVoicesGivesNullIdsWithAWarning) {
    Mixer m(kRate);
    std::vector<std::string> lines;
    logging::setSink([&](logging::Level, const std::string& l) { lines.push_back(l); });
    for (int i = 0; i < Mixer::kMaxVoices; i++) ASSERT_TRUE(m.createVoice());
    VoiceId none = m.createVoice();
    logging::setSink({});
    EXPECT_FALSE(none);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[Audio] all 256 voices are in use"), std::string::npos);
    // A null id is accepted and ignored, so callers need not test for it before each call.
    m.play(none); // harmless
    EXPECT_EQ(m.voicesInUse(), Mixer::kMaxVoices);
}

} // namespace
