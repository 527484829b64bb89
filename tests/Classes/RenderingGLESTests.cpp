// The shell's OpenGL ES rendering state: feature flags, context scopes, the
// master-context functions and the present callback.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include "Classes/AppControllerState.h"
#include "Classes/DisplayManager.h"
#include "Classes/RenderingGLES.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Platform/Shell/ShellAssert.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
TEST(RenderingGLES, FeatureFlagsComeFromTheExtensionsOnOpenGLES2AndAreAllSetOnOpenGLES3)
{
    // One row holds the inputs, which are the API, the extension string and the command-line
    // switch, followed by the three flags expected from them.
    struct Case
    {
        int api;
        const char* extensions;
        bool noExtensions;
        bool discard, msaa, packedDepthStencil;
    };
    // The third row ends in a name that merely begins with the discard extension's name, so whole
    // names have to be compared. The fourth lists all three extensions but switches them off; the
    // fifth shows that the switch has no effect on OpenGL ES 3.
    const Case cases[] = {
        {3, "", false, true, true, true},
        {2, "GL_EXT_discard_framebuffer GL_OES_packed_depth_stencil", false, true, false, true},
        {2, "GL_APPLE_framebuffer_multisample GL_EXT_discard_framebuffer_x", false, false, true, false},
        {2, "GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample GL_OES_packed_depth_stencil", true, false, false, false},
        {3, "", true, true, true, true},
    };
    const char* const noExtensions[] = {"quarn-player", "-no-extensions"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.extensions) + (c.noExtensions ? " with no-extensions" : ""));
        // Cleared for every row, otherwise the switch set by the fourth would still hold for the
        // fifth.
        ResetCommandLineForTests();
        if (c.noExtensions)
            SetupCommandLine(2, noExtensions);
        // The string has to be in place before InitRenderingGLES, which works out the flags from
        // it.
        GetGfxDeviceGLES().SetExtensionString(c.extensions);
        InitRenderingGLES(c.api);
        EXPECT_EQ(IsDiscardSupportedGLES(), c.discard);
        EXPECT_EQ(IsMSAASupportedGLES(), c.msaa);
        EXPECT_EQ(IsPackedDepthStencilSupportedGLES(), c.packedDepthStencil);
    }
    ResetCommandLineForTests();
    ResetGfxDeviceGLESForTests();
    ResetRenderingGLESForTests();

    // Any other API is a programming error.
    const ShellAssertionHandler previous = SetShellAssertionHandler([](const char* text) { throw std::logic_error(text); });
    EXPECT_THROW(InitRenderingGLES(kRenderingAPIMetal), std::logic_error);
    SetShellAssertionHandler(previous);
}

// The callback is a lambda without captures, so it can report back only through globals.
const GLESFrameStatistics* gPresentedStatistics = nullptr;
int gPresentCalls = 0;

TEST(RenderingGLES, APresentHandsTheFrameStatisticsToThePresentCallback)
{
    // A copy of the whole table, because registering the test's table replaces every callback and
    // not just present.
    const ShellCallbackTable shell = GetShellCallbacks();
    ShellCallbackTable table;
    table.present = [](const void* statistics) {
        ++gPresentCalls;
        gPresentedStatistics = static_cast<const GLESFrameStatistics*>(statistics);
        // The statistics are read here, inside the callback; afterwards the pointer is only
        // compared with null, so the test doesn't rely on how long they live.
        EXPECT_EQ(gPresentedStatistics->engineFrame, 0) << "no time manager";
    };
    RegisterShellCallbacks(table);
    gPresentCalls = 0;
    PresentGraphicsContext();
    EXPECT_EQ(gPresentCalls, 1);
    EXPECT_NE(gPresentedStatistics, nullptr);
    RegisterShellCallbacks(shell);
}

// Gives each test a master context in gGLContext and a second one sharing with it. Both are real
// contexts, so the tests are skipped on a machine that can't make one.
class RenderingGLESContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* reason = ShellGLUnavailableReason())
            GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
        // A display manager left by an earlier test keeps surfaces made
        // without this test's master context.
        if (DisplayManager::Exists())
            DisplayManager::DestroyForTests();
        ResetShellNotificationsForTests();
        ShellScreen::ResetForTests();
        ResetEngineDisplayListForTests();
        ResetGfxDeviceGLESForTests();
        gGLContext = ShellGLContextCreate(3, nullptr);
        ASSERT_NE(gGLContext, nullptr);
        m_Other = CreateSharedContextGLES(gGLContext);
        ASSERT_NE(m_Other, nullptr);
        // Set only after both contexts exist. After a skip it stays false, and TearDown leaves the
        // global state alone.
        m_Started = true;
    }
    void TearDown() override
    {
        if (!m_Started)
            return;
        // The display manager goes first, while the master context its surfaces were made with
        // still exists. Then no context is current, and only after that are the two contexts
        // released.
        DisplayManager::DestroyForTests();
        ShellGLContextSetCurrent(nullptr);
        ShellGLContextRelease(m_Other);
        ShellGLContextRelease(gGLContext);
        gGLContext = nullptr;
        ResetRenderingGLESForTests();
        ResetGfxDeviceGLESForTests();
        ResetEngineDisplayListForTests();
        ShellScreen::ResetForTests();
        ResetShellNotificationsForTests();
    }

    ShellGLContext* m_Other = nullptr;
    bool m_Started = false;
};

TEST_F(RenderingGLESContextTest, ScopesNestAndPutTheCallersContextBackOnEveryExit)
{
    EXPECT_EQ(ShellGLContextGetAPI(m_Other), 3);
    EXPECT_EQ(CreateSharedContextGLES(nullptr), nullptr);
    GfxDeviceGLES& device = GetGfxDeviceGLES();
    // Gives the outer scope a context to go back to; the case without one is tested at the end.
    ASSERT_TRUE(ShellGLContextSetCurrent(gGLContext));
    {
        ContextScopeGLES outer(m_Other);
        EXPECT_EQ(ShellGLContextGetCurrent(), m_Other);
        EXPECT_EQ(device.GetCurrentContext(), static_cast<void*>(m_Other));
        {
            // The first of these scopes asks for the context that is already current. They unwind
            // in reverse order, so inner puts back m_Other and same then has to leave it there.
            ContextScopeGLES same(m_Other);
            ContextScopeGLES inner(gGLContext);
            EXPECT_EQ(ShellGLContextGetCurrent(), gGLContext);
        }
        EXPECT_EQ(ShellGLContextGetCurrent(), m_Other);
        EXPECT_EQ(device.GetCurrentContext(), static_cast<void*>(m_Other));
        // An early exit restores the same way.
        auto leaveEarly = [&]() {
            ContextScopeGLES scope(gGLContext);
            // The comparison is made before the scope's destructor runs, so it still sees
            // gGLContext, while the caller finds m_Other again.
            return ShellGLContextGetCurrent() == gGLContext;
        };
        EXPECT_TRUE(leaveEarly());
        EXPECT_EQ(ShellGLContextGetCurrent(), m_Other);
    }
    EXPECT_EQ(ShellGLContextGetCurrent(), gGLContext);
    EXPECT_EQ(device.GetCurrentContext(), static_cast<void*>(gGLContext));

    // From no context the scope goes back to none and leaves the device's record alone.
    ASSERT_TRUE(ShellGLContextSetCurrent(nullptr));
    {
        ContextScopeGLES scope(m_Other);
        EXPECT_EQ(ShellGLContextGetCurrent(), m_Other);
    }
    EXPECT_EQ(ShellGLContextGetCurrent(), nullptr);
    // The device's record held gGLContext before this scope, so m_Other was written by the scope
    // and not taken back on exit. After such a scope the record and the current context differ.
    EXPECT_EQ(device.GetCurrentContext(), static_cast<void*>(m_Other));
}

TEST_F(RenderingGLESContextTest, TheMasterContextMakesTheMainSurfaceWhoseContextBecomesCurrent)
{
    EXPECT_TRUE(CreateMasterGraphicsContext());
    DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
    ASSERT_NE(main.GetSurface(), nullptr);
    void* surfaceContext = MainDisplayContextGLES();
    ASSERT_NE(surfaceContext, nullptr);
    // The surface has a context of its own. The master context stays in gGLContext and is not the
    // one that becomes current.
    EXPECT_NE(surfaceContext, static_cast<void*>(gGLContext));
    EXPECT_EQ(CurrentGraphicsContext(), surfaceContext);
    EXPECT_EQ(MasterGraphicsContext(), static_cast<void*>(gGLContext));

    ClearCurrentGraphicsContext();
    EXPECT_EQ(CurrentGraphicsContext(), nullptr);
    // The same surface context comes back without a new surface being made.
    EXPECT_TRUE(MakeCurrentGraphicsContext());
    EXPECT_EQ(CurrentGraphicsContext(), surfaceContext);

    // A released main surface is forgotten: the next one is taken.
    DisplayManager::DestroyForTests();
    EXPECT_EQ(CurrentGraphicsContext(), nullptr);
    // There is no main surface at this point and the call still reports success, so its result
    // alone doesn't prove that a context is current.
    EXPECT_TRUE(MakeCurrentGraphicsContext());
    ASSERT_NE(DisplayManager::Instance().GetMainDisplay(), nullptr);
    // Instance has made a new display manager after the old one was destroyed, and its main
    // display gets a surface only through this call.
    DisplayManager::Instance().GetMainDisplay()->InitRendering();
    EXPECT_TRUE(MakeCurrentGraphicsContext());
    EXPECT_EQ(CurrentGraphicsContext(), MainDisplayContextGLES());

    GLESBackbufferBlitter* blitter = BackbufferBlitter();
    ASSERT_NE(blitter, nullptr);
    EXPECT_TRUE(blitter->configured);
    ReleaseMasterGraphicsContext();
    // Asked of the device again and not through the pointer taken before the release.
    EXPECT_FALSE(GetGfxDeviceGLES().GetBackbufferBlitter().configured);

    // Without the context of the API choice there is no master context.
    ShellGLContext* master = gGLContext;
    gGLContext = nullptr;
    EXPECT_FALSE(CreateMasterGraphicsContext());
    gGLContext = master;
}
} // namespace
