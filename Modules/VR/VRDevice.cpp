/*
 * Drives a VR headset through a plugin table (m_Plugin) that its definition fills in: starts and
 * stops rendering, owns the eye textures and input, and builds per-eye matrices. Initialize
 * registers hooks in the XR frame lists, which then step the current device through Update,
 * BeginFrame, EndFrame and AfterPresent; Shutdown removes them. Work for the plugin goes out as
 * events, on the calling thread through SendEvent and through the graphics device for its
 * render-thread side, with FlushGraphics where the two must meet. m_Enabled is what was asked for,
 * m_Active is whether rendering really runs, and most frame work depends on the latter.
 */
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
using VRDeviceSupport::GfxMarkerScope;
using VRDeviceSupport::SendGfxVREvent;

constexpr const char* kVRDeviceSourceFile = "Modules/VR/VRDevice.cpp";

// The caller passes its own __LINE__, so the entry points at the place that logged and not at this
// helper.
void LogVR(const core::string& message, int32_t mode, int line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), mode, kVRDeviceSourceFile, line));
}

VRDevice* CurrentVRDevice()
{
    return GetLegacyVRDevice();
}

// The per-frame hooks find the current device each time: it may have been
// replaced since they were registered.
void DeviceFixedUpdateHook()
{
    // Fixed updates reach the device only in frames where the world plays; the other hooks have no
    // such condition.
    if (IsWorldPlayingThisFrame())
        if (VRDevice* device = CurrentVRDevice())
            device->FixedUpdate();
}
// Taking the member function as a template argument yields a plain function without state, which
// is what a frame list stores. The same instantiation gives the same pointer, so Unregister can
// find it again.
template <void (VRDevice::*Operation)()>
void DeviceHook()
{
    if (VRDevice* device = CurrentVRDevice())
        (device->*Operation)();
}

// Colour (0, 0, 0, 0), depth 1 and stencil 0 on the current target.
void ClearCurrentTarget()
{
    if (!IsGfxDeviceCreated())
        return;
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    GetGfxDevice().Clear(1 | 2 | 4, &black, 1.0f, 0);
}

// Called by HandleDevicePauseRequest when the plugin has no wait of its own; SetPauseSleepForTests
// swaps it.
void (*gPauseSleep)(double seconds) = &ThreadSleep;

struct FrameHook
{
    uint32_t list;
    void (*function)();
};
// Initialize and Shutdown both walk this table, so a hook added here is registered and
// unregistered together.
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

// Layout 3 has no name and falls to "unknown", as does any value outside the cases.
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

// The value is pasted in without quotes, so it must already be valid JSON: "vr_user_presence" with
// "1" sends {"vr_user_presence":1}, while a text value would have to bring its own quotes.
void SendDeviceStatus(const char* member, const char* jsonValue)
{
    SendAnalyticsEvent("deviceStatus", Format("{\"%s\":%s}", member, jsonValue).c_str());
}

VRDevice::VRDevice(const VRDeviceDefinition* definition) : m_Definition(definition)
{
    // Zeroing makes each plugin callback null until the definition's initialize sets it, which is
    // why callers test a callback before using it. It also requires the plugin struct to stay
    // plain data. The definition itself is kept by pointer and must outlive the device.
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
    // The input was built with placement new in VR memory, so it needs an explicit destructor call
    // and a free under the same label instead of delete.
    m_Input->~VRInput();
    FreeMemory(m_Input, kMemVR);
    m_Input = nullptr;
}

void VRDevice::SendEvent(int32_t event, uint64_t argument) const
{
    if (m_Plugin.onEvent)
        m_Plugin.onEvent(event, argument);
}

// Blocks until the graphics device has passed a fence inserted here, then tells the plugin that
// graphics are drained. Without a graphics device nothing is waited for and the fence is 0, but
// the event is still sent.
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

// Returns false only when the definition's own initialize fails. A failure to start rendering is
// not reported here, since SetEnabled drops the result of StartRendering; m_Active tells that.
bool VRDevice::Initialize(bool enable)
{
    IXRForVR* xr = GetXRForVR();
    const core::string name = GetDeviceName();
    m_XRKinds = xr ? xr->CreateLegacyVRSubsystems(name.c_str(), m_Definition->xrKindMask) : 0;
    if (m_Definition->initialize && !m_Definition->initialize(&m_Plugin))
    {
        // The subsystems were created before the plugin was asked, so a refusal has to take them
        // down again.
        if (xr)
            xr->DestroyLegacyVRSubsystems();
        return false;
    }
    // An offset of 0.4 gives a scale of 1.4. Setting it before SetEnabled lets the first eye
    // textures be created at this size; rendering is not active yet, so no rebuild is queued.
    SetRenderScale(1.0f + m_Plugin.renderScaleOffset);
    SetEnabled(enable);
    m_Input = new (AllocateMemory(sizeof(VRInput), alignof(VRInput), kMemVR, 0, kVRDeviceSourceFile, __LINE__))
        VRInput(m_Definition, &m_Plugin, m_ApplyHeadPosition);
    if (xr)
    {
        for (const FrameHook& hook : kFrameHooks)
            if (CallbackArray<>* list = xr->GetFrameList(hook.list))
                list->Register(hook.function);
        // Remembers that registration took place, so Shutdown does not unregister hooks that were
        // never added when there was no XR interface.
        m_HooksRegistered = true;
    }
    ApplyAudioDrivers();
    return true;
}

void VRDevice::Shutdown()
{
    // The hooks go first, so that no frame step enters the device while the rest is being torn
    // down.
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
        // The render-thread event is queued before the flush, so the plugin's graphics side has
        // handled its shutdown before the textures, the input and the subsystems go away.
        if (m_Plugin.onRenderThreadEvent)
            GetGfxDevice().SendVRDeviceEvent(kVRGfxEventShutdown, 0);
        FlushGraphics();
    }
    DestroyEyeTextures();
    DestroyInput();
    if (IXRForVR* xr = GetXRForVR())
        xr->DestroyLegacyVRSubsystems();
    // The plugin's callback must still be usable here, so the definition's shutdown comes last.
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
    // Both values must match before the request is skipped: a requested orientation that the
    // screen has not reached yet is asked for again.
    if (screen->GetRequestedOrientation() == orientation && screen->GetScreenOrientation() == orientation)
        return;
    screen->AskOrientation(orientation);
}

void VRDevice::SetEnabled(bool enable)
{
    if (enable == m_Enabled)
        return;
    // Set before StartRendering, which reads it and would otherwise return without making the
    // device active.
    m_Enabled = enable;
    if (enable)
    {
        // A requested orientation of 0 is not worth restoring, so the current screen orientation
        // is saved in its place.
        if (ScreenManager* screen = GetScreenManagerPtr())
            m_SavedOrientation = screen->GetRequestedOrientation() != 0 ? screen->GetRequestedOrientation() : screen->GetScreenOrientation();
        // Orientations 3 and 4 are left as they are; any other is changed to 3. With 1 saved,
        // enabling asks for 3 and disabling asks for 1 again.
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

// True does not always mean active: a device that is not enabled returns true after the subsystems
// and presence are refreshed. False means that the subsystems did not start, the device is absent
// or the eye textures failed.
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
    // Waiting between the two events makes sure the graphics side has processed "rendering starts"
    // before the plugin hears "rendering started". The fence is also handed to refreshDeviceInfo
    // below.
    const uint32_t fence = FlushGraphics();
    SendEvent(kVRDeviceEventRenderingStarted, 0);
    if (m_Plugin.refreshDeviceInfo)
    {
        // Kept from before the refresh so that the aspect ratio is reported only when the refresh
        // changed it.
        const float aspect = m_Plugin.aspectRatio;
        m_Plugin.refreshDeviceInfo(&m_Plugin, fence);
        if (m_Plugin.aspectRatio != aspect)
            SendDeviceStatus("vr_aspect_ratio", Format("%g", m_Plugin.aspectRatio).c_str());
    }
    const bool ok = CreateEyeTextures();
    m_LayerManager.Reset();
    if (m_Plugin.compositorLayerCount > 0)
        m_LayerManager.Configure(m_Plugin.compositorLayerCount, m_Plugin.texturesPerLayer);
    // Set even when the textures failed: StopRendering sends its stop events only while active,
    // and the plugin has already been told that rendering started.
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
    // A device that never became active gets no stop events, though its textures are destroyed and
    // its subsystems stopped all the same.
    if (IsGfxDeviceCreated() && m_Active)
    {
        GetGfxDevice().SendVRDeviceEvent(kVRGfxEventRenderingStops, 0);
        FlushGraphics();
        SendEvent(kVRDeviceEventRenderingStopped, 0);
    }
    m_Active = false;
    // Forgets that a device pause may have dropped the textures, so that state does not carry over
    // into the next start.
    m_EyeTexturesWanted = true;
    if (IXRForVR* xr = GetXRForVR())
        xr->StopLegacyVRSubsystems();
}

bool VRDevice::CreateEyeTextures()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    bool msaaCapable = caps.hasMultiSample;
    const int32_t path = GetStereoRenderingPath();
    // Only paths 1 and 2 ask what the hardware supports; any other path renders multi-pass, with
    // separate eye textures.
    const int32_t mode = path == 1 || path == 2 ? GraphicsHelper::GetSupportedStereoMode(path) : 0;
    int32_t layout = 0;
    switch (mode)
    {
    case 0: layout = 1; break;
    case 1: layout = 2; break;
    case 2: layout = 4; break;
    case 3:
        // Multiview uses a texture array only if the plugin sets this flag, and multisampling then
        // depends on support for multisampled arrays instead of the general capability. Without
        // the flag it falls back to separate textures.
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
    // Compared with the last choice so that rebuilds with the same layout and mode, such as after
    // a render scale change, do not log again.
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
        // Multisampling needs a quality setting of at least 1, a rendering path other than 2 and
        // 3, and a capable layout; otherwise one sample is used.
        if (antiAliasing >= 1 && renderingPath != 2 && renderingPath != 3 && msaaCapable)
            samples = antiAliasing;
    }
    // A plugin that lists no layouts takes no eye textures from here. That counts as success, and
    // m_EyeTextures can stay null, so users of it check first.
    if (m_Plugin.eyeTextures.layouts == 0)
        return true;
    // If the plugin gives no size, each eye gets half the screen's width and its full height: 960
    // x 1080 on a 1920 x 1080 screen. The result is written into the plugin's settings and so is
    // reused by later creations.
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
    // The width counts both eyes side by side. At 3000 x 1600 per eye and scale 1.5 this is 9000 x
    // 2400, which is over a maximum of 8192 even though one eye alone would fit.
    int32_t w = int32_t(2 * width * m_RenderScale), h = int32_t(height * m_RenderScale);
    const int32_t maximum = caps.maxTextureSize;
    const core::string failure = "Failure creating VR textures of size (%d, %d) for requested render scale %0.2f.";
    // Both dimensions fit, so size is not the reason for the failure and a smaller scale is not
    // tried.
    if (maximum >= w && maximum >= h)
    {
        LogVR(Format(failure.c_str(), w, h, m_RenderScale), kLogModeError, __LINE__);
        FlushGraphics();
        return false;
    }
    for (;;)
    {
        // The loop ends because the scale halves on each pass and no retry starts from 1 or below.
        // In the 9000 x 2400 example, 1.5 becomes 0.75 and 4500 x 1200 is tried; if that fails
        // too, this branch gives up.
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
        // The reduced scale replaces the requested one, so later rebuilds start from it.
        m_RenderScale *= 0.5f;
        w = int32_t(2 * width * m_RenderScale);
        h = int32_t(height * m_RenderScale);
        // Clears what the failed attempt may have left before the manager creates textures again.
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
    // Waits for queued graphics work before the manager's memory is freed.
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
    // While active, the textures are only marked for rebuilding; BeginFrame replaces them at the
    // start of a frame, not in the middle of one. While inactive, the stored value is picked up by
    // the next creation.
    if (m_Active)
    {
        SendEvent(kVRDeviceEventRenderScale, FloatBits(value));
        m_RebuildEyeTextures = true;
    }
}

void VRDevice::SetRenderViewportScale(float value)
{
    // EndFrame lifts this restriction once the frame has been submitted.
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
    // Clamped to 0..1, so 1.3 is stored as 1. Unlike the render scale, a change here only sends an
    // event and leaves the eye textures as they are.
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
        // Must run before the flag below is cleared, because the setter refuses changes once the
        // feature counts as unsupported.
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
    // -1 stands for a plugin that cannot tell. A change away from -1 is not reported, so the first
    // real reading sends no status.
    m_UserPresence = m_Plugin.userPresence ? m_Plugin.userPresence() : -1;
    if (previous != -1 && m_UserPresence != previous)
        SendDeviceStatus("vr_user_presence", Format("%d", m_UserPresence).c_str());
}

void VRDevice::UpdateConnection()
{
    // Read before a possible restart, since StartRendering also refreshes the presence and would
    // hide the change.
    const bool wasPresent = m_DevicePresent;
    if (m_Plugin.wantsRestart && m_Plugin.wantsRestart())
    {
        StopRendering();
        StartRendering();
    }
    UpdatePresence();
    if (wasPresent != m_DevicePresent)
    {
        // An absent device keeps no model name; one that has come back is asked for its details
        // again, with fence 0 because nothing was flushed here.
        if (!m_DevicePresent)
            std::memset(m_Plugin.modelName, 0, sizeof(m_Plugin.modelName));
        else if (m_Plugin.refreshDeviceInfo)
            m_Plugin.refreshDeviceInfo(&m_Plugin, 0);
    }
    if (!m_DevicePresent)
    {
        if (m_Active)
            StopRendering();
        // Only an enabled device is remembered for reloading. When it returns, the branch below
        // clears this mark and requests the reload once.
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

// Runs at initialisation and again in each active Update, so a change of the device's preferred
// driver is followed while running. A null id selects the default output, and the stored output id
// changes only after the switch succeeded.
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

// True when the plugin wants the application to quit; a plugin without the callback never does.
bool VRDevice::PollDevice()
{
    return m_Plugin.wantsQuit && m_Plugin.wantsQuit();
}

void* VRDevice::CreateWindowContext(uint64_t parameter)
{
    void* context = m_Definition->createWindowContext ? m_Definition->createWindowContext(parameter) : nullptr;
    // Also set when the definition cannot create contexts at all; StartRendering therefore checks
    // for the callback too before it warns.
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
    // Eye 2 keeps the camera's view. With a separation of 0.064, eye 0 adds 0.032 to the view's x
    // translation and eye 1 subtracts 0.032: moving an eye left moves the world right.
    // reverseEyeOffset swaps the two.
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
    // The plugin's own projection wins; if it has none or declines, a frustum is built from the
    // field of view and aspect ratio below.
    if (m_Plugin.getProjection && m_Plugin.getProjection(eye, projection.m_Data, nearPlane, farPlane))
        return projection;
    const float fov = HasDeviceFieldOfView() ? GetFieldOfView() : camera.GetFov();
    const int32_t mode = camera.GetStereoRenderingPath() != 0 ? GetStereoRenderingPath() : 0;
    const float aspect = GetEyeAspectRatio(&camera.GetNormalizedViewportRect(), eye, mode);
    // Half the field of view, turned from degrees to radians: 90 degrees gives a tangent of 1, so
    // with a near plane of 0.1 the top is 0.1 and the bottom -0.1.
    const float t = std::tan(fov * 0.5f / 360.0f * 2.0f * 3.1415927f);
    const float top = nearPlane * t, bottom = -top;
    float right = aspect * nearPlane * t, left = -right;
    const float convergence = camera.GetState().m_StereoConvergence;
    if (eye != 2 && convergence != 0.0f)
    {
        // An off-axis frustum: both eyes converge at the camera's convergence distance.
        const float k = eye == 1 ? 0.5f : -0.5f;
        // With near 0.1, separation 0.064 and convergence 10, eye 1 shifts by 0.1 * 0.032 / 10 =
        // 0.00032 and eye 0 by the opposite amount. A convergence of 0 skips this, which also
        // avoids dividing by it.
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
    // Zoom divides each side's angle, not its tangent: a side at 45 degrees with zoom 2 ends at
    // 22.5, so its tangent goes from 1 to about 0.414. Treating the sides separately keeps
    // off-axis frusta off-axis.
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
    // Some plugins need events and input even while nothing renders; audio drivers and layer
    // registration below are for active devices only.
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
    // Layers can be registered from here until BeginFrame closes registration again.
    m_LayerManager.SetRegistrationOpen(true);
}

void VRDevice::AddTrackedObject(GameObject* object)
{
    // Objects are tracked by their transform's instance id, so removal has to go through the same
    // transform.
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
    // Both eyes must come from the same source: if either tracked position is missing, both are
    // replaced by the input's node positions, including a left one that was already read.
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
        // In present mode 2 the fence that AfterPresent inserted is waited for here, which holds
        // the new frame until the previous one's graphics are done. 0 means that no fence is
        // pending.
        if (m_PresentFence != 0 && IsGfxDeviceCreated())
            GetGfxDevice().WaitOnCPUFence(m_PresentFence);
        m_PresentFence = 0;
        SendEvent(kVRDeviceEventGraphicsDrained, 0);
    }
    SendGfxVREvent(kVRGfxEventFrameBegin, m_Plugin.frameIndex);
    SendEvent(kVRDeviceEventFrameBegin, m_Plugin.frameIndex);
    if (m_RebuildEyeTextures)
    {
        // Textures dropped by a device pause are not rebuilt here. The mark is still cleared,
        // because HandleDevicePauseRequest later creates them at the current scale.
        if (m_EyeTexturesWanted)
        {
            DestroyEyeTextures();
            if (!CreateEyeTextures())
                StopRendering();
        }
        m_RebuildEyeTextures = false;
    }
    // Comes after the rebuild so that a new manager also gets its frame selected; a failed rebuild
    // leaves the pointer null.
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
    // The copy to the device textures needs sRGB writes on in linear colour space. This is true
    // only when they were off, so the end of the method restores just what was changed here, and
    // it implies that a graphics device exists.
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
    // Present mode 1 waits within the same frame, before the plugin hears of the submission; mode
    // 2 leaves the wait to the next BeginFrame.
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
    // Raised last, so that the frame's events from BeginFrame to this point carry the same index.
    ++m_Plugin.frameIndex;
}

// Keeps the latest pause request of the application and of the device apart, and accepts a change
// only if it is at least as strong as the other side's. If the device asked for 1, an application
// request of 0 is refused but remembered, so the device's later 0 passes.
bool VRDevice::FilterPauseChange(int32_t current, int32_t requested)
{
    // HandleDevicePauseRequest raises this flag around its own call, which marks the change as the
    // device's.
    if (m_DevicePauseChanging)
    {
        m_DevicePauseRequest = requested;
        return requested >= m_AppPauseRequest;
    }
    // Going from 1 to 2 is accepted without being recorded as the application's request.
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
    // A player that runs in the background is not paused unless the plugin handles pauses itself.
    // Only the eye textures are given up while the device wants a pause, and they are created
    // again afterwards; m_EyeTexturesWanted makes each switch happen once.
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
        // Gives up time while paused so that repeated calls do not spin: the plugin's own wait if
        // it has one, otherwise a tenth of a second.
        if (m_Plugin.waitWhilePaused)
            m_Plugin.waitWhilePaused();
        else
            gPauseSleep(0.1);
    }
}
