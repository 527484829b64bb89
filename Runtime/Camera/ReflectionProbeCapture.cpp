/*
 * Renders a reflection probe, or the sky alone when there is no probe, into a render texture
 * through a camera the caller supplies. CreateReflectionProbeTexture makes a fitting target;
 * CaptureReflectionProbe places the camera, overrides its settings and renders either cube faces
 * or one orthographic card. A scoped saver records the camera settings and the quality level's
 * shadow distance first and writes them back on each way out. That shadow distance belongs to the
 * whole quality level, so it also applies to anything else rendered while a capture is under way.
 */
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kProbeCaptureSource[] = "Runtime/Camera/ReflectionProbeCapture";
constexpr uint32_t kProbeTextureHideFlags = 61;
constexpr int32_t kTrilinearFilter = 2;
constexpr int32_t kCardRenderFlags = 4;
// Card extents are kept off zero so the projection stays finite.
constexpr float kCardMinimumExtent = 0.01f;

void LogResolutionWarning(const char* format, int32_t limit, const ReflectionProbe& probe, int32_t line)
{
    // format must take an integer and then a string, for the limit and the probe's name. The line
    // comes from the caller, so the entry points at the check that raised it.
    const core::string message = Format(format, limit, probe.GetName());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kProbeCaptureSource, line);
    entry.instanceID = probe.GetInstanceID();
    SubmitLogEntry(entry);
}

// OpenGL ES 2 lacks full mip chains for cube render targets.
bool DeviceHasCubemapMips()
{
    return GetGraphicsCaps().glesMajorVersion != 2;
}

// What the capture changes on the camera and the quality level, put back afterwards.
struct SavedCaptureCameraState
{
    // Must be constructed before the first setter runs, and the camera must outlive it, because
    // the destructor writes through the reference. The transform and target texture are not
    // recorded: each capture sets the transform afresh, and the card path restores the target
    // itself.
    explicit SavedCaptureCameraState(Camera& camera) : m_Camera(camera)
    {
        m_Near = camera.GetNear();
        m_Far = camera.GetFar();
        m_ClearFlags = camera.GetClearFlags();
        m_Background = camera.GetBackgroundColor();
        m_CullingMask = camera.GetCullingMask();
        m_OcclusionCulling = camera.GetUseOcclusionCulling();
        m_Orthographic = camera.GetOrthographic();
        m_OrthographicSize = camera.GetOrthographicSize();
        m_HDR = camera.GetHDR();
        m_Viewport = camera.GetNormalizedViewportRect();
        if (QualitySettings* quality = GetQualitySettings())
            m_ShadowDistance = quality->GetCurrent().shadowDistance;
    }
    ~SavedCaptureCameraState()
    {
        m_Camera.SetNear(m_Near);
        m_Camera.SetFar(m_Far);
        m_Camera.SetClearFlags(m_ClearFlags);
        m_Camera.SetBackgroundColor(m_Background);
        m_Camera.SetCullingMask(m_CullingMask);
        m_Camera.SetUseOcclusionCulling(m_OcclusionCulling);
        m_Camera.SetOrthographic(m_Orthographic);
        m_Camera.SetOrthographicSize(m_OrthographicSize);
        m_Camera.SetHDR(m_HDR);
        m_Camera.SetNormalizedViewportRect(m_Viewport);
        if (QualitySettings* quality = GetQualitySettings())
            quality->GetCurrentForChange().shadowDistance = m_ShadowDistance;
    }
    SavedCaptureCameraState(const SavedCaptureCameraState&) = delete;
    SavedCaptureCameraState& operator=(const SavedCaptureCameraState&) = delete;

    Camera& m_Camera;
    float m_Near = 0.3f;
    float m_Far = 1000.0f;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_Background{0, 0, 0, 0};
    uint32_t m_CullingMask = 0;
    bool m_OcclusionCulling = true;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    bool m_HDR = false;
    Rectf m_Viewport{0.0f, 0.0f, 1.0f, 1.0f};
    float m_ShadowDistance = 0.0f;
};
} // namespace

bool IsReflectionProbeHDRInUse(const ReflectionProbe& probe)
{
    // Both conditions must hold: a probe asking for HDR on a device whose default HDR format is
    // not a float one gets the LDR format in CreateReflectionProbeTexture.
    return probe.GetHDR() && IsFloatFormat(GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR));
}

int32_t GetReflectionProbeFaceSize(const ReflectionProbe& probe, const Texture* target)
{
    // Only the width is read, and sizes within the limits pass without rounding to a power of two:
    // 100 stays 100, 8 becomes 16 and 4096 becomes 2048.
    const int32_t size = target ? target->GetDataWidth() : probe.GetResolution();
    if (size < kReflectionProbeMinResolution)
    {
        LogResolutionWarning(
            "The minimum cubemap resolution is %d. The Reflection Probe '%s' will use this resolution instead when baking the cubemap.",
            kReflectionProbeMinResolution, probe, __LINE__);
        return kReflectionProbeMinResolution;
    }
    if (size > kReflectionProbeMaxResolution)
    {
        LogResolutionWarning(
            "The maximum cubemap resolution is %d. The Reflection Probe '%s' will use this resolution instead when baking the cubemap.",
            kReflectionProbeMaxResolution, probe, __LINE__);
        return kReflectionProbeMaxResolution;
    }
    return size;
}

RenderTexture* CreateReflectionProbeTexture(const ReflectionProbe& probe, const Texture* target)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t format = caps.GetDefaultFormat(IsReflectionProbeHDRInUse(probe) ? kDefaultFormatHDR : kDefaultFormatLDR);
    bool mips = DeviceHasCubemapMips();
    // An existing render texture overrides the device's answer, so the new texture has mips
    // exactly when that target has them. A target of another kind affects only the size.
    if (target && target->IsRenderTexture())
        mips = static_cast<const RenderTexture*>(target)->GetRenderTextureDesc().HasFlag(kRenderTextureMipMap);
    const int32_t size = GetReflectionProbeFaceSize(probe, target);

    RenderTexture* texture = NewRegisteredObject<RenderTexture>();
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kProbeTextureHideFlags);
    texture->SetName(probe.GetName());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetColorFormat(static_cast<int32_t>(format));
    texture->SetDepthFormat(kDepthFormatNone);
    texture->SetDimension(probe.GetProbeType() == 0 ? kTexDimCube : kTexDim2D);
    texture->SetSRGBReadWrite(IsSRGBFormat(format));
    texture->SetMipMap(mips);
    // Rendering into the texture does not fill its lower mip levels; they have to be produced in a
    // separate step.
    texture->SetAutoGenerateMips(false);
    if (mips)
        texture->SetFilterMode(kTrilinearFilter);
    texture->SetAnisoLevel(0);
    texture->Create();
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return texture;
}

ColorRGBAf QuantizeReflectionProbeBackground(const ColorRGBAf& color)
{
    // The trip through bytes limits each channel to steps of 1/255: 0.2 becomes 51 and returns as
    // 0.2, while 0.5 can only come back as a neighbouring step. The alpha of the input is ignored.
    const ColorRGBA bytes = ConvertColorRGBAfToColorRGBA(color);
    return ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, 1.0f);
}

void CaptureReflectionProbe(Camera& camera, RenderTexture& target, ReflectionProbe* probe, uint32_t faceMask, bool occlusionCulling)
{
    // No probe counts as type 0. Unsupported types leave before the saver exists, so camera and
    // target stay untouched.
    const int32_t type = probe ? probe->GetProbeType() : 0;
    if (type != 0 && type != 1)
        return;
    const SavedCaptureCameraState saved(camera);
    Transform* cameraTransform = camera.GetGameObjectPtr() ? camera.GetGameObject().GetTransformPtr() : nullptr;
    const GameObject* probeObject = probe ? probe->GetGameObjectPtr() : nullptr;
    Transform* probeTransform = probeObject ? probeObject->GetTransformPtr() : nullptr;
    camera.SetUseOcclusionCulling(occlusionCulling);

    if (!probe)
    {
        // The sky alone: a camera that culls every layer draws no renderer.
        if (cameraTransform)
        {
            cameraTransform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
            cameraTransform->SetRotation(Quaternionf::identity);
        }
        camera.SetOrthographic(false);
        camera.SetHDR(IsFloatFormat(static_cast<uint32_t>(target.GetGraphicsFormat())));
        camera.SetClearFlags(1);
        camera.SetCullingMask(0);
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(&target, faceMask);
        return;
    }

    camera.SetBackgroundColor(QuantizeReflectionProbeBackground(probe->GetBackgroundColor()));
    camera.SetNear(probe->GetNearClip());
    camera.SetFar(probe->GetFarClip());
    camera.SetClearFlags(probe->GetClearFlags());
    camera.SetCullingMask(probe->GetCullingMask());
    if (QualitySettings* quality = GetQualitySettings())
        quality->GetCurrentForChange().shadowDistance = probe->GetShadowDistance();

    if (type == 0)
    {
        if (cameraTransform)
        {
            // The faces are aligned to the world axes: only the probe's position counts, not its
            // rotation. Without a transform the capture is taken from the world origin.
            cameraTransform->SetPosition(probeTransform ? probeTransform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f));
            cameraTransform->SetRotation(Quaternionf::identity);
        }
        camera.SetOrthographic(false);
        // HDR follows the target's format rather than the probe's setting, so the camera's range
        // matches what the texture can hold.
        camera.SetHDR(IsFloatFormat(static_cast<uint32_t>(target.GetGraphicsFormat())));
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(&target, faceMask);
        return;
    }

    // A card: looking back at the probe's plane from its near clip distance.
    const Matrix4x4f localToWorld = probeTransform ? probeTransform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    const Vector3f scale = probeTransform ? probeTransform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    if (cameraTransform)
    {
        // The camera stands on the probe's Z axis and looks back along it. An unrotated, unscaled
        // probe at the origin with a near clip of 0.3 puts the camera at (0, 0, 0.3) facing -Z, so
        // its near plane falls on the probe's plane and whatever lies between the two is clipped.
        Quaternionf rotation = Quaternionf::identity;
        LookRotationToQuaternion(-localToWorld.GetAxisZ(), -localToWorld.GetAxisY(), rotation);
        cameraTransform->SetPosition(localToWorld.GetPosition() + localToWorld.GetAxisZ() * probe->GetNearClip());
        cameraTransform->SetRotation(rotation);
    }
    // The raised height serves both as size and as divisor: scale (4, 2) gives size 2 and aspect
    // 2, while (4, 0) gives size 0.01 and aspect 400 instead of a division by zero.
    const float height = std::max(scale.y, kCardMinimumExtent);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(height);
    camera.SetAspect(std::max(scale.x, kCardMinimumExtent) / height);
    // Put back by hand after the render, as the saver does not hold it. faceMask plays no part for
    // a card.
    RenderTexture* previousTarget = camera.GetTargetTexture();
    camera.SetTargetTexture(&target);
    camera.StandaloneRender(kCardRenderFlags, nullptr, core::string());
    camera.SetTargetTexture(previousTarget);
}

void RenderReflectionProbeFacesWithCamera(ReflectionProbe& probe, Camera& camera, RenderTexture& target, uint32_t faceMask)
{
    // Passing a reference's address means the sky-only path is never taken from here.
    CaptureReflectionProbe(camera, target, &probe, faceMask, probe.GetUseOcclusionCulling());
}
