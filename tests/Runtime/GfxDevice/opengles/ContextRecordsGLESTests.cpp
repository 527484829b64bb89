// The device's records per GL context on the recording GL: one record per
// handle, the platform's current context, lost vertex arrays.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"

namespace gles_fake_device
{
class ContextRecordsGLESTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFakeTest::SetUp();
        // Vertex arrays are made from OpenGL ES 3.1 on.
        gRecordingShellAPI = 4;
        ASSERT_NE(Create(), nullptr);
    }
};

TEST_F(ContextRecordsGLESTest, AHandleHasOneRecordAndThePlatformsContextIsTheMainOne)
{
    ContextMapGLES map(*m_Device);
    ApiGLES& api = m_Device->GetApi();
    m_Fake.currentContext = 70;
    ContextRecordGLES* main = MakeContextCurrent(map, api, kGLESPlatformCurrentContext);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->handle, 70u);
    ContextRecordGLES* other = MakeContextCurrent(map, api, 90);
    EXPECT_NE(other, main);
    EXPECT_EQ(MakeContextCurrent(map, api, 90), other);
    EXPECT_EQ(map.records.size(), 2u);
    EXPECT_EQ(api.GetCurrentContext(), 90u);
    EXPECT_EQ(GetCurrentFrameBuffer(map), other->frameBuffer);

    // Without a current context on the platform the main record answers.
    m_Fake.currentContext = 0;
    EXPECT_EQ(MakeContextCurrent(map, api, kGLESPlatformCurrentContext), main);
    EXPECT_EQ(map.records.size(), 2u);
    EXPECT_EQ(FindContextRecord(map, 90), other);
    EXPECT_EQ(FindContextRecord(map, 91), nullptr);

    m_Fake.currentContext = 70;
    MakeContextCurrent(map, api, 70);
    DestroyAllContexts(map);
    EXPECT_EQ(GetCurrentFrameBuffer(map), nullptr);
    EXPECT_EQ(GetCurrentDefaultFramebuffer(map).name, 0u);
    // The device's own records take the call layer back.
    m_Fake.currentContext = 1;
    MakeContextCurrent(m_Device->GetContexts(), api, kGLESPlatformCurrentContext);
}

TEST_F(ContextRecordsGLESTest, AVertexArrayTheContextLostIsMadeAnew)
{
    ContextMapGLES& map = m_Device->GetContexts();
    const GLESObjectPair first = GetCurrentVertexArray(map);
    ASSERT_NE(first.name, 0u);
    m_Fake.ClearCalls();
    EXPECT_EQ(GetCurrentVertexArray(map), first);
    EXPECT_EQ(m_Fake.CountCalls("glGenVertexArrays"), 0u);

    // The driver no longer knows the name, as after a lost context.
    m_Fake.DeleteName(first.name);
    const GLESObjectPair second = GetCurrentVertexArray(map);
    EXPECT_NE(second.name, first.name);
    EXPECT_EQ(m_Fake.CountCalls("glGenVertexArrays"), 1u);
    EXPECT_EQ(GetCurrentVertexArray(map), second);
}
} // namespace gles_fake_device
