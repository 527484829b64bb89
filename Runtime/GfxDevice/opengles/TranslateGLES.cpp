/*
 * Fills lookup tables once for a context level and its capabilities, then answers format, target,
 * comparison and label questions from them. Init has to run before the member lookups, since until
 * then they return zeros or, for sampler types, no match. The format table is built in layers,
 * general rows first and context-specific ones written over them, so the order of the steps
 * decides the result. Lookups by index check it and answer a neutral value when it is out of
 * range.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Extension values the core headers do not name.
constexpr uint32_t kGLSR8 = 0x8FBD, kGLSRG8 = 0x8FBE, kGLSRGBAlpha = 0x8C42, kGLLuminance = 0x1909, kGLHalfFloatOES = 0x8D61,
                   kGLDepth16NonLinear = 0x8E2C, kGLR16 = 0x822A, kGLRG16 = 0x822C, kGLRGB16 = 0x8054, kGLRGBA16 = 0x805B,
                   kGLR16SNorm = 0x8F98, kGLRG16SNorm = 0x8F99, kGLRGB16SNorm = 0x8F9A, kGLRGBA16SNorm = 0x8F9B, kGLBGRA = 0x80E1,
                   kGLStencilIndex = 0x1901, kGLETC1 = 0x8D64;

struct FamilyFormats
{
    uint32_t internal[4];
    uint32_t type;
    bool integer;
};

// Formats 5-52 in families of R, RG, RGB, RGBA, from 8-bit UNorm on.
const FamilyFormats kFamilies[12] = {
    {{GL_R8, GL_RG8, GL_RGB8, GL_RGBA8}, GL_UNSIGNED_BYTE, false},
    {{GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, GL_BYTE, false},
    {{GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, GL_UNSIGNED_BYTE, true},
    {{GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, GL_BYTE, true},
    {{kGLR16, kGLRG16, kGLRGB16, kGLRGBA16}, GL_UNSIGNED_SHORT, false},
    {{kGLR16SNorm, kGLRG16SNorm, kGLRGB16SNorm, kGLRGBA16SNorm}, GL_SHORT, false},
    {{GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, GL_UNSIGNED_SHORT, true},
    {{GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, GL_SHORT, true},
    {{GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, GL_UNSIGNED_INT, true},
    {{GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, GL_INT, true},
    {{GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, GL_HALF_FLOAT, false},
    {{GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, GL_FLOAT, false},
};
// Indexed by channel count less one. Integer textures need the _INTEGER external formats, as GL
// refuses an upload that mixes the two kinds.
const uint32_t kExternal[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
const uint32_t kExternalInteger[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};

struct CompressedRow
{
    uint32_t format;
    uint32_t internal;
};

// Formats 141 to 144 have no row and so keep the zero entry. The HDR rows reuse the internal
// formats of the UNorm blocks: 145 and 130 both give 0x93B0.
const CompressedRow kCompressed[] = {
    // S3TC: sRGB and UNorm of DXT1, DXT3, DXT5.
    {96, 0x8C4D}, {97, 0x83F1}, {98, 0x8C4E}, {99, 0x83F2}, {100, 0x8C4F}, {101, 0x83F3},
    // RGTC and BPTC.
    {102, 0x8DBB}, {103, 0x8DBC}, {104, 0x8DBD}, {105, 0x8DBE}, {106, 0x8E8F}, {107, 0x8E8E}, {108, 0x8E8D}, {109, 0x8E8C},
    // PVRTC: RGB 2 and 4 bits, then RGBA, each sRGB then UNorm.
    {110, 0x8A54}, {111, 0x8C01}, {112, 0x8A55}, {113, 0x8C00}, {114, 0x8A56}, {115, 0x8C03}, {116, 0x8A57}, {117, 0x8C02},
    // ETC1, ETC2 and EAC.
    {118, kGLETC1}, {119, 0x9275}, {120, 0x9274}, {121, 0x9277}, {122, 0x9276}, {123, 0x9279}, {124, 0x9278},
    {125, 0x9270}, {126, 0x9271}, {127, 0x9272}, {128, 0x9273},
    // ASTC 4x4, 5x5, 6x6, 8x8, 10x10 and 12x12: sRGB then UNorm, then the HDR blocks.
    {129, 0x93D0}, {130, 0x93B0}, {131, 0x93D2}, {132, 0x93B2}, {133, 0x93D4}, {134, 0x93B4}, {135, 0x93D7}, {136, 0x93B7},
    {137, 0x93DB}, {138, 0x93BB}, {139, 0x93DD}, {140, 0x93BD}, {145, 0x93B0}, {146, 0x93B2}, {147, 0x93B4}, {148, 0x93B7},
    {149, 0x93BB}, {150, 0x93BD},
};

const GLESFormatTranslation kNoFormatTranslation{};
} // namespace

void TranslateGLES::Init(const GraphicsCapsGLES& caps, int32_t level, GLESVertexFormatTranslation* vertexFormats)
{
    BuildFormatTable(caps, level);
    BuildSamplerTypeMap();
    if (vertexFormats)
    {
        // float, half, four normalised and six integer formats.
        static const uint32_t kTypes[kGLESVertexFormatCount] = {GL_FLOAT,         GL_HALF_FLOAT, GL_UNSIGNED_BYTE, GL_BYTE,
                                                                GL_UNSIGNED_SHORT, GL_SHORT,      GL_UNSIGNED_BYTE, GL_BYTE,
                                                                GL_UNSIGNED_SHORT, GL_SHORT,      GL_UNSIGNED_INT,  GL_INT};
        // Indices 2 to 5 are normalized and 6 to 11 integer: above ES 2.0, index 4 reads an
        // unsigned short of 65535 as 1.0, index 8 as the integer 65535.
        for (int32_t i = 0; i < kGLESVertexFormatCount; ++i)
        {
            vertexFormats[i].type = kTypes[i];
            vertexFormats[i].normalized = i >= 2 && i <= 5;
            // OpenGL ES 2.0 has no integer attributes: they are read as floats.
            vertexFormats[i].integer = i >= 6 && level != kGLESLevelES20;
        }
        // The OES half-float extension gives the type another value, 0x8D61, than the
        // GL_HALF_FLOAT of OpenGL ES 3.0.
        if (level == kGLESLevelES20)
            vertexFormats[1].type = kGLHalfFloatOES;
    }

    // KHR_debug and the EXT label extension number object types differently, so kinds 0 to 5
    // follow whichever is in use; kinds 6 to 10 have the same value in both.
    const bool khrDebug = level == kGLESLevelES32 || level >= kGLESLevelGL43 || HasExtension(kGL_KHR_debug);
    const uint32_t khr[5] = {0x82E0, 0x82E1, 0x82E2, 0x8074, 0x82E3};
    const uint32_t ext[5] = {0x9151, 0x8B48, 0x8B40, 0x9154, 0x9153};
    for (int32_t i = 0; i < 5; ++i)
        m_LabelTypes[i] = khrDebug ? khr[i] : ext[i];
    m_LabelTypes[5] = khrDebug ? 0x82E4 : 0x8A4F;
    const uint32_t shared[5] = {0x8E22, 0x82E6, 0x1702, 0x8D41, 0x8D40};
    for (int32_t i = 0; i < 5; ++i)
        m_LabelTypes[6 + i] = shared[i];

    // Without separate targets both entries are GL_FRAMEBUFFER, so binding for reading also
    // replaces the draw binding.
    const bool separate = caps.hasReadDrawFramebuffer || level >= kGLESLevelES30;
    m_FramebufferTargets[0] = separate ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = separate ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

void TranslateGLES::BuildFormatTable(const GraphicsCapsGLES& caps, int32_t level)
{
    // Cleared first, so that a format with no row below reads as zeros, also after a second Init.
    for (GLESFormatTranslation& entry : m_Formats)
        entry = GLESFormatTranslation();
    const bool es2 = level == kGLESLevelES20;
    // Sized formats take immutable storage where the context has it.
    const uint32_t sized = es2 ? 0 : kGLESFormatImmutable;
    // Writes a whole entry, flags included, and replaces an earlier one. The format must stay
    // below kFormatCount, 151; the highest one set here is 150.
    auto set = [&](uint32_t format, uint32_t internal, uint32_t external, uint32_t type, uint32_t flags) {
        m_Formats[format] = GLESFormatTranslation{internal, external, type, flags};
    };

    // 8-bit sRGB.
    set(1, kGLSR8, GL_RED, GL_UNSIGNED_BYTE, sized);
    set(2, kGLSRG8, GL_RG, GL_UNSIGNED_BYTE, sized);
    set(3, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, sized);
    set(4, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, sized);
    if (es2)
    {
        // Without sRGB support both formats fall back to plain RGB and RGBA, whose texels are
        // sampled with no sRGB decoding.
        const bool srgb = GetGraphicsCaps().hasSRGBReadWrite;
        set(3, srgb ? GL_SRGB8 : GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0);
        set(4, srgb ? kGLSRGBAlpha : GL_RGBA, srgb ? kGLSRGBAlpha : GL_RGBA, GL_UNSIGNED_BYTE, 0);
    }

    for (uint32_t family = 0; family < 12; ++family)
        for (uint32_t n = 0; n < 4; ++n)
        {
            // Four formats per family from 5 on: family 10 (16-bit float) with n = 3 is 5 + 40 + 3
            // = 48, RGBA16F.
            const FamilyFormats& row = kFamilies[family];
            set(5 + family * 4 + n, row.internal[n], row.integer ? kExternalInteger[n] : kExternal[n], row.type, sized);
        }
    // These replace family rows just written, so they must follow the loop. OpenGL ES 2.0 wants
    // the internal format equal to the external one, without a size.
    if (es2)
    {
        set(7, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 0);
        set(8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 0);
        for (uint32_t n = 0; n < 4; ++n)
            set(45 + n, kExternal[n], kExternal[n], kGLHalfFloatOES, 0);
    }
    // Single 8-bit channels, red and alpha (53 is red read as alpha, 54 alpha).
    const uint32_t red = caps.hasTextureRG ? GL_R8 : kGLLuminance;
    // A luminance texture returns its channel in red, green and blue, so a shader reading red gets
    // the same value. Being unsized, it goes without the immutable flag.
    const uint32_t redExternal = caps.hasTextureRG ? GL_RED : kGLLuminance;
    set(5, red, redExternal, GL_UNSIGNED_BYTE, caps.hasTextureRG ? sized : 0);
    set(53, red, redExternal, GL_UNSIGNED_BYTE, caps.hasTextureRG ? sized : 0);
    set(54, caps.hasTextureRG ? GL_R8 : GL_ALPHA, caps.hasTextureRG ? GL_RED : GL_ALPHA, GL_UNSIGNED_BYTE, caps.hasTextureRG ? sized : 0);
    set(55, kGLR16, GL_RED, GL_UNSIGNED_SHORT, sized);
    set(59, kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 0);

    // Packed formats.
    set(66, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, sized);
    set(68, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, sized);
    set(70, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, sized);
    set(73, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, sized);
    set(74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, sized);
    set(75, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, sized);
    set(76, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, sized);

    // Depth and stencil by what the context has.
    const uint32_t depth16 = caps.hasDepthNonLinear ? kGLDepth16NonLinear : GL_DEPTH_COMPONENT16;
    set(90, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, sized);
    if (caps.hasDepth24)
        set(91, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, sized);
    else
        set(91, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, sized);
    // The fallback copies 91, which therefore has to be filled first. With neither capability 90,
    // 91 and 92 all end as 16-bit depth, and 92 has no stencil.
    if (caps.hasPackedDepthStencil)
        set(92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, sized);
    else
        m_Formats[92] = m_Formats[91];
    set(93, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, sized);
    set(94, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, sized);
    set(95, GL_STENCIL_INDEX8, kGLStencilIndex, GL_UNSIGNED_BYTE, sized);

    for (const CompressedRow& row : kCompressed)
        set(row.format, row.internal, 0, 0, sized);
    // Has to follow the loop, which has just put the ETC2 value 0x9274 at 120.
    if (es2)
        set(120, kGLETC1, 0, 0, 0);
}

void TranslateGLES::BuildSamplerTypeMap()
{
    // Rows of one dimension each; 0 ends a row.
    static const uint32_t kRows[][8] = {
        {2, 0x8B5E, 0x8B62, 0x9108, 0x8DCA, 0x9109, 0x8DD2, 0x910A},
        {3, 0x8B5F, 0x8DCB, 0x8DD3, 0},
        {4, 0x8B60, 0x8DC5, 0x8DCC, 0x8DD4, 0},
        {5, 0x8DC1, 0},
        {6, 0x900C, 0},
        {7, 0x8DC2, 0x8DD0, 0x8DD8, 0},
    };
    // Reset so that a second Init fills the list again and does not append.
    m_SamplerTypeCount = 0;
    // Flattens the rows into type and dimension pairs, 19 in all. The first row has seven types
    // and no closing 0, so the bound of 8 ends it.
    for (const auto& row : kRows)
        for (int32_t i = 1; i < 8 && row[i] != 0 && m_SamplerTypeCount < kSamplerTypeCount; ++i)
            m_SamplerTypes[m_SamplerTypeCount++] = SamplerType{row[i], static_cast<int32_t>(row[0])};
}

const GLESFormatTranslation& TranslateGLES::GetFormat(uint32_t format) const
{
    return format < static_cast<uint32_t>(kFormatCount) ? m_Formats[format] : kNoFormatTranslation;
}

uint32_t TranslateGLES::GetTextureTarget(int32_t dimension, int32_t face)
{
    static const uint32_t kTargets[8] = {0, 0, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY,
                                         GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER};
    if (dimension < 0 || dimension > 7)
        return 0;
    // Face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2; the default of -1 falls through to the
    // whole cube map's target.
    if (dimension == 4 && face >= 0 && face < 6)
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<uint32_t>(face);
    return kTargets[dimension];
}

int32_t TranslateGLES::GetTextureDimensionFromGLTarget(uint32_t value) const
{
    if (value == GL_TEXTURE_2D_MULTISAMPLE)
        return 2;
    if (value == GL_TEXTURE_2D_MULTISAMPLE_ARRAY)
        return 5;
    // Starts at 2 because dimensions 0 and 1 map to target 0, which would make a value of 0 match.
    for (int32_t dimension = 2; dimension <= 7; ++dimension)
        if (GetTextureTarget(dimension) == value)
            return dimension;
    for (int32_t i = 0; i < m_SamplerTypeCount; ++i)
        if (m_SamplerTypes[i].type == value)
            return m_SamplerTypes[i].dimension;
    return -1;
}

uint32_t TranslateGLES::GetCompareFunction(int32_t compare)
{
    // The GL comparison values are consecutive from GL_NEVER: 4 gives GL_NEVER + 3, GL_LEQUAL.
    // Disabled and out-of-range values become GL_ALWAYS, which passes everything.
    return compare >= 1 && compare <= 8 ? GL_NEVER + static_cast<uint32_t>(compare - 1) : GL_ALWAYS;
}

uint32_t TranslateGLES::GetObjectLabelType(int32_t kind) const
{
    return kind >= 0 && kind < kLabelKinds ? m_LabelTypes[kind] : 0;
}
