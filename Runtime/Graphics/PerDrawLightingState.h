#pragma once
// Lighting state that the render loops put on the device and into a pass
// context per object or per light: lightmap keywords and textures, their HDR
// decode values, a light's occlusion selector and shadowmask, the sub-shader
// a material draws with (also under a replacement shader), the soft-vegetation
// pass filter and the device world matrix.
#include <cstdint>
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class Material;

class Shader;
struct GfxBuiltinParams;
struct LightSettings;
struct Matrix4x4f;
struct ShaderPassContext;
struct SharedLightmapSettingsData;
struct SharedMaterialData;

// Built-in keyword bits of the lightmaps and the shadowmask.
constexpr int32_t kKeywordLightmapOn = 11;
constexpr int32_t kKeywordDirLightmapCombined = 12;
constexpr int32_t kKeywordDynamicLightmapOn = 13;
constexpr int32_t kKeywordLightmapShadowMixing = 14;
constexpr int32_t kKeywordShadowsShadowmask = 15;

// A renderer's lightmap indices; 0xFFFE and 0xFFFF name no lightmap.
struct NodeLightmapIndices
{
    uint16_t staticIndex = 0xFFFF;
    uint16_t dynamicIndex = 0xFFFF;
};

// The replacement shader of a pass and the tag its sub-shaders are matched by (0 none).
struct ReplacementShaderContext
{
    const Shader* shader = nullptr;
    int32_t tag = 0;
};

// The lightmap keywords of the node and, unless keywordsOnly, its lightmap
// textures in the built-in texture slots. Null lightmap data has no
// entries: any index past the entries binds texture 0.
void SetupLightmapKeywordsAndTextures(const SharedLightmapSettingsData* lightmaps, NodeLightmapIndices indices, ShaderPassContext& context,
                                      GfxBuiltinParams& builtins, bool keywordsOnly);
// "quarn_Lightmap_HDR" and "quarn_DynamicLightmap_HDR" in the context's sheet.
void SetLightmapHDRDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& context);

// The occlusion selector and mixing keywords of the light, then its shadowmask texture.
void SetupLightOcclusion(bool mixing, const LightSettings& light, const SharedLightmapSettingsData* lightmaps, NodeLightmapIndices indices,
                         ShaderPassContext& context, GfxBuiltinParams& builtins);
// "quarn_OcclusionMaskSelector" from the light's occlusion channel ((1, 0, 0, 0)
// without one) and the "SHADOWS_SHADOWMASK" and "LIGHTMAP_SHADOW_MIXING" keywords.
void SetupOcclusionMaskSelector(bool mixing, const LightSettings& light, ShaderPassContext& context, GfxBuiltinParams& builtins);
// "quarn_ShadowMask": the static lightmap's shadowmask when it is used and
// exists, else the built-in white texture; with setKeyword also "SHADOWS_SHADOWMASK".
void SetupShadowMaskTexture(bool useShadowmask, const SharedLightmapSettingsData* lightmaps, NodeLightmapIndices indices, ShaderPassContext& context,
                            GfxBuiltinParams& builtins, bool setKeyword);

// Mixed lighting mode in the high half, bake type in the low half (4 when
// not baked; 2 for disc lights, and for rectangle lights unless the graphics
// settings draw them in realtime).
uint64_t GetLightBakeKey(const LightSettings& light);
constexpr uint64_t MakeLightBakeKey(int32_t mixedLightingMode, int32_t bakeType)
{
    return (uint64_t(uint32_t(mixedLightingMode)) << 32) | uint32_t(bakeType);
}

// The material's sub-shader: without a replacement its shader's active one;
// with one, 0 without a tag, else the first replacement sub-shader whose tag
// has the material's value of it; -1 when none matches (or the replacement
// has no sub-shaders).
int32_t SelectSubShaderForMaterial(const Shader* materialShader, const ReplacementShaderContext& replacement, const SharedMaterialData& material);

// The current quality level's soft vegetation (on without quality settings).
bool GetQualitySoftVegetation();
// False exactly for a soft-vegetation pass while soft vegetation is off.
bool IsPassAllowedBySoftVegetation(const Material& material, int32_t passIndex);

// The world matrix, and the front-face winding from the transform type's odd-negative-scale bit.
void SetDeviceWorldMatrixAndType(GfxDevice& device, const Matrix4x4f& matrix, uint32_t transformType);
