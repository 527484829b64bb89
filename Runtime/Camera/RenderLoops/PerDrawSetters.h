#pragma once
// Per-draw built-in values that must flush the pending batch before they
// change (lightmap scale-offsets, the lightmap matrix, probe occlusion, SH
// of deferred draws), and the proxy-volume record a node is lit with.
#include <cstdint>
#include "Runtime/Math/Vector4.h"
#include <cstddef>

class BatchRenderer;
class ShaderPropertySheet;
class SHSetter;
struct ForwardLight;
struct ForwardLightsBlock;
struct LightProbeProxyVolumeRecord;
struct LightProbeProxyVolumeRenderData;
struct LightingSnapshot;
struct RenderNode;

// "quarn_LightmapST" and "quarn_DynamicLightmapST": identity at construction.
class LightmapScaleOffsetSetter
{
public:
    explicit LightmapScaleOffsetSetter(BatchRenderer& batch);
    void Set(const RenderNode& node);
    bool IsIdentity() const { return m_Identity; }

private:
    void Write(const Vector4f& lightmap, const Vector4f& dynamicLightmap, const void* key);
    BatchRenderer& m_Batch;
    bool m_Identity = true;
    const void* m_LastKey = nullptr;
};

// "quarn_LightmapMatrix" of "VERTEXLM" passes from the node's static lightmap scale-offset.
void SetLightmapMatrix(BatchRenderer& batch, const RenderNode& node);

// "quarn_ProbesOcclusion": (0, 0, 0, 0) at construction.
class ProbesOcclusionSetter
{
public:
    explicit ProbesOcclusionSetter(BatchRenderer& batch);
    void Set(const Vector4f& value);

private:
    BatchRenderer& m_Batch;
    Vector4f m_Last{0, 0, 0, 0};
};

// "_LightColor0": the object's main light colour times its strength.
class MainLightColorSetter
{
public:
    explicit MainLightColorSetter(BatchRenderer& batch);
    // active: the lights the block's indices name.
    void Set(const ForwardLightsBlock& block, const ForwardLight* active);
    // After a pass application while SH are collected per instance: the
    // unscaled colour, the strength riding in "quarn_SHC".w of each instance.
    void SetInstanced(const ForwardLightsBlock& block, const ForwardLight* active);

private:
    BatchRenderer& m_Batch;
    float m_Strength = 1.0f;
    Vector4f m_LastColor{0, 0, 0, 0};
    bool m_HasColor = false;
};

// (1, 1, 1, 1) below probe mode 2 or without occlusion; the sheet's value
// for custom probes (mode 5); else interpolated from the light probes.
Vector4f ComputeProbesOcclusion(const RenderNode& node, int32_t probeMode, bool occlusionWanted, const ShaderPropertySheet* sheet,
                                const LightingSnapshot& snapshot);

// SH of a node for the deferred paths by its probe mode: 2-4 the light
// probes at the node (its prepared sample, else interpolated at its bounds'
// centre) under the GI mode, 5 the renderer's own values from the sheet, 1
// the ambient SH, else zero.
void SetSHForNode(SHSetter& setter, const LightingSnapshot& snapshot, const RenderNode& node, int32_t probeMode, int32_t giMode,
                  const ShaderPropertySheet* sheet);

// The record of the volume index, the default one for -1 or an index past the records.
void GetLightProbeProxyVolumeRecord(const LightProbeProxyVolumeRenderData* records, size_t recordCount, int32_t index,
                                    LightProbeProxyVolumeRecord& out);
// Textures of the default 3D texture (0 until one exists), texel 1, an empty
// (inverted infinite) box, identity matrix, both flags 1.
void SetDefaultLightProbeProxyVolumeRecord(LightProbeProxyVolumeRecord& out, int32_t default3DTexture = 0);
