/*
 * Detaches cameras from render targets that are being released, and chooses the colour format of a
 * camera's target. Both release functions walk the whole camera list, undo each matching camera's
 * use of the target, and log only for cameras that are in the render manager. They read the
 * instance id of the texture they are given, so it must still be alive when they are called.
 */
#include "Runtime/Graphics/CameraTargets.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Camera/CameraTargets.cpp";
// Intermediate target formats: 16-bit float RGBA, packed 11/11/10 float, and two 10-bit LDR formats.
constexpr uint32_t kTargetFormatHalfRGBA = 48;
constexpr uint32_t kTargetFormatPackedFloat = 74;
constexpr uint32_t kTargetFormatLDR10A = 75;
constexpr uint32_t kTargetFormatLDR10B = 78;
constexpr int32_t kHDRModeHalf = 1;
constexpr int32_t kHDRModePackedFloat = 2;

// Every camera, listed in the render manager or not (a disabled one keeps its targets too).
template <class Visit>
void ForEachCamera(Visit visit)
{
    for (Camera* camera : GetAllCamerasList())
        visit(*camera);
}

void Log(const char* message, int32_t mode, const RenderTexture* texture, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kSourceFile, line);
    entry.instanceID = texture ? texture->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}

// Compares by address. A null surface would match a camera that has no depth buffer, so null has
// to be filtered out before the call.
bool IsExplicitSurfaceOf(const Camera& camera, const RenderSurfaceBase* surface)
{
    if (camera.GetTargetDepthBuffer() == surface)
        return true;
    for (int32_t i = 0; i < camera.GetTargetColorBufferCount(); ++i)
    {
        if (camera.GetTargetColorBuffer(i) == surface)
            return true;
    }
    return false;
}

// Enabled on an active game object: a camera that would render into the target.
bool IsRenderingCamera(const Camera& camera)
{
    return camera.IsAddedToManager();
}

bool CameraTargetFormatRenders(const GraphicsCaps& caps, uint32_t format)
{
    return caps.IsFormatSupported(format, FormatUsage::kRender);
}
} // namespace

// A camera is affected in two ways: the surface was set on it explicitly, or the surface belongs
// to its target texture. Either one resets its target buffers.
void CameraReleaseTargetSurface(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    if (!surface)
        return;
    // 0 stands for no texture and is excluded below; otherwise a surface without a texture would
    // match each camera that has no target texture.
    const int32_t textureID = texture ? texture->GetInstanceID() : 0;
    ForEachCamera([&](Camera& camera) {
        const bool explicitSurface = IsExplicitSurfaceOf(camera, surface);
        const bool ownsTarget = textureID != 0 && camera.GetTargetTextureInstanceID() == textureID;
        if (explicitSurface || ownsTarget)
            camera.ResetTargetBuffers();
        // Tested apart from the reset above, because the texture currently rendered into need not
        // be the camera's own target texture.
        if (texture && camera.GetCurrentTargetTexture() == texture)
            camera.SetCurrentTargetTexture(nullptr);
        // Limited to cameras without a target texture; those that have one are reported by
        // CameraReleaseTargetTexture.
        if (explicitSurface && camera.GetTargetTextureInstanceID() == 0 && IsRenderingCamera(camera))
        {
            const core::string message = Format("Releasing a render texture which is being used as a camera target (via "
                                                "Camera.SetTargetBuffers) for camera with name '%s'.",
                                                camera.GetName());
            Log(message.c_str(), kLogModeWarningWithFileLine, texture, __LINE__);
        }
    });
}

void CameraReleaseTargetTexture(const RenderTexture* texture)
{
    // Without a texture no camera can be using it (a camera without a
    // target texture is not "using" a null one).
    if (!texture || texture->GetInstanceID() == 0)
        return;
    ForEachCamera([&](Camera& camera) {
        // By id: a texture being destroyed no longer resolves.
        if (camera.GetTargetTextureInstanceID() != texture->GetInstanceID())
            return;
        camera.SetTargetTexture(nullptr);
        // A camera outside the render manager is detached too, but silently.
        if (IsRenderingCamera(camera))
            Log("Releasing render texture that is set as Camera.targetTexture!", kLogModeError, texture, __LINE__);
    });
}

// Works down a list of fallbacks: the tier's HDR format, the 10-bit formats when plain LDR is not
// allowed, the VR eye texture's format, and last the default LDR format. The 10-bit formats belong
// to the non-HDR branch, so an HDR request that finds no renderable format goes straight on to the
// eye texture.
int32_t Camera::GetCameraTargetColorFormat(bool hdr, bool gles2Exception, bool ldrAllowed)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsSettings* settings = GetGraphicsSettings();
    const TierGraphicsSettings* tier = settings ? &settings->GetTierSettings(caps.activeTier) : nullptr;
    const bool gles2 = IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20;
    if (tier && tier->useHDR && hdr && !(gles2Exception && gles2))
    {
        // An unknown HDR mode gives 0 and skips to the half-float format. Packed float does the
        // same when it cannot be rendered to: 74 is tried first, then 48.
        const uint32_t chosen = tier->hdrMode == kHDRModePackedFloat ? kTargetFormatPackedFloat
                                : tier->hdrMode == kHDRModeHalf      ? kTargetFormatHalfRGBA
                                                                     : 0u;
        if (chosen != 0 && CameraTargetFormatRenders(caps, chosen))
            return static_cast<int32_t>(chosen);
        if (CameraTargetFormatRenders(caps, kTargetFormatHalfRGBA))
            return static_cast<int32_t>(kTargetFormatHalfRGBA);
    }
    else if (!ldrAllowed)
    {
        for (uint32_t format : {kTargetFormatLDR10A, kTargetFormatLDR10B})
        {
            if (CameraTargetFormatRenders(caps, format))
                return static_cast<int32_t>(format);
        }
    }
    RenderTextureDesc eye;
    // The descriptor is read only if the device reports that it filled it in.
    if (const IVRDevice* vr = GetIVRDevice(); vr && vr->GetEyeTextureDescriptor(eye))
        return eye.colorFormat;
    return static_cast<int32_t>(caps.GetDefaultFormat(kDefaultFormatLDR));
}
