// What the OpenGL ES device decides its context can do: over strings and
// limits the recording GL answers, and on Mesa's software rasteriser.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RealGLContext.h"

namespace
{
// The caps live in global records, not in the device, so they are reset before each test and again
// after it.
class GraphicsCapsGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
    }
    void TearDown() override
    {
        // The command line and the extension sets are global as well. Without these resets
        // -force-clamped or a faked extension would carry over into the next test.
        ResetCommandLineForTests();
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        BuildGLESExtensionSets(nullptr, 0);
    }
};

// The level asked for, together with what the driver answers. The two may disagree, which is what
// the clamping cases use.
struct CapsDriver
{
    int32_t requested;
    int32_t major, minor;
    const char* renderer;
    // This views the array made by the braces and does not copy it. The array lives as long as the
    // object it was written into, so a copy of a CapsDriver must not outlive the original.
    std::initializer_list<const char*> extensions;
    int32_t maxSamples;
};

// Initialises a call layer on the recording GL answering as the driver.
int32_t InitOnFakeDriver(FakeGL& fake, const CapsDriver& driver)
{
    fake.SetInteger(GL_MAJOR_VERSION, driver.major);
    fake.SetInteger(GL_MINOR_VERSION, driver.minor);
    fake.SetInteger(GL_MAX_SAMPLES, driver.maxSamples);
    // The next three answers lie above the device's own ceilings of 64, 32 and 15, so the clamped
    // values can be told from the driver's.
    fake.SetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS, 72);
    fake.SetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 48);
    fake.SetInteger(GL_MAX_VERTEX_ATTRIBS, 16);
    fake.renderer = driver.renderer;
    // Every major version other than 2 gets the same text, 4.1 included, so the GL41 level
    // expected in the last case has to come from the two version integers.
    fake.version = driver.major == 2 ? "OpenGL ES 2.0 Fake" : "OpenGL ES 3.0 Fake 1.2";
    fake.SetExtensions(driver.extensions);
    // Init takes the level by reference and may lower it, so a local copy goes in and comes back
    // as the result.
    int32_t level = driver.requested;
    // The call layer ends with this function. The tests read the global records that Init filled.
    ApiGLES api;
    api.Init(level);
    return level;
}

TEST_F(GraphicsCapsGLESTest, TheDriversVersionClampsTheLevelAndTheRulesFollowLevelExtensionsAndRenderer)
{
    // The driver is the input; all the other members are what the records must hold afterwards.
    struct Case
    {
        CapsDriver driver;
        int32_t level;
        bool index32, texture3D, bufferTargets, multisample;
        int32_t uploadKind, maxSamples;
    };
    // A request above the driver's version is lowered, ES 3.1 to 3.0 and GL 4.5 to 4.1. On ES 2.0
    // the two extensions turn on 32-bit indices and 3D textures, and four driver samples still end
    // as one without multisampling. From ES 3.0 on, zero driver samples also read as one. Of these
    // renderers only the Mali one gets buffer targets.
    const Case cases[] = {
        {{kGLESLevelES31, 3, 0, "Fake", {}, 4}, kGLESLevelES30, true, true, false, true, kGLESBufferCopyWrite, 4},
        {{kGLESLevelES20, 2, 0, "Fake", {}, 4}, kGLESLevelES20, false, false, false, false, kGLESBufferArray, 1},
        {{kGLESLevelES20, 2, 0, "Fake", {"GL_OES_element_index_uint", "GL_OES_texture_3D"}, 4}, kGLESLevelES20, true, true,
         false, false, kGLESBufferArray, 1},
        {{kGLESLevelES30, 3, 0, "Mali-G72", {}, 8}, kGLESLevelES30, true, true, true, true, kGLESBufferCopyWrite, 8},
        {{kGLESLevelES30, 3, 0, "PowerVR Rogue GE8320", {}, 4}, kGLESLevelES30, true, true, false, true, kGLESBufferCopyWrite, 4},
        {{kGLESLevelES30, 3, 0, "Fake", {}, 0}, kGLESLevelES30, true, true, false, false, kGLESBufferCopyWrite, 1},
        {{kGLESLevelES32, 3, 2, "Fake", {}, 4}, kGLESLevelES32, true, true, false, true, kGLESBufferCopyWrite, 4},
        {{kGLESLevelGL45, 4, 1, "Fake", {}, 4}, kGLESLevelGL41, true, true, false, true, kGLESBufferCopyWrite, 4},
    };
    for (const Case& c : cases)
    {
        // The global records are not reset between rows, so Init has to write each checked field
        // anew: the true buffer targets of the Mali row must not survive into the PowerVR row
        // behind it.
        FakeGL fake;
        const int32_t level = InitOnFakeDriver(fake, c.driver);
        SCOPED_TRACE(testing::Message() << "requested " << c.driver.requested << " on " << c.driver.renderer);
        const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(gles.level, c.level);
        EXPECT_EQ(GetGraphicsCaps().has32BitIndexBuffer, c.index32);
        EXPECT_EQ(gles.has3DTexture, c.texture3D);
        EXPECT_EQ(gles.hasBufferTargets, c.bufferTargets);
        EXPECT_EQ(gles.bufferUploadKind, c.uploadKind);
        EXPECT_EQ(gles.hasMultisample, c.multisample);
        EXPECT_EQ(gles.maxAASamples, c.maxSamples);
        // The engine-wide record offers the same samples to render textures.
        EXPECT_EQ(GetGraphicsCaps().hasMultiSample, c.multisample);
        EXPECT_EQ(GetGraphicsCaps().maxAASamples, c.maxSamples);
        // The driver answers 48 units.
        EXPECT_EQ(gles.maxTextureUnits, 32) << "at most 32 units";
        // The GLES3 program type belongs to levels ES 3.0 to 3.2, so the ES 2.0 rows and the GL
        // 4.1 row must refuse it.
        EXPECT_EQ(gles.SupportsGpuProgramType(kGpuProgramTypeGLES3), level >= kGLESLevelES30 && level <= kGLESLevelES32);
        EXPECT_EQ(gles.maxVertexAttribs, 15) << "at most 15 attributes";
        // The slot count is checked only where uniform buffers exist; there the driver's 72
        // becomes 64.
        if (gles.hasUniformBuffer)
        {
            EXPECT_EQ(gles.maxUniformBufferBindings, 64) << "at most 64 uniform slots";
        }
    }
}

TEST_F(GraphicsCapsGLESTest, ForceClampedIgnoresTheIndexExtensionButNotThe3DTextureOne)
{
    const char* arguments[] = {"player", "-force-clamped"};
    // Has to come before Init, which decides the caps.
    SetupCommandLine(2, arguments);
    FakeGL fake;
    // The same driver as the third row of the table above, where 32-bit indices are on, so the
    // difference comes from the argument.
    InitOnFakeDriver(fake, {kGLESLevelES20, 2, 0, "Fake", {"GL_OES_element_index_uint", "GL_OES_texture_3D"}, 4});
    EXPECT_TRUE(GetGraphicsCapsGLES().forceClamped);
    EXPECT_FALSE(GetGraphicsCaps().has32BitIndexBuffer);
    EXPECT_TRUE(GetGraphicsCapsGLES().has3DTexture);
}

TEST_F(GraphicsCapsGLESTest, TheConsoleGetsFourLinesAndTheExtensionsOrTheirFailure)
{
    for (const bool withExtensions : {true, false})
    {
        FakeGL fake;
        // Capturing starts before Init, because the lines are printed while it runs.
        ScopedConsoleCapture console;
        if (withExtensions)
            InitOnFakeDriver(fake, {kGLESLevelES30, 3, 0, "Fake GPU", {"GL_KHR_debug", "GL_OES_texture_3D"}, 4});
        else
            InitOnFakeDriver(fake, {kGLESLevelES30, 3, 0, "Fake GPU", {}, 4});
        // The whole output is compared, so an added, missing or reordered line fails. An empty
        // extension list prints the failure line in place of the names.
        const std::string expected = std::string("Renderer: Fake GPU\nVendor:   Fake Vendor\nVersion:  OpenGL ES 3.0 Fake 1.2\n"
                                                 "GLES:     3\n") +
                                     (withExtensions ? "GL_KHR_debug GL_OES_texture_3D\n" : "glGetString(GL_EXTENSIONS) - failure\n");
        EXPECT_EQ(console.Text(), expected);
        EXPECT_STREQ(GetGraphicsCapsGLES().fixedFunctionVersion, "Fake");
        // The pass without extensions runs second, so it also shows that Init drops the names left
        // from the pass before.
        EXPECT_EQ(withExtensions, HasExtension(kGL_KHR_debug));
    }
}

TEST_F(GraphicsCapsGLESTest, TheEngineWideRecordNamesTheDriverAsTheContextDoes)
{
    FakeGL fake;
    InitOnFakeDriver(fake, {kGLESLevelES30, 3, 0, "Fake GPU", {}, 4});
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_STREQ(caps.rendererString, "Fake GPU");
    EXPECT_STREQ(caps.vendorString, "Fake Vendor");
    // The driver and API version fields both receive the full GL version string, unshortened.
    EXPECT_STREQ(caps.driverVersionString, "OpenGL ES 3.0 Fake 1.2");
    EXPECT_STREQ(caps.apiVersionString, "OpenGL ES 3.0 Fake 1.2");
    EXPECT_STREQ(caps.fixedVersionString, "Fake");
}

TEST_F(GraphicsCapsGLESTest, MesasSoftwareRasteriserKeepsAnES3LevelAndAnswersTheCoreFeatures)
{
    QUARN_REQUIRE_REAL_GL();
    int32_t level = kGLESLevelES30;
    ApiGLES api;
    {
        // The scope ends the capture right after Init, keeping its console lines out of the test's
        // output.
        ScopedConsoleCapture quiet;
        api.Init(level);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    EXPECT_EQ(level, kGLESLevelES30) << "the driver's 3.2 allows more, the request stays";
    // Joins the two numbers for one comparison, so 3.2 gives 32.
    EXPECT_GE(gles.majorVersion * 10 + gles.minorVersion, 30);
    EXPECT_NE(std::string(gles.renderer).find("llvmpipe"), std::string::npos);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
    EXPECT_TRUE(gles.hasSamplerObjects);
    EXPECT_TRUE(gles.hasUniformBuffer);
    // Instancing is recorded twice, in the engine-wide caps and as a shader cap bit of the GLES
    // record, and the two have to agree.
    EXPECT_TRUE(caps.hasInstancing);
    EXPECT_TRUE(gles.shaderCaps & kGLESShaderCapInstancing);
    EXPECT_GT(gles.maxTextureUnits, 0);
    EXPECT_LE(gles.maxTextureUnits, 32);

    // Every required bit must be set and every absent bit clear. Bits named in neither mask are
    // left open, since they may differ between drivers.
    struct FormatCase
    {
        uint32_t format;
        unsigned required;
        unsigned absent;
    };
    const unsigned renderable = kGLESUsageSample | kGLESUsageLinear | kGLESUsageRender | kGLESUsageBlend;
    const FormatCase formats[] = {
        {8, renderable | kGLESUsageGetPixels | kGLESUsageSetPixels | kGLESUsageReadPixels | kGLESUsageSetPixels32 |
                kGLESUsageMSAA2x | kGLESUsageMSAA4x,
         kGLESUsageLoadStore},
        {4, renderable | kGLESUsageReadPixels, 0},
        {5, renderable | kGLESUsageSetPixels32, 0},
        {48, kGLESUsageSample | kGLESUsageLinear | kGLESUsageGetPixels, 0},
        {91, kGLESUsageRender | kGLESUsageSample, kGLESUsageLinear},
        {92, kGLESUsageRender | kGLESUsageSample, kGLESUsageLinear},
        {120, kGLESUsageSample | kGLESUsageLinear | kGLESUsageGetPixels, kGLESUsageRender | kGLESUsageSetPixels},
    };
    for (const FormatCase& f : formats)
    {
        // Each format number indexes a mask of usage bits, and comparing the masked value with the
        // required bits fails if even one is missing.
        const uint32_t usage = caps.formatUsages[f.format];
        EXPECT_EQ(usage & f.required, f.required) << "format " << f.format << " mask " << std::hex << usage;
        EXPECT_EQ(usage & f.absent, 0u) << "format " << f.format << " mask " << std::hex << usage;
    }
    EXPECT_EQ(caps.GetDefaultFormat(kDefaultFormatLDR), 8u);
}
} // namespace
