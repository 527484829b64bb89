/*
 * Clears a camera's render target, draws its skybox between two camera events and copies pixels
 * already in the target into an intermediate texture. Camera::Clear picks the colour, converts it
 * when the device clears with linear values, and passes it to ClearCameraTarget, which turns the
 * clear flags into a buffer mask and limits the clear to the camera's rectangle by scissor. The
 * copy goes through a temporary buffer when target and intermediate differ in samples or format,
 * and makes the previously active target active again at its end.
 */
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Threads/TimeTicks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Bits of the device's clear mask: 7 is the colour bit 1 plus 6 for depth and stencil.
constexpr uint32_t kClearColorBit = 1;
constexpr uint32_t kClearAll = 7;
constexpr uint32_t kClearDepthStencil = 6;
constexpr int32_t kSinglePassSideBySide = 1;

ProfilerMarker gClearMarker(kProfilerCategoryRender, "Clear");

// Background colours are given in sRGB; a device that writes linear colours clears with linear values.
bool ClearColorsAreLinear(GfxDevice& device)
{
    const int32_t renderer = device.GetRenderer();
    if (renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES3x)
        return GetActiveColorSpace() == 1;
    return device.GetSRGBWrite();
}

float ClearGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}

// Rounds halves upwards, also below zero: 10.5 gives 11 and -0.5 gives 0.
int32_t RoundClearEdge(float value)
{
    return SaturatingFloatToInt32(std::floor(value + 0.5f));
}
} // namespace

void ClearCameraTarget(uint32_t clearType, const ColorRGBAf& color, bool hasSkybox, bool colorOnly, const Rectf& rect)
{
    uint32_t mask = 0;
    switch (clearType)
    {
    case kCameraClearSkybox:
        // The skybox will cover the colour, so clearing it is skipped unless the device needs it.
        // Without a skybox material the background colour has to fill the target.
        mask = hasSkybox && !GetGraphicsCaps().needsColorClearBeforeSkybox ? kClearDepthStencil : kClearAll;
        break;
    case kCameraClearSolidColor:
        mask = kClearAll;
        break;
    case kCameraClearDepth:
        mask = kClearDepthStencil;
        break;
    default:
        // Leaves before the profiler marker opens, so its begin and end stay paired.
        return;
    }
    // For a camera that clears just depth this gives 6 & 1 = 0, an empty mask.
    if (colorOnly)
        mask &= kClearColorBit;

    GfxDevice& device = GetGfxDevice();
    ProfilerBegin(gClearMarker);
    device.BeginProfileEvent(&gClearMarker);
    const int32_t stereoMode = device.GetStereoSupport().GetSinglePassStereoMode();
    if (stereoMode != 0)
    {
        const int32_t height = RoundClearEdge(rect.height);
        int32_t width = RoundClearEdge(rect.width);
        int32_t secondX = 0;
        if (stereoMode == kSinglePassSideBySide)
        {
            // Side by side, both eyes share one texture, so an eye gets at most half its width.
            // With a texture 2000 wide and a rectangle 1500 wide, width becomes 1000 and the
            // second eye starts at x 1000. Without a VR device the rectangle's own width stays.
            const IVRDevice* vr = GetIVRDevice();
            const int32_t eyeWidth = vr ? static_cast<int32_t>(vr->GetEyeTextureWidth()) : 0;
            if (eyeWidth > 0 && eyeWidth / 2 < width)
                width = eyeWidth / 2;
            secondX = width;
        }
        const RectInt eyes[2] = {RectInt(0, 0, width, height), RectInt(secondX, 0, width, height)};
        device.SetStereoScissorRects(eyes);
    }
    else
    {
        device.SetScissorRect(RoundRectfToRectInt(rect));
    }
    const uint64_t start = GetTimeTicks();
    device.Clear(mask, &color, 1.0f, 0);
    device.GetFrameStatsForWrite().clearTicks += GetTimeTicks() - start;
    // The scissor was set for this clear alone; left on, it would also cut the draws that follow.
    device.DisableScissor();
    device.EndProfileEvent(&gClearMarker);
    ProfilerEnd(gClearMarker);
}

Material* Camera::GetSkyboxMaterial() const
{
    // No skybox component is registered on this platform: cameras draw the scene's.
    return GetSceneSkyboxMaterial();
}

void Camera::Clear(bool colorOnly)
{
    Material* skybox = GetSkyboxMaterial();
    uint32_t clearType = m_State.m_ClearFlags;
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    // With a skybox to draw the colour stays transparent black, even if the device forces a colour
    // clear. Alpha is not gamma encoded, so the conversion below leaves it alone.
    if (!(skybox && clearType == kCameraClearSkybox))
    {
        color = m_State.m_BackGroundColor;
        if (ClearColorsAreLinear(GetGfxDevice()))
        {
            color.r = ClearGammaToLinear(color.r);
            color.g = ClearGammaToLinear(color.g);
            color.b = ClearGammaToLinear(color.b);
        }
    }
    ClearCameraTarget(clearType, color, skybox != nullptr, colorOnly, GetRenderRectangle());
}

void Camera::RenderSkybox(ShaderPassContext& context)
{
    // The two events belong to a skybox that is really drawn, so neither fires without one.
    if (m_State.m_ClearFlags != kCameraClearSkybox || !GetSkyboxMaterial())
        return;
    FireCameraEvent(*this, kCameraEventBeforeSkybox, context);
    ::RenderSkybox(GetSkyboxMaterial(), *this, context);
    FireCameraEvent(*this, kCameraEventAfterSkybox, context);
}

void Camera::CopyTargetIntoIntermediate()
{
    RenderTexture* intermediate = m_CurrentTargetTexture;
    // A stereo camera copies the VR device's eye texture of the eye being rendered.
    RenderTexture* target = GetTargetTexture();
    if (const IVRDevice* vr = GetIVRDevice(); vr && GetStereoEnabled())
    {
        const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
        target = vr->GetEyeTextureForEye(state ? state->GetCurrentEye() : 0);
    }
    if (!intermediate || intermediate == target)
        return;
    const RectInt rect = GetScreenViewportRectInt();
    int32_t sourceY = rect.y;
    // Counts y from the opposite edge: in a target 1080 high, a rectangle at y 100 with height 200
    // is read from 780.
    if (target && !GetGraphicsCaps().textureOriginIsTop)
        sourceY = target->GetDataHeight() - rect.y - rect.height;

    RenderTexture* grab = intermediate;
    RenderBufferManager* pool = GetRenderBufferManager();
    // A null target is never direct, so it takes the road through the temporary buffer with one
    // sample.
    const bool direct = target && target->GetSampleCount() == intermediate->GetSampleCount() &&
                        target->GetGraphicsFormat() == intermediate->GetGraphicsFormat();
    if (!direct)
    {
        const int32_t samples = target ? target->GetSampleCount() : 1;
        grab = pool ? pool->GetTempBuffer(rect.width, rect.height, 1, 0, intermediate->GetGraphicsFormat(), 0, samples, 0) : nullptr;
        // On failure the intermediate keeps its content, and the active target has not been
        // changed yet.
        if (!grab || !RenderTexture::CreateIfNeeded(grab))
        {
            if (grab)
                pool->ReleaseTempBuffer(grab);
            return;
        }
    }

    RenderTexture* previous = RenderTexture::GetActiveTargetOwner(0);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    grab->GrabPixels(rect.x, sourceY, std::min(grab->GetDataWidth(), rect.width), std::min(grab->GetDataHeight(), rect.height));
    if (grab != intermediate)
    {
        if (!target)
            grab->SetNotFlipped(true);
        // Drawn, not copied: the grab may differ from the intermediate in samples.
        BlitTexture(GetBlitPassContext(), grab, intermediate, -1, 0, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), kBlitSetTarget);
        pool->ReleaseTempBuffer(grab);
    }
    // ClearCameraTarget does nothing for this flag, so depth and stencil are cleared here. Colour
    // is left out of the mask to keep the pixels just copied, which is why no colour is passed.
    if (m_State.m_ClearFlags == kCameraClearNothing)
    {
        RenderTexture::SetActive(intermediate, 0, -1, 0, 0);
        GetGfxDevice().Clear(kClearDepthStencil, nullptr, 1.0f, 0);
    }
    RenderTexture::SetActive(previous, 0, -1, 0, 0);
}
