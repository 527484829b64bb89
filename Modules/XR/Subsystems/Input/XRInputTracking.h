#pragma once
// Tracked nodes (XRNode: eyes, head, hands, auxiliary objects) derived from
// connected input devices by role and feature usages. XRInputTracking is a
// listener of the input device registry: it watches whether each node is
// tracked, reports node changes to scripts (InputTracking.InvokeTrackingEvent)
// once a scene load has made it ready, and answers pose queries per node.
// XRInputTrackingFacade asks it first and the legacy VR tracking second.
// Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

enum XRNode : int32_t
{
    kXRNodeLeftEye = 0,
    kXRNodeRightEye = 1,
    kXRNodeCenterEye = 2,
    kXRNodeHead = 3,
    kXRNodeLeftHand = 4,
    kXRNodeRightHand = 5,
    kXRNodeHardwareTracker = 6, // 6 to 8: several may exist at once
};

enum XRInputTrackingEventType : int32_t
{
    kXRTrackingNodeAdded = 0,
    kXRTrackingNodeRemoved = 1,
    kXRTrackingAcquired = 2,
    kXRTrackingLost = 3,
};

// Bits of the "TrackingState" feature.
enum XRInputTrackingStateBits : uint32_t
{
    kXRTrackingStatePosition = 1,
    kXRTrackingStateRotation = 2,
    kXRTrackingStateAll = 63,
};

struct XRInputTrackingNode;
// A string, plain values and a device pointer: moved bytewise by its array.
template <>
struct IsTriviallyRelocatable<XRInputTrackingNode> : std::true_type
{
};

struct XRInputTrackingNode
{
    enum Feature
    {
        kPosition,
        kRotation,
        kVelocity,
        kAngularVelocity,
        kAcceleration,
        kAngularAcceleration,
        kTrackingState,
        kIsTracked,
        kFeatureCount,
    };
    core::string name;
    int32_t node = 0;
    XRInputDeviceId deviceId = 0;
    XRInputDevice* device = nullptr;
    int32_t features[kFeatureCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t tracked = 0;
};

struct XRInputTrackingEvent
{
    int32_t type;
    int32_t node;
    XRInputDeviceId id;
    uint8_t tracked;
};
static_assert(sizeof(XRInputTrackingEvent) == 24);

class XRInputTracking final : public IXRInputSubsystemListener
{
public:
    // The instance, created on first use.
    static XRInputTracking& Get();
    static void Destroy();

    XRInputTracking();
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnUpdate(XRInputUpdateKind kind) override;

    bool TryGetNodePosition(int32_t node, Vector3f& out) const;
    // Normalised; the identity for a zero quaternion.
    bool TryGetNodeRotation(int32_t node, Quaternionf& out) const;

    const dynamic_array<XRInputTrackingNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<XRInputTrackingEvent>& GetPending() const { return m_Pending; }

    // Engine callback list 2: look the managed method up again.
    static void RequestLookUp();
    // Engine callback lists 9 and 42: events go out from the next update on.
    static void SetReady();
    static bool IsReady();
    static void ResetForTests();

    using Recorder = void (*)(const XRInputTrackingEvent& event);
    static void SetRecorderForTests(Recorder recorder);

private:
    const XRInputTrackingNode* FindNode(int32_t node) const;
    static bool HasTrackedData(const XRInputTrackingNode& entry, uint32_t requiredBits);
    void Dispatch();

    ScriptingClassPtr m_Class = nullptr;
    ScriptingMethodPtr m_Method = nullptr;
    bool m_LookedUp = false;
    dynamic_array<XRInputTrackingNode> m_Nodes;
    dynamic_array<XRInputTrackingEvent> m_Pending;
};

class XRInputTrackingFacade
{
public:
    static XRInputTrackingFacade& Get();
    void SetLegacyTracking(IXRInputBackupTrackingProvider* provider) { m_Backup = provider; }
    // Clears only when the stored provider is this one.
    void ClearLegacyTracking(IXRInputBackupTrackingProvider* provider);
    // Nodes 0 to 5: the tracked node, else the backup provider, else zero.
    // Nodes 6 and above are not singletons: a warning and zero.
    Vector3f GetLocalPosition(int32_t node) const;
    Quaternionf GetLocalRotation(int32_t node) const;

private:
    IXRInputBackupTrackingProvider* m_Backup = nullptr;
};

// Engine callbacks of the tracking listener: list 2 (look-up), 9 (ready after
// a scene load other than mode 6) and 42 (ready).
void RegisterXRInputTrackingCallbacks();
void UnregisterXRInputTrackingCallbacks();
