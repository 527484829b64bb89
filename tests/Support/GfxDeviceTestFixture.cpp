#include "tests/Support/GfxDeviceTestFixture.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxNullContextRule.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/Graphics/RenderTexture.h"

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
    // As the engine's shutdown does: render textures let go of their surfaces
    // while the device that made them can still free them.
    RenderTexture::ReleaseEveryRenderTexture();
    // The frame's temporary buffers and every thread's dynamic buffers go while the device can delete them.
    CleanupDynamicBuffers();
    ReleaseSkyboxBuffers();
    SetGfxDevice(m_PreviousDevice);
    SetRealGfxDevice(m_PreviousRealDevice);
    m_Device->~GfxDeviceNull();
    FreeMemory(m_Device, kMemGfxDevice);
    GetGraphicsCaps() = m_PreviousCaps;
}

namespace
{
class GfxContextRuleCheck final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // What an earlier test left is that test's fault, reported there.
        GfxNullContextRule::TakeUncheckedViolations();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { ExpectNoGfxContextViolationsLeft(); }
};
} // namespace

void ExpectNoGfxContextViolationsLeft()
{
    if (const uint32_t violations = GfxNullContextRule::TakeUncheckedViolations())
        ADD_FAILURE() << "the test ended with " << violations << " graphics context violation(s) of the one-thread rule";
}

void InstallGfxContextRuleCheck()
{
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // Ahead of the printer, so that the failure shows in the test's own result.
    ::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new GfxContextRuleCheck);
    if (printer)
        listeners.Append(printer);
}

namespace
{
// Its calls run where the test makes them, so tests read its log at once.
class MainThreadNullDevice final : public GfxDeviceNull
{
public:
    bool CanRunOnRenderThread() const override { return false; }
};
} // namespace

GfxDevice* MakeNullGfxDeviceForTests(int32_t /*deviceType*/)
{
    void* memory = AllocateMemory(sizeof(MainThreadNullDevice), alignof(MainThreadNullDevice), kMemGfxDevice, 0, __FILE__, __LINE__);
    return new (memory) MainThreadNullDevice();
}
