#pragma once
// The crash-reporting module's single instance. Managed exceptions that
// reach the engine log are sent as reports to the project's crash reports
// endpoint at once, and their repeats counted and sent at the next flush
// (session pause or stop, player shutdown); other log messages are kept in a
// small ring that travels with every report; a native crash that the
// platform's crash reporter kept from the previous run is sent at the first
// activation. The crash handler reads the ring and the user metadata without
// a lock; everyone else goes through the methods.
#include <atomic>
#include <map>
#include "Modules/CrashReporting/CrashReport.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Threads/Mutex.h"

class CrashReportingSettings;
class QuarnWebRequest;
struct LogEntry;
enum class LogType : int32_t;

// What the platform layer gives the reporter; installed by the platform at
// start-up (the module sits below it). A null table or entry answers none.
struct CrashReportPlatform
{
    // The previous run's native crash report, read back; null when there is
    // none. The caller frees it with DestroyCrashReport.
    CrashReport* (*loadPendingReport)();
    // The bundle's build version.
    core::string (*bundleVersion)();
    // Deletes the pending report's file: called once its upload succeeded,
    // so a failed one is sent again by the next start.
    void (*removePendingReport)();
};
void SetCrashReportPlatform(const CrashReportPlatform* platform);
const CrashReportPlatform* GetCrashReportPlatform();

// 128 bits of SpookyHash V2, ordered by the first half, then the second.
struct CrashExceptionKey
{
    uint64_t first = 0;
    uint64_t second = 0;
    bool operator<(const CrashExceptionKey& other) const
    {
        return first != other.first ? first < other.first : second < other.second;
    }
};
// Of the class name followed by the stack trace; without a class name, of
// the message followed by the stack trace.
CrashExceptionKey ComputeExceptionKey(const char* className, const char* message, const char* stackTrace);

class CrashReporter
{
public:
    using UserMetadata = std::map<core::string, core::string, std::less<core::string>,
                                  LabelledAllocator<std::pair<const core::string, core::string>>>;
    using ExceptionTable = std::map<CrashExceptionKey, CrashReport, std::less<CrashExceptionKey>,
                                    LabelledAllocator<std::pair<const CrashExceptionKey, CrashReport>>>;

    static constexpr uint32_t kMaxExceptions = 100;
    static constexpr uint32_t kMaxRepeats = 10000;
    // How long the player's shutdown waits for reports still being sent.
    static constexpr double kShutdownUploadWaitSeconds = 2.0;

    // Made by the module's start-up, destroyed by its clean-up; Get answers
    // null outside that span.
    static void Create();
    static void Destroy();
    static CrashReporter* Get();

    // Inactive, with its hooks installed and its log handler registered.
    CrashReporter();
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Takes the switch; with it on, the report URL (refused, and nothing else
    // done, for an event URL that is neither https nor loopback http, or a
    // project id that may not stand in a URL path), the ring's size, the
    // cached screen and graphics values, and the first time the previous
    // run's native crash and activation.
    void Configure(const CrashReportingSettings& settings);
    // Above 50: the ring is unchanged and, when `error` is given, the
    // argument error goes there.
    void SetLogBufferSize(uint32_t size, ScriptingExceptionPtr* error);
    // The log handler's body: exceptions (type 4) are reported and counted,
    // other messages kept in the ring.
    void OnLogMessage(const char* className, const char* message, const char* stackTrace, LogType type);
    // Sends every stored exception repeated since its last report, empties
    // the table; the number sent.
    int32_t FlushPendingExceptions();
    void SendPendingNativeCrash();
    // Every value of the report from the engine and the platform now; live,
    // also the ring's messages and the metadata.
    void FillReport(CrashReport& report, bool live);
    // POSTs the report's document to the report URL; never retried.
    void SendReport(const CrashReport& report);
    // Waits at most `seconds` for the reports still being sent.
    void WaitForUploads(double seconds);

    void RegisterCallbacks();
    void UnregisterCallbacks();
    void RegisterLogHandler();

    bool IsActive() const { return m_Active.load(std::memory_order_acquire); }
    bool IsEnabled() const { return m_Enabled.load(std::memory_order_acquire); }
    const core::string& GetReportUrl() const { return m_ReportUrl; }
    size_t GetExceptionCount();

    // Keeps a log message in the ring (cut to 1024 bytes).
    void AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type);
    const CrashLogBuffer& GetLogBuffer() const { return m_LogBuffer; }

    void SetUserMetadata(const core::string& key, const core::string& value);
    // In ascending key order.
    const UserMetadata& GetUserMetadata() const { return m_UserMetadata; }

private:
    static void OnLogEntry(const LogEntry& entry, LogType type, bool isMainThread);
    static void OnPlayerGraphicsInitialized();
    static void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMs, uint64_t sessionCount, int32_t reason);
    static void OnPlayerShutdown();
    void Overflow();
    // The request posting the report, one reference of the reporter's own.
    QuarnWebRequest* PostReport(const CrashReport& report);
    // Under the mutex: the uploads that ended let go (all of them with the
    // flag); the pending native crash's file removed once its upload succeeded.
    void ReleaseFinishedUploads(bool all);

    std::atomic<bool> m_Active{false};
    std::atomic<bool> m_Enabled{false};
    core::string m_ReportUrl{kMemCrashReporter};
    Mutex m_Mutex;
    ExceptionTable m_Exceptions;
    CrashLogBuffer m_LogBuffer;
    UserMetadata m_UserMetadata;
    int32_t m_ScreenDpi = 0;
    uint32_t m_RendererType = 0;
    uint32_t m_GraphicsCaps = 0;
    dynamic_array<QuarnWebRequest*> m_Uploads{kMemCrashReporter};
    // The upload of the previous run's native crash until it has ended (a reference of its own).
    QuarnWebRequest* m_NativeCrashUpload = nullptr;
};
