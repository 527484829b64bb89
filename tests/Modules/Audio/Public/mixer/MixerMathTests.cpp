// The mixer's conversions against values worked from their polynomials.
#include <gtest/gtest.h>
#include "Modules/Audio/Public/mixer/MixerMath.h"

namespace MixerMathTests
{
using namespace audio::mixer;

TEST(MixerMath, DecibelToGainCutsAtMinus80AndIsExactlyOneAtZero)
{
    // The cut includes -80 dB itself, where the exact formula would still give 0.0001, so the
    // boundary value and a value below it must both give exactly zero.
    EXPECT_EQ(DecibelToGain(-80.0f), 0.0f);
    EXPECT_EQ(DecibelToGain(-120.0f), 0.0f);
    // Exact equality holds only if a zero exponent passes through the approximation without
    // rounding. A near-one result would scale every signal at 0 dB.
    EXPECT_EQ(DecibelToGain(0.0f), 1.0f);
    // The constant is 3.3229959, not log2(10): -6.0206 dB lands just under one half.
    EXPECT_NEAR(DecibelToGain(-6.0206f), 0.49989412f, 1e-6f);
    EXPECT_NEAR(DecibelToGain(-20.0f), 0.10047039f, 1e-6f);
    EXPECT_NEAR(DecibelToGain(6.0f), 1.99591649f, 1e-5f);
}

TEST(MixerMath, FastFunctionsFollowTheirPolynomials)
{
    // The expected numbers are the approximations' own results, not the exact powers. Whole
    // exponents only scale the fraction's result: -1.5 is -2 plus 0.5, so 1.42056753 / 4 gives
    // 0.35514188.
    const struct
    {
        const char* what;
        float value;
        float expected;
    } cases[] = {
        {"exp2 0", FastExp2(0.0f), 1.0f},
        {"exp2 1", FastExp2(1.0f), 2.0f},
        {"exp2 0.5", FastExp2(0.5f), 1.42056753f},
        {"exp2 -1.5", FastExp2(-1.5f), 0.35514188f},
        {"exp2 3.25", FastExp2(3.25f), 9.52340516f},
        {"exp2 below -127", FastExp2(-300.0f), 0.0f},
        {"log2 1", FastLog2(1.0f), 0.0f},
        {"log2 2", FastLog2(2.0f), 1.0f},
        {"log2 1.5", FastLog2(1.5f), 0.58517914f},
        {"log2 0.75", FastLog2(0.75f), -0.41482086f},
        {"log2 10", FastLog2(10.0f), 3.32299597f},
        {"smoothing over no samples", SmoothingCoefficient(0.99f, 0.0f), 1.0f},
        {"smoothing over negative samples", SmoothingCoefficient(0.99f, -5.0f), 1.0f},
        {"smoothing half in one sample", SmoothingCoefficient(0.5f, 1.0f), 0.5f},
        {"smoothing 99 % in 0.3 s at 48 kHz", SmoothingCoefficient(0.99f, 14400.0f), 0.00030388925f},
        {"smoothing 99 % in 0.3 s at 44.1 kHz", SmoothingCoefficient(0.99f, 13230.0f), 0.00033076144f},
    };
    // The tolerance grows with the expected value: about 2.1e-5 for 9.52, but 2e-6 for zero.
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, 2e-6f * (1.0f + c.expected)) << c.what;
}
} // namespace MixerMathTests
