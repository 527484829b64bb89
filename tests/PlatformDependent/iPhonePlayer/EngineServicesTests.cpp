/*
 * Checks the answers the engine gives its shell about displays, framebuffer settings and screen
 * size. The display tests pass lists of ShellScreen pointers and read the entries back by index.
 * The rendering tests first ask with no settings installed, to pin the fallbacks, then put
 * PlayerSettings or QualitySettings into the manager slots, change their fields and ask again. The
 * display list, manager slots, graphics caps and screen manager outlive a single test, so the
 * fixtures reset them, and the last test, which has no fixture, destroys its screen manager
 * itself.
 */
#include <gtest/gtest.h>
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class EngineDisplayListTest : public ::testing::Test
{
protected:
    // The display list is global, so it is reset on both sides of a test: entries keep their
    // index, and leftovers would shift where new screens land.
    void SetUp() override { ResetEngineDisplayListForTests(); }
    void TearDown() override { ResetEngineDisplayListForTests(); }
    void Update(std::initializer_list<ShellScreen*> screens)
    {
        // The list's backing array lives only until the calling statement ends, which is long
        // enough for this call; the screens themselves are fixture members, so their addresses
        // stay valid for the whole test.
        ShellScreen* const* begin = screens.begin();
        EngineUpdateDisplayList(begin, static_cast<int32_t>(screens.size()));
    }
    ShellScreen m_Screens[9] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}, {7, 7, 1}, {8, 8, 1}, {9, 9, 1}};
};

TEST_F(EngineDisplayListTest, EntriesKeepTheirIndexAndClearedOnesAreReusedFirst)
{
    ShellScreen* a = &m_Screens[0];
    ShellScreen* b = &m_Screens[1];
    ShellScreen* c = &m_Screens[2];
    ShellScreen* d = &m_Screens[3];
    ResetDeferredPlayerEventsForTests();
    Update({a, b, c});
    EXPECT_TRUE(IsDisplayListChangeQueued());
    ResetDeferredPlayerEventsForTests();
    // Dropping b clears entry 1 but does not move c down from index 2, so the count stays 3 with a
    // null hole in the middle.
    Update({a, c});
    EXPECT_EQ(GetEngineDisplayCount(), 3);
    EXPECT_EQ(GetEngineDisplayNative(1), nullptr);
    EXPECT_EQ(GetDisplayInfo(1), nullptr);
    EXPECT_EQ(GetEngineDisplayNative(2), c);
    // The new screen d fills the hole at index 1 instead of being appended as a fourth entry, so
    // the count is still 3.
    Update({a, c, d});
    EXPECT_TRUE(IsDisplayListChangeQueued());
    ResetDeferredPlayerEventsForTests();
    EXPECT_EQ(GetEngineDisplayCount(), 3);
    EXPECT_EQ(GetEngineDisplayNative(1), d);

    // Indices outside 0 to 2 give null, just as the cleared entry did.
    EXPECT_EQ(GetDisplayInfo(-1), nullptr);
    EXPECT_EQ(GetDisplayInfo(3), nullptr);
    EXPECT_TRUE(IsPrimaryDisplay(0));
    EXPECT_FALSE(IsPrimaryDisplay(1));

    // An empty update clears the entries, yet the count stays at 3; callers walking the list by
    // count must therefore expect null entries, even at index 0.
    Update({});
    EXPECT_EQ(GetEngineDisplayNative(0), nullptr);
    EXPECT_EQ(GetEngineDisplayCount(), 3);
}

TEST_F(EngineDisplayListTest, ANinthDisplayIsLeftOut)
{
    ShellScreen* all[9];
    for (int i = 0; i < 9; ++i)
        all[i] = &m_Screens[i];
    // Screens are taken in order, so the last one that fits is at index 7 and the ninth is dropped
    // without disturbing the others.
    EngineUpdateDisplayList(all, 9);
    EXPECT_EQ(GetEngineDisplayCount(), kMaxEngineDisplays);
    EXPECT_EQ(GetEngineDisplayNative(7), &m_Screens[7]);
    EXPECT_EQ(GetEngineDisplayNative(8), nullptr);
}

class EngineRenderingParametersTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetGraphicsCapsForTests();
        // The objects are created but not yet put into the manager slots, so a test can first
        // check the answers without settings and then install the one it needs.
        m_Player = NewRegisteredObject<PlayerSettings>();
        m_Quality = NewRegisteredObject<QualitySettings>();
        ASSERT_NE(m_Player, nullptr);
        ASSERT_NE(m_Quality, nullptr);
    }
    void TearDown() override
    {
        // The slots are emptied before the base fixture's teardown, so they hold no pointers to
        // this test's objects afterwards. The screen manager exists only in tests that created
        // one, hence the check before destroying it.
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        SetManagerAtIndex(kManagerQualitySettings, nullptr);
        if (GetScreenManagerPtr())
            DestroyScreenManager();
        ResetGraphicsCapsForTests();
        ObjectModelTest::TearDown();
    }
    PlayerSettings* m_Player = nullptr;
    QualitySettings* m_Quality = nullptr;
};

TEST_F(EngineRenderingParametersTest, MSAAIsTheQualityLevelsAtMostFourAndOneBelowTwo)
{
    // Without quality settings the caller's own count is used, raised to at least 1.
    EXPECT_EQ(EngineGetDesiredMSAASampleCount(2), 2);
    EXPECT_EQ(EngineGetDesiredMSAASampleCount(0), 1);
    SetManagerAtIndex(kManagerQualitySettings, m_Quality);
    // Pairs of quality level value and expected count: 8 is capped to 4 and 0 becomes 1. The
    // argument stays 1 throughout, so the 2 and 4 can only come from the quality level.
    for (const auto& [value, expected] : {std::pair{8, 4}, {0, 1}, {2, 2}, {1, 1}, {4, 4}})
    {
        m_Quality->GetCurrentForChange().antiAliasing = value;
        EXPECT_EQ(EngineGetDesiredMSAASampleCount(1), expected) << value;
    }
}

TEST_F(EngineRenderingParametersTest, FixedDPIScaleLowersOnlyAboveTheTargetDensity)
{
    ShellScreen screen(100, 100, 3);
    // The result -1 means that no fixed scale applies; here it is because no player settings are
    // installed.
    EXPECT_EQ(EngineGetFixedDPIScale(&screen), -1.0f);
    SetManagerAtIndex(kManagerPlayerSettings, m_Player);
    m_Player->m_ResolutionScalingMode = 1;
    m_Player->m_TargetPixelDensity = 300;
    CreateScreenManager();
    // With a target of 300 on a 458 DPI screen, the screen's scale of 3 drops to 3 * 300 / 458,
    // about 1.97.
    GetScreenManager().SetDPI(458.0f);
    // Without quality settings the factor is 1.
    EXPECT_FLOAT_EQ(EngineGetFixedDPIScale(&screen), 3.0f * 300.0f / 458.0f);
    SetManagerAtIndex(kManagerQualitySettings, m_Quality);
    m_Quality->GetCurrentForChange().resolutionScalingFixedDPIFactor = 1.0f;
    EXPECT_FLOAT_EQ(EngineGetFixedDPIScale(&screen), 3.0f * 300.0f / 458.0f);
    // A target of 500 is above the screen's 458, and scaling never raises the resolution, so the
    // answer is -1 again.
    m_Player->m_TargetPixelDensity = 500;
    EXPECT_EQ(EngineGetFixedDPIScale(&screen), -1.0f);
    m_Player->m_TargetPixelDensity = 300;
    // A density of 0 gives -1 and must not reach the division.
    GetScreenManager().SetDPI(0.0f);
    EXPECT_EQ(EngineGetFixedDPIScale(&screen), -1.0f);
    GetScreenManager().SetDPI(458.0f);
    m_Player->m_ResolutionScalingMode = 0;
    EXPECT_EQ(EngineGetFixedDPIScale(&screen), -1.0f);
}

TEST_F(EngineRenderingParametersTest, TheHomeIndicatorAndDeferredEdgesComeFromThePlayerSettings)
{
    CreateScreenManager();
    EXPECT_FALSE(EngineHideHomeIndicator());
    EXPECT_FALSE(EngineDeferSystemGesturesTop());
    SetManagerAtIndex(kManagerPlayerSettings, m_Player);
    m_Player->m_HideHomeButton = true;
    // The mode is a bit mask: 1 and 8 together defer the top and right edges, while 2 and 4
    // together defer the left and bottom ones.
    m_Player->m_DeferSystemGesturesMode = 1 | 8;
    EXPECT_TRUE(EngineHideHomeIndicator());
    EXPECT_TRUE(EngineDeferSystemGesturesTop());
    EXPECT_FALSE(EngineDeferSystemGesturesLeft());
    EXPECT_FALSE(EngineDeferSystemGesturesBottom());
    EXPECT_TRUE(EngineDeferSystemGesturesRight());
    m_Player->m_DeferSystemGesturesMode = 2 | 4;
    EXPECT_TRUE(EngineDeferSystemGesturesLeft());
    EXPECT_TRUE(EngineDeferSystemGesturesBottom());
    EXPECT_FALSE(EngineDeferSystemGesturesRight());
}

TEST_F(EngineRenderingParametersTest, ColourMemorylessAndPlayerSwitches)
{
    EXPECT_TRUE(EngineIsColorGamutSupported(0));
    EXPECT_FALSE(EngineIsColorGamutSupported(3));
    EXPECT_FALSE(EngineIsColorGamutSupported(1));
    EXPECT_FALSE(EngineIsWideColorSupported());
    EXPECT_FALSE(EngineGetWideColorRequested());
    EXPECT_FALSE(EngineGetMemorylessDepthRequested(true));
    EXPECT_FALSE(EngineGetSRGBRequested());

    SetManagerAtIndex(kManagerPlayerSettings, m_Player);
    m_Player->m_ActiveColorSpace = 1;
    EXPECT_TRUE(EngineGetSRGBRequested());
    // Mode 1 asks for memoryless depth whatever the hint, mode 2 follows the hint and mode 0
    // refuses it. In the last row mode 1 still yields false, because the device caps lack
    // memoryless textures.
    struct Case
    {
        int32_t mode;
        bool hint;
        bool caps;
        bool expected;
    };
    for (const Case& entry : {Case{1, false, true, true}, Case{2, true, true, true}, Case{2, false, true, false}, Case{0, true, true, false},
                              Case{1, true, false, false}})
    {
        m_Player->m_FramebufferDepthMemorylessMode = entry.mode;
        GetGraphicsCaps().hasMemorylessTextures = entry.caps;
        EXPECT_EQ(EngineGetMemorylessDepthRequested(entry.hint), entry.expected) << entry.mode << entry.hint << entry.caps;
    }
    m_Player->m_DisableDepthAndStencilBuffers = true;
    m_Player->m_PreserveFramebufferAlpha = true;
    m_Player->m_MetalFramebufferOnly = false;
    EXPECT_TRUE(EngineGetDisableDepthAndStencil());
    EXPECT_TRUE(EngineGetPreserveFramebufferAlpha());
    EXPECT_FALSE(EngineGetMetalFramebufferOnly());

    // Starting from 5 and 6 shows that the call writes zeros to both outputs and does not merely
    // leave them alone.
    int32_t x = 5, y = 6;
    EXPECT_EQ(EngineRelativeMouseAt(&ShellScreen::Main(), &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
} // namespace

namespace
{
TEST(EngineScreenForwards, OrientationsAndSizesComeFromTheScreenManager)
{
    EXPECT_FALSE(EngineIsOrientationEnabled(1));
    // Starting from -1 proves that the width is written as 0 even when there is no screen manager.
    int32_t width = -1, height = -1;
    EngineGetSystemScreenSize(&width, &height);
    EXPECT_EQ(width, 0);
    CreateScreenManager();
    ScreenManager& screen = GetScreenManager();
    screen.AllowOrientation(kAutorotatePortrait | kAutorotateLandscapeRight, true);
    screen.SetResolution(1334, 750);
    // Indexed by orientation number: the two allowed flags answer to 1 and 4, and the end values 0
    // and 5 are refused.
    const bool expected[] = {false, true, false, false, true, false};
    for (int32_t orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(EngineIsOrientationEnabled(orientation), expected[orientation]) << orientation;
    EngineGetWantedRenderingSize(&width, &height);
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(height, 750);
    EXPECT_EQ(EngineUpdateScreenSize(1334, 750, 3), 3);
    DestroyScreenManager();
}
} // namespace
