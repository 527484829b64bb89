/*
 * Packs a renderer's kind, settings and sorting into bit fields and fills the lighting and
 * material parts of render nodes. The lighting fill resolves an anchor, records the bounds and
 * proxy volume index, then stores a custom probe index or interpolates probes, passing a
 * tetrahedron hint in and out. It reads the probe usage from the node's own data, so that block
 * must be in the node before the call. Both material fills run the same routine and differ in the
 * function that acquires each material.
 */
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeCommonFill.h"
#include "Runtime/Graphics/RenderNodeMaterialEntries.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/RenderNodeMaterials.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Indexed by RendererKind value, so the order must follow the enum; an entry missing at the end
// would be a null pointer.
const char* const kRendererKindNames[kRendererKindCount] = {
    "Unknown",        "MeshRenderer", "SkinnedMeshRenderer", "SpriteRenderer",       "TilemapRenderer",      "TrailRenderer",
    "LineRenderer",   "ParticleSystemRenderer", "BillboardRenderer", "SpriteMask",   "SpriteShapeRenderer",  "VFXRenderer",
    "IntermediateRenderer", "BatchRendererGroup", "QuadTreeBatchedNodeRenderer", "IntermediateInstancedBatched",
};

// The anchor's world position when the id names a loaded transform.
bool ResolveAnchorPosition(int32_t anchorInstanceID, Vector3f& outPosition)
{
    Object* const anchor = ResolveLoadedObject(anchorInstanceID);
    // The id may name an object of another type, so the type is tested before the cast; on failure
    // outPosition stays unwritten.
    if (!anchor || !anchor->Is<Transform>())
        return false;
    outPosition = static_cast<Transform*>(anchor)->GetPosition();
    return true;
}
} // namespace

const char* GetRendererKindName(int kind)
{
    return kind >= 0 && kind < kRendererKindCount ? kRendererKindNames[kind] : kRendererKindNames[0];
}

Object* ResolveLoadedObject(int32_t instanceID)
{
    return instanceID == 0 ? nullptr : Object::IDToPointer(instanceID);
}

BaseRenderer::BaseRenderer(RendererKind kind)
{
    // Bits 19-31 are not the renderer's: they keep whatever they hold.
    uint32_t& flags = m_RendererData.flags;
    // With the word starting at 0, a mesh renderer gets 0x40540 | 1 = 0x40541.
    flags = (flags & ~(kRendererSettingsBitsMask | kRendererKindMask)) | kRendererDefaultSettingsBits | (kind & kRendererKindMask);
}

void BaseRenderer::SetSortingGroupID(uint32_t id, int32_t /*entry*/)
{
    // The shift drops id bits above the low 20 and the order survives: id 5 with order 3 gives
    // 0x5003.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & 0xfffu) | (id << 12);
}

uint64_t BaseRenderer::GetSortingData() const
{
    // The key passes through uint32_t first: widening a negative int32_t directly would
    // sign-extend ones over the sorting group.
    return static_cast<uint64_t>(static_cast<uint32_t>(m_RendererData.sortingKey)) | static_cast<uint64_t>(m_RendererData.sortingGroup) << 32;
}

void BaseRenderer::SetSortingData(uint64_t value)
{
    m_RendererData.sortingKey = static_cast<int32_t>(static_cast<uint32_t>(value));
    m_RendererData.sortingGroup = static_cast<uint32_t>(value >> 32);
}

void BaseRenderer::UpdateRegistration(bool /*force*/)
{
    GetRendererScene().RefreshRenderer(*this);
}

void BaseRenderer::SetSortingGroupOrder(uint32_t order)
{
    // The mask keeps a large order out of the id bits: 4097 is stored as 1.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & ~0xfffu) | (order & 0xfffu);
}

void BaseRenderer::FillRenderNodeCommon(const BaseRenderer& renderer, uint32_t lodFade, RenderNode& node)
{
    FillRenderNodeCommonWithLayer(renderer, lodFade, renderer.GetLayer(), node);
}

void BaseRenderer::FillRenderNodeLightingData(int32_t anchorInstanceID, int32_t& lightProbeHint, int32_t proxyVolumeIndex,
                                              const LightProbeContext& probes, RenderNode& node)
{
    // No reflection probe is registered in this build, so an anchor only moves the sampling point.
    Vector3f anchorPosition;
    const bool anchored = ResolveAnchorPosition(anchorInstanceID, anchorPosition);
    node.probeAnchorBounds = node.worldAABB;
    // An anchor moves only the centre; the extents stay those of the world bounds.
    if (anchored)
        node.probeAnchorBounds.m_Center = anchorPosition;
    node.reflectionProbeAnchorIndex = -1;
    node.reflectionProbeAnchorSecond = -1;

    node.lightProbeProxyVolumeIndex = static_cast<int16_t>(proxyVolumeIndex);

    // Subtracting 1 wraps usage 0 to 0xffffffff, which has bit 2 set just as 5-7 do after it; 1 to
    // 4 go on.
    uint32_t usage = node.rendererData.GetLightProbeUsage();
    // 0 and 5-7: nothing to sample.
    if (((usage - 1u) & 4u) != 0)
        return;
    if (usage == kLightProbeUsageProxyVolume && proxyVolumeIndex == -1)
    {
        // Without a volume the usage becomes blending, and the node's flags are rewritten to agree
        // with what is sampled below.
        usage = kLightProbeUsageBlendProbes;
        node.rendererData.flags = (node.rendererData.flags & ~kRendererLightProbeUsageMask) | (usage << kRendererLightProbeUsageShift);
    }
    if (usage == kLightProbeUsageCustomIndex)
    {
        node.lightProbeCoordinates = LightProbeCoordinates();
        // The hint is the caller's index here, not a search start, so it is left unchanged.
        node.lightProbeCoordinates.tetrahedronIndex = lightProbeHint;
        return;
    }
    const Vector3f position = anchored ? anchorPosition : node.worldAABB.m_Center;
    InterpolateLightProbes(probes, position, lightProbeHint, node.lightProbeCoordinates);
    // The tetrahedron found becomes the start of the caller's next search.
    lightProbeHint = node.lightProbeCoordinates.tetrahedronIndex;
}

void FillRenderNodeLightingDataForBatch(int32_t* lightProbeHint, int32_t anchorInstanceID, int32_t rendererInstanceID,
                                        const LightProbeContext& probes, RenderNode& node)
{
    // Stands in for a null hint, since the fill needs a variable to write to.
    int32_t localHint = -1;
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager();
    const int32_t proxyVolumeIndex = volumes ? volumes->FindProxyVolumeForObject(rendererInstanceID) : -1;
    BaseRenderer::FillRenderNodeLightingData(anchorInstanceID, lightProbeHint ? *lightProbeHint : localHint, proxyVolumeIndex, probes, node);
}

void BaseRenderer::FillRenderNodeMaterials(const BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node)
{
    FillRenderNodeMaterialEntries(renderer, allocator, node, &AcquireRenderNodeMaterial);
}

void BaseRenderer::FillRenderNodeMaterialsThreaded(const BaseRenderer& renderer, PerThreadPageAllocator& allocator, RenderNode& node)
{
    FillRenderNodeMaterialEntries(renderer, allocator, node, &AcquireLoadedRenderNodeMaterial);
}

bool BaseRenderer::AreMaterialsReady() const
{
    const int32_t count = GetMaterialCount();
    // A renderer without materials counts as ready.
    for (int32_t i = 0; i < count; ++i)
        if (!IsRenderNodeMaterialReady(GetMaterial(i)))
            return false;
    return true;
}
