// The splash screen: the launch image names tried, the orientation rules of
// the splash controller and what it tells the screen manager.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/SplashScreen.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellViewController.h"
#include "Platform/Shell/ShellWindow.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

namespace
{
std::vector<std::string> NamesTried(InterfaceIdiom idiom, const OrientationMask& mask, double width, double height, int64_t orientation,
                                    double scale)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    LaunchImageNames(idiom, mask, width, height, orientation, scale, names);
    std::vector<std::string> out;
    for (const core::string& name : names)
        out.emplace_back(name.c_str());
    return out;
}

OrientationMask MaskOf(bool portrait, bool upsideDown, bool landscapeLeft, bool landscapeRight)
{
    OrientationMask mask;
    mask.portrait = portrait;
    mask.portraitUpsideDown = upsideDown;
    mask.landscapeLeft = landscapeLeft;
    mask.landscapeRight = landscapeRight;
    return mask;
}

TEST(SplashScreenTest, LaunchImageNamesFollowTheScreenAndTheOrientation)
{
    const OrientationMask portraitOnly = MaskOf(true, false, false, false);
    const OrientationMask landscapeOnly = MaskOf(false, false, true, true);
    struct Case
    {
        const char* name;
        InterfaceIdiom idiom;
        OrientationMask mask;
        double width, height;
        int64_t orientation;
        double scale;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"414 x 736 at 3, portrait only", InterfaceIdiom::kPhone, portraitOnly, 414, 736, 1, 3,
         {"LaunchImage-800-Portrait-736h@3x", "LaunchImage~736h", "LaunchImage@2x", "LaunchImage"}},
        {"375 x 812 at 3, landscape", InterfaceIdiom::kPhone, landscapeOnly, 375, 812, 3, 3,
         {"LaunchImage-1100-Landscape-2436h@3x", "LaunchImage@2x", "LaunchImage"}},
        {"375 x 667 at 2", InterfaceIdiom::kPhone, portraitOnly, 375, 667, 1, 2,
         {"LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage@2x", "LaunchImage"}},
        {"375 x 667 at 1", InterfaceIdiom::kPhone, portraitOnly, 667, 375, 1, 1,
         {"LaunchImage-800-667h", "LaunchImage-800-667h@2x", "LaunchImage~667h", "LaunchImage"}},
        {"320 x 568 at 2", InterfaceIdiom::kPhone, portraitOnly, 320, 568, 1, 2,
         {"LaunchImage-700-568h@2x", "LaunchImage~568h", "LaunchImage@2x", "LaunchImage"}},
        {"pad at 2 in portrait", InterfaceIdiom::kPad, MaskOf(true, true, true, true), 768, 1024, 1, 2,
         {"LaunchImage-700-Portrait@2x~ipad", "LaunchImage"}},
        {"pad at 1 in landscape", InterfaceIdiom::kPad, MaskOf(true, true, true, true), 1024, 768, 4, 1,
         {"LaunchImage-700-Landscape~ipad", "LaunchImage"}},
        {"an unknown phone size", InterfaceIdiom::kPhone, portraitOnly, 400, 900, 1, 2, {"LaunchImage@2x", "LaunchImage"}},
    };
    for (const Case& screen : cases)
        EXPECT_EQ(NamesTried(screen.idiom, screen.mask, screen.width, screen.height, screen.orientation, screen.scale), screen.names)
            << screen.name;
}

TEST(SplashScreenTest, TheOrientationSuffixPrefersWhatTheMaskAllows)
{
    struct Case
    {
        int64_t orientation;
        OrientationMask mask;
        const char* suffix;
    };
    const Case cases[] = {
        {1, MaskOf(true, false, false, false), "-Portrait"},  {2, MaskOf(false, true, true, false), "-Portrait"},
        {3, MaskOf(true, false, true, false), "-Landscape"},  {4, MaskOf(true, false, false, false), "-Portrait"},
        {1, MaskOf(false, false, false, true), "-Landscape"}, {0, MaskOf(false, false, false, false), "-Landscape"},
    };
    for (const Case& suffix : cases)
        EXPECT_STREQ(OrientationSuffix(suffix.orientation, suffix.mask), suffix.suffix) << suffix.orientation;
}

class SplashControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellViewControllersForTests();
        ShellScreen::ResetForTests();
        CreateScreenManager();
    }
    void TearDown() override
    {
        HideActivityIndicator();
        HideSplashScreen();
        SetQuarnInterfaceInfoForTests(nullptr);
        SetLaunchImageLookupForTests(nullptr);
        SetShellKitVersionForTests(nullptr);
        DestroyScreenManager();
        ShellScreen::ResetForTests();
        ResetShellViewControllersForTests();
    }
};

TEST_F(SplashControllerTest, OnKit10AHandsetSplashStaysInPortraitAndReportsItsPixels)
{
    // The headless main screen is 667 x 375 points at 2.
    SetShellKitVersionForTests("10.3");
    QuarnInterfaceInfo info;
    info.supportedInterfaceOrientations = 2 | 8 | 16;
    SetQuarnInterfaceInfoForTests(&info);
    SetLaunchImageLookupForTests([](const char* name) { return std::string(name) == "LaunchImage@2x"; });
    ShellWindow window(667, 375);
    ShowSplashScreen(&window);

    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(window.GetRootViewController(), controller);
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 2u) << "the landscape flags are cleared";
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance()->GetImageName(), "LaunchImage@2x");
    EXPECT_EQ(SplashScreen::Instance()->GetAutoresizingMask(), 0) << "not rotated by the kit";
    EXPECT_EQ(GetScreenManagerIPhonePtr()->GetSystemWidth(), 1334u);
    EXPECT_EQ(GetScreenManagerIPhonePtr()->GetSystemHeight(), 750u);

    ShowActivityIndicator(SplashScreen::Instance(), 1);
    ASSERT_NE(CurrentActivityIndicator(), nullptr);
    EXPECT_EQ(CurrentActivityIndicator()->GetCenterX(), SplashScreen::Instance()->GetBoundsWidth() * 0.5);
    HideActivityIndicator();
    HideSplashScreen();
    EXPECT_EQ(SplashScreen::Instance(), nullptr);
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(window.GetRootViewController(), nullptr);
}

TEST_F(SplashControllerTest, FromKit11TheSplashFollowsRotation)
{
    QuarnInterfaceInfo info;
    info.supportedInterfaceOrientations = 2 | 8 | 16;
    SetQuarnInterfaceInfoForTests(&info);
    ShellWindow window(667, 375);
    ShowSplashScreen(&window);
    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->SupportedInterfaceOrientations(), 26u);
    EXPECT_EQ(SplashScreen::Instance()->GetAutoresizingMask(), 18);
    EXPECT_EQ(SplashScreen::Instance()->GetImageName(), "") << "no launch image in the bundle";
}
} // namespace
