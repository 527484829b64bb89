// The splash screen without player settings, and its timer held while the
// first scene waits.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
// Seconds reported as time since startup; time moves only when a test assigns this.
double gSplashNow = 0.0;
std::vector<int32_t> gAnnounced;

void RecordState(int32_t state)
{
    gAnnounced.push_back(state);
}

class SplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSplashScreenForTests();
        gSplashNow = 0.0;
        SetTimeSinceStartupSource([] { return gSplashNow; });
        gAnnounced.clear();
        GlobalCallbacks::Get().splashScreenStateChanged.Register(&RecordState);
    }
    void TearDown() override
    {
        // Undoes SetUp, so later state changes no longer reach RecordState and the time source no
        // longer reads gSplashNow.
        GlobalCallbacks::Get().splashScreenStateChanged.Unregister(&RecordState);
        SetTimeSinceStartupSource(nullptr);
        ResetSplashScreenForTests();
    }
};

TEST_F(SplashScreenTest, WithoutSettingsItIsOffAndDoneAtOnceAnnouncedOnce)
{
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_FALSE(IsSplashScreenFadingOrDone()) << "not asked yet";
    // Asking is what moves the state on to done and announces it. The second call and the advance
    // below find it done already and add nothing to gAnnounced.
    EXPECT_TRUE(IsSplashScreenDone());
    EXPECT_TRUE(IsSplashScreenDone());
    EXPECT_TRUE(IsSplashScreenFadingOrDone());
    AdvanceSplashScreen();
    EXPECT_EQ(gAnnounced, std::vector<int32_t>{kSplashScreenDone});
    UnloadSplashScreenResources(); // nothing was loaded
}

TEST_F(SplashScreenTest, PausingHoldsTheFadeAndResumingMovesItsStartOnByTheTimeHeld)
{
    SplashScreenState& state = GetSplashScreenState();
    state.state = kSplashScreenFadingOut;
    state.stepStart = 1.0;
    state.stepDuration = kSplashScreenFadeOutDuration;

    gSplashNow = 1.25;
    SetSplashScreenPaused(true);
    gSplashNow = 3.0;
    SetSplashScreenPaused(true); // repeated: the first hold counts
    // Two seconds have passed since stepStart, more than the fade needs, so only the hold keeps it
    // from being done.
    EXPECT_FALSE(IsSplashScreenDone()) << "held";
    gSplashNow = 4.0;
    SetSplashScreenPaused(false);
    // Held from 1.25 to 4.0, which is 2.75 s, so the start moves from 1.0 to 3.75 and the 0.25 s
    // already faded still count.
    EXPECT_DOUBLE_EQ(state.stepStart, 3.75);
    SetSplashScreenPaused(false);
    EXPECT_DOUBLE_EQ(state.stepStart, 3.75);

    gSplashNow = 4.2;
    EXPECT_FALSE(IsSplashScreenDone());
    gSplashNow = 4.25;
    // 4.25 is 0.5 s after the moved start and ends the fade; 4.2, at 0.45 s, did not.
    EXPECT_TRUE(IsSplashScreenDone());
    EXPECT_EQ(gAnnounced, std::vector<int32_t>{kSplashScreenDone});
}
} // namespace
