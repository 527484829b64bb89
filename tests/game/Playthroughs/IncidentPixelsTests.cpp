// Level 8's incident in the pictures of the played game: the incident
// Animator's trigger plays its controller's "Incident" state, whose clip
// grows the image below it beyond its rest size and holds it there for the
// clip's 2 s, and "Idle" holds it at rest before and after. Every position
// comes from the layout the running player prints.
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
// The state starts at time 0 in frame 929; its clip ends 2 s (60 frames of
// 1/30 s) later. The incident's message stops the game's clock from frame
// 989 on; its Resume button, clicked in that frame, starts it again at once.
constexpr int kClipEndFrame = 989;
constexpr const char* kResumeClick = "989 click Canvas/IncidentMessageA/IncidentResume\n";
// The clip's scale of the grown image, about the image's centre.
constexpr float kGrownScale = 3.0f;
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
        std::vector<Shot> shots = Pictures(name, {frame}, "");
        return std::move(shots.front());
    }

    // One run's pictures of the given frames (rising), the script's lines
    // after level 8's; every shot has the layout printed at the run's end.
    std::vector<Shot> Pictures(const std::string& name, const std::vector<int>& frames, const std::string& moreScript)
    {
        const std::string script = m_Root + "/" + name + ".txt";
        std::ofstream(script) << kLevel8Script << moreScript;
        std::vector<std::string> arguments = {"--seed", kSeed, "--frames", std::to_string(frames.back() + 1), "--input", script};
        std::vector<std::string> files;
        for (const int frame : frames)
        {
            files.push_back(m_Root + "/" + name + "-" + std::to_string(frame) + ".png");
            arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(frame), files.back()});
        }
        const PlaythroughRun run = Play(arguments, FreshDataHome(8));
        ExpectCleanRun(run);
        std::vector<Shot> shots(frames.size());
        for (size_t i = 0; i < frames.size(); ++i)
        {
            shots[i].plant = ControlsPrintedBy(run.child.output, kPlantControls, "control-at-quit");
            std::string error;
            EXPECT_TRUE(ReadPNGForTests(files[i], shots[i].picture, error)) << error;
        }
        return shots;
    }
};

TEST_F(PlaythroughIncidentPixelsTest, PicturesOfTheIncidentShowItsTriggerGrowingTheImageBeyondItsRestSize)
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

TEST_F(PlaythroughIncidentPixelsTest, PicturesOfTheIncidentShowTheImageGrownUntilTheClipsEndAndAtRestAfter)
{
    const std::vector<Shot> shots = Pictures("return", {kClipEndFrame - 2, kClipEndFrame + 2}, kResumeClick);
    ASSERT_FALSE(HasFailure());
    const Shot& before = shots[0];
    const Shot& after = shots[1];
    // The layout at the run's end is the image's rest size again.
    const ControlRect* rest = FindControl(after.plant, kImagePath);
    ASSERT_TRUE(rest && rest->active) << kImagePath;
    const float y = rest->CentreY();
    const float halfWidth = 0.5f * (rest->x1 - rest->x0);
    EXPECT_TRUE(PixelShows(PixelAt(before.picture, rest->CentreX(), y), rest->color, 2)) << "the image before the clip's end";
    EXPECT_TRUE(PixelShows(PixelAt(after.picture, rest->CentreX(), y), rest->color, 2)) << "the image after it";
    // Between the rest size's edge and the grown one's, on both sides.
    for (const float side : {-1.0f, 1.0f})
    {
        const float x = rest->CentreX() + side * halfWidth * (1.0f + kGrownScale) * 0.5f;
        EXPECT_TRUE(PixelShows(PixelAt(before.picture, x, y), rest->color, 2)) << "still grown 2 frames before the clip's end at " << x;
        EXPECT_FALSE(PixelShows(PixelAt(after.picture, x, y), rest->color, 40)) << "at rest 2 frames after it at " << x;
    }
}
} // namespace
