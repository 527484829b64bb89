#pragma once
// Drawing a light's prepared shadow map, what the lighting shaders need to
// sample it (cascade values and shadow keywords), and a directional light's
// screen-space shadow mask. For one shadowed light a lighting pass calls, in
// order: PrepareShadowMapJob early, RenderLightShadowMap when it reaches the
// light, SetCascadedShadowShaderValues (directional) or its own per-type
// values, SetShadowKeywords, optionally RenderScreenSpaceShadows, draws with
// the light, then ClearShadowKeywords and releases the header and the
// temporary textures. Main thread.
#include <cstdint>

class Camera;
class RenderTexture;
class Shader;
struct Matrix4x4f;
struct ShaderPassContext;
struct ShadowMapJobHeader;
struct SharedLightData;
struct Vector4f;

// Built-in keyword bits (the global keyword table's order).
enum ShadowKeyword : int32_t
{
    kShadowKeywordDepth = 5,
    kShadowKeywordScreen = 6,
    kShadowKeywordCube = 7,
    kShadowKeywordSoft = 8,
    kShadowKeywordSplitSpheres = 9,
    kShadowKeywordSingleCascade = 10,
};

// A light's shadow type: none, hard, soft.
inline constexpr int32_t kShadowTypeHard = 1;
inline constexpr int32_t kShadowTypeSoft = 2;

// Render-target flags every shadow map target is made active with.
inline constexpr uint32_t kShadowMapTargetFlags = 12;

// The temporary "Shadowmap" texture, cleared, with the casters of every
// split drawn into it by device jobs and the light's events run around it;
// null (nothing drawn) when the texture cannot be made. extraTargetFlags
// join kShadowMapTargetFlags on every target change. The caller gives the
// texture back to the pool.
RenderTexture* RenderLightShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context, uint32_t extraTargetFlags);

// World-to-shadow matrices 1-3 (the caller sets matrix 0 itself), the split
// distances and spheres and the cascade scales as built-in values, and the
// single-cascade keyword for fewer than two cascades.
void SetCascadedShadowShaderValues(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                                   const Vector4f splitSpheres[4], ShaderPassContext& context);

// Soft for shadow type 2 when allowed; split spheres for a shadowed
// directional light when asked; then exactly one of screen-space, cube (point
// light) or depth.
void SetShadowKeywords(ShaderPassContext& context, int32_t lightType, int32_t shadowType, bool splitSpheres, bool screenSpace,
                       bool softAllowed);
// Every shadow keyword off, the single-cascade one included.
void ClearShadowKeywords(ShaderPassContext& context);

// The light's shadow map turned into the temporary "Screenspace ShadowMap"
// mask of the camera's size by the graphics settings' screen-space shadow
// shader, the receivers' keywords left on (screen-space, soft, split
// spheres); the caller releases the mask. The shadow map goes back to the
// pool unless the camera renders both eyes. Null, with a message logged once,
// when screen-space shadows are off in the graphics settings.
RenderTexture* RenderScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap, int32_t shadowType,
                                        bool splitSpheres, ShaderPassContext& context, uint32_t targetFlags);

// Whether the screen-space mask filters a shadow of this type softly: soft
// shadows, the quality level's shadows above hard-only with a positive
// distance, and a device that allows soft shadows and filters comparisons.
bool ScreenSpaceSoftFilterApplies(int32_t shadowType, int32_t qualityShadows, float qualityShadowDistance);
// The screen-space shadow shader's pass for the filter, found by its
// "ShadowmapFilter" tag; pass 0 when the wanted one is missing.
int32_t SelectScreenSpaceShadowPass(const Shader& shader, bool soft, bool inverseProjection);
