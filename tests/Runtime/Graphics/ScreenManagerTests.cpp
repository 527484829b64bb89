// The screen manager's base rules: resolution requests, full-screen modes,
// cursor visibility and lock, default orientations, the lower-resolution
// blit texture and the colour gamut.
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/Graphics/ColorGamut.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace ScreenManagerTesting
{
// The base with the platform's answers recorded.
class RecordingScreen : public ScreenManager
{
public:
    // Records the values as the base finally passes them and reports success. The screen's own
    // size is not touched, so later requests still see the size given to SetResolution.
    bool ChangeResolutionNow(int32_t width, int32_t height, int32_t fullscreen, int32_t refreshRate) override
    {
        changes.push_back({width, height, fullscreen, refreshRate});
        return true;
    }
    void PushCursorVisibility(bool visible) override { pushedVisibility.push_back(visible); }
    void PushCursorLock(int32_t mode) override { pushedLocks.push_back(mode); }
    void AskOrientation(int32_t orientation) override
    {
        // The base runs first, so recording a request does not replace what the base does with it.
        ScreenManager::AskOrientation(orientation);
        asked.push_back(orientation);
    }
    // Lets the tests set the full-screen mode directly, without going through a resolution
    // request.
    void SetMode(int32_t mode) { SetFullscreenMode(mode); }

    std::vector<std::vector<int32_t>> changes;
    std::vector<bool> pushedVisibility;
    std::vector<int32_t> pushedLocks;
    std::vector<int32_t> asked;
};

// In a request, -1 leaves a field blank. The test follows one request that is applied and a second
// that is only completed.
TEST(ScreenManager, AQueuedResolutionIsAppliedOnceWithItsBlanksFilled)
{
    RecordingScreen screen;
    screen.SetResolution(1334, 750);
    screen.SetMode(1);
    EXPECT_FALSE(screen.ApplyQueuedResolution()) << "nothing queued";
    screen.QueueResolutionChange(800, 600, -1, -1);
    EXPECT_TRUE(screen.ApplyQueuedResolution());
    ASSERT_EQ(screen.changes.size(), 1u);
    // The blank mode takes the current mode, 1, and the blank refresh rate becomes 0.
    EXPECT_EQ(screen.changes[0], (std::vector<int32_t>{800, 600, 1, 0}));
    EXPECT_FALSE(screen.HasQueuedResolution());
    EXPECT_FALSE(screen.ApplyQueuedResolution());
    // Applying consumes the request, so the second attempt finds nothing and makes no further
    // platform call.
    EXPECT_EQ(screen.changes.size(), 1u);

    screen.QueueResolutionChange(-1, 300, -1, 30);
    screen.CompleteResolutionRequest();
    // The blank width becomes 1334, not the 800 applied earlier, because the recorder reported
    // success without changing the current size. The given height of 300 stays.
    EXPECT_EQ(screen.GetRequestedWidth(), 1334);
    EXPECT_EQ(screen.GetRequestedHeight(), 300);
}

// Tries two values below the accepted range and three above it, so both borders are covered.
TEST(ScreenManager, OnlyModesFromMinusOneToTwoAreFullScreen)
{
    RecordingScreen screen;
    for (int32_t mode = -3; mode <= 5; ++mode)
    {
        screen.SetMode(mode);
        EXPECT_EQ(screen.InFullscreenMode(), mode >= -1 && mode <= 2) << mode;
    }
}

// Follows the chosen lock, the lock in effect and the cursor's visibility as separate things: a
// blocker suspends the lock without forgetting the chosen mode, and a wish to show the cursor is
// kept while the lock hides it.
TEST(ScreenManager, TheCursorShowsUnlessLockedAndTheLockFollowsItsBlockers)
{
    RecordingScreen screen;
    screen.SetResolution(100, 50);
    screen.ChooseCursorLock(1);
    EXPECT_EQ(screen.pushedLocks, (std::vector<int32_t>{1}));
    screen.WriteCursorVisible(true);
    EXPECT_EQ(screen.pushedVisibility, (std::vector<bool>{false})) << "hidden while locked";
    EXPECT_TRUE(screen.ReadCursorVisible()) << "stored as asked";

    // False puts up the blocker with this bit and true takes it down again. The platform is told
    // each time, which gives the pushes 1, 0, 1.
    screen.BlockCursorLock(false, 0x4);
    EXPECT_EQ(screen.GetAppliedCursorLockMode(), 0);
    screen.BlockCursorLock(true, 0x4);
    EXPECT_EQ(screen.GetAppliedCursorLockMode(), 1);
    EXPECT_EQ(screen.pushedLocks, (std::vector<int32_t>{1, 0, 1}));

    // Unlocked, the platform may show the cursor; it is visible while the mouse is inside.
    screen.ChooseCursorLock(0);
    // Drops the pushes made so far, so the list compared below holds only those caused by cursor
    // tracking.
    screen.pushedVisibility.clear();
    std::vector<bool> visible;
    // With a screen of 100 by 50, the left edge belongs to the screen and the right one does not:
    // x = 100 is outside, while 99 by 49.5 is still inside.
    for (const auto& [x, y] : {std::pair{10.0f, 10.0f}, {-1.0f, 10.0f}, {100.0f, 10.0f}, {99.0f, 49.5f}})
    {
        screen.TrackCursorInScreen(x, y);
        visible.push_back(screen.ReadCursorVisible());
    }
    EXPECT_EQ(visible, (std::vector<bool>{true, false, false, true}));
    // Leaving the screen changes only what ReadCursorVisible reports; the platform is still told
    // to show the cursor on each of the four calls.
    EXPECT_EQ(screen.pushedVisibility, (std::vector<bool>{true, true, true, true}));
}

TEST(ScreenManager, DefaultOrientationsBecomeRequests)
{
    RecordingScreen screen;
    for (int32_t setting : {0, 1, 2, 3, 4, -1})
        screen.ApplyDefaultOrientation(setting);
    // Settings 0 to 3 each give one request, in this order. The values 4 and -1 give none, so four
    // entries come from six calls.
    EXPECT_EQ(screen.asked, (std::vector<int32_t>{kScreenPortrait, kScreenPortraitUpsideDown, kScreenLandscapeRight, kScreenLandscapeLeft}));
    // The argument is a mask, so one call can allow several orientations, and forbidding one
    // leaves the others as they were.
    screen.AllowOrientation(kAutorotatePortrait | kAutorotateLandscapeLeft, true);
    screen.AllowOrientation(kAutorotatePortrait, false);
    EXPECT_EQ(screen.GetAllowedOrientations(), kAutorotateLandscapeLeft);
}

class ScreenManagerObjectsTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The chosen gamut is kept globally, so it has to be dropped or the next test would get
        // this one's answer. The player settings slot is emptied before the base teardown for the
        // same reason: it must not keep pointing at this test's object.
        ResetColorGamutForTests();
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ObjectModelTest::TearDown();
    }
};

// Follows the blit texture from its creation on first request to its destruction, which must clear
// the texture's own entry in the ID map and no other.
TEST_F(ScreenManagerObjectsTest, TheBlitTextureIsMadeOnceAndClearsOnlyItsOwnMapEntry)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.HasLowerResBlitTexture());
    LowerResBlitTexture* texture = screen.ObtainLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(screen.ObtainLowerResBlitTexture(), texture);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_EQ(texture->GetTextureDimension(), kTexDim2D);
    EXPECT_EQ(texture->GetImageCount(), 1);
    texture->SetSize(640, 360);
    EXPECT_EQ(texture->GetDataWidth(), 640);
    // The texel size is the reciprocal of the size just set, so it has to follow SetSize.
    EXPECT_FLOAT_EQ(texture->GetTexelSize().y, 1.0f / 360.0f);

    // Read now because the texture no longer exists when the map is checked.
    const TextureID id = texture->GetTextureID();
    // The addresses of two locals serve as distinct non-null map entries.
    int native = 0;
    int neighbour = 0;
    GetTextureIdMap().SetResource(id, &native);
    GetTextureIdMap().SetResource(id + 1, &neighbour);
    screen.DestroyLowerResBlitTexture();
    EXPECT_EQ(GetTextureIdMap().GetResource(id), nullptr);
    EXPECT_EQ(GetTextureIdMap().GetResource(id + 1), &neighbour);
    // The neighbour entry points at a local of this test, so it must be removed before the
    // function returns.
    GetTextureIdMap().SetResource(id + 1, nullptr);
    EXPECT_FALSE(screen.HasLowerResBlitTexture());
}

// The gamut is the first entry of the settings list that the usable function accepts, and the
// answer is kept until it is reset.
TEST_F(ScreenManagerObjectsTest, TheGamutIsTheFirstUsableOneOnceAFrame)
{
    PlayerSettings* settings = NewRegisteredObject<PlayerSettings>();
    settings->Reset();
    SetManagerAtIndex(kManagerPlayerSettings, settings);
    // The function takes no capture: the flag outlives the test, and a
    // repeated run starts it over.
    static bool sWide;
    sWide = false;
    // Accepts gamut 0 at any time and gamut 3 only while the flag is set, so the flag alone
    // decides whether the first list entry wins.
    const ColorGamutUsableFunction usable = [](int32_t gamut) { return gamut == 0 || (gamut == 3 && sWide); };
    settings->m_ColorGamuts.clear();
    settings->m_ColorGamuts.push_back(3);
    settings->m_ColorGamuts.push_back(0);
    EXPECT_EQ(PickColorGamut(usable), 0) << "no wide colour";
    EXPECT_EQ(PickColorGamut(), 0) << "the platform here has no wide-colour display";
    sWide = true;
    EXPECT_EQ(PickColorGamut(usable), 0) << "the frame's answer is kept";
    ResetColorGamutForTests();
    // After the reset the list is searched again, and now its first entry, 3, is usable.
    EXPECT_EQ(PickColorGamut(usable), 3);
    ResetColorGamutForTests();
    settings->m_ColorGamuts.clear();
    // With nothing to choose from, the result falls back to gamut 0.
    EXPECT_EQ(PickColorGamut(usable), 0) << "an empty list";
}
} // namespace ScreenManagerTesting
