#pragma once
// The scripted playthroughs: the built player runs an event script of
// game/content/playthroughs on a bundle the content tool made with the
// frame observer (the "PlaythroughProbe" beside the plant controller), with
// a fresh data and cache folder of its own, a seed and the virtual clock.
// What the observer printed is read back frame by frame.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "game/PlantKeys.h"
#include "tests/Classes/ProbeBundleSupport.h"
#include "tests/Support/PlayerOutput.h"

// One Update of the observer: the run's frame and what it read then.
struct PlaythroughFrame
{
    int frame = -1;
    int level = 0;
    int highest = 0;
    float scale = 0.0f;
    float power = 0.0f;
    float heat = 0.0f;
    float money = 0.0f;
    int overloaded = 0;
    int ticks = 0;
    int sign = 0;
    int light = 0;
    int meltdown = 0;
    std::string ending;
    int buy = 0;
    int stage = 0;
    int success = 0;
    int cooling = 0;
    // The overload light's range and intensity (-1 without a light).
    float range = 0.0f;
    float intensity = 0.0f;
    // The core signs shown: hot, cool, both or none.
    std::string core;
    // Whether the alarm's sound object is shown (it plays while shown).
    int alarm = 0;
};

struct PlaythroughRun
{
    PlayerChildRun child;
    std::vector<PlaythroughFrame> frames;
    // The observer's lines as printed, for comparing runs.
    std::vector<std::string> observed;
    // "pause FRAME true|false" lines, in order.
    std::vector<std::string> pauses;
    // The text-overlap probes' checks: the frames checked in each scene, and
    // each pair of active texts whose laid-out rects overlapped ("FRAME PATH PATH").
    std::vector<int> textChecks;
    std::vector<std::string> textOverlaps;
    // The stored preferences after the run; 0 for an absent key.
    int storedLevel = 0;
    int storedHighest = 0;

    // The first observed frame that meets the condition, or null.
    template <class Condition>
    const PlaythroughFrame* First(Condition condition) const
    {
        for (const PlaythroughFrame& frame : frames)
            if (condition(frame))
                return &frame;
        return nullptr;
    }
    const PlaythroughFrame* At(int frameNumber) const
    {
        return First([frameNumber](const PlaythroughFrame& frame) { return frame.frame == frameNumber; });
    }
};

inline bool ParsePlaythroughFrame(const std::string& line, PlaythroughFrame& frame)
{
    std::istringstream in(line);
    std::string word;
    in >> word >> frame.frame;
    if (word != "observe")
        return false;
    for (std::string key; in >> key;)
    {
        if (key == "level")
            in >> frame.level >> frame.highest;
        else if (key == "scale")
            in >> frame.scale;
        else if (key == "power")
            in >> frame.power;
        else if (key == "heat")
            in >> frame.heat;
        else if (key == "money")
            in >> frame.money;
        else if (key == "overloaded")
            in >> frame.overloaded;
        else if (key == "ticks")
            in >> frame.ticks;
        else if (key == "sign")
            in >> frame.sign;
        else if (key == "light")
            in >> frame.light;
        else if (key == "meltdown")
            in >> frame.meltdown;
        else if (key == "ending")
            in >> frame.ending;
        else if (key == "buy")
            in >> frame.buy;
        else if (key == "stage")
            in >> frame.stage;
        else if (key == "success")
            in >> frame.success;
        else if (key == "cooling")
            in >> frame.cooling;
        else if (key == "range")
            in >> frame.range;
        else if (key == "intensity")
            in >> frame.intensity;
        else if (key == "core")
            in >> frame.core;
        else if (key == "alarm")
            in >> frame.alarm;
        else
            return false;
    }
    return !in.bad();
}

inline std::string JoinedLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

// The integer stored under the key in the preference file's text; 0 when absent.
inline int StoredPreferenceInt(const std::string& text, const std::string& key)
{
    const size_t at = text.find("\"" + key + "\"");
    const size_t colon = at == std::string::npos ? at : text.find(':', at);
    return colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
}

class PlaythroughTest : public ::testing::Test
{
protected:
    static constexpr const char* kPreferenceFile = "com.quarn.reactor.json";

    void SetUp() override
    {
        namespace runfs = std::filesystem;
        const char* player = std::getenv("QUARN_PLAYER");
        if (!player)
            GTEST_SKIP() << "QUARN_PLAYER names the built player";
        m_Player = player;
        const runfs::path build = runfs::path(m_Player).parent_path();
        m_Source = SourceFolderOfBuild(build);
        ASSERT_FALSE(m_Source.empty()) << "no source folder in " << build;
        char pattern[] = "/tmp/quarn-playthrough-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        ProbeBundleOptions options;
        options.probes = Probes();
        if (ChecksTextOverlaps())
            for (const char* scene : {"Menu.json", "Plant.json"})
                options.probes.push_back(BundleProbe{"TextOverlapProbe", scene, kTextProbe, "rootObject", 10});
        std::string error;
        m_Data = BuildProbeBundle((build / "quarn-content").string(), m_Source, m_Root, options, error);
        ASSERT_FALSE(m_Data.empty()) << error;
        ASSERT_TRUE(runfs::is_regular_file(runfs::path(m_Data).parent_path() / "Info.json")) << "the bundle's metadata file";
    }
    void TearDown() override
    {
        if (m_CacheHomeSet)
        {
            if (m_SavedCacheHome)
                setenv("XDG_CACHE_HOME", m_SavedCacheHome->c_str(), 1);
            else
                unsetenv("XDG_CACHE_HOME");
        }
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // The probes the bundle's scenes carry: the frame observer beside the plant
    // controller, and the social platform's sign-in, printed once per plant scene.
    virtual std::vector<BundleProbe> Probes() const
    {
        const BundleProbe signIn{"GameCenterProbe", "Plant.json", kGameCenterProbe, nullptr, 0, "QuarnEngine.GameCenterModule.dll"};
        return {BundleProbe{"PlaythroughProbe"}, signIn};
    }
    static constexpr const char* kGameCenterProbe = "GameCenter";
    // Every run also checks, once a second and at each screenshot, that the
    // texts the menu's and the plant's canvases lay out never overlap; a test
    // that measures the scenes' own cost leaves the check out.
    virtual bool ChecksTextOverlaps() const { return true; }
    static constexpr const char* kTextProbe = "TextLayout";

    std::string Script(const char* name) const { return m_Source + "/game/content/playthroughs/" + name; }

    // Writes an event script of the test's own into its folder; answers its path.
    std::string WriteScript(const char* name, const std::string& text) const
    {
        const std::string path = m_Root + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    // A fresh data home; with a level, its preference file stores it as both
    // the current and the highest unlocked level; with a language, that
    // language was chosen before (the menu opens on its main screen).
    std::string FreshDataHome(int level = 0, const char* language = nullptr)
    {
        namespace runfs = std::filesystem;
        const runfs::path home = runfs::path(m_Root) / ("home" + std::to_string(++m_Homes));
        const runfs::path preferences = home / "quarn3d" / "Preferences";
        runfs::create_directories(preferences);
        std::string stored;
        if (level > 0)
            stored += "\"" + std::string(Game::kCurrentLevelKey) + "\": " + std::to_string(level) + ", \"" + Game::kHighestUnlockedLevelKey +
                      "\": " + std::to_string(level);
        if (language)
            stored += (stored.empty() ? "\"" : ", \"") + std::string(Game::kLanguageKey) + "\": \"" + language + "\"";
        if (!stored.empty())
            std::ofstream(preferences / kPreferenceFile) << "{" << stored << "}";
        return home.string();
    }

    // The player on the bundle: the arguments, then the Data folder, then the engine's arguments.
    PlaythroughRun Play(std::vector<std::string> arguments, const std::string& dataHome, const std::vector<std::string>& engineArguments = {})
    {
        arguments.push_back(m_Data);
        arguments.insert(arguments.end(), engineArguments.begin(), engineArguments.end());
        PlaythroughRun run;
        const std::string stem = m_Root + "/run" + std::to_string(++m_Runs);
        // The caches of the run go to its data home too; the child inherits them.
        if (!m_CacheHomeSet)
        {
            if (const char* cacheHome = std::getenv("XDG_CACHE_HOME"))
                m_SavedCacheHome = cacheHome;
            m_CacheHomeSet = true;
        }
        setenv("XDG_CACHE_HOME", (dataHome + "/cache").c_str(), 1);
        run.child = SpawnPlayerChildWithDataHome(m_Player, arguments, stem + ".out", dataHome, stem + ".err");
        ReadPlaythroughRun(run, dataHome);
        return run;
    }

    // The observer's lines of the finished run and the preferences it left in dataHome.
    static void ReadPlaythroughRun(PlaythroughRun& run, const std::string& dataHome)
    {
        std::istringstream lines(run.child.output);
        for (std::string line; std::getline(lines, line);)
        {
            // The probe's lines are "probe OBJECT: TEXT".
            const size_t text = line.compare(0, 6, "probe ") == 0 ? line.find(": ") : std::string::npos;
            if (text == std::string::npos)
                continue;
            line.erase(0, text + 2);
            PlaythroughFrame frame;
            if (line.compare(0, 8, "observe ") == 0)
            {
                EXPECT_TRUE(ParsePlaythroughFrame(line, frame)) << line;
                run.frames.push_back(frame);
                run.observed.push_back(line);
            }
            else if (line.compare(0, 6, "pause ") == 0)
                run.pauses.push_back(line);
        }
        for (const std::string& check : ProbeLines(run.child.output, kTextProbe, "text-check"))
            run.textChecks.push_back(std::atoi(check.c_str()));
        run.textOverlaps = ProbeLines(run.child.output, kTextProbe, "text-overlap");
        EXPECT_TRUE(run.textOverlaps.empty()) << "texts laid out over each other:\n" << JoinedLines(run.textOverlaps);
        const std::string stored = ReadWholeFile(dataHome + "/quarn3d/Preferences/" + kPreferenceFile);
        run.storedLevel = StoredPreferenceInt(stored, Game::kCurrentLevelKey);
        run.storedHighest = StoredPreferenceInt(stored, Game::kHighestUnlockedLevelKey);
    }

    // The run ended by itself and logged no error or exception entry.
    static void ExpectCleanRun(const PlaythroughRun& run)
    {
        EXPECT_EQ(run.child.status, 0) << run.child.output << run.child.errors;
        const std::string output = WithoutDriverExtensionList(run.child.output);
        for (const char* word : {"rror", "xception", "failed", "[Physics.Kit]"})
        {
            EXPECT_EQ(output.find(word), std::string::npos) << word << "\n" << run.child.output;
            EXPECT_EQ(run.child.errors.find(word), std::string::npos) << word << "\n" << run.child.errors;
        }
    }

    // A shipped playthrough reaches every control it names: no line about a
    // control it could not find, reach or use.
    static void ExpectEveryControlReached(const PlaythroughRun& run)
    {
        std::istringstream lines(run.child.output);
        for (std::string line; std::getline(lines, line);)
            EXPECT_FALSE(line.compare(0, 5, "line ") == 0 && (line.find(": click ") != std::string::npos || line.find(": slide ") != std::string::npos))
                << line;
    }

    std::string m_Player;
    std::string m_Source;
    std::string m_Root;
    std::string m_Data;
    int m_Homes = 0;
    int m_Runs = 0;
    bool m_CacheHomeSet = false;
    std::optional<std::string> m_SavedCacheHome;
};
