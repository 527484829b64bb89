#pragma once
// One batch of a screen-camera or world canvas handed to one camera for one frame: culled, sorted
// among the scene's transparent objects and drawn by that camera's render loop. It holds counted
// references to the canvas's geometry buffers and to each sub-batch's property sheet, so it can be
// drawn after the canvas rebuilt its batches; the render nodes it makes hold their own sheet
// references, since they may outlive it. The owning camera list destroys it.
#include <cstddef>
#include <cstdint>
#include "Modules/UI/BatchGenerator.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class ShaderPropertySheet;
struct CanvasGeometryBuffers;

namespace UI
{
class Canvas;

class CanvasBatchIntermediateRenderer final : public IntermediateRenderer
{
public:
    struct Entry
    {
        DrawBuffersRange range;
        ShaderPropertySheet* sheet; // counted reference, may be null
    };

    struct Settings
    {
        Canvas* canvas = nullptr;
        CanvasGeometryBuffers* buffers = nullptr;
        uint32_t channelMask = 0;
        Matrix4x4f matrix = Matrix4x4f::identity;
        uint16_t batchNumber = 0;
        AABB localBounds;
        int32_t material = 0;
        int32_t layer = 0;
        Camera* camera = nullptr; // null: the frame-wide list
        bool usesClipRect = false;
    };

    // The request, linked into its canvas's list and added to the camera's list. Null when the
    // pool is missing or the list refuses it (culling has run); a refused request is released.
    static CanvasBatchIntermediateRenderer* Create(const Settings& settings);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    ~CanvasBatchIntermediateRenderer() override;

    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* sheet);
    // Drops every sheet and the buffer reference; the request then adds no render node.
    void ReleaseResources();

    // -1 without entries, buffers or a live material.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;

    uint16_t GetBatchNumber() const { return m_BatchNumber; }
    bool UsesClipRect() const { return m_UsesClipRect; }
    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }
    CanvasGeometryBuffers* GetBuffers() const { return m_Buffers; }
    Canvas* GetCanvas() const { return m_Canvas; }

    // The canvas's list of outstanding requests: each is released (it keeps nothing alive) and
    // unlinked. Run when the canvas goes.
    static void ReleaseRequestsOfCanvas(CanvasBatchIntermediateRenderer*& head);

private:
    CanvasBatchIntermediateRenderer() = default;
    void LinkInto(Canvas* canvas, CanvasBatchIntermediateRenderer*& head);
    void Unlink();

    Canvas* m_Canvas = nullptr;
    CanvasBatchIntermediateRenderer** m_Head = nullptr;
    CanvasBatchIntermediateRenderer* m_Next = nullptr;
    CanvasBatchIntermediateRenderer* m_Previous = nullptr;
    CanvasGeometryBuffers* m_Buffers = nullptr;
    uint32_t m_ChannelMask = 0;
    uint16_t m_BatchNumber = 0;
    bool m_UsesClipRect = false;
    dynamic_array<Entry> m_Entries{kMemRenderer};
};

// Bubble size and live requests of the "CanvasBatchIntermediateRenderer" pool (0 without it).
uint32_t GetCanvasBatchRequestPoolBubbleSize();
uint32_t GetLiveCanvasBatchRequestCount();
} // namespace UI
