/*
 * Appends renderers to, and removes them from, two parallel arrays that share an index: scene
 * nodes and world bounds. Both must always change together, or culling would pair a node with
 * another renderer's box.
 */
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kIntermediateRendererFile = "Runtime/Camera/IntermediateRenderer";
}

bool IntermediateRenderers::AddRenderer(IntermediateRenderer* renderer)
{
    if (!renderer)
        return false;
    if (m_CullingLockCount != 0)
    {
        SubmitLogEntry(MakeLogEntry("Unable to add Renderer to the Scene after Culling.\n"
                                    "Possible cause: A Camera callback, such as OnPreRender, called Graphics.DrawMesh.\n"
                                    "Solution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.",
                                    kLogModeError, kIntermediateRendererFile, __LINE__));
        // The request is dropped: nothing else would ever free it.
        delete renderer;
        return false;
    }
    SceneNode& node = m_SceneNodes.emplace_back();
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    // Replaces just the two shadow-mode bits and keeps the node's other default flags. Layer, mode
    // and bounds are snapshots, not refreshed if the renderer changes later.
    node.flags = (node.flags & ~(3u << kSceneNodeShadowModeShift)) | (renderer->GetShadowCastingMode() << kSceneNodeShadowModeShift);
    m_BoundingBoxes.push_back(renderer->GetTransformInfo().worldAABB);
    return true;
}

void IntermediateRenderers::Resize(uint32_t count)
{
    const uint32_t size = GetCount();
    if (count >= size)
        return;
    // Renderers go before the arrays shrink, while their pointers are still reachable: Resize(2)
    // on five entries deletes indices 2, 3 and 4.
    for (uint32_t i = count; i < size; ++i)
        delete m_SceneNodes[i].renderer;
    m_SceneNodes.resize(count);
    m_BoundingBoxes.resize(count);
}
