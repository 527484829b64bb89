/*
 * Fills one RenderNode from the renderer's state, the add context and a geometry part. The
 * material entry and the property sheet reference are obtained first, then the fields are written
 * in one pass with defaults for whatever the common case does not use. Per-material sheets,
 * several material slots and lighting come last, because they replace some of those defaults.
 */
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeCommonFill.h"
#include "Runtime/Graphics/RenderNodeGeometryPart.h"
#include "Runtime/Graphics/RenderNodeMaterialEntries.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// Batched builders write thousands of nodes whose lines are cold: each line is
// written whole and once, front to back, and nothing is read back from the
// node except where the rare paths (per-material sheets, several material
// slots, lighting) rewrite what they own afterwards. The slot may be raw
// memory, so a field added to the node must be written here too; its size
// stands guard for that.
static_assert(sizeof(RenderNode) == 528, "every field of RenderNode must be written by WriteBatchedRenderNode");

void Renderer::WriteBatchedRenderNode(RenderNode& node, const RenderNodeAddContext& context, const RenderNodeGeometryPart& geometry,
                                      bool withLighting)
{
    PerThreadPageAllocator& allocator = *context.allocator;
    RenderNodeMaterialRun& run = *context.materials;
    const bool singleSlot = GetMaterialCount() == 1;
    // With several slots this stays null, and the node gets a material count of 0 until
    // FillRenderNodeMaterialEntries runs below.
    RenderNodeMaterial* const singleEntry = singleSlot ? run.AcquireSingle(GetMaterial(0), allocator) : nullptr;
    const bool rendererWideSheet = m_PerMaterialCustomProperties.empty();
    ShaderPropertySheet* const sheet = rendererWideSheet ? m_CustomProperties : nullptr;
    // The node keeps this pointer in propertyBlock, so a reference is taken on its behalf. Nothing
    // in this method releases it.
    if (sheet)
        sheet->AddRef();
    const int32_t layer = GetLayer();
    const RendererData& data = GetRendererData();
    const uint32_t lodFade = context.lodFade;

    WriteRenderNodeTransform(GetTransformInfo(), node);
    // The cast limits the assignment to the RendererData part; mesh, streams and sprite values are
    // set on the lines that follow.
    static_cast<RendererData&>(node.rendererData) = data;
    node.rendererData.mesh = geometry.mesh;
    node.rendererData.additionalStreams = geometry.additionalStreams;
    for (float& channel : node.rendererData.spriteColor)
        channel = 1.0f;
    node.rendererData.spriteFlip[0] = 0;
    node.rendererData.spriteFlip[1] = 0;
    node.nodeKind = kRenderNodeKindRenderer;
    node.layer = layer;
    node.materialCount = singleEntry ? 1 : 0;
    node.meshValue = geometry.meshValue;
    // The context packs two values into one word: the low 16 bits are the fade and the next 8 its
    // mode. 0x00020080 gives fade 0x0080 and mode 2; the top 8 bits are dropped.
    node.lodFade = static_cast<uint16_t>(lodFade & 0xffffu);
    node.lodFadeMode = static_cast<uint8_t>((lodFade >> 16) & 0xffu);
    node.lodMask = geometry.lodMask;
    node.sortDistanceBias = 0;
    node.subsetCount = 0;
    node.geometry = geometry.mesh;
    node.geometryInfo = 0;
    node.geometrySubMeshCount = geometry.geometrySubMeshCount;
    node.lightProbeProxyVolumeIndex = -1;
    node.lightProbeProxyVolumeSecond = 0;
    node.canvasSubOrder = 0;
    node.reflectionProbeAnchorIndex = -1;
    node.reflectionProbeAnchorSecond = -1;
    node.probeAnchorBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    node.lightProbeCoordinates = LightProbeCoordinates();
    node.materials = singleEntry;
    node.customData = geometry.customData;
    node.drawCallback = geometry.drawCallback;
    node.extraCallback = nullptr;
    node.batchDrawCallback = geometry.batchDrawCallback;
    node.cleanupCallback = geometry.cleanupCallback;
    node.nodeFlags = geometry.nodeFlags;
    node.nodeValue = 0;
    node.instanceID = GetInstanceID();
    node.baseRenderer = this;
    node.meshKey = 0;
    node.staticBatchPieceCount = 0;
    node.renderingLayerMask = data.renderingLayerMask;
    node.propertyBlock = sheet;
    node.perSubMeshBlocks = false;
    node.firstSubMeshBlock = 0;
    node.subMeshBlocks = nullptr;
    node.subMeshBlockCount = 0;
    node.rendererInstanceID = 0;
    node.drawCallbackIdentity = 0;

    // This and the two calls below must stay after the plain writes, which would otherwise
    // overwrite their results with the defaults.
    if (!rendererWideSheet)
        FillPerMaterialCustomProperties(allocator, node);
    if (!singleSlot)
        FillRenderNodeMaterialEntries(*this, allocator, node, [&run](int32_t instanceID) { return run.Acquire(instanceID); });
    // Without lighting the node keeps the values written above, such as -1 for the probe indices.
    if (withLighting)
        FillNodeLighting(node, context);
}
