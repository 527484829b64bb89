/*
 * Checks that resetting the splash screen settings restores every default tested here, whatever
 * the fields held before, and that the logo list gives up its memory correctly. The list is tried
 * both with a buffer of its own, measured through the memory manager's total, and with one
 * borrowed from the caller.
 */
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/SplashScreenSettings.h"

namespace
{
PlayerSettings* FakeOwner()
{
    // One static address, the same on each call, so the owner can be compared later. No
    // PlayerSettings lives there, so the pointer must not be dereferenced.
    static int storage;
    return reinterpret_cast<PlayerSettings*>(&storage);
}

void ExpectWholeTexture(const Rectf& rect)
{
    EXPECT_EQ(rect.x, 0.0f);
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.width, 1.0f);
    EXPECT_EQ(rect.height, 1.0f);
}

TEST(SplashScreenSettings, ResetGivesTheDefaultsOfANewProject)
{
    SplashScreenSettings settings(FakeOwner());
    // Spoils a few fields first, so that the values below must come from Reset and not from the
    // constructor.
    settings.m_ShowQuarnSplashScreen = false;
    settings.m_SplashScreenDrawMode = 1;
    settings.m_SplashScreenBackgroundLandscapeUvs = Rectf(0.5f, 0.5f, 0.25f, 0.25f);
    settings.m_SplashScreenBackgroundPortrait.SetInstanceID(42);
    settings.Reset();

    EXPECT_EQ(settings.GetOwner(), FakeOwner());
    EXPECT_TRUE(settings.GetShowSplashScreen());
    EXPECT_TRUE(settings.m_ShowQuarnSplashLogo);
    EXPECT_EQ(settings.m_SplashScreenLogoStyle, 1);
    EXPECT_EQ(settings.m_SplashScreenAnimation, 1);
    EXPECT_EQ(settings.m_SplashScreenDrawMode, 0);
    EXPECT_EQ(settings.m_SplashScreenBackgroundAnimationZoom, 1.0f);
    EXPECT_EQ(settings.m_SplashScreenLogoAnimationZoom, 1.0f);
    EXPECT_EQ(settings.GetBackgroundLandscapeAspect(), 1.0f);
    EXPECT_EQ(settings.GetBackgroundPortraitAspect(), 1.0f);
    EXPECT_EQ(settings.m_SplashScreenOverlayOpacity, 1.0f);
    ExpectWholeTexture(settings.GetBackgroundLandscapeUvs());
    ExpectWholeTexture(settings.GetBackgroundPortraitUvs());
    EXPECT_EQ(settings.GetBackgroundLandscapeTextureID(), 0);
    EXPECT_EQ(settings.GetBackgroundPortraitTextureID(), 0);
    EXPECT_EQ(settings.m_VirtualRealitySplashScreen.GetInstanceID(), 0);

    const ColorRGBAf& color = settings.m_SplashScreenBackgroundColor;
    EXPECT_FLOAT_EQ(color.r, 35.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.g, 31.0f / 255.0f);
    EXPECT_FLOAT_EQ(color.b, 32.0f / 255.0f);
    EXPECT_EQ(color.a, 1.0f);
    EXPECT_NEAR(color.r, 0.137255f, 1e-6f);
}

TEST(SplashScreenSettings, ResettingTwiceLeavesAnEmptyLogoListAndNoBuffer)
{
    // Taken before the settings exist, so the total must return to it once Reset has released the
    // list's buffer, and again after the destructor.
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    {
        SplashScreenSettings settings(FakeOwner());
        for (int i = 0; i < 5; ++i)
            settings.m_SplashScreenLogos.push_back(SplashScreenLogo{});
        settings.Reset();
        settings.Reset();
        EXPECT_TRUE(settings.m_SplashScreenLogos.empty());
        EXPECT_EQ(settings.m_SplashScreenLogos.capacity(), 0u);
        EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
    }
    EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
}

TEST(SplashScreenSettings, ResetLetsGoOfAForeignLogoBufferWithoutFreeingIt)
{
    SplashScreenLogo storage[2];
    storage[0].m_Duration = 3.0f;
    SplashScreenSettings settings(FakeOwner());
    // The list now points at the stack array, with size and capacity 2. Freeing that memory would
    // be invalid.
    settings.m_SplashScreenLogos.assign_external(storage, 2, 2);
    settings.Reset();
    EXPECT_TRUE(settings.m_SplashScreenLogos.empty());
    // The element keeps its 3.0, so Reset drops the pointer without clearing what it pointed to.
    EXPECT_EQ(storage[0].m_Duration, 3.0f);
}
} // namespace
