#include "Modules/VR/VRDevice.h"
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
constexpr const char* kVRDeviceSourceFile = "Modules/VR/VRDevice.cpp";

void LogVR(const core::string& message, int32_t mode, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), mode, kVRDeviceSourceFile, line));
}

uint64_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

VRDevice* CurrentVRDevice()
{
    return GetLegacyVRDevice();
}

// The per-frame hooks find the current device each time: it may have been
// replaced since they were registered.
void DeviceFixedUpdateHook()
{
    if (IsWorldPlayingThisFrame())
        if (VRDevice* device = CurrentVRDevice())
            device->FixedUpdate();
}
template <void (VRDevice::*Operation)()>
void DeviceHook()
{
    if (VRDevice* device = CurrentVRDevice())
        (device->*Operation)();
}

void SendGfxVREvent(int32_t event, intptr_t data)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().SendVRDeviceEvent(event, data);
}

// Colour (0, 0, 0, 0), depth 1 and stencil 0 on the current target.
void ClearCurrentTarget()
{
    if (!IsGfxDeviceCreated())
        return;
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    GetGfxDevice().Clear(1 | 2 | 4, &black, 1.0f, 0);
}

void (*gPauseSleep)(double seconds) = &ThreadSleep;

// A profiler marker that the graphics device brackets as well.
class GfxMarkerScope
{
public:
    explicit GfxMarkerScope(const ProfilerMarker& marker) : m_Marker(marker)
    {
        ProfilerBegin(m_Marker);
        if (IsGfxDeviceCreated())
            GetGfxDevice().BeginProfileEvent(&m_Marker);
    }
    ~GfxMarkerScope()
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().EndProfileEvent(&m_Marker);
        ProfilerEnd(m_Marker);
    }
    GfxMarkerScope(const GfxMarkerScope&) = delete;
    GfxMarkerScope& operator=(const GfxMarkerScope&) = delete;

private:
    const ProfilerMarker& m_Marker;
};

struct FrameHook
{
    uint32_t list;
    void (*function)();
};
constexpr FrameHook kFrameHooks[] = {
    {3, &DeviceFixedUpdateHook},
    {2, &DeviceHook<&VRDevice::Update>},
    {4, &DeviceHook<&VRDevice::BeginFrame>},
    {5, &DeviceHook<&VRDevice::EndFrame>},
    {6, &DeviceHook<&VRDevice::AfterPresent>},
};
} // namespace

const char* GetStereoRenderingModeName(int32_t mode)
{
    static const char* const kNames[] = {"multi-pass", "single-pass", "single-pass instancing", "multiview"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "unknown";
}

const char* GetEyeTextureLayoutName(int32_t layout)
{
    switch (layout)
    {
    case 0: return "frame buffer";
    case 1: return "separate";
    case 2: return "double wide";
    case 4: return "texture array";
    default: return "unknown";
    }
}

void SendDeviceStatus(const char* member, const char* jsonValue)
{
    SendAnalyticsEvent("deviceStatus", Format("{\"%s\":%s}", member, jsonValue).c_str());
}

VRDevice::VRDevice(const VRDeviceDefinition* definition) : m_Definition(definition)
{
    std::memset(&m_Plugin, 0, sizeof(m_Plugin));
}

VRDevice::~VRDevice()
{
    ReleaseCaptureImage();
    DestroyEyeTextures();
    DestroyInput();
    DestroySplashScreen();
}

void VRDevice::DestroySplashScreen()
{
    DeleteVRSplashScreen(m_SplashScreen);
    m_SplashScreen = nullptr;
}

void VRDevice::DestroyInput()
{
    if (!m_Input)
        return;
    m_Input->~VRInput();
    FreeMemory(m_Input, kMemVR);
    m_Input = nullptr;
}

void VRDevice::SendEvent(int32_t event, uint64_t argument) const
{
    if (m_Plugin.onEvent)
        m_Plugin.onEvent(event, argument);
}

uint32_t VRDevice::FlushGraphics() const
{
    uint32_t fence = 0;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        fence = device.InsertCPUFence();
        device.WaitOnCPUFence(fence);
    }
    SendEvent(kVRDeviceEventGraphicsDrained, 0);
    return fence;
}

bool VRDevice::Initialize(bool enable)
{
    IXRForVR* xr = GetXRForVR();
    const core::string name = GetDeviceName();
    m_XRKinds = xr ? xr->CreateLegacyVRSubsystems(name.c_str(), m_Definition->xrKindMask) : 0;
    if (m_Definition->initialize && !m_Definition->initialize(&m_Plugin))
    {
        if (xr)
            xr->DestroyLegacyVRSubsystems();
        return false;
    }
    SetRenderScale(1.0f + m_Plugin.renderScaleOffset);
    SetEnabled(enable);
    m_Input = new (AllocateMemory(sizeof(VRInput), alignof(VRInput), kMemVR, 0, kVRDeviceSourceFile, __LINE__))
        VRInput(m_Definition, &m_Plugin, m_ApplyHeadPosition);
    if (xr)
    {
        for (const FrameHook& hook : kFrameHooks)
            if (CallbackArray<>* list = xr->GetFrameList(hook.list))
                list->Register(hook.function);
        m_HooksRegistered = true;
    }
    ApplyAudioDrivers();
    return true;
}

void VRDevice::Shutdown()
{
    if (m_HooksRegistered)
    {
        if (IXRForVR* xr = GetXRForVR())
            for (const FrameHook& hook : kFrameHooks)
                if (CallbackArray<>* list = xr->GetFrameList(hook.list))
                    list->Unregister(hook.function);
        m_HooksRegistered = false;
    }
    SetEnabled(false);
    if (IsGfxDeviceCreated())
    {
        if (m_Plugin.onRenderThreadEvent)
            GetGfxDevice().SendVRDeviceEvent(kVRGfxEventShutdown, 0);
        FlushGraphics();
    }
    DestroyEyeTextures();
    DestroyInput();
    if (IXRForVR* xr = GetXRForVR())
        xr->DestroyLegacyVRSubsystems();
    SendEvent(kVRDeviceEventShutdown, 0);
    if (m_Definition->audioOutputId)
        if (IAudio* audio = GetIAudio())
            audio->SetOutputDevice(nullptr);
    if (m_Definition->shutdown)
        m_Definition->shutdown();
}

void VRDevice::StopIfActive()
{
    if (m_Active)
        StopRendering();
}

void VRDevice::RequestOrientation(int32_t orientation) const
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!screen)
        return;
    if (screen->GetRequestedOrientation() == orientation && screen->GetScreenOrientation() == orientation)
        return;
    screen->AskOrientation(orientation);
}

void VRDevice::SetEnabled(bool enable)
{
    if (enable == m_Enabled)
        return;
    m_Enabled = enable;
    if (enable)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            m_SavedOrientation = screen->GetRequestedOrientation() != 0 ? screen->GetRequestedOrientation() : screen->GetScreenOrientation();
        if (m_SavedOrientation != 3 && m_SavedOrientation != 4)
            RequestOrientation(3);
        StartRendering();
    }
    else
    {
        StopRendering();
        RequestOrientation(m_SavedOrientation);
    }
}

bool VRDevice::StartRendering()
{
    IXRForVR* xr = GetXRForVR();
    if (xr && !xr->StartLegacyVRSubsystems())
        return false;
    ResetInput();
    UpdatePresence();
    m_MirrorToGameView = true;
    m_Plugin.frameIndex = 0;
    if (!m_Enabled)
        return true;
    if (!m_DevicePresent)
        return false;
    if (m_Definition->createWindowContext && m_WindowContextMissing)
        LogVR("If your machine has multiple graphics adapters, Quarn may have created a WindowContext on the wrong adapter. "
              "If you experience a black screen when playing, please restart the Editor.",
              kLogModeWarningWithFileLine, __LINE__);
    SendEvent(kVRDeviceEventRenderingStarts, 0);
    if (IsGfxDeviceCreated())
        GetGfxDevice().SendVRDeviceEvent(kVRGfxEventRenderingStarts, 0);
    const uint32_t fence = FlushGraphics();
    SendEvent(kVRDeviceEventRenderingStarted, 0);
    if (m_Plugin.refreshDeviceInfo)
    {
        const float aspect = m_Plugin.aspectRatio;
        m_Plugin.refreshDeviceInfo(&m_Plugin, fence);
        if (m_Plugin.aspectRatio != aspect)
            SendDeviceStatus("vr_aspect_ratio", Format("%g", m_Plugin.aspectRatio).c_str());
    }
    const bool ok = CreateEyeTextures();
    m_LayerManager.Reset();
    if (m_Plugin.compositorLayerCount > 0)
        m_LayerManager.Configure(m_Plugin.compositorLayerCount, m_Plugin.texturesPerLayer);
    m_Active = true;
    if (!ok)
        StopRendering();
    return ok;
}

void VRDevice::StopRendering()
{
    ResetInput();
    DestroyCaptureTexture();
    DestroyEyeTextures();
    if (IsGfxDeviceCreated() && m_Active)
    {
        GetGfxDevice().SendVRDeviceEvent(kVRGfxEventRenderingStops, 0);
        FlushGraphics();
        SendEvent(kVRDeviceEventRenderingStopped, 0);
    }
    m_Active = false;
    m_EyeTexturesWanted = true;
    if (IXRForVR* xr = GetXRForVR())
        xr->StopLegacyVRSubsystems();
}

bool VRDevice::CreateEyeTextures()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool msaaCapable = caps.hasMultiSample;
    const int32_t path = GetStereoRenderingPath();
    const int32_t mode = path == 1 || path == 2 ? GraphicsHelper::GetSupportedStereoMode(path) : 0;
    int32_t layout = 0;
    switch (mode)
    {
    case 0: layout = 1; break;
    case 1: layout = 2; break;
    case 2: layout = 4; break;
    case 3:
        if ((m_Plugin.eyeTextures.flags & (1u << 1)) != 0)
        {
            layout = 4;
            msaaCapable = caps.msaaTextureArrays;
        }
        else
            layout = 1;
        break;
    default: break;
    }
    if (layout != m_EyeTextureLayout || mode != m_StereoRenderingMode)
    {
        LogVR(Format("Created eye textures with a \"%s\" layout.  The \"%s\" stereo mode will be used.\n", GetEyeTextureLayoutName(layout),
                     GetStereoRenderingModeName(mode)),
              kLogModeLog, __LINE__);
        m_EyeTextureLayout = layout;
        m_StereoRenderingMode = mode;
    }
    const bool linear = GetActiveColorSpace() == 1;
    int32_t samples = 1;
    if (const QualitySettings* quality = GetQualitySettings())
    {
        const GraphicsSettings* graphics = GetGraphicsSettings();
        const int32_t renderingPath = graphics ? graphics->GetTierSettings(caps.activeTier).renderingPath : 0;
        const int32_t antiAliasing = quality->GetCurrent().antiAliasing;
        if (antiAliasing >= 1 && renderingPath != 2 && renderingPath != 3 && msaaCapable)
            samples = antiAliasing;
    }
    if (m_Plugin.eyeTextures.layouts == 0)
        return true;
    if (m_Plugin.eyeTextures.width == 0 || m_Plugin.eyeTextures.height == 0)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        m_Plugin.eyeTextures.width = screen ? uint32_t(screen->GetWidth() / 2) : 0;
        m_Plugin.eyeTextures.height = screen ? uint32_t(screen->GetHeight()) : 0;
    }
    if (!m_EyeTextures)
        m_EyeTextures = new (AllocateMemory(sizeof(VREyeTextureManager), alignof(VREyeTextureManager), kMemVR, 0, kVRDeviceSourceFile, __LINE__))
            VREyeTextureManager();
    m_EyeTextures->SetRenderingOptions(layout, linear, samples);
    m_EyeTextures->SetTextureSettings(m_Plugin.eyeTextures);

    const bool deviceDepth = GetEyeDepthWanted(), shareDepth = (m_Plugin.eyeTextures.flags & (1u << 5)) != 0;
    if (m_EyeTextures->CreateEyeTextures(deviceDepth, shareDepth, m_RenderScale))
    {
        FlushGraphics();
        return true;
    }
    const float width = float(m_Plugin.eyeTextures.width), height = float(m_Plugin.eyeTextures.height);
    int32_t w = int32_t(2 * width * m_RenderScale), h = int32_t(height * m_RenderScale);
    const int32_t maximum = caps.maxTextureSize;
    const core::string failure = "Failure creating VR textures of size (%d, %d) for requested render scale %0.2f.";
    if (maximum >= w && maximum >= h)
    {
        LogVR(Format(failure.c_str(), w, h, m_RenderScale), kLogModeError, __LINE__);
        FlushGraphics();
        return false;
    }
    for (;;)
    {
        if (!(m_RenderScale > 1.0f))
        {
            LogVR(Format(failure.c_str(), w, h, m_RenderScale), kLogModeError, __LINE__);
            FlushGraphics();
            return false;
        }
        LogVR(Format("Requested VR texture of dimensions (%d,%d) at render scale %0.2f exceeds max texture size %d on one or both "
                     "dimensions. Reducing render scale to %0.2f and retrying...",
                     w, h, m_RenderScale, maximum, m_RenderScale * 0.5f),
              kLogModeError, __LINE__);
        m_RenderScale *= 0.5f;
        w = int32_t(2 * width * m_RenderScale);
        h = int32_t(height * m_RenderScale);
        m_EyeTextures->DestroyEyeTextures();
        if (m_EyeTextures->CreateEyeTextures(deviceDepth, shareDepth, m_RenderScale))
        {
            FlushGraphics();
            return true;
        }
    }
}

void VRDevice::DestroyEyeTextures()
{
    if (!m_EyeTextures)
        return;
    m_EyeTextures->DestroyEyeTextures();
    FlushGraphics();
    m_EyeTextures->~VREyeTextureManager();
    FreeMemory(m_EyeTextures, kMemVR);
    m_EyeTextures = nullptr;
}

void VRDevice::SetRenderScale(float value)
{
    if (std::fabs(m_RenderScale - value) <= 1e-6f)
        return;
    m_RenderScale = value;
    if (m_Active)
    {
        SendEvent(kVRDeviceEventRenderScale, FloatBits(value));
        m_RebuildEyeTextures = true;
    }
}

void VRDevice::SetRenderViewportScale(float value)
{
    if (!m_ViewportScaleChangeAllowed)
    {
        LogVR("Cannot change renderViewportScale while cameras are rendering!", kLogModeError, __LINE__);
        return;
    }
    if (!m_ViewportScaleSupported)
    {
        LogVR("RenderViewportScale is not supported on this rendering path", kLogModeError, __LINE__);
        return;
    }
    const float v = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    if (std::fabs(m_RenderViewportScale - v) <= 1e-6f)
        return;
    m_RenderViewportScale = v;
    SendEvent(kVRDeviceEventViewportScale, FloatBits(v));
}

void VRDevice::SetRenderViewportScaleSupported(bool supported)
{
    if (!supported && m_RenderViewportScale != 1.0f)
    {
        LogVR("RenderViewportScale is not supported on this rendering path", kLogModeError, __LINE__);
        SetRenderViewportScale(1.0f);
    }
    m_ViewportScaleSupported = supported;
}

bool VRDevice::SetMirrorMode(int32_t mode)
{
    if (!m_DevicePresent || mode > 5 || m_Plugin.mirrorModeLocked)
        return false;
    m_Plugin.mirrorMode = mode;
    return true;
}

void VRDevice::UpdatePresence()
{
    const int32_t previous = m_UserPresence;
    m_DevicePresent = m_Definition->isPresent ? m_Definition->isPresent() : false;
    m_UserPresence = m_Plugin.userPresence ? m_Plugin.userPresence() : -1;
    if (previous != -1 && m_UserPresence != previous)
        SendDeviceStatus("vr_user_presence", Format("%d", m_UserPresence).c_str());
}

void VRDevice::UpdateConnection()
{
    const bool wasPresent = m_DevicePresent;
    if (m_Plugin.wantsRestart && m_Plugin.wantsRestart())
    {
        StopRendering();
        StartRendering();
    }
    UpdatePresence();
    if (wasPresent != m_DevicePresent)
    {
        if (!m_DevicePresent)
            std::memset(m_Plugin.modelName, 0, sizeof(m_Plugin.modelName));
        else if (m_Plugin.refreshDeviceInfo)
            m_Plugin.refreshDeviceInfo(&m_Plugin, 0);
    }
    if (!m_DevicePresent)
    {
        if (m_Active)
            StopRendering();
        if (m_Enabled)
            m_ReloadWhenPresent = true;
    }
    else if (m_ReloadWhenPresent)
    {
        m_ReloadWhenPresent = false;
        // The module reloads the device by its own name.
        m_ReloadRequested = true;
    }
}

void VRDevice::ApplyAudioDrivers()
{
    IAudio* audio = GetIAudio();
    if (!audio || audio->IsAudioDisabled())
        return;
    if (m_Definition->audioOutputId)
    {
        const uint8_t* id = m_Definition->audioOutputId();
        GUID guid;
        if (id)
            std::memcpy(guid.data, id, sizeof(guid.data));
        if (audio->SetOutputDevice(id ? &guid : nullptr))
        {
            if (id)
                std::memcpy(m_AudioOutputId, id, sizeof(m_AudioOutputId));
            else
                std::memset(m_AudioOutputId, 0, sizeof(m_AudioOutputId));
        }
        else
            LogVR("XR: Error setting active audio output driver.  Falling back to default.", kLogModeWarningWithFileLine, __LINE__);
    }
    // No recording driver exists here: the input id is only kept.
    if (m_Definition->audioInputId)
    {
        const uint8_t* id = m_Definition->audioInputId();
        if (id)
            std::memcpy(m_AudioInputId, id, sizeof(m_AudioInputId));
        else
            std::memset(m_AudioInputId, 0, sizeof(m_AudioInputId));
    }
}

bool VRDevice::PollDevice()
{
    return m_Plugin.wantsQuit && m_Plugin.wantsQuit();
}

void* VRDevice::CreateWindowContext(uint64_t parameter)
{
    void* context = m_Definition->createWindowContext ? m_Definition->createWindowContext(parameter) : nullptr;
    if (!context)
        m_WindowContextMissing = true;
    return context;
}

int32_t VRDevice::GetEyeDepthFormat() const
{
    return m_Active && m_EyeTextures ? int32_t(m_EyeTextures->GetDepthBufferFormat()) : 2;
}

uint64_t VRDevice::CallDefinitionEntry848(uint64_t a, uint64_t b)
{
    return m_Definition->passThrough848 ? m_Definition->passThrough848(a, b) : 0;
}

uint64_t VRDevice::CallDefinitionEntry856(uint64_t a, uint64_t b)
{
    return m_Definition->passThrough856 ? m_Definition->passThrough856(a, b) : 0;
}

// The tracked eye poses come with the device's input; without it each eye is
// the camera's own view moved half the separation sideways.
Matrix4x4f VRDevice::GetStereoViewMatrix(const Camera& camera, int32_t eye) const
{
    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    if (eye != 2)
    {
        float k = eye == 0 ? -0.5f : 0.5f;
        if (m_Plugin.reverseEyeOffset)
            k = -k;
        view.Get(0, 3) -= camera.GetStereoSeparation() * k;
    }
    return view;
}

Matrix4x4f VRDevice::GetEyeProjection(const Camera& camera, int32_t eye, float nearOffset, float farOffset) const
{
    const float nearPlane = camera.GetNear() + nearOffset, farPlane = camera.GetFar() + farOffset;
    Matrix4x4f projection;
    if (m_Plugin.getProjection && m_Plugin.getProjection(eye, projection.m_Data, nearPlane, farPlane))
        return projection;
    const float fov = HasDeviceFieldOfView() ? GetFieldOfView() : camera.GetFov();
    const int32_t mode = camera.GetStereoRenderingPath() != 0 ? GetStereoRenderingPath() : 0;
    const float aspect = GetEyeAspectRatio(&camera.GetNormalizedViewportRect(), eye, mode);
    const float t = std::tan(fov * 0.5f / 360.0f * 2.0f * 3.1415927f);
    const float top = nearPlane * t, bottom = -top;
    float right = aspect * nearPlane * t, left = -right;
    const float convergence = camera.GetState().m_StereoConvergence;
    if (eye != 2 && convergence != 0.0f)
    {
        // An off-axis frustum: both eyes converge at the camera's convergence distance.
        const float k = eye == 1 ? 0.5f : -0.5f;
        const float shift = nearPlane * (k * camera.GetStereoSeparation()) / convergence;
        left -= shift;
        right -= shift;
    }
    projection.SetFrustum(left, right, bottom, top, nearPlane, farPlane);
    return projection;
}

Matrix4x4f VRDevice::ApplyProjectionZoom(const Matrix4x4f& projection) const
{
    if (std::fabs(m_ProjectionZoom - 1.0f) <= 1e-6f)
        return projection;
    FrustumExtents f = ExtractFrustumExtents(projection);
    for (float* side : {&f.left, &f.right, &f.bottom, &f.top})
        *side = std::tan(std::atan2(*side, f.zNear) / m_ProjectionZoom) * f.zNear;
    Matrix4x4f zoomed;
    zoomed.SetFrustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
    return zoomed;
}

Matrix4x4f VRDevice::GetStereoProjectionMatrix(const Camera& camera, int32_t eye) const
{
    return ApplyProjectionZoom(GetEyeProjection(camera, eye, 0.0f, 0.0f));
}

void VRDevice::SetPauseSleepForTests(void (*sleep)(double seconds))
{
    gPauseSleep = sleep ? sleep : &ThreadSleep;
}

void VRDevice::Update()
{
    if (m_Active || m_Plugin.updateWhenInactive)
    {
        SendEvent(kVRDeviceEventUpdate, m_Plugin.frameIndex);
        if (m_Input)
        {
            m_Input->UpdateNodeStates();
            m_Input->UpdateControllers();
            m_Input->UpdateHaptics();
        }
    }
    if (!m_Active)
        return;
    ApplyAudioDrivers();
    m_LayerManager.SetRegistrationOpen(true);
}

void VRDevice::AddTrackedObject(GameObject* object)
{
    if (m_Input && object)
        if (Transform* transform = object->GetTransformPtr())
            m_Input->AddTrackedObject(transform->GetInstanceID());
}

void VRDevice::RemoveTrackedObject(GameObject* object)
{
    if (m_Input && object)
        if (Transform* transform = object->GetTransformPtr())
            m_Input->RemoveTrackedObject(transform->GetInstanceID());
}

float VRDevice::GetUserEyeDistance() const
{
    if (!m_Input)
        return 0.0f;
    Vector3f left, right;
    IXRForVR* xr = GetXRForVR();
    if (!xr || !xr->TryGetTrackedNodePosition(0, left) || !xr->TryGetTrackedNodePosition(1, right))
    {
        left = m_Input->GetNodeLocalPosition(0, 0);
        right = m_Input->GetNodeLocalPosition(1, 0);
    }
    const Vector3f d = left - right;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void VRDevice::FixedUpdate()
{
    if (m_Active)
        SendEvent(kVRDeviceEventFixedUpdate, 0);
}

void VRDevice::BeginFrame()
{
    if (!m_Active)
        return;
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        if (device.GetPresentTiming() == kGfxPresentTimingWaitForPresent)
            device.FlushPresentIfTiming(kGfxPresentTimingWaitForPresent);
    }
    if (m_FirstFrame)
    {
        SendGfxVREvent(kVRGfxEventFirstFrame, 0);
        m_FirstFrame = false;
    }
    if (m_MirrorChanged)
    {
        ClearCurrentTarget();
        m_MirrorChanged = false;
    }
    if (m_Plugin.presentMode == 2)
    {
        if (m_PresentFence != 0 && IsGfxDeviceCreated())
            GetGfxDevice().WaitOnCPUFence(m_PresentFence);
        m_PresentFence = 0;
        SendEvent(kVRDeviceEventGraphicsDrained, 0);
    }
    SendGfxVREvent(kVRGfxEventFrameBegin, m_Plugin.frameIndex);
    SendEvent(kVRDeviceEventFrameBegin, m_Plugin.frameIndex);
    if (m_RebuildEyeTextures)
    {
        if (m_EyeTexturesWanted)
        {
            DestroyEyeTextures();
            if (!CreateEyeTextures())
                StopRendering();
        }
        m_RebuildEyeTextures = false;
    }
    if (m_EyeTextures)
        m_EyeTextures->SelectFrame(m_Plugin.frameIndex);
    m_LayerManager.SetRegistrationOpen(false);
    if (m_Input)
        m_Input->UpdateNodeStates();
    SendEvent(kVRDeviceEventFrameBeginDone, 0);
}

void VRDevice::EndFrame()
{
    if (!m_Active)
        return;
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    const bool switchSRGB = device && !device->GetSRGBWrite() && device->IsColorSpaceLinear();
    if (switchSRGB)
        device->SetSRGBWrite(true);
    if (m_EyeTextures)
    {
        static ProfilerMarker sBlitMarker(kProfilerCategoryVR, "XR.Blit");
        GfxMarkerScope scope(sBlitMarker);
        m_EyeTextures->CopyToDeviceTextures(GetEyeDepthWanted());
    }
    m_LayerManager.Submit(m_Plugin);
    SendGfxVREvent(kVRGfxEventFrameSubmitted, m_Plugin.frameIndex);
    if (m_Plugin.presentMode == 1)
        FlushGraphics();
    SendEvent(kVRDeviceEventFrameSubmitted, m_Plugin.frameIndex);
    m_ViewportScaleChangeAllowed = true;
    if (switchSRGB)
        device->SetSRGBWrite(false);
}

void VRDevice::AfterPresent()
{
    if (!m_Active)
        return;
    SendGfxVREvent(kVRGfxEventAfterPresent, m_Plugin.frameIndex);
    SendEvent(kVRDeviceEventAfterPresent, m_Plugin.frameIndex);
    if (m_Plugin.presentMode == 2 && IsGfxDeviceCreated())
        m_PresentFence = GetGfxDevice().InsertCPUFence();
    ++m_Plugin.frameIndex;
}

void VRDevice::BeginEye(Camera* camera, int32_t eye, int32_t mode)
{
    if (!m_Active)
        return;
    if (m_ViewportScaleChangeAllowed)
    {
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
    if (!m_Active)
        return false;
    out = GetEyeViewportRect(normalizedViewport, eye, m_CurrentEyeMode, m_EyeTextures ? m_EyeTextureLayout : 0);
    return true;
}

void VRDevice::EndEye(Camera* /*camera*/, int32_t eye)
{
    if (!m_Active)
        return;
    m_CurrentEye = -1;
    SendGfxVREvent(kVRGfxEventEyeEnd, eye);
    if (IsGfxDeviceCreated())
        GetGfxDevice().SetStereoActiveEye(0);
}

void VRDevice::DrawOcclusionTriangles(int32_t eye) const
{
    const float* vertices = nullptr;
    const int32_t* indices = nullptr;
    int32_t count = 0;
    m_Plugin.getOcclusionMesh(eye, &vertices, &indices, &count);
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
    device.ImmediateBegin(kPrimitiveTriangles, channels == 0xFFFFFFFFu ? 0u : channels);
    for (int32_t i = 0; i < count; ++i)
    {
        const float* v = vertices + 2 * indices[i];
        device.ImmediateVertex(v[0] * scale - shift, v[1] * scale - shift, 0.0f);
    }
    device.ImmediateEnd();
}

void VRDevice::DrawOcclusionMesh(const Rectf* viewport)
{
    if (!m_Active || m_CurrentEye < 0 || !m_OcclusionMeshEnabled || !IsDefaultViewport() || !IsGfxDeviceCreated())
        return;
    if (m_Plugin.beforeOcclusionMesh)
        m_Plugin.beforeOcclusionMesh(m_CurrentEye);
    if (!m_Plugin.getOcclusionMesh)
        return;
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    const int32_t singlePass = device.GetStereoSupport().GetSinglePassStereoMode();
    if (singlePass != 0)
    {
        device.PushStereoMatrices();
        const int32_t savedMask = device.GetStereoActiveEyeMask();
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            device.SetStereoActiveEyeMask(eye == 0 ? 1 : 2);
            Rectf rect;
            if (AdjustViewportForDoubleWide(eye, singlePass, viewport, &rect))
            {
                const float width = float(device.GetCurrentTargetWidth()), height = float(device.GetCurrentTargetHeight());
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

void VRDevice::GetStereoCullingMatrices(const Camera& camera, Matrix4x4f* view, Matrix4x4f* projection, float* separation) const
{
    Matrix4x4f cullView = GetStereoViewMatrix(camera, 2);
    // A device that tracks eye poses measures the eye distance; otherwise the camera's separation.
    const float eyeSeparation = m_Input && m_Plugin.tracksEyePoses ? m_Input->GetEyeDistance() : camera.GetStereoSeparation();
    if (separation)
        *separation = eyeSeparation;
    if (m_Plugin.getCullingMatrices && view && projection)
    {
        *view = cullView;
        if (m_Plugin.getCullingMatrices(view->m_Data, projection->m_Data, eyeSeparation))
            return;
    }
    // Far enough behind the eyes that one frustum covers both of them.
    const float d = eyeSeparation * 0.5f / std::tan(camera.GetFov() * 0.5f * camera.GetAspect() / 360.0f * 2.0f * 3.1415927f);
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
    if (projection)
        *projection = ApplyProjectionZoom(GetEyeProjection(camera, 2, distance, distance));
}

bool VRDevice::FilterPauseChange(int32_t current, int32_t requested)
{
    if (m_DevicePauseChanging)
    {
        m_DevicePauseRequest = requested;
        return requested >= m_AppPauseRequest;
    }
    if (current == 1 && requested == 2)
        return true;
    if (m_Active && m_Plugin.ownsPause)
        return false;
    m_AppPauseRequest = requested;
    return requested >= m_DevicePauseRequest;
}

void VRDevice::OnPauseChanged(bool pausedByFocus)
{
    if (!m_Active)
        return;
    if (!pausedByFocus && IsGfxDeviceCreated() && !GetGfxDevice().IsValidState())
        LogVR("Could not recreate VR window because GfxDevice is in an invalid state (device lost)", kLogModeLog, __LINE__);
    SendEvent(kVRDeviceEventPauseChanged, pausedByFocus ? 1 : 0);
    SendGfxVREvent(kVRGfxEventPauseChanged, pausedByFocus ? 1 : 0);
}

void VRDevice::HandleDevicePauseRequest()
{
    if (!m_Plugin.wantsPause)
        return;
    const bool wants = DeviceRequestsPause();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings && settings->m_RunInBackground && !m_Plugin.handlesPauses)
    {
        if (wants && m_EyeTexturesWanted)
        {
            ClearCurrentTarget();
            m_EyeTexturesWanted = false;
            DestroyEyeTextures();
        }
        else if (!wants && !m_EyeTexturesWanted)
        {
            CreateEyeTextures();
            m_EyeTexturesWanted = true;
        }
        return;
    }
    m_DevicePauseChanging = true;
    SetPlayerPause(wants ? 1 : 0, true);
    m_DevicePauseChanging = false;
    if (wants)
    {
        if (m_Plugin.waitWhilePaused)
            m_Plugin.waitWhilePaused();
        else
            gPauseSleep(0.1);
    }
}

void VRDevice::NotifyCamera(Camera* /*camera*/, uint64_t value)
{
    if (m_Active)
        SendEvent(kVRDeviceEventCameraNotification, value);
}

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
    if (m_Plugin.viewportRect)
    {
        const VRViewportRect r = m_Plugin.viewportRect(const_cast<VRDevice*>(this), zeroOrigin);
        return zeroOrigin ? Rectf(0.0f, 0.0f, r.width, r.height) : Rectf(r.x, r.y, r.width, r.height);
    }
    return Rectf(0.0f, 0.0f, m_RenderViewportScale, m_RenderViewportScale);
}

float VRDevice::GetEffectiveViewportScale() const
{
    return m_Plugin.viewportRect ? GetViewportRect(false).width : m_RenderViewportScale;
}

bool VRDevice::IsDefaultViewport() const
{
    const Rectf r = GetViewportRect(true);
    const float s = GetEffectiveViewportScale();
    return std::fabs(r.x) <= 1e-6f && std::fabs(r.y) <= 1e-6f && std::fabs(r.width - s) <= 1e-6f && std::fabs(r.height - s) <= 1e-6f;
}

Rectf VRDevice::GetEyeViewportRect(const Rectf& rect, int32_t eye, int32_t mode, int32_t layout) const
{
    const Rectf v = GetViewportRect(false);
    Rectf out(v.x + rect.x * v.width, v.y + rect.y * v.height, v.width * rect.width, v.height * rect.height);
    if (layout == 2 || (!DefinitionByte(786) && m_Plugin.eyeTextures.layouts == 0))
    {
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
    return denominator != 0.0f ? eyeRect.width * float(GetEyeTextureWidth()) / denominator : 1.0f;
}

void VRDevice::SetOcclusionMaskScale(float value)
{
    const float v = value < 1.0f ? 1.0f : value;
    if (std::fabs(m_OcclusionMaskScale - v) <= 1e-6f)
        return;
    m_OcclusionMaskScale = v;
    if (m_Active && m_Plugin.occlusionMaskScaleChanged)
        m_Plugin.occlusionMaskScaleChanged(v);
}

uint32_t VRDevice::ScaledEyeSide(uint32_t side, bool height) const
{
    float value = float(side);
    if (value == 0.0f)
        if (const ScreenManager* screen = GetScreenManagerPtr())
            value = float(height ? screen->GetHeight() : screen->GetWidth());
    return uint32_t(std::floor(m_RenderScale * value + 0.5f));
}

uint32_t VRDevice::GetEyeTextureWidth() const
{
    return ScaledEyeSide(m_Plugin.eyeTextures.width, false);
}

uint32_t VRDevice::GetEyeTextureHeight() const
{
    return ScaledEyeSide(m_Plugin.eyeTextures.height, true);
}

namespace
{
void BeginNativeRenderingEntry()
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().BeforePluginRender();
}

void EndNativeRenderingEntry()
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().AfterPluginRender();
}

// What the plug-in gets with each render-thread event to bracket its own rendering.
void (*const kNativeRenderingTable[2])() = {&BeginNativeRenderingEntry, &EndNativeRenderingEntry};
} // namespace

void VRDevice::BeginNativeRendering()
{
    BeginNativeRenderingEntry();
}

void VRDevice::EndNativeRendering()
{
    EndNativeRenderingEntry();
}

void VRDevice::HandleRenderThreadEvent(int32_t event, uint64_t argument)
{
    // No Metal device is built, so its native brackets never apply.
    if (m_Plugin.onRenderThreadEvent)
        m_Plugin.onRenderThreadEvent(event, argument, kNativeRenderingTable);
}

bool VRDevice::IsSplashScreenWanted() const
{
    return IsSplashScreenEnabled() || ResolveVRSplashImage() != nullptr;
}

void VRDevice::CreateSplashScreen()
{
    if (m_SplashScreen)
        return;
    if (m_SplashFactory)
    {
        m_SplashScreen = m_SplashFactory(*this);
        return;
    }
    VRSplashScreenParameters parameters;
    // A set definition byte 791 keeps the splash where it first appears.
    parameters.mode = DefinitionByte(791) ? 0 : 1;
    m_SplashScreen = NewVRSplashScreen(*this, parameters);
}

bool VRDevice::UpdateSplashScreen()
{
    if (!m_SplashScreen)
        return false;
    if (m_SplashScreen->Update(m_SplashPoseCallback))
        return true;
    DestroySplashScreen();
    return false;
}

bool VRDevice::PlaceSplashQuad(Texture* texture, Vector3f* position, Vector3f* size)
{
    if (!m_Active || !m_Plugin.placeSplashQuad)
        return false;
    return m_Plugin.placeSplashQuad(texture, position ? &position->x : nullptr, size ? &size->x : nullptr);
}

bool VRDevice::RegisterLayers(const XRCompositorLayerRegistration* request, int32_t count)
{
    const XRCompositorLayerRegistration none{nullptr, 0};
    return m_LayerManager.Register(request ? *request : none, count, m_Plugin);
}

void VRDevice::CallPluginEntry400()
{
    if (m_Active && m_Plugin.entry400)
        m_Plugin.entry400();
}

void VRDevice::CallPluginEntry568()
{
    if (m_Active && m_Plugin.entry568)
        m_Plugin.entry568();
}

void VRDevice::CallPluginEntry504(uint64_t value)
{
    if (m_Plugin.entry504)
        m_Plugin.entry504(value);
}

void VRDevice::CallPluginEntry432()
{
    if (m_Plugin.entry432)
        m_Plugin.entry432();
}

void VRDevice::CallPluginEntry448(uint64_t value)
{
    if (m_Plugin.entry448)
        m_Plugin.entry448(value);
}

bool VRDevice::GetEyeTextureDescriptor(RenderTextureDesc& desc) const
{
    if (m_EyeTextures)
    {
        desc = m_EyeTextures->GetRenderTextureDesc();
        return true;
    }
    desc = RenderTextureDesc();
    desc.width = int32_t(GetEyeTextureWidth());
    desc.height = int32_t(GetEyeTextureHeight());
    desc.antiAliasing = 1;
    desc.volumeDepth = 1;
    desc.mipCount = -1;
    desc.colorFormat = 8;
    desc.depthFormat = 2;
    desc.dimension = 2;
    desc.shadowSamplingMode = 2;
    desc.xrUsage = 0;
    desc.flags = 130;
    return true;
}

bool VRDevice::ComputeMirrorRects(Rectf& left, Rectf& right) const
{
    if (!m_Plugin.eyeRectsValid)
        return false;
    const Rectf v = GetViewportRect(false);
    auto place = [&v](const float* r) { return Rectf(v.x + v.width * r[0], v.y + v.height * r[1], v.width * r[2], v.height * r[3]); };
    left = place(m_Plugin.leftEyeRect);
    right = place(m_Plugin.rightEyeRect);
    if (m_EyeTextureLayout == 2)
    {
        left.x *= 0.5f;
        left.width *= 0.5f;
        right.width *= 0.5f;
        right.x = right.x * 0.5f + 0.5f;
    }
    return true;
}

void VRDevice::GetMirrorRects(bool deviceRects, Rectf& left, Rectf& right) const
{
    if (deviceRects && ComputeMirrorRects(left, right))
        return;
    const Rectf whole(0.0f, 0.0f, 1.0f, 1.0f);
    left = GetEyeViewportRect(whole, 0, 0, m_EyeTextureLayout);
    right = GetEyeViewportRect(whole, 1, 0, m_EyeTextureLayout);
}

void VRDevice::MirrorToGameView()
{
    if (const CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState(); stack && !stack->IsCurrentCameraLast())
        return;
    if (!m_MirrorToGameView || m_Plugin.mirrorMode == 0 || !m_EyeTextures)
        return;
    static ProfilerMarker sMirrorMarker(kProfilerCategoryVR, "XR.MirrorToGameView");
    GfxMarkerScope scope(sMirrorMarker);
    Rectf left, right;
    GetMirrorRects(m_Plugin.mirrorMode != 4, left, right);
    m_EyeTextures->RenderDefaultMirrorView(m_Plugin, left, right);
}

void VRDevice::OnCameraRendered(Camera* camera)
{
    if (!m_Active || !camera)
        return;
    const CameraStackRenderingState* state = GetRenderManager().GetCurrentCameraState();
    if (state && state->GetTargetType() == kCameraStackTargetVREyeTexture)
        CheckAntiAliasingChange();
}

void VRDevice::BeginEyeImageCapture(int32_t width, int32_t height, int32_t mode)
{
    if (!m_EyeTextures)
        return;
    DestroyCaptureTexture();
    RenderTexture* capture = NewRenderTextureObject(4, kMemBaseObject);
    capture->SetRenderTextureDesc(m_EyeTextures->GetEyeTextureDesc(width, height));
    m_CaptureTexture = capture->GetInstanceID();
    m_CaptureMode = mode;
}

Image* VRDevice::EndEyeImageCapture()
{
    RenderTexture* capture = static_cast<RenderTexture*>(Object::IDToPointer(m_CaptureTexture));
    m_CaptureTexture = 0;
    if (!capture)
        return nullptr;
    RenderTexture* previous = RenderTexture::GetActiveTargetOwner(0);
    ReleaseCaptureImage();
    Image* image = nullptr;
    if (m_EyeTextures && RenderTexture::CreateIfNeeded(capture))
    {
        Rectf left, right;
        GetMirrorRects(true, left, right);
        m_EyeTextures->RenderMirrorView(m_Plugin, m_CaptureMode, false, left, right, capture);
        const RenderTextureDesc& desc = capture->GetRenderTextureDesc();
        Texture2D* pixels = NewTexture2DObject(4, kMemBaseObject);
        if (pixels->InitializeStorage(desc.width, desc.height, kTexFormatRGBA32, 0, 1, 1))
        {
            RenderTexture::SetActive(capture, 0, -1, 0, 0);
            pixels->ReadPixels(0, 0, 0, desc.width, desc.height, 0, 0, 0);
            image = new (AllocateMemory(sizeof(Image), alignof(Image), kMemVR, 0, kVRDeviceSourceFile, __LINE__))
                Image(desc.width, desc.height, kTexFormatRGBA32);
            dynamic_array<ColorRGBA> colors(size_t(desc.width) * size_t(desc.height), kMemTempAlloc);
            if (pixels->GetPixels32(0, colors.data(), colors.size()))
                for (int32_t y = 0; y < desc.height; ++y)
                    std::memcpy(image->GetPixels() + size_t(y) * size_t(image->GetRowBytes()), colors.data() + size_t(y) * size_t(desc.width),
                                size_t(desc.width) * sizeof(ColorRGBA));
        }
        DestroySingleObject(pixels);
    }
    RenderTexture::SetActive(previous == capture ? nullptr : previous, 0, -1, 0, 0);
    DestroySingleObject(capture);
    m_CaptureImage = image;
    return image;
}

void VRDevice::DestroyCaptureTexture()
{
    if (RenderTexture* capture = static_cast<RenderTexture*>(Object::IDToPointer(m_CaptureTexture)))
        DestroySingleObject(capture);
    m_CaptureTexture = 0;
}

void VRDevice::ReleaseCaptureImage()
{
    if (!m_CaptureImage)
        return;
    m_CaptureImage->~Image();
    FreeMemory(m_CaptureImage, kMemVR);
    m_CaptureImage = nullptr;
}

void VRDevice::CheckAntiAliasingChange()
{
    if (!m_EyeTextures)
        return;
    const QualitySettings* quality = GetQualitySettings();
    const int32_t antiAliasing = quality ? quality->GetCurrent().antiAliasing : 1;
    if ((antiAliasing < 2 ? 1 : antiAliasing) != m_EyeTextures->GetAntiAliasing())
        m_RebuildEyeTextures = true;
}

void VRDevice::ResolveStereoTargets(const StereoRenderTexture& targets, bool color)
{
    if (!m_EyeTextures)
        return;
    if (color)
        m_EyeTextures->ResolveIntoEyeTextures(targets.GetEyeTexture(0), targets.GetEyeTexture(1));
    if (GetEyeDepthWanted())
        m_EyeTextures->CopyIntoEyeTextures(targets.GetEyeTexture(0), targets.GetEyeTexture(1));
}

uint64_t VRDevice::CreateEyeSurfaceResource(uint64_t a, RenderSurfaceBase* surface, bool* outFlag, uint64_t b)
{
    int32_t eye = 0, setIndex = 0;
    bool noDirect = false;
    if (!m_Plugin.createEyeSurfaceResource || !m_EyeTextures || !surface ||
        !m_EyeTextures->AttachNativeTexture(surface, &eye, &setIndex, &noDirect))
        return 0;
    if (outFlag)
        *outFlag = !noDirect;
    const VREyeSurfaceDescription descriptor = {surface->width, surface->height, surface->samples, uint8_t(m_Plugin.eyeTextures.colorFormat),
                    uint8_t((surface->flags & 4) != 0 ? 1 : (surface->colorSurface ? 2 : 0))};
    const VREyeTextureSet& set = m_EyeTextures->GetDeviceSets()[size_t(setIndex)];
    return m_Plugin.createEyeSurfaceResource(uint32_t(eye), uint32_t(setIndex), a, const_cast<VREyeTextureSet*>(&set), &descriptor, b);
}

void VRDevice::SetMirrorToGameView(bool value)
{
    if (value == m_MirrorToGameView)
        return;
    m_MirrorToGameView = value;
    m_MirrorChanged = true;
    if (m_Active)
    {
        SendEvent(kVRDeviceEventMirrorChanged, value ? 1 : 0);
        SendDeviceStatus("vr_device_mirror_mode", value ? "true" : "false");
    }
}

bool VRDevice::TryGetPluginValue(int32_t index, int32_t* out) const
{
    const VRPluginOptionalValue& pair = m_Plugin.optionalValues[index];
    const bool valid = m_Active && pair.valid != 0;
    if (out)
        *out = valid ? pair.value : 0;
    return valid;
}

// The boundary provider's five entries in the plug-in record.
namespace
{
using BoundaryDimensions = bool (*)(Vector3f* out, int32_t selector);
using BoundaryQuery = uint64_t (*)();
using BoundarySet = void (*)(uint64_t value);
using BoundaryGeometry = bool (*)(int32_t selector, VRBoundaryPoints* points);
} // namespace

bool VRDevice::GetBoundaryDimensions(Vector3f* out, int32_t selector) const
{
    if (out)
        *out = Vector3f::zero;
    const auto entry = reinterpret_cast<BoundaryDimensions>(m_Plugin.boundary[0]);
    return entry && out && entry(out, selector);
}

Vector3f VRDevice::GetPlayAreaDimensions() const
{
    Vector3f size = Vector3f::zero;
    GetBoundaryDimensions(&size, 0);
    return size;
}

Vector3f VRDevice::GetTrackedAreaDimensions() const
{
    Vector3f size = Vector3f::zero;
    GetBoundaryDimensions(&size, 1);
    return size;
}

bool VRDevice::GetBoundaryGeometry(VRBoundaryPoints* points, int32_t selector) const
{
    const auto entry = reinterpret_cast<BoundaryGeometry>(m_Plugin.boundary[3]);
    return entry && points && entry(selector, points);
}

uint64_t VRDevice::CallBoundaryEntry1()
{
    const auto entry = reinterpret_cast<BoundaryQuery>(m_Plugin.boundary[1]);
    return entry ? entry() : 0;
}

void VRDevice::CallBoundaryEntry2(uint64_t value)
{
    if (const auto entry = reinterpret_cast<BoundarySet>(m_Plugin.boundary[2]))
        entry(value);
}

uint64_t VRDevice::CallBoundaryEntry4()
{
    const auto entry = reinterpret_cast<BoundaryQuery>(m_Plugin.boundary[4]);
    return entry ? entry() : 0;
}

int32_t VRDevice::GetStereoRenderingPath() const
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->m_StereoRenderingPath : 0;
}
