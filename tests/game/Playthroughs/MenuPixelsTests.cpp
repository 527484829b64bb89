// The menu's texts and sprites in the pictures of the played game: on the
// first start the language choice shows alone, the main screen hidden; then
// the title's rect, as the running player lays it out, holds letters and the
// background between them while the rect beside it holds none, every control
// shows its label's letters, the active page indicator shows its sprite's
// round dot, the level pages' mask draws nothing of its own; choosing
// another language redraws the title in it; and the same run gives the same
// picture.
#include <algorithm>
#include <cstdlib>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
constexpr const char* kTitlePath = "Canvas/StartShownPanel/Text01MenuTitle";
constexpr const char* kIndicatorPath = "Canvas/StartShownPanel/PageIndicators/PageIndicator1";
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
    struct Shot
    {
        std::string file;
        // The controls as the first frames lay them out, and as the run ends.
        std::vector<ControlRect> first, last;
    };

    // The menu's picture at the frame, a first-start picture too when asked.
    Shot Picture(const std::string& name, const std::string& script, const std::string& firstStart = std::string())
    {
        std::vector<std::string> arguments = {"--seed", "1", "--frames", std::to_string(kPictureFrame + 1)};
        if (!script.empty())
            arguments.insert(arguments.end(), {"--input", WriteScript((name + ".txt").c_str(), script)});
        Shot shot;
        shot.file = m_Root + "/" + name + ".png";
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(kPictureFrame), shot.file});
        if (!firstStart.empty())
            arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(kFirstStartFrame), firstStart});
        const PlaythroughRun run = Play(arguments, FreshDataHome());
        ExpectCleanRun(run);
        shot.first = ControlsPrintedBy(run.child.output, kMenuControls);
        shot.last = ControlsPrintedBy(run.child.output, kMenuControls, "control-at-quit");
        return shot;
    }
    static constexpr int kFirstStartFrame = 2;
};

TEST_F(PlaythroughMenuPixelsTest, PicturesOfTheMenuShowTheLanguageChoiceAloneFirstThenTheTitlesLettersEveryLabelTheIndicatorsSpriteAndTheTitleInDeutsch)
{
    // English is chosen at frame 4, after the first start's picture.
    const std::string english = "4 click Canvas/LanguagePanel/English\n";
    const std::string firstStart = m_Root + "/first.png";
    const Shot menu = Picture("menu", english, firstStart);
    const Shot again = Picture("again", english);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(ReadWholeFile(menu.file) == ReadWholeFile(again.file)) << "the same run gives the same picture";

    // The first start: the language choice alone, the main screen hidden
    // behind it until a language is chosen; every tile's rect shows the
    // choice's card or the background, never a tile.
    PNGPicture first;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(firstStart, first, error)) << error;
    int hidden = 0, tilePoints = 0;
    for (size_t i = 0; i < menu.first.size(); ++i)
    {
        const ControlRect& control = menu.first[i];
        if (control.path.rfind("Canvas/StartShownPanel/", 0) != 0)
            continue;
        EXPECT_FALSE(control.active) << control.path << " shows before a language is chosen";
        ++hidden;
        if (!control.button || control.path.find("/Level") == std::string::npos)
            continue;
        for (float y = control.y0 + 4.0f; y < control.y1 - 4.0f; y += 9.0f)
            for (float x = control.x0 + 4.0f; x < control.x1 - 4.0f; x += 9.0f)
            {
                if (std::any_of(menu.first.begin(), menu.first.end(),
                                [&](const ControlRect& c) { return c.active && c.graphicClass == "Text" && c.Contains(x, y); }))
                    continue;
                float expected[3];
                ComposedColourAt(menu.first, menu.first.size(), x, y, expected);
                EXPECT_TRUE(PixelShows(first.Pixel(uint32_t(x), first.height - 1 - uint32_t(y)), expected, 2)) << control.path << " at " << x << ", " << y;
                ++tilePoints;
            }
    }
    EXPECT_GE(hidden, 40) << "the title, the tiles, the pages and the bars";
    EXPECT_GE(tilePoints, 100);
    EXPECT_EQ(ExpectLabelsShowLetters(menu.first, first, "first start"), 5) << "the four languages and Back";

    PNGPicture picture;
    ASSERT_TRUE(ReadPNGForTests(menu.file, picture, error)) << error;
    const ControlRect* title = FindControl(menu.last, kTitlePath);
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

    // Every control of the main screen shows its label's letters: the tiles'
    // names, the locks' text over the dimmed tiles, the modes and the bar.
    EXPECT_GE(ExpectLabelsShowLetters(menu.last, picture, "main screen"), 22);

    // The active indicator's sprite is a white dot with clear corners.
    const ControlRect* indicator = FindControl(menu.last, kIndicatorPath);
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(indicator->graphicClass, "Image");
    const uint8_t* centre = picture.Pixel(uint32_t(indicator->CentreX()), picture.height - 1 - uint32_t(indicator->CentreY()));
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(centre[channel], 245, 6) << channel;
    const uint8_t* corner = picture.Pixel(uint32_t(indicator->x0) + 1, picture.height - 1 - (uint32_t(indicator->y0) + 1));
    EXPECT_TRUE(IsBackground(corner)) << "the sprite's clear corner";

    // The level pages' viewport masks the pages without drawing its own white
    // image: where no other control is drawn, its rect holds the background.
    const ControlRect* viewport = FindControl(menu.last, "Canvas/StartShownPanel/LevelPages/Viewport");
    ASSERT_NE(viewport, nullptr);
    ASSERT_EQ(viewport->color[3], 1.0f) << "an opaque image behind the mask";
    int probed = 0, plain = 0;
    for (float y = viewport->y0 + 5.0f; y < viewport->y1; y += 10.0f)
        for (float x = viewport->x0 + 5.0f; x < viewport->x1; x += 10.0f)
        {
            const bool covered = std::any_of(menu.last.begin(), menu.last.end(), [&](const ControlRect& control) {
                return &control != viewport && control.active && control.color[3] > 0.0f && control.Contains(x, y);
            });
            if (covered)
                continue;
            ++probed;
            plain += IsBackground(picture.Pixel(uint32_t(x), picture.height - 1 - uint32_t(y))) ? 1 : 0;
        }
    EXPECT_GT(probed, 200);
    EXPECT_EQ(plain, probed);

    // Deutsch, tapped where the first start draws it, turns the title into "Reaktor".
    const ControlRect* deutsch = FindControl(menu.first, "Canvas/LanguagePanel/Deutsch");
    ASSERT_NE(deutsch, nullptr);
    ASSERT_TRUE(deutsch->active && deutsch->button);
    const Shot german = Picture("deutsch", TapLine(4, deutsch->CentreX(), deutsch->CentreY()) + "\n");
    ASSERT_FALSE(HasFailure());
    PNGPicture translated;
    ASSERT_TRUE(ReadPNGForTests(german.file, translated, error)) << error;
    EXPECT_GT(CountPixels(translated, titleRect, IsLetter), 200);
    EXPECT_GT(DifferingPixels(picture, translated, titleRect), 30) << "the title's letters changed";
    const ControlRect* panel = FindControl(german.last, "Canvas/LanguagePanel/Deutsch");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->active) << "the language was chosen";
}
} // namespace

namespace MenuSettingsPixels
{
// The settings panel in each language: the overlap probe checks its texts in
// the picture's frame, and the version's word and number are laid out apart,
// each showing its letters.
TEST_F(PlaythroughMenuPixelsTest, PicturesOfTheSettingsPanelInEveryLanguageShowTheVersionWordAndNumberApart)
{
    for (const char* language : {"English", "Deutsch", "Francais", "Espanol"})
    {
        SCOPED_TRACE(language);
        const std::string script = "4 click Canvas/LanguagePanel/" + std::string(language) + "\n5 click Canvas/StartShownPanel/MainBar/SettingsButton\n";
        const std::string file = m_Root + "/settings-" + language + ".png";
        const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(kPictureFrame + 1), "--input",
                                         WriteScript((std::string(language) + ".txt").c_str(), script), "--screenshot-at",
                                         std::to_string(kPictureFrame), file},
                                        FreshDataHome());
        ExpectCleanRun(run);
        ExpectEveryControlReached(run);
        EXPECT_NE(std::find(run.textChecks.begin(), run.textChecks.end(), kPictureFrame), run.textChecks.end()) << "the probe checked the picture's frame";
        const std::vector<ControlRect> controls = ControlsPrintedBy(run.child.output, kMenuControls, "control-at-quit");
        const ControlRect* word = FindControl(controls, "Canvas/SettingsPanel/Text73Version");
        const ControlRect* number = FindControl(controls, "Canvas/SettingsPanel/VersionNumber");
        ASSERT_TRUE(word && number && word->active && number->active);
        EXPECT_LT(word->x1, number->x0) << "the word ends before the number begins";
        PNGPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(file, picture, error)) << error;
        EXPECT_GE(ExpectLabelsShowLetters(controls, picture, "settings"), 4) << "the panel's buttons";
        for (const ControlRect* text : {word, number})
            EXPECT_GE(CountPixels(picture, Inside(*text), IsLetter), 20) << text->path;
    }
}
} // namespace MenuSettingsPixels
