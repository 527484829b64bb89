#pragma once
// What the device's files share: the bits of a float sent as an event
// argument, the events sent to the graphics device, and a profiler marker
// that the graphics device brackets as well.
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace VRDeviceSupport
{
inline uint64_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline void SendGfxVREvent(int32_t event, intptr_t data)
{
    if (IsGfxDeviceCreated())
        GetGfxDevice().SendVRDeviceEvent(event, data);
}

// A profiler marker that the graphics device brackets as well.
class GfxMarkerScope
{
public:
    explicit GfxMarkerScope(const ProfilerMarker& marker) : m_Marker(marker)
    {
        ProfilerBegin(m_Marker);
        if (IsGfxDeviceCreated())
            GetGfxDevice().BeginProfileEvent(&m_Marker);
    }
    ~GfxMarkerScope()
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().EndProfileEvent(&m_Marker);
        ProfilerEnd(m_Marker);
    }
    GfxMarkerScope(const GfxMarkerScope&) = delete;
    GfxMarkerScope& operator=(const GfxMarkerScope&) = delete;

private:
    const ProfilerMarker& m_Marker;
};
} // namespace VRDeviceSupport
