// The web view controller: its layout, loading through the URL policy, the
// close button resuming the player, and the error page's text.
#include <gtest/gtest.h>
#include "Classes/WebViewController.h"
#include "PlatformDependent/iPhonePlayer/OpenURL.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The player's pause needs its build settings, an object of the model.
class WebViewControllerTest : public ObjectModelTest
{
};

TEST_F(WebViewControllerTest, LoadingHandsTheAddressToThePolicyAndClosingResumesThePlayer)
{
    SetOpenURLHasWindow(false);
    // The pause state is global, so it is reset here and again at the end.
    ResetPlayerStateForTests();
    SetManagerAtIndex(kManagerBuildSettings, NewRegisteredObject<BuildSettings>());
    SetPlayerPause(kPlayerPaused, false);
    // Without a paused start, the check for a running player after closing would prove nothing.
    ASSERT_EQ(GetPlayerPause(), kPlayerPaused);
    {
        // The inner scope destroys the controller before the build settings are taken away again.
        WebViewController controller;
        // These are references, so the later checks see what Load and Action change.
        const WebViewController::WebView& view = controller.GetWebView();
        const WebViewController::CloseButton& button = controller.GetCloseButton();
        // The view covers 16 + 432 = 448, exactly where the button starts, and the button ends at
        // 448 + 32 = 480.
        EXPECT_EQ(view.frame.y, 16.0);
        EXPECT_EQ(view.frame.height, 432.0);
        EXPECT_EQ(button.frame.y, 448.0);
        EXPECT_EQ(button.frame.width, 320.0);
        EXPECT_EQ(button.frame.height, 32.0);
        EXPECT_STREQ(button.title.c_str(), "Close");
        EXPECT_FALSE(view.shown);

        // Capturing starts after construction, so the single entry can only come from Load.
        ScopedLogCapture capture;
        controller.Load("https://example.com/help");
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Opening URL: https://example.com/help");
        EXPECT_TRUE(view.shown && button.shown);

        controller.Action();
        // Both the view and the button have to be hidden for this to hold.
        EXPECT_FALSE(view.shown || button.shown);
        EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    }
    SetManagerAtIndex(kManagerBuildSettings, nullptr);
    ResetPlayerStateForTests();
}

TEST(WebViewController, AFailedLoadShowsTheRedErrorPage)
{
    WebViewController controller;
    controller.WebViewDidStartLoad();
    // The message is placed after the line break, inside the font element.
    controller.WebViewDidFailLoad("The host could not be found.");
    EXPECT_STREQ(controller.GetWebView().html.c_str(),
                 "<html><center><font size=+5 color='red'>An error occurred:<br>The host could not be found.</font></center></html>");
}
} // namespace
