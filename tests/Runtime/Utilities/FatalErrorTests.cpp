// ForceCrash: the log flushed, the fatal-stop path taken, then an abort.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include "Runtime/Utilities/FatalError.h"
#include "Runtime/Threads/FatalStop.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int ReportFatalStopHandled(int code, void*)
{
    fprintf(stderr, "fatal stop 0x%x\n", code);
    return 1;
}

TEST(FatalErrorDeathTest, ForceCrashFlushesTheLogAndAbortsThroughTheFatalStop)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A console that holds its text until flushed: the text reaches stderr
    // only through the flush before the abort. A fatal-stop callback that
    // reports the stop handled does not keep the process alive.
    EXPECT_EXIT(
        {
            FILE* console = fdopen(dup(STDERR_FILENO), "w");
            setvbuf(console, nullptr, _IOFBF, 4096);
            SetConsoleStream(console);
            fputs("last words\n", console);
            SetFatalStopCallback(&ReportFatalStopHandled, nullptr);
            ForceCrash();
        },
        ::testing::KilledBySignal(SIGABRT), "last words.*fatal stop 0x2000001");
    EXPECT_EXIT(ProduceFatalError(kFatalErrorExitImmediately), ::testing::KilledBySignal(SIGABRT), "");
    // Other kinds are not fatal.
    ProduceFatalError(0);
}
} // namespace
