#pragma once
// Shared by the thread-layer suites: a fixture that installs a copy of the real
// OS-call table (tests override entries) and captures log entries, plus a bounded
// wait for conditions that other threads make true.
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Threads/FatalStop.h"
#include "Runtime/Threads/Posix/OsCalls.h"
#include "Runtime/Utilities/LogAssert.h"

struct CapturedLogEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
};

class OsCallsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Calls = GetSystemOsCalls();
        SetLogCaptureHook(&OsCallsTest::Capture, this);
    }

    void TearDown() override
    {
        ResetOsCalls();
        ResetFatalStopCallback();
        SetLogCaptureHook(nullptr, nullptr);
    }

    // Installs m_Calls after the test changed entries.
    void Install() { SetOsCalls(m_Calls); }

    std::vector<CapturedLogEntry> Logged()
    {
        std::lock_guard<std::mutex> guard(m_LogMutex);
        return m_Logged;
    }

    OsCalls m_Calls;

private:
    static void Capture(const LogEntry& entry, void* userData)
    {
        OsCallsTest* self = static_cast<OsCallsTest*>(userData);
        std::lock_guard<std::mutex> guard(self->m_LogMutex);
        self->m_Logged.push_back({entry.message, entry.file, entry.line, entry.mode});
    }

    std::mutex m_LogMutex;
    std::vector<CapturedLogEntry> m_Logged;
};

// Waits until the condition holds, yielding between checks; gives up after a
// generous bound so a broken lock fails the test instead of hanging it.
bool WaitUntil(const std::function<bool()>& condition);
