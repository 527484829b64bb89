// The device's render-target operations on the recording GL: repeated and
// forced sets, resolve errors, clears under any write mask and the native
// plug-ins' texture updates.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/Math/Color.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"

namespace gles_fake_device
{
// Runs render-target work on the recording GL with one 8 x 8 colour surface and one depth surface,
// paired in a setup that the tests bind, clear, resolve and present. Results are read from two
// sides: the GL and shell calls in the recording, and the device's own statistics, pending-bind
// flag and active surface. Clearing the recording after the preparation leaves just the calls of
// the operation under test. The plug-in test adds a callback that notes its events in globals and
// supplies the pixels to upload.
class GfxDeviceGLESTargetsTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFakeTest::SetUp();
        ASSERT_NE(Create(), nullptr);
        m_Texture = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, -1, 2, 8, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(0, 8, 8, 1, 1, 2, 2, 0);
        InitRenderTargetSetup(m_Setup, m_Texture.object, m_Depth.object);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, when there may be no device. The
        // surfaces are destroyed before the base class's TearDown, while the device that made them
        // still exists.
        if (m_Device)
        {
            m_Device->DestroyRenderSurface(m_Texture);
            m_Device->DestroyRenderSurface(m_Depth);
        }
        GfxDeviceGLESFakeTest::TearDown();
    }
    RenderSurfaceHandle m_Texture;
    RenderSurfaceHandle m_Depth;
    RenderTargetSetup m_Setup;
};

TEST_F(GfxDeviceGLESTargetsTest, AnEqualSetBindsNothingAndCountsOnceUnlessForced)
{
    m_Device->SetRenderTargets(m_Setup);
    // Carries out the first bind, so that a pending bind seen later could only come from the
    // second set.
    m_Device->GetFrameBuffer()->PrepareForRender(false);
    // Taken as a baseline, because the first set has already been counted.
    const uint32_t switches = m_Device->GetFrameStats().renderTargetSwitches;
    m_Fake.ClearCalls();
    m_Device->SetRenderTargets(m_Setup);
    EXPECT_EQ(m_Device->GetFrameStats().renderTargetSwitches, switches);
    EXPECT_FALSE(m_Device->GetFrameBuffer()->IsBindPending());
    EXPECT_TRUE(m_Fake.Calls().empty());

    // Forced, the set is bound again at once: its viewport goes out with it.
    m_Device->SetViewport(RectInt(0, 0, 2, 2));
    RenderTargetSetup forced = m_Setup;
    // The flag goes on a copy, which leaves m_Setup unforced.
    forced.flags |= kGLESRenderTargetForceBind;
    m_Fake.ClearCalls();
    m_Device->SetRenderTargets(forced);
    EXPECT_EQ(m_Device->GetFrameStats().renderTargetSwitches, switches + 1);
    EXPECT_FALSE(m_Device->GetFrameBuffer()->IsBindPending());
    EXPECT_EQ(m_Fake.CallsTo("glViewport"), (std::vector<std::string>{"glViewport(0, 0, 8, 8)"}));
}

TEST_F(GfxDeviceGLESTargetsTest, ResolvingADepthSurfaceAsColourIsRefusedAndChangesNothing)
{
    m_Fake.ClearCalls();
    ScopedLogCapture log;
    // The depth surface is tried in each of the two positions; either one is enough for the
    // refusal, hence two log entries.
    m_Device->ResolveColorSurface(m_Depth.object, m_Texture.object);
    m_Device->ResolveColorSurface(m_Texture.object, m_Depth.object);
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "RenderTexture: Resolving non-color surfaces.");
    EXPECT_EQ(log.Entry(1).message, "RenderTexture: Resolving non-color surfaces.");
    EXPECT_TRUE(m_Fake.Calls().empty());
}

TEST_F(GfxDeviceGLESTargetsTest, AClearWritesColourWhateverTheBlendStatesWriteMask)
{
    BlendStateDesc silent;
    // Fills every target, so no colour write is enabled anywhere when the clear comes.
    for (BlendTargetDesc& target : silent.renderTarget)
        target = BlendTargetDesc{0, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd};
    m_Device->SetRenderTargets(m_Setup);
    m_Device->SetBlendState(m_Device->CreateBlendState(silent));
    // Drops the mask that SetBlendState may have sent, so the glColorMask found below belongs to
    // Clear() itself.
    m_Fake.ClearCalls();
    const ColorRGBAf red(1.0f, 0.0f, 0.0f, 1.0f);
    m_Device->Clear(1, &red, 1.0f, 0);
    EXPECT_EQ(m_Fake.CallsTo("glColorMask"), (std::vector<std::string>{"glColorMask(1, 1, 1, 1)"}));
    EXPECT_EQ(m_Fake.CallsTo("glClear"), (std::vector<std::string>{FakeGLCall("glClear", {GL_COLOR_BUFFER_BIT})}));

    // Depth and stencil writes too; the stencil only where the surface has one.
    m_Fake.ClearCalls();
    // 6 asks for depth and stencil without colour, and both bits go out in a single glClear. The
    // two masks are opened first, because GL applies them to clears as well.
    m_Device->Clear(6, &red, 0.25f, 9);
    EXPECT_EQ(m_Fake.CallsTo("glDepthMask"), (std::vector<std::string>{"glDepthMask(1)"}));
    EXPECT_EQ(m_Fake.CallsTo("glStencilMask"), (std::vector<std::string>{"glStencilMask(255)"}));
    EXPECT_EQ(m_Fake.CallsTo("glClear"), (std::vector<std::string>{FakeGLCall("glClear", {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT})}));
}

TEST_F(GfxDeviceGLESTargetsTest, TheBackBufferIsClearedToOpaqueBlackBeforeThePresentWhereTheDriverAsks)
{
    for (bool clears : {false, true})
    {
        GetGraphicsCapsGLES().clearBackBufferBeforePresent = clears;
        // Puts the off-screen target back for each pass, so the last check can tell whether the
        // present moved to the back buffer.
        m_Device->SetRenderTargets(m_Setup);
        m_Fake.ClearCalls();
        m_Device->PresentFrame();
        const std::vector<std::string> expected = clears ? std::vector<std::string>{"glClearColor(0, 0, 0, 1)",
                                                                                     FakeGLCall("glClear", {GL_COLOR_BUFFER_BIT}),
                                                                                     "shell.PresentFrame()"}
                                                         : std::vector<std::string>{"shell.PresentFrame()"};
        std::vector<std::string> seen;
        for (const std::string& call : m_Fake.Calls())
            if (call.rfind("glClear", 0) == 0 || call.rfind("shell.", 0) == 0)
                seen.push_back(call);
        EXPECT_EQ(seen, expected) << clears;
        // With the clear, the default colour surface is left active; without it, the test's own
        // target stays bound.
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0) == &m_Device->GetFrameBuffer()->GetDefaultColor(), clears);
    }
}

// Globals, because the callback is a plain function and its data pointer already carries the
// update.
std::vector<int32_t> gTextureUpdateEvents;
void* gTextureUpdateData = nullptr;

// Stands in for the plug-in. The device must fill in the size and the bits per pixel before
// calling, as both are checked on every event. Pixels are supplied on the begin events, 7 and 9;
// the matching end events, 8 and 10, are merely recorded.
void RecordTextureUpdate(int32_t eventId, void* data)
{
    gTextureUpdateEvents.push_back(eventId);
    GLESPluginTextureUpdate& update = *static_cast<GLESPluginTextureUpdate*>(data);
    EXPECT_EQ(update.width, 8u);
    EXPECT_EQ(update.bitsPerPixel, 32u);
    if (eventId == 7 || eventId == 9)
        update.data = gTextureUpdateData;
}

TEST_F(GfxDeviceGLESTargetsTest, APlugInTextureUpdateUploadsWhatThePlugInGivesAndAlwaysEnds)
{
    // 8 x 8 pixels of 4 bytes, 256 in all, matching the width and the 32 bits per pixel the
    // callback checks.
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x7F);
    struct Case
    {
        uint32_t version;
        void* data;
        std::vector<int32_t> events;
        size_t uploads;
    };
    // Version 0 gets events 7 and 8, version 1 gets 9 and 10. The first case supplies no pixels:
    // nothing is uploaded, yet the end event still arrives.
    const Case cases[] = {{0, nullptr, {7, 8}, 0}, {1, pixels.data(), {9, 10}, 1}};
    for (const Case& c : cases)
    {
        gTextureUpdateEvents.clear();
        gTextureUpdateData = c.data;
        GLESPluginTextureUpdate update;
        update.version = c.version;
        update.textureID = m_Texture.object->textureID;
        m_Fake.ClearCalls();
        m_Device->IssuePluginCustomTextureUpdate(&RecordTextureUpdate, &update);
        EXPECT_EQ(gTextureUpdateEvents, c.events) << c.version;
        EXPECT_EQ(m_Fake.CountCalls("glTexSubImage2D"), c.uploads) << c.version;
    }
    // A texture the device does not know is left to the plug-in alone.
    gTextureUpdateEvents.clear();
    GLESPluginTextureUpdate unknown;
    unknown.textureID = 0xFFFF0;
    m_Device->IssuePluginCustomTextureUpdate(&RecordTextureUpdate, &unknown);
    // Neither a begin nor an end event is sent for an unknown ID.
    EXPECT_TRUE(gTextureUpdateEvents.empty());
}
} // namespace gles_fake_device
