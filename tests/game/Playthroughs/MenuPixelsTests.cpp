// The menu's texts and sprites in the pictures of the played game: the
// title's rect, as the running player lays it out, holds letters and the
// background between them while the rect beside it holds none; the active
// page indicator shows its sprite's round dot; the level pages' mask draws
// nothing of its own; choosing another language
// redraws the title in it; and the same run gives the same picture.
#include <algorithm>
#include <cstdlib>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
constexpr const char* kTitlePath = "Canvas/StartShownPanel/Text01MenuTitle";
constexpr const char* kIndicatorPath = "Canvas/PageIndicators/PageIndicator1";
constexpr int kPictureFrame = 12;

// The letters are near white on the blue the menu's camera clears to.
bool IsLetter(const uint8_t* pixel)
{
    return pixel[0] >= 200 && pixel[1] >= 200 && pixel[2] >= 200;
}
bool IsBackground(const uint8_t* pixel)
{
    return std::abs(pixel[0] - 49) <= 2 && std::abs(pixel[1] - 77) <= 2 && std::abs(pixel[2] - 121) <= 2;
}

struct PixelRect
{
    int x0, y0, x1, y1; // from the bottom left, inclusive
};

PixelRect Inside(const ControlRect& control)
{
    return {int(control.x0) + 1, int(control.y0) + 1, int(control.x1) - 1, int(control.y1) - 1};
}

template <class Test>
int CountPixels(const PNGPicture& picture, const PixelRect& rect, Test test)
{
    int count = 0;
    for (int y = std::max(rect.y0, 0); y <= std::min(rect.y1, int(picture.height) - 1); ++y)
        for (int x = std::max(rect.x0, 0); x <= std::min(rect.x1, int(picture.width) - 1); ++x)
            count += test(picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y))) ? 1 : 0;
    return count;
}

int DifferingPixels(const PNGPicture& a, const PNGPicture& b, const PixelRect& rect)
{
    int count = 0;
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; ++x)
        {
            const uint8_t* p = a.Pixel(uint32_t(x), a.height - 1 - uint32_t(y));
            const uint8_t* q = b.Pixel(uint32_t(x), b.height - 1 - uint32_t(y));
            count += std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2])) > 60 ? 1 : 0;
        }
    return count;
}

class PlaythroughMenuPixelsTest : public PlaythroughControlsTest
{
protected:
    // The menu's picture at the frame, with the controls as laid out then.
    std::string Picture(const std::string& name, const std::string& script, std::vector<ControlRect>& controls)
    {
        std::vector<std::string> arguments = {"--seed", "1", "--frames", std::to_string(kPictureFrame + 1)};
        if (!script.empty())
        {
            const std::string path = m_Root + "/" + name + ".txt";
            std::ofstream(path) << script;
            arguments.insert(arguments.end(), {"--input", path});
        }
        const std::string picture = m_Root + "/" + name + ".png";
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(kPictureFrame), picture});
        const PlaythroughRun run = Play(arguments, FreshDataHome());
        ExpectCleanRun(run);
        controls = ControlsPrintedBy(run.child.output, kMenuControls, "control-at-quit");
        return picture;
    }
};

TEST_F(PlaythroughMenuPixelsTest, PicturesOfTheMenuShowTheTitlesLettersTheIndicatorsSpriteAndTheTitleInDeutsch)
{
    std::vector<ControlRect> menu, again, german;
    const std::string first = Picture("menu", "", menu);
    const std::string second = Picture("again", "", again);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(second)) << "the same run gives the same picture";

    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(first, picture, error)) << error;
    const ControlRect* title = FindControl(menu, kTitlePath);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->active);
    ASSERT_EQ(title->graphicClass, "Text");
    const PixelRect titleRect = Inside(*title);
    const int letters = CountPixels(picture, titleRect, IsLetter);
    const int background = CountPixels(picture, titleRect, IsBackground);
    EXPECT_GT(letters, 200) << "the title's letters";
    EXPECT_GT(background, letters) << "letters, not a filled box";
    const int width = titleRect.x1 - titleRect.x0;
    const PixelRect beside{titleRect.x1 + 8, titleRect.y0, std::min(titleRect.x1 + 8 + width, int(picture.width) - 1), titleRect.y1};
    ASSERT_GT(beside.x1 - beside.x0, 100) << "room beside the title";
    EXPECT_EQ(CountPixels(picture, beside, IsLetter), 0);
    EXPECT_EQ(CountPixels(picture, beside, IsBackground), (beside.x1 - beside.x0 + 1) * (beside.y1 - beside.y0 + 1));

    // The active indicator's sprite is a white dot with clear corners.
    const ControlRect* indicator = FindControl(menu, kIndicatorPath);
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(indicator->graphicClass, "Image");
    const uint8_t* centre = picture.Pixel(uint32_t(indicator->CentreX()), picture.height - 1 - uint32_t(indicator->CentreY()));
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(centre[channel], 245, 6) << channel;
    const uint8_t* corner = picture.Pixel(uint32_t(indicator->x0) + 1, picture.height - 1 - (uint32_t(indicator->y0) + 1));
    EXPECT_TRUE(IsBackground(corner)) << "the sprite's clear corner";

    // The level pages' viewport masks the pages without drawing its own white
    // image: where no other control is drawn, its rect holds the background.
    const ControlRect* viewport = FindControl(menu, "Canvas/LevelPages/Viewport");
    ASSERT_NE(viewport, nullptr);
    ASSERT_EQ(viewport->color[3], 1.0f) << "an opaque image behind the mask";
    int probed = 0, plain = 0;
    for (float y = viewport->y0 + 5.0f; y < viewport->y1; y += 10.0f)
        for (float x = viewport->x0 + 5.0f; x < viewport->x1; x += 10.0f)
        {
            const bool covered = std::any_of(menu.begin(), menu.end(), [&](const ControlRect& control) {
                return &control != viewport && control.active && control.color[3] > 0.0f && control.Contains(x, y);
            });
            if (covered)
                continue;
            ++probed;
            plain += IsBackground(picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y))) ? 1 : 0;
        }
    EXPECT_GT(probed, 200);
    EXPECT_EQ(plain, probed);

    // Deutsch, tapped where it is drawn, turns the title into "Reaktor".
    const ControlRect* deutsch = FindControl(menu, "Canvas/LanguagePanel/Deutsch");
    ASSERT_NE(deutsch, nullptr);
    ASSERT_TRUE(deutsch->active && deutsch->button);
    const std::string chosen = Picture("deutsch", TapLine(4, deutsch->CentreX(), deutsch->CentreY()) + "\n", german);
    ASSERT_FALSE(HasFailure());
    PNGPicture translated;
    ASSERT_TRUE(ReadPNGForTests(chosen, translated, error)) << error;
    EXPECT_GT(CountPixels(translated, titleRect, IsLetter), 200);
    EXPECT_GT(DifferingPixels(picture, translated, titleRect), 30) << "the title's letters changed";
    const ControlRect* panel = FindControl(german, "Canvas/LanguagePanel/Deutsch");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->active) << "the language was chosen";
}
} // namespace
