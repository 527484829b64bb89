/*
 * Checks one screen manager from three sides: its own update calls, the slots of its base class
 * and the free Engine functions, which must all reach the same state. The usual path is that a
 * reported screen size fixes the system size and orientation, a queued request or an explicit call
 * fixes the rendering size, and reads of the safe area and cutouts are scaled by the ratio of the
 * two. The manager is a global that the fixture creates and destroys around each test, so no
 * screen size carries over from one test to the next.
 */
#include <cmath>
#include <gtest/gtest.h>
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Device/DeviceInfo.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "tests/Support/LogCapture.h"

namespace
{
class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The getter hands out the manager made here, so the creation has to come first.
        CreateScreenManager();
        m_Screen = GetScreenManagerIPhonePtr();
    }
    void TearDown() override
    {
        // The device generation, the idle timer flag and the shell screen belong to the process,
        // not to the manager. Destroying the manager alone would leave a test's settings in place
        // for the next one.
        DestroyScreenManager();
        SetDeviceGenerationForTests(0);
        ShellApplication::SetIdleTimerDisabled(false);
        ShellScreen::ResetForTests();
    }
    // The screen manager as the engine reaches it: through the base's slots.
    ScreenManager& Slots() { return *m_Screen; }

    ScreenManagerIPhone* m_Screen = nullptr;
};

TEST_F(ScreenManagerIPhoneTest, TheScreenSizeCorrectsTheOrientationToItsAspect)
{
    struct Case
    {
        int32_t width, height, orientation, expected;
    };
    // Orientations 1 and 2 are the upright pair, 3 and 4 the wide pair. 2436x1125 is wide, so 1
    // becomes 3 and 2 becomes 4. The way back is crossed: on a tall screen 4 becomes 1 but 3
    // becomes 2. A fitting orientation is kept, and a square screen accepts 3 as it is.
    const Case cases[] = {
        {2436, 1125, 1, 3}, {2436, 1125, 2, 4}, {1125, 2436, 4, 1}, {1125, 2436, 3, 2},
        {1125, 2436, 1, 1}, {2436, 1125, 4, 4}, {1125, 1125, 3, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_Screen->UpdateScreenSize(c.width, c.height, c.orientation), c.expected) << c.width << "x" << c.height << " " << c.orientation;
        EXPECT_EQ(Slots().GetScreenOrientation(), c.expected);
        // Without a request the rendering size is the drawable's.
        EXPECT_EQ(Slots().GetWidth(), c.width);
        EXPECT_EQ(Slots().GetHeight(), c.height);
    }
    // An unknown orientation is stored and answered, the rendering size stays.
    EXPECT_EQ(m_Screen->UpdateScreenSize(640, 480, 0), 0);
    // The 1125 below is left from the square last case of the table, while the system size already
    // is the new 640.
    EXPECT_EQ(Slots().GetScreenOrientation(), 0);
    EXPECT_EQ(Slots().GetWidth(), 1125);
    EXPECT_EQ(m_Screen->GetSystemWidth(), 640u);
    // The current resolution follows the system size, so it says 640 although GetWidth still
    // answers 1125.
    const ScreenResolution current = Slots().GetCurrentResolution();
    EXPECT_EQ(current.width, 640);
    EXPECT_EQ(current.refreshRate, 60);
}

TEST_F(ScreenManagerIPhoneTest, ARequestedResolutionIsTurnedToTheOrientationAndBecomesTheRenderingSize)
{
    // The request is wide. Orientation 1 swaps it to 1080x1920, and orientation 3 gives 1920x1080
    // again. It stays queued through both size updates, since only ApplyQueuedResolution takes it
    // off.
    Slots().QueueResolutionChange(1920, 1080, 1, 60);
    EXPECT_EQ(m_Screen->UpdateScreenSize(1125, 2436, 1), 1);
    EXPECT_EQ(Slots().GetWidth(), 1080);
    EXPECT_EQ(Slots().GetHeight(), 1920);
    int32_t width = 0, height = 0;
    EngineGetWantedRenderingSize(&width, &height);
    EXPECT_EQ(width, 1080);
    EXPECT_EQ(height, 1920);
    EXPECT_EQ(m_Screen->UpdateScreenSize(2436, 1125, 3), 3);
    EXPECT_EQ(Slots().GetWidth(), 1920);
    EXPECT_EQ(Slots().GetHeight(), 1080);
    // The pending request is applied once.
    EXPECT_TRUE(Slots().HasQueuedResolution());
    Slots().ApplyQueuedResolution();
    EXPECT_FALSE(Slots().HasQueuedResolution());
}

TEST_F(ScreenManagerIPhoneTest, OrientationRequestsTheDeviceDoesNotSupportAreIgnored)
{
    // With this generation orientation 2 is refused and 1 accepted. The refusal shows in the
    // pending flag, not in the base's record.
    SetDeviceGenerationForTests(40);
    Slots().AskOrientation(2);
    EXPECT_FALSE(m_Screen->IsOrientationRequestPending());
    EXPECT_EQ(Slots().GetRequestedOrientation(), 2) << "the base still records the last request";
    Slots().AskOrientation(1);
    EXPECT_TRUE(m_Screen->IsOrientationRequestPending());
    EXPECT_EQ(m_Screen->EffectiveScreenOrientation(), 1);
    EXPECT_EQ(EngineGetEffectiveOrientation(), 1);
    // Without this the request for 1 would still be pending, and the pending check further down
    // would prove nothing.
    m_Screen->ClearOrientationRequest();

    // Requests are fitted to their orientation: a landscape request of a
    // portrait size turns it.
    SetDeviceGenerationForTests(0);
    Slots().QueueResolutionChange(750, 1334, 1, 60);
    Slots().AskOrientation(2);
    EXPECT_TRUE(EngineIsOrientationRequestPending());
    Slots().AskOrientation(3);
    // The wanted size already follows the requested orientation, with no screen size reported in
    // this test: 750x1334 asked for, then orientation 3, gives 1334x750.
    int32_t width = 0, height = 0;
    EngineGetWantedRenderingSize(&width, &height);
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(height, 750);
    // Values outside the known orientations must leave the last accepted one, 3, in force.
    for (const int32_t bad : {-1, 6, 40})
    {
        Slots().AskOrientation(bad);
        EXPECT_EQ(m_Screen->EffectiveScreenOrientation(), 3) << bad;
    }
}

TEST_F(ScreenManagerIPhoneTest, AutoRotationOutlivesClearingTheRequest)
{
    Slots().AskOrientation(kScreenAutoRotation);
    EXPECT_TRUE(EngineIsAutorotationRequested());
    Slots().AllowOrientation(kAutorotateLandscapeLeft, true);
    EXPECT_TRUE(EngineAutorotationSettingsChanged());
    // Clearing drops the pending request and the changed-settings flag but keeps auto rotation on.
    // Only a request for a fixed orientation, as at the end of this test, switches it off.
    EngineClearOrientationRequest();
    EXPECT_TRUE(EngineIsAutorotationRequested());
    EXPECT_FALSE(EngineIsOrientationRequestPending());
    EXPECT_FALSE(EngineAutorotationSettingsChanged());
    EXPECT_EQ(m_Screen->EffectiveScreenOrientation(), 0);
    Slots().AskOrientation(1);
    EXPECT_FALSE(m_Screen->IsAutorotationRequested());
}

TEST_F(ScreenManagerIPhoneTest, CutoutsTurnWithTheOrientation)
{
    struct Case
    {
        int32_t width, height, orientation;
        Rectf expected;
    };
    // The input touches the far end of the long side: 2346 + 90 = 2436. Orientation 2 flips it to
    // 2436 - 2346 - 90 = 0, and 3 and 4 swap the axes, with the strip at x 0 or 2346. The short
    // side is symmetric (250 + 625 + 250 = 1125), so a flip along it would not show here.
    const Case cases[] = {
        {1125, 2436, 1, {250, 2346, 625, 90}},
        {1125, 2436, 2, {250, 0, 625, 90}},
        {2436, 1125, 3, {0, 250, 90, 625}},
        {2436, 1125, 4, {2346, 250, 90, 625}},
    };
    const float x = 250, y = 2346, w = 625, h = 90;
    for (const Case& c : cases)
    {
        m_Screen->UpdateScreenSize(c.width, c.height, c.orientation);
        EngineUpdateCutouts(&x, &y, &w, &h, 1);
        dynamic_array<Rectf> cutouts(kMemTempAlloc);
        Slots().ReadCutouts(cutouts);
        ASSERT_EQ(cutouts.size(), 1u);
        EXPECT_EQ(cutouts[0], c.expected) << c.orientation;
    }
    // A count of zero clears the stored cutouts, and the arrays may then be null.
    EngineUpdateCutouts(nullptr, nullptr, nullptr, nullptr, 0);
    dynamic_array<Rectf> none(kMemTempAlloc);
    // The list starts with an entry so that an empty result proves ReadCutouts clears what it is
    // given.
    none.push_back(Rectf(1, 2, 3, 4));
    Slots().ReadCutouts(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ScreenManagerIPhoneTest, AHalfRenderingSizeHalvesTheSafeAreaAndCutouts)
{
    m_Screen->UpdateScreenSize(2436, 1125, 3);
    EngineUpdateSafeArea(132.0f, 63.0f, 2173.0f, 1062.0f);
    const float x = 250, y = 2346, w = 625, h = 91;
    EngineUpdateCutouts(&x, &y, &w, &h, 1);
    EXPECT_EQ(Slots().ReadSafeArea(), Rectf(132, 63, 2173, 1062));
    // The factors differ: 1218/2436 is exactly 0.5, but 562/1125 is about 0.4996.
    m_Screen->UpdateRenderingSize(1218, 562);
    // Rounded halves away from zero (31.5 to 32, 1086.5 to 1087).
    const Rectf area = Slots().ReadSafeArea();
    EXPECT_EQ(area.x, 66.0f);
    // 63 x 562/1125 is about 31.47, so the expected value is 31.
    EXPECT_EQ(area.y, std::round(63.0f * 562.0f / 1125.0f));
    EXPECT_EQ(area.width, 1087.0f);
    dynamic_array<Rectf> cutouts(kMemTempAlloc);
    Slots().ReadCutouts(cutouts);
    // The strip ends at 2346 + 91 = 2437, one past the long side, yet x comes out as 0. Its y is
    // 250 x 562/1125 = 124.9, cut to 124.
    ASSERT_EQ(cutouts.size(), 1u);
    // Truncated: 91 x 0.5 is 45.5 -> 45; 625 x 562/1125 is 312.2 -> 312.
    EXPECT_EQ(cutouts[0], Rectf(0, 124, 45, 312));
    const ScreenResolution rendering = Slots().GetRenderingResolution();
    EXPECT_EQ(rendering.width, 1218);
    EXPECT_EQ(rendering.height, 562);
}

TEST_F(ScreenManagerIPhoneTest, BeforeTheFirstScreenSizeTheSafeAreaAndCutoutsAreNotScaled)
{
    m_Screen->UpdateSafeArea(0.0f, 0.0f, 100.0f, 50.0f);
    const float x = 1, y = 2, w = 3, h = 4;
    m_Screen->UpdateCutouts(&x, &y, &w, &h, 1);
    // With no system size known there is no ratio to apply, so the stored rectangles come back
    // unchanged despite this rendering size.
    m_Screen->UpdateRenderingSize(640, 480);
    EXPECT_EQ(Slots().ReadSafeArea(), Rectf(0, 0, 100, 50));
    dynamic_array<Rectf> cutouts(kMemTempAlloc);
    Slots().ReadCutouts(cutouts);
    ASSERT_EQ(cutouts.size(), 1u);
    EXPECT_EQ(cutouts[0], Rectf(1, 2, 3, 4));
}

TEST_F(ScreenManagerIPhoneTest, SettingTheOrientationDirectlyIsRefused)
{
    m_Screen->UpdateScreenSize(1125, 2436, 1);
    ScopedLogCapture capture;
    // The orientation changes through UpdateScreenSize. The base's setter only logs and leaves the
    // value at 1.
    Slots().SetScreenOrientation(3);
    EXPECT_EQ(Slots().GetScreenOrientation(), 1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutBrightnessAndFullScreenMode)
{
    Slots().WriteSleepTimeout(-1);
    EXPECT_EQ(Slots().ReadSleepTimeout(), -1);
    // A timeout of 0 reads back as 15, while -1 is kept. Brightness is clamped to the range 0 to
    // 1.
    Slots().WriteSleepTimeout(0);
    EXPECT_EQ(Slots().ReadSleepTimeout(), 15);
    Slots().WriteBrightness(1.5f);
    EXPECT_EQ(Slots().ReadBrightness(), 1.0f);
    Slots().WriteBrightness(-0.5f);
    EXPECT_EQ(Slots().ReadBrightness(), 0.0f);
    const struct
    {
        int32_t mode;
        bool fullScreen;
    } modes[] = {{-2, false}, {-1, true}, {0, true}, {2, true}, {3, false}, {4, false}};
    // The mode is read from the queued request without applying it. Note that -1 counts as full
    // screen while -2 does not.
    for (const auto& mode : modes)
    {
        Slots().QueueResolutionChange(0, 0, mode.mode, 60);
        EXPECT_EQ(Slots().InFullscreenMode(), mode.fullScreen) << mode.mode;
    }
    // Filled beforehand for the same reason as the cutout list: the call must empty it.
    dynamic_array<ScreenResolution> resolutions(kMemTempAlloc);
    resolutions.push_back(ScreenResolution());
    Slots().ListResolutions(resolutions);
    EXPECT_TRUE(resolutions.empty());
}
} // namespace
