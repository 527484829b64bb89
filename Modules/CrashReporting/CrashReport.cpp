#include "Modules/CrashReporting/CrashReport.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
core::string CutText(const char* text, size_t size, size_t limit)
{
    return core::string(text, size < limit ? size : limit, kMemCrashReporter);
}
} // namespace

CrashReport* CreateCrashReport()
{
    void* memory = AllocateMemory(sizeof(CrashReport), alignof(CrashReport), kMemCrashReporter, 0, "Modules/CrashReporting/CrashReport", __LINE__);
    return new (memory) CrashReport();
}

void DestroyCrashReport(CrashReport* report)
{
    if (!report)
        return;
    report->~CrashReport();
    FreeMemory(report, kMemCrashReporter);
}

void CrashReport::SetManagedException(const core::string& type, const core::string& message, const core::string& stackTrace)
{
    m_HasManagedException = true;
    m_ManagedException.type = type;
    m_ManagedException.message = CutText(message.c_str(), message.size(), kCrashLogMessageMaxBytes);
    m_ManagedException.stack_trace = CutText(stackTrace.c_str(), stackTrace.size(), kCrashStackTraceMaxBytes);
}

bool CrashReport::AddThread(CrashThreadInfo thread)
{
    if (m_NativeCrash.threads.size() >= kCrashReportMaxThreads)
        return false;
    if (thread.frames.size() > kCrashReportMaxFrames)
        thread.frames.resize(kCrashReportMaxFrames);
    m_NativeCrash.threads.push_back(std::move(thread));
    return true;
}

void CrashReport::AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type)
{
    CrashLogMessage entry;
    const size_t size = message ? strlen(message) : 0;
    entry.message = CutText(message ? message : "", size, kCrashLogMessageMaxBytes);
    entry.ts = ts;
    entry.frame = frame;
    entry.type = type;
    m_LogMessages.push_back(std::move(entry));
}

void CrashReport::AddMetadata(const core::string& key, const core::string& value)
{
    CrashMetadataEntry entry;
    entry.key = key;
    entry.value = value;
    m_Metadata.push_back(std::move(entry));
}

CrashLogBuffer::CrashLogBuffer(uint32_t slots)
{
    m_Slots.resize(slots);
}

void CrashLogBuffer::Add(const CrashLogMessage& entry)
{
    if (m_Slots.empty())
        return;
    m_Slots[m_WritePosition] = entry;
    if (++m_WritePosition == static_cast<int32_t>(m_Slots.size()))
    {
        m_WritePosition = 0;
        m_Wrapped = true;
    }
}
