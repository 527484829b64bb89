#pragma once
// The light pass of both deferred paths: each light's shape (a full-screen
// quad or its volume) drawn with the lighting material over the pixels the
// G-buffer stencil marks as deferred, not excluded by the light's layers,
// and (for local lights inside the view) inside the light's volume; with
// the light's shadows rendered or taken from the camera's cache first.
// Main thread.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class GfxDevice;
class Material;
class RenderTexture;
struct CachedStencilState;
struct DeferredShadowedLight;
struct DeferredShadowedLights;
struct LayerStencilBits;
struct RenderLoopContext;
struct RenderSurfaceBase;
struct ShaderPassContext;
struct SharedLightData;

// The deferred shading G-buffer: targets 0-4; target 3 is where lighting
// accumulates (an HDR camera's own target).
inline constexpr int32_t kDeferredGBufferTargetCount = 5;
inline constexpr int32_t kDeferredLightTarget = 3;

// Stencil of the light pass: deferred pixels, not lightmapped, the volume mark.
inline constexpr int32_t kStencilDeferredPixel = 128;
inline constexpr int32_t kStencilNotLightmapped = 64;
inline constexpr int32_t kStencilLightVolumeMark = 16;

// What every light of one pass shares.
struct DeferredLightPassState
{
    RenderLoopContext* context = nullptr;
    // The lighting material (deferred shading or legacy).
    Material* material = nullptr;
    // The current quality level's shadows, shadowProjection, shadowDistance and shadowmaskMode.
    int32_t qualityShadows = 0;
    int32_t qualityShadowProjection = 0;
    float qualityShadowDistance = 0.0f;
    int32_t qualityShadowmaskMode = 0;
    // What lights are drawn into (deferred shading: G-buffer target 3).
    RenderTexture* target = nullptr;
    RenderTexture* cameraTarget = nullptr;
    // Null: the camera target's depth.
    RenderSurfaceBase* depthSurface = nullptr;
    const CachedStencilState* disabledStencil = nullptr;
    // The camera's view and projection, put back after shadow rendering.
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Vector4f lightmapFade{0.0f, 0.0f, 1.0f, 1.0f};
    const LayerStencilBits* layerStencilBits = nullptr;
    bool forwardShadowReceivers = false;
    bool hdr = false;
    ShaderPassContext* passContext = nullptr;
    // Legacy path: the light buffer, made by the first light drawn.
    RenderTexture** lightBuffer = nullptr;
};

// Deferred shading: the lights of the list into gBuffer[3] (or the camera
// target when it is null), with the depth surface, between the
// "BeforeLighting" and "AfterLighting" command buffers.
void RenderDeferredLights(RenderLoopContext& context, const DeferredShadowedLights& lights, RenderTexture* cameraTarget,
                          RenderTexture* const (&gBuffer)[kDeferredGBufferTargetCount], const Vector4f& lightmapFade,
                          const LayerStencilBits& layerStencilBits, bool forwardShadowReceivers, RenderSurfaceBase* depthSurface);

// Legacy deferred lighting: the lights into the light buffer (made when the
// first light is drawn; a cleared 16 x 16 "Fake Light Buffer" when none
// is), reading the depth texture and the normals buffer. depthSurface null:
// the camera target's depth.
void RenderPrePassLights(RenderLoopContext& context, const DeferredShadowedLights& lights, RenderTexture* cameraTarget,
                         RenderTexture* depthTexture, RenderTexture* normalsBuffer, RenderTexture*& lightBuffer, const Vector4f& lightmapFade,
                         const LayerStencilBits& layerStencilBits, bool forwardShadowReceivers, RenderSurfaceBase* depthSurface);

// One light of the pass.
void RenderDeferredLight(const DeferredShadowedLight& light, DeferredLightPassState& pass);
void RenderPrePassLight(const DeferredShadowedLight& light, DeferredLightPassState& pass);

// "quarn_WorldToLight" of a light in the pass: a point light's world-to-light
// matrix; for directional lights that matrix scaled by 1 / cookie size
// (x, y; z dropped) and moved by 0.5; for spot lights scaled by (-0.5, -0.5,
// 1), projected with the spot angle out to the range and moved by 0.5.
// False (out untouched) for the area types.
bool CalculateDeferredWorldToLight(const SharedLightData& light, Matrix4x4f& out);

// Pass 0 of the stencil-write material applied with colour writes off, no
// culling, depth LessEqual without writes, and a stencil that inverts bit 4
// where the depth test fails, comparing NotEqual against the reference
// layerBits | baseReference when layer bits are given (Always otherwise).
// Returns the vertex channels of the applied pass.
uint32_t SetupStencilMarkPass(GfxDevice& device, ShaderPassContext& passContext, uint32_t layerBits, int32_t baseReference);
// Colour writes back on for every channel of every target.
void RestoreColorWrites(GfxDevice& device);

// The lighting material of the deferred shading path, or of the legacy path;
// null without its built-in shader.
Material* GetDeferredLightingMaterial(bool legacy);

// Lets go of the kept lighting materials (made again on next use); tests
// whose objects are all destroyed between them.
void ForgetDeferredLightingMaterials();
