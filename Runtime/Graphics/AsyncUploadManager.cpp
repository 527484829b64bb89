#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Camera/QualitySettings.h"

namespace
{
constinit AsyncUploadManager gAsyncUploadManager;
}

void AsyncUploadManager::ConfigureFromQualitySettings()
{
    // The quality levels do not carry upload settings yet: every level uses the defaults.
    (void)GetQualitySettings();
    m_TimeSliceMs = kDefaultTimeSliceMs;
    m_BufferSizeMB = kDefaultBufferSizeMB;
    m_PersistentBuffer = kDefaultPersistentBuffer;
}

bool AsyncUploadManager::IsUploadComplete(const AsyncUploadCommand* command, uint64_t recordedFence)
{
    return !command || command->fence.load(std::memory_order_acquire) != recordedFence;
}

AsyncUploadManager& GetAsyncUploadManager()
{
    return gAsyncUploadManager;
}

bool GetPendingAsyncUpload(const Object&, const AsyncUploadCommand*&, uint64_t&)
{
    return false;
}
