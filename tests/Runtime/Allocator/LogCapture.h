#pragma once
// Collects the log entries submitted while it is alive, with a count of exact messages.
#include <string>
#include <vector>
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

class LogCapture
{
public:
    std::vector<CapturedLogEntry> Entries() const { return m_Capture.Entries(); }
    int CountMessage(const std::string& message) const
    {
        int count = 0;
        for (const CapturedLogEntry& entry : m_Capture.Entries())
            count += entry.message == message ? 1 : 0;
        return count;
    }

private:
    ScopedLogCapture m_Capture;
};
