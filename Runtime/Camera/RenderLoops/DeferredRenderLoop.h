#pragma once
// The deferred shading path: the opaque objects' surfaces drawn into the
// G-buffer by device jobs, reflections and lights added on top, the lit
// image left in the camera target. What cannot be drawn this way (no
// deferred sub-shader, lighting the G-buffer cannot hold) goes back to the
// driver's forward list. Also what both deferred paths share: the textures
// they hand back and the tests they make of each object.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Shaders/ShaderKeywordSet.h"

class Camera;
class CameraStackRenderingState;
class GfxDevice;
class Material;
class RenderTexture;
struct ColorRGBAf;
struct CachedStencilState;
struct CullResults;
struct DeferredShadowedLights;
struct LightingSnapshot;
struct MinMaxAABB;
struct RenderNode;
struct RenderSurfaceBase;
struct ShaderPassContext;
struct SharedMaterialData;

// What a deferred path hands back to the driver for drawing more objects into the depth.
struct DeferredPathOutputs
{
    // G-buffer target 0 or the normals buffer, or a depth texture of its own.
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    // depthTarget is such a depth texture: bound by itself.
    bool separateDepth = false;
};

// The opaque pass of rendering path 3. opaque is read; forward receives
// what must be drawn forward afterwards. Without the deferred shading
// material (or a G-buffer) nothing could be lit: the camera is cleared and
// every object handed forward.
void DoDeferredShadingLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                           CullResults& results, DeferredPathOutputs& outputs);

// ---- Shared by both deferred paths ----

// The pass groups a deferred path draws objects with.
inline constexpr int32_t kDeferredShadingPassGroup = 4;
inline constexpr int32_t kDeferredLightingPassGroup = 3;
// The object's sub-shader: the one chosen for it, else the shader's first
// for the path's pass group; -1 when it has none.
int32_t DeferredObjectSubShader(const RenderObjectData& object, int32_t passGroup);
// Whether an object draws a pass of that type: it is the path's light mode
// (named lightModeName) and the material does not disable it.
bool IsDeferredPassApplicable(const SharedMaterialData& material, int32_t passType, int32_t lightMode, const char* lightModeName);

// A shadow receiver in range: the node receives shadows and its view depth
// is within the shadow distance, or beyond it by less than its bounds'
// extent along the view axis (the third row of worldToCamera).
bool IsDeferredShadowReceiverInRange(const RenderObjectData& object, const RenderNode& node, const Matrix4x4f& worldToCamera, float shadowDistance);

// Near objects first in coarse steps: opaque sort mode 1, or 0 when the GPU
// does not remove hidden surfaces itself.
bool UseDeferredDistanceSort();
// The render settings' ambient colour, linearised in linear colour space
// (alpha kept).
ColorRGBAf DeferredAmbientColor();
// Sets "quarn_ShadowFadeCenterAndType" and "quarn_LightmapFade" (the fade
// values' x and y, then 1, 1) from the context's shadow data; returns the
// fade values the light pass reads.
Vector4f SetupDeferredShadowFade(const RenderLoopContext& context);
// "quarn_Ambient" from DeferredAmbientColor.
void SetDeferredAmbient(GfxDevice& device);
// The kept material of the graphics settings' deferred shading shader
// (lights, then the final pass); null when it is off or missing.
Material* GetDeferredShadingMaterial();

// The global shader pass context, else the fallback.
ShaderPassContext& DeferredPassContext(ShaderPassContext& fallback);
// The keywords and the stencil flag of the pass context as a path found
// them, put back on every exit.
class DeferredPassContextRestore
{
public:
    explicit DeferredPassContextRestore(ShaderPassContext& context);
    ~DeferredPassContextRestore();
    DeferredPassContextRestore(const DeferredPassContextRestore&) = delete;
    DeferredPassContextRestore& operator=(const DeferredPassContextRestore&) = delete;
    bool StencilStateEnabled() const { return m_StencilStateEnabled; }

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Keywords;
    bool m_StencilStateEnabled;
};
// The scene's lighting snapshot from the render settings and light probes.
void CaptureDeferredLighting(LightingSnapshot& snapshot);
// The main light is directional and casts shadows.
bool DeferredMainLightHasDirectionalShadows(const DeferredShadowedLights& lights);
// 0.01 more on every side, once some receiver extended the bounds.
void GrowDeferredReceiverBounds(MinMaxAABB& bounds);
// The camera's own depth buffer, else its target's (or the back buffer's).
RenderSurfaceBase* DeferredCameraDepthSurface(const Camera& camera, RenderTexture* cameraTarget);
// The camera target (null: the back buffer) with that depth.
void BindDeferredCameraTarget(RenderTexture* cameraTarget, RenderSurfaceBase* depth);

// The stack's texture of that kind at the camera's size, without depth,
// named, point filtered and created; null when it cannot be made.
RenderTexture* MakeDeferredStackTexture(CameraStackRenderingState& stack, int32_t kind, int32_t format, const char* name);

// Lets go of every kept material of the deferred paths (the lighting,
// reflections and light-pass materials; made again on next use); tests
// whose objects are all destroyed between them.
void ForgetDeferredPathMaterials();

// What every G-buffer draw writes to the stencil: the reference with mask
// 0xCF (bits 4 and 5 are kept), compare Always, replace on pass.
const CachedStencilState* CreateGBufferStencilState(GfxDevice& device);
