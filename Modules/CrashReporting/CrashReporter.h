#pragma once
// The crash-reporting module's single instance: the ring of recent log
// messages and the user metadata that every crash report carries. The crash
// handler reads both without a lock; everyone else goes through the methods.
#include <map>
#include "Modules/CrashReporting/CrashReport.h"
#include "Runtime/Serialize/LabelledAllocator.h"

struct LogEntry;
enum class LogType : int32_t;

class CrashReporter
{
public:
    using UserMetadata = std::map<core::string, core::string, std::less<core::string>,
                                  LabelledAllocator<std::pair<const core::string, core::string>>>;

    // Made by the module's start-up, destroyed by its clean-up; Get answers
    // null outside that span.
    static void Create();
    static void Destroy();
    static CrashReporter* Get();

    CrashReporter();
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Keeps a log message in the ring (cut to 1024 bytes).
    void AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type);
    const CrashLogBuffer& GetLogBuffer() const { return m_LogBuffer; }

    void SetUserMetadata(const core::string& key, const core::string& value);
    // In ascending key order.
    const UserMetadata& GetUserMetadata() const { return m_UserMetadata; }

private:
    static void OnLogEntry(void* self, const LogEntry& entry, LogType type, bool isMainThread);

    CrashLogBuffer m_LogBuffer;
    UserMetadata m_UserMetadata;
};
