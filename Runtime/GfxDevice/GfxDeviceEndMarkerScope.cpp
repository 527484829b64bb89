/*
 * Ends the marker's profile event on the device current at destruction.
 */
#include "Runtime/GfxDevice/GfxDeviceEndMarkerScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxDeviceEndMarkerScope::~GfxDeviceEndMarkerScope()
{
    GetGfxDevice().EndProfileEvent(m_Marker);
}
