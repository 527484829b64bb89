#include "Modules/QuarnAnalytics/Dispatcher/DispatcherService.h"
#include <chrono>
#include <cstdio>
#include <iterator>
#include <new>
#include <thread>
#include <utility>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/ApplicationDataFolders.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/Utilities/Format.h"

namespace QuarnEngine::Analytics
{
namespace
{
constexpr const char* kServiceSourceFile = "Modules/QuarnAnalytics/Dispatcher/DispatcherService";
const char* const kServiceTypeNames[] = {"UnknownType", "Analytics", "Editor"};
constexpr const char* kArchiveFolderName = "ArchivedEvents";
constexpr const char* kPartSuffix = ".part";

uint64_t ServiceMillisecondsSinceStartup()
{
    return static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
}

template <class T, class... Args>
T* NewCloudObject(int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemCloudService, 0, kServiceSourceFile, line);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void DeleteCloudObject(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemCloudService);
}

struct ConfigHandOver
{
    DataDispatcher* dispatcher;
    DispatchConfig* target;
    DispatchConfig config;
};
} // namespace

struct DispatcherService::ReadJob
{
    core::string fileName;
    DispatcherService* service;
    std::atomic<int32_t> refCount{1};
};

DispatcherService::DispatcherService()
{
    SetServiceType(0);
}

DispatcherService::~DispatcherService()
{
    Shutdown();
}

void DispatcherService::SetServiceType(uint32_t type)
{
    m_ServiceType = type;
    m_ServiceTypeName = core::string(type < std::size(kServiceTypeNames) ? kServiceTypeNames[type] : kServiceTypeNames[0]);
}

core::string DispatcherService::PathOf(const core::string& fileName) const
{
    return Format("%s%c%s", m_ServiceFolder.c_str(), '/', fileName.c_str());
}

bool DispatcherService::BuildFolders(uint32_t folderFlags)
{
    core::string base = GetPersistentDataPathApplicationSpecific();
    if (base.empty())
        base = GetTemporaryCachePathApplicationSpecific();
    // Without a folder of the application's own, the service folder would
    // land at the file system's root.
    if (base.empty())
        return false;
    m_ServiceFolder = Format("%s%c%s%c%s%c%s", base.c_str(), '/', "Quarn", '/', m_ProjectId.c_str(), '/',
                             m_ServiceTypeName.c_str());
    if ((folderFlags & kDeleteServiceFolder) != 0)
        DeleteFileOrDirectory(m_ServiceFolder.c_str(), true);
    m_ArchiveFolder = PathOf(core::string(kArchiveFolderName));
    if ((folderFlags & kDeleteArchiveFolder) != 0)
        DeleteFileOrDirectory(m_ArchiveFolder.c_str(), true);
    // A folder that cannot be made leaves containers to be sent from memory only.
    if (!IsDirectoryCreated(m_ArchiveFolder.c_str()))
        CreateDirectoryRecursive(m_ArchiveFolder.c_str());
    return true;
}

bool DispatcherService::Initialize(const core::string& projectId, uint32_t folderFlags)
{
    if (IsInitialized())
        return false;
    // The id becomes a folder name: one that could reach outside the
    // service's folders, or into another project's, is refused.
    if (!IsUsableProjectId(projectId))
        return false;
    m_ProjectId = projectId;
    if (!BuildFolders(folderFlags))
        return false;
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(AllocateMemory(kReadBufferSize, 16, kMemCloudService, 0, kServiceSourceFile, __LINE__));
    m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, &m_Scheduler);
    m_Dispatcher.SetListener(this);
    m_Producer.SetListener(&m_Dispatcher);
    m_ConfigResponse.store(0, std::memory_order_release);
    m_ConfigTimeMs.store(0, std::memory_order_release);
    m_Initialized.store(true, std::memory_order_release);
    return true;
}

bool DispatcherService::Shutdown()
{
    if (!m_Initialized.exchange(false, std::memory_order_acq_rel))
        return false;
    // The open container is closed, saved and handed to the dispatcher,
    // which delivers what it can before it finishes.
    m_Producer.Shutdown();
    // The dispatcher finishes at the first job that finds it shut down and
    // idle: the producer's last container must have reached it before then.
    WaitForScheduledJobs();
    m_Dispatcher.Shutdown();
    m_Scheduler.Stop();
    FreeMemory(m_ReadBuffer, kMemCloudService);
    m_ReadBuffer = nullptr;
    EndConfigDownload();
    return true;
}

bool DispatcherService::StartDispatcher(const DispatchConfig& config, const WebRequestRestHeaderMap& extraHeaders)
{
    if (!IsInitialized())
        return false;
    if (m_Dispatcher.GetRunState() == DataDispatcher::kRunRunning)
    {
        // Its jobs read the configuration: the copy is made between them.
        ConfigHandOver* handOver = NewCloudObject<ConfigHandOver>(__LINE__);
        handOver->dispatcher = &m_Dispatcher;
        handOver->target = &m_Config;
        handOver->config = config;
        m_Scheduler.Schedule(&ApplyConfigJob, handOver);
        return true;
    }
    m_Config = config;
    return m_Dispatcher.Start(&m_Config, extraHeaders);
}

void DispatcherService::WaitForScheduledJobs()
{
    std::atomic<bool> reached{false};
    m_Scheduler.Schedule(&MarkReachedJob, &reached);
    while (!reached.load(std::memory_order_acquire) && m_Scheduler.IsStarted())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DispatcherService::MarkReachedJob(void* reached)
{
    static_cast<std::atomic<bool>*>(reached)->store(true, std::memory_order_release);
}

void DispatcherService::ApplyConfigJob(void* data)
{
    ConfigHandOver* handOver = static_cast<ConfigHandOver*>(data);
    *handOver->target = handOver->config;
    handOver->dispatcher->OnConfigChanged();
    DeleteCloudObject(handOver);
}

bool DispatcherService::StopDispatcher()
{
    return IsInitialized() && m_Dispatcher.Stop();
}

void DispatcherService::ResetRetrySchedule()
{
    if (IsInitialized())
        m_Dispatcher.ResetRetrySchedule();
}

void DispatcherService::Tick()
{
    if (!IsInitialized())
        return;
    m_Producer.Tick();
    m_Dispatcher.Tick();
}

bool DispatcherService::StartProducer(const core::string& sessionHeader, int32_t eventsPerContainer,
                                      uint32_t flushTimeoutSeconds)
{
    return IsInitialized() && m_Producer.Start(sessionHeader, eventsPerContainer, flushTimeoutSeconds);
}

bool DispatcherService::PauseProducer()
{
    return IsInitialized() && m_Producer.Pause();
}

bool DispatcherService::StopProducer()
{
    return IsInitialized() && m_Producer.Stop();
}

void DispatcherService::SetSessionHeader(const core::string& header)
{
    if (IsInitialized())
        m_Producer.SetSessionHeader(header);
}

bool DispatcherService::QueueEvent(DispatchEventData* event)
{
    // A forced event (the last statistics, sent when the dispatcher drains
    // inside Shutdown) still reaches the producer while the job thread runs.
    const bool forced = event != nullptr && (event->GetFlags() & kDispatchEventForce) != 0;
    if (!IsInitialized() && !(forced && m_Scheduler.IsStarted()))
        return false;
    return m_Producer.QueueEvent(event);
}

void DispatcherService::FlushEventQueue()
{
    if (IsInitialized())
        m_Producer.Flush();
}

void DispatcherService::EndConfigDownload()
{
    ConfigDownloader* downloader = nullptr;
    {
        // Once it is no longer the service's, its end is not reported.
        Mutex::AutoLock lock(m_ConfigMutex);
        downloader = m_ConfigDownloader;
        m_ConfigDownloader = nullptr;
    }
    if (!downloader)
        return;
    // Outside the lock: the abort detaches the download handler, which
    // waits for a completion still forwarding to the downloader; after it
    // returns nothing reaches the downloader any more.
    downloader->GetClient().Abort();
    const core::string part = downloader->GetFilePath();
    DeleteCloudObject(downloader);
    DeleteFileOrDirectory(part.c_str(), false);
}

bool DispatcherService::DownloadConfig(const core::string& fileName, const core::string& url,
                                       const WebRequestRestHeaderMap& headers, const core::string& body)
{
    if (!IsInitialized())
        return false;
    EndConfigDownload();
    ConfigDownloader* downloader = NewCloudObject<ConfigDownloader>(__LINE__);
    downloader->SetListener(this);
    WebRequestRestClient& client = downloader->GetClient();
    client.SetURL(url);
    client.SetDownloadSink(downloader);
    downloader->SetFileName(fileName);
    // A part file left by an earlier run must not stand in for an answer without a body.
    const core::string part = PathOf(fileName) + kPartSuffix;
    DeleteFileOrDirectory(part.c_str(), false);
    if (!downloader->RestFileDownloader::SetFilePath(part))
    {
        DeleteCloudObject(downloader);
        return false;
    }
    for (const WebRequestHeader& header : headers.GetEntries())
        client.SetRequestHeader(header.name, header.value);
    downloader->SetBody(body);
    m_ConfigStartMs.store(ServiceMillisecondsSinceStartup(), std::memory_order_release);
    if (!body.empty())
        client.SetUploadData(downloader->GetBody().c_str(), downloader->GetBody().size());
    Mutex::AutoLock lock(m_ConfigMutex);
    m_ConfigDownloader = downloader;
    const bool started = body.empty() ? client.Get() : client.Post();
    if (!started)
    {
        // No answer can come: the failure is reported at once.
        client.Abort();
        downloader->OnError();
    }
    return true;
}

void DispatcherService::OnRestDownloadFinished(RestDownloader* finished)
{
    Mutex::AutoLock lock(m_ConfigMutex);
    if (!IsInitialized() || !m_ConfigDownloader || finished != m_ConfigDownloader)
        return;
    ConfigDownloader& downloader = *m_ConfigDownloader;
    m_ConfigTimeMs.store(ServiceMillisecondsSinceStartup() - m_ConfigStartMs.load(std::memory_order_acquire),
                         std::memory_order_release);
    WebRequestRestClient& client = downloader.GetClient();
    const uint32_t status = client.GetResponseCode();
    m_ConfigResponse.store(status, std::memory_order_release);
    downloader.SetChanged(true);
    if (const core::string* eTag = client.GetResponseHeader(core::string("ETag")))
    {
        downloader.SetETag(*eTag);
        if (const core::string* sent = client.GetRequestHeader(core::string("If-None-Match")))
            downloader.SetChanged(*sent != *eTag);
    }
    // Only a whole 2xx answer replaces the file; anything else leaves the
    // configuration that was good before.
    const core::string& part = downloader.GetFilePath();
    const bool whole = !downloader.HasError() && !downloader.HasWriteFailed() && status >= 200 && status <= 299;
    if (!whole || std::rename(part.c_str(), PathOf(downloader.GetFileName()).c_str()) != 0)
        DeleteFileOrDirectory(part.c_str(), false);
    if (m_Listener)
        m_Listener->OnConfigDownloaded(downloader.GetFileName(), downloader.GetETag(), downloader.IsChanged(), status);
}

bool DispatcherService::WriteFile(const core::string& fileName, const void* data, uint64_t length)
{
    if (!IsInitialized())
        return false;
    RestFileDownloader file;
    if (!file.SetFilePath(PathOf(fileName)))
        return false;
    return file.Write(data, length) == length && !file.HasWriteFailed();
}

bool DispatcherService::ReadFile(const core::string& fileName, core::string& text)
{
    if (!IsInitialized())
        return false;
    dynamic_array<uint8_t> contents;
    if (!ReadFileContents(PathOf(fileName).c_str(), contents))
        return false;
    text.assign(reinterpret_cast<const char*>(contents.data()), contents.size());
    return true;
}

bool DispatcherService::ReadFileAsync(const core::string& fileName)
{
    if (!IsInitialized())
        return false;
    ReadJob* job = NewCloudObject<ReadJob>(__LINE__);
    job->fileName = fileName;
    job->service = this;
    m_Scheduler.Schedule(&ReadFileJob, job);
    return true;
}

void DispatcherService::ReadFileJob(void* data)
{
    ReadJob* job = static_cast<ReadJob*>(data);
    DispatcherService& service = *job->service;
    if (service.IsInitialized())
    {
        core::string text;
        const bool result = service.ReadFile(job->fileName, text);
        if (service.m_Listener)
            service.m_Listener->OnFileRead(job->fileName, text, result);
    }
    if (job->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteCloudObject(job);
}

void DispatcherService::WriteStats(JSONWrite& writer)
{
    uint32_t response = m_ConfigResponse.load(std::memory_order_acquire);
    uint64_t time = m_ConfigTimeMs.load(std::memory_order_acquire);
    writer.TransferUInt32(response, "config_response");
    writer.TransferUInt64(time, "config_time_in_ms");
    m_Producer.WriteStats(writer);
    m_Dispatcher.WriteStats(writer);
}

int DispatcherService::OnDispatcherDrained()
{
    return m_Listener ? m_Listener->OnDispatcherDrained() : 0;
}

void DispatcherService::OnRequestSent(const core::string& body, const core::string& url, uint32_t attempts)
{
    if (m_Listener)
        m_Listener->OnRequestSent(body, url, attempts);
}

void DispatcherService::OnResponseReceived(const core::string& body, const core::string& url, uint32_t attempts,
                                           uint32_t status)
{
    if (m_Listener)
        m_Listener->OnResponseReceived(body, url, attempts, status);
}

void DispatcherService::OnContainerReceived(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                                            dynamic_array<uint32_t> eventFlags)
{
    if (m_Listener)
        m_Listener->OnContainerReceived(sessionHeader, events, eventFlags);
}
} // namespace QuarnEngine::Analytics
