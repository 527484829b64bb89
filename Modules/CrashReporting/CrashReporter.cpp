#include "Modules/CrashReporting/CrashReporter.h"
#include <cstring>
#include <ctime>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kCrashReporterSource = "Modules/CrashReporting/CrashReporter";
CrashReporter* gCrashReporter = nullptr;

uint64_t MillisecondsSince1970()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec / 1000000);
}
} // namespace

void CrashReporter::Create()
{
    if (gCrashReporter)
        return;
    void* memory = AllocateMemory(sizeof(CrashReporter), alignof(CrashReporter), kMemCrashReporter, 0, kCrashReporterSource, __LINE__);
    gCrashReporter = new (memory) CrashReporter();
}

void CrashReporter::Destroy()
{
    if (!gCrashReporter)
        return;
    CrashReporter* reporter = gCrashReporter;
    gCrashReporter = nullptr;
    reporter->~CrashReporter();
    FreeMemory(reporter, kMemCrashReporter);
}

CrashReporter* CrashReporter::Get()
{
    return gCrashReporter;
}

CrashReporter::CrashReporter() : m_UserMetadata(LabelledAllocator<std::pair<const core::string, core::string>>(kMemCrashReporter))
{
    GlobalCallbacks::Get().logEntryWritten.Register(&CrashReporter::OnLogEntry, this);
}

CrashReporter::~CrashReporter()
{
    GlobalCallbacks::Get().logEntryWritten.Unregister(&CrashReporter::OnLogEntry, this);
}

void CrashReporter::AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type)
{
    CrashLogMessage entry;
    const size_t size = message ? strlen(message) : 0;
    entry.message.assign(message ? message : "", size < kCrashLogMessageMaxBytes ? size : kCrashLogMessageMaxBytes);
    entry.ts = ts;
    entry.frame = frame;
    entry.type = type;
    m_LogBuffer.Add(entry);
}

void CrashReporter::SetUserMetadata(const core::string& key, const core::string& value)
{
    m_UserMetadata[key] = value;
}

// Log handlers run one at a time under the log system's lock, which keeps the
// ring's writers apart.
void CrashReporter::OnLogEntry(void* self, const LogEntry& entry, LogType type, bool)
{
    if (type == LogType::Exception)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    static_cast<CrashReporter*>(self)->AddLogMessage(entry.message, MillisecondsSince1970(), time ? time->GetFrameCount() : 0,
                                                     static_cast<int16_t>(type));
}
