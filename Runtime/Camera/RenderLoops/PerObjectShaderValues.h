#pragma once
// Built-in shader values every render loop sets per drawn object from its
// render node and the scene's lighting: ambient and probe SH, LOD fade,
// handedness, reflection probes, light-probe proxy volumes and probe
// occlusion; and the lighting snapshot a loop reads them from. Each setter
// writes the device's built-in block and, where the batch may instance, the
// batch renderer's per-batch sheet; a change flushes pending draws first.
#include <cstdint>
#include "Runtime/Graphics/LightProbeData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class BatchRenderer;
class GfxDevice;
class LightProbes;
struct GfxBuiltinParams;
struct ReflectionProbeBlendInfo;
struct RenderNode;
struct ShaderPassContext;

// What a snapshot is taken from: the render settings' ambient probe, the
// lightmap settings' realtime probe scale and light probes (null without a
// light probes asset): the probe data, one baked SH set per probe, the
// occlusion (one record per probe, or null) and the realtime SH (one set per
// probe, or null).
struct LightingSnapshotSource
{
    SphericalHarmonicsL2 ambientProbe{};
    float realtimeProbeScale = 1.0f;
    const LightProbeData* probeData = nullptr;
    const SphericalHarmonicsL2* bakedProbes = nullptr;
    const LightProbeOcclusion* occlusion = nullptr;
    const SphericalHarmonicsL2* realtimeProbes = nullptr;
    // The asset's second count (its tetrahedra).
    uint32_t secondCount = 0;
};

struct LightingSnapshot
{
    static constexpr uint32_t kHasProbes = 1u << 0;
    static constexpr uint32_t kHasProbeSets = 1u << 1;

    SphericalHarmonicsL2 ambientProbe{};
    Vector4f ambientSH[SphericalHarmonicsL2::kShaderVectorCount];
    float realtimeProbeScale = 1.0f;
    // Null (and the arrays with it) without probes or tetrahedra.
    const LightProbeData* probeData = nullptr;
    uint32_t probeCount = 0;
    const SphericalHarmonicsL2* bakedProbes = nullptr;
    const LightProbeOcclusion* occlusion = nullptr;
    const SphericalHarmonicsL2* realtimeProbes = nullptr;
    uint32_t flags = 0;
};

struct LightProbeSample
{
    float weights[4] = {0, 0, 0, 0};
    // The tetrahedron (interpolated) or the probe (explicit); -1 none.
    int32_t index = -1;
    // The weights are valid: index names a tetrahedron.
    bool interpolated = false;
};

// A light-probe proxy volume as the per-object values read it.
struct LightProbeProxyVolumeRecord
{
    // The second is used for realtime GI (mode 3).
    int32_t textures[2] = {0, 0};
    float texelValue = 1.0f;
    Vector3f boundsMin{0, 0, 0};
    Vector3f boundsMax{0, 0, 0};
    Matrix4x4f worldToObject = Matrix4x4f::identity;
    uint8_t localSpace = 1;
    uint8_t perPixel = 1;
};

// The asset's arrays as a snapshot takes them (nothing of a null asset; no
// realtime SH unless the buffer holds one set per probe).
void FillLightingSnapshotProbes(LightingSnapshotSource& source, const LightProbes* probes);
void CaptureLightingSnapshot(LightingSnapshot& snapshot, const LightingSnapshotSource& source);

// "quarn_WorldTransformParams".w: -1 for mirrored objects, else 1.
void SetWorldTransformParamsW(GfxDevice& device, bool oddNegativeScale);

// SH of the drawn object: zero at construction with "LIGHTPROBE_SH" off.
class SHSetter
{
public:
    SHSetter(BatchRenderer& batch, ShaderPassContext& shaderState);
    // Sets the seven vectors (unchanged ones are not written again) and switches "LIGHTPROBE_SH".
    void SetSH(const Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount], bool usesSH);

private:
    BatchRenderer& m_Batch;
    ShaderPassContext& m_ShaderState;
    Vector4f m_Last[SphericalHarmonicsL2::kShaderVectorCount];
    bool m_HasLast = false;
};

// "quarn_LODFade" of the drawn object: (0, 0, 0) at construction.
class LODFadeSetter
{
public:
    explicit LODFadeSetter(BatchRenderer& batch);
    void Set(uint16_t fade, uint8_t mode);
    uint16_t GetFade() const { return m_Fade; }
    uint8_t GetMode() const { return m_Mode; }

private:
    BatchRenderer& m_Batch;
    uint16_t m_Fade = 0;
    uint8_t m_Mode = 0;
    bool m_HasValue = false;
};

// The two "quarn_LODFade" values (f, q) of a fade and mode.
Vector4f ComputeLODFadeValue(uint16_t fade, uint8_t mode);
void SetLODFadeDirect(GfxDevice& device, ShaderPassContext& shaderState, uint16_t fade, uint8_t mode);
void SetCrossFadeBit(ShaderPassContext& shaderState, bool on);

// Reflection probes of the drawn object: a zeroed block at construction.
class ReflectionProbeSetter
{
public:
    explicit ReflectionProbeSetter(BatchRenderer& batch);
    void Set(const ReflectionProbeBlendInfo& block);

private:
    void Write(const ReflectionProbeBlendInfo& block);
    BatchRenderer& m_Batch;
};

// Light-probe proxy volume of the drawn object: the default record at construction.
class ProbeVolumeSetter
{
public:
    explicit ProbeVolumeSetter(BatchRenderer& batch);
    void Set(const LightProbeProxyVolumeRecord& record, int32_t giMode, bool enabled);

private:
    void Write(const LightProbeProxyVolumeRecord& record, int32_t giMode, bool enabled);
    BatchRenderer& m_Batch;
};

// False with index -1 when the snapshot has no tetrahedra.
bool InterpolateLightProbes(const LightingSnapshot& snapshot, const Vector3f& position, int32_t hint, LightProbeSample& out);
void MakeExplicitProbeSample(int32_t probeIndex, LightProbeSample& out);
// The node's probes: its custom probe index (light-probe usage 3), the cell
// its preparation found, or failing that one searched for at its bounds' centre.
LightProbeSample GetNodeLightProbeSample(const LightingSnapshot& snapshot, const RenderNode& node);
void GetProbeSH(const LightingSnapshot& snapshot, int32_t probe, int32_t giMode, SphericalHarmonicsL2& out);
void GetSHForSample(const LightingSnapshot& snapshot, const LightProbeSample& sample, int32_t giMode, SphericalHarmonicsL2& out);
float GetProbeOcclusionForLight(const LightingSnapshot& snapshot, const LightProbeSample& sample, int32_t lightProbeIndex);
Vector4f GetProbeOcclusion(const LightingSnapshot& snapshot, const LightProbeSample& sample);
