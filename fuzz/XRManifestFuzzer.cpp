// An XR plug-in manifest from arbitrary bytes: its header (name, version,
// library, properties) and every kind's descriptor array read by the twelve
// kinds. Malformed text, wrong value types and odd arrays must end in no
// record or no descriptors, never a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Modules/XR/XRMemory.h"
#include "Modules/XR/XRPluginRecord.h"
#include "Modules/XR/XRSubsystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text)
        return 0;
    if (size)
        memcpy(text, data, size);
    text[size] = '\0';

    XRPluginRecord record;
    if (ReadXRPluginManifestHeader(text, record) && record.name.empty())
        abort();

    XRSubsystemDescriptor* (*const factories[])() = {
        &CreateXRExamplePrototype, &CreateXRInputPrototype, &CreateXRCameraPrototype,         &CreateXRDisplayPrototype,
        &CreateXRDepthPrototype,   &CreateXRMeshingPrototype, &CreateXRPlanePrototype,        &CreateXRRaycastPrototype,
        &CreateXRReferencePointPrototype, &CreateXRSessionPrototype, &CreateXRExperiencePrototype, &CreateXRGesturePrototype,
    };
    for (auto factory : factories)
    {
        XRSubsystemDescriptor* prototype = factory();
        XRJsonObject* object = prototype->CreateJsonObject(text);
        size_t total = 0;
        for (uint32_t i = 0; i < object->GetDescriptorCount(); ++i)
        {
            const XRSubsystemDescriptor* descriptor = object->GetDescriptor(i);
            total += descriptor->GetId().size() + descriptor->GetSupportName().size() + descriptor->GetSupportVersion().size();
        }
        if (total > size)
            abort();
        XRDelete(object);
        XRDelete(prototype);
    }
    free(text);
    return 0;
}
