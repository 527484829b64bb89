// The engine's motion store: the shell's readings through the engine
// services, and the acceleration samples of one touch frame.
#include <gtest/gtest.h>
#include <thread>
#include "PlatformDependent/iPhonePlayer/MotionSensors.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/MotionInput.h"
#include "tests/PlatformDependent/iPhonePlayer/LegacyInputTestSupport.h"

namespace
{
class MotionInputTest : public LegacyInputTest
{
protected:
    void SetUp() override
    {
        LegacyInputTest::SetUp();
        ResetMotionInputForTests();
    }
    void TearDown() override
    {
        ResetMotionInputForTests();
        LegacyInputTest::TearDown();
    }
    static AccelerationSample Sample(uint32_t index)
    {
        AccelerationSample sample{};
        EXPECT_TRUE(GetAccelerationSample(index, sample)) << index;
        return sample;
    }
};

TEST_F(MotionInputTest, TheShellsReadingsAreStoredThroughTheEngineServices)
{
    EXPECT_EQ(GetAttitude(), Quaternionf::identity) << "at load";
    EngineSetGyroRotationRate(1.0f, 2.0f, 3.0f);
    EngineSetDeviceMotionRotationRate(4.0f, 5.0f, 6.0f);
    EngineSetGravity(0.0f, 0.0f, -1.0f);
    EngineSetUserAcceleration(0.5f, 0.0f, 0.0f);
    EngineSetAttitude(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(GetGyroRotationRate(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(GetDeviceMotionRotationRate(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(GetGravity(), Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(GetUserAcceleration(), Vector3f(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(GetAttitude(), Quaternionf(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(EngineIsGyroAvailable(), IsGyroscopeAvailable());
}

TEST_F(MotionInputTest, SamplesOfOneTouchFrameAreCappedAndTheFirstHasNoDelta)
{
    for (int i = 0; i < 130; ++i)
        EngineAddAcceleration(static_cast<float>(i), 0.0f, 0.0f, 2.0 + i * 0.25);
    ASSERT_EQ(GetAccelerationSampleCount(), 120u);
    EXPECT_EQ(Sample(0).deltaTime, 0.0f) << "the first after start-up";
    EXPECT_EQ(Sample(1).deltaTime, 0.25f);
    EXPECT_EQ(Sample(119).x, 119.0f);
    EXPECT_EQ(GetCurrentAcceleration(), Vector3f(129.0f, 0.0f, 0.0f)) << "follows the dropped ones";

    // The next touch frame starts a new list; the delta runs on from the last sample.
    PublishTouches();
    EngineAddAcceleration(1.0f, 2.0f, 3.0f, 40.0);
    ASSERT_EQ(GetAccelerationSampleCount(), 1u);
    EXPECT_EQ(Sample(0).deltaTime, static_cast<float>(40.0 - (2.0 + 129 * 0.25)));
    EXPECT_EQ(GetCurrentAcceleration(), Vector3f(1.0f, 2.0f, 3.0f));
    EngineAddAcceleration(1.0f, 2.0f, 3.0f, 40.5);
    EXPECT_EQ(GetAccelerationSampleCount(), 2u) << "the same frame";

    ResetTouchInput();
    EXPECT_EQ(GetAccelerationSampleCount(), 0u);
    EXPECT_EQ(GetCurrentAcceleration(), Vector3f(0.0f, 0.0f, 0.0f));
    AccelerationSample none{};
    EXPECT_FALSE(GetAccelerationSample(0, none));
}

TEST_F(MotionInputTest, SamplesFromTwoThreadsStayWithinTheCap)
{
    auto add = [](float x) {
        for (int i = 0; i < 500; ++i)
            AddAccelerationSample(x, 0.0f, 0.0f, 1.0 + i);
    };
    std::thread first(add, 1.0f);
    std::thread second(add, 2.0f);
    first.join();
    second.join();
    EXPECT_EQ(GetAccelerationSampleCount(), 120u);
}
} // namespace
