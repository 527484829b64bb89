/*
 * Filters the device's texture, sampler, program and vertex attribute changes before they reach
 * the call layer. SetTexture compares each request with what it remembers for the unit and passes
 * on the differences, while BindVertexAttributes uses the previous call's attribute mask to
 * disable what is no longer read. These records are only right while changes to the same GL state
 * come through here or are reported by UnbindTexture or ForgetUnitSampler. Reset brings the call
 * layer and the records back to a common starting point. Blend states are translated to GL values
 * up front, by table.
 */
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// GL's logic operations, which the ES headers do not name.
constexpr uint16_t kGLLogicClear = 0x1500, kGLLogicAnd = 0x1501, kGLLogicAndReverse = 0x1502, kGLLogicCopy = 0x1503,
                   kGLLogicAndInverted = 0x1504, kGLLogicNoop = 0x1505, kGLLogicXor = 0x1506, kGLLogicOr = 0x1507,
                   kGLLogicNor = 0x1508, kGLLogicEquiv = 0x1509, kGLLogicInvert = 0x150A, kGLLogicOrReverse = 0x150B,
                   kGLLogicCopyInverted = 0x150C, kGLLogicOrInverted = 0x150D, kGLLogicNand = 0x150E, kGLLogicSet = 0x150F;

// Indexed by the engine's blend factor value, so the order is part of the contract: value 1 is
// GL_ONE and value 5 is GL_SRC_ALPHA.
const uint16_t kBlendFactors[] = {GL_ZERO,      GL_ONE,       GL_DST_COLOR,           GL_SRC_COLOR,
                                  GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
const uint16_t kBlendOperations[] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX, kGLLogicClear, kGLLogicSet, kGLLogicCopy,
    kGLLogicCopyInverted, kGLLogicNoop, kGLLogicInvert, kGLLogicAnd, kGLLogicNand, kGLLogicOr, kGLLogicNor, kGLLogicXor,
    kGLLogicEquiv, kGLLogicAndReverse, kGLLogicAndInverted, kGLLogicOrReverse, kGLLogicOrInverted, GL_MULTIPLY, GL_SCREEN,
    GL_OVERLAY, GL_DARKEN, GL_LIGHTEN, GL_COLORDODGE, GL_COLORBURN, GL_HARDLIGHT, GL_SOFTLIGHT, GL_DIFFERENCE, GL_EXCLUSION,
    GL_HSL_HUE, GL_HSL_SATURATION, GL_HSL_COLOR, GL_HSL_LUMINOSITY};
static_assert(sizeof(kBlendOperations) / sizeof(kBlendOperations[0]) == 36, "one GL equation per engine blend operation");

// A value past the table reads entry 0, GL_ZERO, instead of memory beyond the array.
uint16_t BlendFactor(uint8_t value)
{
    return kBlendFactors[value < 11 ? value : 0];
}

// Out-of-range values fall back to entry 0, GL_FUNC_ADD.
uint16_t BlendOperation(uint8_t value)
{
    return kBlendOperations[value < 36 ? value : 0];
}
} // namespace

GLESBlendState TranslateBlendState(const BlendStateDesc& desc)
{
    GLESBlendState state;
    // The engine description is kept beside the GL values, so the untranslated fields, such as the
    // write masks, stay available.
    state.desc = desc;
    for (int32_t i = 0; i < kBlendStateTargetCount; ++i)
    {
        const BlendTargetDesc& target = desc.renderTarget[i];
        GLESBlendState::Target& gl = state.targets[i];
        gl.srcColor = BlendFactor(target.srcBlend);
        gl.dstColor = BlendFactor(target.dstBlend);
        gl.srcAlpha = BlendFactor(target.srcBlendAlpha);
        gl.dstAlpha = BlendFactor(target.dstBlendAlpha);
        gl.colorOp = BlendOperation(target.blendOp);
        gl.alphaOp = BlendOperation(target.blendOpAlpha);
    }
    state.alphaToCoverage = desc.alphaToMask != 0;
    return state;
}

// Fills in the default states but makes no GL call and leaves the current state pointers null;
// they point at the defaults only after a Reset. The call layer is held by reference and must
// outlive this object, whose destructor deletes samplers through it.
DeviceStateGLES::DeviceStateGLES(ApiGLES& api) : m_Api(api)
{
    // The states a reset puts in effect: opaque writes of all channels, depth
    // tested and written, back faces culled.
    BlendStateDesc blend;
    // Source factor one and destination factor zero with add make the result the source colour
    // alone, which is the same as no blending.
    for (BlendTargetDesc& target : blend.renderTarget)
        target = BlendTargetDesc{kColorWriteAll, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd};
    m_DefaultBlend = TranslateBlendState(blend);
    m_DefaultDepth.depthWrite = 1;
    m_DefaultDepth.depthFunc = kFuncLessEqual;
    m_DefaultRaster.cullMode = kCullBack;
    m_DefaultRaster.depthClip = 1;
}

DeviceStateGLES::~DeviceStateGLES()
{
    for (uint32_t& sampler : m_Samplers)
        if (sampler != 0)
            m_Api.DeleteSampler(sampler);
}

// Samplers are made on first use and kept until the destructor. Code 21, for example, unpacks to
// filter 1, wrap U 1, wrap V 1 and wrap W 0. A code past the cache gives 0, and binding sampler 0
// makes GL use the texture's own parameters.
uint32_t DeviceStateGLES::SamplerFor(uint32_t code, uint32_t target)
{
    if (code >= static_cast<uint32_t>(kGLESSamplerCacheSize))
        return 0;
    uint32_t& sampler = m_Samplers[code];
    if (sampler == 0)
        sampler = m_Api.CreateSampler(target, static_cast<int32_t>(code & 3u), static_cast<int32_t>((code >> 2) & 3u),
                                      static_cast<int32_t>((code >> 4) & 3u), static_cast<int32_t>((code >> 6) & 3u), 0, false);
    return sampler;
}

void DeviceStateGLES::SetTexture(uint32_t name, uint32_t target, int32_t unit, uint32_t samplerCode)
{
    if (unit < 0 || unit >= m_Api.capsGLES->maxTextureUnits || unit >= kGLESTextureUnits)
    {
        SubmitLogEntry(MakeLogEntry("OpenGL Error: Invalid texture unit!", kLogModeError,
                                    "Runtime/GfxDevice/opengles/DeviceStateGLES", __LINE__));
        return;
    }
    // The bind below acts on the active unit, so the switch has to come first. The starting value
    // -1 matches no unit and forces the first switch.
    if (m_ActiveUnit != unit)
    {
        m_Api.ActivateTextureUnit(unit);
        m_ActiveUnit = unit;
    }
    Unit& state = m_Units[unit];
    // Handled ahead of the early return for an unchanged texture, so that a new sampler on the
    // same texture still takes effect.
    if (state.samplerCode != samplerCode && (m_Api.capsGLES->shaderCaps & kGLESShaderCapCompute))
    {
        m_Api.BindSampler(unit, SamplerFor(samplerCode, target));
        state.samplerCode = samplerCode;
    }
    // A high-water mark: using unit 3 alone gives 4. Only Reset lowers it.
    if (unit + 1 > m_UnitsInUse)
        m_UnitsInUse = unit + 1;
    if (state.name == name)
        return;
    m_Api.BindTextureOnActiveUnit(name, target);
    state.name = name;
    state.target = target;
}

// Changes the record only, with no GL call. GL may hand a deleted texture's name out again, and
// SetTexture would then take the new texture for the one already bound and skip the bind. The
// sampler code stays, as the unit's sampler is unaffected.
void DeviceStateGLES::UnbindTexture(uint32_t name)
{
    const int32_t units = m_Api.capsGLES->maxTextureUnits < kGLESTextureUnits ? m_Api.capsGLES->maxTextureUnits : kGLESTextureUnits;
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_Units[unit].name == name)
            m_Units[unit] = Unit{kGLESNoName, 0, m_Units[unit].samplerCode};
}

void DeviceStateGLES::SetProgram(uint32_t program, bool hasTessellation, int32_t patchVertices, uint32_t clipDistanceMask)
{
    m_Api.UseProgram(program, hasTessellation);
    if (hasTessellation && (m_Api.capsGLES->shaderCaps & kGLESShaderCapTessellation))
        m_Api.SetPatchVertices(patchVertices);
    m_Api.EnableClipDistances(clipDistanceMask);
    // Set even when the same program is passed again; only Reset clears it.
    m_ProgramChanged = true;
}

void DeviceStateGLES::Reset(uint32_t defaultFramebuffer, uint32_t defaultVertexArray)
{
    m_Api.Reset(defaultFramebuffer, defaultVertexArray);
    // Texture 0 and active unit 0 record the state the call layer's reset is relied on to leave.
    // The sampler code is one that no cached sampler has, so the next SetTexture with a real code
    // binds its sampler again. The cached samplers themselves are kept.
    for (Unit& unit : m_Units)
        unit = Unit{0, GL_TEXTURE_2D, 0xFFFFFFFFu};
    m_ActiveUnit = 0;
    m_UnitsInUse = 0;
    m_BoundAttributes = 0;
    m_ProgramChanged = false;
    m_BlendState = &m_DefaultBlend;
    m_DepthState = &m_DefaultDepth;
    m_RasterState = &m_DefaultRaster;
}

void DeviceStateGLES::Invalidate(uint32_t defaultFramebuffer, uint32_t defaultVertexArray)
{
    // Reset leaves the streams alone, so they are put back to no buffer and offset -1 here.
    for (VertexStreamGLES& stream : m_Streams)
        stream = VertexStreamGLES();
    m_BlendState = nullptr;
    m_DepthState = nullptr;
    m_RasterState = nullptr;
    Reset(defaultFramebuffer, defaultVertexArray);
}

void DeviceStateGLES::BindVertexAttributes(const VertexDeclarationGLES& declaration, const VertexStreamGLES* streams,
                                           const int32_t* channelToAttribute)
{
    const int32_t maxAttributes = m_Api.capsGLES->maxVertexAttribs;
    int32_t count = declaration.GetChannelCount();
    // Channels past the limit are dropped from the end of the declaration; the rest are still
    // bound.
    if (count > maxAttributes)
    {
        ConsolePrintf("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", count, maxAttributes);
        count = maxAttributes;
    }
    uint32_t used = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const VertexChannelGLES& channel = declaration.GetChannel(i);
        // A channel the program does not read maps to -1 and is skipped below, so its attribute
        // stays out of the used mask.
        const int32_t attribute = channelToAttribute ? channelToAttribute[channel.channel] : channel.channel;
        if (attribute < 0 || attribute >= kGLESVertexAttributes)
            continue;
        // The mask keeps the index inside the 16 streams, so 17 would read stream 1. It works only
        // while the stream count is a power of two, and the caller's array must hold all 16.
        const VertexStreamGLES& stream = streams[channel.stream & (kGLESVertexStreams - 1)];
        // The two offsets add up: a stream starting at byte 64 with a channel at 12 is read from
        // byte 76.
        m_Api.EnableVertexAttrib(attribute, stream.buffer, channel.format, channel.dimension, stream.stride,
                                 static_cast<uintptr_t>(stream.offset + channel.offset));
        used |= 1u << attribute;
    }
    // Enabled by the previous call and not by this one: with 1011 bound before and 0011 used now,
    // 1000 is left and attribute 3 is disabled. Left enabled, it would go on fetching from its old
    // buffer.
    const uint32_t unused = m_BoundAttributes & ~used;
    for (int32_t attribute = 0; attribute < kGLESVertexAttributes; ++attribute)
        if ((unused >> attribute) & 1u)
            m_Api.DisableVertexAttrib(attribute);
    m_BoundAttributes = used;
}
