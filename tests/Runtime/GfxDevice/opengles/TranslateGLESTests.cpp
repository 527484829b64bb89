// The OpenGL ES translation tables: their rows by level and capabilities,
// and every renderable uncompressed format uploaded and read back on Mesa.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GLESDeviceTestFixture.h"

namespace
{
// Checks the translation from engine formats, dimensions and vertex formats to GL values, first as
// plain tables and then against a driver. The table tests fill a TranslateGLES through Init from
// hand-made caps and a level, so they need no context. The driver test takes the rows of the live
// device, uploads a 4x4 texture per format, renders from it through a framebuffer and reads it
// back. ExpectedReadBack links the two halves of that round trip: it converts the uploaded bytes
// to the layout the driver reads in and sizes the buffer for glReadPixels.
struct TranslateFormatCase
{
    int32_t level;
    bool redTextures, depth24, packedDepthStencil, depthNonLinear;
    uint32_t format;
    GLESFormatTranslation expected;
};

TEST(TranslateGLES, FormatRowsFollowTheLevelAndTheCapabilities)
{
    const TranslateFormatCase cases[] = {
        {kGLESLevelES30, true, true, true, false, 8, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 1}},
        {kGLESLevelES30, true, true, true, false, 1, {0x8FBD, GL_RED, GL_UNSIGNED_BYTE, 1}},
        {kGLESLevelES30, true, true, true, false, 2, {0x8FBE, GL_RG, GL_UNSIGNED_BYTE, 1}},
        {kGLESLevelES30, true, true, true, false, 48, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 1}},
        {kGLESLevelES30, true, true, true, false, 16, {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 1}},
        {kGLESLevelES30, true, true, true, false, 120, {0x9274, 0, 0, 1}},
        {kGLESLevelES30, true, true, true, false, 130, {0x93B0, 0, 0, 1}},
        // OpenGL ES 2.0: unsized RGBA, sRGB through the extension, the OES half float, ETC1.
        {kGLESLevelES20, false, false, false, false, 8, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0}},
        {kGLESLevelES20, false, false, false, false, 4, {0x8C42, 0x8C42, GL_UNSIGNED_BYTE, 0}},
        {kGLESLevelES20, false, false, false, false, 48, {GL_RGBA, GL_RGBA, 0x8D61, 0}},
        {kGLESLevelES20, false, false, false, false, 120, {0x8D64, 0, 0, 0}},
        {kGLESLevelES20, false, false, false, false, 5, {0x1909, 0x1909, GL_UNSIGNED_BYTE, 0}},
        {kGLESLevelES20, false, false, false, false, 54, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0}},
        // Depth rows by what the context has.
        {kGLESLevelES30, true, true, true, false, 92, {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 1}},
        {kGLESLevelES20, false, false, false, false, 91, {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0}},
        {kGLESLevelES20, false, false, false, true, 92, {0x8E2C, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0}},
        {kGLESLevelES20, false, true, false, false, 92, {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0}},
        {kGLESLevelES30, true, true, true, false, 94, {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 1}},
        {kGLESLevelES30, true, true, true, false, 95, {GL_STENCIL_INDEX8, 0x1901, GL_UNSIGNED_BYTE, 1}},
        // Formats without a GL form, and past the table.
        {kGLESLevelES30, true, true, true, false, 141, {0, 0, 0, 0}},
        {kGLESLevelES30, true, true, true, false, 500, {0, 0, 0, 0}},
    };
    // A full copy of the global caps, put back after the loop. The checks inside are EXPECT, not
    // ASSERT, so a failing row does not leave the test before the restore.
    const GraphicsCaps saved = GetGraphicsCaps();
    // This flag lives in the global caps, not in the GraphicsCapsGLES passed to Init, so it has to
    // be set before the tables are built.
    GetGraphicsCaps().hasSRGBReadWrite = true;
    for (const TranslateFormatCase& c : cases)
    {
        // New caps and a new table for each case, so no row can be left over from the case before.
        GraphicsCapsGLES caps;
        caps.hasTextureRG = c.redTextures;
        caps.hasDepth24 = c.depth24;
        caps.hasPackedDepthStencil = c.packedDepthStencil;
        caps.hasDepthNonLinear = c.depthNonLinear;
        TranslateGLES table;
        // Only format rows are looked up here, so no vertex format array is passed; the next test
        // passes one.
        table.Init(caps, c.level, nullptr);
        const GLESFormatTranslation& row = table.GetFormat(c.format);
        EXPECT_EQ(row.internalFormat, c.expected.internalFormat) << "format " << c.format << " level " << c.level;
        EXPECT_EQ(row.externalFormat, c.expected.externalFormat) << "format " << c.format << " level " << c.level;
        EXPECT_EQ(row.type, c.expected.type) << "format " << c.format << " level " << c.level;
        EXPECT_EQ(row.flags, c.expected.flags) << "format " << c.format << " level " << c.level;
    }
    GetGraphicsCaps() = saved;
}

TEST(TranslateGLES, TargetsSamplerTypesVertexFormatsAndFramebufferTargets)
{
    // The label types follow the driver's extensions: none here, whatever
    // device an earlier test made.
    BuildGLESExtensionSets(nullptr, 0);
    GraphicsCapsGLES caps;
    // Owned by the caller and filled by Init, which is why the same array can be checked again
    // after the second Init below.
    GLESVertexFormatTranslation vertex[kGLESVertexFormatCount];
    TranslateGLES table;
    table.Init(caps, kGLESLevelES20, vertex);
    EXPECT_EQ(TranslateGLES::GetTextureTarget(2), static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(TranslateGLES::GetTextureTarget(4), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP));
    // The second argument picks the cube face, counted from positive X: 5 is the last of the six,
    // negative Z.
    EXPECT_EQ(TranslateGLES::GetTextureTarget(4, 5), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z));
    EXPECT_EQ(TranslateGLES::GetTextureTarget(7), static_cast<uint32_t>(GL_TEXTURE_BUFFER));
    EXPECT_EQ(TranslateGLES::GetTextureTarget(9), 0u);
    // One lookup takes both texture targets and sampler types; a value it does not know, such as
    // 0x1234, gives -1 and not a valid dimension.
    const struct
    {
        uint32_t value;
        int32_t dimension;
    } lookups[] = {{0x9100, 2}, {0x9102, 5}, {GL_TEXTURE_3D, 3}, {0x8B60, 4}, {0x8DD2, 2}, {0x900C, 6}, {0x8DD8, 7}, {0x1234, -1}};
    for (const auto& lookup : lookups)
        EXPECT_EQ(table.GetTextureDimensionFromGLTarget(lookup.value), lookup.dimension) << std::hex << lookup.value;
    // OpenGL ES 2.0 reads integer attributes as floats and has half floats by extension.
    EXPECT_EQ(vertex[1].type, 0x8D61u);
    EXPECT_TRUE(vertex[2].normalized);
    EXPECT_FALSE(vertex[10].integer);
    // OpenGL ES 2.0 has a single framebuffer binding point; the separate draw and read targets
    // checked further down came with 3.0.
    EXPECT_EQ(table.GetDrawFramebufferTarget(), static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(table.GetObjectLabelType(0), 0x9151u);
    EXPECT_EQ(table.GetObjectLabelType(10), 0x8D40u);

    // Initialising the same table again for another level must overwrite what the first call
    // wrote: vertex[10].integer goes from false to true.
    table.Init(caps, kGLESLevelES32, vertex);
    EXPECT_EQ(vertex[1].type, static_cast<uint32_t>(GL_HALF_FLOAT));
    EXPECT_TRUE(vertex[10].integer);
    EXPECT_FALSE(vertex[10].normalized);
    EXPECT_EQ(table.GetDrawFramebufferTarget(), static_cast<uint32_t>(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(table.GetReadFramebufferTarget(), static_cast<uint32_t>(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(table.GetObjectLabelType(0), 0x82E0u);
    EXPECT_EQ(TranslateGLES::GetCompareFunction(0), static_cast<uint32_t>(GL_ALWAYS));
    EXPECT_EQ(TranslateGLES::GetCompareFunction(2), static_cast<uint32_t>(GL_LESS));
}

using TranslateGLESRealTest = GLESDeviceTest;

constexpr uint32_t kGLUnsignedShort1555Rev = 0x8366;

// What a read-back in the driver's layout gives for the uploaded texels,
// sized for that layout in `readBack`; empty when the layouts do not match.
// RGB and fewer channels may come back as RGBA of the same type (the extra
// channels are not compared), and 5-5-5-1 as its reversed 1-5-5-5.
std::vector<uint8_t> ExpectedReadBack(const GLESFormatTranslation& row, const std::vector<uint8_t>& texels, uint32_t readFormat,
                                      uint32_t readType, uint32_t texelBytes, std::vector<uint8_t>& readBack)
{
    // Right for the two cases that keep the texel size, identical layouts and 5-5-5-1; the
    // widening case below sizes the buffer again.
    readBack.assign(texels.size(), 0);
    if (readFormat == row.externalFormat && readType == row.type)
        return texels;
    if (row.type == GL_UNSIGNED_SHORT_5_5_5_1 && readType == kGLUnsignedShort1555Rev && readFormat == GL_RGBA)
    {
        std::vector<uint8_t> reversed(texels.size());
        for (size_t i = 0; i < texels.size(); i += 2)
        {
            uint16_t value = 0;
            std::memcpy(&value, &texels[i], 2);
            // The upload holds red in the top five bits and alpha in bit 0, while the reversed
            // layout holds alpha in bit 15 and red in the low five. For 0xF801, r is 31, g and b
            // are 0 and a is 1, which gives 0x8000 | 31 = 0x801F.
            const uint16_t r = value >> 11, g = (value >> 6) & 31, b = (value >> 1) & 31, a = value & 1;
            const uint16_t swapped = static_cast<uint16_t>((a << 15) | (b << 10) | (g << 5) | r);
            std::memcpy(&reversed[i], &swapped, 2);
        }
        return reversed;
    }
    const bool fourChannels = readFormat == GL_RGBA || readFormat == GL_RGBA_INTEGER;
    const bool fewerChannels = row.externalFormat == GL_RED || row.externalFormat == GL_RG || row.externalFormat == GL_RGB ||
                               row.externalFormat == GL_RED_INTEGER || row.externalFormat == GL_RG_INTEGER ||
                               row.externalFormat == GL_RGB_INTEGER;
    // Only the channel count may differ. With another component type the bytes could not be
    // compared one to one, so the empty result reports a mismatch to the caller.
    if (!fourChannels || !fewerChannels || readType != row.type)
        return {};
    // Each texel widened to four channels; the channels past the upload's are cleared before comparing.
    const uint32_t channels = row.externalFormat == GL_RED || row.externalFormat == GL_RED_INTEGER ? 1
                              : row.externalFormat == GL_RG || row.externalFormat == GL_RG_INTEGER ? 2
                                                                                                    : 3;
    // The size of one channel times four: an RGB texel of 3 bytes gives 3 / 3 * 4 = 4, and an RG
    // texel of halves gives 4 / 2 * 4 = 8, so its 16 texels take 128 bytes.
    const uint32_t readTexelBytes = texelBytes / channels * 4;
    readBack.assign(16 * readTexelBytes, 0);
    // Starts as zeros, so the bytes of the added channels stay 0, the same value the test writes
    // over them in the read-back.
    std::vector<uint8_t> widened(readBack.size(), 0);
    for (size_t texel = 0; texel < 16; ++texel)
        std::memcpy(&widened[texel * readTexelBytes], &texels[texel * texelBytes], texelBytes);
    return widened;
}

TEST_F(TranslateGLESRealTest, EveryRenderableUncompressedFormatReadsBackWhatWasUploaded)
{
    ApiGLES& api = device().GetApi();
    const GLEntryPoints& gl = api.gl;
    int32_t checked = 0;
    for (uint32_t format = 1; format < kGraphicsFormatCount; ++format)
    {
        const GLESFormatTranslation& row = api.translate.GetFormat(format);
        // Keeps the formats that can be a colour attachment here: the caps must report render
        // usage, depth and stencil formats belong on other attachment points, and an internal
        // format of 0 means there is no GL form to upload.
        if (!(GetGraphicsCaps().formatUsages[format] & kGLESUsageRender) || IsCompressedFormat(format) || IsDepthFormat(format) ||
            IsStencilFormat(format) || row.internalFormat == 0)
            continue;
        const uint32_t texelBytes = GetBlockSize(format);
        std::vector<uint8_t> texels(16 * texelBytes);
        // Gives 3, 10, 17 and so on, wrapping at 256. As 7 is odd, no value repeats within 256
        // bytes, so swapped channels or shifted texels show up in the comparison.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(i * 7 + 3);
        // Negative normalised values do not survive rendering formats' read-back clamp.
        if (IsSNormFormat(format))
            for (uint8_t& byte : texels)
                byte &= 0x7F;
        if (IsFloatFormat(format))
            for (size_t i = 0; i + texelBytes / GetColorComponentCount(format) <= texels.size(); i += 2)
                texels[i + 1] = 0x3C; // halves and floats of ordinary size, no NaNs
        GLuint texture = 0, framebuffer = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // The texels are packed without padding, in rows of 4 * texelBytes bytes, so the alignment
        // is set to 1 whatever value was in force before.
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Immutable rows get their storage first and their texels in a second call. The others go
        // through glTexImage2D, which allocates and fills at once and also accepts the unsized
        // formats of OpenGL ES 2.0.
        if (row.flags & kGLESFormatImmutable)
        {
            gl.glTexStorage2D(GL_TEXTURE_2D, 1, row.internalFormat, 4, 4);
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, row.externalFormat, row.type, texels.data());
        }
        else
            gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(row.internalFormat), 4, 4, 0, row.externalFormat, row.type, texels.data());
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        // Reading from an incomplete framebuffer is a GL error, so the test stops here and names
        // the format.
        ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << GraphicsFormatName(format).c_str();
        // The driver's preferred read layout depends on the bound framebuffer's colour attachment,
        // so it is asked again for each format, after the texture is attached.
        GLint readFormat = 0, readType = 0;
        gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &readFormat);
        gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &readType);
        std::vector<uint8_t> readBack;
        // Has to run before glReadPixels, because it also gives readBack the size that the
        // driver's layout needs.
        const std::vector<uint8_t> expected = ExpectedReadBack(row, texels, static_cast<uint32_t>(readFormat), static_cast<uint32_t>(readType),
                                                               texelBytes, readBack);
        ASSERT_FALSE(expected.empty()) << GraphicsFormatName(format).c_str() << " (" << format << ") reads back as " << std::hex
                                       << readFormat << "/" << readType << ", not " << row.externalFormat << "/" << row.type;
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, 4, 4, static_cast<GLenum>(readFormat), static_cast<GLenum>(readType), readBack.data());
        // The sizes differ only when the texels were widened. GL fills missing colour channels
        // with 0 but alpha with one, so everything past the uploaded bytes is cleared: for a
        // one-byte red texel read as four bytes, bytes 1 to 3.
        if (readBack.size() != texels.size())
            for (size_t texel = 0; texel < 16; ++texel)
                std::memset(readBack.data() + texel * (readBack.size() / 16) + texelBytes, 0, readBack.size() / 16 - texelBytes);
        EXPECT_EQ(readBack, expected) << GraphicsFormatName(format).c_str() << " (" << format << ")";
        ++checked;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, DefaultFramebuffer());
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteTextures(1, &texture);
        // Asked once per format, so that an error is reported against the format that raised it.
        EXPECT_EQ(gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << GraphicsFormatName(format).c_str();
    }
    // Without this, a filter that skipped every format would let the test pass with nothing
    // compared.
    EXPECT_GE(checked, 10);
    // The loop changed bindings and pixel store state through the raw entry points, not through
    // ApiGLES methods, so the api is reset before the test ends.
    api.Reset(DefaultFramebuffer());
}
} // namespace
