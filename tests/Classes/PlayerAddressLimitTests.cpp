// The built player started under an address-space limit (RLIMIT_AS, as
// `ulimit -v` sets it): within 1 GiB it plays its frames; below what its start
// needs it ends with exit code 1 and says why, never with a signal (its start
// used to take gigabytes of heap arenas and thread stacks, and a failed
// allocation during registration was written through as null).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"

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

    // Five headless frames with the address space limited to the MiB given.
    PlayerChildRun RunLimited(size_t mebibytes) const
    {
        const std::string output = m_Root + "/stdout", errors = m_Root + "/stderr", library = m_Root + "/library";
        std::vector<std::string> arguments = {m_Player, "--library", library, "--frames", "5", m_Data};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        PlayerChildRun run;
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
        int status = 0;
        if (child <= 0 || waitpid(child, &status, 0) != child)
            return run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.output = ReadWholeFile(output);
        run.errors = ReadWholeFile(errors);
        return run;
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
} // namespace
