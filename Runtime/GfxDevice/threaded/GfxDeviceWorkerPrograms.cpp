// The render thread's side of the GPU program queue: requests from any thread
// are made while the render thread waits for commands (the main stream's
// reader-wait slot), waits for uploads (the upload manager's callback) or
// runs the creation command.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

void GfxDeviceWorker::ArmQueueDrain()
{
    // Only the main stream waits for its writer; a list's stream never does.
    if (m_MainStream && m_GpuProgramQueuePending.load(std::memory_order_seq_cst))
        m_MainStream->SetReaderSpinCallback(&GfxDeviceWorker::DrainQueueWhileWaiting);
}

void GfxDeviceWorker::RequestGpuProgramQueueDrain()
{
    m_GpuProgramQueuePending.store(1, std::memory_order_seq_cst);
    if (m_MainStream)
    {
        m_MainStream->SetReaderSpinCallback(&GfxDeviceWorker::DrainQueueWhileWaiting);
        m_MainStream->WakeReader();
    }
    AsyncUploadManager::SignalUploadProgress();
}

void GfxDeviceWorker::DrainGpuProgramQueueIfRequested()
{
    // While the main thread holds the device the requests wait for it back.
    if (!m_HasContext || !m_GpuProgramQueuePending.exchange(0, std::memory_order_seq_cst))
        return;
    m_GpuProgramQueue.Drain(m_Device);
    AsyncUploadManager::SignalUploadProgress();
    if (!m_MainStream)
        return;
    m_MainStream->SetReaderSpinCallback(nullptr);
    // A request made while the queue drained keeps its slot armed.
    ArmQueueDrain();
}

void GfxDeviceWorker::DrainQueueWhileWaiting()
{
    if (GfxDeviceWorker* worker = GetCurrentThreadWorker())
        worker->DrainGpuProgramQueueIfRequested();
}

void GfxDeviceWorker::DrainQueueForUploadWait(void* userData)
{
    // Programs are made only where the device is: on the render thread.
    auto* worker = static_cast<GfxDeviceWorker*>(userData);
    if (worker == GetCurrentThreadWorker() && worker->m_Thread)
        worker->DrainGpuProgramQueueIfRequested();
}
