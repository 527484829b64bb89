#pragma once
// The VR module: which VR device the engine runs with, and that device's
// lifetime. It exists from the engine's start-up to its clean-up whether or
// not VR is in use; without an enabled device it picks "None" and leaves the
// device interface empty.
#include <map>
#include "Modules/VR/VRDevice.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class VRModule
{
public:
    VRModule();
    ~VRModule();
    VRModule(const VRModule&) = delete;
    VRModule& operator=(const VRModule&) = delete;

    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static VRModule* Get();

    // Does nothing without a module.
    static void RequestDeviceChange(const dynamic_array<core::string>& names, bool enable, bool warnIfAlreadyLoaded);

    void CreateDeviceBeforeGraphics();
    void EnsureDeviceInitialized();
    void LoadDevice(const dynamic_array<core::string>& names, bool initialize);
    void UnloadDevice();
    void Update();
    void UpdateDeviceQuitAndPause();
    void CancelRequestAndUnload();

    const core::string& GetLoadedDeviceName() const { return m_LoadedDeviceName; }
    bool IsDeviceInitialized() const { return m_DeviceInitialized; }
    bool IsLoadRequested() const { return m_LoadRequested; }

    // Tests: receives the name instead of the managed XRDevice.InvokeDeviceLoaded.
    using DeviceLoadedRecorder = void (*)(const char* name);
    static void SetDeviceLoadedRecorderForTests(DeviceLoadedRecorder recorder);

private:
    struct SavedScales
    {
        float renderScale;
        float renderViewportScale;
    };
    static void InvokeDeviceLoaded(const core::string& name);

    bool m_LoadRequested = false;
    bool m_EnableAfterLoad = false;
    dynamic_array<core::string> m_RequestedDeviceNames;
    core::string m_LoadedDeviceName;
    bool m_DeviceInitialized = false;
    bool m_DeviceLoadedNotificationPending = false;
    std::map<core::string, SavedScales> m_SavedDeviceScales;
    bool m_WarnIfAlreadyLoaded = false;
    float m_SavedTargetFrameRate = 0.0f;
};

// The current device interface when it is a VRDevice; null otherwise.
VRDevice* GetLegacyVRDevice();

// Registers the built-in definitions "cardboard", "Vuforia" and "None" (each
// kept only when the build enables its name) and publishes the plug-in table.
void RegisterBuiltinVRDevices();
