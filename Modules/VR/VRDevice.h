#pragma once
// The legacy VR device: the engine's side of one device plug-in. It keeps the
// plug-in's record, starts and stops eye rendering, keeps the render scales
// and reports them to the plug-in through its events.
#include <cstdint>
#include "Modules/VR/VRDeviceRegistry.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Modules/ModuleInterfaces.h"

// Stands in for the eye texture set until it exists: textures of a size fit
// when both sides are within the graphics caps' maximum texture size.
struct VREyeTextureBudget
{
    // Tests: creation fails whatever the size.
    static bool& AlwaysFails();
    bool Create(int32_t width, int32_t height);
    void Release() { created = false; }
    bool created = false;
};

class VRDevice final : public IVRDevice
{
public:
    explicit VRDevice(const VRDeviceDefinition* definition);
    ~VRDevice() override;
    VRDevice(const VRDevice&) = delete;
    VRDevice& operator=(const VRDevice&) = delete;

    bool Initialize(bool enable);
    void Shutdown();

    // IVRDevice.
    void BeforeSceneLoad() override {}
    bool IsActive() const override { return m_Active; }
    float GetRenderScale() const override { return m_RenderScale; }
    void RequestEyeTextureRebuild() override { m_RebuildEyeTextures = true; }
    bool HasXRKinds(uint32_t mask) const override { return (mask & ~m_XRKinds) == 0; }
    bool GetEnabled() const override { return m_Enabled; }

    void StopIfActive();
    void SetEnabled(bool enable);
    bool StartRendering();
    void StopRendering();
    void SetRenderScale(float value);
    float GetRenderViewportScale() const { return m_RenderViewportScale; }
    void SetRenderViewportScale(float value);
    void SetRenderViewportScaleSupported(bool supported);
    float GetRefreshRate() const { return m_Active ? m_Plugin.refreshRate : 0.0f; }
    core::string GetDeviceName() const { return ReadVRName(m_Definition->name); }
    core::string GetDeviceModel() const { return ReadVRName(m_Plugin.modelName); }
    bool GetPluginFlag185() const { return m_Plugin.cannotUnload != 0; }
    int32_t GetMirrorMode() const { return m_DevicePresent ? m_Plugin.mirrorMode : 1; }
    bool SetMirrorMode(int32_t mode);
    float GetStereoSeparationValue() const { return 0.064f; }
    bool GetDevicePresent() const { return m_DevicePresent; }
    int32_t GetUserPresence() const { return m_UserPresence; }
    void UpdatePresence();
    void UpdateConnection();
    void ApplyAudioDrivers();
    // True when the plug-in asks the application to quit.
    bool PollDevice();
    // The frame sequence's markers: cleared at the first eye, set again at the frame end.
    void SetViewportScaleChangeAllowed(bool allowed) { m_ViewportScaleChangeAllowed = allowed; }

    VRPluginDevice& GetPluginRecord() { return m_Plugin; }
    const VRDeviceDefinition& GetDefinition() const { return *m_Definition; }
    const uint8_t* GetAudioInputId() const { return m_AudioInputId; }
    // Set when the device came back after vanishing while enabled: the module
    // reloads it by name (and clears the flag).
    bool TakeReloadRequest()
    {
        const bool requested = m_ReloadRequested;
        m_ReloadRequested = false;
        return requested;
    }

private:
    void SendEvent(int32_t event, uint64_t argument) const;
    uint32_t FlushGraphics() const;
    bool CreateEyeTextures();
    void DestroyEyeTextures();
    void RequestOrientation(int32_t orientation) const;

    const VRDeviceDefinition* m_Definition;
    VRPluginDevice m_Plugin;
    VREyeTextureBudget* m_EyeTextures = nullptr;
    int32_t m_SavedOrientation = 0;
    bool m_Enabled = false;
    bool m_DevicePresent = false;
    int32_t m_UserPresence = -1;
    bool m_ReloadWhenPresent = false;
    bool m_ReloadRequested = false;
    bool m_Active = false;
    bool m_RebuildEyeTextures = false;
    bool m_WindowContextMissing = false;
    bool m_ViewportScaleChangeAllowed = true;
    bool m_ViewportScaleSupported = true;
    bool m_HooksRegistered = false;
    float m_RenderScale = 1.0f;
    float m_RenderViewportScale = 1.0f;
    int32_t m_EyeTextureLayout = 0;
    int32_t m_StereoRenderingMode = 0;
    uint8_t m_AudioOutputId[16] = {};
    uint8_t m_AudioInputId[16] = {};
    uint32_t m_XRKinds = 0;
};

// The log names of the stereo rendering modes and eye texture layouts ("unknown" for others).
const char* GetStereoRenderingModeName(int32_t mode);
const char* GetEyeTextureLayoutName(int32_t layout);

// The device-status report: event "deviceStatus" with one member.
void SendDeviceStatus(const char* member, const char* jsonValue);
