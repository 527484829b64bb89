#pragma once
// The records the legacy VR device's input shares with its plug-in and with
// the XR input layer, and the backup tracking provider through which the XR
// input tracking reaches that input. The records are the plug-in's binary
// interface: offsets and widths are fixed and checked below.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

template <typename T, size_t Align>
class dynamic_array;

// A tracked node as the plug-in's node entry point fills it.
struct VRNodeState
{
    char name[64];              // not necessarily nul-terminated
    uint32_t deviceId;
    int32_t nodeType;           // 0 left eye, 1 right eye, 2 centre eye, 3 to 8 other nodes, 9 unused
    uint32_t availability;      // bit 0 position, 1 rotation, 2 velocity, 3 angular velocity, 4 acceleration, 5 angular acceleration
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
    Vector3f acceleration;
    Vector3f angularAcceleration;
    uint8_t tracked;
    uint8_t reserved153[3];
};
constexpr int32_t kVRNodeTypeUnused = 9;
#define QUARN_VR_NODE_OFFSET(field, offset) static_assert(offsetof(VRNodeState, field) == offset, "VRNodeState::" #field)
QUARN_VR_NODE_OFFSET(deviceId, 64);
QUARN_VR_NODE_OFFSET(nodeType, 68);
QUARN_VR_NODE_OFFSET(availability, 72);
QUARN_VR_NODE_OFFSET(position, 76);
QUARN_VR_NODE_OFFSET(rotation, 88);
QUARN_VR_NODE_OFFSET(velocity, 104);
QUARN_VR_NODE_OFFSET(angularVelocity, 116);
QUARN_VR_NODE_OFFSET(acceleration, 128);
QUARN_VR_NODE_OFFSET(angularAcceleration, 140);
QUARN_VR_NODE_OFFSET(tracked, 152);
#undef QUARN_VR_NODE_OFFSET
static_assert(sizeof(VRNodeState) == 156, "VRNodeState is 156 bytes");

// A controller as the plug-in's controller entry point fills it.
struct VRControllerRecord
{
    char name[64];              // empty = unused record; not necessarily nul-terminated
    uint32_t deviceId;
    float axes[28];             // 255.0 or more = the axis is absent
    uint8_t buttons[20];        // 255 absent, 0 released, other pressed
};
constexpr int32_t kVRControllerAxisCount = 28;
constexpr int32_t kVRControllerButtonCount = 20;
static_assert(offsetof(VRControllerRecord, deviceId) == 64 && offsetof(VRControllerRecord, axes) == 68 &&
                  offsetof(VRControllerRecord, buttons) == 180,
              "VRControllerRecord layout");
static_assert(sizeof(VRControllerRecord) == 200, "VRControllerRecord is 200 bytes");

// A haptic device's capabilities as the plug-in reports them.
struct VRHapticCapabilities
{
    int32_t channelCount;
    uint8_t impulseSupported;
    uint8_t bufferSupported;
    uint8_t reserved6[2];
    uint32_t bufferFrequency;     // samples per second
    uint32_t maxBufferSize;
    uint32_t optimalBufferSize;
};
static_assert(sizeof(VRHapticCapabilities) == 20, "haptic capabilities layout");

// The VR device's haptics as the VR input subsystem reaches them.
class IVRHaptics
{
public:
    virtual bool CreateDevice(int32_t id) = 0;
    virtual bool GetCapabilities(int32_t id, VRHapticCapabilities& out) const = 0;
    virtual bool SendImpulse(int32_t id, int32_t channel, float amplitude, float duration) = 0;
    virtual bool SendBuffer(int32_t id, int32_t channel, const uint8_t* bytes, uint32_t length) = 0;
    // The channel's end position and the bytes it holds.
    virtual bool GetChannelState(int32_t id, int32_t channel, uint32_t& end, uint32_t& buffered) const = 0;
    virtual void Stop(int32_t id) = 0;

protected:
    ~IVRHaptics() = default;
};

class IQuarnXRInputDeviceDefinition;
// What the VR input subsystem needs of the device's plug-in.
struct VRInputPluginEntries
{
    uint32_t headDeviceId = 0;
    // Describes a device in place of the default definitions when present.
    void (*describeInputDevice)(uint32_t deviceId, IQuarnXRInputDeviceDefinition* definition) = nullptr;
    void (*onEvent)(int32_t event, uint64_t argument) = nullptr;
};

using VRNodeStateList = dynamic_array<VRNodeState, alignof(VRNodeState)>;

// The legacy VR tracking, which the XR input tracking asks after its own
// nodes. Slot order is fixed.
class IXRInputBackupTrackingProvider
{
public:
    virtual void Recenter() = 0;
    virtual Vector3f GetNodeLocalPosition(int32_t node) = 0;
    virtual Quaternionf GetNodeLocalRotation(int32_t node) = 0;
    virtual uint32_t GetUpdateCount() = 0;
    // Appends every record in use.
    virtual void GetNodeStates(VRNodeStateList& states) = 0;
    virtual bool GetPositionTrackingDisabled() = 0;
    virtual void SetPositionTrackingDisabled(bool disabled) = 0;

protected:
    ~IXRInputBackupTrackingProvider() = default;
};
