#pragma once
// The managed classes of the XR module ("QuarnEngine.XRModule.dll"): the
// script-side mirror of the XR subsystem registry, the subsystem kinds with
// their event raisers, the value types with value equality, and the input
// classes that carry connection and tracking events to scripts.
#include <cstdint>
#include "managed/CoreModule/CoreEventClasses.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/corlib/CorlibDelegates.h"

// The action that takes one value of the type, closed in the core module's
// image beside the engine's other actions. Used once per type, at file scope.
#define QUARN_XR_ACTION_OF(Type)                                                                                 \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Events", "QuarnAction`1", QuarnEngine::Events::QuarnActionOf<Type>,   \
             System::MulticastDelegate)                                                                          \
        QuarnEngine::Events::DescribeAction<Type>(kx);                                                           \
        kx.InflatedFrom<QuarnEngine::Events::QuarnActionOf<System::Collections::Generic::GenericParameter*>>(); \
    KX_END()

namespace QuarnEngine
{
inline constexpr const char kXRModuleImage[] = "QuarnEngine.XRModule.dll";

// The hash combination of the module's value types, in wrapping 32-bit arithmetic.
constexpr int32_t CombineHash(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * 486187739u + static_cast<uint32_t>(b));
}
// A u64's hash: its low half XOR its high half.
constexpr int32_t HashOf(uint64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) ^ static_cast<uint32_t>(value >> 32));
}

using ObjectList = System::Collections::Generic::List<KavexObject*>;

struct IntegratedSubsystemDescriptor;

// A running native subsystem; m_Ptr (first, where the native side reads it)
// is zero once the native instance is gone.
struct IntegratedSubsystem : KavexObject
{
    void* m_Ptr;
    KavexObject* m_subsystemDescriptor;

    // The native side's weak handle on this object; a detached receiver raises.
    void SetHandle(IntegratedSubsystem* instance);
};

// Every managed descriptor class takes its native pointer through this.
struct ISubsystemDescriptorImpl : KavexObject {};

struct IntegratedSubsystemDescriptor : KavexObject
{
    void* m_Ptr;
};

// A descriptor that scripts add themselves; known by its id.
struct SubsystemDescriptor : KavexObject
{
    KavexString* m_Id;
};

struct Internal_SubsystemDescriptors : KavexObject
{
    static ObjectList* s_IntegratedSubsystemDescriptors;
    static ObjectList* s_StandaloneSubsystemDescriptors;
};

struct Internal_SubsystemInstances : KavexObject
{
    static ObjectList* s_IntegratedSubsystems;
    static ObjectList* s_StandaloneSubsystems;
};

struct SubsystemManager : KavexObject
{
    static System::Delegate* s_ReloadSubsytemsStarted;
    static System::Delegate* s_ReloadSubsytemsCompleted;
};
} // namespace QuarnEngine

namespace QuarnEngine::Experimental::XR
{
// A trackable's id: two words, {0, 0} is invalid.
struct TrackableId
{
    uint64_t m_SubId1;
    uint64_t m_SubId2;

    bool Equals(TrackableId other) const { return m_SubId1 == other.m_SubId1 && m_SubId2 == other.m_SubId2; }
    int32_t GetHashCode() const { return HashOf(m_SubId1) ^ HashOf(m_SubId2); }
};

enum TrackingState : int32_t
{
    kTrackingStateUnknown = 0,
    kTrackingStateTracking = 1,
    kTrackingStateUnavailable = 2,
};

enum PlaneAlignment : int32_t
{
    kPlaneAlignmentHorizontal = 1,
    kPlaneAlignmentVertical = 2,
    kPlaneAlignmentNonAxis = 4,
};

enum MeshGenerationStatus : int32_t
{
    kMeshGenerationSuccess = 0,
    kMeshGenerationInvalidMeshId = 1,
    kMeshGenerationGenerationAlreadyInProgress = 2,
    kMeshGenerationCanceled = 3,
    kMeshGenerationUnknownError = 4,
};

// What a mesh generation hands its callback.
struct MeshGenerationResult
{
    TrackableId m_MeshId;
    KavexObject* m_Mesh;
    KavexObject* m_MeshCollider;
    int32_t m_Status;
    int32_t m_Attributes;
};

// The record of one plane as the plane kind reports it (96 bytes).
struct BoundedPlane
{
    uint32_t m_SubsystemId;
    uint32_t m_Padding0;
    TrackableId m_Id;
    TrackableId m_SubsumedById;
    Vector3 m_Position;
    Quaternion m_Rotation;
    Vector3 m_Center;
    Vector2 m_Size;
    int32_t m_Alignment;
    uint32_t m_Padding1;
};

// A pose: position then rotation (28 bytes).
struct XRPose
{
    Vector3 m_Position;
    Quaternion m_Rotation;
};

// The record of one reference point (48 bytes).
struct ReferencePoint
{
    TrackableId m_Id;
    int32_t m_TrackingState;
    XRPose m_Pose;
};

// The gesture kind's event payloads, carried as the plug-in wrote them.
template <int32_t Size>
struct NativeGestureEvent
{
    alignas(8) unsigned char m_Payload[Size];
};
using NativeGestureHoldEvent = NativeGestureEvent<56>;
struct NativeGestureManipulationEvent : NativeGestureEvent<64> {};
struct NativeGestureNavigationEvent : NativeGestureEvent<72> {};
struct NativeGestureRecognitionEvent : NativeGestureEvent<56> {};
struct NativeGestureTappedEvent : NativeGestureEvent<56> {};
} // namespace QuarnEngine::Experimental::XR

namespace QuarnEngine::XR
{
// A device feature's usage: name and type.
struct InputFeatureUsage
{
    KavexString* m_Name;
    uint32_t m_InternalType;
};

// A feature of one device: the device id and the feature's index.
struct Bone
{
    uint64_t m_DeviceId;
    uint32_t m_FeatureIndex;
};
struct Eyes
{
    uint64_t m_DeviceId;
    uint32_t m_FeatureIndex;
};
struct Hand
{
    uint64_t m_DeviceId;
    uint32_t m_FeatureIndex;
};

// One input device by id.
struct InputDevice
{
    uint64_t m_DeviceId;
};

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

// What a tracking event tells about one node.
struct XRNodeState
{
    int32_t m_Type;
    int32_t m_AvailableFields;
    Vector3 m_Position;
    Quaternion m_Rotation;
    Vector3 m_Velocity;
    Vector3 m_AngularVelocity;
    Vector3 m_Acceleration;
    Vector3 m_AngularAcceleration;
    int32_t m_Tracked;
    uint64_t m_UniqueID;
};

struct InputTracking : KavexObject
{
    static System::Delegate* s_TrackingAcquired;
    static System::Delegate* s_TrackingLost;
    static System::Delegate* s_NodeAdded;
    static System::Delegate* s_NodeRemoved;
    // Event type 0 node added, 1 removed, 2 tracking acquired, 3 lost; others raise.
    static void InvokeTrackingEvent(int32_t type, XRNode nodeType, uint64_t uniqueId, bool tracked);
};

struct InputDevices : KavexObject
{
    static System::Delegate* s_DeviceConnected;
    static System::Delegate* s_DeviceDisconnected;
    static void InvokeConnectionEvent(uint64_t deviceId, bool connected);
};
} // namespace QuarnEngine::XR
