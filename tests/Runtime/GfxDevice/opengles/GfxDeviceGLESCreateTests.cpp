// Making the OpenGL ES device: its level for a device type, its start-up on
// the recording GL with a recording shell, its frames, context hand-over,
// plug-in brackets and destruction; and the factory-made device on Mesa.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxResourceReload.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace gles_fake_device
{
using GfxDeviceGLESCreateTest = GfxDeviceGLESFakeTest;

// The first entry takes the place of the program's name, so the count passed along is 2.
const char* const kGLESCreateForceClampedArguments[] = {"player", "-force-clamped"};

// The calls that mark the steps of the device's start-up and shutdown: the
// shell's, the plug-in events, the device's console line and the GL calls
// of the steps in between.
std::vector<std::string> StepCalls(const std::vector<std::string>& calls)
{
    // Most prefixes end in the opening bracket, so that a longer entry point starting with the
    // same name does not match.
    static const char* const kStepPrefixes[] = {"shell.",       "plugins.",     "console.OPENGL LOG", "glDebugMessageInsert",
                                                "glColorMask(", "glDepthFunc(", "glDepthMask(",       "glFrontFace(",
                                                "glUseProgram(", "glBufferData(", "glDeleteBuffers("};
    std::vector<std::string> kept;
    for (const std::string& call : calls)
        for (const char* prefix : kStepPrefixes)
            if (call.rfind(prefix, 0) == 0)
            {
                // The break keeps a call once, and the order of the record is preserved, so the
                // result can be compared as a sequence.
                kept.push_back(call);
                break;
            }
    return kept;
}

TEST(ContextLevelGLES, DeviceTypesAndShellAPIsChooseTheirLevels)
{
    struct Case
    {
        int32_t type, api, level, renderer;
    };
    // The shell's API value matters for the ES 3.x type alone: 3 gives ES 3.0 and 4 gives ES 3.1,
    // while 7 and 1 both give ES 3.2. The other types ignore it.
    const Case cases[] = {
        {kGfxRendererOpenGLES20, 3, kGLESLevelES20, kGfxRendererOpenGLES20},
        {kGfxRendererOpenGLCore, 3, kGLESLevelGL45, kGfxRendererOpenGLCore},
        {kGfxRendererOpenGLES3x, 3, kGLESLevelES30, kGfxRendererOpenGLES3x},
        {kGfxRendererOpenGLES3x, 4, kGLESLevelES31, kGfxRendererOpenGLES3x},
        {kGfxRendererOpenGLES3x, 2, kGLESLevelES20, kGfxRendererOpenGLES20},
        {kGfxRendererOpenGLES3x, 7, kGLESLevelES32, kGfxRendererOpenGLES3x},
        {kGfxRendererOpenGLES3x, 1, kGLESLevelES32, kGfxRendererOpenGLES3x},
        {kGfxRendererMetal, 3, kGLESLevelNone, 0},
        {kGfxRendererNull, 3, kGLESLevelNone, 0},
    };
    for (const Case& c : cases)
    {
        const int32_t level = ChooseContextLevelGLES(c.type, c.api);
        EXPECT_EQ(level, c.level) << "type " << c.type << " api " << c.api;
        // The renderer follows from the level and not from the type asked for: ES 3.x with API
        // value 2 gives level ES 2.0, and so the ES 2.0 renderer. No level gives 0.
        EXPECT_EQ(GetRendererTypeForContextLevel(level), c.renderer) << "level " << level;
    }
}

TEST(ContextLevelGLES, LevelsNameTheirVersionAndShaderFeatures)
{
    struct Case
    {
        int32_t level, major, minor;
        uint32_t features;
        const char* name;
    };
    // The last row is a number that is no known level; it gets the same zeros and plain name as
    // kGLESLevelNone.
    const Case cases[] = {
        {kGLESLevelES20, 2, 0, 0xE3, " <OpenGL ES 2.0>"},       {kGLESLevelES30, 3, 0, 0xEEB, " <OpenGL ES 3.0>"},
        {kGLESLevelES31AEP, 3, 1, 0x10CEEB, " <OpenGL ES 3.1 AEP>"}, {kGLESLevelES32, 3, 2, 0x10CEEB, " <OpenGL ES 3.2>"},
        {kGLESLevelGL41, 4, 1, 0x133EFF, " <OpenGL 4.1>"},      {kGLESLevelGL45, 4, 5, 0x13FEFF, " <OpenGL 4.5>"},
        {kGLESLevelNone, 0, 0, 0, " <OpenGL>"},                 {14, 0, 0, 0, " <OpenGL>"},
    };
    for (const Case& c : cases)
    {
        const ContextLevelInfoGLES info = GetContextLevelInfo(c.level);
        EXPECT_EQ(info.major, c.major) << c.level;
        EXPECT_EQ(info.minor, c.minor) << c.level;
        EXPECT_EQ(info.shaderFeatures, c.features) << c.level;
        EXPECT_STREQ(GetContextLevelName(c.level), c.name);
    }
    // The name is made from the command line as it stands at the call, so the same level now reads
    // differently. kGLESLevelNone gets no such addition.
    SetupCommandLine(2, kGLESCreateForceClampedArguments);
    EXPECT_STREQ(GetContextLevelName(kGLESLevelES30), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(GetContextLevelName(kGLESLevelNone), " <OpenGL>");
    // The command line is shared by the whole process and would change the names in later tests.
    ResetCommandLineForTests();
}
// Console lines go into the recording GL's log in their place among the calls.
class ScopedConsoleIntoCalls
{
public:
    // Remembers the console stream in use, so that scopes can nest and the destructor can put it
    // back.
    ScopedConsoleIntoCalls() : m_Previous(GetConsoleStream())
    {
        // The order is read, write, seek and close. Only writing is needed, and a null close
        // function means that fclose has nothing more to call.
        const cookie_io_functions_t functions = {nullptr, &Write, nullptr, nullptr};
        m_Stream = fopencookie(nullptr, "w", functions);
        // Without a stream the console stays as it was, and the destructor copes with the null.
        if (!m_Stream)
            return;
        // Line buffering hands each line to Write as it ends, which puts it in its true place
        // among the GL calls. With full buffering it would turn up late. The call has to come
        // before any output, and the buffer must outlive the stream.
        setvbuf(m_Stream, m_Line, _IOLBF, sizeof(m_Line));
        SetConsoleStream(m_Stream);
    }
    ~ScopedConsoleIntoCalls()
    {
        // The old stream goes back first, so that nothing can print to a closed one. fclose may
        // still flush a last unfinished line into Write, so the recording GL has to be alive here.
        SetConsoleStream(m_Previous);
        if (m_Stream)
            fclose(m_Stream);
    }
    ScopedConsoleIntoCalls(const ScopedConsoleIntoCalls&) = delete;
    ScopedConsoleIntoCalls& operator=(const ScopedConsoleIntoCalls&) = delete;

private:
    static ssize_t Write(void*, const char* data, size_t size)
    {
        // The data is not null-terminated; its length is given by size alone.
        std::string line(data, size);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        // Recorded as a call without arguments, which is why the expected console line ends in an
        // extra pair of brackets.
        RecordingGL()->Record(("console." + line).c_str(), {});
        // Reports all bytes as taken, including the stripped line ends; a smaller number would
        // count as a write error.
        return static_cast<ssize_t>(size);
    }
    FILE* m_Previous;
    FILE* m_Stream = nullptr;
    char m_Line[1024] = {};
};

TEST_F(GfxDeviceGLESCreateTest, InitAndDestructionRunTheirStepsInOrder)
{
    // The start-up below contains a glDebugMessageInsert, which belongs to this extension.
    m_Fake.SetExtensions({"GL_KHR_debug"});
    {
        // The scope ends after start-up, so console lines of the destruction do not reach the
        // record.
        ScopedConsoleIntoCalls console;
        ASSERT_NE(Create(), nullptr);
    }
    // The order is the point: the context exists before any GL call, the state is known before
    // objects are made, and the plug-ins are told last, when the device is ready for use. The
    // repeated groups are separate passes over the state, not duplicates to merge.
    const std::vector<std::string> init = {
        "shell.CreateMasterGraphicsContext(3)",
        // The context's record and its back buffer: every binding read again.
        "glDepthMask(0)", "glDepthFunc(519)", "glColorMask(1, 1, 1, 1)", "glFrontFace(2304)", "glUseProgram(0)",
        "glDebugMessageInsert(33354, 33361, 0, 33387, -1, &)",
        "console.OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle 1()",
        // The whole state to its defaults, then the default blend and depth states.
        "glDepthMask(0)", "glDepthFunc(519)", "glColorMask(1, 1, 1, 1)", "glFrontFace(2304)", "glUseProgram(0)",
        "glColorMask(0, 0, 0, 0)", "glDepthFunc(519)", "glDepthMask(0)",
        // The invalidation resends everything.
        "glDepthMask(0)", "glDepthFunc(519)", "glColorMask(1, 1, 1, 1)", "glFrontFace(2304)", "glUseProgram(0)",
        // The base's two built-in vertex buffers, then the plug-ins hear of the device.
        "glBufferData(36663, 64, 0, 35044)", "glBufferData(36663, 64, 0, 35044)",
        "plugins.DeviceEvent(0)",
    };
    EXPECT_EQ(StepCalls(m_Fake.Calls()), init);
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(m_Device->GetContextLevel(), kGLESLevelES30);
    // The same feature bits that GetContextLevelInfo gives for ES 3.0.
    EXPECT_EQ(GetGraphicsCaps().shaderCaps, 0xEEBu);
    EXPECT_EQ(&GetGfxDeviceGLES(), m_Device);

    m_Fake.ClearCalls();
    Destroy();
    // The context is made current first, so that the deletions reach it. Plug-ins hear of the end
    // while the buffers still exist, and the context is released last of all.
    const std::vector<std::string> shutdown = {
        "shell.MakeMasterContextCurrent()", "plugins.DeviceEvent(1)", "glDeleteBuffers(1, &)", "glDeleteBuffers(1, &)",
        "shell.ReleaseMasterGraphicsContext()",
    };
    EXPECT_EQ(StepCalls(m_Fake.Calls()), shutdown);
    // No GL object made during start-up or since has outlived the device.
    EXPECT_EQ(m_Fake.LiveNames(), 0u);
    EXPECT_NE(&GetGfxDeviceGLES(), nullptr);
    EXPECT_EQ(GetInitializedGfxDeviceGLES(), nullptr);
    ResetGfxDeviceGLESForTests();
}

TEST_F(GfxDeviceGLESCreateTest, AFailingInitLeavesNoDevice)
{
    // The shell has no context to give, so creation ends before the console line is printed.
    gRecordingShellHasContext = false;
    {
        ScopedConsoleCapture console;
        EXPECT_EQ(Create(), nullptr);
        EXPECT_EQ(console.Text().find("Creating OpenGL"), std::string::npos);
    }
    // A context the call layer cannot see fails the same way, with one error.
    gRecordingShellHasContext = true;
    // Here the shell claims a context while the GL side reports none, so the failure comes from
    // the second check and is logged.
    m_Fake.currentContext = 0;
    ScopedLogCapture log;
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(log.CountContaining("No current OpenGL context"), 1u);
    EXPECT_EQ(GetInitializedGfxDeviceGLES(), nullptr);
    // Neither failure may reach the plug-ins, which would otherwise hold on to a device that is
    // not there.
    EXPECT_TRUE(gRecordedDeviceEvents.empty());
    // Metal is no level of this device.
    EXPECT_EQ(Create(kGfxRendererMetal), nullptr);
}

TEST_F(GfxDeviceGLESCreateTest, TheConsoleLineNamesTheLevelAndTheWholeHandle)
{
    // The defaults describe an ES 3.2 driver, enough for each of the ES rows; the desktop row
    // overrides all three.
    struct Case
    {
        int32_t type, api;
        bool clamped;
        const char* line;
        const char* version = "OpenGL ES 3.2 Fake";
        int32_t major = 3, minor = 2;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES3x, 3, false,
         "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle 4294967297\n"},
        {kGfxRendererOpenGLES3x, 3, true,
         "OPENGL LOG: Creating OpenGL ES 3.0 graphics device ; Context level  <OpenGL ES 3.0 (no extensions)> ; Context handle "
         "4294967297\n"},
        {kGfxRendererOpenGLES3x, 7, false,
         "OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.2> ; Context handle 4294967297\n"},
        {kGfxRendererOpenGLCore, 3, false,
         "OPENGL LOG: Creating OpenGL 4.5 graphics device ; Context level  <OpenGL 4.5> ; Context handle 4294967297\n",
         "4.5.0 Fake", 4, 5},
    };
    // Above 32 bits: a handle printed through a 32-bit conversion would lose its top.
    m_Fake.currentContext = 0x100000001ull;
    // The handle is 2 to the power of 32 plus 1, so it has to print as 4294967297; cut to 32 bits
    // it would print as 1.
    for (const Case& c : cases)
    {
        if (c.clamped)
            SetupCommandLine(2, kGLESCreateForceClampedArguments);
        gRecordingShellAPI = c.api;
        // The version text and the two integers are changed together, so that the driver gives one
        // consistent answer however it is asked.
        m_Fake.version = c.version;
        m_Fake.SetInteger(GL_MAJOR_VERSION, c.major);
        m_Fake.SetInteger(GL_MINOR_VERSION, c.minor);
        std::string text;
        {
            ScopedConsoleCapture console;
            ASSERT_NE(Create(c.type), nullptr);
            // Copied inside the scope, while the capture still exists.
            text = console.Text();
        }
        Destroy();
        // Runs in every pass, so the clamped row does not affect the ones after it.
        ResetCommandLineForTests();
        const size_t at = text.find("OPENGL LOG: Creating");
        ASSERT_NE(at, std::string::npos) << text;
        // Text before the line is skipped, but the comparison runs to the end of the capture, so
        // the line has to be the last thing printed.
        EXPECT_EQ(text.substr(at), c.line);
    }
}

TEST_F(GfxDeviceGLESCreateTest, ALevelTheDriverCannotOfferIsLoweredAndWrittenBack)
{
    // The driver offers 3.0 while the shell's value 7 asks for ES 3.2, so the level has to come
    // down by itself.
    m_Fake.SetInteger(GL_MINOR_VERSION, 0);
    m_Fake.version = "OpenGL ES 3.0 Fake";
    gRecordingShellAPI = 7;
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(m_Device->GetContextLevel(), kGLESLevelES30);
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES3x);
    // The lowered level must be in the capabilities as well as in the device, since both are read
    // later.
    EXPECT_EQ(GetGraphicsCapsGLES().level, kGLESLevelES30);
    ASSERT_EQ(gRecordedDeviceEvents.size(), 1u);
    EXPECT_EQ(GetGfxDeviceRendererType(), kGfxRendererOpenGLES3x);
}

TEST_F(GfxDeviceGLESCreateTest, FramesFlagTheDeviceAndAdvanceTheBufferPool)
{
    ASSERT_NE(Create(), nullptr);
    // The pool is shared and may already have counted frames, so the test compares with this value
    // and not with zero.
    const uint64_t frame = DataBuffersGLES::Get().GetCurrentFrame();
    m_Device->BeginFrame();
    EXPECT_TRUE(m_Device->IsInsideFrame());
    // Cleared within the frame, so that the flag seen after EndFrame must have been set by it.
    m_Device->ClearStateDirty();
    m_Device->EndFrame();
    EXPECT_FALSE(m_Device->IsInsideFrame());
    EXPECT_TRUE(m_Device->IsStateDirty());
    EXPECT_EQ(DataBuffersGLES::Get().GetCurrentFrame(), frame + 1);

    m_Fake.ClearCalls();
    m_Device->PresentFrame();
    m_Device->FlushCommands();
    m_Device->FinishRendering();
    m_Device->AcquireContext();
    m_Device->ReleaseContext();
    // AcquireContext makes the shell's context current. ReleaseContext flushes before letting go,
    // because commands still queued in a context that is no longer current might otherwise stay
    // unsent.
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"shell.PresentFrame()", "glFlush()", "glFinish()", "shell.MakeMasterContextCurrent()",
                                                        "glFlush()", "shell.ClearCurrentContext()"}));
}

TEST_F(GfxDeviceGLESCreateTest, ASecondDeviceGoingLeavesTheBufferPoolToTheFirst)
{
    ASSERT_NE(Create(), nullptr);
    // Create replaces m_Device, so the first device is held here while the second one comes and
    // goes.
    GfxDeviceGLES* first = m_Device;
    // A few frames move the pool's counter on, so that a pool made anew would show by its number.
    for (int frame = 0; frame < 3; ++frame)
    {
        first->BeginFrame();
        first->EndFrame();
    }
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    const uint64_t poolFrame = pool.GetCurrentFrame();
    // Still held by its user while the second device is destroyed, as a live buffer of the first
    // would be.
    DataBufferGLES* buffer = pool.Acquire(256, 0, false);
    ASSERT_NE(Create(), nullptr);
    Destroy();
    // The first device's buffer still points at the pool it came from, which
    // kept its frames.
    EXPECT_EQ(DataBuffersGLES::Get().GetCurrentFrame(), poolFrame);
    const size_t freeBefore = pool.GetFreeCount(0);
    // Going back into the free list shows that the pool still accepts a buffer it handed out
    // earlier.
    pool.Release(buffer);
    EXPECT_EQ(pool.GetFreeCount(0), freeBefore + 1);
    // Hands the first device back to the fixture, whose pointer went with the second.
    m_Device = first;
}

TEST_F(GfxDeviceGLESCreateTest, ALostContextResetsThePoolsAndAsksForEveryResource)
{
    ASSERT_NE(Create(), nullptr);
    const CachedBlendState* blend = m_Device->CreateBlendState(BlendStateDesc());
    // With a healthy context the call succeeds and asks for no reload, the base case for what
    // follows.
    EXPECT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(TakeRequestedGpuResourceReload(), 0u);

    gRecordingShellContextLost = true;
    // Acquiring and releasing leaves one free buffer in the pool, so that its reset has something
    // to drop.
    DataBuffersGLES::Get().Release(DataBuffersGLES::Get().Acquire(256, 0, false));
    ASSERT_EQ(DataBuffersGLES::Get().GetFreeCount(0), 1u);
    m_Fake.ClearCalls();
    EXPECT_TRUE(m_Device->HandleInvalidState());
    EXPECT_EQ(TakeRequestedGpuResourceReload(), 7u);
    EXPECT_EQ(DataBuffersGLES::Get().GetFreeCount(0), 0u);
    // The names went with the context: none deleted; the state is sent again.
    EXPECT_EQ(m_Fake.CountCalls("glDeleteBuffers"), 0u);
    EXPECT_GE(m_Fake.CountCalls("glFrontFace"), 1u);
    // State objects outlive the context.
    EXPECT_EQ(m_Device->CreateBlendState(BlendStateDesc()), blend);
}

TEST_F(GfxDeviceGLESCreateTest, PluginBracketsReportGLErrorsAndForgetTheCachedState)
{
    ASSERT_NE(Create(), nullptr);
    BlendStateDesc desc;
    // Writes all colour channels with blending that leaves the source unchanged; setting it sends
    // a glColorMask, which is counted below.
    desc.renderTarget[0] = BlendTargetDesc{kColorWriteAll, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd};
    const CachedBlendState* blend = m_Device->CreateBlendState(desc);
    m_Device->SetBlendState(blend);
    ScopedLogCapture log;
    // Each bracket collects the error raised before it: this one is logged by BeforePluginRender
    // and the next by AfterPluginRender, two in all.
    m_Fake.PushError(GL_INVALID_ENUM);
    m_Device->BeforePluginRender();
    m_Fake.PushError(GL_INVALID_OPERATION);
    m_Fake.ClearCalls();
    m_Device->AfterPluginRender();
    EXPECT_EQ(log.CountContaining("OPENGL NATIVE PLUG-IN ERROR"), 2u);
    // Everything a plug-in may have changed is sent again on its next use.
    m_Fake.ClearCalls();
    // The same state was set before the plug-in ran and would be skipped as unchanged, had the
    // bracket not dropped the cache.
    m_Device->SetBlendState(blend);
    EXPECT_EQ(m_Fake.CountCalls("glColorMask"), 1u);
    // The record is not emptied in between, so a count that stays at 1 means this second call sent
    // nothing.
    m_Device->SetBlendState(blend);
    EXPECT_EQ(m_Fake.CountCalls("glColorMask"), 1u);
}

using GfxDeviceGLESRealTest = GLESDeviceTest;

// Differs from the plain driver fixture only in the shell's API value, which selects ES 3.1 as in
// the level table above.
class GfxDeviceGLESRealES31Test : public GLESDeviceTest
{
protected:
    int32_t ShellRenderingAPI() const override { return 4; }
};

TEST_F(GfxDeviceGLESRealES31Test, AShellValueOf4MakesAnES31Device)
{
    EXPECT_EQ(device().GetContextLevel(), kGLESLevelES31);
    EXPECT_EQ(device().GetRenderer(), kGfxRendererOpenGLES3x);
    // Compute dispatch came with ES 3.1, so its entry point must have been loaded for this level.
    EXPECT_NE(device().GetApi().gl.glDispatchCompute, nullptr);
}

TEST_F(GfxDeviceGLESRealTest, TheFactoryMakesAnES30DeviceOnTheDriver)
{
    EXPECT_EQ(device().GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(device().GetContextLevel(), kGLESLevelES30);
    // The device in use and the real device are one object here, with no other device in front of
    // it.
    EXPECT_EQ(&GetRealGfxDevice(), &device());
    // The device draws into the shell's default framebuffer, bound when the clear needs it.
    const ColorRGBAf red(1.0f, 0.0f, 0.0f, 1.0f);
    // Flag 1 clears colour alone. No draw comes before it, so the clear itself has to bring out
    // the pending bind.
    device().Clear(1, &red, 1.0f, 0);
    EXPECT_EQ(device().GetApi().GetFramebufferBinding(kGLESFramebufferDraw).name, DefaultFramebuffer());
    // Opaque red: FF for red and alpha, 0 for green and blue. The value reads the same from either
    // end, so it does not depend on the byte order.
    EXPECT_EQ(ReadDefaultFramebufferPixel(3, 3), 0xFF0000FFu);
    EXPECT_TRUE(device().GetApi().CheckError("test", "GfxDeviceGLESCreateTests", __LINE__));
}
} // namespace gles_fake_device
