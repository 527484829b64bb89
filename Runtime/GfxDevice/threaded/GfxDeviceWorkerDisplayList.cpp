// The worker's side of a display-list replay: the refreshed values are copied
// over the recorded bytes, which then run as a nested stream.
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

void GfxDeviceWorker::RunDisplayList(ThreadedDisplayList& list)
{
    const dynamic_array<uint8_t>& data = list.GetData();
    ThreadedStreamBuffer view(data.data(), uint32_t(data.size()));
    RunCommands(view);
}

bool GfxDeviceWorker::RunDisplayListCommand(GfxCommandReader& reader, int32_t id)
{
    if (id != kGfxCmd_DisplayListCall)
        return false;
    ThreadedDisplayList* list = reader.ReadPointer<ThreadedDisplayList>();
    if (!list)
        return true;
    for (int32_t kind = 0; kind < kGpuPatchKindCount; ++kind)
    {
        const uint64_t size = list->GetPatchBlockSize(kind);
        if (size == 0)
            continue;
        m_ScratchData.resize_uninitialized(size);
        if (const void* values = reader.ReadDataPointer(size, false, m_ScratchData.data()))
            list->ApplyPatches(kind, static_cast<const uint8_t*>(values));
    }
    RunDisplayList(*list);
    list->Release();
    return true;
}
