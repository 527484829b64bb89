/*
 * Answers two questions for the image filter chain: which pooled texture to use between filters,
 * and which target the current camera reads or writes. Temporaries come from the render buffer
 * manager, get one common name and orientation, and must be returned through the release function.
 * Target queries go to the camera stack state when there is one and otherwise fall back to the
 * camera's own target texture. In those queries a null result can mean the back buffer, while for
 * a temporary it means that none was available.
 */
#include "Runtime/Camera/ImageFilterTargets.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"

namespace
{
constexpr const char* kImageFilterTemporaryName = "ImageEffects Temp";

// Named for the chain and upright for rendering into.
RenderTexture* PrepareImageFilterTemporary(RenderTexture* texture)
{
    // The pool may have given nothing, and the null is passed on to the caller.
    if (!texture)
        return nullptr;
    texture->SetName(kImageFilterTemporaryName);
    texture->SetTexelHeightSign(true);
    return texture;
}

// The stack state of the camera being rendered; a camera drawn without one
// (no camera loop or standalone render around it) is a stack of its own that
// draws straight into its target.
CameraStackRenderingState* ImageFilterStackState()
{
    // The render manager is asked for a stack state only while a camera is current, so outside a
    // camera's render the queries below take their fallback.
    return GetImageFilterCamera() ? GetRenderManager().GetCurrentCameraState() : nullptr;
}

// Null both when no camera is current and when the camera has no target texture.
RenderTexture* ImageFilterCameraTargetTexture()
{
    const Camera* camera = GetImageFilterCamera();
    return camera ? camera->GetTargetTexture() : nullptr;
}
} // namespace

RenderTexture* GetImageFilterTemporary(const RenderTextureDesc& like, bool hdr, bool clearDynamicScale, bool setSRGB)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (!pool)
        return nullptr;
    // Works on a copy, so the caller's descriptor stays as it was and fields not overridden below
    // keep their values.
    RenderTextureDesc desc = like;
    desc.antiAliasing = 1;
    desc.colorFormat = Camera::GetDefaultColorFormat(hdr);
    desc.depthFormat = kDepthFormatNone;
    if (clearDynamicScale)
        desc.SetFlag(kRenderTextureUseDynamicScale, false);
    // The flag follows the colour format: an sRGB write needs the sRGB variant.
    if (setSRGB)
    {
        // Must follow the choice of colorFormat above, because the sRGB variant is derived from
        // that format.
        desc.colorFormat = int32_t(GetSRGBFormat(uint32_t(desc.colorFormat)));
        desc.SetFlag(kRenderTextureSRGB, true);
    }
    return PrepareImageFilterTemporary(pool->GetTempBufferFromDesc(desc));
}

RenderTexture* GetImageFilterCameraSizedTemporary(bool array, bool hdr)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (!pool)
        return nullptr;
    // The -1 sizes stand for the camera's dimensions. An array request passes two slices and
    // kTempBufferArray, a plain one passes one slice and no flags.
    return PrepareImageFilterTemporary(pool->GetTempBuffer(-1, -1, array ? 2 : 1, kDepthFormatNone, Camera::GetDefaultColorFormat(hdr),
                                                           array ? uint32_t(kTempBufferArray) : 0u, 1, 0));
}

void ReleaseImageFilterTemporary(RenderTexture* texture)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool && texture)
        pool->ReleaseTempBuffer(texture);
}

Camera* GetImageFilterCamera()
{
    return GetRenderManager().GetCurrentCamera();
}

RenderTexture* GetImageFilterStackTarget(bool eyeAware)
{
    // The eye choice matters only with a stack state; the fallback ignores it.
    if (const CameraStackRenderingState* state = ImageFilterStackState())
        return state->GetTargetTexture(eyeAware);
    return ImageFilterCameraTargetTexture();
}

RenderTexture* GetOrCreateImageFilterCameraTarget()
{
    if (CameraStackRenderingState* state = ImageFilterStackState())
        return state->GetOrCreateCameraTarget();
    // Nothing is created on this path, so the result is null for a camera that draws to the back
    // buffer.
    return ImageFilterCameraTargetTexture();
}

RenderTexture* GetImageFilterFinalTarget()
{
    const CameraStackRenderingState* state = ImageFilterStackState();
    if (!state)
        return ImageFilterCameraTargetTexture();
    switch (state->GetTargetType())
    {
    case kCameraStackTargetBackBuffer:
        return nullptr;
    // The three VR target types all end in the texture of the eye being rendered, or in null when
    // there is no VR device.
    case kCameraStackTargetVRIntermediate:
    case kCameraStackTargetVREyeTexture:
    case kCameraStackTargetVRTextureArray:
    {
        const IVRDevice* vr = GetIVRDevice();
        return vr ? vr->GetEyeTextureForEye(state->GetCurrentEye()) : nullptr;
    }
    default:
        return ImageFilterCameraTargetTexture();
    }
}

bool IsImageFilterCameraLastOfStack()
{
    const CameraStackRenderingState* state = ImageFilterStackState();
    // A camera without a stack state counts as last, so its filters finish in its own target.
    return !state || state->IsCurrentCameraLast();
}
