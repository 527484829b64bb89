// The stored form of renderers: 21 fields after the component's. The settings
// packed in the flags word travel as one byte each, masked to their width
// when read; the flags word's other bits are left as they are.
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

namespace
{
constexpr uint32_t kNotAnimatableHidden = kHideInEditorMask | kNotAnimatableFlag;

// The sub-mesh range of a combined static-batch mesh.
struct StaticBatchInfo
{
    // RendererData keeps these two as separate fields; the struct exists to store them as one
    // nested field.
    uint16_t firstSubMesh = 0;
    uint16_t subMeshCount = 0;

    static const char* GetTypeString() { return "StaticBatchInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh");
        transfer.Transfer(subMeshCount, "subMeshCount");
    }
};

// Moves one setting between its bits in the flags word and a byte of its own. With shift 18 and
// width 1 the mask is 0x40000; a stored byte of 3 becomes 0xC0000, is cut to 0x40000 and so reads
// as 1. An oversized value therefore cannot spill into the neighbouring settings.
template <class TransferFunction>
void TransferSettingsBits(TransferFunction& transfer, uint32_t& flags, uint32_t shift, uint32_t width, const char* name, uint32_t metaFlags)
{
    const uint32_t mask = ((1u << width) - 1u) << shift;
    uint8_t value = static_cast<uint8_t>((flags & mask) >> shift);
    transfer.Transfer(value, name, metaFlags);
    // Only a read changes the flags word; other transfers leave it exactly as it was.
    if constexpr (TransferFunction::IsReading())
        flags = (flags & ~mask) | ((static_cast<uint32_t>(value) << shift) & mask);
}
} // namespace

// The order of the calls is the order of the stored fields, and the names identify them where a
// transfer goes by name. Moving, renaming or dropping a call, an alignment included, changes the
// stored form.
template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    RendererData& data = GetRendererData();
    // A reference, so that each settings call below updates the same word and keeps what the calls
    // before it have read.
    uint32_t& flags = data.flags;
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
    TransferSettingsBits(transfer, flags, kRendererShadowModeShift, 2, "m_CastShadows", kNoFieldMetaFlags);
    TransferSettingsBits(transfer, flags, 8, 1, "m_ReceiveShadows", kTreatIntegerValueAsBoolean);
    TransferSettingsBits(transfer, flags, 18, 1, "m_DynamicOccludee", kTreatIntegerValueAsBoolean);
    TransferSettingsBits(transfer, flags, kRendererMotionVectorShift, 2, "m_MotionVectors", kNoFieldMetaFlags);
    TransferSettingsBits(transfer, flags, kRendererLightProbeUsageShift, 3, "m_LightProbeUsage", kNoFieldMetaFlags);
    TransferSettingsBits(transfer, flags, kRendererReflectionProbeUsageShift, 2, "m_ReflectionProbeUsage", kNoFieldMetaFlags);
    // Closes the run of byte-sized settings, so that the wider values after it start on an aligned
    // position.
    transfer.Align();
    transfer.Transfer(data.renderingLayerMask, "m_RenderingLayerMask");
    transfer.Transfer(data.rendererPriority, "m_RendererPriority");
    transfer.Transfer(data.lightmapIndex, "m_LightmapIndex", kNotAnimatableHidden);
    transfer.Transfer(data.dynamicLightmapIndex, "m_LightmapIndexDynamic", kNotAnimatableHidden);
    transfer.Transfer(data.lightmapScaleOffset, "m_LightmapTilingOffset", kNotAnimatableHidden);
    transfer.Transfer(data.dynamicLightmapScaleOffset, "m_LightmapTilingOffsetDynamic", kNotAnimatableHidden);
    transfer.Transfer(m_Materials, "m_Materials");
    // Filled from the renderer's data first, so a write stores the current range. A read lands in
    // this local copy and must be carried back below, or it would be lost.
    StaticBatchInfo batch{data.staticBatchFirstSubMesh, data.staticBatchSubMeshCount};
    transfer.Transfer(batch, "m_StaticBatchInfo", kHideInEditorMask);
    if constexpr (TransferFunction::IsReading())
    {
        data.staticBatchFirstSubMesh = batch.firstSubMesh;
        data.staticBatchSubMeshCount = batch.subMeshCount;
    }
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kHideInEditorMask);
    // The anchor held before a read is kept so that its registration can move to the new one.
    if constexpr (TransferFunction::IsReading())
        m_PreviousProbeAnchor = m_ProbeAnchor;
    // Must follow the copy into m_PreviousProbeAnchor: a read overwrites the anchor here, and the
    // old one could then no longer be found.
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kNotAnimatableHidden);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", kHideInEditorMask);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kHideInEditorMask);
    // Pads after the sorting fields, so whatever a derived type stores next begins aligned.
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Renderer)
