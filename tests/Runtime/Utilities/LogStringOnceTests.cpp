/*
 * Checks that LogStringOnce lets a message through once for each combination of identifier, mode
 * and text, also when many threads call it together. The record of what was logged is a
 * process-wide set, made by the static initialiser pass and destroyed by the clean-up pass. The
 * last test takes the set away and brings it back, and expects each call to log while it is gone.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/LogCapture.h"

namespace
{
class LogStringOnceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogSystemForTests();
        m_Console.emplace();
    }
    void TearDown() override { ResetLogSystemForTests(); }

    // Made after the reset, which drops the console stream.
    std::optional<ScopedConsoleCapture> m_Console;
};

// Six calls give four entries. The second repeats the first and the last repeats the third; the
// others each differ from the first in just one part of the key.
TEST_F(LogStringOnceTest, KeysOnIdentifierModeAndMessage)
{
    ScopedLogCapture capture;
    LogStringOnce("careful", kLogModeLog, 0);
    LogStringOnce("careful", kLogModeLog, 0);
    LogStringOnce("careful", kLogModeLog, 1);
    LogStringOnce("careful", kLogModeError, 0);
    LogStringOnce("careful!", kLogModeLog, 0);
    LogStringOnce("careful", kLogModeLog, 1);

    ASSERT_EQ(capture.Count(), 4u);
    const CapturedLogEntry first = capture.Entry(0);
    EXPECT_EQ(first.message, "careful");
    EXPECT_EQ(first.file, "");
    EXPECT_EQ(first.line, 0);
    EXPECT_EQ(first.instanceID, -1);
    EXPECT_EQ(first.mode, kLogModeLog);
    EXPECT_EQ(capture.Entry(1).identifier, 1);
    EXPECT_EQ(capture.Entry(2).mode, kLogModeError);
    EXPECT_EQ(capture.Entry(3).message, "careful!");

    ClearLoggedOnceMessages();
    LogStringOnce("careful", kLogModeLog, 0);
    // Clearing forgets the key, so the same call logs again and brings the count from 4 to 5.
    EXPECT_EQ(capture.Count(), 5u);
}

TEST_F(LogStringOnceTest, ManyThreadsLogEachTripleOnce)
{
    constexpr int kThreads = 8;
    constexpr int kIdentifiers = 200;
    ScopedLogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The index is captured by value, since the loop goes on changing t while the thread runs.
        threads.emplace_back([t] {
            for (int round = 0; round < kIdentifiers; ++round)
            {
                // Threads walk the identifiers in different orders so inserts interleave.
                const int identifier = (round * (2 * t + 1)) % kIdentifiers;
                // Thread 0 multiplies by 1 and so covers all 200 identifiers by itself. Thread 2
                // multiplies by 5 and meets only 0, 5, ... 195, five times each, which adds
                // repeats within one thread.
                LogStringOnce("shared warning", kLogModeLog, identifier);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<CapturedLogEntry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), static_cast<size_t>(kIdentifiers));
    std::vector<int> seen(kIdentifiers, 0);
    for (const CapturedLogEntry& entry : entries)
    {
        // The range must be asserted before the identifier is used as an index into seen.
        ASSERT_GE(entry.identifier, 0);
        ASSERT_LT(entry.identifier, kIdentifiers);
        ++seen[entry.identifier];
    }
    for (int identifier = 0; identifier < kIdentifiers; ++identifier)
        EXPECT_EQ(seen[identifier], 1) << identifier;
}

TEST_F(LogStringOnceTest, WithoutTheSetEveryCallLogs)
{
    ScopedLogCapture capture;
    // The clean-up pass destroys the set; the next initialiser pass creates it again.
    RunStaticCleanups();
    LogStringOnce("before start-up", kLogModeLog, 0);
    LogStringOnce("before start-up", kLogModeLog, 0);
    EXPECT_EQ(capture.Count(), 2u);
    // Must be harmless while the set does not exist.
    ClearLoggedOnceMessages();

    // Initialisers may log notices of their own (the sanitizer's heap lies above 16 GB), so only this
    // message is counted.
    RunStaticInitializers();
    LogStringOnce("before start-up", kLogModeLog, 0);
    LogStringOnce("before start-up", kLogModeLog, 0);
    // Two entries from the time without the set and one from the pair after it, whose second call
    // is filtered out.
    EXPECT_EQ(capture.CountContaining("before start-up"), 3u);
}
}
