#pragma once
// A render pass's profiler marker and the device's matching section, both
// ended on every exit (also when a draw throws).
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Profiler/ProfilerMarker.h"

class RenderLoopMarkedScope
{
public:
    RenderLoopMarkedScope(GfxDevice& device, const ProfilerMarker& marker) : m_Device(device), m_Marker(marker), m_Sample(marker)
    {
        m_Device.BeginProfileEvent(&m_Marker);
    }
    ~RenderLoopMarkedScope() { m_Device.EndProfileEvent(&m_Marker); }
    RenderLoopMarkedScope(const RenderLoopMarkedScope&) = delete;
    RenderLoopMarkedScope& operator=(const RenderLoopMarkedScope&) = delete;

private:
    GfxDevice& m_Device;
    const ProfilerMarker& m_Marker;
    ProfilerAutoSample m_Sample;
};
