#pragma once
// What the visual-effects module carries in this build: its profiler
// markers, two interned event names and the buffer descriptions with their
// default instances. No effect component, manager or per-frame work exists:
// the "VFXManager" manager slot stays empty and "PostLateUpdate/VFXUpdate"
// has no function.
#include <cstddef>
#include "Runtime/Utilities/dynamic_array.h"

class ProfilerMarker;
struct FastPropertyName;

// The markers of both units (category 28, flags 8) in creation order: the
// manager's nine, then the particle systems' four and their render markers,
// each followed by its indirect form.
constexpr size_t kVFXMarkerCount = 27;
const ProfilerMarker& GetVFXMarker(size_t index);

// "OnPlay" and "OnStop".
const FastPropertyName& GetVFXPlayEventName();
const FastPropertyName& GetVFXStopEventName();

class VFXBufferDesc
{
public:
    VFXBufferDesc() : layout(kMemDefault) {}
    virtual ~VFXBufferDesc() = default;
    dynamic_array<uint32_t> layout;
};

class VFXCPUBufferDesc : public VFXBufferDesc
{
public:
    VFXCPUBufferDesc() : initialData(kMemDefault) {}
    dynamic_array<uint32_t> initialData;
};

extern const VFXCPUBufferDesc kDefaultVFXCPUBufferDesc;
