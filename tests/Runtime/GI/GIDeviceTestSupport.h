#pragma once
// The object model and the null graphics device for the GI suites that make
// textures and draw.
#include <memory>
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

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
