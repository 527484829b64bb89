#pragma once
// The input kind: manifest array "inputs".
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRInputKind
{
    static constexpr const char* kArrayName = "inputs";
    static constexpr const char* kDescriptorClass = "XRInputSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.XR.XRInputSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.XR.XRInputSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        bool disablesLegacyInput = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(disablesLegacyInput, "disablesLegacyInput");
        }
    };
    static void RegisterInterface();
};

using XRInputSubsystemDescriptor = XRKindDescriptor<XRInputKind>;
using XRInputSubsystem = XRKindSubsystem<XRInputKind>;
