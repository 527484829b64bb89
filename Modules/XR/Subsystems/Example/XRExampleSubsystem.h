#pragma once
// The example kind: manifest array "examples".
#include <cstdint>
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRExampleKind
{
    static constexpr const char* kArrayName = "examples";
    static constexpr const char* kDescriptorClass = "XRExampleSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRExampleSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRExampleSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 1;
    struct Fields
    {
        bool supportsEditorMode = false;
        bool disableBackbufferMSAA = false;
        bool stereoscopicBackbuffer = false;
        bool usePBufferEGL = false;
        void Read(JSONRead& reader)
        {
            reader.TransferBool(supportsEditorMode, "supportsEditorMode");
            reader.TransferBool(disableBackbufferMSAA, "disableBackbufferMSAA");
            reader.TransferBool(stereoscopicBackbuffer, "stereoscopicBackbuffer");
            reader.TransferBool(usePBufferEGL, "usePBufferEGL");
        }
    };
    static void RegisterInterface();
};

using XRExampleSubsystemDescriptor = XRKindDescriptor<XRExampleKind>;
using XRExampleSubsystem = XRKindSubsystem<XRExampleKind>;
