#pragma once
// Closes a device profile event of its marker when the scope ends.
class ProfilerMarker;

class GfxDeviceEndMarkerScope
{
public:
    explicit GfxDeviceEndMarkerScope(const ProfilerMarker* marker) : m_Marker(marker) {}
    ~GfxDeviceEndMarkerScope();
    GfxDeviceEndMarkerScope(const GfxDeviceEndMarkerScope&) = delete;
    GfxDeviceEndMarkerScope& operator=(const GfxDeviceEndMarkerScope&) = delete;

private:
    const ProfilerMarker* m_Marker;
};
