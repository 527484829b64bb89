/*
 * Works out what each graphics format can be used for on the current context, and which formats
 * serve as the LDR and HDR defaults. FillFormatUsagesGLES clears the masks, lets AddFamilies set
 * sampling, rendering and blending family by family, then derives the pixel access bits from those
 * results. The HDR default is picked last, since it reads the finished render bits. The switches
 * in the GL ES record and hasSRGBReadWrite in the engine-wide one are inputs, so they must be
 * decided before the fill.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLESFormats.h"
#include <initializer_list>
#include <string_view>
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr unsigned kSampled = kGLESUsageSample | kGLESUsageLinear;
constexpr unsigned kRendered = kGLESUsageRender | kGLESUsageBlend;

// Only adds bits, so the rules for one format can be split and come in any order. The format
// numbers index the table unchecked and must stay below kGraphicsCapsFormatCount.
void Add(GraphicsCaps& caps, std::initializer_list<uint32_t> formats, unsigned usage)
{
    for (uint32_t format : formats)
        caps.formatUsages[format] |= usage;
}

// Both ends are included: 9 to 12 touches four formats.
void AddRange(GraphicsCaps& caps, uint32_t first, uint32_t last, unsigned usage)
{
    for (uint32_t format = first; format <= last; ++format)
        caps.formatUsages[format] |= usage;
}

bool IsOneOf(uint32_t format, std::initializer_list<uint32_t> formats)
{
    for (uint32_t listed : formats)
        if (listed == format)
            return true;
    return false;
}

// What each family of formats can do at the level and with the extensions.
void AddFamilies(const GraphicsCapsGLES& g, GraphicsCaps& caps)
{
    // A clamped context must not gain features beyond its level, so E and W then answer false
    // whatever the driver lists.
    const bool ext = !g.forceClamped;
    auto E = [ext](GLESExtension e) { return ext && HasExtension(e); };
    auto W = [ext](WebGLExtension e) { return ext && HasWebGLExtension(e); };
    const bool es2 = g.isES2;
    const bool desktop = IsGLESLevelDesktop(g.level);
    // Anything but ES 2 counts, desktop GL included, which is why a rule for ES alone also has to
    // test desktop.
    const bool es3 = !es2;
    const bool srgb = caps.hasSRGBReadWrite;

    // 8-bit normalised colour.
    Add(caps, {7, 8, 53, 54}, kSampled);
    Add(caps, {7, 8}, kRendered);
    if (g.hasTextureRG)
        Add(caps, {5, 6}, kSampled | kRendered);
    if (srgb)
    {
        Add(caps, {3, 4}, kSampled);
        Add(caps, {4}, kRendered);
    }
    if (E(kGL_EXT_texture_sRGB_R8) || desktop)
        Add(caps, {1}, kSampled);
    if (E(kGL_EXT_texture_sRGB_RG8) || desktop)
        Add(caps, {2}, kSampled);
    Add(caps, {87, 88}, kSampled | kRendered);
    if (E(kGL_EXT_texture_format_BGRA8888) || E(kGL_APPLE_texture_format_BGRA8888) || E(kGL_IMG_texture_format_BGRA8888) ||
        desktop)
        Add(caps, {59}, kSampled);
    if (es3)
    {
        AddRange(caps, 9, 12, kSampled);
        if (E(kGL_EXT_render_snorm) || desktop)
            Add(caps, {9, 10, 12}, kRendered);
        // Integer formats filter with nearest only.
        AddRange(caps, 13, 20, kGLESUsageSample);
        AddRange(caps, 29, 44, kGLESUsageSample);
        // Render without blend, because GL does not blend integer colour buffers. Formats missing
        // from the list, such as 15 and 19, can be sampled but not drawn to.
        Add(caps, {13, 14, 16, 17, 18, 20, 29, 30, 32, 33, 34, 36, 37, 38, 40, 41, 42, 44, 76}, kGLESUsageRender);
        Add(caps, {76}, kGLESUsageSample);
        Add(caps, {73, 74, 75}, kSampled);
        Add(caps, {75}, kRendered);
    }
    // 16-bit normalised.
    if (desktop || E(kGL_EXT_texture_norm16))
    {
        AddRange(caps, 21, 28, kSampled);
        Add(caps, {21, 22, 24}, kRendered);
    }
    // Packed 16-bit colour.
    Add(caps, {66, 68, 69, 70}, kSampled | kRendered);

    // Half and float.
    const bool half = es3 || HasExtension(kGL_OES_texture_half_float);
    const bool full = es3 || HasExtension(kGL_OES_texture_float);
    const bool halfLinear = es3 || HasExtension(kGL_OES_texture_half_float_linear);
    const bool fullLinear = desktop || HasExtension(kGL_OES_texture_float_linear);
    if (half)
        AddRange(caps, 45, 48, kGLESUsageSample | (halfLinear ? kGLESUsageLinear : 0u));
    if (full)
    {
        AddRange(caps, 49, 52, kGLESUsageSample | (fullLinear ? kGLESUsageLinear : 0u));
        Add(caps, {89}, kGLESUsageSample | (fullLinear ? kGLESUsageLinear : 0u));
    }
    const bool colorBufferFloat = E(kGL_EXT_color_buffer_float) || W(kWEBGL_color_buffer_float) || desktop;
    if (half && (colorBufferFloat || E(kGL_EXT_color_buffer_half_float) || E(kGL_APPLE_color_buffer_packed_float)))
        Add(caps, {45, 46, 48}, kRendered);
    const bool adreno3 = std::string_view(g.renderer).find("Adreno (TM) 3") != std::string_view::npos;
    // A renderer such as "Adreno (TM) 330" matches the search, so on ES 2 it gets no full-float
    // rendering even with the extension, while an ES 3 context on it still can.
    if (full && colorBufferFloat && !(es2 && adreno3))
    {
        Add(caps, {49, 50, 52, 89}, kGLESUsageRender);
        if (E(kGL_EXT_float_blend) || desktop)
            Add(caps, {49, 50, 52, 89}, kGLESUsageBlend);
        Add(caps, {74}, kRendered);
    }

    // Depth and stencil.
    Add(caps, {90}, kGLESUsageRender);
    if (g.hasDepth24)
        Add(caps, {91}, kGLESUsageRender);
    if (g.hasPackedDepthStencil)
        Add(caps, {92}, kGLESUsageRender);
    if (es3)
        Add(caps, {93, 94, 95}, kGLESUsageRender);
    // Depth formats are sampled without the linear bit, and 95 can be rendered to but is not
    // sampled.
    if (g.hasDepthTexture)
    {
        Add(caps, {90}, kGLESUsageSample);
        if (g.hasDepth24)
            Add(caps, {91}, kGLESUsageSample);
        if (g.hasPackedDepthStencil)
            Add(caps, {92}, kGLESUsageSample);
        if (es3)
            Add(caps, {93, 94}, kGLESUsageSample);
    }

    // Compressed families.
    const bool s3tc = E(kGL_EXT_texture_compression_s3tc) || W(kWEBGL_compressed_texture_s3tc) ||
                      W(kWEBKIT_WEBGL_compressed_texture_s3tc);
    if (s3tc)
        Add(caps, {97, 99, 101}, kSampled);
    if (s3tc && (E(kGL_EXT_sRGB) || E(kGL_NV_sRGB_formats) || g.isIntel || W(kWEBGL_compressed_texture_s3tc_srgb)))
        Add(caps, {96, 98, 100}, kSampled);
    if (E(kGL_ARB_texture_compression_rgtc) || E(kGL_EXT_texture_compression_rgtc) || desktop)
        AddRange(caps, 102, 105, kSampled);
    if (g.level >= kGLESLevelGL42 || E(kGL_ARB_texture_compression_bptc))
        AddRange(caps, 106, 109, kSampled);
    if (E(kGL_IMG_texture_compression_pvrtc) || W(kWEBGL_compressed_texture_pvrtc))
    {
        Add(caps, {111, 113, 115, 117}, kSampled);
        if (E(kGL_EXT_pvrtc_sRGB))
            Add(caps, {110, 112, 114, 116}, kSampled);
    }
    if (es3 || E(kGL_OES_compressed_ETC1_RGB8_texture) || W(kWEBGL_compressed_texture_etc1))
        Add(caps, {118}, kSampled);
    // ETC2 is core in ES 3.0 and in GL 4.3, so level 10 (GL 4.2) fails both level tests and needs
    // the WebGL extension.
    const bool etc2 = (es3 && !desktop) || g.level >= kGLESLevelGL43 || W(kWEBGL_compressed_texture_es3);
    if (etc2)
        AddRange(caps, 119, 128, kSampled);
    const bool aep = g.level == kGLESLevelES31AEP || g.level == kGLESLevelES32;
    if (aep || E(kGL_KHR_texture_compression_astc_ldr) || W(kWEBGL_compressed_texture_astc_ldr))
        AddRange(caps, 129, 140, kSampled);
    if (E(kGL_KHR_texture_compression_astc_hdr))
        AddRange(caps, 145, 150, kSampled);

    // Must follow the family rules above, since it looks at the sample bits they set. Format 0 is
    // skipped and keeps an empty mask.
    for (uint32_t format = 1; format < kGraphicsCapsFormatCount; ++format)
    {
        if (g.hasSparseTexture && (caps.formatUsages[format] & kGLESUsageSample))
            caps.formatUsages[format] |= kGLESUsageSparse;
        if (g.hasCompute && desktop && (caps.formatUsages[format] & kGLESUsageSample) && !IsCompressedFormat(format))
            caps.formatUsages[format] |= kGLESUsageLoadStore;
    }
}
} // namespace

// For format 8, without sparse textures or load/store, AddFamilies leaves 0x33 (sample, linear,
// render, blend); the second loop then adds 0xC0, 0x200 and 0x100, which gives 0x3F3.
void FillFormatUsagesGLES(const GraphicsCapsGLES& gles, GraphicsCaps& caps)
{
    // The rules only set bits, so answers from an earlier fill would otherwise survive.
    for (uint32_t& usage : caps.formatUsages)
        usage = 0;
    AddFamilies(gles, caps);
    for (uint32_t format = 1; format < kGraphicsCapsFormatCount; ++format)
    {
        uint32_t& usage = caps.formatUsages[format];
        const bool sample = (usage & kGLESUsageSample) != 0;
        // A listed format gets both reading and writing of pixels, a compressed one reading only,
        // and a format that is neither gets no bit here.
        if (sample && IsOneOf(format, {1, 2, 3, 4, 5, 6, 7, 8, 21, 54, 87, 88, 66, 69, 45, 46, 48, 49, 50, 52, 89, 73}))
            usage |= kGLESUsageGetPixels | kGLESUsageSetPixels;
        else if (sample && IsCompressedFormat(format))
            usage |= kGLESUsageGetPixels;
        if ((usage & kGLESUsageRender) &&
            (IsOneOf(format, {2, 3, 4, 6, 7, 8, 87, 88, 45, 21, 48, 52, 89}) || (format == 69 && gles.isES)))
            usage |= kGLESUsageReadPixels;
        if (sample && IsOneOf(format, {1, 3, 4, 5, 7, 8, 54, 56, 57, 58, 59, 87, 88}))
            usage |= kGLESUsageSetPixels32;
    }
    const uint32_t ldr = 8;
    // Must be stored before the HDR choice, which falls back on this entry when neither float
    // format renders.
    caps.defaultFormats[kDefaultFormatLDR] = ldr;
    caps.defaultFormats[kDefaultFormatHDR] = SelectDefaultHDRFormatGLES(caps);
}

uint32_t SelectDefaultHDRFormatGLES(const GraphicsCaps& caps)
{
    // Only the render bit is asked for, so 52 can be chosen on a context that renders to it but
    // cannot blend on it.
    if (caps.formatUsages[48] & kGLESUsageRender)
        return 48u;
    if (caps.formatUsages[52] & kGLESUsageRender)
        return 52u;
    return caps.defaultFormats[kDefaultFormatLDR];
}
