/*
 * Builds the manager's prototype list by creating each subsystem kind's prototype and handing it
 * straight to the manager.
 */
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRSubsystemManager.h"

// The sequence of calls sets the order of the list. Nothing here detects a repeat, so
// XRModuleStartup calls this only while the manager's list is empty.
void RegisterXRSubsystemPrototypes(XRSubsystemManager& manager)
{
    manager.RegisterPrototype(CreateXRExamplePrototype());
    manager.RegisterPrototype(CreateXRInputPrototype());
    manager.RegisterPrototype(CreateXRCameraPrototype());
    manager.RegisterPrototype(CreateXRDisplayPrototype());
    manager.RegisterPrototype(CreateXRDepthPrototype());
    manager.RegisterPrototype(CreateXRMeshingPrototype());
    manager.RegisterPrototype(CreateXRPlanePrototype());
    manager.RegisterPrototype(CreateXRRaycastPrototype());
    manager.RegisterPrototype(CreateXRReferencePointPrototype());
    manager.RegisterPrototype(CreateXRSessionPrototype());
    manager.RegisterPrototype(CreateXRExperiencePrototype());
    manager.RegisterPrototype(CreateXRGesturePrototype());
}
