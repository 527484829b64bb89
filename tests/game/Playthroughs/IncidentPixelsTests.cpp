// Level 8's incident in the pictures of the played game: the incident
// Animator's trigger plays its controller's "Incident" state, whose clip
// grows the image below it beyond its rest size, and "Idle" holds it at rest
// before. Every position comes from the layout the running player prints.
#include <fstream>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
// With this seed the first incident draw (30 s in) starts one: the trigger
// is set just before kGrownFrame.
constexpr const char* kSeed = "6";
constexpr int kRestFrame = 920;
constexpr int kGrownFrame = 945;
constexpr const char* kImagePath = "Canvas/IncidentAnimatorObject/IncidentImage";
// Level 8 from the level select, its intro resumed so the clock runs.
constexpr const char* kLevel8Script = "10 click Canvas/LanguagePanel/English\n"
                                      "12 click Canvas/StartShownPanel/Level8\n"
                                      "30 click Canvas/Level08/PlayPanel/Resume\n";

class PlaythroughIncidentPixelsTest : public PlaythroughControlsTest
{
protected:
    struct Shot
    {
        PNGPicture picture;
        std::vector<ControlRect> plant;
    };

    Shot Picture(const std::string& name, int frame)
    {
        Shot shot;
        const std::string script = m_Root + "/" + name + ".txt";
        std::ofstream(script) << kLevel8Script;
        const std::string file = m_Root + "/" + name + ".png";
        const PlaythroughRun run = Play({"--seed", kSeed, "--frames", std::to_string(frame + 1), "--input", script, "--screenshot-at",
                                         std::to_string(frame), file},
                                        FreshDataHome(8));
        ExpectCleanRun(run);
        shot.plant = ControlsPrintedBy(run.child.output, kPlantControls, "control-at-quit");
        std::string error;
        EXPECT_TRUE(ReadPNGForTests(file, shot.picture, error)) << error;
        return shot;
    }
};

TEST_F(PlaythroughIncidentPixelsTest, TheIncidentTriggerGrowsTheIncidentImageBeyondItsRestSize)
{
    const Shot rest = Picture("rest", kRestFrame);
    const Shot grown = Picture("grown", kGrownFrame);
    ASSERT_FALSE(HasFailure());
    const ControlRect* small = FindControl(rest.plant, kImagePath);
    const ControlRect* large = FindControl(grown.plant, kImagePath);
    ASSERT_TRUE(small && large && small->active && large->active) << kImagePath;
    ASSERT_GT(large->x1 - large->x0, 2.0f * (small->x1 - small->x0)) << "the clip grew it";

    const float y = small->CentreY();
    EXPECT_TRUE(PixelShows(PixelAt(rest.picture, small->CentreX(), y), small->color, 2)) << "the image at rest";
    EXPECT_TRUE(PixelShows(PixelAt(grown.picture, small->CentreX(), y), large->color, 2));
    // Between the rest size's edge and the grown one's, on both sides.
    for (const float x : {0.5f * (small->x1 + large->x1), 0.5f * (small->x0 + large->x0)})
    {
        EXPECT_TRUE(PixelShows(PixelAt(grown.picture, x, y), large->color, 2)) << "grown at " << x << ", " << y;
        EXPECT_FALSE(PixelShows(PixelAt(rest.picture, x, y), small->color, 40)) << "not yet at " << x << ", " << y;
    }
}
} // namespace
