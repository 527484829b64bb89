#pragma once
// The reference point kind: manifest array "referencePoints".
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRReferencePointKind
{
    static constexpr const char* kArrayName = "referencePoints";
    static constexpr const char* kDescriptorClass = "XRReferencePointSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRReferencePointSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRReferencePointSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

using XRReferencePointSubsystemDescriptor = XRKindDescriptor<XRReferencePointKind>;
using XRReferencePointSubsystem = XRKindSubsystem<XRReferencePointKind>;
