/*
 * Holds one list of managed types as a macro and expands it several times, so the pieces of code
 * made from it can't fall out of step. In the header the rows become declarations and then a
 * compile-time count; in the matching source file they become definitions and then one array of
 * start-up entries. The position of a row therefore fixes the position of its entry, and with it
 * when the proxy registers. Adding, moving or removing a proxy is done in the list alone, and code
 * that includes the header must be rebuilt to see the same rows and count.
 */
#pragma once
// Managed class proxies of the Animation, XR module assemblies, in
// registration order.
// Rows: P a type, G a generic definition (name, arity), N a type nested in
// an outer type (looked up by its simple name in the empty namespace), F a
// type whose field offsets are cached; then the module, the namespace as a
// C++ path (and as looked up), the type and the element size passed when
// the array is made.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"

// Each row calls one of the four macros handed in, so its letter picks how the type is treated.
// Rows stand side by side without commas, so the macros have to bring their own punctuation. The
// namespace is written twice and both spellings must agree, as in QuarnEngine::Animations and
// "QuarnEngine.Animations". IntegratedSubsystem has two rows: the P row ends in its size, 8, while
// the G row ends in 1, 8, arity first. This list has no N or F rows. Every row but the last needs
// its closing backslash, and sorting the rows would change the registration order.
#define QUARN_MANAGED_PROXIES_8(P, G, N, F) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimationEvent, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimationState, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", Animator, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimatorClipInfo, 1) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimatorControllerParameter, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", RuntimeAnimatorController, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimatorOverrideController, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimatorStateInfo, 1) \
    P(Animation, QuarnEngine, "QuarnEngine", AnimatorTransitionInfo, 1) \
    P(Animation, QuarnEngine, "QuarnEngine", Avatar, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", AvatarMask, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", HumanBone, 1) \
    P(Animation, QuarnEngine, "QuarnEngine", SharedBetweenAnimatorsAttribute, 8) \
    P(Animation, QuarnEngine, "QuarnEngine", SkeletonBone, 1) \
    P(Animation, QuarnEngine, "QuarnEngine", StateMachineBehaviour, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AimConstraint, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationClipPlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationLayerMixerPlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationMixerPlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationMotionXToDeltaPlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationOffsetPlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationPlayableOutput, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationPosePlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimationRemoveScalePlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", AnimatorControllerPlayable, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", ConstraintSource, 1) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", LookAtConstraint, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", NotKeyableAttribute, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", ParentConstraint, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", PositionConstraint, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", RotationConstraint, 8) \
    P(Animation, QuarnEngine::Animations, "QuarnEngine.Animations", ScaleConstraint, 8) \
    P(Animation, QuarnEngine::Experimental::Animations, "QuarnEngine.Experimental.Animations", AnimationHumanStream, 1) \
    P(Animation, QuarnEngine::Experimental::Animations, "QuarnEngine.Experimental.Animations", AnimationScriptPlayable, 1) \
    P(Animation, QuarnEngine::Experimental::Animations, "QuarnEngine.Experimental.Animations", AnimationStream, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", BoundedPlane, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", GestureEventState, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", GestureEventTypes, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", MeshChangeState, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", MeshGenerationResult, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", MeshGenerationStatus, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", MeshInfo, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", MeshVertexAttributes, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", NativeGestureHoldEvent, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", NativeGestureManipulationEvent, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", NativeGestureNavigationEvent, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", NativeGestureRecognitionEvent, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", NativeGestureTappedEvent, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", PlaneAlignment, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", ReferencePoint, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", TrackableId, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", TrackableType, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", TrackingState, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRCameraSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRCameraSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRDepthSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRDepthSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRDisplaySubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRDisplaySubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRExampleSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRExampleSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRExperienceSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRExperienceSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRGestureSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRGestureSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRMeshSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRMeshSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRPlaneSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRPlaneSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRRaycastHit, 1) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRRaycastSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRRaycastSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRReferencePointSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRReferencePointSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRSessionSubsystem, 8) \
    P(XR, QuarnEngine::Experimental::XR, "QuarnEngine.Experimental.XR", XRSessionSubsystemDescriptor, 8) \
    P(XR, QuarnEngine, "QuarnEngine", IntegratedSubsystem, 8) \
    P(XR, QuarnEngine, "QuarnEngine", IntegratedSubsystemDescriptor, 8) \
    P(XR, QuarnEngine, "QuarnEngine", Internal_SubsystemDescriptors, 8) \
    P(XR, QuarnEngine, "QuarnEngine", Internal_SubsystemInstances, 8) \
    P(XR, QuarnEngine, "QuarnEngine", SubsystemManager, 8) \
    G(XR, QuarnEngine, "QuarnEngine", IntegratedSubsystem, 1, 8) \
    G(XR, QuarnEngine, "QuarnEngine", IntegratedSubsystemDescriptor, 1, 8) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", Bone, 1) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", Eyes, 1) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", Hand, 1) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", InputDevice, 1) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", InputDevices, 8) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", InputFeatureUsage, 1) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", InputTracking, 8) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", XRInputSubsystem, 8) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", XRInputSubsystemDescriptor, 8) \
    P(XR, QuarnEngine::XR, "QuarnEngine.XR", XRNodeState, 1)

// The macro names are passed without parentheses, so the preprocessor leaves them alone until a
// row puts an argument list after them. For example, the Avatar row becomes
// QUARN_DECLARE_PROXY(Animation, QuarnEngine, "QuarnEngine", Avatar, 8). The arguments must keep
// the order P, G, N, F, because a swap would send rows to the wrong macro. No semicolon follows,
// so each row has to expand to a complete declaration. The count below starts from 0 and hands the
// same macro to all four places, so that macro has to take both the five arguments of a P row and
// the six of a G row.
QUARN_MANAGED_PROXIES_8(QUARN_DECLARE_PROXY, QUARN_DECLARE_GENERIC_PROXY, QUARN_DECLARE_NESTED_PROXY, QUARN_DECLARE_FIELD_PROXY)

// The number of proxies this unit registers.
inline constexpr int kManagedProxies8Count = 0 QUARN_MANAGED_PROXIES_8(QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY, QUARN_COUNT_PROXY);
