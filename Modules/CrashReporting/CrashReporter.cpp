/*
 * Logged exceptions and the native crash left by an earlier run are turned into JSON reports and
 * posted to the URL that Configure builds. Global callbacks drive the work: graphics start-up or a
 * session start leads to Configure, log entries go to OnLogMessage, and a session pause, a stop or
 * player cleanup flushes the counted repeats. The exception table, metadata, log ring and running
 * uploads are changed under m_Mutex, which nested calls lock again on the same thread, so it has
 * to be recursive. A thread-local flag keeps lines logged during this work from coming back in.
 */
#include "Modules/CrashReporting/CrashReporter.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsClock.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/AnalyticsSessionService.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/BaseQuarnAnalytics.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceIdentity.h"
#include "Modules/QuarnAnalytics/Public/CoreStats/DeviceInfoFlags.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Modules/QuarnWebRequest/Public/UploadHandler.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLevel.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Misc/SystemLanguageCode.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/QuarnVersion.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
using namespace QuarnEngine::Analytics;

constexpr const char* kCrashReporterSource = "Modules/CrashReporting/CrashReporter";
constexpr const char* kReportUrlFormat = "%s/api/v2/projects/%s/reports";
CrashReporter* gCrashReporter = nullptr;
const CrashReportPlatform* gCrashReportPlatform = nullptr;

// Set while this thread works inside the reporter: a line logged from there
// (the web layer sending a report, the console) must not re-enter it.
thread_local bool tInsideReporter = false;

// Scopes nest: OnLogMessage opens one and PostReport opens another inside it. The inner one puts
// back true, not false, so the flag stays set until the outermost scope ends.
class ReporterScope
{
public:
    ReporterScope() : m_Outer(tInsideReporter) { tInsideReporter = true; }
    ~ReporterScope() { tInsideReporter = m_Outer; }
    ReporterScope(const ReporterScope&) = delete;
    ReporterScope& operator=(const ReporterScope&) = delete;

private:
    bool m_Outer;
};

// Null becomes an empty text, so callers can pass optional C strings straight through.
core::string ReportText(const char* text)
{
    return core::string(text ? text : "", kMemCrashReporter);
}

core::string ResolutionText(int32_t width, int32_t height)
{
    char text[32];
    // Two 32-bit numbers have at most 10 digits each, so with " x " and the terminator the text
    // needs 24 of the 32 bytes. 1170 and 2532 give "1170 x 2532".
    snprintf(text, sizeof(text), "%u x %u", static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return ReportText(text);
}

// Replaces the old contents, because a stored report is filled again on each repeat and would
// otherwise gather duplicates. The texts are rebuilt under the crash reporter's label.
void CopyTexts(dynamic_array<core::string>& to, const dynamic_array<core::string>& from)
{
    to.clear();
    for (const core::string& text : from)
        to.push_back(core::string(text.c_str(), text.size(), kMemCrashReporter));
}

IVRDevice* ActiveVRDevice()
{
    IVRDevice* device = GetIVRDevice();
    return device && device->GetActive() ? device : nullptr;
}
} // namespace

// The pointer is stored, not the table behind it, so the table must stay alive while the reporter
// may use it. Its entries are checked for null before they are called.
void SetCrashReportPlatform(const CrashReportPlatform* platform)
{
    gCrashReportPlatform = platform;
}

const CrashReportPlatform* GetCrashReportPlatform()
{
    return gCrashReportPlatform;
}

// Builds the identity under which repeats are counted. The message takes part when there is no
// class name: "Foo" thrown with messages "x=1" and "x=2" from the same stack is one exception, and
// the stored report keeps the first message.
CrashExceptionKey ComputeExceptionKey(const char* className, const char* message, const char* stackTrace)
{
    const char* first = className && className[0] ? className : (message ? message : "");
    core::string text(first, kMemTempAlloc);
    text += stackTrace ? stackTrace : "";
    CrashExceptionKey key;
    // Hash128 reads both halves as seeds before it overwrites them, so equal texts give equal keys
    // only if a new key starts with the same values every time.
    SpookyHash::Hash128(text.c_str(), text.size(), &key.first, &key.second);
    return key;
}

// A second call does nothing. The object is built in labelled memory with placement new, so
// Destroy has to run the destructor by hand and free under the same label.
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
    // Cleared before the destructor runs, so a callback that arrives during teardown gets null
    // from Get and returns.
    gCrashReporter = nullptr;
    reporter->~CrashReporter();
    FreeMemory(reporter, kMemCrashReporter);
}

CrashReporter* CrashReporter::Get()
{
    return gCrashReporter;
}

// The callbacks are registered while gCrashReporter is still null. They reach the object through
// Get, so they do nothing until Create has stored the pointer.
CrashReporter::CrashReporter()
    : m_Exceptions(LabelledAllocator<std::pair<const CrashExceptionKey, CrashReport>>(kMemCrashReporter)),
      m_UserMetadata(LabelledAllocator<std::pair<const core::string, core::string>>(kMemCrashReporter))
{
    RegisterCallbacks();
    RegisterLogHandler();
}

// Counted repeats that were not flushed are dropped here; OnPlayerShutdown is the place that sends
// them. The lock ends with the body, before the members, the mutex among them, are destroyed.
CrashReporter::~CrashReporter()
{
    m_Active.store(false, std::memory_order_release);
    UnregisterCallbacks();
    Mutex::AutoLock lock(m_Mutex);
    m_Exceptions.clear();
    // Gives up the references to uploads that are still running as well, without waiting for them.
    ReleaseFinishedUploads(true);
}

void CrashReporter::RegisterCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.initializedPlayerGraphics.Register(&OnPlayerGraphicsInitialized);
    callbacks.analyticsSessionStateChanged.Register(&OnSessionStateChanged);
    callbacks.playerCleanup.Register(&OnPlayerShutdown);
}

// Unregistering first keeps the handler from being in the list twice, which would count every
// exception double.
void CrashReporter::RegisterLogHandler()
{
    CallbackArray<const LogEntry&, LogType, bool>& handlers = GlobalCallbacks::Get().logEntryWritten;
    handlers.Unregister(&OnLogEntry);
    handlers.Register(&OnLogEntry);
}

void CrashReporter::UnregisterCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.initializedPlayerGraphics.Unregister(&OnPlayerGraphicsInitialized);
    callbacks.analyticsSessionStateChanged.Unregister(&OnSessionStateChanged);
    callbacks.playerCleanup.Unregister(&OnPlayerShutdown);
    callbacks.logEntryWritten.Unregister(&OnLogEntry);
}

void CrashReporter::OnPlayerGraphicsInitialized()
{
    CrashReporter* reporter = Get();
    if (reporter && GetConnectSettingsPtr())
        reporter->Configure(GetCrashReportingSettings());
}

// A pause flushes like a stop does. A start reads the settings again, so a changed URL or buffer
// size takes effect then, even when reporting is already active.
void CrashReporter::OnSessionStateChanged(int32_t state, uint64_t, uint64_t, uint64_t, int32_t)
{
    CrashReporter* reporter = Get();
    if (!reporter)
        return;
    if (state == kSessionStopped || state == kSessionPaused)
        reporter->FlushPendingExceptions();
    else if (state == kSessionStarted && GetConnectSettingsPtr())
        reporter->Configure(GetCrashReportingSettings());
}

void CrashReporter::OnPlayerShutdown()
{
    CrashReporter* reporter = Get();
    if (!reporter)
        return;
    reporter->FlushPendingExceptions();
    // The web requests are aborted when their module shuts down; what was
    // just sent gets a moment to arrive.
    reporter->WaitForUploads(kShutdownUploadWaitSeconds);
}

// The flag is checked per thread, so a line logged by another thread while a report is being sent
// is still recorded.
void CrashReporter::OnLogEntry(const LogEntry& entry, LogType type, bool)
{
    if (tInsideReporter)
        return;
    if (CrashReporter* reporter = Get())
        reporter->OnLogMessage(entry.secondText, entry.message, entry.strippedStackTrace, type);
}

// May run many times: the URL, the log ring size and the cached screen and graphics values are
// renewed on each accepted call, while the steps after the IsActive check run only when reporting
// is not yet active. Switching the setting off leaves m_Active as it is; OnLogMessage tests both
// flags.
void CrashReporter::Configure(const CrashReportingSettings& settings)
{
    ReporterScope scope;
    m_Enabled.store(settings.m_Enabled, std::memory_order_release);
    if (!settings.m_Enabled)
        return;
    const PlayerSettings* player = GetPlayerSettingsPtr();
    const core::string projectId = player ? player->GetCloudProjectId() : core::string();
    // The id becomes a path component of the URL and the base must be one
    // the services accept: neither may send reports elsewhere.
    if (!IsUsableProjectId(projectId) || !IsAcceptedServiceUrl(settings.m_EventUrl))
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        char* url = nullptr;
        // A negative result means no string was made, and the former URL stays in use.
        if (asprintf(&url, kReportUrlFormat, settings.m_EventUrl.c_str(), projectId.c_str()) >= 0)
        {
            m_ReportUrl = ReportText(url);
            free(url);
        }
        // With no error pointer, a size above the maximum is ignored silently and the ring keeps
        // its present size.
        SetLogBufferSize(settings.m_LogBufferSize, nullptr);
        const ScreenManager* screen = GetScreenManagerPtr();
        // The dpi, renderer and feature flags are cached here, and FillReport copies them from the
        // members, so this block must run before the first report is filled.
        m_ScreenDpi = screen ? static_cast<int32_t>(screen->GetDPI()) : 0;
        m_RendererType = IsGfxDeviceCreated() ? static_cast<uint32_t>(GetGfxDevice().GetRenderer()) : 0;
        m_GraphicsCaps = GetGraphicsFeatureFlags(GetGraphicsCaps(), GetCurrentGraphicsFeatureState());
    }
    if (IsActive())
        return;
    // Needs the URL and the cached values set above. Reporting becomes active only afterwards, so
    // the earlier crash is posted before any exception of this run.
    SendPendingNativeCrash();
    m_Active.store(true, std::memory_order_release);
}

// A size of 50 is accepted and 51 is refused with an exception, not cut to 50 as CrashLogBuffer
// would do. A size of 0 turns the recording of log lines off.
void CrashReporter::SetLogBufferSize(uint32_t size, ScriptingExceptionPtr* error)
{
    if (size > CrashLogBuffer::kMaxSlots)
    {
        if (error)
            *error = Scripting::CreateArgumentException("logBufferSize must be less than or equal to %d", static_cast<int>(CrashLogBuffer::kMaxSlots));
        return;
    }
    Mutex::AutoLock lock(m_Mutex);
    m_LogBuffer.Resize(size);
}

// Ordinary lines go to the ring. A new exception is sent at once with counter 1; its repeats are
// only counted until a flush. Five equal exceptions therefore give two reports, with counters 1
// and 4, and both carry the same client report id.
void CrashReporter::OnLogMessage(const char* className, const char* message, const char* stackTrace, LogType type)
{
    if (!IsActive() || !IsEnabled())
        return;
    ReporterScope scope;
    if (type != LogType::Exception)
    {
        if (m_LogBuffer.GetCapacity() == 0)
            return;
        const TimeManager* time = GetTimeManagerPtr();
        const int32_t frame = time ? time->GetFrameCount() : 0;
        Mutex::AutoLock lock(m_Mutex);
        const size_t size = message ? strlen(message) : 0;
        m_LogBuffer.Add(message, size, GetAnalyticsClockMs(), frame, static_cast<int16_t>(type));
        return;
    }

    // Hashed before the lock is taken, so a long stack trace does not hold up other threads.
    const CrashExceptionKey key = ComputeExceptionKey(className, message, stackTrace);
    Mutex::AutoLock lock(m_Mutex);
    // An overflow on another thread may have ended reporting meanwhile.
    if (!IsActive())
        return;
    ExceptionTable::iterator stored = m_Exceptions.find(key);
    if (stored == m_Exceptions.end())
    {
        CrashReport report;
        report.SetManagedException(ReportText(className), ReportText(message), ReportText(stackTrace));
        FillReport(report, true);
        SendReport(report);
        // Zero means nothing is waiting to be sent. The entry is kept so that the next equal
        // exception is found as a repeat.
        report.SetCounter(0);
        m_Exceptions.emplace(key, std::move(report));
        // The new exception has already been sent at this point, so going over the limit loses
        // nothing.
        if (m_Exceptions.size() > kMaxExceptions)
            Overflow();
        return;
    }
    CrashReport& report = stored->second;
    // Log lines, metadata and device values are replaced by the current ones, so the flushed
    // report describes the latest repeat. The exception's own texts stay as first stored.
    FillReport(report, true);
    report.SetCounter(report.GetCounter() + 1);
    // Overflow empties the table, which destroys the entry behind the report reference. Nothing
    // may use it after this call.
    if (report.GetCounter() > kMaxRepeats || m_Exceptions.size() > kMaxExceptions)
        Overflow();
}

// Ends reporting after sending what was counted. With the callbacks gone, neither a session start
// nor a log entry reaches the reporter any more, so it does not switch itself on again.
void CrashReporter::Overflow()
{
    FlushPendingExceptions();
    m_Active.store(false, std::memory_order_release);
    UnregisterCallbacks();
}

// Returns the number of reports sent, which can be lower than the number of stored exceptions:
// entries without repeats since their first report are skipped.
int32_t CrashReporter::FlushPendingExceptions()
{
    ReporterScope scope;
    Mutex::AutoLock lock(m_Mutex);
    ReleaseFinishedUploads(false);
    int32_t sent = 0;
    for (auto& [key, report] : m_Exceptions)
    {
        if (report.GetCounter() == 0)
            continue;
        SendReport(report);
        report.SetCounter(0);
        ++sent;
    }
    // Forgets the exceptions too, so the next equal one counts as new: it is sent at once, under a
    // new client report id.
    m_Exceptions.clear();
    return sent;
}

// Counts distinct exceptions since the last flush, including those whose report has already gone
// out.
size_t CrashReporter::GetExceptionCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Exceptions.size();
}

// The platform hands over ownership of the loaded report, so it is destroyed here once PostReport
// has turned it into text. The request reference that PostReport returns is kept, so
// ReleaseFinishedUploads can read the outcome later.
void CrashReporter::SendPendingNativeCrash()
{
    if (!gCrashReportPlatform || !gCrashReportPlatform->loadPendingReport)
        return;
    CrashReport* report = gCrashReportPlatform->loadPendingReport();
    if (!report)
        return;
    // What the crash handler recorded (log lines, metadata, the exception) stays.
    FillReport(*report, false);
    QuarnWebRequest* request = PostReport(*report);
    DestroyCrashReport(report);
    Mutex::AutoLock lock(m_Mutex);
    if (m_NativeCrashUpload)
        m_NativeCrashUpload->Release();
    m_NativeCrashUpload = request;
}

// Overwrites the report's values with those of the running process, for a native crash of an
// earlier run too. With live set, the log lines and metadata are also replaced by the present
// ones.
void CrashReporter::FillReport(CrashReport& report, bool live)
{
    Mutex::AutoLock lock(m_Mutex);
    CrashReportInfo& info = report.GetInfo();
    const bool hasBundleVersion = gCrashReportPlatform && gCrashReportPlatform->bundleVersion;
    info.app_build = hasBundleVersion ? gCrashReportPlatform->bundleVersion() : core::string(kMemCrashReporter);
    info.install_mode = ReportText(GetInstallModeName(GetInstallMode()));
    info.install_store = ReportText(GetInstallStoreName());
    info.name = GetBundleIdentifierText();
    info.version = GetApplicationVersionText();
    if (const BuildSettings* build = GetBuildSettingsPtr())
    {
        info.build_guid = GUIDToString(build->GetBuildGUID());
        CopyTexts(info.build_tags, build->GetBuildTags());
        CopyTexts(info.enabled_vr_devices, build->GetEnabledVRDevices());
        info.debug_device = build->IsDebugBuild();
    }
    else
        info.build_guid.clear();
    info.client_ts = GetAnalyticsClockMs();
    info.userid = AnalyticsSessionService::GetCloudUserId();
    const AnalyticsSessionService* session = GetAnalyticsSessionService();
    info.sessionid = session ? session->GetSessionId() : 0;

    info.cpu = GetProcessorArchitectureName();
    if (info.cpu.empty())
        info.cpu = "UNKNOWN";
    info.cpu_count = static_cast<int32_t>(GetDeviceProcessorCount());
    info.cpu_freq = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    info.device_info_flags = GetDeviceFlags(caps);
    info.device_model = GetDeviceModelText();
    info.device_ram = static_cast<int32_t>(GetDevicePhysicalMemoryMB());
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager a default-constructed resolution supplies the size and refresh
    // rate.
    const ScreenResolution display = screen ? screen->GetCurrentResolution() : ScreenResolution();
    info.screen_size = ResolutionText(display.width, display.height);
    info.screen_dpi = m_ScreenDpi;
    info.refresh_rate = display.refreshRate;
    info.is_fullscreen = screen && screen->InFullscreenMode();
    info.screen_orientation = screen ? screen->GetScreenOrientation() : 0;
    info.sensor_flags = GetSensorFlags();
    info.system_language = SystemLanguageToCode(GetDeviceSystemLanguage());
    info.device_type = 1;
    info.device_vram = caps.videoMemoryMB;

    info.gpu_api = m_RendererType;
    info.gpu_caps = m_GraphicsCaps;
    info.gpu_copy_texture_support = static_cast<uint32_t>(caps.copyTextureSupport);
    // OpenGL ES names no numeric device or vendor id.
    info.gpu_device_id = 0;
    info.gpu_vendor_id = 0;
    info.gpu_driver = caps.driverVersionString;
    info.gpu_max_cubemap_size = caps.maxCubeMapSize;
    info.gpu_max_texture_size = caps.maxTextureSize;
    info.gfx = caps.rendererString;
    info.gpu_render_texture_support = GetRenderTargetFlags(caps);
    info.gpu_shader_caps = static_cast<uint32_t>(GetShaderLevelForIndex(ComputeShaderLevelIndex(caps.shaderCaps)));
    info.gpu_supported_render_target_count = caps.maxMRTs;
    info.gpu_texture_format_support = GetTextureFormatFlags(caps);
    info.gpu_vendor = caps.vendorString;
    info.gpu_version = GetGraphicsVersionText(caps);

    const PlayerSettings* player = GetPlayerSettingsPtr();
    info.is_editor = false;
    info.is_wsar_remote = player && player->m_IsWsaHolographicRemotingEnabled;
    info.is_ar_app = HasARKitPlugin();
    info.localprojectid = player ? GUIDToString(player->m_ProductGUID) : core::string(kMemCrashReporter);
    info.os_family = 0;
    info.os = GetOSVersionText();
    info.platform = "iPhonePlayer";
    info.platformid = 8;
    info.appid = player ? player->GetCloudProjectId() : core::string(kMemCrashReporter);
    info.scripting_backend = "KAVEX";
    info.sdk_ver = GetQuarnVersionText();
    info.sdk_ver_full = GetQuarnVersionUnderscoreChangeset();
    IVRDevice* vr = ActiveVRDevice();
    info.vr_device_name = vr ? vr->GetDeviceName() : core::string(kMemCrashReporter);
    info.vr_device_model = vr ? vr->GetDeviceModel() : core::string(kMemCrashReporter);

    if (!live)
        return;
    report.ClearLogMessages();
    m_LogBuffer.CopyMessagesTo(report);
    report.ClearMetadata();
    for (const auto& [key, value] : m_UserMetadata)
        report.AddMetadata(key, value);
}

// Drops the caller's reference at once; the one held in m_Uploads keeps the request alive until it
// has ended.
void CrashReporter::SendReport(const CrashReport& report)
{
    PostReport(report)->Release();
}

// Returns a request with two references: one belongs to m_Uploads, the other to the caller, who
// must release it.
QuarnWebRequest* CrashReporter::PostReport(const CrashReport& report)
{
    ReporterScope scope;
    const core::string text = report.ToJSON();
    ConsolePrintf("Uploading Crash Report\n");
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, reinterpret_cast<const uint8_t*>(text.c_str()), text.size());
    upload->SetContentType(core::string("application/json"));
    QuarnWebRequest* request = QuarnWebRequest::Create();
    if (request->IsModifiable())
    {
        core::string url(kMemCrashReporter);
        {
            // The URL is copied under the lock because Configure may replace it from another
            // thread.
            Mutex::AutoLock lock(m_Mutex);
            url = m_ReportUrl;
        }
        request->SetUrl(url);
        request->SetMethod(kWebRequestMethodPost);
        request->SetRequestHeader(core::string("Content-Type"), core::string("application/json"));
    }
    request->SetUploadHandler(upload);
    upload->Release();
    request->Begin();
    Mutex::AutoLock lock(m_Mutex);
    // Swept before the new request is added, so finished uploads do not pile up between flushes.
    ReleaseFinishedUploads(false);
    m_Uploads.push_back(request);
    request->AddRef();
    return request;
}

// The caller must hold m_Mutex. A request still in the created state after Begin never started, so
// it counts as ended; otherwise it would stay in the list for good.
void CrashReporter::ReleaseFinishedUploads(bool all)
{
    if (QuarnWebRequest* native = m_NativeCrashUpload)
    {
        const bool ended = native->IsDone() || native->GetState() == kWebRequestCreated;
        const int64_t status = native->GetResponseCode();
        // Only a report the server took is gone from the device: anything
        // else waits in its file for the next start.
        if (native->GetState() == kWebRequestDone && status >= 200 && status < 300 && gCrashReportPlatform &&
            gCrashReportPlatform->removePendingReport)
            gCrashReportPlatform->removePendingReport();
        // The native crash request is also in m_Uploads, with a reference of its own, so this
        // release does not disturb the loop below.
        if (ended || all)
        {
            native->Release();
            m_NativeCrashUpload = nullptr;
        }
    }
    // Compacts in place: with A done and B and C running, B moves to index 0, C to index 1, and
    // the list shrinks to 2. The write index never passes the read position.
    size_t kept = 0;
    for (QuarnWebRequest* request : m_Uploads)
    {
        if (all || request->IsDone() || request->GetState() == kWebRequestCreated)
            request->Release();
        else
            m_Uploads[kept++] = request;
    }
    m_Uploads.resize(kept);
}

// Polls until no upload is left or the time is up, with at least one sweep even for 0 seconds. The
// lock is let go before each sleep, so callers must not hold m_Mutex themselves, or other threads
// stay blocked for the whole wait.
void CrashReporter::WaitForUploads(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_Mutex);
            ReleaseFinishedUploads(false);
            if (m_Uploads.empty())
                return;
        }
        if (std::chrono::steady_clock::now() >= end)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Unlike OnLogMessage this does not ask whether reporting is active or enabled, and it takes the
// time, frame and type from the caller.
void CrashReporter::AddLogMessage(const char* message, uint64_t ts, int32_t frame, int16_t type)
{
    Mutex::AutoLock lock(m_Mutex);
    m_LogBuffer.Add(message, message ? strlen(message) : 0, ts, frame, type);
}

// An existing key gets the new value, and an empty value is stored, not treated as removal.
// Reports pick the entries up when FillReport runs with live set, so one already sent is not
// changed.
void CrashReporter::SetUserMetadata(const core::string& key, const core::string& value)
{
    Mutex::AutoLock lock(m_Mutex);
    m_UserMetadata[key] = value;
}
