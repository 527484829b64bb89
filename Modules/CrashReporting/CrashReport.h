#pragma once
// The crash-reporting module's records: one report (a managed exception or a
// native crash from an earlier run), its threads and frames, the log messages
// and user metadata that travel with it, and the ring of recent log messages.
// Allocated under the crash reporter's label.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CrashLogMessage
{
    core::string message{kMemCrashReporter};
    uint64_t ts = 0;
    int32_t frame = 0;
    int16_t type = 0;
};
template <>
struct IsTriviallyRelocatable<CrashLogMessage> : std::true_type
{
};

struct CrashMetadataEntry
{
    core::string key{kMemCrashReporter};
    core::string value{kMemCrashReporter};
};
template <>
struct IsTriviallyRelocatable<CrashMetadataEntry> : std::true_type
{
};

struct CrashFrameInfo
{
    core::string image_uuid{kMemCrashReporter};
    core::string image_name{kMemCrashReporter};
    uint64_t image_base_address = 0;
    core::string pdb_name{kMemCrashReporter};
    bool is_user_image = false;
    uint64_t absolute_pc = 0;
    uint64_t relative_pc = 0;
    bool managed = false;
    core::string managed_frame_desc{kMemCrashReporter};
};
template <>
struct IsTriviallyRelocatable<CrashFrameInfo> : std::true_type
{
};

struct CrashThreadInfo
{
    uint32_t number = 0;
    core::string name{kMemCrashReporter};
    bool crashed = false;
    dynamic_array<CrashFrameInfo> frames{kMemCrashReporter};
};
template <>
struct IsTriviallyRelocatable<CrashThreadInfo> : std::true_type
{
};

struct CrashManagedExceptionInfo
{
    core::string type{kMemCrashReporter};
    core::string message{kMemCrashReporter};
    core::string stack_trace{kMemCrashReporter};
};

struct NativeCrashInfo
{
    core::string signal_name{kMemCrashReporter};
    core::string signal_code{kMemCrashReporter};
    uint64_t signal_address = 0;
    uint64_t signal_pc = 0;
    dynamic_array<CrashThreadInfo> threads{kMemCrashReporter};
};

inline constexpr size_t kCrashReportMaxThreads = 1024;
inline constexpr size_t kCrashReportMaxFrames = 2048;
inline constexpr size_t kCrashLogMessageMaxBytes = 1024;
inline constexpr size_t kCrashStackTraceMaxBytes = 65535;

class CrashReport;
// A report made for a caller who frees it with DestroyCrashReport.
CrashReport* CreateCrashReport();
void DestroyCrashReport(CrashReport* report);

class CrashReport
{
public:
    // Both blocks absent, every text empty, every list empty.
    CrashReport() = default;

    void SetManagedException(const core::string& type, const core::string& message, const core::string& stackTrace);
    bool HasManagedException() const { return m_HasManagedException; }
    const CrashManagedExceptionInfo& GetManagedException() const { return m_ManagedException; }

    void SetNativeCrash(bool present) { m_HasNativeCrash = present; }
    bool HasNativeCrash() const { return m_HasNativeCrash; }
    NativeCrashInfo& GetNativeCrash() { return m_NativeCrash; }
    const NativeCrashInfo& GetNativeCrash() const { return m_NativeCrash; }
    // False, and the thread dropped, once the report holds the most threads;
    // frames past the most per thread are dropped.
    bool AddThread(CrashThreadInfo thread);

    // The message is cut to its first 1024 bytes.
    void AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type);
    void ClearLogMessages() { m_LogMessages.clear(); }
    const dynamic_array<CrashLogMessage>& GetLogMessages() const { return m_LogMessages; }

    void AddMetadata(const core::string& key, const core::string& value);
    void ClearMetadata() { m_Metadata.clear(); }
    const dynamic_array<CrashMetadataEntry>& GetMetadata() const { return m_Metadata; }

private:
    bool m_HasManagedException = false;
    CrashManagedExceptionInfo m_ManagedException;
    bool m_HasNativeCrash = false;
    NativeCrashInfo m_NativeCrash;
    dynamic_array<CrashLogMessage> m_LogMessages{kMemCrashReporter};
    dynamic_array<CrashMetadataEntry> m_Metadata{kMemCrashReporter};
};

// The ring of the newest log messages. Its fields are plain so that the crash
// handler can read them without a lock.
class CrashLogBuffer
{
public:
    static constexpr uint32_t kInitialSlots = 10;

    explicit CrashLogBuffer(uint32_t slots = kInitialSlots);
    // Writes the slot at the write position and advances it; at the end it
    // wraps to 0 and the buffer counts as wrapped.
    void Add(const CrashLogMessage& entry);

    bool IsWrapped() const { return m_Wrapped; }
    int32_t GetWritePosition() const { return m_WritePosition; }
    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_Slots.size()); }
    const CrashLogMessage& GetSlot(uint32_t index) const { return m_Slots[index]; }

private:
    dynamic_array<CrashLogMessage> m_Slots{kMemCrashReporter};
    int32_t m_WritePosition = 0;
    bool m_Wrapped = false;
};
