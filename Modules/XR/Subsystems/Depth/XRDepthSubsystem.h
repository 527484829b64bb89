#pragma once
// The depth kind: manifest array "depths".
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRDepthKind
{
    static constexpr const char* kArrayName = "depths";
    static constexpr const char* kDescriptorClass = "XRDepthSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRDepthSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRDepthSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        bool supportsFeaturePoints = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(supportsFeaturePoints, "supportsFeaturePoints");
        }
    };
    static void RegisterInterface();
};

using XRDepthSubsystemDescriptor = XRKindDescriptor<XRDepthKind>;
using XRDepthSubsystem = XRKindSubsystem<XRDepthKind>;
