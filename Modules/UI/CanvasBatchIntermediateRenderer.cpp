/*
 * Queues canvas batches for drawing by a camera, or by the scene's frame-wide list, and turns each
 * queued request into a render node. Create takes a request from a shared pool, links it into its
 * canvas's list and offers it to the renderer list; sub-batches are added to it afterwards.
 * AddAsRenderNode then copies the entries into the queue's own memory and installs two callbacks,
 * one that draws the node and one that drops its sheet references. Sheets are reference counted
 * separately by request and node, so either may go first. The pool must exist before a request can
 * be made.
 */
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include <cmath>
#include <new>
#include "Modules/UI/CanvasBatchDrawing.h"
#include "Modules/UI/CanvasJobs.h"
#include "Modules/UI/Canvas.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace UI
{
namespace CanvasBatchRequestDetail
{
constexpr uint32_t kCanvasRequestsPerPoolBlock = 64;
const char kCanvasRequestPoolName[] = "CanvasBatchIntermediateRenderer";
const char kCanvasRequestSourceFile[] = "Modules/UI/CanvasBatchIntermediateRenderer";
MemoryPool* gCanvasRequestPool = nullptr;
// Counts pool blocks handed out and not yet returned; operator new and operator delete keep it in
// step with the pool.
uint32_t gLiveCanvasRequests = 0;

ProfilerMarker gRenderSubBatchMarker(kProfilerCategoryRender, "Canvas.RenderSubBatch");

// What a render node keeps of its request: from the queue's pages, freed with them.
struct CanvasRequestNodeData
{
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t channelMask;
    uint32_t entryCount;
    CanvasBatchIntermediateRenderer::Entry* entries;
};

void CreateCanvasRequestPool(void*)
{
    if (gCanvasRequestPool)
        return;
    // Rounds the object size up to a multiple of 16, the alignment passed to the pool: a size of
    // 200 would give (200 + 15) & ~15 = 208.
    const uint32_t bubble = static_cast<uint32_t>((sizeof(CanvasBatchIntermediateRenderer) + 15) & ~size_t(15));
    void* memory = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc, 0, kCanvasRequestSourceFile, __LINE__);
    gCanvasRequestPool = new (memory) MemoryPool(kMemPoolAlloc, true, kCanvasRequestPoolName, bubble, bubble * kCanvasRequestsPerPoolBlock, 16);
    gLiveCanvasRequests = 0;
}

void DestroyCanvasRequestPool(void*)
{
    if (!gCanvasRequestPool)
        return;
    // The pool was built with placement new in memory from AllocateMemory, so it needs an explicit
    // destructor call before that memory is freed.
    gCanvasRequestPool->~MemoryPool();
    FreeMemory(gCanvasRequestPool, kMemPoolAlloc);
    gCanvasRequestPool = nullptr;
    gLiveCanvasRequests = 0;
}

void RenderCanvasSubBatches(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t /*subMesh*/)
{
    const CanvasRequestNodeData* data = static_cast<const CanvasRequestNodeData*>(nodes[nodeIndex].customData);
    if (!data || !data->vertexBuffer || !data->indexBuffer)
        return;
    GfxDevice& device = GetGfxDevice();
    // Each entry gets its own draw call because its property sheet has to be set on the device
    // just before it. The indices are 16 bits wide, and all entries share the node's one vertex
    // and one index buffer.
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::Entry& entry = data->entries[i];
        ProfilerAutoSample sample(gRenderSubBatchMarker);
        device.BeginProfileEvent(&gRenderSubBatchMarker);
        if (entry.sheet)
            device.SetInstanceProperties(*entry.sheet);
        GfxBuffer* const streams[1] = {data->vertexBuffer};
        const int32_t strides[1] = {static_cast<int32_t>(data->vertexBuffer->desc.stride)};
        device.DrawBuffers(data->indexBuffer, sizeof(uint16_t), streams, strides, 1, &entry.range, 1,
                           CanvasVertexDeclaration(device, data->channelMask, channelMask));
        device.EndProfileEvent(&gRenderSubBatchMarker);
    }
}

// Gives back the sheet references that AddAsRenderNode took for the node. The entry memory itself
// belongs to the queue's allocator and is not freed here.
void ReleaseCanvasNodeSheets(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNodes()[nodeIndex];
    CanvasRequestNodeData* data = static_cast<CanvasRequestNodeData*>(node.customData);
    if (!data)
        return;
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        if (data->entries[i].sheet)
            data->entries[i].sheet->Release();
    }
    // With the count at zero and the data pointer cleared, a repeated cleanup finds nothing to
    // release twice.
    data->entryCount = 0;
    node.customData = nullptr;
}
} // namespace CanvasBatchRequestDetail

using namespace CanvasBatchRequestDetail;

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which is what the test in Create relies on.
void* CanvasBatchIntermediateRenderer::operator new(size_t size) noexcept
{
    if (!gCanvasRequestPool)
        return nullptr;
    void* block = gCanvasRequestPool->Allocate(size);
    if (block)
        ++gLiveCanvasRequests;
    return block;
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    if (!block || !gCanvasRequestPool)
        return;
    gCanvasRequestPool->Deallocate(block);
    --gLiveCanvasRequests;
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(const Settings& settings)
{
    CanvasBatchIntermediateRenderer* request = new CanvasBatchIntermediateRenderer();
    if (!request)
        return nullptr;
    request->Initialize(settings.matrix, settings.localBounds, settings.material, settings.layer, 0, 0);
    // The request takes its own reference on the buffers, which ReleaseResources gives back.
    request->m_Buffers = settings.buffers;
    if (request->m_Buffers)
        RetainCanvasGeometryBuffers(*request->m_Buffers);
    request->m_ChannelMask = settings.channelMask;
    request->m_BatchNumber = settings.batchNumber;
    request->m_UsesClipRect = settings.usesClipRect;
    // Linking comes before the list is asked to accept the request: if the list refuses and
    // destroys it, the destructor unlinks it again, so the canvas's head never keeps a dangling
    // pointer.
    if (settings.canvas)
        request->LinkInto(settings.canvas, settings.canvas->GetDrawRequestsHead());
    IntermediateRenderers& list = settings.camera ? *GetIntermediateRendererManager().ListForCamera(settings.camera->GetInstanceID())
                                                  : GetRendererScene().GetIntermediateRenderers();
    // A refused request has been destroyed by the list.
    return list.AddRenderer(request) ? request : nullptr;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseResources();
    Unlink();
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* sheet)
{
    // The reference is taken per entry, so a sheet shared by three sub-batches is retained three
    // times and released three times.
    if (sheet)
        sheet->AddRef();
    m_Entries.push_back(Entry{range, sheet});
}

// May run more than once: the entries and the buffer pointer are cleared, so the destructor finds
// nothing left after ReleaseRequestsOfCanvas has already been here.
void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.sheet)
            entry.sheet->Release();
    }
    m_Entries.clear_dealloc();
    if (m_Buffers)
        ReleaseCanvasGeometryBuffers(m_Buffers);
    m_Buffers = nullptr;
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    if (m_Entries.empty() || !m_Buffers)
        return -1;
    Object* object = Object::IDToPointer(GetMaterial(0));
    Material* material = object && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
    if (!material)
        return -1;
    int32_t index;
    {
        // The keyword has to match this batch while the base class builds the node from the
        // material. The inner scope ends right after that call, so the material's previous keyword
        // state is back before the next request uses it.
        const ScopedCanvasClipKeyword clipKeyword(*material, m_UsesClipRect);
        index = IntermediateRenderer::AddAsRenderNode(queue, context);
    }
    RenderNode& node = queue.GetNodes()[context.nodeIndex];
    node.canvasSubOrder = m_BatchNumber;
    void* memory = context.allocator->Allocate(sizeof(CanvasRequestNodeData));
    void* entries = context.allocator->Allocate(static_cast<uint32_t>(sizeof(Entry) * m_Entries.size()));
    if (!memory || !entries)
        return index;
    CanvasRequestNodeData* data = new (memory) CanvasRequestNodeData{m_Buffers->vertexBuffer, m_Buffers->indexBuffer, m_ChannelMask,
                                                                      static_cast<uint32_t>(m_Entries.size()), static_cast<Entry*>(entries)};
    for (uint32_t i = 0; i < data->entryCount; ++i)
    {
        data->entries[i] = m_Entries[i];
        // The node's copy needs its own reference, since the request can be released before the
        // node is drawn. ReleaseCanvasNodeSheets balances it.
        if (data->entries[i].sheet)
            data->entries[i].sheet->AddRef();
    }
    node.customData = data;
    node.drawCallback = &RenderCanvasSubBatches;
    node.cleanupCallback = &ReleaseCanvasNodeSheets;
    return index;
}

void CanvasBatchIntermediateRenderer::LinkInto(Canvas* canvas, CanvasBatchIntermediateRenderer*& head)
{
    Unlink();
    m_Canvas = canvas;
    m_Head = &head;
    // Inserts at the front: linking A and then B leaves the head at B, with B's next being A.
    m_Next = head;
    if (head)
        head->m_Previous = this;
    head = this;
}

void CanvasBatchIntermediateRenderer::Unlink()
{
    if (!m_Head)
        return;
    // Without a previous request this one is the first, so the canvas's head pointer is moved on
    // instead. That writes through m_Head, so the head must still exist while a request is linked.
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        *m_Head = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
    m_Head = nullptr;
    m_Next = nullptr;
    m_Previous = nullptr;
    m_Canvas = nullptr;
}

void CanvasBatchIntermediateRenderer::ReleaseRequestsOfCanvas(CanvasBatchIntermediateRenderer*& head)
{
    // Unlink advances the head, which is what ends the loop. The requests are not deleted, as
    // their renderer list owns them; emptied, they make AddAsRenderNode return -1.
    while (CanvasBatchIntermediateRenderer* request = head)
    {
        request->ReleaseResources();
        request->Unlink();
    }
}

uint32_t GetCanvasBatchRequestPoolBubbleSize()
{
    return gCanvasRequestPool ? gCanvasRequestPool->GetBubbleSize() : 0;
}

uint32_t GetLiveCanvasBatchRequestCount()
{
    return gLiveCanvasRequests;
}
} // namespace UI

// Registers the pool's creation and destruction as a pair; before the first has run, Create
// returns null.
static StaticInitCleanupEntry gCanvasBatchRequestPoolStaticInit(&UI::CanvasBatchRequestDetail::CreateCanvasRequestPool,
                                                               &UI::CanvasBatchRequestDetail::DestroyCanvasRequestPool, 0);
