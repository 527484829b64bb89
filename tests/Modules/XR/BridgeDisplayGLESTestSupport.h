#pragma once
// The bridge display of BridgeDisplaySupport.h on the OpenGL ES device of
// the blit fixture: the test registry begun, the display made before each
// test and shut down after it, and its textures made on request.
//
//     class MirrorTest : public BridgeDisplayGLESTest {};
//     TEST_F(MirrorTest, Something) { const uint32_t id = DisplayTexture(kXRDepthFormatNone, 16, 8); ... }
#include <string>
#include "tests/Modules/XR/BridgeDisplaySupport.h"
#include "tests/Support/GLESBlitTestFixture.h"

namespace XRTests
{
class BridgeDisplayGLESTest : public GLESBlitTest
{
protected:
    void SetUp() override
    {
        GLESBlitTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Root = BeginXRTestRegistry(m_Analytics);
        m_Display = MakeBridgeDisplay(m_Descriptor);
        ASSERT_NE(m_Display, nullptr);
    }
    void TearDown() override
    {
        if (!m_Root.empty())
        {
            DestroyBridgeDisplay(m_Display);
            EndXRTestRegistry(m_Root);
        }
        GLESBlitTest::TearDown();
    }
    // A display texture of the given depth choice and size (an array of
    // `arrayLength` slices from 2 on), made in the pass after the fence.
    uint32_t DisplayTexture(uint32_t depthFormat, uint32_t width, uint32_t height, uint32_t arrayLength = 0)
    {
        XRTextureDesc desc = {};
        desc.depthFormat = depthFormat;
        desc.width = width;
        desc.height = height;
        desc.arrayLength = arrayLength;
        uint32_t id = 0;
        EXPECT_TRUE(m_Display->GetTextureManager().RequestCreateTexture(desc, &id));
        return id;
    }

    std::string m_Root;
    RecordingAnalytics m_Analytics;
    ScopedConsoleCapture m_Quiet;
    XRDisplaySubsystemDescriptor m_Descriptor;
    XRDisplaySubsystem* m_Display = nullptr;
};
} // namespace XRTests
