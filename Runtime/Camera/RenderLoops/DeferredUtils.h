#pragma once
// Helpers the deferred paths and the motion-vector pass share: the
// full-screen quad, the light volumes (quad, sphere or pyramid) and their
// meshes, the list of lights a deferred pass draws with their shadow maps,
// the depth copy into a texture, the depth-only passes (legacy base pass,
// forward objects for screen-space shadows), the depth-normals texture
// rebuilt from the G-buffer, light cookies and the layer-to-stencil-bit
// conversion of light culling masks.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class CameraStackRenderingState;
class GfxDevice;
class PersistentShadowMaps;
class RenderTexture;
class ShaderPropertySheet;
class Texture;
struct CullResults;
struct Matrix4x4f;
struct MinMaxAABB;
struct RenderSurfaceBase;
struct SharedLightData;
struct ShaderPassContext;
struct ShadowMapJobHeader;
struct ShadowMapRecord;
struct VisibleLight;
struct VisibleLights;

// Whether a deferred pass lights the camera in HDR: its current target has a
// floating-point format (HDR asked for, allowed by the tier and renderable).
// The G-buffer, the reflections, the light buffers, their clears and the
// lighting blend all ask this, so none of them treats an LDR target as HDR.
bool IsDeferredCameraHDR(const Camera& camera);

// The eye of DrawFullScreenQuadForEye that is not one of a stereo pair.
inline constexpr int32_t kFullScreenQuadMonoEye = 2;

// Once per eye (0, then 1) while the device draws both eyes in one pass,
// else once as eye 2. channels: the vertex channels the applied pass reads
// (0xFFFFFFFF: none was applied; the quad still draws, without them).
void DrawFullScreenQuad(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& viewportRect, float depth);
// Eye 2 under the device's current matrices (a 0..1 orthographic projection
// is expected). Eyes 0 and 1: that eye alone, with a 0..1 orthographic
// projection (planes -1 and 100) and identity view and world matrices; the
// device's stereo state and eye mask are put back afterwards.
void DrawFullScreenQuadForEye(GfxDevice& device, const Camera& camera, uint32_t channels, const Rectf& rect, int32_t eye, float depth);

// ---- Light volumes ----

// Instance ids of the built-in light-volume meshes; 0 for one that is missing.
struct LightVolumeMeshIDs
{
    // "icosahedron.fbx": coarse sphere, for lights small on screen.
    int32_t coarseSphere = 0;
    // "icosphere.fbx": finer sphere.
    int32_t fineSphere = 0;
    // "pyramid.fbx": the spot light volume.
    int32_t pyramid = 0;
};

// Loads each mesh while its id is unset.
void LoadLightVolumeMeshes();
const LightVolumeMeshIDs& GetLightVolumeMeshIDs();
// Replaces the kept ids (0 entries load again); tests.
void SetLightVolumeMeshIDs(const LightVolumeMeshIDs& ids);

// A point light's screen height (first eye) above this takes the finer sphere.
inline constexpr float kFineLightSphereScreenHeight = 0.25f;

// The light's volume drawn with the pass applied last (channels as for
// DrawFullScreenQuad): a quad over its screen rectangle at 1.001 x the
// camera's near distance when fullScreen or the light is neither a point
// nor a spot light; else a sphere at the light scaled by its range, or the
// pyramid under lightToWorld scaled by (range / c, range / c, range), c the
// cotangent of half the spot angle.
void DrawLightVolume(GfxDevice& device, const Camera& camera, const VisibleLight& light, const Matrix4x4f& lightToWorld,
                     const Matrix4x4f& worldToLight, bool fullScreen, uint32_t channels);
// The world matrix of a point light's sphere or a spot light's pyramid.
Matrix4x4f CalculateLightVolumeMatrix(const SharedLightData& light, const Matrix4x4f& lightToWorld);

// ---- The lights a deferred pass draws ----

struct DeferredShadowedLight
{
    const VisibleLight* light = nullptr;
    // The camera's shadow map of the light, kept from an earlier pass; or null.
    const ShadowMapRecord* cachedShadowMap = nullptr;
    // The shadow map to draw when the pass reaches the light; or null. One reference held.
    ShadowMapJobHeader* shadowJob = nullptr;
};

struct DeferredShadowedLights
{
    int32_t count = 0;
    // Every visible light but the main one, in the set's order (temp label).
    DeferredShadowedLight* lights = nullptr;
    // The main directional light (light null when the set has none).
    DeferredShadowedLight mainLight;
};

// Records for the main light and every other visible light that casts
// shadows in view (the lights on screen); each takes its map from the
// camera's cache, or, with a shadow culling record and the quality level's
// shadows on, a shadow job culled against receiverBounds.
void BuildDeferredShadowedLights(DeferredShadowedLights& out, const VisibleLights& visibleLights, CullResults& cullResults,
                                 const PersistentShadowMaps* shadowMapCache, const MinMaxAABB& receiverBounds);
// Waits for each job's set-up, drops its reference and frees the array.
void ReleaseDeferredShadowedLights(DeferredShadowedLights& list);

// ---- Depth ----

// GraphicsFormat of the depth textures the deferred paths make.
inline constexpr int32_t kDeferredDepthFormat = 142;

// On "OpenGL ES 3" and "OpenGL Core" devices (types 11 and 17) only: the
// stack's "Deferred Depth" texture (kind 5, the camera's size, the depth
// buffer code) gets a copy of the current depth; returns whether it did,
// with the texture, its device id and outDepthIsColour set. Elsewhere the
// outputs are left alone.
bool CopyDepthToTexture(GfxDevice& device, CameraStackRenderingState& cameraStack, uint32_t depthBufferCode, RenderTexture*& outTexture,
                        int32_t& outTextureID, bool& outDepthIsColour);

// The legacy path's depth on devices that cannot read it back: the stack's
// "Deferred BasePassDepth" texture, cleared, with every listed object of a
// legacy deferred sub-shader drawn by its "PREPASSBASE" passes. Null when
// the texture cannot be made.
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& list, const uint32_t* indices,
                                   ShaderPassContext& passContext);

// The depth of forward objects for the screen-space shadows: into the
// surfaces, the shadow receivers with a forward sub-shader (every object
// with allObjects). Nothing for an empty list.
void RenderForwardObjectsDepth(RenderLoopContext& context, RenderTexture* colorTarget, const dynamic_array<RenderObjectData>& list,
                               RenderSurfaceBase* colorSurface, RenderSurfaceBase* depthSurface, bool allObjects);

// The stack's "Camera DepthNormals" texture combined from the G-buffer's
// normals and the depth by "Hidden/Internal-CombineDepthNormals", published
// as "_CameraDepthNormalsTexture" and "_LastCameraDepthNormalsTexture".
// Null when that shader is missing.
RenderTexture* CreateDepthNormalsFromGBuffer();

// ---- Lights ----

// The light's cookie, else the render settings' default spot cookie, set as
// "_LightTexture0" on the sheet (null when there is neither); returned.
Texture* SetLightCookie(const SharedLightData& light, ShaderPropertySheet& propertySheet);

// Stencil bits 0-3 for the layers lights exclude: the table maps each layer
// to the number of its bit (0-3), or -1.
inline constexpr int32_t kLayerStencilLayerCount = 32;
inline constexpr int32_t kLayerStencilBitCount = 4;
struct LayerStencilBits
{
    // The layers that have a bit.
    uint32_t mask = 0;
    int32_t bits[kLayerStencilLayerCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t count = 0;
};
// Walking layers 0 to 31, the first four set layers take bits 3, 2, 1, 0.
LayerStencilBits MakeLayerStencilBits(uint32_t layers);

// The layers at least one visible light (of a non-zero culling mask) does
// not light; 0 for an empty set.
uint32_t GetLightCullingExcludedLayers(const VisibleLights& visibleLights);
// The stencil bits of the layers outside the mask; 0 for a mask of all layers.
uint32_t LayersToStencilBits(uint32_t layerMask, const LayerStencilBits& layerToStencilBit);
