// The memory manager's start-up with "debugallocator". The process-wide manager
// starts once per process, so each case runs in a child process: it shuts the
// manager down, stores the command line and starts it again.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <thread>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// One command line and the guard mode it must lead to. argumentCount decides how many entries are
// passed on, so the nullptr in the two-word case is padding and no argument.
struct StartupCase
{
    const char* arguments[3];
    int argumentCount;
    int32_t guardMode;
};

// Collects what is wrong; the child exits 0 only when nothing is.
class ChildReport
{
public:
    // Records a failure and goes on, so one run of the child prints all the mismatches it meets.
    void Check(bool condition, const std::string& what)
    {
        if (condition)
            return;
        fprintf(stderr, "%s\n", what.c_str());
        m_Failed = true;
    }
    // _exit ends the child at once, without static destructors or atexit handlers, so the status
    // depends on m_Failed alone.
    [[noreturn]] void Exit() { _exit(m_Failed ? 1 : 0); }

private:
    bool m_Failed = false;
};

[[noreturn]] void RestartWithCommandLineAndCheck(const StartupCase& startup)
{
    MemoryManager* manager = GetMemoryManager();
    // The arguments have to be stored between the shutdown and the new start, because
    // EnsureInitialized acts on the command line it finds then.
    manager->ThreadCleanup();
    SetupCommandLine(startup.argumentCount, startup.arguments);
    manager->EnsureInitialized();

    ChildReport report;
    DebugAllocator* debug = manager->GetDebugAllocator();
    report.Check(debug != nullptr, "the debug allocator is not installed");
    // The checks below call through debug, so the child stops here when it is null.
    if (!debug)
        report.Exit();
    report.Check(std::string(debug->GetName()) == "ALLOC_DEBUG", "wrong name");
    report.Check(debug->GetGuardMode() == startup.guardMode, "guard mode " + std::to_string(debug->GetGuardMode()));
    report.Check(manager->GetAllocatorByIndex(0) == debug, "not first in the allocator list");
    for (int32_t label = 0; label < kMemLabelCount; ++label)
        report.Check(manager->GetAllocator(MemLabelId{label}) == debug, "label " + std::to_string(label) + " has another allocator");

    int* fromNew = new int(7);
    report.Check(debug->Contains(fromNew), "operator new does not reach the debug allocator");
    delete fromNew;
    void* temp = AllocateMemory(100, 16, kMemTempAlloc, kAllocateOptionNone, "tests", __LINE__);
    report.Check(debug->Contains(temp), "TempAlloc does not reach the debug allocator");
    FreeMemory(temp, kMemTempAlloc);

    // Other threads get no stack allocator either.
    bool workerServedByDebug = false;
    // The worker just fills a flag and the check follows after join, so the report stays with one
    // thread.
    std::thread worker([&] {
        manager->ThreadInitialize(65536);
        void* block = AllocateMemory(64, 16, kMemTempAlloc, kAllocateOptionNone, "tests", __LINE__);
        workerServedByDebug = debug->Contains(block);
        FreeMemory(block, kMemTempAlloc);
        manager->ThreadCleanup();
    });
    worker.join();
    report.Check(workerServedByDebug, "a worker's TempAlloc does not reach the debug allocator");
    report.Exit();
}

class DebugAllocatorStartupDeathTest : public ::testing::TestWithParam<StartupCase>
{
protected:
    // The threadsafe style runs the test binary afresh for the child, so no state of the parent's
    // threads is carried over.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
}

TEST_P(DebugAllocatorStartupDeathTest, ServesEveryLabel)
{
    EXPECT_EXIT(RestartWithCommandLineAndCheck(GetParam()), ::testing::ExitedWithCode(0), "");
}

// A missing value and the unknown "x" both give mode 2, while "0" and "1" give their own number.
INSTANTIATE_TEST_SUITE_P(GuardModes, DebugAllocatorStartupDeathTest,
                         ::testing::Values(StartupCase{{"quarn", "-debugallocator", nullptr}, 2, 2},
                                           StartupCase{{"quarn", "-debugallocator", "0"}, 3, 0},
                                           StartupCase{{"quarn", "-debugallocator", "1"}, 3, 1},
                                           StartupCase{{"quarn", "-debugallocator", "x"}, 3, 2}));

// This looks at the manager of the test process itself, which the restarts above leave alone
// because they happen in children.
TEST(DebugAllocatorStartup, AbsentWithoutTheArgument)
{
    EXPECT_EQ(GetMemoryManager()->GetDebugAllocator(), nullptr);
    EXPECT_NE(std::string(GetMemoryManager()->GetAllocator(kMemDefault)->GetName()), "ALLOC_DEBUG");
}
