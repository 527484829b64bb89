#pragma once
// The one object through which the analytics service reaches its delivery
// side: the service folder and its archive, the cloud job thread, the data
// producer and the data dispatcher with their configuration, the download
// of the remote configuration file and the service's own files. The
// dispatcher's notifications are passed on to the listener.
#include <atomic>
#include <cstdint>
#include "Modules/QuarnAnalytics/Dispatcher/CloudJobScheduler.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataDispatcher.h"
#include "Modules/QuarnAnalytics/Dispatcher/DataProducer.h"
#include "Modules/QuarnAnalytics/Dispatcher/RestDownloader.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebFileDownloader.h"
#include "Modules/QuarnAnalytics/Dispatcher/WebRequest/WebRequest/WebRequestRestClient.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class DispatchEventData;
class JSONWrite;

namespace QuarnEngine::Analytics
{
class IDispatcherServiceListener
{
public:
    // On the web request's completion thread; it must not start another
    // download from inside the call.
    virtual void OnConfigDownloaded(const core::string& fileName, const core::string& eTag, bool changed,
                                    uint32_t status) = 0;
    // On the cloud job thread.
    virtual void OnFileRead(const core::string& fileName, const core::string& content, bool result) = 0;
    virtual int OnDispatcherDrained() = 0;
    virtual void OnRequestSent(const core::string& body, const core::string& url, uint32_t attempts) = 0;
    virtual void OnResponseReceived(const core::string& body, const core::string& url, uint32_t attempts,
                                    uint32_t status) = 0;
    virtual void OnContainerReceived(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                                     dynamic_array<uint32_t> eventFlags) = 0;

protected:
    virtual ~IDispatcherServiceListener() = default;
};

class DispatcherService : public IRestDownloaderListener, public IDataDispatcherListener
{
public:
    using ConfigDownloader = WebFileDownloader<WebRequestRestClient, WebRequestRestHeaderMap>;

    // Folder flags of Initialize.
    enum FolderFlags : uint32_t
    {
        kDeleteArchiveFolder = 1u << 0,
        kDeleteServiceFolder = 1u << 1,
    };
    static constexpr uint64_t kReadBufferSize = 2048;

    DispatcherService();
    ~DispatcherService() override;
    DispatcherService(const DispatcherService&) = delete;
    DispatcherService& operator=(const DispatcherService&) = delete;

    void SetListener(IDispatcherServiceListener* listener) { m_Listener = listener; }
    // 0 "UnknownType", 1 "Analytics", 2 "Editor".
    void SetServiceType(uint32_t type);

    // False when initialised already, when the project id cannot stand as
    // a folder name, or when the application has no data folder.
    bool Initialize(const core::string& projectId, uint32_t folderFlags);
    // Drains the producer into the dispatcher, blocks until the dispatcher
    // has finished, stops the job thread and ends a configuration download.
    bool Shutdown();
    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }

    // Copies the configuration and starts the dispatcher with it; a
    // dispatcher already running takes the new copy on its job thread.
    bool StartDispatcher(const DispatchConfig& config, const WebRequestRestHeaderMap& extraHeaders);
    bool StopDispatcher();
    void ResetRetrySchedule();
    // Main thread, once a frame: the producer's timer, then the dispatcher's.
    void Tick();

    bool StartProducer(const core::string& sessionHeader, int32_t eventsPerContainer, uint32_t flushTimeoutSeconds);
    bool PauseProducer();
    bool StopProducer();
    void SetSessionHeader(const core::string& header);
    bool QueueEvent(DispatchEventData* event);
    void FlushEventQueue();

    // Posts the body (or, without one, gets) and stores the answer as the
    // file; an earlier download still running is aborted and never reports.
    // The answer goes to "<file>.part" first and replaces the file only
    // when it is a whole 2xx answer, so a failure or a 304 keeps the file.
    bool DownloadConfig(const core::string& fileName, const core::string& url, const WebRequestRestHeaderMap& headers,
                        const core::string& body);
    // On the calling thread; the file is replaced.
    bool WriteFile(const core::string& fileName, const void* data, uint64_t length);
    // On the calling thread; false for a missing file.
    bool ReadFile(const core::string& fileName, core::string& text);
    // Reads on the cloud job thread and reports through OnFileRead.
    bool ReadFileAsync(const core::string& fileName);
    void WriteStats(JSONWrite& writer);

    void OnRestDownloadFinished(RestDownloader* downloader) override;
    int OnDispatcherDrained() override;
    void OnRequestSent(const core::string& body, const core::string& url, uint32_t attempts) override;
    void OnResponseReceived(const core::string& body, const core::string& url, uint32_t attempts,
                            uint32_t status) override;
    void OnContainerReceived(const core::string& sessionHeader, const dynamic_array<core::string>& events,
                             dynamic_array<uint32_t> eventFlags) override;

    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    uint32_t GetConfigResponse() const { return m_ConfigResponse.load(std::memory_order_acquire); }
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }

private:
    struct ReadJob;
    static void ReadFileJob(void* job);
    static void ApplyConfigJob(void* config);
    static void MarkReachedJob(void* reached);
    // Returns once every job scheduled so far has run.
    void WaitForScheduledJobs();
    core::string PathOf(const core::string& fileName) const;
    bool BuildFolders(uint32_t folderFlags);
    // Aborts and destroys the configuration downloader, once its completion can no longer run.
    void EndConfigDownload();

    uint32_t m_ServiceType = 0;
    core::string m_ProjectId;
    core::string m_ServiceTypeName;
    core::string m_ServiceFolder;
    core::string m_ArchiveFolder;
    DispatchConfig m_Config;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    std::atomic<bool> m_Initialized{false};
    std::atomic<uint32_t> m_ConfigResponse{0};
    std::atomic<uint64_t> m_ConfigStartMs{0};
    std::atomic<uint64_t> m_ConfigTimeMs{0};
    // Held while the downloader is replaced or taken away and while its end is handled.
    Mutex m_ConfigMutex;
    ConfigDownloader* m_ConfigDownloader = nullptr;
    IDispatcherServiceListener* m_Listener = nullptr;
};
} // namespace QuarnEngine::Analytics
