#pragma once
// The session kind: manifest array "sessions".
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRSessionKind
{
    static constexpr const char* kArrayName = "sessions";
    static constexpr const char* kDescriptorClass = "XRSessionSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRSessionSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRSessionSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

using XRSessionSubsystemDescriptor = XRKindDescriptor<XRSessionKind>;
using XRSessionSubsystem = XRKindSubsystem<XRSessionKind>;
