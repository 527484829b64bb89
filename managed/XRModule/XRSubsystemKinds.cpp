// The subsystem kinds' managed classes: one instance class and one
// descriptor class per kind, and the event raisers that the native kinds
// call on a running instance's wrapper. Each raiser raises only when a
// handler is attached; handlers are added and removed without a lock.
#include "managed/XRModule/XRModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Experimental::XR;
using QuarnEngine::Events::QuarnActionOf;

namespace QuarnEngine::Experimental::XR
{
// The field is a plain System::Delegate, so nothing here fixes the handler's signature. The typed
// add_ and remove_ methods in CameraMembers do that, and the other kinds with events follow the
// same split between a data struct and a members struct.
struct XRCameraSubsystem : IntegratedSubsystem { System::Delegate* m_FrameReceived; };
struct XRDepthSubsystem : IntegratedSubsystem { System::Delegate* m_PointCloudUpdated; };
// No delegate field here: the display kind's one event belongs to the class, so its handlers live
// in gDisplayFocusChanged and not in the wrapper.
struct XRDisplaySubsystem : IntegratedSubsystem {};
struct XRExampleSubsystem : IntegratedSubsystem {};
// Both events are plain signals without arguments. A handler learns that something changed and
// must ask the subsystem for the new value.
struct XRExperienceSubsystem : IntegratedSubsystem
{
    System::Delegate* m_BoundaryChanged;
    System::Delegate* m_ExperienceTypeChanged;
};
// Five separate fields keep the gesture events apart: raising a tap reads m_TappedChanged alone,
// so handlers attached for hold or navigation are not run.
struct XRGestureSubsystem : IntegratedSubsystem
{
    System::Delegate* m_HoldChanged;
    System::Delegate* m_ManipulationChanged;
    System::Delegate* m_NavigationChanged;
    System::Delegate* m_RecognitionChanged;
    System::Delegate* m_TappedChanged;
};
struct XRMeshSubsystem : IntegratedSubsystem {};
// Added, updated and removed planes have separate handler lists, so a script that needs the whole
// life of a plane must attach to three events.
struct XRPlaneSubsystem : IntegratedSubsystem
{
    System::Delegate* m_PlaneAdded;
    System::Delegate* m_PlaneUpdated;
    System::Delegate* m_PlaneRemoved;
};
struct XRRaycastSubsystem : IntegratedSubsystem {};
struct XRReferencePointSubsystem : IntegratedSubsystem { System::Delegate* m_ReferencePointUpdated; };
struct XRSessionSubsystem : IntegratedSubsystem { System::Delegate* m_TrackingStateChanged; };

// The descriptor structs add no data to their base. They exist as distinct C++ types because
// XR_KIND builds the name by pasting "Descriptor" onto the kind's name, so a new kind needs both
// structs before its XR_KIND line compiles.
struct XRCameraSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRDepthSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRDisplaySubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRExampleSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRExperienceSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRGestureSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRMeshSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRPlaneSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRRaycastSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRReferencePointSubsystemDescriptor : IntegratedSubsystemDescriptor {};
struct XRSessionSubsystemDescriptor : IntegratedSubsystemDescriptor {};

// The event-argument values: the native record and the raising subsystem.
struct FrameReceivedEventArgs { XRCameraSubsystem* m_CameraSubsystem; };
// Carries no points, just the raising subsystem. The handler has to fetch the cloud through
// m_DepthSubsystem.
struct PointCloudUpdatedEventArgs { XRDepthSubsystem* m_DepthSubsystem; };
// The three plane argument structs have equal layouts but stay separate types, so a handler typed
// for added planes cannot be passed to add_PlaneRemoved by mistake.
struct PlaneAddedEventArgs { XRPlaneSubsystem* m_PlaneSubsystem; BoundedPlane m_Plane; };
struct PlaneUpdatedEventArgs { XRPlaneSubsystem* m_PlaneSubsystem; BoundedPlane m_Plane; };
struct PlaneRemovedEventArgs { XRPlaneSubsystem* m_PlaneSubsystem; BoundedPlane m_Plane; };
// Here the subsystem comes last, while the other argument structs that hold one put it first.
// InvokeReferencePointUpdatedEvent fills the struct by position, so its braces must follow this
// order.
struct ReferencePointUpdatedEventArgs
{
    ReferencePoint m_ReferencePoint;
    // Stored as a plain int32_t, though the raiser receives a TrackingState. Braced initialization
    // refuses narrowing, so giving TrackingState a wider underlying type would stop the raiser
    // from compiling.
    int32_t m_PreviousTrackingState;
    XRPose m_PreviousPose;
    XRReferencePointSubsystem* m_ReferencePointSubsystem;
};
// Holds the new state but not the one before it. A handler that needs the transition must remember
// the last value itself.
struct SessionTrackingStateChangedEventArgs { XRSessionSubsystem* m_Subsystem; int32_t m_NewState; };
// The gesture argument structs pair the raising subsystem with a copy of the native event record.
// The order, subsystem then event, is what the braces in GestureMembers rely on.
struct HoldEventArgs { XRGestureSubsystem* m_GestureSubsystem; NativeGestureHoldEvent m_Event; };
struct ManipulationEventArgs { XRGestureSubsystem* m_GestureSubsystem; NativeGestureManipulationEvent m_Event; };
struct NavigationEventArgs { XRGestureSubsystem* m_GestureSubsystem; NativeGestureNavigationEvent m_Event; };
struct RecognitionEventArgs { XRGestureSubsystem* m_GestureSubsystem; NativeGestureRecognitionEvent m_Event; };
struct TappedEventArgs { XRGestureSubsystem* m_GestureSubsystem; NativeGestureTappedEvent m_Event; };
} // namespace QuarnEngine::Experimental::XR

// Plane records cross from native code by value, so both sides must agree on the size. The check
// stops the build if a field is added or removed and the total is no longer 96; it does not
// compare the order of fields.
static_assert(sizeof(BoundedPlane) == 96, "the plane kind hands over its 96-byte record");
static_assert(sizeof(ReferencePoint) == 48, "the reference point kind hands over its 48-byte record");
// The pose travels by value as the previousPose argument and is stored again in
// ReferencePointUpdatedEventArgs, so a change of its size would also shift the
// m_ReferencePointSubsystem field behind it.
static_assert(sizeof(XRPose) == 28, "a pose is a position and a rotation");

namespace
{
// One handler list for the whole class, shared by every display subsystem. It is exposed to the
// runtime below as the static field displayFocusChanged, and the members that use it are static
// too.
System::Delegate* gDisplayFocusChanged = nullptr;

// Wraps the single argument of an event for the runtime, which takes an array of addresses and not
// the values themselves. The parameter is by value, so the address points at a copy that stays
// alive until the raise returns. There is no null test here: the field's address is handed on, and
// CorlibEventRaise deals with an event that has no handler.
template <class Args>
void Raise(System::Delegate** field, Args arguments)
{
    void* values[] = {&arguments};
    CorlibEventRaise(field, values);
}

// Takes the address of the field because delegates are immutable in .NET: attaching a handler
// yields a new combined delegate that has to be written back. Handler is a template parameter so
// that the typed QuarnActionOf pointers of the different events share this one function.
template <class Handler>
void Add(System::Delegate** field, Handler* handler)
{
    CorlibEventAdd(field, handler);
}

// Must be given the same field as the matching Add. Removing a handler from another event's field
// would leave the original subscription in place.
template <class Handler>
void Remove(System::Delegate** field, Handler* handler)
{
    CorlibEventRemove(field, handler);
}

// Adds functions but no data to XRCameraSubsystem. That matters because the methods are registered
// on the base class and run on wrappers of that layout; a field declared here would lie outside
// the registered object. The same rule holds for the other Members structs that have instance
// methods.
struct CameraMembers : XRCameraSubsystem
{
    void add_frameReceived(QuarnActionOf<FrameReceivedEventArgs>* h) { Add(&m_FrameReceived, h); }
    void remove_frameReceived(QuarnActionOf<FrameReceivedEventArgs>* h) { Remove(&m_FrameReceived, h); }
    // The wrapper the call was made on becomes the event's argument, so a handler that listens to
    // several cameras can tell which one has a frame.
    void InvokeFrameReceivedEvent() { Raise(&m_FrameReceived, FrameReceivedEventArgs{this}); }
};

struct DepthMembers : XRDepthSubsystem
{
    void add_PointCloudUpdated(QuarnActionOf<PointCloudUpdatedEventArgs>* h) { Add(&m_PointCloudUpdated, h); }
    void remove_PointCloudUpdated(QuarnActionOf<PointCloudUpdatedEventArgs>* h) { Remove(&m_PointCloudUpdated, h); }
    // Raised with the subsystem alone, so it costs the same however large the cloud is.
    void InvokePointCloudUpdatedEvent() { Raise(&m_PointCloudUpdated, PointCloudUpdatedEventArgs{this}); }
};

// Static members throughout: a focus change is reported for the display class, and no instance is
// needed to attach, remove or raise.
struct DisplayMembers : XRDisplaySubsystem
{
    static void add_displayFocusChanged(QuarnActionOf<bool>* h) { Add(&gDisplayFocusChanged, h); }
    static void remove_displayFocusChanged(QuarnActionOf<bool>* h) { Remove(&gDisplayFocusChanged, h); }
    // Args is deduced as bool here, so the handler receives the address of a bool copy. Passing an
    // int instead would compile but hand over storage of another size than QuarnActionOf<bool>
    // expects.
    static void InvokeDisplayFocusChanged(bool focus) { Raise(&gDisplayFocusChanged, focus); }
};

struct ExperienceMembers : XRExperienceSubsystem
{
    void add_boundaryChanged(QuarnActionOf<>* h) { Add(&m_BoundaryChanged, h); }
    void remove_boundaryChanged(QuarnActionOf<>* h) { Remove(&m_BoundaryChanged, h); }
    void add_experienceTypeChanged(QuarnActionOf<>* h) { Add(&m_ExperienceTypeChanged, h); }
    void remove_experienceTypeChanged(QuarnActionOf<>* h) { Remove(&m_ExperienceTypeChanged, h); }
    // Goes straight to CorlibEventRaise with a null argument array, because Raise builds an array
    // with one entry and these handlers take no parameter.
    void InvokeBoundaryChanged() { CorlibEventRaise(&m_BoundaryChanged, nullptr); }
    void InvokeExperienceTypeChanged() { CorlibEventRaise(&m_ExperienceTypeChanged, nullptr); }
};

// Pairs each gesture field with one argument type. Field, handler type and argument struct must be
// changed together, since the fields themselves are untyped delegates and a mismatch between field
// and argument struct would still compile.
struct GestureMembers : XRGestureSubsystem
{
    void add_HoldChanged(QuarnActionOf<HoldEventArgs>* h) { Add(&m_HoldChanged, h); }
    void remove_HoldChanged(QuarnActionOf<HoldEventArgs>* h) { Remove(&m_HoldChanged, h); }
    void add_ManipulationChanged(QuarnActionOf<ManipulationEventArgs>* h) { Add(&m_ManipulationChanged, h); }
    void remove_ManipulationChanged(QuarnActionOf<ManipulationEventArgs>* h) { Remove(&m_ManipulationChanged, h); }
    void add_NavigationChanged(QuarnActionOf<NavigationEventArgs>* h) { Add(&m_NavigationChanged, h); }
    void remove_NavigationChanged(QuarnActionOf<NavigationEventArgs>* h) { Remove(&m_NavigationChanged, h); }
    void add_RecognitionChanged(QuarnActionOf<RecognitionEventArgs>* h) { Add(&m_RecognitionChanged, h); }
    void remove_RecognitionChanged(QuarnActionOf<RecognitionEventArgs>* h) { Remove(&m_RecognitionChanged, h); }
    void add_TappedChanged(QuarnActionOf<TappedEventArgs>* h) { Add(&m_TappedChanged, h); }
    void remove_TappedChanged(QuarnActionOf<TappedEventArgs>* h) { Remove(&m_TappedChanged, h); }
    // The native record arrives by value and is copied into the argument struct, so the handler
    // works on its own data and does not depend on the native buffer after the call.
    void InvokeHoldChanged(NativeGestureHoldEvent event) { Raise(&m_HoldChanged, HoldEventArgs{this, event}); }
    void InvokeManipulationChanged(NativeGestureManipulationEvent event)
    {
        Raise(&m_ManipulationChanged, ManipulationEventArgs{this, event});
    }
    void InvokeNavigationChanged(NativeGestureNavigationEvent event) { Raise(&m_NavigationChanged, NavigationEventArgs{this, event}); }
    void InvokeRecognitionChanged(NativeGestureRecognitionEvent event)
    {
        Raise(&m_RecognitionChanged, RecognitionEventArgs{this, event});
    }
    void InvokeTappedChanged(NativeGestureTappedEvent event) { Raise(&m_TappedChanged, TappedEventArgs{this, event}); }
};

// Has neither a field nor event accessors. The delegate comes in with the call, so the subsystem
// keeps no reference to it between the request and the result.
struct MeshMembers : XRMeshSubsystem
{
    // The callback handed to the generation request, not an event.
    static void InvokeMeshReadyDelegate(MeshGenerationResult result, QuarnActionOf<MeshGenerationResult>* onMeshGenerationComplete)
    {
        // A request may have been made without a callback. The test is needed here because the
        // delegate is invoked directly, not through the event raiser with its own handling of an
        // empty field.
        if (!onMeshGenerationComplete)
            return;
        // Points at the by-value parameter, which lives until this function returns. That is long
        // enough, as the delegate is invoked before the return.
        void* values[] = {&result};
        CorlibDelegateInvoke(onMeshGenerationComplete, values);
    }
};

struct PlaneMembers : XRPlaneSubsystem
{
    void add_PlaneAdded(QuarnActionOf<PlaneAddedEventArgs>* h) { Add(&m_PlaneAdded, h); }
    void remove_PlaneAdded(QuarnActionOf<PlaneAddedEventArgs>* h) { Remove(&m_PlaneAdded, h); }
    void add_PlaneUpdated(QuarnActionOf<PlaneUpdatedEventArgs>* h) { Add(&m_PlaneUpdated, h); }
    void remove_PlaneUpdated(QuarnActionOf<PlaneUpdatedEventArgs>* h) { Remove(&m_PlaneUpdated, h); }
    void add_PlaneRemoved(QuarnActionOf<PlaneRemovedEventArgs>* h) { Add(&m_PlaneRemoved, h); }
    void remove_PlaneRemoved(QuarnActionOf<PlaneRemovedEventArgs>* h) { Remove(&m_PlaneRemoved, h); }
    // The braces fill the struct by position: the wrapper first, then the 96-byte plane record.
    void InvokePlaneAddedEvent(BoundedPlane plane) { Raise(&m_PlaneAdded, PlaneAddedEventArgs{this, plane}); }
    void InvokePlaneUpdatedEvent(BoundedPlane plane) { Raise(&m_PlaneUpdated, PlaneUpdatedEventArgs{this, plane}); }
    // A removed plane is still passed as a full record, so the handler can match it by its id
    // against what it stored when the plane was added.
    void InvokePlaneRemovedEvent(BoundedPlane plane) { Raise(&m_PlaneRemoved, PlaneRemovedEventArgs{this, plane}); }
};

struct ReferencePointMembers : XRReferencePointSubsystem
{
    void add_ReferencePointUpdated(QuarnActionOf<ReferencePointUpdatedEventArgs>* h) { Add(&m_ReferencePointUpdated, h); }
    void remove_ReferencePointUpdated(QuarnActionOf<ReferencePointUpdatedEventArgs>* h) { Remove(&m_ReferencePointUpdated, h); }
    // The previous state and pose are supplied by the caller. The wrapper keeps no history, so the
    // values are as old as the caller makes them.
    void InvokeReferencePointUpdatedEvent(ReferencePoint updated, TrackingState previousState, XRPose previousPose)
    {
        // Order follows the struct: the point, its former state, its former pose, then the
        // wrapper. This is the one raiser here where "this" is not the first value.
        Raise(&m_ReferencePointUpdated, ReferencePointUpdatedEventArgs{updated, previousState, previousPose, this});
    }
};

struct SessionMembers : XRSessionSubsystem
{
    void add_TrackingStateChanged(QuarnActionOf<SessionTrackingStateChangedEventArgs>* h) { Add(&m_TrackingStateChanged, h); }
    void remove_TrackingStateChanged(QuarnActionOf<SessionTrackingStateChangedEventArgs>* h) { Remove(&m_TrackingStateChanged, h); }
    // Raises whenever it is called and does not compare with an earlier state, so suppressing
    // repeated states is up to the caller.
    void InvokeTrackingStateChangedEvent(TrackingState state)
    {
        Raise(&m_TrackingStateChanged, SessionTrackingStateChangedEventArgs{this, state});
    }
};

// Shared by the enums and value types below. Sealed matches the .NET rule that nothing can derive
// from a value type.
constexpr uint32_t kValueTypeFlags = kKavexClassPublic | kKavexClassSealed;
} // namespace

// A kind: its instance class (with a describe block) and its descriptor class.
#define XR_KIND(nameSpace, Name)                                                                                \
    KX_CLASS(kXRModuleImage, nameSpace, #Name "Descriptor", Name##Descriptor, IntegratedSubsystemDescriptor)   \
        kx.Flags(kKavexClassPublic | kKavexClassSealed);                                                        \
    KX_END()                                                                                                    \
    KX_CLASS(kXRModuleImage, nameSpace, #Name, Name, IntegratedSubsystem)                                      \
        kx.Flags(kKavexClassPublic | kKavexClassSealed);

// An event-argument value and the action that takes it.
#define XR_EVENT_ARGS(Name)                                                                                     \
    KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", #Name, Name, System::ValueType)                   \
        kx.Flags(kValueTypeFlags);                                                                              \
    KX_END()                                                                                                    \
    QUARN_XR_ACTION_OF(Name)

// Registers a value type without naming its fields, so scripts can receive and pass it but this
// class description lists no members. Unlike XR_KIND, the macro contains its own KX_END, so no kx
// lines may follow a use of it.
#define XR_VALUE(Name)                                                                        \
    KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", #Name, Name, System::ValueType) \
        kx.Flags(kValueTypeFlags);                                                            \
    KX_END()

// System::Enum as the base makes the runtime treat the type as an enum. The names of its values
// are not registered in this block.
KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "TrackingState", TrackingState, System::Enum)
    kx.Flags(kValueTypeFlags);
KX_END()
KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "PlaneAlignment", PlaneAlignment, System::Enum)
    kx.Flags(kValueTypeFlags);
KX_END()
KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "MeshGenerationStatus", MeshGenerationStatus, System::Enum)
    kx.Flags(kValueTypeFlags);
KX_END()
KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "BoundedPlane", BoundedPlane, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // The field's place is taken from the C++ member pointer, so moving a member in the struct
    // moves it here as well. The string is separate and has to be renamed by hand.
    kx.Field("m_SubsystemId", &Self::m_SubsystemId, kKavexFieldPrivate);
    kx.Field("m_Id", &Self::m_Id, kKavexFieldPrivate);
    kx.Field("m_SubsumedById", &Self::m_SubsumedById, kKavexFieldPrivate);
    kx.Field("m_Center", &Self::m_Center, kKavexFieldPrivate);
    kx.Field("m_Size", &Self::m_Size, kKavexFieldPrivate);
    kx.Field("m_Alignment", &Self::m_Alignment, kKavexFieldPrivate);
KX_END()
XR_VALUE(XRPose)
KX_CLASS(kXRModuleImage, "QuarnEngine.Experimental.XR", "ReferencePoint", ReferencePoint, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // Private access means scripts cannot read the field directly, although the struct as a whole
    // is public.
    kx.Field("m_Id", &Self::m_Id, kKavexFieldPrivate);
    kx.Field("m_TrackingState", &Self::m_TrackingState, kKavexFieldPrivate);
    kx.Field("m_Pose", &Self::m_Pose, kKavexFieldPrivate);
KX_END()
XR_VALUE(NativeGestureHoldEvent)
XR_VALUE(NativeGestureManipulationEvent)
XR_VALUE(NativeGestureNavigationEvent)
XR_VALUE(NativeGestureRecognitionEvent)
XR_VALUE(NativeGestureTappedEvent)

XR_EVENT_ARGS(FrameReceivedEventArgs)
XR_EVENT_ARGS(PointCloudUpdatedEventArgs)
XR_EVENT_ARGS(PlaneAddedEventArgs)
XR_EVENT_ARGS(PlaneUpdatedEventArgs)
XR_EVENT_ARGS(PlaneRemovedEventArgs)
XR_EVENT_ARGS(ReferencePointUpdatedEventArgs)
XR_EVENT_ARGS(SessionTrackingStateChangedEventArgs)
XR_EVENT_ARGS(HoldEventArgs)
XR_EVENT_ARGS(ManipulationEventArgs)
XR_EVENT_ARGS(NavigationEventArgs)
XR_EVENT_ARGS(RecognitionEventArgs)
XR_EVENT_ARGS(TappedEventArgs)
QUARN_XR_ACTION_OF(MeshGenerationResult)

XR_KIND("QuarnEngine.Experimental.XR", XRCameraSubsystem)
    kx.Field("m_FrameReceived", &Self::m_FrameReceived, kKavexFieldPrivate);
    // The add_ and remove_ prefixes are the .NET naming for event accessors, so the spelling after
    // them, including the small f, is the event's name to scripts.
    kx.Method<&CameraMembers::add_frameReceived>("add_frameReceived");
    kx.Method<&CameraMembers::remove_frameReceived>("remove_frameReceived");
    // Registered by name on the base wrapper class while the code comes from CameraMembers. The
    // string is what a lookup by name has to match.
    kx.Method<&CameraMembers::InvokeFrameReceivedEvent>("InvokeFrameReceivedEvent");
// Closes the instance class block that XR_KIND leaves open. The descriptor block before it was
// already closed inside the macro, so one KX_END per kind is right, even for kinds with no
// members.
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRDepthSubsystem)
    kx.Field("m_PointCloudUpdated", &Self::m_PointCloudUpdated, kKavexFieldPrivate);
    kx.Method<&DepthMembers::add_PointCloudUpdated>("add_PointCloudUpdated");
    kx.Method<&DepthMembers::remove_PointCloudUpdated>("remove_PointCloudUpdated");
    kx.Method<&DepthMembers::InvokePointCloudUpdatedEvent>("InvokePointCloudUpdatedEvent");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRDisplaySubsystem)
    kx.StaticField("displayFocusChanged", &gDisplayFocusChanged, kKavexFieldPrivate);
    // StaticMethod and not Method, since these functions have no "this". The field they work on is
    // registered as static for the same reason.
    kx.StaticMethod<&DisplayMembers::add_displayFocusChanged>("add_displayFocusChanged");
    kx.StaticMethod<&DisplayMembers::remove_displayFocusChanged>("remove_displayFocusChanged");
    kx.StaticMethod<&DisplayMembers::InvokeDisplayFocusChanged>("InvokeDisplayFocusChanged");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRExampleSubsystem)
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRExperienceSubsystem)
    kx.Field("m_BoundaryChanged", &Self::m_BoundaryChanged, kKavexFieldPrivate);
    kx.Field("m_ExperienceTypeChanged", &Self::m_ExperienceTypeChanged, kKavexFieldPrivate);
    kx.Method<&ExperienceMembers::add_boundaryChanged>("add_boundaryChanged");
    kx.Method<&ExperienceMembers::remove_boundaryChanged>("remove_boundaryChanged");
    kx.Method<&ExperienceMembers::add_experienceTypeChanged>("add_experienceTypeChanged");
    kx.Method<&ExperienceMembers::remove_experienceTypeChanged>("remove_experienceTypeChanged");
    // Takes no parameter, in line with QuarnActionOf<> in the two accessor pairs above.
    kx.Method<&ExperienceMembers::InvokeBoundaryChanged>("InvokeBoundaryChanged");
    kx.Method<&ExperienceMembers::InvokeExperienceTypeChanged>("InvokeExperienceTypeChanged");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRGestureSubsystem)
    kx.Field("m_HoldChanged", &Self::m_HoldChanged, kKavexFieldPrivate);
    kx.Field("m_ManipulationChanged", &Self::m_ManipulationChanged, kKavexFieldPrivate);
    kx.Field("m_NavigationChanged", &Self::m_NavigationChanged, kKavexFieldPrivate);
    kx.Field("m_RecognitionChanged", &Self::m_RecognitionChanged, kKavexFieldPrivate);
    kx.Field("m_TappedChanged", &Self::m_TappedChanged, kKavexFieldPrivate);
    // Accessors are registered in pairs. A missing remove_ entry would leave scripts able to
    // attach a handler but not to detach it.
    kx.Method<&GestureMembers::add_HoldChanged>("add_HoldChanged");
    kx.Method<&GestureMembers::remove_HoldChanged>("remove_HoldChanged");
    kx.Method<&GestureMembers::add_ManipulationChanged>("add_ManipulationChanged");
    kx.Method<&GestureMembers::remove_ManipulationChanged>("remove_ManipulationChanged");
    kx.Method<&GestureMembers::add_NavigationChanged>("add_NavigationChanged");
    kx.Method<&GestureMembers::remove_NavigationChanged>("remove_NavigationChanged");
    kx.Method<&GestureMembers::add_RecognitionChanged>("add_RecognitionChanged");
    kx.Method<&GestureMembers::remove_RecognitionChanged>("remove_RecognitionChanged");
    kx.Method<&GestureMembers::add_TappedChanged>("add_TappedChanged");
    kx.Method<&GestureMembers::remove_TappedChanged>("remove_TappedChanged");
    // One raiser per gesture field. A new gesture needs a field, an argument struct with its
    // XR_EVENT_ARGS line, an accessor pair and a raiser, and entries for them in this block.
    kx.Method<&GestureMembers::InvokeHoldChanged>("InvokeHoldChanged");
    kx.Method<&GestureMembers::InvokeManipulationChanged>("InvokeManipulationChanged");
    kx.Method<&GestureMembers::InvokeNavigationChanged>("InvokeNavigationChanged");
    kx.Method<&GestureMembers::InvokeRecognitionChanged>("InvokeRecognitionChanged");
    kx.Method<&GestureMembers::InvokeTappedChanged>("InvokeTappedChanged");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRMeshSubsystem)
    kx.StaticMethod<&MeshMembers::InvokeMeshReadyDelegate>("InvokeMeshReadyDelegate");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRPlaneSubsystem)
    kx.Field("m_PlaneAdded", &Self::m_PlaneAdded, kKavexFieldPrivate);
    kx.Field("m_PlaneUpdated", &Self::m_PlaneUpdated, kKavexFieldPrivate);
    kx.Field("m_PlaneRemoved", &Self::m_PlaneRemoved, kKavexFieldPrivate);
    kx.Method<&PlaneMembers::add_PlaneAdded>("add_PlaneAdded");
    kx.Method<&PlaneMembers::remove_PlaneAdded>("remove_PlaneAdded");
    kx.Method<&PlaneMembers::add_PlaneUpdated>("add_PlaneUpdated");
    kx.Method<&PlaneMembers::remove_PlaneUpdated>("remove_PlaneUpdated");
    kx.Method<&PlaneMembers::add_PlaneRemoved>("add_PlaneRemoved");
    kx.Method<&PlaneMembers::remove_PlaneRemoved>("remove_PlaneRemoved");
    // The raisers are separate entry points because the kind of change is not part of the plane
    // record; the caller chooses it by choosing the method.
    kx.Method<&PlaneMembers::InvokePlaneAddedEvent>("InvokePlaneAddedEvent");
    kx.Method<&PlaneMembers::InvokePlaneUpdatedEvent>("InvokePlaneUpdatedEvent");
    kx.Method<&PlaneMembers::InvokePlaneRemovedEvent>("InvokePlaneRemovedEvent");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRRaycastSubsystem)
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRReferencePointSubsystem)
    kx.Field("m_ReferencePointUpdated", &Self::m_ReferencePointUpdated, kKavexFieldPrivate);
    kx.Method<&ReferencePointMembers::add_ReferencePointUpdated>("add_ReferencePointUpdated");
    kx.Method<&ReferencePointMembers::remove_ReferencePointUpdated>("remove_ReferencePointUpdated");
    // The three parameters of this method are folded into one argument struct, so a script handler
    // sees a single value and not three.
    kx.Method<&ReferencePointMembers::InvokeReferencePointUpdatedEvent>("InvokeReferencePointUpdatedEvent");
KX_END()

XR_KIND("QuarnEngine.Experimental.XR", XRSessionSubsystem)
    kx.Field("m_TrackingStateChanged", &Self::m_TrackingStateChanged, kKavexFieldPrivate);
    kx.Method<&SessionMembers::add_TrackingStateChanged>("add_TrackingStateChanged");
    kx.Method<&SessionMembers::remove_TrackingStateChanged>("remove_TrackingStateChanged");
    // Takes the enum itself, which the raiser then stores as int32_t in the event arguments.
    kx.Method<&SessionMembers::InvokeTrackingStateChangedEvent>("InvokeTrackingStateChangedEvent");
KX_END()
