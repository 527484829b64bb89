#pragma once
// The input side of a VR device: the tracked node records the plug-in fills
// each frame, the poses of Transforms that follow the head, eye view matrices
// and the measured eye distance, the controller records, and the haptics the
// plug-in plays. VRInputTracking offers the nodes to the XR input tracking as
// its backup provider. Main thread only.
#include <cstdint>
#include <map>
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "Runtime/Utilities/dynamic_array.h"

struct VRDeviceDefinition;
class VRInput;

struct VRPose
{
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
};

namespace VRHapticsDetail
{
struct Channel
{
    dynamic_array<uint8_t> bytes{kMemVR};
    uint32_t end = 0;
    uint32_t readPosition = 0;
};
} // namespace VRHapticsDetail
// A byte array and two counters: moved bytewise.
template <>
struct IsTriviallyRelocatable<VRHapticsDetail::Channel> : std::true_type
{
};

// Per-device haptic capabilities and channel buffers; buffered haptics are
// streamed to the plug-in as it has room.
class VRHaptics final : public IVRHaptics
{
public:
    using Channel = VRHapticsDetail::Channel;
    struct Device
    {
        VRHapticCapabilities capabilities = {};
        dynamic_array<Channel> channels{kMemVR};
        bool bufferPlaying = false;
    };

    explicit VRHaptics(VRPluginDevice* plugin) : m_Plugin(plugin) {}

    bool CreateDevice(int32_t id) override;
    bool GetCapabilities(int32_t id, VRHapticCapabilities& out) const override;
    // Without an impulse entry point the impulse is buffered at the device's
    // frequency, at most its maximum buffer size.
    bool SendImpulse(int32_t id, int32_t channel, float amplitude, float duration) override;
    bool SendBuffer(int32_t id, int32_t channel, const uint8_t* bytes, uint32_t length) override;
    bool GetChannelState(int32_t id, int32_t channel, uint32_t& end, uint32_t& buffered) const override;
    // The channel's bytes up to its end.
    bool GetChannelBuffer(int32_t id, int32_t channel, dynamic_array<uint8_t>& out) const;
    void Stop(int32_t id) override;
    // Every frame: as many buffered bytes as the plug-in has room for.
    void Update();

    const Device* FindDevice(int32_t id) const;

private:
    Channel* FindChannel(int32_t id, int32_t channel);
    const Channel* FindChannel(int32_t id, int32_t channel) const { return const_cast<VRHaptics*>(this)->FindChannel(id, channel); }

    core::hash_map<int32_t, Device> m_Devices;
    VRPluginDevice* m_Plugin;
};

class VRInputTracking final : public IXRInputBackupTrackingProvider
{
public:
    VRInputTracking(VRInput& input, bool& applyHeadPosition) : m_Input(input), m_ApplyHeadPosition(applyHeadPosition) {}
    void Recenter() override;
    Vector3f GetNodeLocalPosition(int32_t node) override;
    Quaternionf GetNodeLocalRotation(int32_t node) override;
    uint32_t GetUpdateCount() override;
    void GetNodeStates(VRNodeStateList& states) override;
    bool GetPositionTrackingDisabled() override { return !m_ApplyHeadPosition; }
    void SetPositionTrackingDisabled(bool disabled) override { m_ApplyHeadPosition = !disabled; }

private:
    VRInput& m_Input;
    bool& m_ApplyHeadPosition;
};

class VRInput
{
public:
    static constexpr int32_t kNodeCount = 20;
    static constexpr int32_t kControllerCount = 12;

    // applyHeadPosition is the device's flag, which the tracking provider
    // reads and sets. Registers the tracking provider with the XR layer.
    VRInput(const VRDeviceDefinition* definition, VRPluginDevice* plugin, bool& applyHeadPosition);
    ~VRInput();
    VRInput(const VRInput&) = delete;
    VRInput& operator=(const VRInput&) = delete;

    // Tracked Transforms back to their first poses, every record unused.
    void ResetNodes();
    void UpdateNodeStates();
    void UpdateControllers();
    void UpdateHaptics() { m_Haptics->Update(); }

    void AddTrackedObject(int32_t transformId);
    void RemoveTrackedObject(int32_t transformId);
    VRPose GetOriginPose(int32_t transformId) const;
    // Nodes 0 to 5; for a tracked Transform relative to its first pose.
    Vector3f GetNodeLocalPosition(int32_t node, int32_t transformId) const;
    Quaternionf GetNodeLocalRotation(int32_t node, int32_t transformId) const;
    void CopyNodeStates(VRNodeStateList& states) const;
    Matrix4x4f GetEyeViewMatrix(int32_t eye, int32_t transformId) const;
    float GetEyeDistance() const;

    VRPluginDevice* GetPlugin() const { return m_Plugin; }
    VRHaptics& GetHaptics() { return *m_Haptics; }
    VRInputTracking& GetTracking() { return m_Tracking; }
    uint32_t GetUpdateCount() const { return m_UpdateCount; }
    const dynamic_array<VRNodeState>& GetNodes() const { return m_Nodes; }
    const dynamic_array<VRControllerRecord>& GetControllers() const { return m_Controllers; }

private:
    const VRNodeState* FindNode(int32_t type) const;
    static void RestorePose(int32_t transformId, const VRPose& pose);

    VRPluginDevice* m_Plugin;
    std::map<int32_t, VRPose> m_TrackedObjects;
    dynamic_array<VRNodeState> m_Nodes;
    VRNodeState* m_LeftEye = nullptr;
    VRNodeState* m_RightEye = nullptr;
    dynamic_array<VRControllerRecord> m_Controllers;
    VRHaptics* m_Haptics;
    VRInputTracking m_Tracking;
    uint32_t m_UpdateCount = 0;
};
