#pragma once
// Shared by the thread-layer suites: a fixture that installs a copy of the real
// OS-call table (tests override entries) and captures log entries, plus a bounded
// wait for conditions that other threads make true.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "Runtime/Threads/FatalStop.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

class OsCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Calls = GetSystemOsCalls();
        m_Capture = std::make_unique<ScopedLogCapture>();
    }

    void TearDown() override
    {
        ResetOsCalls();
        ResetFatalStopCallback();
        m_Capture.reset();
    }

    // Installs m_Calls after the test changed entries.
    void Install() { SetOsCalls(m_Calls); }

    std::vector<CapturedLogEntry> Logged() const { return m_Capture->Entries(); }

    OsCalls m_Calls;

private:
    std::unique_ptr<ScopedLogCapture> m_Capture;
};

// Waits until the condition holds, yielding between checks; gives up after a
// generous bound so a broken lock fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& condition);
