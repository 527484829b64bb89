#pragma once
// Test fixtures for logging.
//
//     ScopedLogCapture capture;      // copies every entry the log handlers see
//     DoSomethingThatLogs();
//     ASSERT_EQ(capture.Count(), 1u);
//     EXPECT_EQ(capture.Entry(0).message, "Expected text");
//
//     ScopedConsoleCapture console;  // collects the console bytes instead of stdout
//     ConsolePrintf("x");
//     EXPECT_EQ(console.Text(), "x");
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct LogEntry;
enum class LogType : int32_t;

struct CapturedLogEntry
{
    std::string message;
    std::string secondText;
    std::string file;
    std::string strippedStackTrace;
    std::string stackTrace;
    int32_t line = 0;
    int32_t mode = 0;
    int32_t instanceID = -1;
    int32_t identifier = 0;
    LogType logType{};
    bool isMainThread = false;
};

// Registers with the log-handler list for its lifetime; safe against entries from
// several threads.
class ScopedLogCapture
{
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    size_t Count() const;
    // A copy, so it stays valid while other threads keep logging.
    CapturedLogEntry Entry(size_t index) const;
    std::vector<CapturedLogEntry> Entries() const;
    // Number of entries whose message contains the text.
    size_t CountContaining(const char* text) const;
    void Clear();

private:
    static void Handle(void* userData, const LogEntry& entry, LogType type, bool isMainThread);

    mutable std::mutex m_Mutex;
    std::vector<CapturedLogEntry> m_Entries;
};

// Points the console stream at memory for its lifetime and restores the previous one.
class ScopedConsoleCapture
{
public:
    ScopedConsoleCapture();
    ~ScopedConsoleCapture();
    ScopedConsoleCapture(const ScopedConsoleCapture&) = delete;
    ScopedConsoleCapture& operator=(const ScopedConsoleCapture&) = delete;

    // Everything printed so far (every console print is flushed).
    std::string Text() const;

private:
    FILE* m_Previous = nullptr;
    FILE* m_Stream = nullptr;
    char* m_Buffer = nullptr;
    size_t m_Size = 0;
};
