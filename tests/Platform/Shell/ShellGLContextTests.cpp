/*
 * OpenGL ES contexts are created, shared, made current, presented and finally terminated here, on
 * a display without a window. The fixture skips its tests where no context can be made, and its
 * TearDown releases whatever contexts a test stored in the two fields. The display belongs to the
 * process and outlives a single test, which is why termination is tried in a child process. The
 * last test needs no context and checks an environment variable instead.
 */
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellScreenshot.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/PNGReader.h"

namespace
{
class ShellGLContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* reason = ShellGLUnavailableReason())
            GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    }
    void TearDown() override
    {
        // Nothing is current any more when the contexts are released. Either field may still be
        // null, as in tests that make one context or are skipped.
        ShellGLContextSetCurrent(nullptr);
        ShellGLContextRelease(m_Shared);
        ShellGLContextRelease(m_Context);
        ResetShellScreenshotsForTests();
    }

    // Tests store their contexts here rather than in locals, so that TearDown still releases them
    // when an ASSERT leaves the test early.
    ShellGLContext* m_Context = nullptr;
    ShellGLContext* m_Shared = nullptr;
};

TEST_F(ShellGLContextTest, ContextsOfEitherAPIShareObjectsAndBecomeCurrentWithoutASurface)
{
    // API 1 is refused with null; versions 2 and 3 are the ones created below.
    EXPECT_EQ(ShellGLContextCreate(1, nullptr), nullptr);
    m_Context = ShellGLContextCreate(3, nullptr);
    ASSERT_NE(m_Context, nullptr);
    m_Shared = ShellGLContextCreate(2, m_Context);
    ASSERT_NE(m_Shared, nullptr);
    EXPECT_EQ(ShellGLContextGetAPI(m_Context), 3);
    EXPECT_EQ(ShellGLContextGetAPI(m_Shared), 2);
    EXPECT_EQ(ShellGLContextGetAPI(nullptr), 0);

    ASSERT_TRUE(ShellGLContextSetCurrent(m_Context));
    EXPECT_EQ(ShellGLContextGetCurrent(), m_Context);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A generated name counts as a texture for glIsTexture once it has been bound, so without this
    // line the check in the second context would fail even with sharing.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(ShellGLContextSetCurrent(m_Shared));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE);
    glDeleteTextures(1, &texture);

    // Releasing the current context leaves none current.
    ShellGLContextRelease(m_Shared);
    // Cleared so that TearDown does not release the same context again.
    m_Shared = nullptr;
    EXPECT_EQ(ShellGLContextGetCurrent(), nullptr);
}

TEST_F(ShellGLContextTest, ExtensionEntryPointsOnlyWhenTheContextListsThem)
{
    m_Context = ShellGLContextCreate(2, nullptr);
    ASSERT_NE(m_Context, nullptr);
    // Without a current context nothing is listed.
    EXPECT_FALSE(ShellGLHasExtension("GL_OES_packed_depth_stencil"));
    ASSERT_TRUE(ShellGLContextSetCurrent(m_Context));
    // glGetString needs a current context, so the list is read after the switch. It differs
    // between drivers, so the expectations below are worked out from it. Padding list and name
    // with spaces makes the search match whole names.
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    for (const char* name : {"GL_EXT_discard_framebuffer", "GL_APPLE_framebuffer_multisample", "GL_OES_packed_depth_stencil"})
        EXPECT_EQ(ShellGLHasExtension(name), (" " + extensions + " ").find(std::string(" ") + name + " ") != std::string::npos) << name;
    // A prefix of a listed name is not listed.
    EXPECT_FALSE(ShellGLHasExtension("GL_OES_packed_depth"));
    EXPECT_FALSE(ShellGLHasExtension(""));
    // The function name is a real one, but the lookup depends on the extension named with it, and
    // that one is not listed.
    EXPECT_EQ(ShellGLGetExtensionProc("GL_APPLE_no_such_extension", "glDiscardFramebufferEXT"), nullptr);
    EXPECT_EQ(ShellGLGetExtensionProc("GL_EXT_discard_framebuffer", "glDiscardFramebufferEXT") != nullptr,
              ShellGLHasExtension("GL_EXT_discard_framebuffer"));
}

TEST_F(ShellGLContextTest, APresentCountsAndWritesThePendingScreenshotOfTheRenderbufferTopRowFirst)
{
    m_Context = ShellGLContextCreate(3, nullptr);
    ASSERT_NE(m_Context, nullptr);
    EXPECT_FALSE(ShellGLContextPresentRenderbuffer(m_Context)) << "not current";
    ASSERT_TRUE(ShellGLContextSetCurrent(m_Context));
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // No renderbuffer is passed, so the one to receive the 4 by 2 storage has to be bound first.
    ShellGLContextRenderbufferStorage(m_Context, 4, 2);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // GL's row 0 is the bottom one: green there, red above.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor box limits the second clear to the four pixels of row 0; the row above keeps the
    // red of the first clear.
    glScissor(0, 0, 4, 1);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    char pattern[] = "/tmp/quarn-present-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/frame.png";
    // The count covers the whole process, including presents by earlier tests, so the check is for
    // one more and not for a fixed number.
    const uint64_t presents = ShellGLGetPresentCount();
    ShellRequestScreenshot(path.c_str());
    EXPECT_TRUE(ShellGLContextPresentRenderbuffer(m_Context));
    EXPECT_EQ(ShellGLGetPresentCount(), presents + 1);
    EXPECT_FALSE(ShellHasPendingScreenshots());
    // The caller's framebuffer stays bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), framebuffer);

    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(path, picture, error)) << error;
    ASSERT_EQ(picture.width, 4u);
    ASSERT_EQ(picture.height, 2u);
    // In the file row 0 is the top one. Pixel (0, 0) is therefore red and (3, 1), in the bottom
    // row, is green; without the flip the two colours would change places.
    EXPECT_EQ(std::vector<uint8_t>(picture.Pixel(0, 0), picture.Pixel(0, 0) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(picture.Pixel(3, 1), picture.Pixel(3, 1) + 4), (std::vector<uint8_t>{0, 255, 0, 255}));
    std::filesystem::remove_all(pattern);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
}
} // namespace

namespace
{
TEST_F(ShellGLContextTest, OnceTheSurfacelessDisplayIsUpTheContextsCannotMoveToAWindow)
{
    // SetUp brought the surfaceless display up: a window comes too late.
    ScopedLogCapture capture;
    // The display pointer is a dummy that points to nothing usable, so the refusal has to come
    // before it is used.
    EXPECT_FALSE(ShellGLUseX11Window(reinterpret_cast<void*>(0x1), 42));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "The OpenGL ES contexts are already made: they cannot move to a window now.");
    // They stay surfaceless.
    m_Context = ShellGLContextCreate(3, nullptr);
    ASSERT_NE(m_Context, nullptr);
    EXPECT_TRUE(ShellGLContextSetCurrent(m_Context));
}
} // namespace

namespace
{
// A mipmapped texture drawn into, as a render surface is: the driver keeps
// its storage until the display is terminated.
void DrawIntoAMipmappedTexture()
{
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Three levels of immutable storage: 256, 128 and 64 pixels wide. The clear fills the first,
    // and glGenerateMipmap derives the other two from it.
    glTexStorage2D(GL_TEXTURE_2D, 3, GL_RGBA8, 256, 256);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Waits until the driver has carried out the drawing, so that the work is really done before
    // the objects are deleted.
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

// The process's display goes, so the test runs in a child of its own; under
// the leak checker the child's clean exit also says the driver freed what it held.
TEST(ShellGLTerminateDeathTest, TerminatingLeavesNoContextCurrentMakesNoneAgainAndTheProcessExitsCleanly)
{
    if (const char* reason = ShellGLUnavailableReason())
        GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
    // In this style the child starts the test program anew instead of carrying on from a fork, so
    // it does not inherit a half-copied state of threads that the driver may have started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells which step failed: 2 for making the contexts, 3 for a context left
    // current, 4 for one that could be made after termination. The shared context is current when
    // termination comes, so there is something to clear. Failures leave through _Exit, while
    // success uses exit, which also runs the exit handlers.
    EXPECT_EXIT(
        {
            ShellGLContext* context = ShellGLContextCreate(3, nullptr);
            ShellGLContext* shared = ShellGLContextCreate(3, context);
            if (!context || !shared || !ShellGLContextSetCurrent(shared))
                std::_Exit(2);
            DrawIntoAMipmappedTexture();
            ShellGLTerminate();
            if (ShellGLContextGetCurrent() != nullptr)
                std::_Exit(3);
            if (ShellGLContextCreate(3, nullptr) != nullptr || !ShellGLUnavailableReason())
                std::_Exit(4);
            ShellGLTerminate(); // a second time does nothing
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
// Mesa's software rasteriser keeps to its caller unless the environment
// already names a thread count, which stays as it is.
TEST(ShellGLSoftwareRasterizerTest, NoRasterizerThreadsUnlessTheEnvironmentNamesACount)
{
    const char* const before = std::getenv("LP_NUM_THREADS");
    // The text is copied because setenv and unsetenv may invalidate what getenv returned. After
    // the loop the old pointer is only compared with null, to tell an unset variable from one that
    // was set.
    const std::string saved = before ? before : "";
    // A null "set" stands for an unset variable, the one case where the call has to supply a
    // value, "0". The existing "3" must survive.
    const struct
    {
        const char* set;
        const char* expected;
    } cases[] = {{nullptr, "0"}, {"3", "3"}, {"0", "0"}};
    for (const auto& c : cases)
    {
        if (c.set)
            setenv("LP_NUM_THREADS", c.set, 1);
        else
            unsetenv("LP_NUM_THREADS");
        ShellGLKeepSoftwareRasterizerOnItsCaller();
        // Read again after the call, since an earlier pointer need not show the change.
        const char* now = std::getenv("LP_NUM_THREADS");
        ASSERT_NE(now, nullptr) << (c.set ? c.set : "unset");
        EXPECT_STREQ(now, c.expected);
    }
    if (before)
        setenv("LP_NUM_THREADS", saved.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
}
} // namespace
