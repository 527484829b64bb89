#pragma once
// The twelve XR subsystem kinds, each in its folder below Modules/XR/Subsystems.
class XRSubsystemDescriptor;
class XRSubsystemManager;

// One prototype per kind, in the order the manager asks them: example,
// input, camera, display, depth, meshing, plane, raycast, reference point,
// session, experience, gesture.
void RegisterXRSubsystemPrototypes(XRSubsystemManager& manager);

XRSubsystemDescriptor* CreateXRExamplePrototype();
XRSubsystemDescriptor* CreateXRInputPrototype();
XRSubsystemDescriptor* CreateXRCameraPrototype();
XRSubsystemDescriptor* CreateXRDisplayPrototype();
XRSubsystemDescriptor* CreateXRDepthPrototype();
XRSubsystemDescriptor* CreateXRMeshingPrototype();
XRSubsystemDescriptor* CreateXRPlanePrototype();
XRSubsystemDescriptor* CreateXRRaycastPrototype();
XRSubsystemDescriptor* CreateXRReferencePointPrototype();
XRSubsystemDescriptor* CreateXRSessionPrototype();
XRSubsystemDescriptor* CreateXRExperiencePrototype();
XRSubsystemDescriptor* CreateXRGesturePrototype();
