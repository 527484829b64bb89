/*
 * Checks the graphics capability record: its defaults, its name strings, the GPU requirement
 * messages, format support with fallbacks, deferred rendering support and the pixel access
 * predicates. Most tests run a table of cases, filling a new record for each row so that nothing
 * carries over. Format tests set usage bits and fallback links by hand, then ask the record which
 * format it would settle on. The render path test also shares a global list with a registered
 * callback, which has to be cleared before use and unregistered afterwards.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCapsChangedCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// For OpenGL ES the required version comes from the level: 1 needs 2.0, 2 needs 3.0, 3 and 4 need
// 3.1, and 5 needs 3.2. A 3.0 driver therefore passes level 2 and fails level 3. Version 0.0 at
// level 2 gets a different message from version 2.0, one without version numbers.
TEST(GraphicsCaps, TheGPUCheckNamesWhatTheDeviceLacks)
{
    struct Case
    {
        int32_t renderer;
        bool sRGB;
        int32_t major;
        int32_t minor;
        int32_t level;
        // 1 asks for linear rendering; the rows with 0 pass or fail on the version alone.
        int32_t colorSpace;
        const char* text;
    };
    const Case cases[] = {
        // Linear rendering needs sRGB on every device but the null one.
        {kGfxRendererOpenGLES3x, false, 3, 2, 0, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, false, 0, 0, 0, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererNull, false, 0, 0, 5, 1, ""},
        {kGfxRendererOpenGLES3x, true, 3, 2, 0, 1, ""},
        {kGfxRendererOpenGLES3x, false, 3, 2, 0, 0, ""},
        // The required level against the driver's version.
        {kGfxRendererOpenGLES20, false, 1, 1, 1, 0, "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.1"},
        {kGfxRendererOpenGLES20, false, 2, 0, 1, 0, ""},
        {kGfxRendererOpenGLES20, false, 0, 0, 2, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES20, false, 2, 0, 2, 0, "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
        {kGfxRendererOpenGLES3x, false, 3, 0, 2, 0, ""},
        {kGfxRendererOpenGLES3x, false, 3, 0, 3, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, false, 3, 0, 4, 0, "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, false, 3, 1, 4, 0, ""},
        {kGfxRendererOpenGLES3x, false, 3, 1, 5, 0, "OpenGL ES 3.2 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLES3x, false, 3, 2, 5, 0, ""},
        // Other levels, and devices that are not OpenGL ES, need nothing.
        {kGfxRendererOpenGLES20, false, 0, 0, 0, 0, ""},
        {kGfxRendererOpenGLES20, false, 0, 0, 6, 0, ""},
        {kGfxRendererMetal, true, 0, 0, 5, 1, ""},
        {kGfxRendererNull, false, 0, 0, 5, 0, ""},
        // Desktop OpenGL needs 3.2 whatever the level.
        {kGfxRendererOpenGLCore, false, 3, 1, 0, 0, "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, false, 3, 2, 0, 0, ""},
        {kGfxRendererOpenGLCore, false, 4, 5, 5, 0, ""},
    };
    for (const Case& c : cases)
    {
        // The trace adds renderer, level and version to a failure message, since the compared
        // texts alone do not tell which row failed.
        SCOPED_TRACE(std::to_string(c.renderer) + " level " + std::to_string(c.level) + " version " + std::to_string(c.major) + "." +
                     std::to_string(c.minor));
        GraphicsCaps caps;
        // This name is what appears in brackets in the expected messages.
        SetGraphicsCapsRendererString(caps, "Test GPU");
        caps.renderer = c.renderer;
        caps.hasSRGBReadWrite = c.sRGB;
        caps.glesMajorVersion = c.major;
        caps.glesMinorVersion = c.minor;
        EXPECT_EQ(std::string(CheckGPUSupport(caps, c.level, c.colorSpace).c_str()), c.text);
    }
}

// The stored name keeps one character less than the array size, which leaves room for the
// terminating zero.
TEST(GraphicsCaps, ALongGPUNameIsCutToTheRecord)
{
    GraphicsCaps caps;
    const std::string name(300, 'g');
    SetGraphicsCapsRendererString(caps, name.c_str());
    EXPECT_EQ(std::string(caps.rendererString), name.substr(0, kGraphicsCapsNameSize - 1));
    // A null name is accepted, and the long name stored just before must not survive it.
    SetGraphicsCapsRendererString(caps, nullptr);
    EXPECT_STREQ(caps.rendererString, "");
}

TEST(GraphicsCaps, ANewRecordHoldsTheDeviceDefaults)
{
    const GraphicsCaps caps;
    struct Case
    {
        const char* field;
        // Flags, enums and integers are all widened to double so that one table can hold them.
        // These small whole numbers convert exactly, so comparing with EXPECT_EQ is sound.
        double value;
        double expected;
    };
    const Case cases[] = {
        {"shaderCaps", double(caps.shaderCaps), 1},
        {"activeTier", double(caps.activeTier), 2},
        {"shaderLevel", double(caps.shaderLevel), 16},
        {"maxAnisoLevel", double(caps.maxAnisoLevel), 1},
        {"maxTexUnits", double(caps.maxTexUnits), 8},
        {"maxConstantBufferSize", double(caps.maxConstantBufferSize), 0},
        {"maxTextureSize", double(caps.maxTextureSize), 256},
        {"maxCubeMapSize", double(caps.maxCubeMapSize), 64},
        {"maxRenderTextureSize", double(caps.maxRenderTextureSize), 128},
        {"maxTextureArraySlices", double(caps.maxTextureArraySlices), 1},
        {"maxMRTs", double(caps.maxMRTs), 1},
        {"maxRandomWriteTargets", double(caps.maxRandomWriteTargets), 0},
        {"hasAnisoFilter", double(caps.hasAnisoFilter), 1},
        {"hasMipLevelBias", double(caps.hasMipLevelBias), 1},
        {"hasMipMaxLevel", double(caps.hasMipMaxLevel), 0},
        {"hasBlendMinMax", double(caps.hasBlendMinMax), 1},
        {"has32BitIndexBuffer", double(caps.has32BitIndexBuffer), 1},
        {"hasBlendLogicOps", double(caps.hasBlendLogicOps), 0},
        {"hasDynamicResolution", double(caps.hasDynamicResolution), 0},
        {"hasConstantBuffers", double(caps.hasConstantBuffers), 0},
        {"minConstantBufferOffsetAlignment", double(caps.minConstantBufferOffsetAlignment), 0},
        {"npotSupport", double(caps.npotSupport), 1},
        {"hasMirrorOnce", double(caps.hasMirrorOnce), 1},
        {"hasNativeShadowMap", double(caps.hasNativeShadowMap), 1},
        {"hasDepthTexture", double(caps.hasDepthTexture), 0},
        {"copyTextureSupport", double(caps.copyTextureSupport), 0},
        {"hasDeferredLighting", double(caps.hasDeferredLighting), 0},
        {"hasDeferredShading", double(caps.hasDeferredShading), 0},
        {"singlePassStereo", double(caps.singlePassStereo), 0},
        {"depth-stencil default", double(caps.defaultFormats[kDefaultFormatDepthStencil]), 0},
        {"colorPrecision", double(caps.colorPrecision), 1},
        {"format 8 usages", double(caps.formatUsages[8]), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.field;
    EXPECT_STREQ(caps.vendorString, "");
}

TEST(GraphicsCaps, ClearStringsEmptiesTheFiveNames)
{
    GraphicsCaps caps;
    // The arrays decay to pointers into the record itself, so the write changes caps and not a
    // copy. One character is enough, because the first byte decides whether a C string reads as
    // empty.
    for (char* text : {caps.rendererString, caps.vendorString, caps.driverVersionString, caps.apiVersionString, caps.fixedVersionString})
        text[0] = 'x';
    caps.ClearStrings();
    for (const char* text : {caps.rendererString, caps.vendorString, caps.driverVersionString, caps.apiVersionString, caps.fixedVersionString})
        EXPECT_STREQ(text, "");
}

// A usage is a bit number, not a mask, and a format's usage word has one bit for each usage.
constexpr uint32_t kSampleBit = 1u << FormatUsage::kSample;

// Two ways of asking are compared: IsFormatSupported gives yes or no and looks at fallbacks only
// in mode 1, while FindCompatibleFormat returns the format reached, or 0 if none has the usage.
TEST(GraphicsCaps, CompatibleFormatsFollowTheChainAndStopWhereItLoops)
{
    GraphicsCaps caps;
    // RGB8 UNorm (7) falls back to RGBA8 UNorm (8), whose chain ends.
    caps.formatUsages[8] = kSampleBit;
    // Without a third argument only the format's own usage bits count, and format 7 has none.
    EXPECT_FALSE(caps.IsFormatSupported(7, FormatUsage::kSample));
    EXPECT_TRUE(caps.IsFormatSupported(7, FormatUsage::kSample, 1));
    EXPECT_FALSE(caps.IsFormatSupported(7, FormatUsage::kSample, 2)) << "only mode 1 may fall back";
    EXPECT_EQ(caps.FindCompatibleFormat(7, FormatUsage::kSample), 8u);
    // A format that has the usage itself is returned at once, without following its chain.
    EXPECT_EQ(caps.FindCompatibleFormat(8, FormatUsage::kSample), 8u);
    // Format 8 was given only the sample bit, so the chain from 7 ends without a match for
    // rendering.
    EXPECT_EQ(caps.FindCompatibleFormat(7, FormatUsage::kRender), 0u);
    for (int32_t usage : {0, 4, 9, 31})
        EXPECT_FALSE(caps.IsFormatSupported(0, usage, 1)) << usage;
    // Even with all 32 usage bits set, format 0 is refused, since 0 is also the result that means
    // nothing was found.
    caps.formatUsages[0] = ~0u;
    EXPECT_FALSE(caps.IsFormatSupported(0, FormatUsage::kSample, 1)) << "format 0 is never supported";
    EXPECT_FALSE(caps.IsFormatSupported(151, FormatUsage::kSample, 1));

    // The device's own stand-ins come before the description's fallback.
    struct Case
    {
        const char* chain;
        // Each pair is a format and the format that stands in for it.
        std::vector<std::pair<uint32_t, uint32_t>> links;
        uint32_t start;
    };
    // No format here has a usage bit, so the search can end only by noticing the loop. In the
    // first row it visits 20, 21, 22 and then 21 again. The start never comes round a second time,
    // so comparing with the start alone would not stop it.
    const Case loops[] = {
        {"A -> B -> C -> B", {{20, 21}, {21, 22}, {22, 21}}, 20},
        {"A -> A", {{30, 30}}, 30},
        {"A -> B -> A", {{40, 41}, {41, 40}}, 40},
        {"A -> B -> A, B on its own", {{40, 41}, {41, 40}}, 41},
    };
    for (const Case& c : loops)
    {
        GraphicsCaps looping;
        for (const auto& [from, to] : c.links)
            looping.compatibleFormats[from] = to;
        EXPECT_EQ(looping.FindCompatibleFormat(c.start, FormatUsage::kSample), 0u) << c.chain;
        EXPECT_FALSE(looping.IsFormatSupported(c.start, FormatUsage::kSample, 1)) << c.chain;
    }
    // Three links are followed, 20 to 21 to 22 to 23, and only the last format can be sampled.
    // Formats on the way that lack the usage must not end the search.
    GraphicsCaps longChain;
    longChain.compatibleFormats[20] = 21;
    longChain.compatibleFormats[21] = 22;
    longChain.compatibleFormats[22] = 23;
    longChain.formatUsages[23] = kSampleBit;
    EXPECT_EQ(longChain.FindCompatibleFormat(20, FormatUsage::kSample), 23u);
}

// GetCompatibleFormat tries the format itself, then formats with the same description, and only
// then the fallback chain. For format 8 the matches are 59 and 88, so 59 wins when both can be
// sampled and 88 is taken when 59 cannot. Format 5 finds no match and reaches 8 through the chain.
TEST(GraphicsCaps, TheCompatibleFormatSharesTheDescriptionFirst)
{
    struct Case
    {
        const char* what;
        // The formats that get the sample bit; the others keep the new record's usages.
        std::vector<uint32_t> sampled;
        uint32_t requested;
        uint32_t expected;
    };
    const Case cases[] = {
        {"supported itself", {8, 59}, 8, 8},
        {"first format with the same description", {59, 88}, 8, 59},
        {"a later one when the first lacks the usage", {88}, 8, 88},
        {"sRGB does not match linear", {4}, 8, 0},
        {"no description match: the chain", {8}, 5, 8},
        {"compressed: only the chain", {8}, 97, 8},
        {"nothing", {}, 8, 0},
        {"format 0", {8}, 0, 0},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        for (uint32_t format : c.sampled)
            caps.formatUsages[format] = kSampleBit;
        EXPECT_EQ(caps.GetCompatibleFormat(c.requested, FormatUsage::kSample), c.expected) << c.what;
    }
}

// The callback is a plain function with no state of its own, so what it receives is kept in a
// global.
std::vector<int32_t> gCapsChangedArguments;

void RecordCapsChanged(int32_t argument)
{
    gCapsChangedArguments.push_back(argument);
}

// Memory of 450 MB is enough and 449 is not, yet 0 does not rule deferred rendering out. Three
// render targets still allow deferred lighting, but deferred shading needs four. Shader caps 0x01
// lack bit 7, which 0x81 has, and lose both paths whatever the memory.
TEST(GraphicsCaps, RenderPathSupportNeedsDeferredShadersDepthTexturesAndMemory)
{
    struct Case
    {
        uint32_t shaderCaps;
        bool depthTextures;
        uint32_t memoryMB;
        int32_t targets;
        bool lighting;
        bool shading;
    };
    const Case cases[] = {
        {0x81, true, 0, 4, true, true},
        {0x81, true, 450, 4, true, true},
        {0x81, true, 449, 4, false, false},
        {0x81, true, 4096, 3, true, false},
        {0x01, true, 4096, 8, false, false},
        {0x81, false, 4096, 8, false, false},
    };
    GetGraphicsCapsChangedCallbacks().Register(&RecordCapsChanged);
    // Cleared before the loop so that the final comparison counts only the calls made by these
    // cases.
    gCapsChangedArguments.clear();
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.hasDepthTexture = c.depthTextures;
        caps.maxMRTs = c.targets;
        // Both flags start true, so a false result can only come from the update. A new record
        // holds false, which would hide an update that did nothing.
        caps.hasDeferredLighting = caps.hasDeferredShading = true;
        caps.UpdateRenderPathSupport(c.memoryMB);
        EXPECT_EQ(caps.hasDeferredLighting, c.lighting) << c.shaderCaps << " " << c.memoryMB << " " << c.targets;
        EXPECT_EQ(caps.hasDeferredShading, c.shading) << c.shaderCaps << " " << c.memoryMB << " " << c.targets;
    }
    // Unregistered before the test ends, so that later updates in the same process do not go on
    // adding to the list.
    GetGraphicsCapsChangedCallbacks().Unregister(&RecordCapsChanged);
    // Each update must notify exactly once with argument 0, so six cases give six zeros. The round
    // brackets matter: they mean a count and a value, while braces would list two elements.
    EXPECT_EQ(gCapsChangedArguments, std::vector<int32_t>(std::size(cases), 0));
}

// The predicates are not simply nested. Format 57 passes only the SetPixels32 check, while 97 and
// 150 pass only the GetPixels one. Format 9 passes none, although its neighbour 8 passes all of
// them.
TEST(GraphicsCaps, PixelAccessPredicatesNameTheirFormats)
{
    // Only the renderer is set on these two records, so a difference between their answers comes
    // from the renderer. Format 69 is the one row where they differ: readable on OpenGL ES 3 but
    // not on Metal.
    GraphicsCaps gles;
    gles.renderer = kGfxRendererOpenGLES3x;
    GraphicsCaps metal;
    metal.renderer = kGfxRendererMetal;
    struct Case
    {
        uint32_t format;
        // The order of these flags is the column order of the table below, so adding or moving one
        // means changing every row.
        bool setPixels32, getSetPixels, getPixels, readPixelsGLES, readPixelsMetal;
    };
    const Case cases[] = {
        {0, false, false, false, false, false},
        {1, true, true, true, false, false},
        {2, false, true, true, true, true},
        {8, true, true, true, true, true},
        {21, false, true, true, true, true},
        {54, true, true, true, false, false},
        {57, true, false, false, false, false},
        {69, false, true, true, true, false},
        {73, false, true, true, false, false},
        {89, false, true, true, true, true},
        {97, false, false, true, false, false},
        {9, false, false, false, false, false},
        {150, false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSetPixels32Format(c.format), c.setPixels32) << c.format;
        EXPECT_EQ(IsGetSetPixelsFormat(c.format), c.getSetPixels) << c.format;
        EXPECT_EQ(IsGetPixelsFormat(c.format), c.getPixels) << c.format;
        EXPECT_EQ(IsReadPixelsFormat(gles, c.format), c.readPixelsGLES) << c.format;
        EXPECT_EQ(IsReadPixelsFormat(metal, c.format), c.readPixelsMetal) << c.format;
    }
}
} // namespace
