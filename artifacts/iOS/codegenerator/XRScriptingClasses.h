/*
 * Two row lists drive the XR module's link to managed code. The class list is expanded here into
 * the members of a record and again in the source file to define the table, so names and order
 * come from one place. The invoker list is likewise expanded here into declarations and in the
 * source file into bodies. Each invoker row names the method slot it calls through, so that slot
 * must also be a Method row of the class list. A new managed call therefore starts with a class
 * row and may then gain an invoker row.
 */
#pragma once
// The managed classes and methods that the engine code of the XR module calls, one slot each in
// this order, resolved in "QuarnEngine.XRModule.dll" once per scripting domain. Read slots through
// GetXRScriptingClasses every time: a domain set-up replaces the record.
#include "Runtime/Scripting/ScriptingClassesTable.h"

// Slot, lookup kind, namespace, class ("/" for nested, "`n" for generic), method.
#define QUARN_XR_SCRIPTING_CLASSES(X) \
    X(BoundedPlane, QuietClass, "QuarnEngine.Experimental.XR", "BoundedPlane", "") \
    X(GestureEventState, QuietClass, "QuarnEngine.Experimental.XR", "GestureEventState", "") \
    X(GestureEventTypes, QuietClass, "QuarnEngine.Experimental.XR", "GestureEventTypes", "") \
    X(MeshChangeState, QuietClass, "QuarnEngine.Experimental.XR", "MeshChangeState", "") \
    X(MeshGenerationResult, Class, "QuarnEngine.Experimental.XR", "MeshGenerationResult", "") \
    X(MeshGenerationStatus, Class, "QuarnEngine.Experimental.XR", "MeshGenerationStatus", "") \
    X(MeshInfo, QuietClass, "QuarnEngine.Experimental.XR", "MeshInfo", "") \
    X(MeshVertexAttributes, QuietClass, "QuarnEngine.Experimental.XR", "MeshVertexAttributes", "") \
    X(NativeGestureHoldEvent, QuietClass, "QuarnEngine.Experimental.XR", "NativeGestureHoldEvent", "") \
    X(NativeGestureManipulationEvent, QuietClass, "QuarnEngine.Experimental.XR", "NativeGestureManipulationEvent", "") \
    X(NativeGestureNavigationEvent, QuietClass, "QuarnEngine.Experimental.XR", "NativeGestureNavigationEvent", "") \
    X(NativeGestureRecognitionEvent, QuietClass, "QuarnEngine.Experimental.XR", "NativeGestureRecognitionEvent", "") \
    X(NativeGestureTappedEvent, QuietClass, "QuarnEngine.Experimental.XR", "NativeGestureTappedEvent", "") \
    X(PlaneAlignment, QuietClass, "QuarnEngine.Experimental.XR", "PlaneAlignment", "") \
    X(ReferencePoint, QuietClass, "QuarnEngine.Experimental.XR", "ReferencePoint", "") \
    X(TrackableId, QuietClass, "QuarnEngine.Experimental.XR", "TrackableId", "") \
    X(TrackableType, QuietClass, "QuarnEngine.Experimental.XR", "TrackableType", "") \
    X(TrackingState, QuietClass, "QuarnEngine.Experimental.XR", "TrackingState", "") \
    X(XRCameraSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRCameraSubsystem", "") \
    X(XRCameraSubsystem_InvokeFrameReceivedEvent, Method, "QuarnEngine.Experimental.XR", "XRCameraSubsystem", "InvokeFrameReceivedEvent") \
    X(XRCameraSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRCameraSubsystemDescriptor", "") \
    X(XRDepthSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRDepthSubsystem", "") \
    X(XRDepthSubsystem_InvokePointCloudUpdatedEvent, Method, "QuarnEngine.Experimental.XR", "XRDepthSubsystem", "InvokePointCloudUpdatedEvent") \
    X(XRDepthSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRDepthSubsystemDescriptor", "") \
    X(XRDisplaySubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRDisplaySubsystem", "") \
    X(XRDisplaySubsystem_InvokeDisplayFocusChanged, Method, "QuarnEngine.Experimental.XR", "XRDisplaySubsystem", "InvokeDisplayFocusChanged") \
    X(XRDisplaySubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRDisplaySubsystemDescriptor", "") \
    X(XRExampleSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRExampleSubsystem", "") \
    X(XRExampleSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRExampleSubsystemDescriptor", "") \
    X(XRExperienceSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRExperienceSubsystem", "") \
    X(XRExperienceSubsystem_InvokeBoundaryChanged, Method, "QuarnEngine.Experimental.XR", "XRExperienceSubsystem", "InvokeBoundaryChanged") \
    X(XRExperienceSubsystem_InvokeExperienceTypeChanged, Method, "QuarnEngine.Experimental.XR", "XRExperienceSubsystem", "InvokeExperienceTypeChanged") \
    X(XRExperienceSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRExperienceSubsystemDescriptor", "") \
    X(XRGestureSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRGestureSubsystem", "") \
    X(XRGestureSubsystem_InvokeHoldChanged, Method, "QuarnEngine.Experimental.XR", "XRGestureSubsystem", "InvokeHoldChanged") \
    X(XRGestureSubsystem_InvokeManipulationChanged, Method, "QuarnEngine.Experimental.XR", "XRGestureSubsystem", "InvokeManipulationChanged") \
    X(XRGestureSubsystem_InvokeNavigationChanged, Method, "QuarnEngine.Experimental.XR", "XRGestureSubsystem", "InvokeNavigationChanged") \
    X(XRGestureSubsystem_InvokeRecognitionChanged, Method, "QuarnEngine.Experimental.XR", "XRGestureSubsystem", "InvokeRecognitionChanged") \
    X(XRGestureSubsystem_InvokeTappedChanged, Method, "QuarnEngine.Experimental.XR", "XRGestureSubsystem", "InvokeTappedChanged") \
    X(XRGestureSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRGestureSubsystemDescriptor", "") \
    X(XRMeshSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRMeshSubsystem", "") \
    X(XRMeshSubsystem_InvokeMeshReadyDelegate, Method, "QuarnEngine.Experimental.XR", "XRMeshSubsystem", "InvokeMeshReadyDelegate") \
    X(XRMeshSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRMeshSubsystemDescriptor", "") \
    X(XRPlaneSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRPlaneSubsystem", "") \
    X(XRPlaneSubsystem_InvokePlaneAddedEvent, Method, "QuarnEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneAddedEvent") \
    X(XRPlaneSubsystem_InvokePlaneRemovedEvent, Method, "QuarnEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneRemovedEvent") \
    X(XRPlaneSubsystem_InvokePlaneUpdatedEvent, Method, "QuarnEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneUpdatedEvent") \
    X(XRPlaneSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRPlaneSubsystemDescriptor", "") \
    X(XRRaycastHit, QuietClass, "QuarnEngine.Experimental.XR", "XRRaycastHit", "") \
    X(XRRaycastSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRRaycastSubsystem", "") \
    X(XRRaycastSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRRaycastSubsystemDescriptor", "") \
    X(XRReferencePointSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRReferencePointSubsystem", "") \
    X(XRReferencePointSubsystem_InvokeReferencePointUpdatedEvent, Method, "QuarnEngine.Experimental.XR", "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent") \
    X(XRReferencePointSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRReferencePointSubsystemDescriptor", "") \
    X(XRSessionSubsystem, QuietClass, "QuarnEngine.Experimental.XR", "XRSessionSubsystem", "") \
    X(XRSessionSubsystem_InvokeTrackingStateChangedEvent, Method, "QuarnEngine.Experimental.XR", "XRSessionSubsystem", "InvokeTrackingStateChangedEvent") \
    X(XRSessionSubsystemDescriptor, QuietClass, "QuarnEngine.Experimental.XR", "XRSessionSubsystemDescriptor", "") \
    X(IntegratedSubsystem, QuietClass, "QuarnEngine", "IntegratedSubsystem", "") \
    X(IntegratedSubsystem_1, QuietClass, "QuarnEngine", "IntegratedSubsystem`1", "") \
    X(IntegratedSubsystemDescriptor, QuietClass, "QuarnEngine", "IntegratedSubsystemDescriptor", "") \
    X(IntegratedSubsystemDescriptor_1, QuietClass, "QuarnEngine", "IntegratedSubsystemDescriptor`1", "") \
    X(Internal_SubsystemDescriptors_Internal_AddDescriptor, Method, "QuarnEngine", "Internal_SubsystemDescriptors", "Internal_AddDescriptor") \
    X(Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, Method, "QuarnEngine", "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors") \
    X(Internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor, Method, "QuarnEngine", "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor") \
    X(Internal_SubsystemInstances_Internal_ClearManagedInstances, Method, "QuarnEngine", "Internal_SubsystemInstances", "Internal_ClearManagedInstances") \
    X(Internal_SubsystemInstances_Internal_InitializeManagedInstance, Method, "QuarnEngine", "Internal_SubsystemInstances", "Internal_InitializeManagedInstance") \
    X(Internal_SubsystemInstances_Internal_RemoveInstanceByPtr, Method, "QuarnEngine", "Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr") \
    X(SubsystemManager_Internal_ReloadSubsystemsCompleted, Method, "QuarnEngine", "SubsystemManager", "Internal_ReloadSubsystemsCompleted") \
    X(SubsystemManager_Internal_ReloadSubsystemsStarted, Method, "QuarnEngine", "SubsystemManager", "Internal_ReloadSubsystemsStarted") \
    X(Bone, Class, "QuarnEngine.XR", "Bone", "") \
    X(Eyes, Class, "QuarnEngine.XR", "Eyes", "") \
    X(Hand, Class, "QuarnEngine.XR", "Hand", "") \
    X(InputDevice, QuietClass, "QuarnEngine.XR", "InputDevice", "") \
    X(InputDevices, QuietClass, "QuarnEngine.XR", "InputDevices", "") \
    X(InputFeatureUsage, Class, "QuarnEngine.XR", "InputFeatureUsage", "") \
    X(InputTracking, Class, "QuarnEngine.XR", "InputTracking", "") \
    X(InputTracking_InvokeTrackingEvent, Method, "QuarnEngine.XR", "InputTracking", "InvokeTrackingEvent") \
    X(XRInputSubsystem, QuietClass, "QuarnEngine.XR", "XRInputSubsystem", "") \
    X(XRInputSubsystemDescriptor, QuietClass, "QuarnEngine.XR", "XRInputSubsystemDescriptor", "") \
    X(XRNodeState, QuietClass, "QuarnEngine.XR", "XRNodeState", "")

// Holds the slots that the accessor hands out. A slot's name is chosen apart from its lookup
// strings, because a managed name may not be a valid C++ one: IntegratedSubsystem_1 looks up
// "IntegratedSubsystem`1". Method slots join class and method, so
// XRMeshSubsystem_InvokeMeshReadyDelegate stands for "InvokeMeshReadyDelegate" on
// "XRMeshSubsystem". Class and QuietClass rows leave the last string empty, and Method rows fill
// it. A slot can be null, so code that reads one directly must check it before use, as the
// invokers do.
struct XRScriptingClasses
{
    // Gives one member per row, in row order. Inserting or moving a row shifts the members after
    // it, so every unit that reads the record must be rebuilt together with the source file that
    // fills in the table. Slot names must be unique, since two equal ones would declare the same
    // member twice. Each row except the last needs its closing backslash; without it the macro
    // ends early and the rows below become stray code. Renaming a slot also means renaming it in
    // the invoker list, while the lookup strings must follow the managed side.
    QUARN_XR_SCRIPTING_CLASSES(QUARN_SCRIPTING_CLASSES_SLOT)
};

// Only the stem XR is passed, here and to the defining macro in the source file, so the record's
// name and the accessor's name both hang on it. Keep this after the struct, which has to be known
// by then. The accessor is the way to reach the record; a reference or slot value kept from an
// earlier call may belong to a record that a later domain set-up has replaced.
QUARN_DECLARE_SCRIPTING_CLASSES_TABLE(XR)

// Invokers: slot, target, result, parameters, arguments. Each takes a last
// exception out-parameter: given, the exception lands there unlogged; null,
// it is logged. A null slot makes no call and gives the empty result.
#define QUARN_XR_SCRIPTING_INVOKERS(X) \
    X(XRCameraSubsystem_InvokeFrameReceivedEvent, Instance, None, (ScriptingObjectPtr* target), ()) \
    X(XRDepthSubsystem_InvokePointCloudUpdatedEvent, Instance, None, (ScriptingObjectPtr* target), ()) \
    X(XRExperienceSubsystem_InvokeBoundaryChanged, Instance, None, (ScriptingObjectPtr* target), ()) \
    X(XRExperienceSubsystem_InvokeExperienceTypeChanged, Instance, None, (ScriptingObjectPtr* target), ()) \
    X(XRGestureSubsystem_InvokeHoldChanged, Instance, None, (ScriptingObjectPtr* target, const void* gestureEvent), (gestureEvent)) \
    X(XRGestureSubsystem_InvokeManipulationChanged, Instance, None, (ScriptingObjectPtr* target, const void* gestureEvent), (gestureEvent)) \
    X(XRGestureSubsystem_InvokeNavigationChanged, Instance, None, (ScriptingObjectPtr* target, const void* gestureEvent), (gestureEvent)) \
    X(XRGestureSubsystem_InvokeRecognitionChanged, Instance, None, (ScriptingObjectPtr* target, const void* gestureEvent), (gestureEvent)) \
    X(XRGestureSubsystem_InvokeTappedChanged, Instance, None, (ScriptingObjectPtr* target, const void* gestureEvent), (gestureEvent)) \
    X(XRPlaneSubsystem_InvokePlaneAddedEvent, Instance, None, (ScriptingObjectPtr* target, const void* plane), (plane)) \
    X(XRPlaneSubsystem_InvokePlaneRemovedEvent, Instance, None, (ScriptingObjectPtr* target, const void* plane), (plane)) \
    X(XRPlaneSubsystem_InvokePlaneUpdatedEvent, Instance, None, (ScriptingObjectPtr* target, const void* plane), (plane)) \
    X(XRReferencePointSubsystem_InvokeReferencePointUpdatedEvent, Instance, None, (ScriptingObjectPtr* target, const void* updatedReferencePoint, ScriptingEnumValue previousTrackingState, const void* previousPose), (updatedReferencePoint, previousTrackingState, previousPose)) \
    X(XRSessionSubsystem_InvokeTrackingStateChangedEvent, Instance, None, (ScriptingObjectPtr* target, ScriptingEnumValue trackingState), (trackingState)) \
    X(Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, Static, None, (), ()) \
    X(Internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor, Static, None, (ScriptingPointerValue descriptorPtr, ScriptingObjectPtr descriptor), (descriptorPtr, descriptor)) \
    X(Internal_SubsystemInstances_Internal_ClearManagedInstances, Static, None, (), ()) \
    X(Internal_SubsystemInstances_Internal_InitializeManagedInstance, Static, None, (ScriptingPointerValue instancePtr, ScriptingObjectPtr instance), (instancePtr, instance)) \
    X(SubsystemManager_Internal_ReloadSubsystemsCompleted, Static, None, (), ()) \
    X(SubsystemManager_Internal_ReloadSubsystemsStarted, Static, None, (), ())

namespace XRScriptingInvokers
{
// Parameters and arguments are parenthesised so that their inner commas do not split the row: the
// reference point row has four parameters and three arguments, yet counts as five macro arguments.
// Instance rows take the target object first and leave it out of the arguments; Static rows have
// no target. Arguments are passed by position, so their order must match the managed method.
// Events, planes and poses travel as const void*, so the compiler cannot catch a pointer to the
// wrong type. The source file adds the module name XR through a small wrapper macro, which
// declarations do not need.
QUARN_XR_SCRIPTING_INVOKERS(QUARN_DECLARE_SCRIPTING_INVOKER)
}
