#pragma once
// The display kind: manifest array "displays".
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRDisplayKind
{
    static constexpr const char* kArrayName = "displays";
    static constexpr const char* kDescriptorClass = "XRDisplaySubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRDisplaySubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRDisplaySubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 2;
    struct Fields
    {
        bool splashScreenIsWorldLocked = false;
        bool disablesLegacyVr = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(splashScreenIsWorldLocked, "splashScreenIsWorldLocked");
            reader.TransferBool(disablesLegacyVr, "disablesLegacyVr");
        }
    };
    static void RegisterInterface();
};

using XRDisplaySubsystemDescriptor = XRKindDescriptor<XRDisplayKind>;
using XRDisplaySubsystem = XRKindSubsystem<XRDisplayKind>;
