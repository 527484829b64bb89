// Every shipped playthrough, played with the same seed on job queues of
// different sizes ("job-worker-count" after the Data folder): a whole run
// writes its mix, every sample within full scale, and its pictures; a
// second run on another worker count, through the frames where runs used to
// part (the planet scene's burst lands by frame 74), writes the same picture
// files byte for byte and the same mix up to its end. Each playthrough takes
// two of the counts 1, 2 and 8, and each count meets each of the others.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include "tests/game/Playthroughs/MixAnalysisSupport.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"

namespace RepeatTests
{
class PlaythroughRepeatTest : public PlaythroughTest
{
protected:
    // The game's content as it ships: no probe of the tests' own.
    std::vector<BundleProbe> Probes() const override { return {}; }
    bool ChecksTextOverlaps() const override { return false; }
};

// The level a playthrough named "levelN-…" starts, which a fresh library
// must have unlocked; 0 for the others.
int StartedLevel(const std::string& name)
{
    if (name.compare(0, 5, "level") != 0)
        return 0;
    const int level = std::atoi(name.c_str() + 5);
    return level > 1 ? level : 0;
}

// The frames a script plays by default: up to its last event's frame (the
// player's rule; a quit there ends the run before it is drawn), 300 without events.
int ScriptFrames(const std::string& text)
{
    int last = -1;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream words(line);
        int frame = 0;
        if (words >> frame)
            last = std::max(last, frame);
    }
    return last < 0 ? 300 : last + 1;
}

TEST_F(PlaythroughRepeatTest, RepeatsEveryShippedPlaythroughsPicturesAndMixOnOtherWorkerCountsAndNeverClips)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Source + "/game/content/playthroughs"))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 3u);
    // The whole run's worker count and the second run's, in turn.
    const int workerPairs[6][2] = {{1, 2}, {2, 8}, {8, 1}, {2, 1}, {8, 2}, {1, 8}};
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        const int frames = ScriptFrames(ReadWholeFile(Script((name + ".txt").c_str())));
        const std::vector<int> shots = {std::min(40, frames - 3), std::min(74, frames - 2)};
        const int shortFrames = shots.back() + 1;
        const int whole = workerPairs[i % 6][0], part = workerPairs[i % 6][1];
        PlaythroughRun runs[2];
        std::string pictures[2][2];
        for (int r = 0; r < 2; ++r)
        {
            const std::string stem = m_Root + "/" + name + (r == 0 ? "-whole" : "-part");
            std::vector<std::string> arguments = {"--seed", "1", "--input", Script((name + ".txt").c_str()), "--audio-out", stem + ".wav"};
            if (r == 1)
                arguments.insert(arguments.end(), {"--frames", std::to_string(shortFrames)});
            for (size_t s = 0; s < shots.size(); ++s)
                arguments.insert(arguments.end(), {"--screenshot-at", std::to_string(shots[s]), stem + std::to_string(shots[s]) + ".png"});
            const int workers = r == 0 ? whole : part;
            runs[r] = Play(arguments, FreshDataHome(StartedLevel(name)), {"-job-worker-count", std::to_string(workers)});
            ASSERT_EQ(runs[r].child.status, 0) << workers << " workers\n" << runs[r].child.output << runs[r].child.errors;
            for (size_t s = 0; s < shots.size(); ++s)
            {
                pictures[r][s] = ReadWholeFile(stem + std::to_string(shots[s]) + ".png");
                ASSERT_FALSE(pictures[r][s].empty()) << "frame " << shots[s] << " on " << workers << " workers";
            }
        }
        for (size_t s = 0; s < shots.size(); ++s)
            EXPECT_TRUE(pictures[0][s] == pictures[1][s]) << "frame " << shots[s] << " on " << whole << " and " << part << " workers";

        const std::vector<float> mix = MixAnalysis::ReadStereoSamples(m_Root + "/" + name + "-whole.wav");
        const std::vector<float> start = MixAnalysis::ReadStereoSamples(m_Root + "/" + name + "-part.wav");
        ASSERT_FALSE(start.empty());
        ASSERT_LE(start.size(), mix.size());
        EXPECT_TRUE(std::equal(start.begin(), start.end(), mix.begin())) << "the mix on " << whole << " and " << part << " workers";
        size_t over = 0;
        float peak = 0.0f;
        for (const float sample : mix)
        {
            over += std::fabs(sample) > 1.0f ? 1 : 0;
            peak = std::max(peak, std::fabs(sample));
        }
        EXPECT_EQ(over, 0u) << "samples beyond full scale; the peak is " << peak;
    }
}
} // namespace RepeatTests
