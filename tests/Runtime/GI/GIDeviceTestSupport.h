#pragma once
// The object model and the null graphics device for the GI suites that make
// textures and draw, and a recording device whose renders go ahead and
// whose asynchronous read-backs finish when the test says so.
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

// Reports a real renderer, so renders go ahead, and finishes asynchronous
// read-backs only when the test says so (or a caller waits).
class ReadbackRecordingDevice : public GfxDeviceNull
{
public:
    ReadbackRecordingDevice() : GfxDeviceNull(kGfxRendererMetal) {}
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequest&) override
    {
        data->SetStatus(kAsyncReadbackInFlight);
        requests.push_back(data);
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        if (wait && data->GetStatus() == kAsyncReadbackInFlight)
            data->SetStatus(0);
    }
    std::vector<GfxAsyncReadbackData*> requests;
};

class GIDeviceTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Device = std::make_unique<ScopedNullGfxDevice>();
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        m_Device.reset();
    }
    std::unique_ptr<ScopedNullGfxDevice> m_Device;
};
