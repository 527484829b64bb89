// The game's bodies fall in the real player: the impact explosive's
// projectile, watched at every fixed step through the planet-effects run.
#include <gtest/gtest.h>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>
#include "tests/game/Playthroughs/PlaythroughSupport.h"

namespace BodyFallTests
{
constexpr float kGravityStep = 9.81f * 0.02f * 0.02f;
// The launch sets the projectile's velocity to 20 straight down.
constexpr float kLaunchDrop = (20.0f + 9.81f * 0.02f) * 0.02f;

struct BodySample
{
    int step = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class BodyFallTest : public PlaythroughTest
{
protected:
    std::vector<BundleProbe> Probes() const override
    {
        // The reference field holds the impact explosive's object (id 700 of the planet scene).
        return {BundleProbe{"BodyProbe", "Planet.json", "BodyProbe", "controllerObject", 700}};
    }

    static std::vector<std::string> BodyLines(const PlaythroughRun& run)
    {
        std::vector<std::string> lines;
        std::istringstream output(run.child.output);
        const std::string prefix = "probe BodyProbe: body ";
        for (std::string line; std::getline(output, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    static std::vector<BodySample> Samples(const std::vector<std::string>& lines)
    {
        std::vector<BodySample> samples;
        for (const std::string& line : lines)
        {
            BodySample sample;
            std::istringstream in(line);
            in >> sample.step >> sample.x >> sample.y >> sample.z;
            EXPECT_FALSE(in.fail()) << line;
            samples.push_back(sample);
        }
        return samples;
    }
};

TEST_F(BodyFallTest, TheProjectileFallsUnderGravityAndIsLaunchedStraightDownTheSameWayInEveryRun)
{
    const PlaythroughRun run = Play({"--seed", "1", "--input", Script("planet-effects.txt")}, FreshDataHome());
    ExpectCleanRun(run);
    const std::vector<std::string> lines = BodyLines(run);
    const std::vector<BodySample> samples = Samples(lines);
    ASSERT_GT(samples.size(), 100u) << run.child.output;

    // One line per fixed step, the projectile's x and z never move.
    int launches = 0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(samples[i].step, samples[0].step + static_cast<int>(i));
        EXPECT_NEAR(samples[i].x, samples[0].x, 1e-4f);
        EXPECT_NEAR(samples[i].z, samples[0].z, 1e-4f);
        if (i < 2)
            continue;
        const float drop = samples[i - 1].y - samples[i].y;
        const float previousDrop = samples[i - 2].y - samples[i - 1].y;
        // Every step adds g dt² to the drop, but the launch's.
        if (drop - previousDrop > 0.1f)
        {
            ++launches;
            EXPECT_NEAR(drop, kLaunchDrop, 0.01f);
            EXPECT_NEAR(static_cast<float>(i) * 0.02f, 1.0f, 0.1f) << "about a second into the scene";
            continue;
        }
        EXPECT_NEAR(drop - previousDrop, kGravityStep, 1e-4f);
    }
    EXPECT_EQ(launches, 1);

    const PlaythroughRun again = Play({"--seed", "1", "--input", Script("planet-effects.txt")}, FreshDataHome());
    EXPECT_EQ(BodyLines(again), lines);
}
} // namespace BodyFallTests
