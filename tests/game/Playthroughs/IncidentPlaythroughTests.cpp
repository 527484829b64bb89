// The shipped level8-incident playthrough in the real player with the seed
// its script names: the incident clip grows the incident image while the
// incident starts, two seconds in the incident message pauses the game
// with its words, its two labelled numbers and Resume on the message's own
// colour beside the image, and after Resume the message goes when the
// incident ends. Every position comes from the layout the running player
// prints.
#include <algorithm>
#include "tests/Support/PNGReader.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace IncidentPlaythroughTests
{
constexpr const char* kSeed = "6";
// Before the incident, in its clip, with its message up (before Resume at
// 1060) and at the run's end.
constexpr int kShots[] = {900, 950, 1059, 1259};
constexpr const char* kImagePath = "Canvas/IncidentAnimatorObject/IncidentImage";
constexpr const char* kMessagePath = "Canvas/IncidentMessageA";

// Pixels of the colour within `reach` pixels of the rect's centre.
int PixelsOfColourAround(const PNGPicture& picture, const ControlRect& rect, const float* colour, int reach)
{
    int count = 0;
    for (int y = int(rect.CentreY()) - reach; y <= int(rect.CentreY()) + reach; ++y)
        for (int x = int(rect.CentreX()) - reach; x <= int(rect.CentreX()) + reach; ++x)
            if (x >= 0 && y >= 0 && x < int(picture.width) && y < int(picture.height))
                count += PixelShows(PixelAt(picture, float(x), float(y)), colour, 2) ? 1 : 0;
    return count;
}

class PlaythroughIncidentPlaythroughTest : public PlaythroughControlsTest
{
};

TEST_F(PlaythroughIncidentPlaythroughTest, Level8IncidentGrowsTheIncidentImageAndItsMessageSaysInWordsWhatIsBlockedForHowLong)
{
    std::vector<std::string> arguments = {"--seed", kSeed, "--input", Script("level8-incident.txt")};
    for (const int shot : kShots)
        arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(shot), m_Root + "/incident" + std::to_string(shot) + ".png"});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
    std::vector<PNGPicture> pictures(std::size(kShots));
    for (size_t i = 0; i < std::size(kShots); ++i)
    {
        std::string error;
        ASSERT_TRUE(ReadPNGForTests(m_Root + "/incident" + std::to_string(kShots[i]) + ".png", pictures[i], error)) << error;
    }
    const std::vector<ControlRect> plant = ControlsPrintedBy(run.child.output, kPlantControls);
    const ControlRect* image = FindControl(plant, kImagePath);
    const ControlRect* message = FindControl(plant, kMessagePath);
    ASSERT_TRUE(image && message) << run.child.output;

    // The clip grows the image well beyond its rest size, which it holds before.
    const int rest = PixelsOfColourAround(pictures[0], *image, image->color, 60);
    const int grown = PixelsOfColourAround(pictures[1], *image, image->color, 60);
    EXPECT_GT(rest, 0) << "the image at rest";
    EXPECT_GT(grown, 4 * rest) << "the image grown in the incident clip";

    // The message up: the game paused, its panel's colour, and each of its
    // texts (the words, the two labels, the two numbers, Resume's label)
    // shows letters on the colour behind it.
    const PlaythroughFrame* paused = run.At(kShots[2]);
    ASSERT_NE(paused, nullptr);
    EXPECT_EQ(paused->scale, 0.0f) << "the message pauses the game";
    EXPECT_TRUE(PixelShows(PixelAt(pictures[2], message->x0 + 3.0f, message->y1 - 3.0f), message->color, 2));
    // The image, still grown while the message stops the clock, lies beside
    // the message: none of it over the message's texts.
    int imageOverMessage = 0;
    for (float y = message->y0; y < message->y1; y += 1.0f)
        for (float x = message->x0; x < message->x1; x += 1.0f)
            imageOverMessage += PixelShows(PixelAt(pictures[2], x, y), image->color, 2) ? 1 : 0;
    EXPECT_EQ(imageOverMessage, 0) << "the incident image over the message";
    int texts = 0;
    for (const ControlRect& text : plant)
    {
        if (text.graphicClass != "Text" || text.path.rfind(std::string(kMessagePath) + "/", 0) != 0)
            continue;
        const size_t slash = text.path.rfind('/');
        const ControlRect* owner = FindControl(plant, text.path.substr(0, slash));
        ASSERT_NE(owner, nullptr) << text.path;
        int letters = 0, between = 0;
        for (float y = text.y0 + 1.0f; y < text.y1 - 1.0f; y += 1.0f)
            for (float x = text.x0 + 1.0f; x < text.x1 - 1.0f; x += 1.0f)
            {
                letters += PixelShows(PixelAt(pictures[2], x, y), text.color, 40) ? 1 : 0;
                between += PixelShows(PixelAt(pictures[2], x, y), owner->color, 3) ? 1 : 0;
            }
        EXPECT_GE(letters, 8) << text.path;
        EXPECT_GT(between, letters) << text.path;
        ++texts;
    }
    EXPECT_EQ(texts, 6) << "the words, two labels, two numbers and Resume";

    // Resume goes on; the incident has ended and its message is gone by the run's end.
    const PlaythroughFrame* last = run.At(kShots[3]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->scale, 1.0f);
    EXPECT_FALSE(PixelShows(PixelAt(pictures[3], message->x0 + 3.0f, message->y1 - 3.0f), message->color, 2));
}
} // namespace IncidentPlaythroughTests
