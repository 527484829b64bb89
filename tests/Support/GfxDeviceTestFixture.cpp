#include "tests/Support/GfxDeviceTestFixture.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/DynamicGeometryArena.h"

ScopedNullGfxDevice::ScopedNullGfxDevice()
    : m_PreviousDevice(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr),
      m_PreviousRealDevice(IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr), m_PreviousCaps(GetGraphicsCaps())
{
    FillNullDeviceCaps();
    void* memory = AllocateMemory(sizeof(GfxDeviceNull), alignof(GfxDeviceNull), kMemGfxDevice, 0, "tests/Support/GfxDeviceTestFixture",
                                  __LINE__);
    m_Device = new (memory) GfxDeviceNull();
    SetRealGfxDevice(m_Device);
    SetGfxDevice(m_Device);
}

ScopedNullGfxDevice::~ScopedNullGfxDevice()
{
    GetDynamicGeometryArena().Release(*m_Device);
    SetGfxDevice(m_PreviousDevice);
    SetRealGfxDevice(m_PreviousRealDevice);
    m_Device->~GfxDeviceNull();
    FreeMemory(m_Device, kMemGfxDevice);
    GetGraphicsCaps() = m_PreviousCaps;
}
