#pragma once
// The gesture kind: manifest array "gestures".
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRGestureKind
{
    static constexpr const char* kArrayName = "gestures";
    static constexpr const char* kDescriptorClass = "XRGestureSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRGestureSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRGestureSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 1;
    struct Fields
    {
        core::string linkedInputSubsystemId{kMemString};
        void Read(JSONRead& reader)
        {
            reader.TransferString(linkedInputSubsystemId, "linkedInputSubsystemId");
        }
    };
    static void RegisterInterface();
};

using XRGestureSubsystemDescriptor = XRKindDescriptor<XRGestureKind>;
using XRGestureSubsystem = XRKindSubsystem<XRGestureKind>;
