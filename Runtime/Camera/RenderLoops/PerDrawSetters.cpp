/*
 * Keeps lighting values that vary from object to object in step with a batch of draws, and works
 * out some of those values from the lighting snapshot. A setter is called before its object is
 * drawn: it compares the new value with the one in force and, if they differ, flushes the pending
 * draws, which still need the old value, and then writes the new one to the built-in block and the
 * batch's sheet. When the batch collects a value per instance, only the block is written and
 * nothing is flushed. The remaining functions choose probe occlusion, SH and proxy-volume records
 * by probe mode or index, with neutral defaults where no data exists.
 */
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include <limits>
#include <cmath>
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/LightUtilities.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

namespace
{
// 0xFFFF no lightmap, 0xFFFE lightmapped but not baked yet.
constexpr uint16_t kPerDrawFirstInvalidLightmap = 0xFFFE;
constexpr float kPerDrawOcclusionEpsilon = 9.9999994e-11f;

// One valid index of the two is enough. A node with indices 0xFFFF and 3 qualifies, one with
// 0xFFFF and 0xFFFE does not.
bool UsesOwnLightmapScaleOffset(const RenderNode& node)
{
    const RendererData& data = node.rendererData;
    const bool lightmapped = data.lightmapIndex < kPerDrawFirstInvalidLightmap || data.dynamicLightmapIndex < kPerDrawFirstInvalidLightmap;
    // A static batch's vertices already carry their lightmap coordinates.
    return lightmapped && data.staticBatchSubMeshCount == 0;
}

// Does not flush by itself: callers flush first, or the pending draws would pick up the new value.
void WritePerDrawVector(BatchRenderer& batch, int32_t index, const Vector4f& value)
{
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    builtins.vectors[index] = value;
    builtins.dirty = true;
    batch.GetInstanceProperties().SetVector(BuiltinVectorPropertyID(index), value);
}

float PerDrawSqrDistance(const Vector4f& a, const Vector4f& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z, w = a.w - b.w;
    return x * x + y * y + z * z + w * w;
}

constexpr float kPerDrawStrengthEpsilon = 1e-6f;

// The main light's colour (colour times intensity); zero without one.
Vector4f MainLightColor(const ForwardLightsBlock& block, const ForwardLight* active)
{
    // Covers a block without a main light, a missing light array and an entry whose light is null.
    if (block.mainLight < 0 || !active || !active[block.mainLight].light)
        return Vector4f(0, 0, 0, 0);
    return active[block.mainLight].light->shaderData.color;
}

// The tolerance is absolute and holds for each channel separately, alpha included.
bool NearlyEqualColors(const Vector4f& a, const Vector4f& b)
{
    return std::fabs(a.x - b.x) <= kPerDrawStrengthEpsilon && std::fabs(a.y - b.y) <= kPerDrawStrengthEpsilon &&
           std::fabs(a.z - b.z) <= kPerDrawStrengthEpsilon && std::fabs(a.w - b.w) <= kPerDrawStrengthEpsilon;
}
} // namespace

// Scale 1 and offset 0 go straight into the block. This matches m_Identity starting as true, so a
// first node without a lightmap of its own needs no write.
LightmapScaleOffsetSetter::LightmapScaleOffsetSetter(BatchRenderer& batch) : m_Batch(batch)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    builtins.vectors[indices.lightmapST] = Vector4f(1, 1, 0, 0);
    builtins.vectors[indices.dynamicLightmapST] = Vector4f(1, 1, 0, 0);
    builtins.dirty = true;
}

// The identity flag makes a run of nodes without own lightmaps free: only the first one after a
// lightmapped node writes. For the order plain, lit, plain, plain, the second and third nodes
// reach Write and the others return early.
void LightmapScaleOffsetSetter::Set(const RenderNode& node)
{
    if (UsesOwnLightmapScaleOffset(node))
    {
        m_Identity = false;
        // Per-renderer realtime lighting records do not exist yet: every renderer shares the null key.
        Write(node.rendererData.lightmapScaleOffset, node.rendererData.dynamicLightmapScaleOffset, nullptr);
        return;
    }
    if (m_Identity)
        return;
    m_Identity = true;
    Write(Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0), nullptr);
}

void LightmapScaleOffsetSetter::Write(const Vector4f& lightmap, const Vector4f& dynamicLightmap, const void* key)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
    // Each instance carries its own scale-offset here, so the block is simply overwritten for the
    // next one and the batch stays open.
    if ((m_Batch.GetPerInstanceBuiltins() & kBatchPerInstanceLightmapST) && key == m_LastKey)
    {
        builtins.vectors[indices.lightmapST] = lightmap;
        builtins.vectors[indices.dynamicLightmapST] = dynamicLightmap;
        builtins.dirty = true;
        return;
    }
    m_LastKey = key;
    // Compared exactly and against the block itself; both vectors have to match before the flush
    // is skipped, since one changed value is enough to need a new batch.
    if (PerDrawSqrDistance(builtins.vectors[indices.lightmapST], lightmap) == 0.0f &&
        PerDrawSqrDistance(builtins.vectors[indices.dynamicLightmapST], dynamicLightmap) == 0.0f)
        return;
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    WritePerDrawVector(m_Batch, indices.lightmapST, lightmap);
    WritePerDrawVector(m_Batch, indices.dynamicLightmapST, dynamicLightmap);
}

// Turns the scale-offset into a matrix with the scale on the diagonal and the offset in the last
// column. With (0.5, 0.25, 0.1, 0.2) the coordinate (1, 1) becomes (0.6, 0.45). Nothing is flushed
// here, so draws that need the former matrix must already be out.
void SetLightmapMatrix(BatchRenderer& batch, const RenderNode& node)
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    if (UsesOwnLightmapScaleOffset(node))
    {
        const Vector4f& st = node.rendererData.lightmapScaleOffset;
        matrix.Get(0, 0) = st.x;
        matrix.Get(1, 1) = st.y;
        matrix.Get(0, 3) = st.z;
        matrix.Get(1, 3) = st.w;
    }
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    builtins.matrices[GetBuiltinValueIndices().lightmapMatrix] = matrix;
    builtins.dirty = true;
}

// The block starts with the same value as m_Last, so that the first comparison in Set is against
// what is really in force.
ProbesOcclusionSetter::ProbesOcclusionSetter(BatchRenderer& batch) : m_Batch(batch)
{
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    builtins.vectors[GetBuiltinValueIndices().probesOcclusion] = m_Last;
    builtins.dirty = true;
}

void ProbesOcclusionSetter::Set(const Vector4f& value)
{
    const int32_t index = GetBuiltinValueIndices().probesOcclusion;
    if (m_Batch.GetPerInstanceBuiltins() & kBatchPerInstanceOcclusion)
    {
        m_Batch.GetBuiltins().vectors[index] = value;
        m_Batch.GetBuiltins().dirty = true;
        return;
    }
    // The comparison is with the value last written, not the last one asked for, so many tiny
    // steps add up and are written once they pass the tolerance.
    if (PerDrawSqrDistance(value, m_Last) <= kPerDrawOcclusionEpsilon)
        return;
    m_Last = value;
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    WritePerDrawVector(m_Batch, index, value);
}

MainLightColorSetter::MainLightColorSetter(BatchRenderer& batch) : m_Batch(batch) {}

// Without per-instance SH, colour and occlusion are multiplied before the comparison. A channel of
// 2 at strength 0.5 and one of 1 at full strength both give 1, so such a change does not break the
// batch.
void MainLightColorSetter::Set(const ForwardLightsBlock& block, const ForwardLight* active)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    if (m_Batch.GetPerInstanceBuiltins() & kBatchPerInstanceSH)
    {
        m_Strength = block.mainLightOcclusion;
        // The strength takes the free w of the last SH vector. SHSetter::SetSH copies over the
        // same range, so for each instance the strength has to be set after the SH.
        m_Batch.GetBuiltins().vectors[indices.firstSH + 6].w = m_Strength;
        m_Batch.GetBuiltins().dirty = true;
        return;
    }
    // Compared as the final colour: another main light of the same strength still changes it.
    const Vector4f color = MainLightColor(block, active) * block.mainLightOcclusion;
    if (m_HasColor && NearlyEqualColors(color, m_LastColor))
        return;
    m_HasColor = true;
    m_LastColor = color;
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    WritePerDrawVector(m_Batch, indices.lightColor0, color);
}

void MainLightColorSetter::SetInstanced(const ForwardLightsBlock& block, const ForwardLight* active)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
    builtins.vectors[indices.lightColor0] = MainLightColor(block, active);
    // Puts back the strength remembered by the last Set.
    builtins.vectors[indices.firstSH + 6].w = m_Strength;
    builtins.dirty = true;
    // The block now holds the unscaled colour, so the remembered one no longer describes it; the
    // next Set without per-instance SH must write even if its colour is unchanged.
    m_HasColor = false;
}

// Custom probes without a sheet, or with a sheet that lacks the vector, fall through to the light
// probes like modes 2 to 4.
Vector4f ComputeProbesOcclusion(const RenderNode& node, int32_t probeMode, bool occlusionWanted, const ShaderPropertySheet* sheet,
                                const LightingSnapshot& snapshot)
{
    if (probeMode < 2 || !occlusionWanted)
        return Vector4f(1, 1, 1, 1);
    if (probeMode == 5 && sheet)
        if (const Vector4f* custom = sheet->FindVector(BuiltinVectorPropertyID(GetBuiltinValueIndices().probesOcclusion)))
            return *custom;
    return GetProbeOcclusion(snapshot, GetNodeLightProbeSample(snapshot, node));
}

// Only the last branch reports that no SH is used, which makes the setter switch the light-probe
// keyword off; ambient and custom values keep it on.
void SetSHForNode(SHSetter& setter, const LightingSnapshot& snapshot, const RenderNode& node, int32_t probeMode, int32_t giMode,
                  const ShaderPropertySheet* sheet)
{
    Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount];
    bool usesSH = true;
    if (probeMode >= 2 && probeMode <= 4)
    {
        SphericalHarmonicsL2 probes;
        GetSHForSample(snapshot, GetNodeLightProbeSample(snapshot, node), giMode, probes);
        probes.GetShaderConstants(sh);
    }
    else if (probeMode == 5)
        GetSHShaderConstantsFromSheet(sh, sheet);
    else if (probeMode == 1)
    {
        for (int i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
            sh[i] = snapshot.ambientSH[i];
    }
    else
    {
        GetDefaultSHShaderConstants(sh);
        usesSH = false;
    }
    setter.SetSH(sh, usesSH);
}

void GetLightProbeProxyVolumeRecord(const LightProbeProxyVolumeRenderData* records, size_t recordCount, int32_t index,
                                    LightProbeProxyVolumeRecord& out)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (!records || index < 0 || size_t(index) >= recordCount)
    {
        SetDefaultLightProbeProxyVolumeRecord(out);
        return;
    }
    const LightProbeProxyVolumeRenderData& data = records[index];
    out.textures[0] = int32_t(data.combinedTexture);
    out.textures[1] = int32_t(data.realtimeTexture);
    out.texelValue = data.texelSize;
    // Centre and half size become corners: centre (0, 1, 0) with extents (2, 1, 2) gives (-2, 0,
    // -2) and (2, 2, 2).
    out.boundsMin = data.boxCenter - data.boxExtents;
    out.boundsMax = data.boxCenter + data.boxExtents;
    out.worldToObject = data.worldToVolume;
    out.localSpace = data.localSpace ? 1 : 0;
    out.perPixel = data.perObjectSH ? 1 : 0;
}

// The minimum lies above the maximum, so no point is inside the box. Its extents come out
// negative, which makes ProbeVolumeSetter::Write keep the neutral scale.
void SetDefaultLightProbeProxyVolumeRecord(LightProbeProxyVolumeRecord& out, int32_t default3DTexture)
{
    const float infinity = std::numeric_limits<float>::infinity();
    out.textures[0] = out.textures[1] = default3DTexture;
    out.texelValue = 1.0f;
    out.boundsMin = Vector3f(infinity, infinity, infinity);
    out.boundsMax = Vector3f(-infinity, -infinity, -infinity);
    out.worldToObject = Matrix4x4f::identity;
    out.localSpace = 1;
    out.perPixel = 1;
}
