// The frame buffer manager on the recording GL: framebuffers made once per
// setup, lazy binds with their viewport, load and store actions, mips of
// rendered textures and the surface that goes while in use.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <vector>
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"

namespace gles_fake_device
{
// Set beside kSurfaceHasMips, this bit makes a colour surface get its mips generated once
// rendering leaves it; with kSurfaceHasMips alone none are generated.
constexpr uint32_t kSurfaceAutoMipsForTests = 0x80;

// Keeps a list of the surfaces its helpers make, because they have to be destroyed through the
// device while it still lives, before the base fixture's teardown.
class FrameBufferGLESTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, as Create uses what it prepares. A failing assertion
        // here skips the test body, but TearDown still runs.
        GfxDeviceGLESFakeTest::SetUp();
        ASSERT_NE(Create(), nullptr);
    }
    void TearDown() override
    {
        // The device is null when Create failed in SetUp, and TearDown runs even then.
        if (m_Device)
            for (RenderSurfaceHandle& surface : m_Surfaces)
                m_Device->DestroyRenderSurface(surface);
        m_Surfaces.clear();
        GfxDeviceGLESFakeTest::TearDown();
    }
    FrameBufferGLES& Frames() { return *m_Device->GetFrameBuffer(); }
    // Stores a copy of the handle for TearDown and returns the bare object, which the caller must
    // not destroy. A test that destroys a kept surface itself has to take its entry out of
    // m_Surfaces first.
    RenderSurfaceBase* Keep(RenderSurfaceHandle handle)
    {
        m_Surfaces.push_back(handle);
        return handle.object;
    }
    // An 8 x 8 RGBA8 texture surface.
    RenderSurfaceBase* Color(uint32_t flags = 0)
    {
        return Keep(m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, -1, 2, 8, flags));
    }
    // Stands in the colour slot of a setup that renders depth only: it has a size but neither a
    // texture ID nor storage, so there is nothing to attach.
    RenderSurfaceBase* Placeholder() { return Keep(m_Device->CreateRenderColorSurface(0, 8, 8, 1, 1, -1, 2, 8, kSurfaceNoStorage)); }
    // A depth renderbuffer with stencil.
    RenderSurfaceBase* Depth() { return Keep(m_Device->CreateRenderDepthSurface(0, 8, 8, 1, 1, 2, 2, 0)); }
    // Gives the GL name behind the surface's texture ID. The result of Find is used unchecked, so
    // pass only surfaces whose texture is in the map, such as those from Color.
    uint32_t TextureName(const RenderSurfaceBase* surface) { return TextureIdMapGLES::Find(surface->textureID)->name; }
    // Load and store actions and the mip level stay as InitRenderTargetSetup leaves them; a test
    // then changes just the fields it is about.
    RenderTargetSetup TargetsOf(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
    {
        RenderTargetSetup setup;
        InitRenderTargetSetup(setup, color, depth);
        return setup;
    }

    // In order of creation, which the mip test relies on when it erases the front entry.
    std::vector<RenderSurfaceHandle> m_Surfaces;
};

TEST_F(FrameBufferGLESTest, EachSetupAndMipLevelGetsOneFramebufferMadeOnce)
{
    RenderSurfaceBase* color = Color(kSurfaceHasMips);
    const RenderTargetSetup level0 = TargetsOf(color);
    RenderTargetSetup level1 = level0;
    level1.mipLevel = 1;
    // Drops the calls that made the texture, so that what follows records the making of the two
    // framebuffers alone.
    m_Fake.ClearCalls();
    const GLESFramebufferName first = Frames().GetOrCreateFramebuffer(level0);
    const GLESFramebufferName second = Frames().GetOrCreateFramebuffer(level1);
    EXPECT_NE(first.name, second.name);
    const long long texture = TextureName(color);
    EXPECT_EQ(m_Fake.CallsTo("glFramebufferTexture2D"),
              (std::vector<std::string>{FakeGLCall("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0}),
                                        FakeGLCall("glFramebufferTexture2D", {GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 1})}));
    // 36064 is GL_COLOR_ATTACHMENT0. The draw buffers are state of each framebuffer, so the call
    // is made once for each of the two.
    EXPECT_EQ(m_Fake.CallsTo("glDrawBuffers"), (std::vector<std::string>(2, "glDrawBuffers(1, [36064])")));

    m_Fake.ClearCalls();
    // An equal setup is answered from the cache with the same name and without any GL call, not
    // even a bind.
    EXPECT_EQ(Frames().GetOrCreateFramebuffer(level0), first);
    EXPECT_TRUE(m_Fake.Calls().empty());
}

TEST_F(FrameBufferGLESTest, ADepthOnlySetupHasNoColourAttachmentAndDrawsToNone)
{
    RenderSurfaceBase* depth = Depth();
    m_Fake.ClearCalls();
    Frames().GetOrCreateFramebuffer(TargetsOf(Placeholder(), depth));
    // Looks for the number of the colour attachment in the text of each recorded call, so an
    // attachment through any entry point would be found.
    for (const std::string& call : m_Fake.Calls())
        EXPECT_EQ(call.find(std::to_string(GL_COLOR_ATTACHMENT0)), std::string::npos) << call;
    EXPECT_EQ(m_Fake.CountCalls("glFramebufferRenderbuffer"), 2u) << "depth and stencil";
    // The 0 is GL_NONE: one draw buffer is named and it writes nowhere.
    EXPECT_EQ(m_Fake.CallsTo("glDrawBuffers"), (std::vector<std::string>{"glDrawBuffers(1, [0])"}));
}

TEST_F(FrameBufferGLESTest, SettingTargetsCallsNoGLAndTheBindAndViewportGoOutOnceBeforeTheDraw)
{
    const RenderTargetSetup setup = TargetsOf(Color());
    // Makes the framebuffer ahead of time, so that its creation calls do not mix with the bind
    // that is tested below.
    const GLESFramebufferName framebuffer = Frames().GetOrCreateFramebuffer(setup);
    m_Fake.ClearCalls();
    m_Device->SetRenderTargets(setup);
    m_Device->SetViewport(RectInt(1, 2, 3, 4));
    m_Device->SetViewport(RectInt(1, 2, 3, 4));
    EXPECT_TRUE(m_Fake.Calls().empty());

    // This is where the pending target and viewport reach GL. The two equal SetViewport calls
    // above come out as one glViewport.
    Frames().PrepareForRender(false);
    EXPECT_EQ(m_Fake.CallsTo("glBindFramebuffer"),
              (std::vector<std::string>{FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, framebuffer.name})}));
    EXPECT_EQ(m_Fake.CallsTo("glViewport"), (std::vector<std::string>{"glViewport(1, 2, 3, 4)"}));
    m_Fake.ClearCalls();
    // The rectangle equals the one GL already has, and no bind is pending, so neither call sends
    // anything.
    m_Device->SetViewport(RectInt(1, 2, 3, 4));
    Frames().PrepareForRender(false);
    EXPECT_TRUE(m_Fake.Calls().empty());
    // With the target already bound a changed viewport goes out at once. Above, it was held back
    // because the bind was still pending.
    m_Device->SetViewport(RectInt(0, 0, 8, 8));
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glViewport(0, 0, 8, 8)"}));
}

TEST_F(FrameBufferGLESTest, LeavingATargetWhoseContentsNeedNotBeKeptInvalidatesThem)
{
    RenderTargetSetup kept = TargetsOf(Color(), Depth());
    // Both setups use the same surfaces and differ in their store actions alone, so a difference
    // in the calls can come from nothing else.
    RenderTargetSetup dropped = kept;
    dropped.colorStore[0] = kStoreActionDontCare;
    dropped.depthStore = kStoreActionDontCare;
    const RenderTargetSetup next = TargetsOf(Color());
    for (const RenderTargetSetup* left : {&kept, &dropped})
    {
        m_Device->SetRenderTargets(*left);
        Frames().PrepareForRender(false);
        // The target is bound by now; the record from here on holds just what leaving it causes.
        m_Fake.ClearCalls();
        m_Device->SetRenderTargets(next);
        Frames().PrepareForRender(false);
        // The three attachments are colour 0, depth and stencil, in that order.
        // glInvalidateFramebuffer works on the bound framebuffer, so it has to go out before the
        // next target is bound.
        const std::vector<std::string> expected =
            left == &kept ? std::vector<std::string>{} : std::vector<std::string>{"glInvalidateFramebuffer(36160, 3, [36064, 36096, 36128])"};
        EXPECT_EQ(m_Fake.CallsTo("glInvalidateFramebuffer"), expected);
    }
}

TEST_F(FrameBufferGLESTest, ContentsNotNeededAreClearedOnTiledGPUsButNotBeforeAFullClear)
{
    // The two capabilities choose how unneeded contents are dropped on load. With this pair a
    // setup that needs none of its contents is cleared.
    GetGraphicsCapsGLES().invalidateOnDontCareLoad = false;
    GetGraphicsCapsGLES().clearOnDontCareLoad = true;
    RenderTargetSetup setup = TargetsOf(Color(), Depth());
    setup.colorLoad[0] = kLoadActionDontCare;
    setup.depthLoad = kLoadActionDontCare;
    const RenderTargetSetup other = TargetsOf(Color());

    m_Fake.ClearCalls();
    m_Device->SetRenderTargets(setup);
    Frames().PrepareForRender(false);
    // Contents that are not needed get fixed values: opaque black, depth 1 and stencil 0, all in a
    // single glClear.
    EXPECT_EQ(m_Fake.CallsTo("glClearColor"), (std::vector<std::string>{"glClearColor(0, 0, 0, 1)"}));
    EXPECT_EQ(m_Fake.CallsTo("glClearDepthf"), (std::vector<std::string>{"glClearDepthf(1)"}));
    EXPECT_EQ(m_Fake.CallsTo("glClearStencil"), (std::vector<std::string>{"glClearStencil(0)"}));
    EXPECT_EQ(m_Fake.CallsTo("glClear"), (std::vector<std::string>{FakeGLCall("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                                                                                                  GL_STENCIL_BUFFER_BIT})}));

    // A clear of the whole target right after setting it is the only one.
    m_Device->SetRenderTargets(other);
    // Binds another target in between, so that setting the first one again really is a new load
    // with its own clear due.
    Frames().PrepareForRender(false);
    m_Device->SetRenderTargets(setup);
    m_Fake.ClearCalls();
    const ColorRGBAf blue(0.0f, 0.0f, 1.0f, 1.0f);
    // Flags 7 ask for colour, depth and stencil together. That covers all that the load would have
    // cleared, so just the caller's blue is sent and not the black from before.
    m_Device->Clear(7, &blue, 0.5f, 3);
    EXPECT_EQ(m_Fake.CallsTo("glClearColor"), (std::vector<std::string>{"glClearColor(0, 0, 1, 1)"}));
    EXPECT_EQ(m_Fake.CountCalls("glClear"), 1u);

    // Only some colours not needed: those are invalidated instead.
    RenderTargetSetup two = TargetsOf(Color());
    two.color[1] = Color();
    two.colorCount = 2;
    // Colour 0 must keep its contents, and a glClear of colour would wipe every draw buffer. So
    // attachment 1 (36065) is invalidated, even with invalidateOnDontCareLoad off.
    two.colorLoad[1] = kLoadActionDontCare;
    m_Fake.ClearCalls();
    m_Device->SetRenderTargets(two);
    Frames().PrepareForRender(false);
    EXPECT_EQ(m_Fake.CountCalls("glClear"), 0u);
    EXPECT_EQ(m_Fake.CallsTo("glInvalidateFramebuffer"), (std::vector<std::string>{"glInvalidateFramebuffer(36160, 1, [36065])"}));
}

TEST_F(FrameBufferGLESTest, AWholeStencilClearToTheValueItHoldsSinceTheLastIsLeftOutUntilAStencilWriteOrAnotherFrame)
{
    const RenderTargetSetup setup = TargetsOf(Color(), Depth());
    m_Device->SetRenderTargets(setup);
    const ColorRGBAf black(0.0f, 0.0f, 0.0f, 0.0f);
    // Tells whether a Clear sent a stencil value. The record is emptied first, so the glClear
    // checks after a call see that one Clear alone.
    const auto stencilCleared = [&](uint32_t flags, int32_t value) {
        m_Fake.ClearCalls();
        m_Device->Clear(flags, &black, 1.0f, value);
        return m_Fake.CountCalls("glClearStencil") == 1;
    };
    EXPECT_TRUE(stencilCleared(7, 0));
    EXPECT_FALSE(stencilCleared(4, 0)) << "nothing wrote stencil since";
    // Stencil was all that was asked for, so leaving it out leaves no glClear either.
    EXPECT_EQ(m_Fake.CountCalls("glClear"), 0u);
    EXPECT_FALSE(stencilCleared(7, 0)) << "colour and depth are still cleared";
    EXPECT_EQ(m_Fake.CallsTo("glClear"), (std::vector<std::string>{FakeGLCall("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT})}));
    EXPECT_TRUE(stencilCleared(4, 1)) << "another value";
    // The comparison is with the last clear, which set 1, and not with the earlier clears to 0.
    EXPECT_TRUE(stencilCleared(4, 0));
    m_Device->GetApi().NoteStencilWrite();
    EXPECT_TRUE(stencilCleared(4, 0)) << "after a stencil write";
    // Half of the 8 x 8 target: the clear reaches only part of the stencil, so it can neither be
    // left out nor count as a whole one afterwards.
    m_Device->SetScissorRect(RectInt(0, 0, 4, 8));
    EXPECT_TRUE(stencilCleared(4, 0)) << "the last clear was whole, this one is not";
    // A scissor over the full target does count as whole. This clear is still sent because the one
    // before was partial, and it is what lets the next one be left out.
    m_Device->SetScissorRect(RectInt(0, 0, 8, 8));
    EXPECT_TRUE(stencilCleared(4, 0)) << "after a part clear";
    m_Device->DisableScissor();
    EXPECT_FALSE(stencilCleared(4, 0));
    // The new frame forgets what stencil holds, although the target and the value are the same as
    // before.
    Frames().BeginFrame();
    m_Device->SetRenderTargets(setup);
    EXPECT_TRUE(stencilCleared(4, 0)) << "a new frame";
}

TEST_F(FrameBufferGLESTest, TexturesThatAskForMipsGetThemWhenRenderingMovesOn)
{
    RenderSurfaceBase* automatic = Color(kSurfaceHasMips | kSurfaceAutoMipsForTests);
    RenderSurfaceBase* manual = Color(kSurfaceHasMips);
    // Bound first, then left: the automatic one gets its mips as the next target is bound.
    const size_t expected[] = {0, 1, 0};
    RenderSurfaceBase* order[] = {automatic, manual, automatic};
    // Each pass counts the mips made for the surface it leaves: nothing before the first, the
    // automatic one in the second (1), the manual one in the third (0).
    for (int32_t i = 0; i < 3; ++i)
    {
        m_Device->SetRenderTargets(TargetsOf(order[i]));
        // Emptied after SetRenderTargets, so the count shows that mips are generated with the lazy
        // bind and not when the target is set.
        m_Fake.ClearCalls();
        Frames().PrepareForRender(false);
        EXPECT_EQ(m_Fake.CountCalls("glGenerateMipmap"), expected[i]) << i;
    }
    // A queued texture that goes (in use: with the warning) is not mipped afterwards.
    m_Surfaces.erase(m_Surfaces.begin());
    // The automatic surface was made first, so its entry was the one just erased; otherwise
    // TearDown would destroy it again. It is also the current target after the loop, hence the one
    // warning.
    RenderSurfaceHandle handle{automatic};
    {
        ScopedLogCapture log;
        m_Device->DestroyRenderSurface(handle);
        EXPECT_EQ(log.Count(), 1u);
    }
    m_Fake.ClearCalls();
    // Leaving the automatic surface would normally generate its mips here, but its texture is gone
    // and must not be touched.
    m_Device->SetRenderTargets(TargetsOf(manual));
    Frames().PrepareForRender(false);
    EXPECT_EQ(m_Fake.CountCalls("glGenerateMipmap"), 0u);
}

TEST_F(FrameBufferGLESTest, DestroyingTheTargetInUseWarnsAndLeavesTheBackBufferBoundAndActive)
{
    // Made without Keep, because the test destroys it itself and TearDown must not do so again.
    RenderSurfaceHandle texture = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, -1, 2, 8, 0);
    m_Device->SetRenderTargets(TargetsOf(texture.object));
    Frames().PrepareForRender(false);
    // Taken while the framebuffer of this texture is in the cache, to see it go below.
    const size_t cached = Frames().GetCachedFramebufferCount();
    ScopedLogCapture log;
    m_Device->DestroyRenderSurface(texture);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "RenderTexture warning: Destroying active render texture. Switching to main context.");
    EXPECT_EQ(log.Entry(0).logType, LogType::Error);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), &Frames().GetDefaultColor());
    // The switch to the back buffer is not lazy: it is already bound in GL when the destruction
    // returns, since the old framebuffer goes with its surface.
    EXPECT_FALSE(Frames().IsBindPending());
    EXPECT_EQ(m_Device->GetApi().GetFramebufferBinding(kGLESFramebufferDraw).name, Frames().GetDefaultFramebuffer().name);
    EXPECT_LT(Frames().GetCachedFramebufferCount(), cached);
}
} // namespace gles_fake_device
