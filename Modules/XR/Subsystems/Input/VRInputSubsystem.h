#pragma once
// The legacy VR device's input published as XR input devices: the headset,
// the devices of its tracked nodes and its controllers, with haptics and
// recentring routed back to the device. It is an input subsystem of the
// registry without being an XR subsystem instance. The VR device's input
// sets it up, feeds it the plug-in's records each frame and shuts it down.
// Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Modules/VRInputRecords.h"

// Four-character event codes, first character in the most significant byte.
enum VRInputEvent : uint32_t
{
    kVRInputEventHapticCapabilities = 0x58484330, // "XHC0"
    kVRInputEventHapticImpulse = 0x58484930,      // "XHI0"
    kVRInputEventHapticState = 0x58485330,        // "XHS0"
    kVRInputEventHapticStop = 0x58485354,         // "XHST"
    kVRInputEventHapticBuffer = 0x58485530,       // "XHU0"
    kVRInputEventRecenter = 0x58524330,           // "XRC0"
};
constexpr uint32_t kVRInputHapticBufferLimit = 4096;

struct VRInputDeviceRecord
{
    enum Pose
    {
        kDevicePose,
        kLeftEyePose,
        kRightEyePose,
        kCenterEyePose,
        kPoseCount,
    };
    explicit VRInputDeviceRecord(const QuarnXRInputDeviceDefinition& definition);

    uint32_t providerId;
    XRInputDevice device;
    bool updated = false;
    // Per pose: position, rotation, velocity, angular velocity, acceleration,
    // angular acceleration; -1 = no such feature.
    int32_t poses[kPoseCount][6];
    int32_t trackingState;
    int32_t isTracked;
};

class VRInputSubsystem final : public IXRInputSubsystem
{
public:
    void Setup(const VRInputPluginEntries& entries, IVRHaptics* haptics);
    void Shutdown();
    void ApplyNodeStates(const VRNodeState* records, int32_t count);
    void ApplyControllers(const VRControllerRecord* records, int32_t count);

    void Update(XRInputUpdateKind kind) override;
    int32_t HandleDeviceEvent(uint32_t eventType, XRInputDeviceId id, void* buffer, uint32_t size) override;
    XRInputDevice* GetDevice(XRInputDeviceId id) override { return FindDevice(GetXRInputProviderDeviceId(id)); }
    dynamic_array<XRInputDeviceId> GetDeviceIds() const override;
    XRInputDevice* FindDevice(uint32_t providerId) override;
    const char* GetId() const override { return nullptr; }
    int32_t QueryDeviceStateAtTime(XRInputDeviceId, int64_t) override { return 3; }

    bool IsRegistered() const { return m_Registered; }
    int32_t GetRegistryIndex() const { return m_RegistryIndex; }
    const dynamic_array<VRInputDeviceRecord*>& GetRecords() const { return m_Devices; }

private:
    VRInputDeviceRecord* FindRecord(uint32_t providerId, const char* name, size_t nameLength);
    // Builds, appends and (while registered) announces a device.
    VRInputDeviceRecord* AddDevice(QuarnXRInputDeviceDefinition& definition);
    VRInputDeviceRecord* CreateNodeDevice(const VRNodeState& node);
    VRInputDeviceRecord* CreateControllerDevice(const VRControllerRecord& controller);
    void DestroyDevice(VRInputDeviceRecord* record);

    bool m_Registered = true;
    int32_t m_RegistryIndex = -1;
    bool m_SweepPending = false;
    dynamic_array<VRInputDeviceRecord*> m_Devices{kMemVR};
    IVRHaptics* m_Haptics = nullptr;
    VRInputPluginEntries m_Plugin;
};

// Created on first use; lives until process end.
VRInputSubsystem& GetVRInputSubsystem();
