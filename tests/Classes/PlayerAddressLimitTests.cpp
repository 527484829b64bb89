// The built player started under an address-space limit (RLIMIT_AS, as
// `ulimit -v` sets it): within 1 GiB it plays its frames; below what its start
// needs it ends with exit code 1 and says why, never with a signal (its start
// used to take gigabytes of heap arenas and thread stacks, and a failed
// allocation during registration was written through as null). Level 1
// under every limit in between: played, or ended for want of memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "Platform/CrashReporter/CrashReportReader.h"
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Support/SourceTree.h"

namespace
{
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

class PlayerAddressLimitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (kSanitizerBuild)
            GTEST_SKIP() << "the sanitizer's shadow memory leaves no room for an address-space limit";
        const char* player = std::getenv("QUARN_PLAYER");
        const char* data = std::getenv("QUARN_PLAYER_DATA");
        if (!player || !data)
            GTEST_SKIP() << "QUARN_PLAYER and QUARN_PLAYER_DATA name the built player and its Data folder";
        m_Player = player;
        m_Data = data;
        char pattern[] = "/tmp/quarn-address-limit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        if (!m_Root.empty())
            std::filesystem::remove_all(m_Root);
    }

    // The player started on the arguments (after the library folder) with the
    // address space limited to the MiB given; its output, errors and library
    // in the folder. The child's id, 0 when it could not be made.
    pid_t StartLimited(size_t mebibytes, const std::string& folder, std::vector<std::string> arguments) const
    {
        std::filesystem::create_directories(folder);
        const std::string output = folder + "/stdout", errors = folder + "/stderr", library = folder + "/library";
        arguments.insert(arguments.begin(), {m_Player, "--library", library});
        arguments.push_back(m_Data);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0)
        {
            const rlimit limit{mebibytes << 20, mebibytes << 20};
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 || setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(90);
            execv(argv[0], argv.data());
            _exit(91);
        }
        return child > 0 ? child : 0;
    }

    static PlayerChildRun Finish(pid_t child, const std::string& folder)
    {
        PlayerChildRun run;
        int status = 0;
        if (child == 0 || waitpid(child, &status, 0) != child)
            return run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.output = ReadWholeFile(folder + "/stdout");
        run.errors = ReadWholeFile(folder + "/stderr");
        return run;
    }

    // Five headless frames with the address space limited to the MiB given.
    PlayerChildRun RunLimited(size_t mebibytes) const
    {
        return Finish(StartLimited(mebibytes, m_Root, {"--frames", "5"}), m_Root);
    }

    std::string m_Player;
    std::string m_Data;
    std::string m_Root;
};

TEST_F(PlayerAddressLimitTest, WithinOneGibibyteThePlayerPlaysItsFrames)
{
    const PlayerChildRun run = RunLimited(1024);
    EXPECT_EQ(run.status, 0) << DescribePlayerEnd(run) << "\n" << run.output;
    EXPECT_EQ(run.output.find("Could not allocate memory"), std::string::npos) << run.output;
}

TEST_F(PlayerAddressLimitTest, BelowWhatItsStartNeedsThePlayerExitsWithCodeOneAndAMessage)
{
    // Above what the program and its libraries map before main (about 210
    // MiB): at 320 MiB the graphics driver cannot be loaded, at 450 MiB the
    // job system's workers find no memory. Limits that let the driver load
    // but not make its context stay out: Mesa's software driver then fails
    // inside itself (a double free in its context creation).
    for (const size_t mebibytes : {320u, 450u})
    {
        const PlayerChildRun run = RunLimited(mebibytes);
        EXPECT_EQ(run.signal, 0) << mebibytes << " MiB: " << DescribePlayerEnd(run);
        EXPECT_EQ(run.status, 1) << mebibytes << " MiB:\n" << run.output << run.errors;
        const bool said = run.output.find("Could not allocate memory: System out of memory!") != std::string::npos ||
                          run.output.find("initialization failed") != std::string::npos ||
                          run.output.find("intialization failed") != std::string::npos;
        EXPECT_TRUE(said) << mebibytes << " MiB: no out-of-memory report or failed start in\n" << run.output;
    }
}

// Where a crash's stack lies, from the live report the player's crash
// reporter wrote: the images of the crashed thread's frames, innermost
// first; empty when there is no report.
std::vector<std::string> ImagesOfTheCrash(const std::string& library)
{
    std::vector<std::string> images;
    std::error_code error;
    const std::filesystem::path reports = std::filesystem::path(library) / "Caches" / "CrashReporter";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(reports, error))
    {
        if (entry.path().filename() != "live_report.qcr")
            continue;
        const std::string bytes = ReadWholeFile(entry.path().string());
        CrashReportData report;
        core::string reason;
        if (!ReadCrashReport(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), report, reason))
            return images;
        for (const CrashReportThread& thread : report.threads)
            for (const uint64_t frame : thread.crashed ? thread.frames : dynamic_array<uint64_t>(kMemTest))
            {
                std::string name = "?";
                for (const CrashReportImage& image : report.images)
                    if (frame >= image.base && frame - image.base < image.size)
                        name = image.name.c_str();
                images.push_back(name);
            }
    }
    return images;
}

// Mesa's own libraries: its drivers, its EGL and the LLVM it compiles shaders with.
bool IsMesaImage(const std::string& name)
{
    for (const char* part : {"_dri.so", "/libLLVM", "/libEGL_mesa", "/libgallium", "/libglapi"})
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

// The crashed thread's first frame outside the C and C++ runtimes (abort,
// raise) lies in Mesa.
bool CrashLiesInMesa(const std::vector<std::string>& images)
{
    for (const std::string& image : images)
    {
        const bool runtime = image.find("/libc.so") != std::string::npos || image.find("/libstdc++") != std::string::npos ||
                             image.find("/libgcc_s") != std::string::npos;
        if (!runtime)
            return IsMesaImage(image);
    }
    return false;
}

size_t TimesTheReportIsShown(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Level 1 from the menu (the playthrough's first 40 frames, which load the
// plant at frame 14) under every limit from 224 MiB to 1 GiB in 16 MiB
// steps: each run plays its frames, or ends with exit code 1 and says that
// memory ran out, the engine's report at most once. No run ends on a signal
// but one whose crash lies inside Mesa, which fails within itself when it
// cannot map what it compiles or its context's pieces. The runs go a few at
// a time, each in a folder of its own.
TEST_F(PlayerAddressLimitTest, Level1UnderEveryLimitUpToOneGibibytePlaysOrEndsForWantOfMemory)
{
    const std::string playthrough = (SourceFolder() / "game/content/playthroughs/level1.txt").string();
    ASSERT_TRUE(std::filesystem::is_regular_file(playthrough)) << playthrough;
    const std::vector<std::string> arguments = {"--seed", "1", "--input", playthrough, "--frames", "40"};
    constexpr size_t kAtOnce = 4;
    std::vector<size_t> limits;
    for (size_t mebibytes = 224; mebibytes <= 1024; mebibytes += 16)
        limits.push_back(mebibytes);
    std::vector<pid_t> children(limits.size(), 0);
    std::vector<PlayerChildRun> runs(limits.size());
    const auto folderOf = [&](size_t i) { return m_Root + "/" + std::to_string(limits[i]); };
    for (size_t started = 0, finished = 0; finished < limits.size();)
    {
        if (started < limits.size() && started - finished < kAtOnce)
        {
            children[started] = StartLimited(limits[started], folderOf(started), arguments);
            ++started;
            continue;
        }
        runs[finished] = Finish(children[finished], folderOf(finished));
        ++finished;
    }
    const std::string kReport = "Could not allocate memory: System out of memory!";
    for (size_t i = 0; i < limits.size(); ++i)
    {
        const PlayerChildRun& run = runs[i];
        const size_t mebibytes = limits[i];
        if (run.signal != 0)
        {
            const std::vector<std::string> images = ImagesOfTheCrash(folderOf(i) + "/library");
            std::string stack;
            for (const std::string& image : images)
                stack += "\n  " + image;
            EXPECT_TRUE(CrashLiesInMesa(images)) << mebibytes << " MiB: the crash's frames lie in" << stack << "\n" << DescribePlayerEnd(run);
            continue;
        }
        EXPECT_TRUE(run.status == 0 || run.status == 1) << mebibytes << " MiB: " << DescribePlayerEnd(run) << "\n" << run.output;
        if (run.status == 0)
        {
            EXPECT_NE(run.output.find("Level 1 started"), std::string::npos) << mebibytes << " MiB:\n" << run.output;
            continue;
        }
        EXPECT_LE(TimesTheReportIsShown(run.output, kReport), 1u) << mebibytes << " MiB: the report once\n" << run.output;
        EXPECT_NE(run.output.find("out of memory"), std::string::npos) << mebibytes << " MiB: no word of the memory that ran out in\n"
                                                                     << run.output << run.errors;
    }
}
} // namespace
