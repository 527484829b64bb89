#pragma once
// Shadow map set-up of one shadowed light for one camera: the map's size and
// format, its cascades and their split distances, decided on the main
// thread; the light's view and projection per split, the world-to-shadow
// matrices and the per-split caster lists computed by a job.
#include <cstdint>
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CullResults;
struct MinMaxAABB;
struct QualityLevel;
struct ReplacementShaderContext;
struct RenderNode;
struct ShadowCullData;
struct SharedLightData;
struct VisibleLight;

// The largest shadow map side of any kind.
inline constexpr int32_t kMaxShadowMapSize = 16384;

// The header (the caller holds its one reference and releases it when done
// with the map) with the set-up job scheduled into its setupFence; null for
// empty caster bounds, a light without casters, a light without a shadow
// culling record, or a point light without a format to render to.
ShadowMapJobHeader* PrepareShadowMapJob(CullResults& results, const VisibleLight& light, const MinMaxAABB& casterBounds);
// Job functions: the set-up (fills the splits, matrices and caster lists)
// and the release of the reference the job chain held.
void ShadowMapSetupJob(void* header);
void ReleaseShadowMapJobHeader(void* header);

// Side of the map in texels: a custom resolution rounded up to a power of
// two, else one from the light's screen size (fractions of the viewport) and
// type, shifted down; never below 16 (32 for directional lights), never above
// GetMaxShadowMapSize unless that minimum is.
int32_t CalculateShadowMapSize(const ShadowCullData& camera, int32_t lightType, const Vector2f& lightScreenSize, int32_t resolutionShift,
                               int32_t customResolution);
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift);
// 3 minus the light's resolution setting (the quality level's when the light's is -1).
int32_t GetShadowResolutionShift(const SharedLightData& light, const QualityLevel& quality);
// The width and height of the light's screen rectangle, the larger of both eyes' in stereo.
Vector2f GetLightScreenSize(const VisibleLight& light, bool stereo);

// The cascade count and the five split distances and ratios of a light seen by the camera.
int32_t CalculateShadowCascades(const ShadowCullData& camera, int32_t lightType, bool useCascadedShadowMaps, const QualityLevel& quality,
                                float distances[5], float ratios[5]);

bool ShadowsSupported();
// Shadows supported and on in the quality level, with a positive shadow distance when asked.
bool ShadowsEnabled(bool requirePositiveDistance);
bool SoftShadowsEnabled(int32_t qualityShadows, float shadowDistance);

// The draw items of the node's material slots whose shader (the replacement
// when there is one) has a shadow-caster pass in the chosen sub-shader, and
// one shared caster for them; false when the node has none.
bool CollectShadowCasterItems(dynamic_array<ShadowCasterItem>& casters, dynamic_array<ShadowCasterDrawItem>& items, const RenderNode& node,
                              uint32_t nodeIndex, const ReplacementShaderContext& replacement);
