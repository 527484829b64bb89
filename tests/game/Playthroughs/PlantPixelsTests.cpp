// Level 1 in the pictures of the played game: the intro panel on top shows
// its text's letters on the panel's colour, every labelled control its
// label's letters on its own colour, and the heat and pressure gauges'
// needles are drawn where the risen heat has turned them. Every position comes from the
// layout the running player prints; the same run gives the same picture.
#include <algorithm>
#include <cmath>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughScriptSupport.h"

namespace
{
// The level select's click: the plant scene has loaded a few frames later.
constexpr int kLevelClickFrame = 12;
constexpr int kIntroFrame = 25;
// After level1.txt resumed the panels and set the power to 1; and well after,
// with the heat risen but before the first overload.
constexpr int kPoweredFrame = 40;
constexpr int kHeatedFrame = 420;
constexpr const char* kHeatNeedlePath = "Canvas/HeatNeedle";
constexpr const char* kPressureNeedlePath = "Canvas/PressureNeedle";

bool Inside(const ControlRect& outer, const ControlRect& inner)
{
    return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

class PlaythroughPlantPixelsTest : public PlaythroughControlsTest
{
protected:
    struct Shot
    {
        std::string file;
        PNGPicture picture;
        std::vector<ControlRect> plant;
    };

    // The plant's picture at the frame, with its controls as laid out then.
    Shot Picture(const std::string& name, const std::string& script, int frame)
    {
        Shot shot;
        const std::string path = m_Root + "/" + name + ".txt";
        std::ofstream(path) << script;
        shot.file = m_Root + "/" + name + ".png";
        const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(frame + 1), "--input", path, "--screenshot-at",
                                         std::to_string(frame), shot.file},
                                        FreshDataHome());
        ExpectCleanRun(run);
        shot.plant = ControlsPrintedBy(run.child.output, kPlantControls, "control-at-quit");
        std::string error;
        EXPECT_TRUE(ReadPNGForTests(shot.file, shot.picture, error)) << error;
        return shot;
    }

    // level1.txt's lines up to the frame.
    std::string Level1Until(int frame) const
    {
        std::string head;
        for (const ScriptLine& line : ReadScriptLines(ReadWholeFile(Script("level1.txt"))))
            if (line.frame <= frame)
                head += std::to_string(line.frame) + " " + line.verb + line.rest + "\n";
        return head;
    }
};

TEST_F(PlaythroughPlantPixelsTest, PicturesOfLevelOneShowTheIntroPanelsLettersEveryLabelAndTheHeatAndPressureNeedlesTurnedByTheRisenHeat)
{
    const Shot intro = Picture("intro", Level1Until(kLevelClickFrame), kIntroFrame);
    const Shot again = Picture("again", Level1Until(kLevelClickFrame), kIntroFrame);
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(ReadWholeFile(intro.file) == ReadWholeFile(again.file)) << "the same run gives the same picture";

    // The intro panel drawn last (printed last) is on top.
    const ControlRect* panel = nullptr;
    for (const char* name : {"Canvas/Level01/MessagePanel", "Canvas/Level01/SecondIntroPanel"})
        if (const ControlRect* candidate = FindControl(intro.plant, name); candidate && candidate->active)
            if (!panel || candidate > panel)
                panel = candidate;
    ASSERT_NE(panel, nullptr) << "an intro panel shows";
    const ControlRect* text = nullptr;
    const ControlRect* resume = FindControl(intro.plant, panel->path + "/Resume");
    for (const ControlRect& control : intro.plant)
        if (control.active && control.graphicClass == "Text" && control.path.rfind(panel->path + "/", 0) == 0 && Inside(*panel, control) &&
            (!text || (control.x1 - control.x0) * (control.y1 - control.y0) > (text->x1 - text->x0) * (text->y1 - text->y0)))
            text = &control;
    ASSERT_TRUE(text && resume && resume->active) << "the panel's text and Resume button";

    // Letters (the text's near white) and the panel's own colour between them.
    int letters = 0, background = 0;
    for (float y = text->y0 + 1.0f; y < text->y1 - 1.0f; y += 1.0f)
        for (float x = text->x0 + 1.0f; x < text->x1 - 1.0f; x += 1.0f)
        {
            const uint8_t* pixel = PixelAt(intro.picture, x, y);
            letters += PixelShows(pixel, text->color, 40) ? 1 : 0;
            background += PixelShows(pixel, panel->color, 2) ? 1 : 0;
        }
    EXPECT_GT(letters, 150) << "the intro text's letters";
    EXPECT_GT(background, letters) << "letters, not a filled box";

    // Every labelled control of the plant shows its label's letters on its own colour: the panels' buttons, the shop, the signs.
    EXPECT_GE(ExpectLabelsShowLetters(intro.plant, intro.picture, "intro"), 20);

    // The heat and pressure gauges' needles, drawn where the risen heat has
    // turned them: the probe's opposite corners of a rotated rect give its centre.
    const Shot powered = Picture("powered", Level1Until(kPoweredFrame), kPoweredFrame);
    const Shot heated = Picture("heated", Level1Until(kHeatedFrame), kHeatedFrame);
    ASSERT_FALSE(HasFailure());
    for (const char* path : {kHeatNeedlePath, kPressureNeedlePath})
    {
        const ControlRect* cool = FindControl(powered.plant, path);
        const ControlRect* hot = FindControl(heated.plant, path);
        ASSERT_TRUE(cool && hot && cool->active) << path;
        const float coolX = cool->CentreX(), coolY = cool->CentreY(), hotX = hot->CentreX(), hotY = hot->CentreY();
        ASSERT_GT(std::hypot(hotX - coolX, hotY - coolY), 15.0f) << path << ": the needle turned";
        EXPECT_TRUE(PixelShows(PixelAt(powered.picture, coolX, coolY), cool->color, 2)) << path << " at " << coolX << ", " << coolY;
        EXPECT_TRUE(PixelShows(PixelAt(heated.picture, hotX, hotY), hot->color, 2)) << path << " at " << hotX << ", " << hotY;
        EXPECT_FALSE(PixelShows(PixelAt(heated.picture, coolX, coolY), cool->color, 40)) << path << ": the needle left its place";
        EXPECT_FALSE(PixelShows(PixelAt(powered.picture, hotX, hotY), hot->color, 40)) << path << ": the needle was not there yet";
    }
}
} // namespace
