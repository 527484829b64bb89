/*
 * Turns runs of visible line and trail renderers into render nodes through one template, with the
 * type, kind and thread fixed by the entry points. The block carries two cursors: position passes
 * over each renderer handled, while outputIndex moves only when a node is filled, so skipped
 * renderers leave no gap in the output.
 */
#include "Runtime/Graphics/LineRendererNodes.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"

namespace
{
template <class LineType>
void AddLineTypeNodesOfKind(PrepareBlock& block, RendererKind kind, bool onWorkerThread)
{
    RenderNodeQueuePrepareContext& context = *block.context;
    const bool withLighting = (context.flags & kPrepareLightingForExtraSources) != 0;
    while (block.position < block.end)
    {
        const SceneNode& sceneNode = block.CurrentNode();
        // Stops without advancing, so position still names the first entry of the other kind when
        // the builder returns.
        if (!sceneNode.renderer || block.CurrentKind() != kind)
            break;
        LineType& renderer = *static_cast<LineType*>(static_cast<Renderer*>(sceneNode.renderer));
        const LineDrawRecord& record = renderer.GetDrawRecord();
        // Tested before the materials, so a renderer with nothing to draw is dropped here and
        // never reaches the deferred list.
        if (sceneNode.IsRemovalPending() || record.vertexCount == 0)
        {
            ++block.position;
            continue;
        }
        // Only the worker variant defers. It records where the renderer sits in the visible list
        // and uses no output slot for it.
        if (onWorkerThread && !renderer.AreMaterialsReady())
        {
            block.deferred.push_back({block.listIndex, block.position});
            ++block.position;
            continue;
        }
        RenderNodeAddContext add;
        add.lodFade = ComputeRenderNodeLODFade(sceneNode, context.lodData);
        add.nodeIndex = block.outputIndex;
        add.allocator = &block.allocator;
        add.lightingSnapshot = context.lightingSnapshot;
        RenderNode& node = block.OutputNode();
        renderer.FillRenderNodeForBatch(node, add, onWorkerThread, withLighting);
        node.lodMask = sceneNode.lodMask;
        // Out of page memory the node stays (it holds its materials) and draws nothing.
        AttachLineDrawRecord(node, record, block.allocator);
        ++block.outputIndex;
        ++block.position;
    }
}
} // namespace

void AddLineRendererNodesMainThread(PrepareBlock& block)
{
    AddLineTypeNodesOfKind<LineRenderer>(block, kRendererLine, false);
}

void AddLineRendererNodesThreaded(PrepareBlock& block)
{
    AddLineTypeNodesOfKind<LineRenderer>(block, kRendererLine, true);
}

void AddTrailRendererNodesMainThread(PrepareBlock& block)
{
    AddLineTypeNodesOfKind<TrailRenderer>(block, kRendererTrail, false);
}

void AddTrailRendererNodesThreaded(PrepareBlock& block)
{
    AddLineTypeNodesOfKind<TrailRenderer>(block, kRendererTrail, true);
}
