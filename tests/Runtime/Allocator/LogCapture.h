#pragma once
// Collects the log entries submitted while it is alive.
#include <string>
#include <vector>
#include "Runtime/Utilities/LogAssert.h"

struct CapturedLogEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
};

class LogCapture
{
public:
    LogCapture() { SetLogCaptureHook(&LogCapture::Hook, this); }
    ~LogCapture() { SetLogCaptureHook(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<CapturedLogEntry>& Entries() const { return m_Entries; }
    int CountMessage(const std::string& message) const
    {
        int count = 0;
        for (const CapturedLogEntry& entry : m_Entries)
            count += entry.message == message ? 1 : 0;
        return count;
    }

private:
    static void Hook(const LogEntry& entry, void* self)
    {
        static_cast<LogCapture*>(self)->m_Entries.push_back({entry.message, entry.file, entry.line, entry.mode});
    }
    std::vector<CapturedLogEntry> m_Entries;
};
