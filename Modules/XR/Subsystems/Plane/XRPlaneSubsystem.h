#pragma once
// The plane kind: manifest array "planes".
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRPlaneKind
{
    static constexpr const char* kArrayName = "planes";
    static constexpr const char* kDescriptorClass = "XRPlaneSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRPlaneSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRPlaneSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

using XRPlaneSubsystemDescriptor = XRKindDescriptor<XRPlaneKind>;
using XRPlaneSubsystem = XRKindSubsystem<XRPlaneKind>;
