// Per-object built-in values: SH of the snapshot and of probes, LOD fade
// and when it flushes, samples without probes, proxy volumes and
// reflection probes written into the device's block and the batch sheet.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Runtime/Camera/LightProbeTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace PerObjectValuesTesting
{
// Both numbers index the keyword set in ShaderPassContext. They have to match the indices that the
// SH and LOD fade setters toggle, or the IsEnabled checks would look at unrelated keywords.
constexpr int32_t kLightProbeSHKeyword = 16;
constexpr int32_t kCrossFadeKeyword = 24;

// Empty callbacks are enough because the tests judge flush counts and stored values, not draws.
void DrawNothing(const RenderNode*, uint32_t, uint32_t, int32_t) {}
void BatchNothing(RenderNodeQueue&, const void*, const void*) {}

class PerObjectValuesTest : public GfxDeviceTest
{
protected:
    // The two nodes are identical and may batch dynamically, so when a test adds node 1 behind
    // node 0, a flush between them comes from a changed value and not from the nodes.
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i)
        {
            RenderNode node;
            node.drawCallback = &DrawNothing;
            node.batchDrawCallback = &BatchNothing;
            node.nodeFlags = kBatchNodeMayDynamicBatch;
            m_Queue.GetNodes().push_back(node);
        }
    }
    // A batch renderer with one draw pending.
    BatchRenderer& PendingBatch()
    {
        // Each call replaces the previous renderer, so a reference returned earlier dangles
        // afterwards. Loops therefore call End() on their batch before asking for the next one.
        m_Batch = std::make_unique<BatchRenderer>(&m_Stats, m_Queue, true, false, false);
        SubProgram* const none[kInstancingStageCount] = {};
        m_Batch->SetAppliedPass(0x7, none, 0, false, false, false);
        // This draw gives a changed value something to flush.
        m_Batch->Add(0, 0);
        return *m_Batch;
    }
    // Reads the device's block at the time of the call, so a check has to follow the setter whose
    // result it wants to see.
    const Vector4f& Vector(int32_t index) { return GetGfxDevice().GetBuiltinParams().vectors[index]; }

    // The renderer is given the address of the stats and the queue, so both are declared before
    // m_Batch and outlive it on destruction.
    BatchRendererStats m_Stats;
    RenderNodeQueue m_Queue;
    std::unique_ptr<BatchRenderer> m_Batch;
    const BuiltinValueIndices& m_Indices = GetBuiltinValueIndices();
};

// Gives each coefficient its own value, so a swapped channel or index shows up. With base 1 the 27
// floats run from 1 to 27.
SphericalHarmonicsL2 NumberedSH(float base)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = base + float(i);
    return sh;
}

TEST_F(PerObjectValuesTest, SnapshotSHAndTheZeroSet)
{
    LightingSnapshotSource source;
    source.ambientProbe = NumberedSH(1);
    LightingSnapshot snapshot;
    CaptureLightingSnapshot(snapshot, source);
    // Channel c's coefficient k is 1 + 9c + k.
    const Vector4f expected[7] = {
        {4, 2, 3, 1 - 7}, {13, 11, 12, 10 - 16}, {22, 20, 21, 19 - 25}, {5, 6, 21, 8}, {14, 15, 48, 17}, {23, 24, 75, 26}, {9, 18, 27, 1},
    };
    // With c0 to c8 as one channel's coefficients, vectors 0 to 2 hold (c3, c1, c2, c0 - c6),
    // vectors 3 to 5 hold (c4, c5, 3 * c6, c7), and the last collects c8 of the three channels
    // plus a 1. For channel 1, c6 is 16, which gives the 48.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(snapshot.ambientSH[i], expected[i]) << i;
    EXPECT_EQ(snapshot.flags, 0u);

    ShaderPassContext state;
    // Switched on beforehand so that the check below proves the setter's constructor turns it off.
    state.keywords.Enable(kLightProbeSHKeyword);
    BatchRenderer& batch = PendingBatch();
    SHSetter setter(batch, state);
    EXPECT_FALSE(state.keywords.IsEnabled(kLightProbeSHKeyword));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Vector(m_Indices.firstSH + i), Vector4f(0, 0, 0, 0)) << i;
    EXPECT_EQ(Vector(m_Indices.firstSH + 6), Vector4f(0, 0, 0, 1));

    setter.SetSH(snapshot.ambientSH, true);
    EXPECT_TRUE(state.keywords.IsEnabled(kLightProbeSHKeyword));
    EXPECT_EQ(m_Stats.flushes, 1u);
    EXPECT_EQ(Vector(m_Indices.firstSH + 4), expected[4]);
    EXPECT_NE(batch.GetInstanceProperties().FindVector(BuiltinVectorPropertyID(m_Indices.firstSH + 6)), nullptr);
    // With a new draw pending, a count that stays at 1 means the repeated SH was recognised as
    // equal, not that there was nothing to flush.
    batch.Add(1, 0);
    setter.SetSH(snapshot.ambientSH, true);
    EXPECT_EQ(m_Stats.flushes, 1u) << "the same SH again";
    batch.End();
}

TEST_F(PerObjectValuesTest, LODFadeValuesAndFlushes)
{
    // Which bits count depends on the mode. Modes 2 and 3 compare the top 4 bits: 0x1234 and
    // 0x1FFF both give 1, while 0x2234 gives 2. Mode 1 compares the top 12: 0x1234 and 0x1239 both
    // give 0x123, while 0x1244 gives 0x124.
    struct Case
    {
        const char* what;
        uint16_t first;
        uint16_t second;
        uint8_t mode;
        bool flushes;
    } cases[] = {
        {"mode 2, same top bits", 0x1234, 0x1FFF, 2, false},
        {"mode 3, same top bits", 0x1234, 0x1FFF, 3, false},
        {"mode 2, top bits change", 0x1234, 0x2234, 2, true},
        {"mode 1, low bits only", 0x1234, 0x1239, 1, false},
        {"mode 1, top 12 bits change", 0x1234, 0x1244, 1, true},
    };
    for (const Case& c : cases)
    {
        m_Stats = BatchRendererStats();
        BatchRenderer& batch = PendingBatch();
        LODFadeSetter setter(batch);
        EXPECT_EQ(Vector(m_Indices.lodFade).x, 0.0f);
        setter.Set(c.first, c.mode);
        // Counted after the first Set, which may itself flush the draw from PendingBatch, so only
        // what the second value causes is measured.
        const uint32_t before = m_Stats.flushes;
        batch.Add(1, 0);
        setter.Set(c.second, c.mode);
        EXPECT_EQ(m_Stats.flushes > before, c.flushes) << c.what;
        batch.End();
    }

    const Vector4f fade = ComputeLODFadeValue(0x8000, 2);
    EXPECT_FLOAT_EQ(fade.x, 32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(fade.y, 32768.0f / 65535.0f);
    // 0x8421 is 33825, and keeping its top 4 bits leaves 0x8000, or 32768. So x carries the full
    // fade and y the quantised one, and mode 3 negates both.
    const Vector4f negated = ComputeLODFadeValue(0x8421, 3);
    EXPECT_FLOAT_EQ(negated.x, -33825.0f / 65535.0f);
    EXPECT_FLOAT_EQ(negated.y, -32768.0f / 65535.0f);

    ShaderPassContext state;
    for (const uint8_t mode : {0, 1, 2, 3})
    {
        SetLODFadeDirect(GetGfxDevice(), state, 0x8421, mode);
        EXPECT_EQ(state.keywords.IsEnabled(kCrossFadeKeyword), mode >= 2) << int(mode);
        EXPECT_EQ(Vector(m_Indices.lodFade), ComputeLODFadeValue(0x8421, mode));
    }
}

TEST_F(PerObjectValuesTest, ProbeSamplesWithAndWithoutProbes)
{
    LightingSnapshot empty;
    CaptureLightingSnapshot(empty, LightingSnapshotSource());
    LightProbeSample sample;
    EXPECT_FALSE(InterpolateLightProbes(empty, Vector3f(0, 0, 0), 0, sample));
    EXPECT_EQ(sample.index, -1);
    // Filled with nonzero values first, so the zeros below prove that GetSHForSample overwrites
    // its output even when there are no probes.
    SphericalHarmonicsL2 sh = NumberedSH(5);
    GetSHForSample(empty, sample, 2, sh);
    for (float value : sh.sh)
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(GetProbeOcclusion(empty, sample), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(GetProbeOcclusionForLight(empty, sample, 0), 1.0f);

    // One tetrahedron; probe p's SH are all p + 1, its occlusion of light 7 is 0.1 p in channel 0.
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    SphericalHarmonicsL2 baked[4];
    LightProbeOcclusion occlusion[4];
    for (int p = 0; p < 4; ++p)
    {
        for (float& value : baked[p].sh)
            value = float(p + 1);
        occlusion[p].m_ProbeOcclusionLightIndex[0] = 7;
        occlusion[p].m_Occlusion[0] = 0.1f * float(p);
        occlusion[p].m_OcclusionMaskChannel[0] = 0;
    }
    const LightProbeData data = LightProbeTesting::MakeTetrahedralization({positions, positions + 4}, {{0, 1, 2, 3}});
    LightingSnapshotSource source;
    source.probeData = &data;
    source.bakedProbes = baked;
    source.occlusion = occlusion;
    LightingSnapshot snapshot;
    CaptureLightingSnapshot(snapshot, source);
    EXPECT_EQ(snapshot.flags, LightingSnapshot::kHasProbes);

    // This point weighs all four probes by 0.25. The SH become 0.25 * (1 + 2 + 3 + 4) = 2.5, and
    // the occlusion of light 7 becomes 0.25 * (0 + 0.1 + 0.2 + 0.3) = 0.15.
    ASSERT_TRUE(InterpolateLightProbes(snapshot, Vector3f(0.25f, 0.25f, 0.25f), -1, sample));
    EXPECT_EQ(sample.index, 0);
    GetSHForSample(snapshot, sample, 2, sh);
    EXPECT_NEAR(sh.sh[0], 2.5f, 1e-5f);
    GetSHForSample(snapshot, sample, 1, sh);
    EXPECT_EQ(sh.sh[0], 0.0f) << "no baked probes without baked GI";
    EXPECT_NEAR(GetProbeOcclusionForLight(snapshot, sample, 7), 0.15f, 1e-5f);
    // No probe was given an entry for light 3, so it counts as unoccluded. The same default of 1
    // fills the unused channel y below.
    EXPECT_EQ(GetProbeOcclusionForLight(snapshot, sample, 3), 1.0f);
    const Vector4f mixed = GetProbeOcclusion(snapshot, sample);
    EXPECT_NEAR(mixed.x, 0.15f, 1e-5f);
    EXPECT_EQ(mixed.y, 1.0f);

    // An explicit sample takes probe 2 alone, without blending: SH of 2 + 1 = 3 up to the last
    // float, and occlusion 0.1 * 2 = 0.2.
    MakeExplicitProbeSample(2, sample);
    GetSHForSample(snapshot, sample, 2, sh);
    EXPECT_EQ(sh.sh[26], 3.0f);
    EXPECT_NEAR(GetProbeOcclusion(snapshot, sample).x, 0.2f, 1e-6f);
}

TEST_F(PerObjectValuesTest, ProxyVolumeValues)
{
    // The inverse size is 1 / (2 * extents) per axis, so extents (2, 4, 1) give (0.25, 0.125,
    // 0.5). One zero axis is enough to make all three 1, which avoids a division by zero, and a
    // disabled volume gets the same 1s.
    struct Case
    {
        const char* what;
        Vector3f extents;
        bool enabled;
        Vector4f sizeInverse;
    } cases[] = {
        {"zero size", {0, 0, 0}, true, {1, 1, 1, 0}},
        {"flat box", {2, 0, 1}, true, {1, 1, 1, 0}},
        {"disabled", {2, 4, 1}, false, {1, 1, 1, 0}},
        {"box", {2, 4, 1}, true, {0.25f, 0.125f, 0.5f, 0}},
    };
    for (const Case& c : cases)
    {
        BatchRenderer& batch = PendingBatch();
        ProbeVolumeSetter setter(batch);
        LightProbeProxyVolumeRecord record;
        // The two textures differ so that the slot check can tell which one was bound; with 3 as
        // the second argument to Set it is the second.
        record.textures[0] = 11;
        record.textures[1] = 12;
        record.texelValue = 0.5f;
        record.boundsMin = Vector3f(1, 1, 1) - c.extents;
        record.boundsMax = Vector3f(1, 1, 1) + c.extents;
        record.perPixel = 0;
        setter.Set(record, 3, c.enabled);
        EXPECT_EQ(Vector(m_Indices.firstProbeVolume + 1), c.sizeInverse) << c.what;
        // The minimum corner is written as given, even for a disabled or flat volume.
        EXPECT_EQ(Vector(m_Indices.firstProbeVolume), Vector4f(record.boundsMin, 0)) << c.what;
        EXPECT_EQ(Vector(m_Indices.firstProbeVolume + 2), Vector4f(c.enabled ? 1.0f : 0.0f, 0, 0.5f, 0)) << c.what;
        EXPECT_EQ(GetGfxDevice().GetBuiltinParams().textureSlots[m_Indices.probeVolumeSHTexture][0], 12) << c.what;
        batch.End();
    }
}

TEST_F(PerObjectValuesTest, ReflectionProbeValuesFlushWithTheirReason)
{
    BatchRenderer& batch = PendingBatch();
    ReflectionProbeSetter setter(batch);
    EXPECT_EQ(Vector(m_Indices.firstSpecCube), Vector4f(0, 0, 0, 0));
    ReflectionProbeBlendInfo block;
    block.entries[0].center = Vector3f(1, 2, 3);
    block.entries[0].extents = Vector3f(1, 1, 1);
    block.entries[0].textureID = 21;
    block.entries[0].hdrDecode = Vector4f(2, 1, 0, 0);
    block.entries[0].position = Vector3f(5, 6, 7);
    block.entries[0].boxProjection = 1.0f;
    block.entries[1].center = Vector3f(0, 0, 0);
    block.entries[1].extents = Vector3f(2, 2, 2);
    block.entries[1].textureID = 22;
    block.blendFactor = 0.75f;
    setter.Set(block);
    EXPECT_EQ(m_Stats.lastFlushReason, 17u);
    // Four vectors per probe: HDR decode, center + extents, center - extents, position. For entry
    // 0 the corners are (1, 2, 3) ± 1, the blend factor 0.75 sits in w of the minimum corner, and
    // box projection in w of the position. Entry 1 keeps its defaults for HDR decode and position,
    // hence the zeros.
    const Vector4f expected[8] = {{2, 1, 0, 0}, {2, 3, 4, 1}, {0, 1, 2, 0.75f}, {5, 6, 7, 1}, {0, 0, 0, 0}, {2, 2, 2, 1}, {-2, -2, -2, 1}, {0, 0, 0, 0}};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Vector(m_Indices.firstSpecCube + i), expected[i]) << i;
        const Vector4f* inSheet = batch.GetInstanceProperties().FindVector(BuiltinVectorPropertyID(m_Indices.firstSpecCube + i));
        // Must be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(inSheet, nullptr) << i;
        EXPECT_EQ(*inSheet, expected[i]) << i;
    }
    const GfxBuiltinParams& builtins = GetGfxDevice().GetBuiltinParams();
    EXPECT_EQ(builtins.textureSlots[m_Indices.specCube0Texture][0], 21);
    EXPECT_EQ(builtins.textureSlots[m_Indices.specCube1Texture][0], 22);
    EXPECT_EQ(builtins.textureSlots[m_Indices.specCube1Texture][1], 4);

    // Setting the mirrored state first shows that a later unmirrored object brings w back to 1.
    for (const bool mirrored : {true, false})
    {
        SetWorldTransformParamsW(GetGfxDevice(), mirrored);
        EXPECT_EQ(Vector(m_Indices.worldTransformParams).w, mirrored ? -1.0f : 1.0f);
    }
    batch.End();
}
} // namespace PerObjectValuesTesting
