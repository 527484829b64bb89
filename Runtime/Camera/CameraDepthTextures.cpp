/*
 * Renders the culled scene into temporary textures holding depth, depth with normals, or world
 * positions, and binds them by global name for later shaders. UpdateDepthTextures decides which of
 * the first two are needed from the camera's mode, the rendering path, shadows and device support,
 * then runs their passes; UpdateODSWorldTexture is a separate entry point. Each pass follows the
 * same path: release the old texture, take a new one from the pool as the active target, clear it,
 * set up the camera, draw between two camera events, and publish. The camera holds the textures
 * until the next pass of that kind or a release.
 */
#include "Runtime/Camera/CameraDepthTextures.h"
#include <cmath>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr int32_t kDepthTextureBit = 1;
constexpr int32_t kDepthNormalsTextureBit = 2;
constexpr int32_t kRenderingPathDeferredLighting = 2;
constexpr int32_t kRenderingPathDeferredShading = 3;
constexpr uint32_t kDepthPassDepthBuffer = 2;
constexpr int32_t kDepthPassPointFilter = 0;
constexpr uint32_t kDepthPassClearAll = 7;
constexpr int32_t kRenderTextureFormatDefault = 0;
constexpr int32_t kReadWriteLinear = 1;
constexpr int32_t kRenderTextureFormatARGBFloat = 11;
const char kCameraODSWorldTextureName[] = "_CameraODSWorldTexture";

ProfilerMarker gUpdateDepthTextureMarker(kProfilerCategoryRender, "UpdateDepthTexture");
ProfilerMarker gUpdateDepthNormalsTextureMarker(kProfilerCategoryRender, "UpdateDepthNormalsTexture");
ProfilerMarker gUpdateODSWorldTextureMarker(kProfilerCategoryRender, "UpdateODSWorldTexture");

// These hold no usable index until InitializeCameraDepthTextureNames has run; the publishing step
// reads their index directly.
FastPropertyName gCameraDepthTextureName;
FastPropertyName gLastCameraDepthTextureName;
FastPropertyName gCameraDepthNormalsTextureName;
FastPropertyName gLastCameraDepthNormalsTextureName;
FastPropertyName gCameraODSWorldTextureName;

void InitializeCameraDepthTextureNames(void*)
{
    gCameraDepthTextureName.Init(kCameraDepthTextureName);
    gLastCameraDepthTextureName.Init(kLastCameraDepthTextureName);
    gCameraDepthNormalsTextureName.Init(kCameraDepthNormalsTextureName);
    gLastCameraDepthNormalsTextureName.Init(kLastCameraDepthNormalsTextureName);
    gCameraODSWorldTextureName.Init("_CameraODSWorldTexture");
}

// Opens a profiler sample and a device event for the lifetime of a block and closes them in
// reverse order, so they stay nested on early returns too. It keeps a reference, so the marker
// must outlive the scope; the ones used here live at namespace scope.
class DepthPassMarkerScope
{
public:
    explicit DepthPassMarkerScope(const ProfilerMarker& marker) : m_Marker(marker)
    {
        ProfilerBegin(m_Marker);
        GetGfxDevice().BeginProfileEvent(&m_Marker);
    }
    ~DepthPassMarkerScope()
    {
        GetGfxDevice().EndProfileEvent(&m_Marker);
        ProfilerEnd(m_Marker);
    }
    DepthPassMarkerScope(const DepthPassMarkerScope&) = delete;
    DepthPassMarkerScope& operator=(const DepthPassMarkerScope&) = delete;

private:
    const ProfilerMarker& m_Marker;
};

// The size of a depth pass's texture: the current camera's pixel size (-1),
// or the VR eye texture's share of the viewport for a stereo camera.
void DepthPassTextureSize(const Camera& camera, int32_t& width, int32_t& height)
{
    width = -1;
    height = -1;
    const IVRDevice* vr = GetIVRDevice();
    // Without stereo, a device or an eye texture that has a size, both values stay at -1 and the
    // pool picks the camera's size.
    if (!camera.GetStereoEnabled() || !vr || vr->GetEyeTextureWidth() == 0)
        return;
    const uint32_t eyeWidth = vr->GetEyeTextureWidth(), eyeHeight = vr->GetEyeTextureHeight();
    const Rectf& viewport = camera.GetNormalizedViewportRect();
    // Adding 0.5 before the floor rounds to nearest: 1001 pixels at half width give 500.5 and so
    // 501.
    width = SaturatingFloatToInt32(std::floor(static_cast<float>(eyeWidth) * viewport.width + 0.5f));
    height = SaturatingFloatToInt32(std::floor(static_cast<float>(eyeHeight) * viewport.height + 0.5f));
}

// Takes a texture from the pool and makes it the active target, which is why callers can clear
// straight away. On null the active target hasn't changed, so a caller must stop before it clears
// or draws.
RenderTexture* GetDepthPassTexture(const Camera& camera, int32_t colorFormat, const char* name)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (!pool)
        return nullptr;
    int32_t width = -1, height = -1;
    DepthPassTextureSize(camera, width, height);
    const uint32_t flags = camera.IsDynamicallyScaled() ? kTempBufferDynamicScale : 0u;
    RenderTexture* texture = pool->GetTempBuffer(width, height, 1, kDepthPassDepthBuffer, colorFormat, flags, 1, 0);
    if (!texture)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kDepthPassPointFilter);
    RenderTexture::SetActive(texture, 0, -1, texture->GetTextureDimension() == kTexDim2DArray ? -1 : 0, 0);
    return texture;
}

// Takes the pointer by reference and nulls it even when there is no pool, so the camera doesn't
// keep a texture it gave back and a second call does nothing.
void ReleaseDepthPassTexture(RenderTexture*& texture)
{
    if (texture)
    {
        if (RenderBufferManager* pool = GetRenderBufferManager())
            pool->ReleaseTempBuffer(texture);
    }
    texture = nullptr;
}

void PublishDepthPassTexture(ShaderPassContext& context, const FastPropertyName& name, const FastPropertyName& lastName,
                             const RenderTexture& texture)
{
    // Samplers find the device texture with its dimension and texel size.
    SetSheetTexture(context.properties, ShaderPropertyID{name.index}, &texture);
    // The current and the "last" name get the same texture. A later camera that renders no texture
    // of its own leaves both bindings as they are.
    SetSheetTexture(context.properties, ShaderPropertyID{lastName.index}, &texture);
}
} // namespace

void Camera::UpdateDepthTextures(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags)
{
    // Switched off first because the code below only ever enables it; a value left in the context
    // by earlier rendering would otherwise survive.
    context.keywords.Disable(kCameraKeywordSoftParticles);
    const QualitySettings* quality = GetQualitySettings();
    const bool softParticles = !m_State.m_Orthographic && quality && quality->GetCurrent().softParticles;
    const int32_t path = GetRenderingPath();
    const bool deferred = path == kRenderingPathDeferredLighting || path == kRenderingPathDeferredShading;
    // Deferred paths enable the keyword here, since they may well return below with nothing to
    // render.
    if (softParticles && deferred)
        context.keywords.Enable(kCameraKeywordSoftParticles);

    const GraphicsCaps& caps = GetGraphicsCaps();
    // Other bits of the mode are dropped, so the zero test below sees just the two textures
    // handled here.
    int32_t wanted = m_State.m_DepthTextureMode & (kDepthTextureBit | kDepthNormalsTextureBit);
    if (deferred)
    {
        // Deferred paths have their own depth buffer: only a device that
        // cannot sample it needs the separate depth texture, and depth-normals
        // come from the G-buffer.
        wanted = caps.canSampleDeferredDepth ? 0 : (wanted | kDepthTextureBit) & kDepthTextureBit;
    }
    else if (!inputs.replacementShader && inputs.shadowedDirectionalLight && AreShadowsEnabled())
    {
        // A forward camera that sees a shadowed directional light may need depth it never asked
        // for: screen-space shadows are worked out from the depth texture. That applies when the
        // active tier uses cascades and the screen-space shadow shader isn't disabled (mode 0).
        const GraphicsSettings* settings = GetGraphicsSettings();
        const bool cascades = settings && settings->GetTierSettings(caps.activeTier).useCascadedShadowMaps;
        if (cascades && settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode != 0)
            wanted |= kDepthTextureBit;
    }
    // Returning here releases nothing: textures from an earlier pass stay with the camera until
    // ReleaseDepthTextures or the next pass.
    if (wanted == 0 || !caps.hasDepthTexture || !IsValidToRender())
        return;

    // Outside the deferred paths soft particles have to sample the depth texture, so the keyword
    // waits until it is certain that the pass will be attempted.
    if ((wanted & kDepthTextureBit) != 0 && softParticles)
        context.keywords.Enable(kCameraKeywordSoftParticles);
    if ((wanted & kDepthTextureBit) != 0)
        UpdateDepthTexture(inputs, context, renderFlags);
    if ((wanted & kDepthNormalsTextureBit) != 0)
        UpdateDepthNormalsTexture(inputs, context, renderFlags);
    // A pass leaves its own texture as the active target. On OpenGL ES the camera's target is
    // bound again here, and only if there is a texture to move away from.
    const bool rendered = m_DepthTexture || m_DepthNormalsTexture;
    if (rendered && IsGfxDeviceTypeGLES(GetGfxDevice().GetRenderer()))
        RenderTexture::SetActive(m_CurrentTargetTexture, 0, -1, 0, 0);
}

void Camera::UpdateDepthTexture(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t /*renderFlags*/)
{
    DepthPassMarkerScope scope(gUpdateDepthTextureMarker);
    // The old texture goes back before a new one is requested, which lets the pool hand out the
    // same one again.
    ReleaseDepthPassTexture(m_DepthTexture);
    RenderTexture* texture = GetDepthPassTexture(*this, kGraphicsFormatDepthAuto, "Camera DepthTexture");
    if (!texture)
        return;
    m_DepthTexture = texture;
    GfxDevice& device = GetGfxDevice();
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    // Depth 1 and white stand for the far end, so pixels that nothing covers read as farthest
    // away.
    device.Clear(kDepthPassClearAll, &white, 1.0f, 0);

    // The camera is set up before the event fires, so commands attached to the event run with this
    // camera's state and with the cleared texture bound.
    SetupRender(context, GetCameraRenderingParams(), 0);
    FireCameraEvent(*this, kCameraEventBeforeDepthTexture, context);
    // With no scene the cleared texture is still published, and shaders don't read a released one.
    if (inputs.scene)
        RenderDepthPassForScene(*inputs.scene, ReplacementShaderContext{inputs.replacementShader, inputs.replacementTag}, false, context);
    device.SetInvertProjectionMatrix(false);
    // Published before the after-event, so commands attached there can already sample the texture
    // by name.
    PublishDepthPassTexture(context, gCameraDepthTextureName, gLastCameraDepthTextureName, *texture);
    FireCameraEvent(*this, kCameraEventAfterDepthTexture, context);
}

void Camera::UpdateDepthNormalsTexture(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    if (!settings)
        return;
    const BuiltinShaderSettings& depthNormals = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    // Mode 0 means the built-in shader is switched off. This is settled before the old texture is
    // released, so a missing shader leaves the previous texture in place.
    Shader* shader = depthNormals.m_Mode != 0 ? depthNormals.m_Shader.Resolve() : nullptr;
    if (!shader)
        return;
    DepthPassMarkerScope scope(gUpdateDepthNormalsTextureMarker);
    ReleaseDepthPassTexture(m_DepthNormalsTexture);
    // Linear read and write, because the texels are encoded data that an sRGB conversion would
    // distort.
    const int32_t format = GetGraphicsFormatForRenderTexture(kRenderTextureFormatDefault, kReadWriteLinear);
    RenderTexture* texture = GetDepthPassTexture(*this, format, "Camera DepthNormalsTexture");
    if (!texture)
        return;
    m_DepthNormalsTexture = texture;
    RenderIntoTextureWithReplacement(inputs, context, renderFlags, shader, texture, kCameraDepthNormalsTextureName,
                                     ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), kLastCameraDepthNormalsTextureName,
                                     kCameraEventBeforeDepthNormalsTexture, kCameraEventAfterDepthNormalsTexture);
}

// Shared body of the replacement passes. The texture must already be the active target: the clear
// and the draws go to whatever is bound, and the pointer is used only for publishing. A null
// texture skips the publishing, but both events still fire.
void Camera::RenderIntoTextureWithReplacement(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t /*renderFlags*/,
                                              Shader* shader, RenderTexture* texture, const char* textureName,
                                              const ColorRGBAf& clearColor, const char* secondTextureName, int32_t eventBefore,
                                              int32_t eventAfter)
{
    GfxDevice& device = GetGfxDevice();
    device.Clear(kDepthPassClearAll, &clearColor, 1.0f, 0);
    SetupRender(context, GetCameraRenderingParams(), 0);
    FireCameraEvent(*this, eventBefore, context);
    // The replacement shader's sub-shaders are picked by each object's "RenderType" tag. Uncovered
    // pixels keep the clear colour.
    if (inputs.scene)
        RenderReplacementPassForScene(*inputs.scene, shader, "RenderType", context);
    device.SetInvertProjectionMatrix(false);
    if (texture)
    {
        SetSheetTexture(context.properties, PropertyIDFromName(textureName), texture);
        SetSheetTexture(context.properties, PropertyIDFromName(secondTextureName), texture);
    }
    FireCameraEvent(*this, eventAfter, context);
}

void Camera::UpdateODSWorldTexture(const CameraDepthPassInputs& inputs, ShaderPassContext& context, int32_t renderFlags)
{
    // The shader is looked up by name once and then remembered by instance ID. If it no longer
    // resolves, the search below runs again.
    Shader* shader = PPtr<Shader>::FromInstanceID(m_ODSWorldShaderID).Resolve();
    if (!shader)
    {
        ScriptMapper* mapper = GetScriptMapper();
        shader = mapper ? mapper->FindShader("Hidden/Internal-ODSWorldTexture") : nullptr;
        if (!shader)
            shader = FindBuiltinShaderByName("Hidden/Internal-ODSWorldTexture");
        if (!shader)
        {
            // "Diffuse" stands in after the error is logged. Its ID is cached as well, so later
            // calls neither search nor log again; if that is missing too, the ID becomes 0 and the
            // next call retries.
            SubmitLogEntry(MakeLogEntry("Unable to find ODSWorldTexture shader", kLogModeError, "Runtime/Camera/CameraDepthTextures", __LINE__));
            shader = mapper ? mapper->FindShader("Diffuse") : nullptr;
        }
        m_ODSWorldShaderID = shader ? shader->GetInstanceID() : 0;
    }
    DepthPassMarkerScope scope(gUpdateODSWorldTextureMarker);
    ReleaseDepthPassTexture(m_ODSWorldTexture);
    const int32_t format = GetGraphicsFormatForRenderTexture(kRenderTextureFormatARGBFloat, kReadWriteLinear);
    RenderTexture* texture = GetDepthPassTexture(*this, format, "Camera ODSWorldTexture");
    if (!texture)
        return;
    m_ODSWorldTexture = texture;
    // The same name goes in twice because this texture has no "last" variant; the second binding
    // repeats the first. The depth-normals events serve this pass too.
    RenderIntoTextureWithReplacement(inputs, context, renderFlags, shader, texture, kCameraODSWorldTextureName, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
                                     kCameraODSWorldTextureName, kCameraEventBeforeDepthNormalsTexture, kCameraEventAfterDepthNormalsTexture);
}

void Camera::ReleaseDepthTextures()
{
    // Both pointers end up null, which is what the `rendered` test in UpdateDepthTextures relies
    // on.
    ReleaseDepthPassTexture(m_DepthTexture);
    ReleaseDepthPassTexture(m_DepthNormalsTexture);
}

// Registers the name set-up with the static initialisation list; no counterpart for shutdown is
// given.
static StaticInitCleanupEntry gCameraDepthTexturesStaticInit(&InitializeCameraDepthTextureNames, nullptr, 0);
