#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/QualitySettings.h"

namespace
{
constinit AsyncUploadManager gAsyncUploadManager;
}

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

AsyncUploadManager& GetAsyncUploadManager()
{
    return gAsyncUploadManager;
}

bool GetPendingAsyncUpload(const Object&, const AsyncUploadCommand*&, uint64_t&)
{
    return false;
}
