// Commands that hand work outside the buffer: plug-in callbacks (codes 41,
// 48-50) through the device, called only when registered in this process
// (RenderingPluginCallbacks.h); profiler samples (42, 43, no operation);
// GPU fences (44, 45) named by the buffer's fence list; and asynchronous
// read-backs (52, 53) with the managed callback the buffer keeps.
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandRecords.h"
#include "Runtime/Graphics/CommandBuffer/RenderingPluginCallbacks.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ComputeBuffer.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/CommandBuffer/RenderingCommandsPlugins.cpp";
// Both layouts in IssuePluginTextureUpdate end at byte 28 or earlier, so the rest of the block
// reaches the plug-in as zeros.
constexpr size_t kTextureUpdateBlockBytes = 48;

// Plug-in events travel as one value: the callback's id over the event id.
void PluginEventTrampoline(uint64_t value, uint64_t /*unused*/)
{
    // The id is looked up again when the device runs the event, so a callback gone since the
    // command was issued is skipped. A value of 0x300000007 splits into id 3 and event 7.
    if (RenderingPluginEventCallback callback = FindRenderingPluginEvent(value >> 32))
        callback(int32_t(uint32_t(value)));
}

// The 32-byte record of a plug-in event with data.
struct PluginEventRecord
{
    uint64_t callback;
    // Four bytes of padding follow, which puts data at offset 16: 8 + 4 + 4 + 8 + 8 makes the 32
    // bytes asserted below.
    int32_t eventID;
    uint64_t data;
    uint64_t unused;
};
static_assert(sizeof(PluginEventRecord) == 32, "the device copies 32 bytes");

void PluginEventAndDataTrampoline(int32_t /*eventId*/, void* data)
{
    // The record is copied out rather than read through a cast, so the device's storage needs no
    // particular alignment.
    PluginEventRecord record;
    std::memcpy(&record, data, sizeof(record));
    if (RenderingPluginEventAndDataCallback callback = FindRenderingPluginEventAndData(record.callback))
        callback(record.eventID, reinterpret_cast<void*>(uintptr_t(record.data)));
}

// What a custom blit hands the device: the callback's id and the block,
// freed by the call (the device may call it later, on its own thread).
struct PluginBlit
{
    uint64_t callback;
    // Eight-byte alignment lets a plug-in read the 64-bit surface pointer at offset 8 of the block
    // directly.
    alignas(8) uint8_t block[kRenderingPluginBlitBlockBytes];
};

void PluginBlitTrampoline(void* userData)
{
    PluginBlit* blit = static_cast<PluginBlit*>(userData);
    // The block is freed below whether or not the callback is still registered; returning early
    // here would leak it.
    if (RenderingPluginCustomBlitCallback callback = FindRenderingPluginCustomBlit(blit->callback))
        callback(blit->block);
    // The object was built by placement new in IssuePluginCustomBlit, so it is destroyed by hand
    // and its memory returned under the same label, kMemRenderer.
    blit->~PluginBlit();
    FreeMemoryWithLabel(blit, kMemRenderer);
}

// Writes the bytes of value at a byte offset. The size written is that of T, so callers name T
// explicitly to fix the layout, and they must keep offset + sizeof(T) inside the block because
// nothing here checks it.
template <class T>
void Put(uint8_t* block, size_t offset, T value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

void IssuePluginEvent(RenderingCommandExecution& e)
{
    const IssuePluginEventRecord r = e.Read<IssuePluginEventRecord>();
    // The id must fit in 32 bits because it shares one 64-bit value with the event id; the shift
    // below would drop any higher bits and name another callback.
    if (r.callback > UINT32_MAX || !FindRenderingPluginEvent(r.callback))
        return;
    // The cast to uint32_t stops a negative event id from sign-extending over the callback id: -1
    // becomes 0xFFFFFFFF in the low half, and the trampoline turns it back into -1.
    e.device.InsertCustomMarkerCallback(&PluginEventTrampoline, (r.callback << 32) | uint32_t(r.eventID));
}

void IssuePluginEventAndData(RenderingCommandExecution& e)
{
    const IssuePluginEventAndDataRecord r = e.Read<IssuePluginEventAndDataRecord>();
    if (!FindRenderingPluginEventAndData(r.callback))
        return;
    // The record lives on this stack frame, so it relies on the device copying it during the call.
    // It carries the callback's id, not its address, for the trampoline to look up later.
    const PluginEventRecord record{r.callback, r.eventID, r.data, 0};
    e.device.InsertCustomMarkerRecord(&PluginEventAndDataTrampoline, &record);
}

void IssuePluginCustomBlit(RenderingCommandExecution& e)
{
    const IssuePluginCustomBlitRecord r = e.Read<IssuePluginCustomBlitRecord>();
    // Tested before anything is allocated, so an unregistered callback leaves nothing to free.
    if (!FindRenderingPluginCustomBlit(r.callback))
        return;
    const Texture* source = e.state.GetTargetByRef(r.source, "Plugin Custom Blit Source");
    const RenderTexture* destination = AsRenderTexture(e.state.GetTargetByRef(r.destination, "Plugin Custom Blit Destination"));
    void* memory = AllocateMemoryWithLabel(sizeof(PluginBlit), alignof(PluginBlit), kMemRenderer, 0, kSourceFile, __LINE__);
    if (!memory)
        return;
    // The empty braces zero the whole block, so bytes that no Put below writes, such as 4 to 7,
    // are zero for the plug-in.
    PluginBlit* blit = new (memory) PluginBlit{r.callback, {}};
    // Block layout: source texture id at 0, destination surface at 8, then command, parameter and
    // flags at 16, 20 and 24. A missing source is passed as id 0.
    Put<uint32_t>(blit->block, 0, source ? uint32_t(source->GetTextureID()) : 0u);
    const RenderSurfaceBase* surface = nullptr;
    if (destination)
    {
        // A render texture whose colour format is a depth format is represented by its depth
        // surface, so that one is handed over instead of the colour surface.
        const bool depth = GetGraphicsFormatDesc(uint32_t(destination->GetRenderTextureDesc().colorFormat)).flags & kFormatPropertyDepth;
        surface = depth ? destination->GetDepthSurface() : destination->GetColorSurface();
    }
    // Stays null when the destination is not a render texture; the callback is still issued.
    Put<uint64_t>(blit->block, 8, uint64_t(uintptr_t(surface)));
    Put<uint32_t>(blit->block, 16, r.command);
    Put<uint32_t>(blit->block, 20, r.commandParam);
    Put<uint32_t>(blit->block, 24, r.commandFlags);
    // Ownership of blit passes to the trampoline here, so it must not be touched or freed after
    // this call.
    e.device.InsertCustomBlitCallback(&PluginBlitTrampoline, blit);
}

void IssuePluginTextureUpdate(RenderingCommandExecution& e)
{
    const IssuePluginTextureUpdateRecord r = e.Read<IssuePluginTextureUpdateRecord>();
    RenderingPluginTextureUpdateCallback callback = FindRenderingPluginTextureUpdate(r.callback);
    if (!callback)
        return;
    alignas(8) uint8_t block[kTextureUpdateBlockBytes] = {};
    Put<uint8_t>(block, 0, r.version);
    // The version byte selects the layout. Version 0 has a 32-bit texture id after the user data;
    // other versions put a 64-bit id first, at 16, which moves the user data to 24.
    if (r.version == 0)
    {
        Put<uint32_t>(block, 16, r.userData);
        Put<uint32_t>(block, 20, r.textureID);
    }
    else
    {
        Put<uint64_t>(block, 16, r.textureID);
        Put<uint32_t>(block, 24, r.userData);
    }
    // Unlike the other plug-in commands, this one passes the callback itself, with no trampoline
    // and no second lookup.
    e.device.IssuePluginCustomTextureUpdate(callback, block);
}

GPUFence* ListedFence(RenderingCommandExecution& e, uint64_t index)
{
    const dynamic_array<GPUFence*>& fences = e.buffer.GetFences();
    // The index is unsigned, so this one comparison covers the whole range. A bad index marks the
    // record invalid and gives null, which the fence commands test before using the device.
    if (index < fences.size())
        return fences[index];
    e.Invalid("fence index");
    return nullptr;
}

// The managed callback named by the record; false (invalid) for an index
// outside the buffer's handles.
bool ListedCallback(RenderingCommandExecution& e, uint64_t index, ScriptingObjectPtr& callback)
{
    const dynamic_array<ScriptingGCHandle>& handles = e.buffer.GetManagedObjects();
    if (index >= handles.size())
    {
        e.Invalid("managed callback index");
        return false;
    }
    callback = handles[index].Resolve();
    return true;
}

void AttachReadbackCallback(AsyncReadbackManager* manager, const AsyncGPUReadbackRequest& request, ScriptingObjectPtr callback)
{
    // With a valid request the manager keeps the callback against the request's node. Otherwise
    // the callback is invoked at once, so a script waiting on a read-back that could not start
    // still gets its call.
    if (manager && request.IsValid())
        manager->SetCallback(request.node, callback);
    else
        InvokeReadbackCallback(request, callback);
}

void RequestBufferReadback(RenderingCommandExecution& e)
{
    const RequestBufferReadbackRecord r = e.Read<RequestBufferReadbackRecord>();
    ScriptingObjectPtr callback = nullptr;
    // The callback is resolved before the request is made, so a bad index cannot start a read-back
    // that nobody is told about.
    if (!ListedCallback(e, r.callback, callback))
        return;
    AsyncReadbackManager* manager = AsyncReadbackManager::Get();
    // Zero and ids wider than 32 bits name no buffer; without the upper test the cast could cut a
    // large id down to that of another buffer.
    const ComputeBuffer* buffer = r.buffer != 0 && r.buffer <= UINT32_MAX ? ComputeBuffer::FindByID(ComputeBufferID(r.buffer)) : nullptr;
    AsyncGPUReadbackRequest request;
    if (manager && buffer)
        request = manager->RequestBuffer(buffer, r.size, r.offset);
    // Reached even when no manager or buffer was found, so the callback is dealt with on that path
    // too.
    AttachReadbackCallback(manager, request, callback);
}

void RequestTextureReadback(RenderingCommandExecution& e)
{
    const RequestTextureReadbackRecord r = e.Read<RequestTextureReadbackRecord>();
    ScriptingObjectPtr callback = nullptr;
    if (!ListedCallback(e, r.callback, callback))
        return;
    AsyncReadbackManager* manager = AsyncReadbackManager::Get();
    const Texture* texture =
        r.texture <= uint64_t(INT32_MAX) ? PPtr<Texture>::FromInstanceID(int32_t(r.texture)).Resolve() : nullptr;
    AsyncGPUReadbackRequest request;
    if (manager && texture)
        request = manager->RequestTexture(texture, r.mipLevel, r.x, r.width, r.y, r.height, r.z, r.depth, r.format);
    AttachReadbackCallback(manager, request, callback);
}
} // namespace

void ExecutePluginCommand(RenderingCommandExecution& e)
{
    switch (e.kind)
    {
    case kRenderingCommandIssuePluginEvent:
        return IssuePluginEvent(e);
    case kRenderingCommandIssuePluginEventAndData:
        return IssuePluginEventAndData(e);
    case kRenderingCommandIssuePluginCustomBlit:
        return IssuePluginCustomBlit(e);
    case kRenderingCommandIssuePluginTextureUpdate:
        return IssuePluginTextureUpdate(e);
    case kRenderingCommandCreateGPUFence:
    {
        const CreateGPUFenceRecord r = e.Read<CreateGPUFenceRecord>();
        if (GPUFence* fence = ListedFence(e, r.fence))
            e.device.InsertGPUFence(fence, r.first, r.second);
        return;
    }
    case kRenderingCommandWaitOnGPUFence:
    {
        const WaitOnGPUFenceRecord r = e.Read<WaitOnGPUFenceRecord>();
        if (GPUFence* fence = ListedFence(e, r.fence))
            e.device.WaitOnGPUFence(fence, r.stage);
        return;
    }
    case kRenderingCommandRequestBufferAsyncReadback:
        return RequestBufferReadback(e);
    case kRenderingCommandRequestTextureAsyncReadback:
        return RequestTextureReadback(e);
    default:
        // Profiler samples: nothing to do.
        return;
    }
}
