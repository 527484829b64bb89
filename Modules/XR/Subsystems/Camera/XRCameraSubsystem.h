#pragma once
// The camera kind: manifest array "cameras".
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRCameraKind
{
    static constexpr const char* kArrayName = "cameras";
    static constexpr const char* kDescriptorClass = "XRCameraSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRCameraSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRCameraSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        bool providesAverageBrightness = false;
        bool providesAverageColorTemperature = false;
        bool providesProjectionMatrix = false;
        bool providesDisplayMatrix = false;
        bool providesTimestamp = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(providesAverageBrightness, "providesAverageBrightness");
            reader.TransferBool(providesAverageColorTemperature, "providesAverageColorTemperature");
            reader.TransferBool(providesProjectionMatrix, "providesProjectionMatrix");
            reader.TransferBool(providesDisplayMatrix, "providesDisplayMatrix");
            reader.TransferBool(providesTimestamp, "providesTimestamp");
        }
    };
    static void RegisterInterface();
};

using XRCameraSubsystemDescriptor = XRKindDescriptor<XRCameraKind>;
using XRCameraSubsystem = XRKindSubsystem<XRCameraKind>;
