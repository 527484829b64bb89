#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
constinit AsyncUploadManager gAsyncUploadManager;

struct AsyncUploadWaitHooks
{
    Mutex mutex;
    AsyncUploadWaitCallback callbacks[AsyncUploadManager::kMaxWaitCallbacks] = {};
    void* userData[AsyncUploadManager::kMaxWaitCallbacks] = {};
    CappedSemaphore progress{1};
};

AsyncUploadWaitHooks& GetWaitHooks()
{
    static AsyncUploadWaitHooks hooks;
    return hooks;
}
} // namespace

void AsyncUploadManager::ConfigureFromQualitySettings()
{
    const QualitySettings* settings = GetQualitySettings();
    if (!settings)
    {
        m_TimeSliceMs = kDefaultTimeSliceMs;
        m_BufferSizeMB = kDefaultBufferSizeMB;
        m_PersistentBuffer = kDefaultPersistentBuffer;
        return;
    }
    const QualityLevel& level = settings->GetCurrent();
    m_TimeSliceMs = level.asyncUploadTimeSlice;
    m_BufferSizeMB = level.asyncUploadBufferSize;
    m_PersistentBuffer = level.asyncUploadPersistentBuffer;
}

bool AsyncUploadManager::IsUploadComplete(const AsyncUploadCommand* command, uint64_t recordedFence)
{
    return !command || command->fence.load(std::memory_order_acquire) != recordedFence;
}

bool AsyncUploadManager::RegisterWaitCallback(AsyncUploadWaitCallback callback, void* userData)
{
    AsyncUploadWaitHooks& hooks = GetWaitHooks();
    Mutex::AutoLock lock(hooks.mutex);
    for (int32_t i = 0; i < kMaxWaitCallbacks; ++i)
    {
        if (!hooks.callbacks[i])
        {
            hooks.callbacks[i] = callback;
            hooks.userData[i] = userData;
            return true;
        }
    }
    return false;
}

void AsyncUploadManager::UnregisterWaitCallback(AsyncUploadWaitCallback callback, void* userData)
{
    AsyncUploadWaitHooks& hooks = GetWaitHooks();
    Mutex::AutoLock lock(hooks.mutex);
    for (int32_t i = 0; i < kMaxWaitCallbacks; ++i)
    {
        if (hooks.callbacks[i] == callback && hooks.userData[i] == userData)
        {
            hooks.callbacks[i] = nullptr;
            hooks.userData[i] = nullptr;
        }
    }
}

void AsyncUploadManager::RunWaitCallbacks()
{
    AsyncUploadWaitHooks& hooks = GetWaitHooks();
    Mutex::AutoLock lock(hooks.mutex);
    for (int32_t i = 0; i < kMaxWaitCallbacks; ++i)
    {
        if (hooks.callbacks[i])
            hooks.callbacks[i](hooks.userData[i]);
    }
}

void AsyncUploadManager::SignalUploadProgress()
{
    GetWaitHooks().progress.Signal();
}

bool AsyncUploadManager::TryTakeUploadProgress()
{
    return GetWaitHooks().progress.TryWaitForSignal();
}

AsyncUploadManager& GetAsyncUploadManager()
{
    return gAsyncUploadManager;
}

bool GetPendingAsyncUpload(const Object&, const AsyncUploadCommand*&, uint64_t&)
{
    return false;
}
