// The menu on a main view resized under it: the canvas scaler blends the
// new width and height against the 1334 x 750 reference, the controls are
// laid out at the new factor, and a tap where a button is now drawn presses it.
#include <cmath>
#include <sstream>
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
constexpr const char* kEnglishPath = "Canvas/LanguagePanel/English";
// The view's new size in points; the headless screen has two pixels a point.
constexpr float kResizedWidth = 1000.0f, kResizedHeight = 500.0f;
constexpr int kResizeFrame = 4;
constexpr int kLastFrame = 12;

class PlaythroughResizeTest : public PlaythroughControlsTest
{
protected:
    PlaythroughRun PlayMenu(const std::string& name, const std::string& script, const std::string& home)
    {
        const std::string path = m_Root + "/" + name + ".txt";
        std::ofstream(path) << script;
        return Play({"--seed", "1", "--frames", std::to_string(kLastFrame + 1), "--input", path}, home);
    }
};

TEST_F(PlaythroughResizeTest, ResizeOfTheMainViewScalesTheMenuByTheBlendedRatiosAndATapAtTheNewCentrePressesTheButton)
{
    std::ostringstream resize;
    resize << kResizeFrame << " resize " << kResizedWidth << " " << kResizedHeight << "\n";
    const PlaythroughRun resized = PlayMenu("resize", resize.str(), FreshDataHome());
    ExpectCleanRun(resized);
    const std::vector<ControlRect> initial = ControlsPrintedBy(resized.child.output, kMenuControls);
    const ControlRect* before = FindControl(initial, kEnglishPath);
    const std::vector<ControlRect> after = ControlsPrintedBy(resized.child.output, kMenuControls, "control-at-quit");
    const ControlRect* english = FindControl(after, kEnglishPath);
    ASSERT_TRUE(before && english) << resized.child.output;

    // Weight 0.5: the geometric mean of the width's and the height's ratios.
    const float pixelsWide = kResizedWidth * kHeadlessViewScale, pixelsHigh = kResizedHeight * kHeadlessViewScale;
    const float factor = std::sqrt(pixelsWide / 1334.0f * (pixelsHigh / 750.0f));
    EXPECT_NEAR((english->x1 - english->x0) / (before->x1 - before->x0), factor, 1e-3f);
    EXPECT_NEAR((english->y1 - english->y0) / (before->y1 - before->y0), factor, 1e-3f);
    EXPECT_GT(english->x0, 0.0f);
    EXPECT_LT(english->x1, pixelsWide);
    EXPECT_GT(english->y0, 0.0f);
    EXPECT_LT(english->y1, pixelsHigh);
    ASSERT_FALSE(before->Contains(english->CentreX(), english->CentreY())) << "the button moved off its old centre";

    // The tap in the resized view's points, from its top left.
    std::ostringstream tap;
    tap << resize.str() << kResizeFrame + 4 << " tap 0 " << english->CentreX() / kHeadlessViewScale << " "
        << (pixelsHigh - english->CentreY()) / kHeadlessViewScale << "\n";
    const std::string home = FreshDataHome();
    const PlaythroughRun tapped = PlayMenu("tap", tap.str(), home);
    ExpectCleanRun(tapped);
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_NE(stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\""), std::string::npos) << tap.str() << stored;
    const std::vector<ControlRect> shown = ControlsPrintedBy(tapped.child.output, kMenuControls, "control-at-quit");
    const ControlRect* chosen = FindControl(shown, kEnglishPath);
    ASSERT_NE(chosen, nullptr);
    EXPECT_FALSE(chosen->active) << "the language panel closed";
}
} // namespace
