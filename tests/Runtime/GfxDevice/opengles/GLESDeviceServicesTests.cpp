// The OpenGL ES services of device integrations on the recording GL: the
// thread's context, the device, and a framebuffer attachment read without
// disturbing the bound framebuffer.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/opengles/GLESDeviceServices.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"

namespace gles_fake_device
{
TEST_F(GfxDeviceGLESFakeTest, TheCurrentContextIsTheThreadsOrTheMarkerWithoutOne)
{
    m_Fake.currentContext = 42;
    // The context handle itself comes back as a pointer, so 42 is compared as an address and never
    // dereferenced.
    EXPECT_EQ(GetCurrentEAGLContext(), reinterpret_cast<void*>(uintptr_t(42)));
    m_Fake.currentContext = 0;
    EXPECT_EQ(GetCurrentEAGLContext(), kNoCurrentGLESContext);
    m_Fake.RemoveEntryPoint("eglGetCurrentContext");
    // A current context is set again, so the marker can come only from the missing entry point.
    m_Fake.currentContext = 42;
    EXPECT_EQ(GetCurrentEAGLContext(), kNoCurrentGLESContext) << "no context query at all";
}

TEST_F(GfxDeviceGLESFakeTest, TheDeviceExistsOnlyWhileAnInitialisedOneLives)
{
    // The second check for null, after Destroy, shows that the pointer is withdrawn with the
    // device.
    EXPECT_EQ(GetGLESDevice(), nullptr);
    GfxDeviceGLES* device = Create();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGLESDevice(), device);
    Destroy();
    EXPECT_EQ(GetGLESDevice(), nullptr);
}

TEST_F(GfxDeviceGLESFakeTest, AnAttachmentIsReadWithTheFramebufferBoundAndTheOldBindingBack)
{
    GfxDeviceGLES* device = Create();
    ASSERT_NE(device, nullptr);
    // The recording GL answers the attachment queries with these values, whichever framebuffer is
    // bound.
    m_Fake.SetInteger(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, GL_TEXTURE);
    m_Fake.SetInteger(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, 31);
    void* context = reinterpret_cast<void*>(uintptr_t(m_Fake.currentContext));
    // Read before the query, as the binding that has to be back afterwards.
    const GLESObjectPair previous = device->GetApi().GetFramebufferBinding(kGLESFramebufferDraw);
    m_Fake.ClearCalls();

    const GLESFramebufferAttachment found = QueryFramebufferAttachment(*device, 7, context, GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(found.objectType, GL_TEXTURE);
    EXPECT_EQ(found.objectName, 31);
    EXPECT_EQ(found.target, static_cast<uint32_t>(GL_DRAW_FRAMEBUFFER));
    const std::vector<std::string> binds = m_Fake.CallsTo("glBindFramebuffer");
    // An assertion, because the next lines index both binds: first framebuffer 7, then the
    // previous one.
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0], FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 7}));
    EXPECT_EQ(binds[1], FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, previous.name}));
    // One query for the object's type and one for its name.
    EXPECT_EQ(m_Fake.CountCalls("glGetFramebufferAttachmentParameteriv"), 2u);
    // The device's own record of the binding must agree with GL too, or a later bind could be
    // wrongly skipped.
    EXPECT_TRUE(device->GetApi().GetFramebufferBinding(kGLESFramebufferDraw) == previous);
}
} // namespace gles_fake_device
