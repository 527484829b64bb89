// The device's eye passes: each eye's begin and end, its occlusion mesh, the
// stereo culling matrices, and the viewports and eye texture sizes the
// render scale and the texture layout give.
#include "Modules/VR/VRDevice.h"
#include "Modules/VR/VRDeviceSupport.h"
#include "Modules/VR/VRModule.h"
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/StereoRenderTexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Graphics/SplashScreenSettings.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBlit.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/StereoSplashQuad.h"
#include "Runtime/Modules/XRCompositorLayerRequests.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
using VRDeviceSupport::FloatBits;
using VRDeviceSupport::SendGfxVREvent;
} // namespace

// Opens an eye pass that EndEye closes. In between, m_CurrentEye is 0 or more, which
// DrawOcclusionMesh requires, and m_CurrentEyeMode holds the mode GetEyeViewport works with.
void VRDevice::BeginEye(Camera* camera, int32_t eye, int32_t mode)
{
    if (!m_Active)
        return;
    // This flag latches the first eye. The scale and frame index go out once, then the flag is
    // cleared so later eyes do not repeat them until it is set again.
    if (m_ViewportScaleChangeAllowed)
    {
        // The event argument is an integer, so the float travels as its bit pattern and not as a
        // converted number.
        const uint64_t scale = FloatBits(m_RenderViewportScale);
        SendEvent(kVRDeviceEventViewportScale, scale);
        SendEvent(kVRDeviceEventFirstEye, m_Plugin.frameIndex);
        SendGfxVREvent(kVRGfxEventViewportScale, intptr_t(scale));
        SendGfxVREvent(kVRGfxEventFirstEye, m_Plugin.frameIndex);
        m_ViewportScaleChangeAllowed = false;
    }
    m_CurrentEye = eye;
    m_CurrentEyeMode = mode;
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetStereoActiveEye(eye);
    (void)camera;
}

// The camera asks for the rectangle of the eye it renders, in the mode its
// BeginEye gave.
bool VRDevice::GetEyeViewport(const Camera& /*camera*/, int32_t eye, const Rectf& normalizedViewport, Rectf& out) const
{
    // On false, out is left untouched, so a caller must check the result before using the
    // rectangle.
    if (!m_Active)
        return false;
    out = GetEyeViewportRect(normalizedViewport, eye, m_CurrentEyeMode, m_EyeTextures ? m_EyeTextureLayout : 0);
    return true;
}

void VRDevice::EndEye(Camera* /*camera*/, int32_t eye)
{
    if (!m_Active)
        return;
    // -1 marks that no eye is open. IsRenderingEye turns false and DrawOcclusionMesh does nothing
    // until the next BeginEye.
    m_CurrentEye = -1;
    SendGfxVREvent(kVRGfxEventEyeEnd, eye);
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetStereoActiveEye(0);
}

// Calls getOcclusionMesh without checking it, so the caller must have made sure that the entry and
// the graphics device exist, as DrawOcclusionMesh does.
void VRDevice::DrawOcclusionTriangles(int32_t eye) const
{
    const float* vertices = nullptr;
    const int32_t* indices = nullptr;
    int32_t count = 0;
    m_Plugin.getOcclusionMesh(eye, &vertices, &indices, &count);
    // A plug-in may have no mesh for an eye. The pointers start as null and the count as 0, so an
    // entry that fills in nothing also ends here.
    if (count <= 0 || !vertices || !indices)
        return;
    Shader* shader = GetClearShader();
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form || form->activeSubShader < 0 || form->activeSubShader >= form->GetSubShaderCount())
        return;
    const SubShader& subShader = form->GetSubShader(form->activeSubShader);
    if (subShader.GetPassCount() == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState saved(device);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    ShaderPassContext& context = GetBlitPassContext();
    ShaderOwner owner;
    owner.name = shader->GetName();
    owner.instanceID = shader->GetInstanceID();
    const uint32_t channels = subShader.GetPass(0)->Apply(0, shader->GetDefaultProperties(), context, &owner, nullptr, nullptr, nullptr);
    // The scale grows the mesh about the centre of the eye.
    const float scale = m_OcclusionMaskScale, shift = (scale - 1.0f) * 0.5f;
    // Apply can return all bits set instead of a channel mask; that value is passed on as 0, no
    // channels.
    device.ImmediateBegin(kPrimitiveTriangles, channels == 0xFFFFFFFFu ? 0u : channels);
    for (int32_t i = 0; i < count; ++i)
    {
        // Count is the number of indices, not vertices. Each vertex is a packed x, y pair, so
        // index 3 reads floats 6 and 7.
        const float* v = vertices + 2 * indices[i];
        // With a scale of 1.2 the shift is 0.1: 0 becomes -0.1, 0.5 stays 0.5 and 1 becomes 1.1. A
        // scale of 1 leaves the mesh as the plug-in gave it.
        device.ImmediateVertex(v[0] * scale - shift, v[1] * scale - shift, 0.0f);
    }
    device.ImmediateEnd();
}

void VRDevice::DrawOcclusionMesh(const Rectf* viewport)
{
    // Needs an eye opened by BeginEye. A viewport that IsDefaultViewport rejects gets no mesh at
    // all.
    if (!m_Active || m_CurrentEye < 0 || !m_OcclusionMeshEnabled || !IsDefaultViewport() || !IsGfxDeviceCreated())
        return;
    // This hook runs before the check for a mesh entry, so a plug-in that supplies no mesh is
    // still called here for the eye.
    if (m_Plugin.beforeOcclusionMesh)
        m_Plugin.beforeOcclusionMesh(m_CurrentEye);
    if (!m_Plugin.getOcclusionMesh)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    const int32_t singlePass = device.GetStereoSupport().GetSinglePassStereoMode();
    // In single-pass stereo one call serves both eyes, so the loop draws each eye's mesh with the
    // active-eye mask narrowed to that eye. Mask and matrices are saved first because later
    // drawing relies on them.
    if (singlePass != 0)
    {
        device.PushStereoMatrices();
        const int32_t savedMask = device.GetStereoActiveEyeMask();
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoActiveEyeMask(eye == 0 ? 1 : 2);
            Rectf rect;
            // Only layout 1 places the eyes side by side and needs a viewport per eye. In other
            // modes, or with a null viewport, rect stays unset and the current viewport is kept.
            if (AdjustViewportForDoubleWide(eye, singlePass, viewport, &rect))
            {
                const float width = float(device.GetCurrentTargetWidth()), height = float(device.GetCurrentTargetHeight());
                // For a full viewport on a target 2000 wide, eye 1 gets x 0.5 and width 0.5, so
                // pixels 1000 to 2000. The casts drop fractions.
                device.SetViewport(RectInt(int32_t(rect.x * width), int32_t(rect.y * height), int32_t(rect.width * width),
                                           int32_t(rect.height * height)));
            }
            device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
            device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
            DrawOcclusionTriangles(eye);
        }
        device.SetStereoActiveEyeMask(savedMask);
        device.PopStereoMatrices();
        return;
    }
    DrawOcclusionTriangles(m_CurrentEye);
}

// Gives one view and projection for culling both eyes. The plug-in's matrices win if it supplies
// them; otherwise they are derived from the camera. Each output pointer may be null.
void VRDevice::GetStereoCullingMatrices(const Camera& camera, Matrix4x4f* view, Matrix4x4f* projection, float* separation) const
{
    Matrix4x4f cullView = GetStereoViewMatrix(camera, 2);
    // A device that tracks eye poses measures the eye distance; otherwise the camera's separation.
    const float eyeSeparation = m_Input && m_Plugin.tracksEyePoses ? m_Input->GetEyeDistance() : camera.GetStereoSeparation();
    // Written before the plug-in is asked, so the caller gets the separation whichever path
    // returns.
    if (separation)
        *separation = eyeSeparation;
    // The plug-in is asked only when both matrices are wanted, and its view starts out filled with
    // the engine's. If it declines, anything it wrote is replaced below, as cullView is a separate
    // copy.
    if (m_Plugin.getCullingMatrices && view && projection)
    {
        *view = cullView;
        if (m_Plugin.getCullingMatrices(view->m_Data, projection->m_Data, eyeSeparation))
            return;
    }
    // Far enough behind the eyes that one frustum covers both of them.
    const float d = eyeSeparation * 0.5f / std::tan(camera.GetFov() * 0.5f * camera.GetAspect() / 360.0f * 2.0f * 3.1415927f);
    // With a separation of 0.064, a field of view of 60 and an aspect of 1, d is 0.032 / tan(30
    // degrees), about 0.055. It is kept per axis so that the parent's scale can apply.
    Vector3f offset(d, d, d);
    if (GameObject* object = camera.GetGameObjectPtr())
        if (Transform* transform = object->GetTransformPtr())
            if (Transform* parent = transform->GetParent())
            {
                const Vector3f scale = parent->GetWorldScaleLossy();
                offset = Vector3f(d * scale.x, d * scale.y, d * scale.z);
            }
    for (int32_t row = 0; row < 3; ++row)
        cullView.Get(row, 3) -= cullView.Get(row, 2) * (row == 0 ? offset.x : row == 1 ? offset.y : offset.z);
    const float distance = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    if (view)
        *view = cullView;
    // The zoom is applied last, to the finished projection. Matrices accepted from the plug-in
    // return earlier and do not get it here.
    if (projection)
        *projection = ApplyProjectionZoom(GetEyeProjection(camera, 2, distance, distance));
}

void VRDevice::NotifyCamera(Camera* /*camera*/, uint64_t value)
{
    if (m_Active)
        SendEvent(kVRDeviceEventCameraNotification, value);
}

// Squeezes a normalized rectangle into one eye's half of a double-wide target: x 0.25 and width
// 0.5 for eye 1 become x 0.625 and width 0.25. On false, out is not written. The same rectangle
// may be passed as in and out.
bool VRDevice::AdjustViewportForDoubleWide(int32_t eye, int32_t layout, const Rectf* in, Rectf* out) const
{
    if (layout != 1 || !in || !out)
        return false;
    *out = *in;
    out->x = (in->x + float(eye)) * 0.5f;
    out->width = in->width * 0.5f;
    return true;
}

Rectf VRDevice::GetViewportRect(bool zeroOrigin) const
{
    // The plug-in's rectangle takes precedence over m_RenderViewportScale. With zeroOrigin its
    // position is dropped and only the size is kept.
    if (m_Plugin.viewportRect)
    {
        const VRViewportRect r = m_Plugin.viewportRect(const_cast<VRDevice*>(this), zeroOrigin);
        return zeroOrigin ? Rectf(0.0f, 0.0f, r.width, r.height) : Rectf(r.x, r.y, r.width, r.height);
    }
    return Rectf(0.0f, 0.0f, m_RenderViewportScale, m_RenderViewportScale);
}

float VRDevice::GetEffectiveViewportScale() const
{
    // A plug-in's rectangle is reduced to its width; its height has no part in the scale.
    return m_Plugin.viewportRect ? GetViewportRect(false).width : m_RenderViewportScale;
}

bool VRDevice::IsDefaultViewport() const
{
    // The origin is requested as zero, so the test is about size: both sides must equal the
    // effective scale. A plug-in's 0.8 by 0.8 passes, 0.8 by 0.6 does not, and without a plug-in
    // rectangle the result is true.
    const Rectf r = GetViewportRect(true);
    const float s = GetEffectiveViewportScale();
    return std::fabs(r.x) <= 1e-6f && std::fabs(r.y) <= 1e-6f && std::fabs(r.width - s) <= 1e-6f && std::fabs(r.height - s) <= 1e-6f;
}

Rectf VRDevice::GetEyeViewportRect(const Rectf& rect, int32_t eye, int32_t mode, int32_t layout) const
{
    const Rectf v = GetViewportRect(false);
    Rectf out(v.x + rect.x * v.width, v.y + rect.y * v.height, v.width * rect.width, v.height * rect.height);
    // Both eyes share one texture in layout 2, and also when capability 786 is clear and the
    // plug-in lists no layouts. Only x and width are then halved.
    if (layout == 2 || (!DefinitionByte(786) && m_Plugin.eyeTextures.layouts == 0))
    {
        // Mode 1 keeps the full width. Otherwise, for eye 1, an x of 0.4 and a width of 0.4 become
        // 0.5 + 0.2 = 0.7 and 0.2.
        const float s = mode == 1 ? 1.0f : 0.5f;
        const float offset = mode == 1 ? 0.0f : float(eye) * 0.5f;
        out.x = offset + s * out.x;
        out.width = s * out.width;
    }
    return out;
}

float VRDevice::GetEyeAspectRatio(const Rectf* normalizedViewport, int32_t eye, int32_t mode) const
{
    if (m_Active && m_Plugin.suppliesAspectRatio)
        return m_Plugin.aspectRatio;
    const Rectf rect = normalizedViewport ? *normalizedViewport : Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    const Rectf eyeRect = GetEyeViewportRect(rect, eye, mode, m_EyeTextures ? m_EyeTextureLayout : 0);
    const float denominator = eyeRect.height * float(GetEyeTextureHeight());
    // The ratio is in pixels: a rectangle 0.5 wide and 1 high on a 2000 by 1000 texture gives 1000
    // / 1000 = 1. A zero height yields 1 instead of a division by zero.
    return denominator != 0.0f ? eyeRect.width * float(GetEyeTextureWidth()) / denominator : 1.0f;
}

void VRDevice::SetOcclusionMaskScale(float value)
{
    // Values below 1 are raised to 1, so the mask can grow but never shrink below the plug-in's
    // mesh.
    const float v = value < 1.0f ? 1.0f : value;
    if (std::fabs(m_OcclusionMaskScale - v) <= 1e-6f)
        return;
    m_OcclusionMaskScale = v;
    // While inactive the new scale is stored without telling the plug-in, though
    // DrawOcclusionTriangles will still use it.
    if (m_Active && m_Plugin.occlusionMaskScaleChanged)
        m_Plugin.occlusionMaskScaleChanged(v);
}

uint32_t VRDevice::ScaledEyeSide(uint32_t side, bool height) const
{
    float value = float(side);
    if (value == 0.0f)
        if (const ScreenManager* screen = GetScreenManagerPtr())
            value = float(height ? screen->GetHeight() : screen->GetWidth());
    // At a scale of 1.5 a side of 1001 gives 1501.5 and becomes 1502. If the side is 0 and there
    // is no screen manager, the result is 0.
    return uint32_t(std::floor(m_RenderScale * value + 0.5f));
}

uint32_t VRDevice::GetEyeTextureWidth() const
{
    // Worked out on each call from the current m_RenderScale, not read from existing textures, so
    // a new scale shows here at once.
    return ScaledEyeSide(m_Plugin.eyeTextures.width, false);
}

uint32_t VRDevice::GetEyeTextureHeight() const
{
    return ScaledEyeSide(m_Plugin.eyeTextures.height, true);
}
