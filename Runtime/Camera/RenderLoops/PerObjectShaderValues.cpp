#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include <cmath>
#include <cstring>
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
constexpr int32_t kPerObjectKeywordLightProbeSH = 16;
constexpr int32_t kPerObjectKeywordCrossFade = 24;
constexpr int kPerObjectSHVectors = SphericalHarmonicsL2::kShaderVectorCount;

void SetTextureSlot(GfxBuiltinParams& builtins, int32_t slot, int32_t textureID, int32_t dimension)
{
    if (slot < 0 || slot >= kBuiltinTextureSlotCount)
        return;
    builtins.textureSlots[slot][0] = textureID;
    builtins.textureSlots[slot][1] = dimension;
    builtins.dirty = true;
}

// Writes a built-in vector into the block and the batch's per-batch sheet.
void WriteBatchVector(BatchRenderer& batch, int32_t index, const Vector4f& value)
{
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    builtins.vectors[index] = value;
    builtins.dirty = true;
    batch.GetInstanceProperties().SetVector(BuiltinVectorPropertyID(index), value);
}

bool SameVectors(const Vector4f* a, const Vector4f* b, int count)
{
    return std::memcmp(a, b, sizeof(Vector4f) * size_t(count)) == 0;
}

// Barycentric weights of p in the tetrahedron; false when degenerate.
bool TetrahedronWeights(const Vector3f* v, const Vector3f& p, float out[4])
{
    const Vector3f a = v[0] - v[3], b = v[1] - v[3], c = v[2] - v[3], d = p - v[3];
    const float det = Dot(a, Cross(b, c));
    if (std::fabs(det) < 1e-12f)
        return false;
    out[0] = Dot(d, Cross(b, c)) / det;
    out[1] = Dot(a, Cross(d, c)) / det;
    out[2] = Dot(a, Cross(b, d)) / det;
    out[3] = 1.0f - out[0] - out[1] - out[2];
    return true;
}

// Barycentric weights of p projected onto the triangle; false when degenerate.
bool TriangleWeights(const Vector3f* v, const Vector3f& p, float out[4])
{
    const Vector3f e0 = v[1] - v[0], e1 = v[2] - v[0], d = p - v[0];
    const float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1), d20 = Dot(d, e0), d21 = Dot(d, e1);
    const float det = d00 * d11 - d01 * d01;
    if (std::fabs(det) < 1e-12f)
        return false;
    out[1] = (d11 * d20 - d01 * d21) / det;
    out[2] = (d00 * d21 - d01 * d20) / det;
    out[0] = 1.0f - out[1] - out[2];
    out[3] = 0.0f;
    return true;
}

bool CellWeights(const LightingSnapshot& snapshot, uint32_t cell, const Vector3f& position, float weights[4])
{
    const LightProbeTetrahedron& t = snapshot.tetrahedra[cell];
    const int count = t.indices[3] < 0 ? 3 : 4;
    Vector3f corners[4];
    for (int i = 0; i < count; ++i)
    {
        if (t.indices[i] < 0 || uint32_t(t.indices[i]) >= snapshot.probeCount)
            return false;
        corners[i] = snapshot.probePositions[t.indices[i]];
    }
    return count == 4 ? TetrahedronWeights(corners, position, weights) : TriangleWeights(corners, position, weights);
}

float SmallestWeight(const float weights[4], int count)
{
    float smallest = weights[0];
    for (int i = 1; i < count; ++i)
        smallest = weights[i] < smallest ? weights[i] : smallest;
    return smallest;
}

int32_t SampleProbeCount(const LightingSnapshot& snapshot, const LightProbeSample& sample, int32_t probes[4], float weights[4])
{
    if (!sample.interpolated)
    {
        if (sample.index < 0 || uint32_t(sample.index) >= snapshot.probeCount)
            return 0;
        probes[0] = sample.index;
        weights[0] = 1.0f;
        return 1;
    }
    if (!snapshot.tetrahedra || sample.index < 0 || uint32_t(sample.index) >= snapshot.tetrahedronCount)
        return 0;
    const LightProbeTetrahedron& t = snapshot.tetrahedra[sample.index];
    const int32_t count = t.indices[3] < 0 ? 3 : 4;
    for (int32_t i = 0; i < count; ++i)
    {
        probes[i] = t.indices[i];
        weights[i] = sample.weights[i];
    }
    return count;
}
} // namespace

void CaptureLightingSnapshot(LightingSnapshot& snapshot, const LightingSnapshotSource& source)
{
    snapshot.ambientProbe = source.ambientProbe;
    snapshot.ambientProbe.GetShaderConstants(snapshot.ambientSH);
    snapshot.realtimeProbeScale = source.realtimeProbeScale;
    const bool hasProbes = source.tetrahedra && source.tetrahedronCount > 0 && source.probeCount > 0;
    snapshot.tetrahedra = hasProbes ? source.tetrahedra : nullptr;
    snapshot.tetrahedronCount = hasProbes ? source.tetrahedronCount : 0;
    snapshot.probeCount = hasProbes ? source.probeCount : 0;
    snapshot.probePositions = hasProbes ? source.probePositions : nullptr;
    snapshot.bakedProbes = hasProbes ? source.bakedProbes : nullptr;
    snapshot.occlusion = hasProbes ? source.occlusion : nullptr;
    snapshot.realtimeProbes = hasProbes ? source.realtimeProbes : nullptr;
    snapshot.flags = 0;
    if (hasProbes)
        snapshot.flags |= LightingSnapshot::kHasProbes | (source.secondCount != 0 ? LightingSnapshot::kHasProbeSets : 0u);
}

void SetWorldTransformParamsW(GfxDevice& device, bool oddNegativeScale)
{
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    builtins.vectors[GetBuiltinValueIndices().worldTransformParams].w = oddNegativeScale ? -1.0f : 1.0f;
    builtins.dirty = true;
}

SHSetter::SHSetter(BatchRenderer& batch, ShaderPassContext& shaderState) : m_Batch(batch), m_ShaderState(shaderState)
{
    Vector4f zero[kPerObjectSHVectors];
    GetDefaultSHShaderConstants(zero);
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    const int32_t first = GetBuiltinValueIndices().firstSH;
    for (int i = 0; i < kPerObjectSHVectors; ++i)
        builtins.vectors[first + i] = zero[i];
    builtins.dirty = true;
    m_ShaderState.keywords.Disable(kPerObjectKeywordLightProbeSH);
}

void SHSetter::SetSH(const Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount], bool usesSH)
{
    if (usesSH)
        m_ShaderState.keywords.Enable(kPerObjectKeywordLightProbeSH);
    else
        m_ShaderState.keywords.Disable(kPerObjectKeywordLightProbeSH);
    const int32_t first = GetBuiltinValueIndices().firstSH;
    GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
    if (m_Batch.GetPerInstanceBuiltins() & kBatchPerInstanceSH)
    {
        // Collected per instance: the next Add copies them after its record.
        std::memcpy(&builtins.vectors[first], sh, sizeof(Vector4f) * kPerObjectSHVectors);
        builtins.dirty = true;
        return;
    }
    if (m_HasLast && SameVectors(m_Last, sh, kPerObjectSHVectors))
        return;
    std::memcpy(m_Last, sh, sizeof(m_Last));
    m_HasLast = true;
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    m_Batch.GetInstanceProperties().Reserve(size_t(m_Batch.GetInstanceProperties().GetPropertyCount()) + kPerObjectSHVectors);
    for (int i = 0; i < kPerObjectSHVectors; ++i)
        WriteBatchVector(m_Batch, first + i, sh[i]);
}

Vector4f ComputeLODFadeValue(uint16_t fade, uint8_t mode)
{
    // value * 65537 * 2^-32 is value / 65535 to float precision.
    const float scale = 65537.0f / 4294967296.0f;
    float f = float(fade) * scale;
    float q = float(fade & 0xF000u) * scale;
    if (mode == 3)
    {
        f = -f;
        q = -q;
    }
    return Vector4f(f, q, 0.0f, 0.0f);
}

LODFadeSetter::LODFadeSetter(BatchRenderer& batch) : m_Batch(batch)
{
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    Vector4f& value = builtins.vectors[GetBuiltinValueIndices().lodFade];
    value.x = value.y = value.z = 0.0f;
    builtins.dirty = true;
}

void LODFadeSetter::Set(uint16_t fade, uint8_t mode)
{
    const int32_t index = GetBuiltinValueIndices().lodFade;
    const Vector4f value = ComputeLODFadeValue(fade, mode);
    if (m_Batch.GetPerInstanceBuiltins() & kBatchPerInstanceLODFade)
    {
        // Each instance's fade comes from its own node: no flush.
        m_Fade = fade;
        m_Mode = mode;
        m_Batch.GetBuiltins().vectors[index] = value;
        m_Batch.GetBuiltins().dirty = true;
        return;
    }
    bool changed = !m_HasValue || mode != m_Mode;
    if (!changed && (mode == 2 || mode == 3))
        changed = (fade & 0xF000u) != (m_Fade & 0xF000u);
    else if (!changed && mode == 1)
        changed = (fade & 0xFFF0u) != (m_Fade & 0xFFF0u);
    if (!changed)
        return;
    m_Fade = fade;
    m_Mode = mode;
    m_HasValue = true;
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    WriteBatchVector(m_Batch, index, value);
}

void SetLODFadeDirect(GfxDevice& device, ShaderPassContext& shaderState, uint16_t fade, uint8_t mode)
{
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    builtins.vectors[GetBuiltinValueIndices().lodFade] = ComputeLODFadeValue(fade, mode);
    builtins.dirty = true;
    SetCrossFadeBit(shaderState, mode == 2 || mode == 3);
}

void SetCrossFadeBit(ShaderPassContext& shaderState, bool on)
{
    if (on)
        shaderState.keywords.Enable(kPerObjectKeywordCrossFade);
    else
        shaderState.keywords.Disable(kPerObjectKeywordCrossFade);
}

ReflectionProbeSetter::ReflectionProbeSetter(BatchRenderer& batch) : m_Batch(batch)
{
    Write(ReflectionProbeBlendInfo());
}

void ReflectionProbeSetter::Set(const ReflectionProbeBlendInfo& block)
{
    m_Batch.FlushPending(kBatchFlushReflectionProbes);
    Write(block);
}

void ReflectionProbeSetter::Write(const ReflectionProbeBlendInfo& block)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    const int32_t textureSlots[2] = {indices.specCube0Texture, indices.specCube1Texture};
    for (int probe = 0; probe < 2; ++probe)
    {
        const ReflectionProbeBlendEntry& entry = block.entries[probe];
        const int32_t first = indices.firstSpecCube + probe * 4;
        WriteBatchVector(m_Batch, first, entry.hdrDecode);
        WriteBatchVector(m_Batch, first + 1, Vector4f(entry.center + entry.extents, 1.0f));
        WriteBatchVector(m_Batch, first + 2, Vector4f(entry.center - entry.extents, probe == 0 ? block.blendFactor : 1.0f));
        WriteBatchVector(m_Batch, first + 3, Vector4f(entry.position, entry.boxProjection));
        SetTextureSlot(m_Batch.GetBuiltins(), textureSlots[probe], entry.textureID, kTexDimCube);
        m_Batch.GetInstanceProperties().SetTexture(BuiltinTexturePropertyID(textureSlots[probe]), entry.textureID, kTexDimCube);
    }
}

ProbeVolumeSetter::ProbeVolumeSetter(BatchRenderer& batch) : m_Batch(batch)
{
    LightProbeProxyVolumeRecord record;
    SetDefaultLightProbeProxyVolumeRecord(record);
    Write(record, 0, false);
}

void ProbeVolumeSetter::Set(const LightProbeProxyVolumeRecord& record, int32_t giMode, bool enabled)
{
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    Write(record, giMode, enabled);
}

void ProbeVolumeSetter::Write(const LightProbeProxyVolumeRecord& record, int32_t giMode, bool enabled)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    const Vector3f extents = (record.boundsMax - record.boundsMin) * 0.5f;
    Vector4f sizeInverse(1.0f, 1.0f, 1.0f, 0.0f);
    // A flat box (or the default's inverted one) would divide by zero: such volumes keep the neutral scale.
    if (enabled && SqrMagnitude(extents) > 9.9999994e-11f && extents.x > 0.0f && extents.y > 0.0f && extents.z > 0.0f)
        sizeInverse = Vector4f(0.5f / extents.x, 0.5f / extents.y, 0.5f / extents.z, 0.0f);
    // The box minimum (centre - extents) straight from the bounds: the default's infinite box has no centre.
    WriteBatchVector(m_Batch, indices.firstProbeVolume, Vector4f(record.boundsMin, 0.0f));
    WriteBatchVector(m_Batch, indices.firstProbeVolume + 1, sizeInverse);
    WriteBatchVector(m_Batch, indices.firstProbeVolume + 2,
                     Vector4f(enabled ? 1.0f : 0.0f, record.perPixel ? 1.0f : 0.0f, record.texelValue, 0.0f));
    GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
    builtins.matrices[indices.probeVolumeWorldToObject] = record.worldToObject;
    m_Batch.GetInstanceProperties().SetMatrix(BuiltinMatrixPropertyID(indices.probeVolumeWorldToObject), record.worldToObject);
    const int32_t texture = record.textures[giMode == 3 ? 1 : 0];
    SetTextureSlot(builtins, indices.probeVolumeSHTexture, texture, kTexDim3D);
    m_Batch.GetInstanceProperties().SetTexture(BuiltinTexturePropertyID(indices.probeVolumeSHTexture), texture, kTexDim3D);
}

bool InterpolateLightProbes(const LightingSnapshot& snapshot, const Vector3f& position, int32_t hint, LightProbeSample& out)
{
    out = LightProbeSample();
    if (!snapshot.tetrahedra || snapshot.tetrahedronCount == 0 || !snapshot.probePositions)
        return false;
    // The hint cell first; otherwise the cell the position lies in, or failing that the nearest by its weights.
    int32_t best = -1;
    float bestSmallest = -INFINITY;
    float bestWeights[4] = {};
    const uint32_t count = snapshot.tetrahedronCount;
    for (uint32_t step = 0; step <= count; ++step)
    {
        uint32_t cell = 0;
        if (step == 0)
        {
            if (hint < 0 || uint32_t(hint) >= count)
                continue;
            cell = uint32_t(hint);
        }
        else
            cell = step - 1;
        float weights[4];
        if (!CellWeights(snapshot, cell, position, weights))
            continue;
        const float smallest = SmallestWeight(weights, snapshot.tetrahedra[cell].indices[3] < 0 ? 3 : 4);
        if (smallest > bestSmallest)
        {
            bestSmallest = smallest;
            best = int32_t(cell);
            std::memcpy(bestWeights, weights, sizeof(weights));
        }
        if (smallest >= -1e-5f)
            break;
    }
    if (best < 0)
        return false;
    float total = 0.0f;
    for (float& w : bestWeights)
    {
        w = w < 0.0f ? 0.0f : w;
        total += w;
    }
    for (int i = 0; i < 4; ++i)
        out.weights[i] = total > 0.0f ? bestWeights[i] / total : 0.0f;
    out.index = best;
    out.interpolated = true;
    return true;
}

void MakeExplicitProbeSample(int32_t probeIndex, LightProbeSample& out)
{
    out = LightProbeSample();
    out.index = probeIndex;
    out.interpolated = false;
}

void GetProbeSH(const LightingSnapshot& snapshot, int32_t probe, int32_t giMode, SphericalHarmonicsL2& out)
{
    out.SetZero();
    const bool valid = probe >= 0 && uint32_t(probe) < snapshot.probeCount;
    if ((giMode == 2 || giMode == 4) && valid && snapshot.bakedProbes)
        out = snapshot.bakedProbes[probe];
    if ((giMode == 3 || giMode == 4) && valid && snapshot.realtimeProbes)
        out.AddWeighted(snapshot.realtimeProbes[probe], snapshot.realtimeProbeScale);
}

void GetSHForSample(const LightingSnapshot& snapshot, const LightProbeSample& sample, int32_t giMode, SphericalHarmonicsL2& out)
{
    out.SetZero();
    int32_t probes[4];
    float weights[4];
    const int32_t count = SampleProbeCount(snapshot, sample, probes, weights);
    if (!sample.interpolated && count == 0)
    {
        GetProbeSH(snapshot, sample.index, giMode, out);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        SphericalHarmonicsL2 probe;
        GetProbeSH(snapshot, probes[i], giMode, probe);
        out.AddWeighted(probe, weights[i]);
    }
}

float GetProbeOcclusionForLight(const LightingSnapshot& snapshot, const LightProbeSample& sample, int32_t lightProbeIndex)
{
    if (lightProbeIndex < 0 || !snapshot.occlusion)
        return 1.0f;
    int32_t probes[4];
    float weights[4];
    const int32_t count = SampleProbeCount(snapshot, sample, probes, weights);
    if (count == 0)
        return 1.0f;
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        float value = 1.0f;
        if (probes[i] >= 0 && uint32_t(probes[i]) < snapshot.probeCount)
        {
            const LightProbeOcclusion& occlusion = snapshot.occlusion[probes[i]];
            for (int slot = 0; slot < 4; ++slot)
                if (occlusion.lightIndices[slot] == lightProbeIndex)
                {
                    value = occlusion.occlusion[slot];
                    break;
                }
        }
        total += weights[i] * value;
    }
    return total;
}

Vector4f GetProbeOcclusion(const LightingSnapshot& snapshot, const LightProbeSample& sample)
{
    float channels[4] = {0, 0, 0, 0};
    bool touched[4] = {false, false, false, false};
    int32_t probes[4];
    float weights[4];
    const int32_t count = snapshot.occlusion ? SampleProbeCount(snapshot, sample, probes, weights) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (probes[i] < 0 || uint32_t(probes[i]) >= snapshot.probeCount)
            continue;
        const LightProbeOcclusion& occlusion = snapshot.occlusion[probes[i]];
        for (int slot = 0; slot < 4; ++slot)
        {
            const int32_t channel = occlusion.channels[slot];
            if (channel < 0 || channel > 3)
                continue;
            channels[channel] += weights[i] * occlusion.occlusion[slot];
            touched[channel] = true;
        }
    }
    for (int c = 0; c < 4; ++c)
        if (!touched[c])
            channels[c] = 1.0f;
    return Vector4f(channels[0], channels[1], channels[2], channels[3]);
}
