#pragma once
// Inside the runtime: the registered classes in the one order that the
// metadata file and its hash use. Images sort by name; the classes of an image
// sort by their canonical text (full name, kinds, sizes, parent, fields and
// methods), so the order does not depend on the order of registration.
#include <cstdint>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadata.h"

struct KavexRegistryView
{
    dynamic_array<KavexImage*> m_Images{kMemKavex};
    dynamic_array<uint32_t> m_ImageFirstClass{kMemKavex};
    dynamic_array<uint32_t> m_ImageClassCount{kMemKavex};
    // Image by image.
    dynamic_array<KavexClass*> m_Classes{kMemKavex};
    dynamic_array<uint32_t> m_ClassImage{kMemKavex};
    uint64_t m_Hash = 0;

    // Index of the class in m_Classes; kKavexMetadataNone when absent or null.
    uint32_t IndexOf(const KavexClass* klass) const;
};

// Fills the view from the classes registered now; false when memory runs out.
bool KavexBuildRegistryView(KavexRegistryView& view);
