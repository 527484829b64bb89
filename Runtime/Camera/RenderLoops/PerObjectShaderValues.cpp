/*
 * Supplies the shader values that change from object to object: SH, LOD fade, reflection probes,
 * proxy volumes and the mirror sign. The setter classes put defaults into the built-in block when
 * they are built and later flush the batch before a value it depends on changes; SH and fade skip
 * the flush when the value is the same or is collected per instance. The light-probe functions
 * work on a snapshot captured beforehand: a node is first turned into a sample, either one probe
 * or a weighted tetrahedron, and SH or occlusion is then blended from that sample. The snapshot
 * only points to the probe arrays, so they have to outlive it.
 */
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
constexpr int32_t kPerObjectKeywordLightProbeSH = 16;
constexpr int32_t kPerObjectKeywordCrossFade = 24;
constexpr int kPerObjectSHVectors = SphericalHarmonicsL2::kShaderVectorCount;

// A slot outside the table is ignored, so an index that was never assigned does no harm to its
// neighbours.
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

// Compares bits, not numbers. Zero and negative zero count as different, which costs only an extra
// flush, while a NaN equals itself and does not force a flush on every draw.
bool SameVectors(const Vector4f* a, const Vector4f* b, int count)
{
    return std::memcmp(a, b, sizeof(Vector4f) * size_t(count)) == 0;
}

// Resolves a sample into probe indices and weights and returns how many are filled in; 0 means
// that the sample names nothing in this snapshot. Entries past the returned count are left unset.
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
    if (!snapshot.probeData || sample.index < 0 || uint32_t(sample.index) >= snapshot.probeData->GetTetrahedronCount())
        return 0;
    const Tetrahedron& t = snapshot.probeData->m_Tetrahedralization.m_Tetrahedra[sample.index];
    // A negative fourth index marks a cell with only three probes: indices 5, 9, 12 and -1 give a
    // count of 3, and the fourth weight is not used.
    const int32_t count = t.indices[3] < 0 ? 3 : 4;
    for (int32_t i = 0; i < count; ++i)
    {
        probes[i] = t.indices[i];
        weights[i] = sample.weights[i];
    }
    return count;
}
} // namespace

// Collects raw pointers into the probes object and copies no coefficients. Null probes leave every
// pointer null and the count 0.
void FillLightingSnapshotProbes(LightingSnapshotSource& source, const LightProbes* probes)
{
    source.probeData = probes ? &probes->GetData() : nullptr;
    source.bakedProbes = probes ? probes->GetBakedCoefficients().data() : nullptr;
    source.occlusion = probes && !probes->GetBakedLightOcclusion().empty() ? probes->GetBakedLightOcclusion().data() : nullptr;
    const LightProbes::Coefficients* realtime = probes ? probes->GetRealtimeCoefficients() : nullptr;
    // Realtime coefficients are read by probe index, so a set whose size differs from the probe
    // count is left out altogether.
    source.realtimeProbes = realtime && realtime->size() == probes->GetProbeCount() ? realtime->data() : nullptr;
    source.secondCount = probes ? probes->GetTetrahedronCount() : 0;
}

void CaptureLightingSnapshot(LightingSnapshot& snapshot, const LightingSnapshotSource& source)
{
    snapshot.ambientProbe = source.ambientProbe;
    // The ambient probe is converted once here, so nodes lit by ambient SH only copy the finished
    // vectors.
    snapshot.ambientProbe.GetShaderConstants(snapshot.ambientSH);
    snapshot.realtimeProbeScale = source.realtimeProbeScale;
    const LightProbeData* data = source.probeData;
    // Probes count only when there are both tetrahedra and probes. Otherwise all pointers are null
    // and the count is 0, and the functions below take their fallback paths from that.
    const bool hasProbes = data && data->GetTetrahedronCount() > 0 && data->GetProbeCount() > 0;
    snapshot.probeData = hasProbes ? data : nullptr;
    snapshot.probeCount = hasProbes ? data->GetProbeCount() : 0;
    snapshot.bakedProbes = hasProbes ? source.bakedProbes : nullptr;
    snapshot.occlusion = hasProbes ? source.occlusion : nullptr;
    snapshot.realtimeProbes = hasProbes ? source.realtimeProbes : nullptr;
    snapshot.flags = 0;
    if (hasProbes)
        snapshot.flags |= LightingSnapshot::kHasProbes | (source.secondCount != 0 ? LightingSnapshot::kHasProbeSets : 0u);
}

// Writes to the device's block without flushing a batch; w is -1 for a mirrored transform and 1
// otherwise.
void SetWorldTransformParamsW(GfxDevice& device, bool oddNegativeScale)
{
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    builtins.vectors[GetBuiltinValueIndices().worldTransformParams].w = oddNegativeScale ? -1.0f : 1.0f;
    builtins.dirty = true;
}

// Block and keyword start in the state for no SH. The sheet is not written, which is why SetSH
// needs m_HasLast to tell that no comparison is possible yet.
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

// Sets the keyword on every call, but writes the vectors only when they differ from the last ones
// written or are collected per instance.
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
    // The pending draws were collected under the old SH, so they have to go out before the block
    // changes.
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    // Makes room for all the vectors at once, so the sheet does not grow step by step in the loop.
    m_Batch.GetInstanceProperties().Reserve(size_t(m_Batch.GetInstanceProperties().GetPropertyCount()) + kPerObjectSHVectors);
    for (int i = 0; i < kPerObjectSHVectors; ++i)
        WriteBatchVector(m_Batch, first + i, sh[i]);
}

// Returns the fade in x and the same fade cut to its top four bits, 16 steps, in y. A fade of
// 0x8FFF gives about 0.5625 and 0.5; mode 3 negates both, which tells the fading-out side from the
// fading-in side by sign alone.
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

// Clears x, y and z and leaves w as it was. No value is remembered yet, so the first Set outside
// per-instance collection writes in any case.
LODFadeSetter::LODFadeSetter(BatchRenderer& batch) : m_Batch(batch)
{
    GfxBuiltinParams& builtins = batch.GetBuiltins();
    Vector4f& value = builtins.vectors[GetBuiltinValueIndices().lodFade];
    value.x = value.y = value.z = 0.0f;
    builtins.dirty = true;
}

// Flushes only for a visible change, so that objects with nearly equal fades share a batch; the
// batch then keeps the exact fade of its first object.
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
    // The step depends on the mode. In modes 2 and 3, 0x8100 and 0x8F00 are the same and 0x9000 is
    // new; in mode 1, 0x8100 and 0x8108 are the same and 0x8110 is new. In other modes only a
    // change of mode counts.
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

// For draws that do not go through a batch: no comparison and no flush, and a LODFadeSetter in use
// does not learn of the new value.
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

// Starts from an empty blend, written without a flush.
ReflectionProbeSetter::ReflectionProbeSetter(BatchRenderer& batch) : m_Batch(batch)
{
    Write(ReflectionProbeBlendInfo());
}

// Flushes on every call without comparing, so it pays to call it only when the probes really
// change.
void ReflectionProbeSetter::Set(const ReflectionProbeBlendInfo& block)
{
    m_Batch.FlushPending(kBatchFlushReflectionProbes);
    Write(block);
}

// Each probe takes four vectors in a row: HDR decode, box maximum, box minimum and position. The
// second probe therefore starts four after the first. The blend factor sits in w of the first
// probe's minimum; the second probe has 1 there.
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
        // The texture goes to the block's slot and to the batch's sheet, like the vectors, so both
        // describe the same probe.
        SetTextureSlot(m_Batch.GetBuiltins(), textureSlots[probe], entry.textureID, kTexDimCube);
        m_Batch.GetInstanceProperties().SetTexture(BuiltinTexturePropertyID(textureSlots[probe]), entry.textureID, kTexDimCube);
    }
}

// Starts with the default record and the volume disabled, so shaders that read these values find
// defined ones.
ProbeVolumeSetter::ProbeVolumeSetter(BatchRenderer& batch) : m_Batch(batch)
{
    LightProbeProxyVolumeRecord record;
    SetDefaultLightProbeProxyVolumeRecord(record);
    Write(record, 0, false);
}

// There is no comparison here: each call ends the current batch, even for the same record.
void ProbeVolumeSetter::Set(const LightProbeProxyVolumeRecord& record, int32_t giMode, bool enabled)
{
    m_Batch.FlushPending(kBatchFlushBuiltinChanged);
    Write(record, giMode, enabled);
}

void ProbeVolumeSetter::Write(const LightProbeProxyVolumeRecord& record, int32_t giMode, bool enabled)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    // Half the box size. The scale below is therefore 0.5 over it, which is one over the full
    // size: a box 8 wide has an extent of 4 and a scale of 0.125, which takes positions measured
    // from the minimum to the range 0 to 1.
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
    // GI mode 3 reads the realtime texture alone; all other modes use the combined one.
    const int32_t texture = record.textures[giMode == 3 ? 1 : 0];
    SetTextureSlot(builtins, indices.probeVolumeSHTexture, texture, kTexDim3D);
    m_Batch.GetInstanceProperties().SetTexture(BuiltinTexturePropertyID(indices.probeVolumeSHTexture), texture, kTexDim3D);
}

// The output is reset first, so without probes the caller gets a default sample and false, not
// what was there before.
bool InterpolateLightProbes(const LightingSnapshot& snapshot, const Vector3f& position, int32_t hint, LightProbeSample& out)
{
    out = LightProbeSample();
    if (!snapshot.probeData)
        return false;
    LightProbeCoordinates coordinates;
    FindTetrahedron(*snapshot.probeData, position, hint, coordinates);
    std::copy(coordinates.weights, coordinates.weights + 4, out.weights);
    out.index = hint;
    out.interpolated = true;
    return true;
}

// Here the index names a probe directly, not a tetrahedron; the interpolated flag is what tells
// readers which of the two is meant.
void MakeExplicitProbeSample(int32_t probeIndex, LightProbeSample& out)
{
    out = LightProbeSample();
    out.index = probeIndex;
    out.interpolated = false;
}

// Tries three sources in order: an explicit probe index, the coordinates prepared on the node, and
// a search from the centre of its bounds. Without probes the search leaves a default sample, which
// needs no check here because the readers of samples handle it.
LightProbeSample GetNodeLightProbeSample(const LightingSnapshot& snapshot, const RenderNode& node)
{
    LightProbeSample sample;
    const LightProbeCoordinates& prepared = node.lightProbeCoordinates;
    if (node.rendererData.GetLightProbeUsage() == kLightProbeUsageCustomIndex)
    {
        // For a custom index the tetrahedron field holds the number of a probe.
        MakeExplicitProbeSample(prepared.tetrahedronIndex, sample);
        return sample;
    }
    if (prepared.isValid && prepared.tetrahedronIndex >= 0)
    {
        std::copy(prepared.weights, prepared.weights + 4, sample.weights);
        sample.index = prepared.tetrahedronIndex;
        sample.interpolated = true;
        return sample;
    }
    InterpolateLightProbes(snapshot, node.worldAABB.m_Center, prepared.tetrahedronIndex, sample);
    return sample;
}

// Mode 2 takes baked SH, 3 realtime and 4 the sum of both, with the realtime part scaled. Any
// other mode, a bad index or a missing array adds nothing, so the result is then zero.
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
    // An explicit index outside the snapshot ends as zero SH, since GetProbeSH makes the same
    // range check.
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

// Blends the occlusion of one light over the sample's probes; 1 means unoccluded and is the answer
// whenever data is missing.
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
        // A probe that does not list the light counts as unoccluded. With weights 0.25 and 0.75,
        // where only the first lists it with 0.4, the total is 0.1 + 0.75 = 0.85.
        float value = 1.0f;
        if (probes[i] >= 0 && uint32_t(probes[i]) < snapshot.probeCount)
        {
            const LightProbeOcclusion& occlusion = snapshot.occlusion[probes[i]];
            for (int slot = 0; slot < 4; ++slot)
                if (occlusion.m_ProbeOcclusionLightIndex[slot] == lightProbeIndex)
                {
                    value = occlusion.m_Occlusion[slot];
                    break;
                }
        }
        total += weights[i] * value;
    }
    return total;
}

// Unlike GetProbeOcclusionForLight, this sums by shadow-mask channel, whichever light the slot
// belongs to. Weights 0.25 and 0.75 with values 0.4 and 0.8 in channel 0 give 0.7 there.
Vector4f GetProbeOcclusion(const LightingSnapshot& snapshot, const LightProbeSample& sample)
{
    float channels[4] = {0, 0, 0, 0};
    bool touched[4] = {false, false, false, false};
    int32_t probes[4];
    float weights[4];
    // Without occlusion data the count is 0 and the probe arrays stay unread, so every channel
    // ends as 1.
    const int32_t count = snapshot.occlusion ? SampleProbeCount(snapshot, sample, probes, weights) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (probes[i] < 0 || uint32_t(probes[i]) >= snapshot.probeCount)
            continue;
        const LightProbeOcclusion& occlusion = snapshot.occlusion[probes[i]];
        for (int slot = 0; slot < 4; ++slot)
        {
            const int32_t channel = occlusion.m_OcclusionMaskChannel[slot];
            // A slot without a valid channel is unused and must not index the arrays.
            if (channel < 0 || channel > 3)
                continue;
            channels[channel] += weights[i] * occlusion.m_Occlusion[slot];
            touched[channel] = true;
        }
    }
    // A sum of 0 can be real full occlusion, so a separate flag shows which channels no probe
    // wrote; those become unoccluded.
    for (int c = 0; c < 4; ++c)
        if (!touched[c])
            channels[c] = 1.0f;
    return Vector4f(channels[0], channels[1], channels[2], channels[3]);
}
