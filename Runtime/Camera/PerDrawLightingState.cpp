/*
 * These functions prepare the lighting inputs of a single draw. Keywords and HDR decode values go
 * into the shader pass context, while texture ids and the occlusion selector go into the device's
 * builtin parameters, which are marked dirty after a write. Lightmap indices choose entries from
 * the shared lightmap data, and a light's bake type and mixed mode, packed into one 64-bit key,
 * decide the shadow keywords. The rest picks the sub-shader under shader replacement, filters soft
 * vegetation passes and forwards the world matrix.
 */
#include "Runtime/Graphics/PerDrawLightingState.h"
#include <algorithm>
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Both 0xFFFE and 0xFFFF mean that no lightmap entry exists, so the highest real index is 0xFFFD.
// SetupLightOcclusion tests against 0xFFFF alone.
constexpr uint16_t kFirstNoLightmapIndex = 0xFFFE;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;
constexpr int32_t kLightmapsModeSeparate = 2;
constexpr int32_t kMixedSubtractive = 1;
constexpr int32_t kMixedShadowmask = 2;

void SetLightmapTextureSlot(GfxBuiltinParams& builtins, int32_t slot, uint32_t textureID)
{
    // A slot outside the table is ignored, so a caller can pass a builtin index without checking
    // it first.
    if (slot < 0 || slot >= kBuiltinTextureSlotCount)
        return;
    builtins.textureSlots[slot][0] = static_cast<int32_t>(textureID);
    builtins.textureSlots[slot][1] = kTexDim2D;
    // Marks the builtin block as changed; each writer of the block in these functions sets it.
    builtins.dirty = true;
}

// Sets the keyword both ways, since the context is reused and would otherwise keep the state of an
// earlier draw.
void SetKeywordTo(ShaderPassContext& context, int32_t keyword, bool on)
{
    if (on)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

bool IsRealLightmapIndex(uint16_t index)
{
    return index < kFirstNoLightmapIndex;
}

// The entry of the index, the zero entry for none or an index past the list.
LightmapTextureEntry LightmapEntryAt(const dynamic_array<LightmapTextureEntry>* entries, uint16_t index)
{
    if (!entries || !IsRealLightmapIndex(index) || index >= entries->size())
        return LightmapTextureEntry();
    return (*entries)[index];
}

// The key packs both values, so one comparison requires the shadowmask mode and the mixed bake
// type together.
bool IsMixedShadowmaskLight(const LightSettings& light)
{
    return GetLightBakeKey(light) == MakeLightBakeKey(kMixedShadowmask, kLightBakeMixed);
}

// The material's value of the tag: its own tags (sorted by name) first, then its shader's active sub-shader.
int32_t MaterialTagValue(const Shader* materialShader, const SharedMaterialData& material, int32_t tag)
{
    // The binary search returns the first pair whose name is not below the tag, which may belong
    // to another tag; hence the test for equality. A value of 0 or less counts as unset and lets
    // the shader's tag decide.
    const dynamic_array<ShaderTagPair>& tags = material.stringTags;
    const ShaderTagPair* found =
        std::lower_bound(tags.begin(), tags.end(), tag, [](const ShaderTagPair& pair, int32_t name) { return pair.name < name; });
    if (found != tags.end() && found->name == tag && found->value > 0)
        return found->value;
    const RuntimeShader* form = materialShader ? materialShader->GetParsedForm() : nullptr;
    return form ? form->FindSubShaderTag(tag, true) : 0;
}
} // namespace

void SetupLightmapKeywordsAndTextures(const SharedLightmapSettingsData* lightmaps, NodeLightmapIndices indices, ShaderPassContext& context,
                                      GfxBuiltinParams& builtins, bool keywordsOnly)
{
    const bool hasStatic = IsRealLightmapIndex(indices.staticIndex);
    const bool hasDynamic = IsRealLightmapIndex(indices.dynamicIndex);
    const int32_t lightmapsMode = lightmaps ? lightmaps->lightmapsMode : 0;
    const int32_t directionalMode = lightmaps ? lightmaps->directionalMode : 0;
    // One keyword serves both kinds of lightmap, so either index is enough to turn it on. Without
    // lightmap data both modes read 0 and it stays off.
    SetKeywordTo(context, kKeywordDirLightmapCombined, (hasStatic || hasDynamic) && lightmapsMode != kLightmapsModeSeparate && directionalMode == 1);
    const BuiltinValueIndices& slots = GetBuiltinValueIndices();
    SetKeywordTo(context, kKeywordLightmapOn, hasStatic);
    // With keywordsOnly the keywords are still set, but the texture slots keep what they held. The
    // keyword follows the index alone: an index past the list turns it on and binds the zero
    // entry's ids.
    if (hasStatic && !keywordsOnly)
    {
        const LightmapTextureEntry entry = LightmapEntryAt(lightmaps ? &lightmaps->staticLightmaps : nullptr, indices.staticIndex);
        SetLightmapTextureSlot(builtins, slots.lightmapTexture, entry.color);
        SetLightmapTextureSlot(builtins, slots.lightmapIndTexture, entry.directional);
    }
    SetKeywordTo(context, kKeywordDynamicLightmapOn, hasDynamic);
    if (hasDynamic && !keywordsOnly)
    {
        const LightmapTextureEntry entry = LightmapEntryAt(lightmaps ? &lightmaps->dynamicLightmaps : nullptr, indices.dynamicIndex);
        SetLightmapTextureSlot(builtins, slots.dynamicLightmapTexture, entry.color);
        // Unlike the static case, the directional slot is written only in a directional mode;
        // otherwise its earlier texture stays bound.
        if (directionalMode != 0)
            SetLightmapTextureSlot(builtins, slots.dynamicDirectionalityTexture, entry.directional);
    }
}

void SetLightmapHDRDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& context)
{
    // The property ids are function statics, so the lookup by name runs on the first call only.
    static const ShaderPropertyID staticID = PropertyIDFromName("quarn_Lightmap_HDR");
    static const ShaderPropertyID dynamicID = PropertyIDFromName("quarn_DynamicLightmap_HDR");
    context.properties.SetVector(staticID, staticDecode);
    context.properties.SetVector(dynamicID, dynamicDecode);
}

void SetupLightOcclusion(bool mixing, const LightSettings& light, const SharedLightmapSettingsData* lightmaps, NodeLightmapIndices indices,
                         ShaderPassContext& context, GfxBuiltinParams& builtins)
{
    // The order matters: both calls write the shadowmask keyword and the second one decides. The
    // selector turns it on for a mixed shadowmask light, and the texture step turns it off again
    // if the object has no static lightmap. For index 0xFFFE the keyword stays on and the white
    // texture is bound.
    SetupOcclusionMaskSelector(mixing, light, context, builtins);
    const bool useShadowmask = indices.staticIndex != kNoLightmapIndex && IsMixedShadowmaskLight(light);
    SetupShadowMaskTexture(useShadowmask, lightmaps, indices, context, builtins, true);
}

void SetupOcclusionMaskSelector(bool mixing, const LightSettings& light, ShaderPassContext& context, GfxBuiltinParams& builtins)
{
    // A channel outside 0-3 (from damaged data) counts as none rather than writing past the vector.
    const int32_t channel = light.bakingOutput.occlusionMaskChannel;
    // The default equals the selector of channel 0, so a light without a channel reads the first
    // one. Channel 2 gives (0, 0, 1, 0).
    Vector4f selector(1, 0, 0, 0);
    if (channel >= 0 && channel < 4)
    {
        selector = Vector4f(0, 0, 0, 0);
        (&selector.x)[channel] = 1.0f;
    }
    builtins.vectors[GetBuiltinValueIndices().occlusionMaskSelector] = selector;
    builtins.dirty = true;

    const uint64_t key = GetLightBakeKey(light);
    if (key == MakeLightBakeKey(kMixedShadowmask, kLightBakeMixed))
    {
        context.keywords.Enable(kKeywordShadowsShadowmask);
        // The caller's mixing flag matters only for mixed shadowmask lights; the path below
        // ignores it.
        SetKeywordTo(context, kKeywordLightmapShadowMixing, mixing);
        return;
    }
    context.keywords.Disable(kKeywordShadowsShadowmask);
    // The low half of the key is the bake type after the overrides for area lights, which may
    // differ from the type stored in the light.
    const int32_t bakeType = static_cast<int32_t>(key & 0xFFFFFFFFu);
    const bool subtractive = bakeType == kLightBakeMixed && light.bakingOutput.mixedLightingMode == kMixedSubtractive;
    // Mixing is on for fully baked lights and for mixed lights in subtractive mode, and off for
    // the others, realtime ones included.
    SetKeywordTo(context, kKeywordLightmapShadowMixing, bakeType == kLightBakeFullyBaked || subtractive);
}

void SetupShadowMaskTexture(bool useShadowmask, const SharedLightmapSettingsData* lightmaps, NodeLightmapIndices indices, ShaderPassContext& context,
                            GfxBuiltinParams& builtins, bool setKeyword)
{
    uint32_t texture = 0;
    if (useShadowmask)
        texture = LightmapEntryAt(lightmaps ? &lightmaps->staticLightmaps : nullptr, indices.staticIndex).shadowMask;
    // An unused or absent mask falls back to white, which reads 1 in all channels, so the slot
    // doesn't keep the mask of an earlier draw.
    if (texture == 0)
    {
        const Texture2D* white = GetBuiltinWhiteTexture();
        texture = white ? white->GetTextureID() : 0;
    }
    SetLightmapTextureSlot(builtins, GetBuiltinValueIndices().shadowMaskTexture, texture);
    // When setKeyword is false the keyword keeps the state the caller gave it.
    if (setKeyword)
        SetKeywordTo(context, kKeywordShadowsShadowmask, useShadowmask);
}

// The light's shape can override its stored bake data. Disc lights count as fully baked even when
// isBaked is false; rectangle lights do so unless the graphics settings exist and allow them in
// realtime. The mixed mode enters the key unchanged.
uint64_t GetLightBakeKey(const LightSettings& light)
{
    const LightBakingOutput& baking = light.bakingOutput;
    int32_t bakeType = baking.isBaked ? baking.lightmapBakeType : kLightBakeRealtimeOnly;
    if (light.type == kLightDisc)
        bakeType = kLightBakeFullyBaked;
    else if (light.type == kLightRectangle)
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        if (!settings || !settings->GetRealtimeRectangleLights())
            bakeType = kLightBakeFullyBaked;
    }
    return MakeLightBakeKey(baking.mixedLightingMode, bakeType);
}

// Returns a sub-shader index, with -1 where nothing can be drawn. Without a replacement shader it
// is the material's own active sub-shader; otherwise the index refers to the replacement shader.
int32_t SelectSubShaderForMaterial(const Shader* materialShader, const ReplacementShaderContext& replacement, const SharedMaterialData& material)
{
    if (!replacement.shader)
        return materialShader ? materialShader->GetActiveSubShaderIndex() : -1;
    const RuntimeShader* form = replacement.shader->GetParsedForm();
    if (!form || form->GetSubShaderCount() == 0)
        return -1;
    // A replacement without a tag applies to every material and uses its first sub-shader.
    if (replacement.tag <= 0)
        return 0;
    const int32_t value = MaterialTagValue(materialShader, material, replacement.tag);
    // A material that has no value for the tag, neither its own nor its shader's, is left out of
    // the replacement.
    if (value <= 0)
        return -1;
    return replacement.shader->FindSubShaderByTag(replacement.tag, value);
}

// Counts as on when there are no quality settings.
bool GetQualitySoftVegetation()
{
    const QualitySettings* quality = GetQualitySettings();
    return !quality || quality->GetCurrent().softVegetation;
}

// The quality setting can block only the passes marked as soft vegetation; others pass whatever it
// says.
bool IsPassAllowedBySoftVegetation(const Material& material, int32_t passIndex)
{
    return !material.IsPassSoftVegetation(passIndex) || GetQualitySoftVegetation();
}

void SetDeviceWorldMatrixAndType(GfxDevice& device, const Matrix4x4f& matrix, uint32_t transformType)
{
    device.SetWorldMatrixAndType(matrix, transformType);
}
