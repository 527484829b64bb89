#pragma once
// The meshing kind: manifest array "meshings".
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"

struct XRMeshingKind
{
    static constexpr const char* kArrayName = "meshings";
    static constexpr const char* kDescriptorClass = "XRMeshSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRMeshSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRMeshSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

using MeshSubsystemDescriptor = XRKindDescriptor<XRMeshingKind>;
using XRMeshingSubsystem = XRKindSubsystem<XRMeshingKind>;
