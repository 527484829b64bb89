// Sprite renderers into render nodes: the batched preparation on workers and
// on the main thread, and the sprite part every sprite node carries.
#include <cmath>
#include <cstdio>
#include <new>
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include "Runtime/2D/Sprite.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSpriteNodesSource[] = "Runtime/2D/Renderer/SpriteRenderNodes";

void LogIncompleteSpriteMesh(int32_t instanceID)
{
    LogEntry entry = MakeLogEntry("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", kLogModeWarningWithFileLine,
                                  kSpriteNodesSource, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Uses absolute matrix terms so the new box encloses the transformed one: a quarter turn about z
// maps extent (2, 1, 0.1) to (1, 2, 0.1).
AABB TransformSpriteBounds(const AABB& local, const Matrix4x4f& world)
{
    const Vector3f center = world.MultiplyPoint3(local.m_Center);
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
    {
        extent[row] = std::fabs(world.Get(row, 0)) * local.m_Extent.x + std::fabs(world.Get(row, 1)) * local.m_Extent.y +
                      std::fabs(world.Get(row, 2)) * local.m_Extent.z;
    }
    return AABB(center, extent);
}

// The render data a node would draw and its geometry with one reference; a
// null geometry (and the renderer skipped) when it cannot be drawn, with the
// warning unless it merely has no vertices.
struct SpriteNodeGeometry
{
    // Can be set while geometry is null, so callers test geometry.
    const SpriteRenderData* data = nullptr;
    SharedMeshData* geometry = nullptr;
};

// Picks generated or own geometry through GetRenderDataForDrawing and takes a reference before
// testing it, so the payload tested is the one handed on. On success the caller owns that
// reference and passes it to AttachSpriteDrawRecord or releases it.
SpriteNodeGeometry AcquireDrawableSpriteGeometry(SpriteRenderer& renderer, bool warn)
{
    SpriteNodeGeometry result;
    result.data = renderer.GetRenderDataForDrawing();
    if (!result.data)
        return result;
    SharedMeshData* geometry = result.data->AcquireData();
    if (IsSpriteGeometryComplete(*geometry))
    {
        result.geometry = geometry;
        return result;
    }
    // A mesh with one sub-mesh and an index but zero vertices is skipped silently; other gaps get
    // the warning when warn is set.
    const bool onlyVerticesMissing =
        geometry->GetSubMeshes().size() == 1 && geometry->GetIndexBuffer().size() >= sizeof(uint16_t) && geometry->GetVertexCount() == 0;
    geometry->Release();
    if (warn && !onlyVerticesMissing)
        LogIncompleteSpriteMesh(renderer.GetInstanceID());
    return result;
}

// Walks the block from position until its end, an empty node or a node of another kind, turning
// each drawable sprite into one output node. position counts scene nodes and outputIndex counts
// written nodes, so they drift apart when a renderer is skipped.
void PrepareSpriteNodes(PrepareBlock& block, bool onWorkerThread)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    const bool withLighting = (context.flags & kPrepareLightingForExtraSources) != 0;
    while (block.position < block.end)
    {
        const SceneNode& sceneNode = block.CurrentNode();
        if (!sceneNode.renderer || block.CurrentKind() != kRendererSprite)
            break;
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
        if (sceneNode.IsRemovalPending() || !renderer.GetCachedSprite())
        {
            ++block.position;
            continue;
        }
        // False from a worker's PrepareGeometry means the main thread has to finish the work, so
        // the node is deferred rather than dropped. On the main thread false means the renderer is
        // skipped.
        if (onWorkerThread)
        {
            if (!renderer.PrepareGeometry(true) || !renderer.AreMaterialsReady())
            {
                // Position isn't advanced here; the loop relies on DeferCurrent to step past the
                // node.
                block.DeferCurrent();
                continue;
            }
        }
        else if (!renderer.PrepareGeometry(false))
        {
            ++block.position;
            continue;
        }
        const SpriteNodeGeometry drawn = AcquireDrawableSpriteGeometry(renderer, true);
        if (!drawn.geometry)
        {
            ++block.position;
            continue;
        }
        // The output slot is taken after the geometry test, so a skipped renderer writes no node.
        RenderNode& node = block.OutputNode();
        // Must run before AttachSpriteDrawRecord, which reads node.worldMatrix and may replace the
        // node's boxes.
        renderer.FillRenderNodeForBatch(node, block.MakeAddContext(), onWorkerThread, withLighting);
        node.lodMask = sceneNode.lodMask;
        AttachSpriteDrawRecord(renderer, node, *drawn.data, drawn.geometry, kSpriteNodeBatchable | kSpriteNodePreparedInBatch, block.allocator);
        ++block.outputIndex;
        ++block.position;
    }
}
} // namespace

// Centres the node's boxes on the sprite's pivot when the sort point is 1; with other values the
// boxes filled in earlier stay.
void ApplySpritePivotSorting(const SpriteRenderer& renderer, RenderNode& node)
{
    const Sprite* sprite = renderer.GetCachedSprite();
    if (renderer.GetSpriteSortPoint() != 1 || !sprite)
        return;
    AABB local;
    if (renderer.GetDrawMode() == kSpriteDrawModeSimple)
    {
        // A sprite's mesh is laid out around its pivot: the pivot is the local origin.
        local = sprite->GetBounds(renderer.GetFlipX(), renderer.GetFlipY(), true);
    }
    else
    {
        const AABB b = renderer.GetSpriteBounds(renderer.GetDrawMode());
        Vector2f f = sprite->GetPivot();
        if (renderer.GetFlipX())
            f.x = 1.0f - f.x;
        if (renderer.GetFlipY())
            f.y = 1.0f - f.y;
        // Moves the centre to the pivot. With pivot.x 0.25 and width 4 the box runs from -1 to 3,
        // so its centre is 1 and its half-width 2: 1 + (2 * 0.25 - 1) * 2 = 0, the local origin.
        // Flipped, the centre is -1 and f.x 0.75, and the result is 0 again.
        const Vector3f center(b.m_Center.x + (2.0f * f.x - 1.0f) * b.m_Extent.x, b.m_Center.y + (2.0f * f.y - 1.0f) * b.m_Extent.y,
                              b.m_Center.z);
        const Vector3f extent((std::fabs(f.x - 0.5f) + 0.5f) * b.m_Extent.x, (std::fabs(f.y - 0.5f) + 0.5f) * b.m_Extent.y, b.m_Extent.z);
        local = AABB(center, extent);
    }
    node.localAABB = local;
    node.worldAABB = TransformSpriteBounds(local, node.worldMatrix);
}

// Completes a filled node for sprite drawing and takes over the caller's reference to geometry: it
// goes into the record, or is released here when the page allocator returns null. Colour, flips,
// mask setting and buffer pointers are copied now, so later changes to the renderer don't reach
// this node.
void AttachSpriteDrawRecord(SpriteRenderer& renderer, RenderNode& node, const SpriteRenderData& data, SharedMeshData* geometry,
                            uint32_t batchFlags, PerThreadPageAllocator& allocator)
{
    ApplySpritePivotSorting(renderer, node);
    const Sprite* sprite = renderer.GetCachedSprite();
    node.meshValue = sprite ? sprite->GetSpriteID() : 0;
    node.drawCallback = &DrawSpriteSingle;
    node.batchDrawCallback = &DrawSpriteBatchCallback;
    node.cleanupCallback = &ReleaseSpriteDrawRecord;
    node.nodeFlags = batchFlags;
    // Merged sprites draw with the first one's secondary textures: only equal sheets may merge.
    ShaderPropertySheet* secondary = renderer.GetSecondaryTextures();
    // An emptied sheet counts as none and gives node value 0. Its hash isn't read, which matters
    // because UpdateSecondaryTextures doesn't recompute it after clearing.
    if (secondary && secondary->GetPropertyCount() == 0)
        secondary = nullptr;
    node.nodeValue = secondary ? secondary->GetContentHash() : 0;
    node.drawCallbackIdentity = kRenderNodeSpriteRenderer;
    const ColorRGBAf& color = renderer.GetColor();
    node.rendererData.spriteColor[0] = color.r;
    node.rendererData.spriteColor[1] = color.g;
    node.rendererData.spriteColor[2] = color.b;
    node.rendererData.spriteColor[3] = color.a;
    node.rendererData.spriteFlip[0] = renderer.GetFlipX() ? 1 : 0;
    node.rendererData.spriteFlip[1] = renderer.GetFlipY() ? 1 : 0;
    void* memory = allocator.Allocate(sizeof(SpriteDrawRecord));
    if (!memory)
    {
        // Without page memory the node stays (it holds its materials) and draws nothing.
        geometry->Release();
        node.customData = nullptr;
        node.rendererData.mesh = nullptr;
        return;
    }
    SpriteDrawRecord* record = new (memory) SpriteDrawRecord();
    record->geometry = geometry;
    record->color = color;
    record->flipX = renderer.GetFlipX();
    record->flipY = renderer.GetFlipY();
    record->maskInteraction = renderer.GetMaskInteraction();
    if (secondary)
    {
        // The record holds its own reference, so a sheet the renderer later replaces stays alive
        // for this node.
        secondary->AddRef();
        record->secondaryTextures = secondary;
    }
    record->vertexFormat = data.GetVertexFormat();
    record->indexBuffer = data.GetIndexBuffer();
    // Counts the leading non-null buffers; data without uploaded buffers gives 0 and the loop
    // copies nothing.
    record->vertexBufferCount = uint32_t(data.GetVertexBufferCount());
    for (uint32_t stream = 0; stream < record->vertexBufferCount; ++stream)
        record->vertexBuffers[stream] = data.GetVertexBuffer(int(stream));
    node.customData = record;
    // The batching code's view; the record holds the reference.
    node.rendererData.mesh = geometry;
}

void PrepareSpriteNodesMainThread(PrepareBlock& block)
{
    PrepareSpriteNodes(block, false);
}

void PrepareSpriteNodesThreaded(PrepareBlock& block)
{
    PrepareSpriteNodes(block, true);
}

void RegisterSpriteRendererNodePreparation()
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, &PrepareSpriteNodesMainThread, &PrepareSpriteNodesThreaded, nullptr, nullptr, nullptr);
}

void UnregisterSpriteRendererNodePreparation()
{
    RegisterRenderNodePrepareCallbacks(kRendererSprite, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Adds a single node outside the batched path and returns its index, or a negative value when
// nothing was added. The geometry is acquired before the base class adds the node, so an
// undrawable sprite leaves none in the queue.
int32_t SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    if (GetMaterialCount() > 1)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material list.",
                 GetName());
        LogEntry entry = MakeLogEntry(message, kLogModeWarningWithFileLine, kSpriteNodesSource, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return -1;
    }
    ResolveSprite(true);
    if (!GetCachedSprite() || !context.allocator)
        return -1;
    // In sliced and tiled modes this runs a pending tiling job and uploads its geometry.
    PrepareGeometry(false);
    const SpriteNodeGeometry drawn = AcquireDrawableSpriteGeometry(*this, false);
    if (!drawn.geometry)
        return -1;
    const int32_t index = Renderer::AddAsRenderNode(queue, context);
    if (index < 0)
    {
        // The base class added no node, so no record will take over the reference.
        drawn.geometry->Release();
        return index;
    }
    AttachSpriteDrawRecord(*this, queue.GetNodes()[index], *drawn.data, drawn.geometry, kSpriteNodeBatchable, *context.allocator);
    return index;
}
