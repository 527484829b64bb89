#pragma once
// The experience kind: manifest array "experience".
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRExperienceKind
{
    static constexpr const char* kArrayName = "experience";
    static constexpr const char* kDescriptorClass = "XRExperienceSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRExperienceSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRExperienceSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

using XRExperienceSubsystemDescriptor = XRKindDescriptor<XRExperienceKind>;
using XRExperienceSubsystem = XRKindSubsystem<XRExperienceKind>;
