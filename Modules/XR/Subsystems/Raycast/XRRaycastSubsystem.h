#pragma once
// The raycast kind: manifest array "raycasts".
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRRaycastKind
{
    static constexpr const char* kArrayName = "raycasts";
    static constexpr const char* kDescriptorClass = "XRRaycastSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRRaycastSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRRaycastSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

using XRRaycastSubsystemDescriptor = XRKindDescriptor<XRRaycastKind>;
using XRRaycastSubsystem = XRKindSubsystem<XRRaycastKind>;
