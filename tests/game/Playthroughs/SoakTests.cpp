// The soak: one headless run plays the twelve levels in turn from the menu
// (the level select, the intro resumed, the power at 1, 60 simulated seconds
// in the level, then the M key, which the level scene's sampler answers by
// loading the menu), and the memory manager's statistics are sampled in the
// menu after each return, once a full managed collection has let the
// finished scene loads go. No allocator, and no memory label, may grow by
// more than 1% (or 64 KiB) from the second return to the last, and every
// level must load. A short
// warm-up visit of each level comes first: the loader's table of objects in
// flight doubles its buckets once, at about the third level scene loaded,
// and stays so. QUARN_SOAK_MINUTES plays that many levels after the warm-up
// (a simulated minute each, the twelve in turn; default 12); each level's
// line gives its frames per second, the main thread's CPU time per frame and
// the allocators that grew most. The sanitized build plays the same levels
// for shorter times.
#include <algorithm>
#include <cstdio>
#include <map>
#include "tests/game/Playthroughs/PlaythroughSupport.h"

namespace
{
constexpr int kLevelCount = 12;
// A tenth of a second per frame: a level's simulated minute is 600 frames,
// and every model step of the plant (0.1 s) still gets a frame of its own.
constexpr const char* kSoakFrameTime = "0.1";
// Under AddressSanitizer a frame costs about eight times as much: the
// sanitized build plays each counted level for 15 simulated seconds, enough
// to load, play and leave every level under its checks.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr int kLevelFrames = kSanitized ? 150 : 600;
constexpr int kWarmUpFrames = kSanitized ? 50 : 100;
// The menu's frames after a return: the sampler reads it at its tenth.
constexpr int kMenuFrames = 30;
constexpr int kFirstLevelFrame = 30;
// Past the level scene's asynchronous load: the intro panels are there.
constexpr int kResumeAfter = 25;
constexpr uint64_t kGrowthFloorBytes = 64 * 1024;

struct SoakSample
{
    int frame = -1;
    std::string scene; // the sampler's object: MenuSoak or LevelSoak
    std::string moment; // start or settled
    int64_t cpu = 0;
    int64_t wall = 0;
    std::map<std::string, uint64_t> used; // by allocator
    std::map<std::string, int64_t> labels; // bytes gained by memory label since the first sample
};

int SoakLevelCount()
{
    const char* minutes = std::getenv("QUARN_SOAK_MINUTES");
    const int count = minutes ? std::atoi(minutes) : kLevelCount;
    return std::max(count, 3);
}

// One level's visit: the frame its button is clicked, and its length in frames.
struct SoakVisit
{
    int level;
    int start;
    int frames;
};

// A warm-up visit of each of the twelve levels first (10 simulated seconds
// each, 5 sanitized: the first load of a level and the first growths of the
// loader's tables come there), then `count` levels in turn of a simulated
// minute each (15 seconds sanitized).
std::vector<SoakVisit> SoakVisits(int count)
{
    std::vector<SoakVisit> visits;
    int start = kFirstLevelFrame;
    for (int index = 0; index < kLevelCount + count; ++index)
    {
        const int frames = index < kLevelCount ? kWarmUpFrames : kLevelFrames;
        visits.push_back({index % kLevelCount + 1, start, frames});
        start += frames + kMenuFrames;
    }
    return visits;
}

std::string TwoDigits(int level)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02d", level);
    return text;
}

// The event script of the visits: each level from the level select, its
// intro resumed with the power at 1, back to the menu at the M key.
std::string SoakEventScript(const std::vector<SoakVisit>& visits)
{
    std::string script = "# The soak's levels in turn, from the menu and back.\n0 resize 320 180\n10 click Canvas/LanguagePanel/English\n";
    for (const SoakVisit& visit : visits)
    {
        const std::string resume = std::to_string(visit.start + kResumeAfter);
        const std::string holder = "Canvas/Level" + TwoDigits(visit.level);
        script += std::to_string(visit.start) + " click Canvas/StartShownPanel/Level" + std::to_string(visit.level) + "\n";
        if (visit.level <= 4)
            script += resume + " click " + holder + "/SecondIntroPanel/Resume\n";
        script += resume + " click " + holder + "/MessagePanel/Resume\n";
        script += resume + " slide Canvas/PowerSliderObject 1\n";
        const std::string end = std::to_string(visit.start + visit.frames);
        script += end + " key down m\n" + end + " key up m\n";
    }
    script += std::to_string(visits.back().start + visits.back().frames + kMenuFrames) + " quit\n";
    return script;
}

bool ParseSoakSample(const std::string& line, SoakSample& sample)
{
    std::istringstream in(line);
    std::string probe, word;
    in >> probe >> sample.scene >> word >> sample.frame >> sample.moment;
    if (probe != "probe" || word != "soak")
        return false;
    if (!sample.scene.empty())
        sample.scene.pop_back(); // the name's colon
    std::string key;
    in >> key >> sample.cpu;
    if (key != "cpu")
        return false;
    in >> key >> sample.wall;
    if (key != "wall")
        return false;
    for (std::string name; in >> key >> name;)
    {
        if (key == "label")
        {
            int64_t bytes = 0;
            if (!(in >> bytes))
                return false;
            sample.labels[name] = bytes;
            continue;
        }
        uint64_t used = 0;
        int64_t count = 0;
        if (key != "alloc" || !(in >> used >> count))
            return false;
        sample.used[name] = used;
    }
    return true;
}

std::string Kibibytes(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%+.1f KiB", static_cast<double>(bytes) / 1024.0);
    return text;
}

// The largest growths from one sample's figures to the next's, largest first.
template <class Figure>
std::string LargestGrowths(const std::map<std::string, Figure>& before, const std::map<std::string, Figure>& after)
{
    std::vector<std::pair<int64_t, std::string>> growths;
    for (const auto& [name, figure] : after)
    {
        const auto was = before.find(name);
        growths.emplace_back(static_cast<int64_t>(figure) - static_cast<int64_t>(was == before.end() ? 0 : was->second), name);
    }
    std::sort(growths.rbegin(), growths.rend());
    std::string text;
    for (size_t i = 0; i < growths.size() && i < 3; ++i)
        text += (i ? ", " : "") + growths[i].second + " " + Kibibytes(growths[i].first);
    return text;
}

class PlaythroughSoakTest : public PlaythroughTest
{
protected:
    std::vector<BundleProbe> Probes() const override
    {
        return {BundleProbe{"SoakProbe", "Menu.json", "MenuSoak"}, BundleProbe{"SoakProbe", "Plant.json", "LevelSoak"}};
    }
};

TEST_F(PlaythroughSoakTest, SoakOfTheTwelveLevelsLoadsEachLevelAndNoAllocatorGrowsBetweenTheSecondAndTheLastReturn)
{
    const int count = SoakLevelCount();
    const std::vector<SoakVisit> visits = SoakVisits(count);
    const std::string script = m_Root + "/soak.txt";
    std::ofstream(script) << SoakEventScript(visits);
    const PlaythroughRun run = Play({"--seed", "1", "--fixed-dt", kSoakFrameTime, "--input", script}, FreshDataHome(kLevelCount));
    ASSERT_EQ(run.child.status, 0) << run.child.output << run.child.errors;

    std::vector<SoakSample> levelStarts, menuStarts, returns;
    std::istringstream lines(run.child.output);
    for (std::string line; std::getline(lines, line);)
    {
        SoakSample sample;
        if (line.find(": soak ") == std::string::npos)
            continue;
        ASSERT_TRUE(ParseSoakSample(line, sample)) << line;
        if (sample.scene == "LevelSoak" && sample.moment == "start")
            levelStarts.push_back(sample);
        else if (sample.scene == "MenuSoak" && sample.moment == "start")
            menuStarts.push_back(sample);
        else if (sample.scene == "MenuSoak" && sample.moment == "settled")
            returns.push_back(sample);
    }
    // The first menu is the run's start; each visit adds a level scene and a return.
    ASSERT_EQ(levelStarts.size(), visits.size()) << "a level did not load\n" << run.child.output;
    ASSERT_EQ(menuStarts.size(), visits.size() + 1) << "the menu did not come back after each level\n" << run.child.output;
    ASSERT_EQ(returns.size(), visits.size() + 1) << run.child.output;
    for (size_t index = 0; index < visits.size(); ++index)
    {
        const SoakVisit& visit = visits[index];
        EXPECT_GT(levelStarts[index].frame, visit.start) << "level " << visit.level;
        EXPECT_LT(levelStarts[index].frame, visit.start + kResumeAfter) << "level " << visit.level << " loads before its intro is resumed";
        EXPECT_GE(menuStarts[index + 1].frame, visit.start + visit.frames) << "level " << visit.level;
    }
    for (int level = 1; level <= kLevelCount; ++level)
        EXPECT_EQ(run.child.output.find("click Canvas/Level" + TwoDigits(level) + "/MessagePanel/Resume: "), std::string::npos)
            << "level " << level << "'s intro was there to resume at each visit";

    // The counted levels' play: from the level scene's first Update to the menu's.
    const size_t first = kLevelCount;
    for (size_t index = first; index < visits.size(); ++index)
    {
        const SoakSample& from = levelStarts[index];
        const SoakSample& to = menuStarts[index + 1];
        const double frames = to.frame - from.frame;
        const double seconds = static_cast<double>(to.wall - from.wall) * 1e-9;
        const double cpuMs = static_cast<double>(to.cpu - from.cpu) * 1e-6 / frames;
        std::map<std::string, uint64_t>& after = returns[index + 1].used;
        std::printf("soak level %2d (round %zu): %.0f frames/s, %.2f ms main-thread CPU per frame; after it ALLOC_DEFAULT %.2f MiB, "
                    "ALLOC_GFX %.2f MiB, ALLOC_GAMEOBJECT %.2f MiB, new_delete %.2f MiB; most grown: %s; labels most grown: %s\n",
                    visits[index].level, (index - first) / kLevelCount + 1, frames / seconds, cpuMs, after["ALLOC_DEFAULT"] / 1048576.0,
                    after["ALLOC_GFX"] / 1048576.0, after["ALLOC_GAMEOBJECT"] / 1048576.0, after["IOS_new_delete"] / 1048576.0,
                    LargestGrowths(returns[index].used, returns[index + 1].used).c_str(),
                    LargestGrowths(returns[index].labels, returns[index + 1].labels).c_str());
    }

    // From the second counted return to the last; the job and scratch
    // allocators hold only what frames in flight use.
    const SoakSample& second = returns[first + 2];
    const SoakSample& last = returns.back();
    for (const auto& [name, used] : last.used)
    {
        if (name.compare(0, 10, "ALLOC_TEMP") == 0)
            continue;
        const auto was = second.used.find(name);
        ASSERT_NE(was, second.used.end()) << name;
        const uint64_t bound = std::max<uint64_t>(was->second / 100, kGrowthFloorBytes);
        EXPECT_LE(used, was->second + bound) << name << " grew from " << was->second << " to " << used << " bytes over "
                                             << count - 2 << " levels";
    }
    // The same by memory label; a label missing from a sample gained nothing. The
    // figures count from the first sample, so 1% is of what a label held then.
    const auto labelBytes = [](const SoakSample& sample, const std::string& name) {
        const auto found = sample.labels.find(name);
        return found == sample.labels.end() ? int64_t(0) : found->second;
    };
    std::map<std::string, int64_t> names = second.labels;
    names.insert(last.labels.begin(), last.labels.end());
    EXPECT_FALSE(last.labels.empty()) << "the samples name no memory label";
    std::printf("soak labels from the second return to the last (%d levels): most grown: %s\n", count - 2,
                LargestGrowths(second.labels, last.labels).c_str());
    for (const auto& [name, unused] : names)
    {
        if (name.compare(0, 4, "Temp") == 0)
            continue;
        const int64_t was = labelBytes(second, name), now = labelBytes(last, name);
        const int64_t bound = std::max<int64_t>(std::max<int64_t>(was, 0) / 100, static_cast<int64_t>(kGrowthFloorBytes));
        EXPECT_LE(now, was + bound) << "label " << name << " grew by " << now - was << " bytes over " << count - 2 << " levels";
    }
}
} // namespace
