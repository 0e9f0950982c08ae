// The art pack's footsteps: four short, quiet, click-free steps.
#include "platform/audio/AudioClip.h"
#include "platform/res/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// No root is added here, so the clips must be reachable through roots the store already has.
TEST(PasosTest, FourShortStepsThatNeverClickOrClip) {
    for (int i = 0; i < 4; i++) {
        auto clip = Resources::clip("Audio/pasos_" + std::to_string(i));
        ASSERT_TRUE(clip) << i;
        EXPECT_GT(clip->duration(), 0.1f) << i;
        EXPECT_LT(clip->duration(), 0.3f) << i;
        const auto& s = clip->samples();
        ASSERT_FALSE(s.empty());
        // Starting and ending at zero avoids a jump against the silence around the step, which
        // would be heard as a click.
        EXPECT_FLOAT_EQ(s.front(), 0.0f) << i;
        EXPECT_FLOAT_EQ(s.back(), 0.0f) << i;
        float pico = 0.0f;
        // Uses magnitudes, so a deep negative swing counts too.
        for (float v : s) pico = std::max(pico, std::abs(v));
        EXPECT_GT(pico, 0.2f) << i; // audible
        EXPECT_LT(pico, 0.9f) << i; // below full scale
    }
    EXPECT_FALSE(Resources::clip("Audio/pasos_4"));
}

} // namespace
