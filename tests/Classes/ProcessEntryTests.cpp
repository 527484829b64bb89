// The process entry's nine steps, and the command-line failures that end the
// player before the engine starts.
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Classes/ProcessEntry.h"

namespace
{
// Calls the process entry inside the test program instead of starting the player. The first test
// hands RunProcessEntry steps that only record their names; their lambdas capture nothing, so they
// report through these globals. The others check the address of the read-only data and the status
// and messages QuarnPlayerMain gives for bad arguments.
std::vector<std::string> gSteps;
int gArgumentCount = 0;

TEST(ProcessEntry, TheNineStepsRunInOrderAndNameTheController)
{
    gSteps.clear();
    // Designated initializers must follow the order in which ProcessEntrySteps declares its
    // fields, so reordering them there means reordering them here.
    const ProcessEntrySteps steps{
        .pushAutoreleasePool = [] { gSteps.push_back("push pool"); },
        .shellInitialize = [] { gSteps.push_back("shell"); },
        .startEngineRuntime = [](int count, char**) {
            gArgumentCount = count;
            gSteps.push_back("runtime");
        },
        .registerManagedModules = [] { gSteps.push_back("modules"); },
        .logRegisteredModules = [] { gSteps.push_back("log modules"); },
        .configureOptionalFeatures = [] { gSteps.push_back("features"); },
        .ignoreBrokenPipes = [] { gSteps.push_back("SIGPIPE"); },
        .applicationMain = [](int, char**, const char* principal, const char* delegate) {
            gSteps.push_back(std::string("application ") + (principal ? principal : "nil") + " " + delegate);
            // A value other than 0, so that the 0 expected from RunProcessEntry shows that it does
            // not pass this result on.
            return 7;
        },
        .popAutoreleasePool = [] { gSteps.push_back("pop pool"); },
    };
    char program[] = "quarn-player";
    char* arguments[] = {program, nullptr};
    EXPECT_EQ(RunProcessEntry(1, arguments, steps), 0);
    EXPECT_EQ(gArgumentCount, 1);
    EXPECT_EQ(gSteps, (std::vector<std::string>{"push pool", "shell", "runtime", "modules", "log modules", "features", "SIGPIPE",
                                                "application nil QuarnAppController", "pop pool"}));
}

TEST(ProcessEntry, TheReadOnlyDataStartsBeforeTheProgramsConstants)
{
    static const char kConstant[] = "a constant of the program";
    const void* start = GetReadOnlyDataStart();
    ASSERT_NE(start, nullptr);
    // Compared as integers because the order of pointers into unrelated objects is unspecified.
    EXPECT_LE(reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(kConstant));
}

TEST(ProcessEntry, ABadCommandLineEndsWithTwoBeforeTheEngineStarts)
{
    const std::string script = "/tmp/quarn-entry-events-" + std::to_string(getpid());
    // The first line is valid and the second is not, so the expected ":2:" also checks that lines
    // count from 1.
    std::ofstream(script) << "0 quit\n1 dance\n";
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "none"},
        {"/no/such/bundle"},
        {"--input", script, "/tmp"},
    };
    testing::internal::CaptureStderr();
    for (const std::vector<std::string>& arguments : cases)
    {
        std::vector<char*> argv = {const_cast<char*>("quarn-player")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The closing null is not counted: "--frames none" makes four entries and a count of 3.
        // EXPECT lets the loop go on after a failure, so the capture is still ended and the script
        // removed.
        EXPECT_EQ(QuarnPlayerMain(static_cast<int>(argv.size()) - 1, argv.data()), 2) << arguments[0];
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("quarn-player: --frames: 'none' is not a frame count"), std::string::npos) << errors;
    EXPECT_NE(errors.find("quarn-player: no Data folder at '/no/such/bundle'"), std::string::npos);
    EXPECT_NE(errors.find(script + ":2: unknown verb 'dance'\n"), std::string::npos);
    std::remove(script.c_str());
}
} // namespace
