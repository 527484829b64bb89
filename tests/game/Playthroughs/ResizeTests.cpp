// The menu on a main view resized under it: the canvas scaler takes the
// smaller of the new width's and height's ratios to the 1334 x 750
// reference, the controls are laid out at the new factor, the picture draws the title and the controls
// where they are laid out, and a tap where a button is drawn presses it.
#include <algorithm>
#include <cmath>
#include <sstream>
#include "tests/Support/PNGReader.h"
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
    PlaythroughRun PlayMenu(const std::string& name, const std::string& script, const std::string& home, int frames = kLastFrame + 1)
    {
        const std::string path = m_Root + "/" + name + ".txt";
        std::ofstream(path) << script;
        return Play({"--seed", "1", "--frames", std::to_string(frames), "--input", path}, home);
    }
};

TEST_F(PlaythroughResizeTest, ResizeOfTheMainViewScalesTheMenuByTheSmallerRatioAndATapAtTheNewCentrePressesTheButton)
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

    // The whole reference area stays in view: the smaller of the width's and the height's ratios.
    const float pixelsWide = kResizedWidth * kHeadlessViewScale, pixelsHigh = kResizedHeight * kHeadlessViewScale;
    const float factor = std::min(pixelsWide / 1334.0f, pixelsHigh / 750.0f);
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

// The main screen's title, and the button pressed at every size (a press
// changes nothing on the menu: the address goes to the log headless).
constexpr const char* kMenuTitlePath = "Canvas/StartShownPanel/Text01MenuTitle";
constexpr const char* kPressedPath = "Canvas/StartShownPanel/MainBar/LinkButton";

// Sizes in points, two pixels a point: smaller, larger and of another shape
// than the 667 x 375 the view starts with.
struct ViewSize
{
    int width, height;
};
constexpr ViewSize kSizes[] = {{500, 281}, {800, 450}, {450, 350}};

// The menu's layout after each resize, as the resize probe printed it: a
// control's path coming round again starts the next layout.
std::vector<std::vector<ControlRect>> LayoutsAfterEachResize(const std::string& output, const std::string& probe)
{
    std::vector<std::vector<ControlRect>> layouts;
    for (const ControlRect& control : ControlsPrintedBy(output, probe))
    {
        if (layouts.empty() || (!layouts.back().empty() && layouts.back().front().path == control.path))
            layouts.emplace_back();
        layouts.back().push_back(control);
    }
    return layouts;
}

class PlaythroughResizeSizesTest : public PlaythroughResizeTest
{
protected:
    static constexpr const char* kResizedMenuControls = "MenuResized";
    static constexpr const char* kPressedClicks = "LinkClicks";

    // The menu's controls at the start and after each resize, and the clicks
    // of the pressed button (object 725 of the menu).
    std::vector<BundleProbe> Probes() const override
    {
        std::vector<BundleProbe> probes = PlaythroughControlsTest::Probes();
        probes.push_back(BundleProbe{"ResizedControlRectProbe", "Menu.json", kResizedMenuControls, "rootObject", 10});
        probes.push_back(BundleProbe{"ButtonClickProbe", "Menu.json", kPressedClicks, "button", 725});
        return probes;
    }

    // Resized at frames 4, 12 and 20, each size's events 4 frames later.
    static int ResizeFrame(size_t size) { return 4 + 8 * int(size); }
    static std::string ResizeLine(size_t size)
    {
        return std::to_string(ResizeFrame(size)) + " resize " + std::to_string(kSizes[size].width) + " " + std::to_string(kSizes[size].height) + "\n";
    }
};

// The text's letters in the picture: how many pixels of its colour its rect
// holds, and their horizontal and vertical middle (pixels from the bottom left).
int LettersIn(const ControlRect& text, const PNGPicture& picture, float& middleX, float& middleY)
{
    int letters = 0;
    float left = text.x1, right = text.x0, bottom = text.y1, top = text.y0;
    for (float y = std::max(text.y0, 0.0f); y < std::min(text.y1, float(picture.height)); y += 1.0f)
        for (float x = std::max(text.x0, 0.0f); x < std::min(text.x1, float(picture.width)); x += 1.0f)
            if (PixelShows(PixelAt(picture, x, y), text.color, 40))
            {
                ++letters;
                left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
            }
    middleX = 0.5f * (left + right);
    middleY = 0.5f * (bottom + top);
    return letters;
}

TEST_F(PlaythroughResizeSizesTest, ResizeToASmallerALargerAndAnotherShapeDrawsTheTitleAndControlsWhereTheyAreLaidOutAndATapThereClicks)
{
    std::string script;
    std::vector<std::string> pictures;
    for (size_t size = 0; size < std::size(kSizes); ++size)
    {
        pictures.push_back(m_Root + "/size" + std::to_string(size) + ".png");
        script += ResizeLine(size) + std::to_string(ResizeFrame(size) + 4) + " screenshot " + pictures.back() + "\n";
    }
    const PlaythroughRun drawn = PlayMenu("sizes", script, FreshDataHome(0, "English"), ResizeFrame(std::size(kSizes)));
    ExpectCleanRun(drawn);
    const std::vector<ControlRect> unscaled = ControlsPrintedBy(drawn.child.output, kMenuControls);
    const std::vector<std::vector<ControlRect>> layouts = LayoutsAfterEachResize(drawn.child.output, kResizedMenuControls);
    ASSERT_EQ(layouts.size(), std::size(kSizes)) << drawn.child.output;
    const ControlRect* pressedUnscaled = FindControl(unscaled, kPressedPath);
    ASSERT_NE(pressedUnscaled, nullptr) << drawn.child.output;

    std::string taps;
    for (size_t size = 0; size < std::size(kSizes); ++size)
    {
        const std::string what = std::to_string(kSizes[size].width) + " x " + std::to_string(kSizes[size].height) + " points";
        const std::vector<ControlRect>& layout = layouts[size];
        const ControlRect* title = FindControl(layout, kMenuTitlePath);
        const ControlRect* pressed = FindControl(layout, kPressedPath);
        ASSERT_TRUE(title && pressed && title->active && pressed->active) << what << "\n" << drawn.child.output;
        PNGPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(pictures[size], picture, error)) << error;
        // The back buffer is the view's pixels.
        const float pixelsWide = float(kSizes[size].width) * kHeadlessViewScale, pixelsHigh = float(kSizes[size].height) * kHeadlessViewScale;
        ASSERT_EQ(picture.width, uint32_t(pixelsWide)) << what;
        ASSERT_EQ(picture.height, uint32_t(pixelsHigh)) << what;
        // Laid out at the smaller of the width's and the height's ratios.
        const float factor = std::min(pixelsWide / 1334.0f, pixelsHigh / 750.0f);
        EXPECT_NEAR((pressed->x1 - pressed->x0) / (pressedUnscaled->x1 - pressedUnscaled->x0), factor, 1e-3f) << what;
        // The title's letters lie in its rect, about its middle.
        float middleX = 0.0f, middleY = 0.0f;
        EXPECT_GE(LettersIn(*title, picture, middleX, middleY), 100) << what << ": the title's letters at its rect";
        EXPECT_NEAR(middleX, title->CentreX(), 0.1f * (title->x1 - title->x0)) << what;
        EXPECT_NEAR(middleY, title->CentreY(), 0.5f * (title->y1 - title->y0)) << what;
        // The button's colour inside its either end, on its centre's row, clear of its label.
        for (const float x : {pressed->x0 + 6.0f, pressed->x1 - 6.0f})
        {
            float colour[3];
            const float y = pressed->CentreY();
            ComposedColourAt(layout, layout.size(), x, y, colour);
            EXPECT_TRUE(PixelShows(PixelAt(picture, x, y), colour, 3)) << what << ": " << kPressedPath << " at " << x << ", " << y;
        }
        // The tap at the drawn centre, in points from the top left.
        std::ostringstream tap;
        tap << ResizeFrame(size) + 4 << " tap 0 " << pressed->CentreX() / kHeadlessViewScale << " " << (pixelsHigh - pressed->CentreY()) / kHeadlessViewScale
            << "\n";
        taps += ResizeLine(size) + tap.str();
    }

    // The same sizes, a tap at the button's drawn centre in each: three clicks.
    const PlaythroughRun tapped = PlayMenu("size-taps", taps, FreshDataHome(0, "English"), ResizeFrame(std::size(kSizes)));
    ExpectCleanRun(tapped);
    size_t clicks = 0;
    const std::string clicked = "probe " + std::string(kPressedClicks) + ": clicked\n";
    for (size_t at = tapped.child.output.find(clicked); at != std::string::npos; at = tapped.child.output.find(clicked, at + 1))
        ++clicks;
    EXPECT_EQ(clicks, std::size(kSizes)) << taps << tapped.child.output;
}
} // namespace
