// The blit program: its texts per context level, one build whatever the
// later calls ask, and its pixels on Mesa's software rasteriser (alpha per
// variant with the shader's sRGB conversion, the source region, the viewport
// and scissor it leaves as it found them).
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Math/Rect.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace gles_blit_program
{
// The comparison covers just the prefix's length, so whatever follows it in the text doesn't
// matter, and a text shorter than the prefix fails at its terminator. Anchoring at the first
// character matters because GLSL wants #version ahead of everything but blanks and comments.
bool StartsWith(const core::string& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

TEST(BlitProgramGLESSource, EachLevelGetsItsVersionLineAndInputForms)
{
    const BlitProgramSource es2 = BuildBlitProgramSource(kGLESLevelES20, kBlitOpaqueAlpha, false, false);
    // An empty version line, then the ES 2.0 forms.
    EXPECT_TRUE(StartsWith(es2.vertex, "\n#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"));
    EXPECT_NE(es2.fragment.find("#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n"), core::string::npos);
    // ES 2.0 writes to the built-in gl_FragColor, so an output declaration must not appear; ES 3
    // has no such built-in and needs one.
    EXPECT_EQ(es2.fragment.find("DECLARE_FRAG_COLOR out"), core::string::npos);
    EXPECT_NE(es2.fragment.find("FRAG_COLOR = vec4(c.rgb, 1.0);"), core::string::npos);

    const BlitProgramSource es3 = BuildBlitProgramSource(kGLESLevelES31, kBlitKeepAlpha, false, false);
    EXPECT_TRUE(StartsWith(es3.vertex, "#version 300 es\n#define ATTRIBUTE_IN in\n"));
    EXPECT_NE(es3.fragment.find("#define DECLARE_FRAG_COLOR out vec4 fragColor\n"), core::string::npos);
    EXPECT_NE(es3.fragment.find("FRAG_COLOR = c;"), core::string::npos);
    EXPECT_TRUE(StartsWith(BuildBlitProgramSource(kGLESLevelGL41, 0, false, false).fragment, "#version 150\n"));
}

TEST(BlitProgramGLESSource, SRGBConversionIsTheShadersUnlessTheSamplerCanSkipDecoding)
{
    // All rows ask for sRGB. The flags function and sampler are opposite in each row: either the
    // shader encodes the colour or a sampler hands over the stored, already encoded values. Both
    // together would encode twice.
    struct Case
    {
        int32_t variant;
        bool decodeControl;
        const char* expression;
        bool function, sampler;
    };
    const Case cases[] = {
        {kBlitOpaqueAlpha, false, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);", true, false},
        {kBlitKeepAlpha, false, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);", true, false},
        {kBlitOpaqueAlpha, true, "FRAG_COLOR = vec4(c.rgb, 1.0);", false, true},
        {kBlitKeepAlpha, true, "FRAG_COLOR = c;", false, true},
    };
    for (const Case& c : cases)
    {
        const BlitProgramSource source = BuildBlitProgramSource(kGLESLevelES30, c.variant, true, c.decodeControl);
        EXPECT_NE(source.fragment.find(c.expression), core::string::npos) << source.fragment.c_str();
        // The search is for the definition with its opening brace, since the name alone would also
        // match a call. Comparing the result with c.function makes the false rows prove that the
        // definition is absent.
        EXPECT_EQ(source.fragment.find("vec3 LinearToSRGB(vec3 c)\n{\n") != core::string::npos, c.function);
        EXPECT_EQ(source.needsDecodeSampler, c.sampler);
    }
}

using BlitProgramGLESFakeTest = gles_fake_device::GfxDeviceGLESFakeTest;

TEST_F(BlitProgramGLESFakeTest, ASecondCreateWithAnotherVariantRebuildsNothing)
{
    ASSERT_NE(Create(), nullptr);
    // Create() makes GL calls of its own, so they are dropped here and the counts below belong to
    // the blit program alone.
    m_Fake.ClearCalls();
    BlitProgramGLES blit;
    ASSERT_TRUE(CreateBlitProgram(*m_Device, blit, kBlitOpaqueAlpha, false));
    EXPECT_EQ(m_Fake.CountCalls("glCreateProgram"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glBindAttribLocation"), 1u);
    // The covering triangle and its three 16-bit indices.
    EXPECT_EQ(m_Fake.CountCalls("glBufferData"), 2u);
    const BlitProgramGLES first = blit;
    m_Fake.ClearCalls();
    // Both the variant and the sRGB flag differ from the first call, yet the existing program is
    // kept as it was built. A caller who needs another variant needs another BlitProgramGLES.
    EXPECT_TRUE(CreateBlitProgram(*m_Device, blit, kBlitKeepAlpha, true));
    EXPECT_TRUE(m_Fake.Calls().empty());
    EXPECT_EQ(blit.program, first.program);

    DestroyBlitProgram(m_Device->GetApi(), blit);
    EXPECT_EQ(blit.program, 0u);
    // The log was cleared before the second create, which added nothing, so these deletions all
    // come from DestroyBlitProgram.
    EXPECT_EQ(m_Fake.CountCalls("glDeleteProgram"), 1u);
    EXPECT_EQ(m_Fake.CountCalls("glDeleteBuffers"), 2u);
}

TEST_F(BlitProgramGLESFakeTest, AProgramThatDoesNotLinkLeavesNothingBehind)
{
    ASSERT_NE(Create(), nullptr);
    // The baseline is taken after the device exists, so it includes the device's own objects. A
    // failed create must bring the count back to exactly this number.
    const size_t live = m_Fake.LiveNames();
    m_Fake.linkStatus = 0;
    BlitProgramGLES blit;
    EXPECT_FALSE(CreateBlitProgram(*m_Device, blit, kBlitOpaqueAlpha, false));
    EXPECT_EQ(blit.program, 0u);
    EXPECT_EQ(m_Fake.LiveNames(), live);
}

// Holds one slot per alpha variant, because a program once built is not rebuilt for another one.
// What a test makes is released in TearDown, before the base class runs its own.
class BlitProgramGLESRealTest : public GLESDeviceTest
{
protected:
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a skipped or failed SetUp, so the device is touched
        // only if something was made.
        if (m_Blits[0].program || m_Blits[1].program)
        {
            // A test may build just one of the two, so DestroyBlitProgram is also called on a slot
            // whose program is still 0.
            DestroyBlitProgram(device().GetApi(), m_Blits[0]);
            DestroyBlitProgram(device().GetApi(), m_Blits[1]);
        }
        if (m_Texture != 0)
            device().DeleteTexture(m_Texture);
        GLESDeviceTest::TearDown();
    }
    // A 4 x 4 RGBA8 source: the left half the first colour, the right half the second.
    void MakeSource(uint32_t left, uint32_t right)
    {
        std::vector<uint32_t> pixels(16);
        // i % 4 is the column: pixel 5 is row 1, column 1 and takes left, pixel 6 is column 2 and
        // takes right.
        for (int32_t i = 0; i < 16; ++i)
            pixels[static_cast<size_t>(i)] = (i % 4) < 2 ? left : right;
        m_Texture = 77001;
        device().UploadTexture2D(m_Texture, 2, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * 4, 4, 4, 8, 1, 0);
    }
    BlitProgramGLES m_Blits[2];
    TextureID m_Texture = 0;
};

TEST_F(BlitProgramGLESRealTest, WithoutDecodeControlTheShaderConvertsAndTheVariantDecidesAlpha)
{
    // This has to come before CreateBlitProgram, which picks between the shader's conversion and a
    // decode sampler when it builds.
    GetGraphicsCapsGLES().hasSRGBDecode = false;
    // Linear 0.5 red at alpha 0.25.
    MakeSource(0x40000080u, 0x40000080u);
    // The variant is also the index into m_Blits, so its values have to stay 0 and 1.
    for (int32_t variant : {kBlitOpaqueAlpha, kBlitKeepAlpha})
    {
        ASSERT_TRUE(CreateBlitProgram(device(), m_Blits[variant], variant, true));
        EXPECT_EQ(m_Blits[variant].sampler, 0u);
        DrawBlitRegion(m_Blits[variant], device(), 4, 4, m_Texture, 0, 0, 4, 4, kDefaultFramebufferSize, kDefaultFramebufferSize);
        const uint32_t pixel = ReadDefaultFramebufferPixel(20, 20);
        // 0.5 becomes about 0.735 in sRGB.
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 188, 2) << variant;
        // Only the colour is converted: 0x40 comes through unchanged when alpha is kept, and the
        // opaque variant replaces it with 0xFF.
        EXPECT_EQ(pixel >> 24, variant == kBlitOpaqueAlpha ? 0xFFu : 0x40u);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BlitProgramGLESRealTest, ARegionFillsTheDestinationAndTheViewportAndScissorComeBack)
{
    // Red is the low byte, so the left half is opaque red and the right half opaque green.
    MakeSource(0xFF0000FFu, 0xFF00FF00u);
    ASSERT_TRUE(CreateBlitProgram(device(), m_Blits[0], kBlitOpaqueAlpha, false));
    const RectInt viewport(1, 2, 30, 40);
    const RectInt scissor(3, 4, 5, 6);
    // Both rectangles are small on purpose. The pixels read below, at y = 50, lie outside the
    // viewport (y 2 to 41) and the scissor (y 4 to 9), so they turn green only if the blit sets
    // its own viewport and isn't clipped.
    device().SetViewport(viewport);
    device().SetScissorRect(scissor);
    // The right half of the source over the whole target (away from the
    // edges, where the texture's filter reaches its neighbours).
    DrawBlitRegion(m_Blits[0], device(), 4, 4, m_Texture, 2, 0, 2, 4, kDefaultFramebufferSize, kDefaultFramebufferSize);
    // Had the whole source been drawn, x = 20 would fall in the red half.
    for (int32_t x : {20, 32, 44})
        EXPECT_EQ(ReadDefaultFramebufferPixel(x, 50), 0xFF00FF00u) << x;

    EXPECT_EQ(device().GetViewport(), viewport);
    EXPECT_TRUE(device().IsScissorEnabled());
    EXPECT_EQ(device().GetScissorRect(), scissor);
    // GL is asked as well as the device, so a restored record over a different driver state would
    // show.
    GLint glViewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, glViewport);
    EXPECT_EQ(RectInt(glViewport[0], glViewport[1], glViewport[2], glViewport[3]), viewport);
    GLint glScissor[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, glScissor);
    EXPECT_EQ(RectInt(glScissor[0], glScissor[1], glScissor[2], glScissor[3]), scissor);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    device().DisableScissor();
}
} // namespace gles_blit_program
