/*
 * Turns GLSL source into linked GL programs and keeps one program per instancing array size. Build
 * splits the text, links the first variant and reflects it into the parameter set that all
 * variants share. SelectVariant later switches between the linked sizes, or writes a new size into
 * the saved stage texts and links another program. That program's uniforms are found again through
 * the indices recorded from the first. The variant list stays sorted by array size, and the
 * current position shares its integer with the pending-bind bit.
 */
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include <GLES3/gl32.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGpuProgramsGLESFile = "Runtime/GfxDevice/opengles/GpuProgramsGLES";
constexpr int32_t kMaxReflectedUniformName = 1024;
// Bits of shaderCaps; LinkGlslStages refuses geometry, hull and domain texts when the matching bit
// is missing.
constexpr uint32_t kGeometryShaderBit = 0x1000;
constexpr uint32_t kTessellationShaderBit = 0x20000;
// Indexed by GlslStageGLES, so the order must follow that enum: hull is GL's tessellation control
// stage and domain its evaluation stage.
const uint32_t kStageKinds[kGlslStageCount] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER,
                                               GL_TESS_EVALUATION_SHADER};

void LogProgramError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kGpuProgramsGLESFile, line));
}

// The edits every stage takes: uniform buffers and explicit uniform
// locations switched off where the context lacks them, else the version
// line the context's.
void PatchCommon(core::string& text, const GraphicsCapsGLES& caps)
{
    if (!caps.hasUniformBuffer)
        SwitchGlslDefine(text, "#define HLSLCC_ENABLE_UNIFORM_BUFFERS 1", '0');
    // The version line is touched only where explicit uniform locations exist; in other contexts
    // the text keeps the version it came with.
    if (!HasExplicitUniformLocationsGLES(caps.level))
        SwitchGlslDefine(text, "#define QUARN_SUPPORTS_UNIFORM_LOCATION 1", '0');
    else
        PatchGlslVersionLine(text, caps.isES2 ? 2 : caps.majorVersion, caps.isES2 ? 0 : caps.minorVersion);
}

core::string PatchStage(const core::string& source, GlslStageGLES stage, const GraphicsCapsGLES& caps, bool highPrecisionFallback)
{
    // Works on a copy, because the same stage texts may be patched a second time with the
    // precision fallback. Edits here may change the length; that is harmless, as the array size
    // was written at its recorded positions beforehand.
    core::string text(source);
    PatchCommon(text, caps);
    if (stage == kGlslStageVertex && !caps.hasVertexTextures && caps.isNvidia)
        RemoveGlslExtensionLine(text, "GL_OES_EGL_image_external");
    if (stage == kGlslStageFragment)
    {
        if (highPrecisionFallback)
            ForceGlslHighFragmentPrecision(text);
        if (caps.hasES2FragmentDynamicIndexing)
            SwitchGlslDefine(text, "#define QUARN_DYNAMIC_INDEX_ES2 0", '1');
    }
    return text;
}

// Every name of the attribute table the vertex text mentions takes the next
// location; past the context's attributes nothing more is bound.
void BindVertexAttributes(ApiGLES& api, uint32_t program, const core::string& vertex, uint32_t& channelMask,
                          int32_t (&channelToAttribute)[kGpuProgramChannelCount])
{
    // The outputs are written just at the end, so when the attributes run out the caller's mask
    // and map keep their old values although some names are already bound.
    const int32_t maxAttributes = api.capsGLES->maxVertexAttribs;
    int32_t next = 0;
    uint32_t mask = 0;
    int32_t attributes[kGpuProgramChannelCount];
    std::fill(attributes, attributes + kGpuProgramChannelCount, -1);
    for (const GlslVertexAttributeGLES& attribute : kGlslVertexAttributes)
    {
        // This is a plain text search, so a name also counts where it is merely part of a longer
        // word, and it then uses up a location.
        if (vertex.find(attribute.name) == core::string::npos)
            continue;
        // With a limit of 16, locations 0 to 15 are given out and a seventeenth name ends the
        // search.
        if (next == maxAttributes)
        {
            char text[128];
            std::snprintf(text, sizeof(text), "Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes);
            LogProgramError(text, __LINE__);
            return;
        }
        api.gl.glBindAttribLocation(program, static_cast<GLuint>(next), attribute.name);
        // If two names feed the same channel, both get a location but the channel keeps the first.
        if (attributes[attribute.channel] < 0)
            attributes[attribute.channel] = next;
        mask |= 1u << attribute.channel;
        ++next;
    }
    channelMask = mask;
    std::copy(attributes, attributes + kGpuProgramChannelCount, channelToAttribute);
}

// The result -1 marks an input type with no counterpart here, such as the adjacency kinds, and
// makes Build fail.
int32_t GeometryInputTopology(GLint type)
{
    switch (type)
    {
        case GL_POINTS: return 5;
        case GL_LINES: return 3;
        case GL_LINE_STRIP: return 4;
        case GL_TRIANGLES: return 0;
        case GL_TRIANGLE_STRIP: return 1;
        default: return -1;
    }
}

// The size as the text's macro is replaced.
void WriteArraySize(core::string (&stages)[kGlslStageCount], const dynamic_array<uint32_t> (&positions)[kGlslStageCount], int32_t size)
{
    // The positions were recorded on the unedited texts. They fit as long as nothing before this
    // step changes a text's length.
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
        WriteGlslInstancingArraySize(stages[stage], positions[stage], size);
}

// Returns null when the allocation fails; the program then works as if no variants had been asked
// for. The object is built in raw memory, so it has to be released by an explicit destructor call
// and FreeMemory, as ~GlslGpuProgramGLES does.
GLESVariantUniformIndices* NewVariantIndices()
{
    void* memory = AllocateMemory(sizeof(GLESVariantUniformIndices), alignof(GLESVariantUniformIndices), kMemGfxDevice, 0,
                                  kGpuProgramsGLESFile, __LINE__);
    return memory ? new (memory) GLESVariantUniformIndices() : nullptr;
}

// Goes from index to name to location within the given program. The index was recorded on the
// first variant, so both programs must number their active uniforms alike. An unknown index gives
// -1, because GL then writes no name and the length stays 0.
int32_t LocationOfUniform(const GLEntryPoints& gl, uint32_t program, uint32_t uniformIndex)
{
    if (uniformIndex == 0xFFFFFFFFu)
        return -1;
    char name[kMaxReflectedUniformName] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl.glGetActiveUniform(program, uniformIndex, kMaxReflectedUniformName, &length, &size, &type, name);
    return length > 0 ? gl.glGetUniformLocation(program, name) : -1;
}
} // namespace

GlslProgramVariant::GlslProgramVariant()
{
    std::fill(builtinLocations, builtinLocations + GpuProgramParameters::kBuiltinMatrixSlotCount, -1);
    std::fill(builtinBuffers, builtinBuffers + GpuProgramParameters::kBuiltinMatrixSlotCount, -1);
}

// Sets `program` only on success, but the channel mask and map may already have been written when
// the link fails.
GlslLinkResultGLES LinkGlslStages(GfxDeviceGLES& device, const core::string (&stages)[kGlslStageCount], bool highPrecisionFallback,
                                  uint32_t& program, uint32_t& channelMask, int32_t (&channelToAttribute)[kGpuProgramChannelCount])
{
    ApiGLES& api = device.GetApi();
    const GraphicsCapsGLES& caps = *api.capsGLES;
    const uint32_t shaderCaps = api.caps->shaderCaps;
    // Both support tests come before any GL object is made, so these exits have nothing to
    // release.
    if (!stages[kGlslStageGeometry].empty() && !(shaderCaps & kGeometryShaderBit))
        return kGlslStageUnsupported;
    if ((!stages[kGlslStageHull].empty() || !stages[kGlslStageDomain].empty()) && !(shaderCaps & kTessellationShaderBit))
        return kGlslStageUnsupported;

    // Zero stands for an absent stage and is passed to CreateProgram as such.
    uint32_t shaders[kGlslStageCount] = {};
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
    {
        const core::string& text = stages[stage];
        if (text.empty())
            continue;
        // A vertex stage that samples textures where the context has none is logged and left out,
        // and the remaining stages still go on to the link.
        if (stage == kGlslStageVertex && !caps.hasVertexTextures &&
            (text.find("texture2D") != core::string::npos || text.find("tex2D") != core::string::npos))
        {
            LogProgramError("GLES20: vprog textures are used, but not supported.\n", __LINE__);
            continue;
        }
        const core::string patched = PatchStage(text, static_cast<GlslStageGLES>(stage), caps, highPrecisionFallback);
        shaders[stage] = api.CreateShader(kStageKinds[stage], patched.c_str());
    }
    auto deleteShaders = [&]() {
        for (uint32_t& shader : shaders)
            if (shader != 0)
                api.DeleteShader(shader);
    };
    for (uint32_t& shader : shaders)
    {
        if (shader != 0 && !api.CheckShader(shader))
        {
            // Zeroing the failed entry makes deleteShaders skip it and delete the others.
            shader = 0;
            deleteShaders();
            return kGlslCompileFailed;
        }
    }
    // The arguments run in pipeline order, vertex, hull, domain, geometry, fragment, which differs
    // from the order of the enum.
    uint32_t linked = api.CreateProgram(shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain],
                                        shaders[kGlslStageGeometry], shaders[kGlslStageFragment]);
    // Attribute locations take effect at the next link, so they have to be bound between creating
    // and linking the program.
    BindVertexAttributes(api, linked, stages[kGlslStageVertex], channelMask, channelToAttribute);
    api.LinkProgram(linked);
    // GL keeps a deleted shader alive while it is attached, so detaching first lets the deletion
    // below really free it.
    api.DetachShaders(linked, shaders[kGlslStageVertex], shaders[kGlslStageHull], shaders[kGlslStageDomain], shaders[kGlslStageGeometry],
                      shaders[kGlslStageFragment]);
    deleteShaders();
    if (!api.CheckProgram(linked))
        return kGlslLinkFailed;
    program = linked;
    return kGlslLinked;
}

namespace
{
// One attempt, and a second with forced high fragment precision when only
// the link failed on a GPU without it.
bool CompileAndLink(GfxDeviceGLES& device, const core::string (&stages)[kGlslStageCount], uint32_t& program, uint32_t& channelMask,
                    int32_t (&channelToAttribute)[kGpuProgramChannelCount])
{
    GlslLinkResultGLES result = LinkGlslStages(device, stages, false, program, channelMask, channelToAttribute);
    // A compile error or an unsupported stage is not tried again, as the result must be the link
    // failure.
    if (result == kGlslLinkFailed && !device.GetApi().capsGLES->hasHighpFragment)
        result = LinkGlslStages(device, stages, true, program, channelMask, channelToAttribute);
    return result == kGlslLinked;
}
} // namespace

GlslGpuProgramGLES::GlslGpuProgramGLES(GfxDeviceGLES& device, const char* source, GpuProgramCreateArgs& args)
    : m_ShaderName(args.shaderName && *args.shaderName ? args.shaderName : "<unknown>", kMemGfxDevice)
{
    SetProgramType(kGlslProgramType);
    std::fill(m_ChannelAttributes, m_ChannelAttributes + kGpuProgramChannelCount, -1);
    const bool empty = !source || !*source;
    // A program with source starts out marked unsupported, and the mark is lifted at the very end
    // of Build, so every early exit leaves it set. An empty source counts as supported but gets no
    // variants.
    SetNotSupported(!empty);
    if (empty)
        return;
    if (!Build(device, source, args))
    {
        DeleteVariants(device.GetApi());
        ConsolePrintf("Note: Creation of internal variant of shader '%s' failed.\n", m_ShaderName.c_str());
    }
}

bool GlslGpuProgramGLES::Build(GfxDeviceGLES& device, const char* source, GpuProgramCreateArgs& args)
{
    ApiGLES& api = device.GetApi();
    const GraphicsCapsGLES& caps = *api.capsGLES;
    core::string stages[kGlslStageCount];
    SplitGlslStages(source, stages);

    // The search has to stay on the left of the ||. With the flag first, a hit in one stage would
    // skip the search in the later ones and leave their positions unfilled.
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
        m_KeepsStageTexts = FindGlslInstancingMacros(stages[stage], m_MacroPositions[stage]) || m_KeepsStageTexts;
    if (m_KeepsStageTexts)
    {
        // Copied before the size is written over the macro, since SelectVariant starts from these
        // texts.
        for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
            m_StageTexts[stage] = stages[stage];
        WriteArraySize(stages, m_MacroPositions, caps.maxInstancingArraySize);
        if (args.creationFlags & kGpuProgramFlagInstancingVariants)
            m_VariantIndices = NewVariantIndices();
    }
    // Zero when the context lacks clip distances, whatever the vertex text says.
    m_ClipDistanceMask = caps.hasClipDistance ? ReadGlslClipDistanceMask(stages[kGlslStageVertex]) : 0;

    GlslProgramVariant& first = m_Variants.emplace_back();
    // A local copy, so args.channelMask changes only after the link and the geometry check have
    // succeeded. The channel map in args is written directly.
    uint32_t channelMask = args.channelMask;
    if (!CompileAndLink(device, stages, first.program, channelMask, args.channelToAttribute))
        return false;
    std::copy(args.channelToAttribute, args.channelToAttribute + kGpuProgramChannelCount, m_ChannelAttributes);
    // Must be filled before the HasStage and HasTessellation calls that follow.
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
        m_StagePresent[stage] = !stages[stage].empty();
    if (HasStage(kGlslStageHull))
        api.gl.glGetProgramiv(first.program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (HasStage(kGlslStageGeometry))
    {
        GLint input = 0;
        api.gl.glGetProgramiv(first.program, GL_GEOMETRY_INPUT_TYPE, &input);
        m_GeometryInput = GeometryInputTopology(input);
        if (m_GeometryInput < 0)
        {
            LogProgramError("GLSL shader program has a geometry shader with unsupported primitive input type", __LINE__);
            return false;
        }
    }
    args.channelMask = channelMask;
    // May be null. The caller's set is filled further down, once reflection has finished.
    GpuProgramParameters* handed = args.NewParameters();

    // Reflection sets sampler units on the current program, so this one has to be made current
    // first.
    device.GetDeviceState().SetProgram(first.program, HasTessellation(), m_PatchVertices, 0);
    ReflectProgram(api, first.program, m_Parameters, nullptr, m_VariantIndices);
    m_UniformCache.Build(m_Parameters.GetValueParams(), first.uniformLocations);
    // Created in the order of the constant buffers, so a buffer's position also finds its device
    // buffer, as the built-in matrices below need.
    for (const GpuConstantBuffer& buffer : m_Parameters.GetConstantBuffers())
        m_DeviceBuffers.push_back(device.CreateConstantBuffer(MakeConstantBufferKey(buffer.name, static_cast<uint32_t>(buffer.size)), nullptr,
                                                              static_cast<uint32_t>(buffer.size)));
    for (int32_t slot = 0; slot < GpuProgramParameters::kBuiltinMatrixSlotCount; ++slot)
    {
        const GpuProgramParameters::BuiltinMatrixParam& builtin = m_Parameters.GetBuiltinMatrixParam(slot);
        // Holds a location for a plain matrix and a byte offset for one in a constant buffer;
        // builtinBuffers tells which, with -1 for plain.
        first.builtinLocations[slot] = builtin.offset;
        first.builtinBuffers[slot] = builtin.constantBufferIndex >= 0 ? GetDeviceConstantBuffer(static_cast<size_t>(builtin.constantBufferIndex)) : -1;
    }
    if (handed)
        *handed = m_Parameters;

    const int32_t textureUnits = std::min(api.caps->maxTexUnits, 32);
    // Returns true with the unsupported mark still set: the linked program and its parameters are
    // kept, and the constructor does not delete them.
    if (static_cast<int32_t>(m_Parameters.GetTextureParams().size()) > textureUnits)
    {
        ConsolePrintf("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n", m_ShaderName.c_str());
        return true;
    }
    SetNotSupported(false);
    return true;
}

// Frees memory only. The GL programs are released by DeleteVariants, which needs the api that a
// destructor is not given.
GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    if (m_VariantIndices)
    {
        m_VariantIndices->~GLESVariantUniformIndices();
        FreeMemory(m_VariantIndices, kMemGfxDevice);
    }
}

// Setting the position to 0 also drops the pending-bind bit kept in the same integer.
void GlslGpuProgramGLES::DeleteVariants(ApiGLES& api)
{
    for (GlslProgramVariant& variant : m_Variants)
        api.DeleteProgram(variant.program);
    m_Variants.clear();
    m_CurrentVariant = 0;
}

// Remembers the map for one stored set and recognises it by address alone. A set changed in place
// would therefore still get the old map.
const StoredParameterMapGLES& GlslGpuProgramGLES::MapStored(const GpuProgramParameters& stored)
{
    if (m_StoredMap.GetStored() != &stored)
        m_StoredMap.Build(stored, m_Parameters);
    return m_StoredMap;
}

void GlslGpuProgramGLES::SetName(ApiGLES& api, const char* name)
{
    if (!name)
        return;
    // The name is kept only when later variants are possible; SelectVariant then labels each new
    // program with it.
    if (m_KeepsStageTexts)
        m_DebugName = name;
    for (const GlslProgramVariant& variant : m_Variants)
        api.SetObjectLabel(2, variant.program, name);
}

// Returns true only when another variant became current. False covers an already matching size as
// well as each case where no variant could be made, and the current one then stays selected.
bool GlslGpuProgramGLES::SelectVariant(GfxDeviceGLES& device, int32_t instancingArraySize)
{
    if (m_Variants.empty())
        return false;
    // The bit is carried over to the new position, so a bind still waiting is not lost by the
    // switch.
    const uint32_t pending = m_CurrentVariant & kBindPendingBit;
    if (GetCurrentVariant().instancingArraySize == instancingArraySize)
        return false;
    // Relies on the list being sorted by size. With later variants of 16 and 64, a request for 32
    // stops at the 64 entry, which is where the new one is inserted.
    const GlslProgramVariant* found =
        std::lower_bound(m_Variants.begin(), m_Variants.end(), instancingArraySize,
                         [](const GlslProgramVariant& variant, int32_t size) { return variant.instancingArraySize < size; });
    if (found != m_Variants.end() && found->instancingArraySize == instancingArraySize)
    {
        m_CurrentVariant = static_cast<uint32_t>(found - m_Variants.begin()) | pending;
        return true;
    }
    // Without the macro the texts would be the same for every size, so the first variant serves
    // them all.
    if (!m_KeepsStageTexts)
        return false;
    if (!m_VariantIndices)
    {
        // Made without the uniform indices later variants are resolved from.
        if (!m_WarnedNoVariants)
        {
            ConsolePrintf("Warning: Shader '%s' sizes its instancing arrays but was made without instancing variants; its first variant "
                          "serves every instance count.\n",
                          m_ShaderName.c_str());
            m_WarnedNoVariants = true;
        }
        return false;
    }
    // Fresh copies, because writing the size replaces the macro and the saved texts must keep it
    // for the next size.
    core::string stages[kGlslStageCount];
    for (int32_t stage = 0; stage < kGlslStageCount; ++stage)
        stages[stage] = m_StageTexts[stage];
    WriteArraySize(stages, m_MacroPositions, instancingArraySize);
    GlslProgramVariant made;
    // The mask and attributes of this link are discarded; the channel map stored from the first
    // variant stays in use.
    uint32_t channelMask = GetChannelMask();
    int32_t attributes[kGpuProgramChannelCount];
    // On failure the list and the current position are still untouched.
    if (!CompileAndLink(device, stages, made.program, channelMask, attributes))
        return false;
    made.instancingArraySize = instancingArraySize;
    // Taken as a number before the insert, which may move the array and leave `found` dangling.
    // The reference to the new entry is taken after the insert for the same reason.
    const size_t at = static_cast<size_t>(found - m_Variants.begin());
    m_Variants.insert(m_Variants.begin() + at, made);
    m_CurrentVariant = static_cast<uint32_t>(at) | pending;
    GlslProgramVariant& variant = m_Variants[at];
    // Must come before ResolveVariantUniforms, which sets sampler units on the current program.
    device.GetDeviceState().SetProgram(variant.program, HasTessellation(), m_PatchVertices, m_ClipDistanceMask);
    ResolveVariantUniforms(device, variant);
    if (!m_DebugName.empty())
        device.GetApi().SetObjectLabel(2, variant.program, m_DebugName.c_str());
    return true;
}

void GlslGpuProgramGLES::ResolveVariantUniforms(GfxDeviceGLES& device, GlslProgramVariant& variant)
{
    ApiGLES& api = device.GetApi();
    const GLEntryPoints& gl = api.gl;
    const GLESVariantUniformIndices& indices = *m_VariantIndices;
    // Block bindings belong to a single program. In these contexts ReflectBlocks bound each block
    // to its own index, and the new program needs the same for the shared constant buffers to fit.
    if (api.capsGLES->hasUniformBuffer && !HasExplicitUniformLocationsGLES(api.capsGLES->level))
    {
        GLint blocks = 0;
        gl.glGetProgramiv(variant.program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
            gl.glUniformBlockBinding(variant.program, static_cast<GLuint>(block), static_cast<GLuint>(block));
    }
    const size_t plain = m_Parameters.GetValueParams().size();
    variant.uniformLocations.resize_uninitialized(plain);
    // The recorded list begins with the plain values, so one position serves both lists; a missing
    // record gives -1.
    for (size_t i = 0; i < plain; ++i)
        variant.uniformLocations[i] = i < indices.values.size() ? LocationOfUniform(gl, variant.program, indices.values[i].uniformIndex) : -1;
    // Later variants are keyed by sizes above 0: the first stays in front.
    const GlslProgramVariant& first = m_Variants.front();
    for (int32_t slot = 0; slot < GpuProgramParameters::kBuiltinMatrixSlotCount; ++slot)
    {
        // The device buffers are shared by all variants, so their ids are copied from the first.
        variant.builtinBuffers[slot] = first.builtinBuffers[slot];
        // A matrix kept in a block keeps its offset; a plain one is found again.
        variant.builtinLocations[slot] = variant.builtinBuffers[slot] >= 0
                                             ? first.builtinLocations[slot]
                                             : LocationOfUniform(gl, variant.program, indices.builtinMatrices[slot].uniformIndex);
    }
    // Follows the choice made in AddParameter: the location itself, or the sampler's position in
    // the recorded order. A sampler not found in this variant is skipped but still counts, so the
    // later ones keep their units.
    const bool explicitUnits = HasExplicitUniformLocationsGLES(api.capsGLES->level);
    for (size_t sampler = 0; sampler < indices.samplers.size(); ++sampler)
    {
        const int32_t location = LocationOfUniform(gl, variant.program, indices.samplers[sampler]);
        if (location >= 0)
            gl.glUniform1i(location, explicitUnits ? location : static_cast<GLint>(sampler));
    }
}
