// QuarnEngine.XR's input classes: the input kind's subsystem and
// descriptor, the device connection events and the tracking-node events
// that the native input layer delivers once per frame.
#include <cstdio>
#include "managed/XRModule/XRModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::XR;
using QuarnEngine::Events::QuarnActionOf;

namespace QuarnEngine::XR
{
// These two add no state to their bases; they exist so that the input kind has its own managed
// class and descriptor class.
struct XRInputSubsystem : IntegratedSubsystem {};
struct XRInputSubsystemDescriptor : IntegratedSubsystemDescriptor {};

// Each event is a single delegate that starts as null, meaning no handlers. The class
// registrations below expose these same variables as managed static fields.
System::Delegate* InputTracking::s_TrackingAcquired = nullptr;
System::Delegate* InputTracking::s_TrackingLost = nullptr;
System::Delegate* InputTracking::s_NodeAdded = nullptr;
System::Delegate* InputTracking::s_NodeRemoved = nullptr;
System::Delegate* InputDevices::s_DeviceConnected = nullptr;
System::Delegate* InputDevices::s_DeviceDisconnected = nullptr;

// The type selects which event is raised, and the other arguments fill the state its handlers
// receive. For example, type 3 with node 4, id 7 and tracked false raises s_TrackingLost with
// m_Type 4, m_UniqueID 7 and m_Tracked 0.
void InputTracking::InvokeTrackingEvent(int32_t type, XRNode nodeType, uint64_t uniqueId, bool tracked)
{
    System::Delegate** field = nullptr;
    switch (type)
    {
    case 0: field = &s_NodeAdded; break;
    case 1: field = &s_NodeRemoved; break;
    case 2: field = &s_TrackingAcquired; break;
    case 3: field = &s_TrackingLost; break;
    default:
    {
        // The text takes 29 characters and the longest int32_t 11, so with the terminator at most
        // 41 of the 64 bytes are used.
        char message[64];
        std::snprintf(message, sizeof(message), "Unknown tracking event type: %d", type);
        // The field pointer is still null on this path, so the code relies on the raise leaving
        // the function before CorlibEventRaise is reached.
        CorlibRaise("ArgumentException", message);
    }
    }
    // Value initialisation zeroes the whole record. Position, rotation, velocities, accelerations
    // and m_AvailableFields stay zero, because this event carries only the node, its id and the
    // tracked flag.
    XRNodeState state{};
    state.m_Type = nodeType;
    state.m_UniqueID = uniqueId;
    state.m_Tracked = tracked ? 1 : 0;
    // The state is a value type, so the array holds its address. It lives on this stack frame, and
    // the pointer is good only until the function returns.
    void* values[] = {&state};
    CorlibEventRaise(field, values);
}

void InputDevices::InvokeConnectionEvent(uint64_t deviceId, bool connected)
{
    // The device is nothing but its id, so it is rebuilt here for each event; its address is
    // passed for the same reason as the node state's above.
    InputDevice device{deviceId};
    void* values[] = {&device};
    CorlibEventRaise(connected ? &s_DeviceConnected : &s_DeviceDisconnected, values);
}
} // namespace QuarnEngine::XR

namespace
{
using NodeStateAction = QuarnActionOf<XRNodeState>;
using DeviceAction = QuarnActionOf<InputDevice>;

struct InputTrackingMembers : InputTracking
{
    // This clears all four events, so a run after a subscription would lose the handlers. Field
    // prevents that by running it before a handler is stored.
    static void cctor()
    {
        s_TrackingAcquired = nullptr;
        s_TrackingLost = nullptr;
        s_NodeAdded = nullptr;
        s_NodeRemoved = nullptr;
    }
    // Scripts that use the class directly run its static constructor first.
    static System::Delegate** Field(System::Delegate** field)
    {
        // The add and remove methods below pass their field through here, and since arguments are
        // evaluated before the call, the constructor has run by the time the delegate is changed.
        KavexClassRunStaticConstructor(gKavexClassSlot<InputTracking>);
        return field;
    }
    static void add_trackingAcquired(NodeStateAction* h) { CorlibEventAdd(Field(&s_TrackingAcquired), h); }
    static void remove_trackingAcquired(NodeStateAction* h) { CorlibEventRemove(Field(&s_TrackingAcquired), h); }
    static void add_trackingLost(NodeStateAction* h) { CorlibEventAdd(Field(&s_TrackingLost), h); }
    static void remove_trackingLost(NodeStateAction* h) { CorlibEventRemove(Field(&s_TrackingLost), h); }
    static void add_nodeAdded(NodeStateAction* h) { CorlibEventAdd(Field(&s_NodeAdded), h); }
    static void remove_nodeAdded(NodeStateAction* h) { CorlibEventRemove(Field(&s_NodeAdded), h); }
    static void add_nodeRemoved(NodeStateAction* h) { CorlibEventAdd(Field(&s_NodeRemoved), h); }
    static void remove_nodeRemoved(NodeStateAction* h) { CorlibEventRemove(Field(&s_NodeRemoved), h); }
};

// InputDevices registers no static constructor, so these methods use the fields directly, without
// a step like InputTrackingMembers::Field.
struct InputDevicesMembers : InputDevices
{
    static void add_deviceConnected(DeviceAction* h) { CorlibEventAdd(&s_DeviceConnected, h); }
    static void remove_deviceConnected(DeviceAction* h) { CorlibEventRemove(&s_DeviceConnected, h); }
    static void add_deviceDisconnected(DeviceAction* h) { CorlibEventAdd(&s_DeviceDisconnected, h); }
    static void remove_deviceDisconnected(DeviceAction* h) { CorlibEventRemove(&s_DeviceDisconnected, h); }
};

// The accessors are bound to plain XRNodeState values. This struct must therefore add no data
// members or virtual functions, since the values it is used on have no room for them.
struct XRNodeStateMembers : XRNodeState
{
    // XRNode has a fixed int32_t underlying type, so numbers without an enumerator, such as 7 or 8
    // for further hardware trackers, come through the cast unchanged.
    XRNode get_nodeType() const { return static_cast<XRNode>(m_Type); }
    uint64_t get_uniqueID() const { return m_UniqueID; }
    // The flag is stored as a 32-bit integer; InvokeTrackingEvent writes 1 or 0, and a nonzero
    // value reads as true.
    bool get_tracked() const { return m_Tracked != 0; }
};

struct InputDeviceMembers : InputDevice
{
    uint64_t get_deviceId() const { return m_DeviceId; }
};

constexpr uint32_t kValueTypeFlags = kKavexClassPublic | kKavexClassSealed;
} // namespace

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "XRInputSubsystemDescriptor", XRInputSubsystemDescriptor, IntegratedSubsystemDescriptor)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()
KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "XRInputSubsystem", XRInputSubsystem, IntegratedSubsystem)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "XRNode", XRNode, System::Enum)
    kx.Flags(kValueTypeFlags);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "XRNodeState", XRNodeState, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // The names given here are what the managed side sees, while the member pointers tie them to
    // the C++ layout. A field changed in XRNodeState has to be changed here as well.
    kx.Field("m_Type", &Self::m_Type, kKavexFieldPrivate);
    kx.Field("m_AvailableFields", &Self::m_AvailableFields, kKavexFieldPrivate);
    kx.Field("m_Position", &Self::m_Position, kKavexFieldPrivate);
    kx.Field("m_Rotation", &Self::m_Rotation, kKavexFieldPrivate);
    kx.Field("m_Velocity", &Self::m_Velocity, kKavexFieldPrivate);
    kx.Field("m_AngularVelocity", &Self::m_AngularVelocity, kKavexFieldPrivate);
    kx.Field("m_Acceleration", &Self::m_Acceleration, kKavexFieldPrivate);
    kx.Field("m_AngularAcceleration", &Self::m_AngularAcceleration, kKavexFieldPrivate);
    kx.Field("m_Tracked", &Self::m_Tracked, kKavexFieldPrivate);
    kx.Field("m_UniqueID", &Self::m_UniqueID, kKavexFieldPrivate);
    kx.Method<&XRNodeStateMembers::get_nodeType>("get_nodeType");
    kx.Method<&XRNodeStateMembers::get_uniqueID>("get_uniqueID");
    kx.Method<&XRNodeStateMembers::get_tracked>("get_tracked");
KX_END()
QUARN_XR_ACTION_OF(XRNodeState)

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "InputDevice", InputDevice, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.Field("m_DeviceId", &Self::m_DeviceId, kKavexFieldPrivate);
    kx.Method<&InputDeviceMembers::get_deviceId>("get_deviceId");
KX_END()
QUARN_XR_ACTION_OF(InputDevice)

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "InputTracking", InputTracking, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The managed names drop the s_ prefix, but the storage is the C++ static itself, the same one
    // InvokeTrackingEvent raises from.
    kx.StaticField("trackingAcquired", &Self::s_TrackingAcquired, kKavexFieldPrivate);
    kx.StaticField("trackingLost", &Self::s_TrackingLost, kKavexFieldPrivate);
    kx.StaticField("nodeAdded", &Self::s_NodeAdded, kKavexFieldPrivate);
    kx.StaticField("nodeRemoved", &Self::s_NodeRemoved, kKavexFieldPrivate);
    // This registration ties cctor to the class whose static constructor Field asks the runtime to
    // run.
    kx.StaticConstructor<&InputTrackingMembers::cctor>();
    kx.StaticMethod<&InputTrackingMembers::add_trackingAcquired>("add_trackingAcquired");
    kx.StaticMethod<&InputTrackingMembers::remove_trackingAcquired>("remove_trackingAcquired");
    kx.StaticMethod<&InputTrackingMembers::add_trackingLost>("add_trackingLost");
    kx.StaticMethod<&InputTrackingMembers::remove_trackingLost>("remove_trackingLost");
    kx.StaticMethod<&InputTrackingMembers::add_nodeAdded>("add_nodeAdded");
    kx.StaticMethod<&InputTrackingMembers::remove_nodeAdded>("remove_nodeAdded");
    kx.StaticMethod<&InputTrackingMembers::add_nodeRemoved>("add_nodeRemoved");
    kx.StaticMethod<&InputTrackingMembers::remove_nodeRemoved>("remove_nodeRemoved");
    // Bound from InputTracking itself and not from the members struct, because the header also
    // declares it for C++ callers.
    kx.StaticMethod<&InputTracking::InvokeTrackingEvent>("InvokeTrackingEvent", 0x3);
KX_END()

KX_CLASS(kXRModuleImage, "QuarnEngine.XR", "InputDevices", InputDevices, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    // These fields start as null through their C++ definitions alone, and no method in this class
    // resets them.
    kx.StaticField("deviceConnected", &Self::s_DeviceConnected, kKavexFieldPrivate);
    kx.StaticField("deviceDisconnected", &Self::s_DeviceDisconnected, kKavexFieldPrivate);
    kx.StaticMethod<&InputDevicesMembers::add_deviceConnected>("add_deviceConnected");
    kx.StaticMethod<&InputDevicesMembers::remove_deviceConnected>("remove_deviceConnected");
    kx.StaticMethod<&InputDevicesMembers::add_deviceDisconnected>("add_deviceDisconnected");
    kx.StaticMethod<&InputDevicesMembers::remove_deviceDisconnected>("remove_deviceDisconnected");
    kx.StaticMethod<&InputDevices::InvokeConnectionEvent>("InvokeConnectionEvent", 0x3);
KX_END()
