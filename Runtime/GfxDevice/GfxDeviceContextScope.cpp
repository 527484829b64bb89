/*
 * Acquires the device context on construction if another thread owns it, and keeps that answer so
 * the destructor releases only what was taken.
 */
#include "Runtime/GfxDevice/GfxDeviceContextScope.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GfxDeviceContextScope::GfxDeviceContextScope() : m_Taken(IsGfxDeviceContextOnAnotherThread())
{
    if (m_Taken)
        GetGfxDevice().AcquireContext();
}

GfxDeviceContextScope::~GfxDeviceContextScope()
{
    if (m_Taken)
        GetGfxDevice().ReleaseContext();
}

bool IsGfxDeviceContextOnAnotherThread()
{
    return IsGfxDeviceCreated() && !IsRealGfxDeviceThreadOwner();
}
