#pragma once
// The crash-reporting module's records: one report (a managed exception or a
// native crash from an earlier run), its threads and frames, the log messages
// and user metadata that travel with it, and the ring of recent log messages.
// Allocated under the crash reporter's label.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CrashLogMessage
{
    core::string message{kMemCrashReporter};
    uint64_t ts = 0;
    int32_t frame = 0;
    int16_t type = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
template <>
struct IsTriviallyRelocatable<CrashLogMessage> : std::true_type
{
};

struct CrashMetadataEntry
{
    core::string key{kMemCrashReporter};
    core::string value{kMemCrashReporter};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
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
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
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
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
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
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct NativeCrashInfo
{
    core::string signal_name{kMemCrashReporter};
    core::string signal_code{kMemCrashReporter};
    uint64_t signal_address = 0;
    uint64_t signal_pc = 0;
    dynamic_array<CrashThreadInfo> threads{kMemCrashReporter};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

inline constexpr size_t kCrashReportMaxThreads = 1024;
inline constexpr size_t kCrashReportMaxFrames = 2048;
inline constexpr size_t kCrashLogMessageMaxBytes = 1024;
inline constexpr size_t kCrashStackTraceMaxBytes = 65535;

class CrashReport;
// A report made for a caller who frees it with DestroyCrashReport.
CrashReport* CreateCrashReport();
void DestroyCrashReport(CrashReport* report);

// The application, device and graphics values of a report, named as the
// document names them. The crash reporter fills them (FillReport); a new
// report has every text empty and every number 0.
struct CrashReportInfo
{
    core::string app_build{kMemCrashReporter};
    core::string install_mode{kMemCrashReporter};
    core::string install_store{kMemCrashReporter};
    core::string name{kMemCrashReporter};
    core::string version{kMemCrashReporter};
    core::string build_guid{kMemCrashReporter};
    dynamic_array<core::string> build_tags{kMemCrashReporter};
    uint64_t client_ts = 0;
    core::string userid{kMemCrashReporter};
    bool debug_device = false;
    core::string cpu{kMemCrashReporter};
    int32_t cpu_count = 0;
    int32_t cpu_freq = 0;
    uint32_t device_info_flags = 0;
    core::string device_model{kMemCrashReporter};
    int32_t device_ram = 0;
    core::string screen_size{kMemCrashReporter};
    int32_t screen_dpi = 0;
    int32_t refresh_rate = 0;
    uint32_t sensor_flags = 0;
    core::string system_language{kMemCrashReporter};
    int32_t device_type = 0;
    int32_t device_vram = 0;
    dynamic_array<core::string> enabled_vr_devices{kMemCrashReporter};
    uint32_t gpu_api = 0;
    uint32_t gpu_caps = 0;
    uint32_t gpu_copy_texture_support = 0;
    int32_t gpu_device_id = 0;
    int32_t gpu_vendor_id = 0;
    core::string gpu_driver{kMemCrashReporter};
    int32_t gpu_max_cubemap_size = 0;
    int32_t gpu_max_texture_size = 0;
    core::string gfx{kMemCrashReporter};
    uint32_t gpu_render_texture_support = 0;
    uint32_t gpu_shader_caps = 0;
    int32_t gpu_supported_render_target_count = 0;
    uint32_t gpu_texture_format_support = 0;
    core::string gpu_vendor{kMemCrashReporter};
    core::string gpu_version{kMemCrashReporter};
    bool is_editor = false;
    bool is_fullscreen = false;
    bool is_wsar_remote = false;
    bool is_ar_app = false;
    core::string localprojectid{kMemCrashReporter};
    int32_t os_family = 0;
    core::string os{kMemCrashReporter};
    core::string platform{kMemCrashReporter};
    uint32_t platformid = 0;
    core::string appid{kMemCrashReporter};
    int32_t screen_orientation = 0;
    core::string scripting_backend{kMemCrashReporter};
    uint64_t sessionid = 0;
    core::string sdk_ver{kMemCrashReporter};
    core::string sdk_ver_full{kMemCrashReporter};
    core::string vr_device_name{kMemCrashReporter};
    core::string vr_device_model{kMemCrashReporter};
};

class CrashReport
{
public:
    // A new "client_report_id", counter 1, both blocks absent, every text
    // empty, every number 0. Copies keep the id.
    CrashReport();

    CrashReportInfo& GetInfo() { return m_Info; }
    const CrashReportInfo& GetInfo() const { return m_Info; }
    // 32 hex digits, made at construction.
    const core::string& GetClientReportId() const { return m_ClientReportId; }
    uint32_t GetCounter() const { return m_Counter; }
    void SetCounter(uint32_t counter) { m_Counter = counter; }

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
    void AddLogMessage(const char* message, size_t size, uint64_t ts, int32_t frame, int16_t type);
    void ClearLogMessages() { m_LogMessages.clear(); }
    const dynamic_array<CrashLogMessage>& GetLogMessages() const { return m_LogMessages; }

    void AddMetadata(const core::string& key, const core::string& value);
    void ClearMetadata() { m_Metadata.clear(); }
    const dynamic_array<CrashMetadataEntry>& GetMetadata() const { return m_Metadata; }

    // The report's document: one compact JSON object, the values first, then
    // "counter", the blocks that are present, "log_messages" and
    // "user_metadata" (both always, empty or not).
    core::string ToJSON() const;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    CrashReportInfo m_Info;
    core::string m_ClientReportId{kMemCrashReporter};
    uint32_t m_Counter = 1;
    bool m_HasManagedException = false;
    CrashManagedExceptionInfo m_ManagedException;
    bool m_HasNativeCrash = false;
    NativeCrashInfo m_NativeCrash;
    dynamic_array<CrashLogMessage> m_LogMessages{kMemCrashReporter};
    dynamic_array<CrashMetadataEntry> m_Metadata{kMemCrashReporter};
};

// One slot of the log ring. The text is a fixed buffer, so that no slot is
// ever reallocated while the crash handler reads it.
struct CrashLogSlot
{
    char message[kCrashLogMessageMaxBytes];
    uint32_t size = 0;
    uint64_t ts = 0;
    int32_t frame = 0;
    int16_t type = 0;
};

// The ring of the newest log messages: at most 50 slots, allocated once at
// construction. Resizing changes only counts, positions and the order table
// that maps the ring's slots onto the stored ones, never a stored text, so
// the crash handler may read the ring without a lock (it sees whole slots,
// in bounds, whatever it interrupted). Callers other than the crash handler
// serialise Add, Resize and reads.
class CrashLogBuffer
{
public:
    static constexpr uint32_t kInitialSlots = 10;
    static constexpr uint32_t kMaxSlots = 50;

    // At most kMaxSlots.
    explicit CrashLogBuffer(uint32_t slots = kInitialSlots);
    ~CrashLogBuffer();
    CrashLogBuffer(const CrashLogBuffer&) = delete;
    CrashLogBuffer& operator=(const CrashLogBuffer&) = delete;

    // Writes the slot at the write position and advances it; at the end it
    // wraps to 0 and the buffer counts as wrapped. Texts are cut to 1024
    // bytes; nothing happens without slots.
    void Add(const char* message, size_t size, uint64_t ts, int32_t frame, int16_t type);
    void Add(const CrashLogMessage& entry);
    // The held messages, oldest first, appended to the report.
    void CopyMessagesTo(CrashReport& report) const;
    // Nothing when the count is unchanged; else min(slots, 50) slots holding
    // the newest messages that fit, oldest first. Full: wrapped at 0; else
    // written next after the last one kept.
    void Resize(uint32_t slots);

    bool IsWrapped() const { return m_Wrapped.load(std::memory_order_relaxed); }
    int32_t GetWritePosition() const { return m_WritePosition.load(std::memory_order_relaxed); }
    uint32_t GetCapacity() const { return m_Count.load(std::memory_order_relaxed); }
    // The ring's slot `index` (below kMaxSlots).
    const CrashLogSlot& GetSlot(uint32_t index) const
    {
        return m_Slots[m_Order[index % kMaxSlots].load(std::memory_order_relaxed) % kMaxSlots];
    }

private:
    // The ring's slots from the write position to the end (when wrapped),
    // then those before it, as stored indices; the number written.
    uint32_t HeldSlots(uint8_t (&stored)[kMaxSlots]) const;

    CrashLogSlot* m_Slots;
    std::atomic<uint8_t> m_Order[kMaxSlots];
    std::atomic<uint32_t> m_Count{0};
    std::atomic<int32_t> m_WritePosition{0};
    std::atomic<bool> m_Wrapped{false};
};
