// The stress run (scripts/soak --stress N): the level playthroughs played N
// times in turn, QUARN_STRESS_JOBS at a time (default 8), while the script
// keeps the machine's other cores busy. Every run must end by itself with
// status 0, print no sanitizer report or heap-check message, and observe the
// same frames as the first, unloaded run of its script; a failed run's
// output is kept. QUARN_STRESS_ENGINE_ARGS gives engine arguments for every
// run (words after the Data folder). Skipped without QUARN_STRESS_RUNS: it
// is run by hand, never by ctest.
#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include "tests/game/Playthroughs/PlaythroughSupport.h"

namespace
{
// One playthrough of the stress run: its event script, the level its
// preference file starts at (0: none) and its frame count (0: the script's quit).
struct StressCase
{
    std::string script;
    int level;
    int frames;
};

// What the child printed that means its heap or its threads went wrong:
// glibc's heap checks, the sanitizers' reports.
const char* const kFaultWords[] = {"corrupted", "double free", "free(): ", "malloc(): ", "ERROR: AddressSanitizer",
                                   "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer"};

int EnvironmentInt(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// The lines that must be the same in every run of one script.
std::string Observed(const PlaythroughRun& run)
{
    std::string text;
    for (const std::string& line : run.observed)
        text += line + "\n";
    for (const std::string& line : run.pauses)
        text += line + "\n";
    return text + "stored " + std::to_string(run.storedLevel) + " " + std::to_string(run.storedHighest) + "\n";
}

// The first fault word in the run's output, or null.
const char* FaultIn(const PlayerChildRun& child)
{
    for (const char* word : kFaultWords)
        if (child.errors.find(word) != std::string::npos || child.output.find(word) != std::string::npos)
            return word;
    return nullptr;
}

// Copies a failed run's whole data home (its output and errors, the crash
// reporter's report, its preferences) out of the test's folder, which goes
// at its end, into QUARN_STRESS_FAILURES (default /tmp/quarn-stress-failures);
// answers the folder.
std::string KeepFailedRun(const std::string& home, int number)
{
    namespace keepfs = std::filesystem;
    const char* folder = std::getenv("QUARN_STRESS_FAILURES");
    const keepfs::path kept = keepfs::path(folder && *folder ? folder : "/tmp/quarn-stress-failures") / ("run" + std::to_string(number));
    std::error_code error;
    keepfs::create_directories(kept, error);
    keepfs::copy(home, kept, keepfs::copy_options::recursive | keepfs::copy_options::overwrite_existing, error);
    return kept.string();
}

class PlaythroughStressTest : public PlaythroughTest
{
protected:
    // The level playthroughs, and level 1 left unpowered for its 600 plant frames.
    std::vector<StressCase> Cases()
    {
        std::string clicks;
        std::istringstream lines(ReadWholeFile(Script("level1.txt")));
        for (std::string line; std::getline(lines, line);)
            if (line.find(" slide ") == std::string::npos && line.find(" quit") == std::string::npos)
                clicks += line + "\n";
        return {{Script("level1.txt"), 0, 0},
                {WriteScript("unpowered.txt", clicks), 0, 620},
                {Script("level1-pause.txt"), 0, 0},
                {Script("level2-meltdown.txt"), 2, 0},
                {Script("level8-shop.txt"), 8, 0}};
    }

    // The arguments of one run of the case with its data home.
    std::vector<std::string> Arguments(const StressCase& c, const std::string& home) const
    {
        std::vector<std::string> arguments = {"--library", home + "/quarn3d", "--seed", "1"};
        if (c.frames > 0)
            arguments.insert(arguments.end(), {"--frames", std::to_string(c.frames)});
        arguments.insert(arguments.end(), {"--input", c.script, m_Data});
        if (const char* engine = std::getenv("QUARN_STRESS_ENGINE_ARGS"))
        {
            std::istringstream words(engine);
            for (std::string word; words >> word;)
                arguments.push_back(word);
        }
        return arguments;
    }

    // Starts one run of the case in its own data and cache home (this
    // process's environment otherwise); the child's id, 0 when it did not start.
    pid_t Start(const StressCase& c, const std::string& home) const
    {
        std::vector<std::string> variables = {"XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache"};
        for (char** at = environ; *at; ++at)
            if (std::string(*at).rfind("XDG_DATA_HOME=", 0) != 0 && std::string(*at).rfind("XDG_CACHE_HOME=", 0) != 0)
                variables.push_back(*at);
        std::vector<char*> envp;
        for (std::string& text : variables)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        return StartPlayerChild(m_Player, Arguments(c, home), home + "/run.out", home + "/run.err", envp.data());
    }

    // What the finished run in the home printed and left, from its wait status.
    static PlaythroughRun Collect(int status, const std::string& home)
    {
        PlaythroughRun run;
        run.child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.child.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.child.output = ReadWholeFile(home + "/run.out");
        run.child.errors = ReadWholeFile(home + "/run.err");
        ReadPlaythroughRun(run, home);
        return run;
    }
};

TEST_F(PlaythroughStressTest, StressedLevelPlaythroughsEndCleanlyAndObserveWhatTheirUnloadedRunObserved)
{
    const int runs = EnvironmentInt("QUARN_STRESS_RUNS", 0);
    if (runs == 0)
        GTEST_SKIP() << "QUARN_STRESS_RUNS gives the number of runs (scripts/soak --stress N)";
    const int jobs = EnvironmentInt("QUARN_STRESS_JOBS", 8);
    const std::vector<StressCase> cases = Cases();

    // Each script once on its own first: what every stressed run must observe.
    std::vector<std::string> expected;
    for (const StressCase& c : cases)
    {
        const std::string home = FreshDataHome(c.level);
        const pid_t pid = Start(c, home);
        ASSERT_NE(pid, 0) << "could not start " << m_Player;
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const PlaythroughRun run = Collect(status, home);
        ASSERT_EQ(run.child.status, 0) << c.script << ": " << DescribePlayerEnd(run.child);
        ASSERT_EQ(FaultIn(run.child), nullptr) << c.script << "\n" << run.child.errors;
        ASSERT_FALSE(run.observed.empty()) << c.script;
        expected.push_back(Observed(run));
        std::filesystem::remove_all(home);
    }

    std::map<pid_t, std::pair<int, std::string>> running; // run index and data home
    int started = 0, finished = 0, ended = 0, reported = 0, differing = 0;
    while (finished < runs)
    {
        while (started < runs && static_cast<int>(running.size()) < jobs)
        {
            const std::string home = FreshDataHome(cases[started % cases.size()].level);
            const pid_t pid = Start(cases[started % cases.size()], home);
            ASSERT_NE(pid, 0) << "could not start " << m_Player;
            running[pid] = {started++, home};
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        ASSERT_GT(pid, 0) << "waitpid failed";
        const auto found = running.find(pid);
        if (found == running.end())
            continue;
        const auto [index, home] = found->second;
        running.erase(found);
        ++finished;

        const size_t which = index % cases.size();
        const PlaythroughRun run = Collect(status, home);
        const char* fault = FaultIn(run.child);
        std::string failure;
        if (run.child.status != 0)
            ++ended, failure = DescribePlayerEnd(run.child);
        else if (fault)
            ++reported, failure = std::string("printed \"") + fault + "\":\n" + run.child.errors;
        else if (Observed(run) != expected[which])
            ++differing, failure = "observed other frames than its unloaded run";
        if (!failure.empty())
        {
            ADD_FAILURE() << "run " << index + 1 << " (" << cases[which].script << "): " << failure << "\noutput kept in "
                          << KeepFailedRun(home, index + 1);
        }
        std::filesystem::remove_all(home);
        if (finished % 50 == 0)
            std::printf("stress: %d of %d runs done, %d failed\n", finished, runs, ended + reported + differing);
    }
    std::printf("stress: %d runs, %d at a time: %d failed (%d ended badly, %d printed a report, %d observed other frames)\n", runs,
                jobs, ended + reported + differing, ended, reported, differing);
}
} // namespace
