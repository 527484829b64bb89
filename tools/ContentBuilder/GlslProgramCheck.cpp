/*
 * Makes each GLSL program on a real OpenGL ES device and copies what it reflects into the
 * serialized lists. The constructor saves the process's graphics caps, device shell and current
 * context, installs a shell of its own and creates the device; the destructor undoes this in
 * reverse. Between the two, the global caps are those of the checking device, which Runs relies
 * on. Check makes a program while a console hook gathers the device's messages, then stores the
 * parameters or returns the messages as the error. The shell and the hook are plain functions, so
 * they reach their context and output through the two globals below.
 */
#include "tools/ContentBuilder/GlslProgramCheck.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderBuildRules.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The shell's functions take no object, so the context they make current is kept here. It holds
// one context, so only one GlslProgramCheck may be alive at a time.
ShellGLContext* gCheckContext = nullptr;
// What the device printed while a program was made; null: printing dropped.
std::string* gCheckOutput = nullptr;

bool CheckMakeCurrent()
{
    return ShellGLContextSetCurrent(gCheckContext);
}

bool CheckCreateMaster(int32_t)
{
    return CheckMakeCurrent();
}

// Matches the 3 that the constructor passes to ShellGLContextCreate.
int32_t CheckSelectedAPI()
{
    return 3;
}

void CheckClearCurrent()
{
    ShellGLContextSetCurrent(nullptr);
}

void* CheckCurrentContext()
{
    return ShellGLContextGetCurrent();
}

void CheckNothing() {}

bool CheckNever()
{
    return false;
}

bool CheckAlways()
{
    return true;
}

// Filled by position, so the entries must keep the order of the fields of GfxDeviceGLESShell.
const GfxDeviceGLESShell kCheckShell = {
    &CheckSelectedAPI, &CheckCreateMaster, &CheckMakeCurrent, &CheckClearCurrent, &CheckCurrentContext,
    &CheckNothing,     &CheckNothing,      &CheckNever,       &CheckAlways,
};

// The device's console lines are the build's business only when a program fails.
int CollectConsole(int32_t, const char* format, va_list args)
{
    if (gCheckOutput)
    {
        // A print longer than 4095 characters is cut there. Prints are appended, so a compiler's
        // message and a linker's message both reach the error.
        char text[4096];
        vsnprintf(text, sizeof(text), format, args);
        *gCheckOutput += text;
    }
    return 0;
}

// Routes console prints to a string for one scope, or drops them when given null. Scopes must not
// nest: the end of an inner one removes the hook and the output for the outer one too.
class ScopedConsoleCollect
{
public:
    explicit ScopedConsoleCollect(std::string* output)
    {
        gCheckOutput = output;
        SetConsolePrintHook(&CollectConsole);
    }
    ~ScopedConsoleCollect()
    {
        // The hook goes first, so no print can arrive for an output that is being let go.
        SetConsolePrintHook(nullptr);
        gCheckOutput = nullptr;
    }
};

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n\t");
    if (first == std::string::npos)
        return std::string();
    // A character that is not blank exists here, so the second search finds one as well. For "
    // ab\n" the first is 1 and the last 2, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

const char* NameOf(int32_t id)
{
    return PropertyNameFromID(ShaderPropertyID{id});
}

// Appends one value to the list its matrix flag selects. The list types are template parameters so
// that the same code fills a sub-program, a constant buffer and a structure. A matrix keeps its
// row count and a vector its column count; the other dimension is not stored.
template <class Vectors, class Matrices>
void StoreValue(const char* name, const GpuValueParameter& value, Vectors& vectors, Matrices& matrices)
{
    if (value.flags & GpuProgramParameters::kValueFlagMatrix)
    {
        SerializedMatrixParameter& matrix = matrices.emplace_back();
        matrix.m_Name = name;
        matrix.m_Index = value.index;
        matrix.m_ArraySize = value.arraySize;
        matrix.m_Type = static_cast<int8_t>(value.type);
        matrix.m_RowCount = static_cast<int8_t>(value.rows);
        return;
    }
    SerializedVectorParameter& vector = vectors.emplace_back();
    vector.m_Name = name;
    vector.m_Index = value.index;
    vector.m_ArraySize = value.arraySize;
    vector.m_Type = static_cast<int8_t>(value.type);
    vector.m_Dim = static_cast<int8_t>(value.columns);
}

// The reflected lists in the stored form, in the reflection's order; the
// object matrices, which only fill their built-in slots, as matrices of
// their own names.
void StoreParameters(const GpuProgramParameters& reflected, SerializedSubProgram& into)
{
    for (const GpuValueParameter& value : reflected.GetValueParams())
        StoreValue(NameOf(value.name), value, into.m_VectorParams, into.m_MatrixParams);
    const dynamic_array<GpuConstantBuffer>& buffers = reflected.GetConstantBuffers();
    for (const GpuConstantBuffer& buffer : buffers)
    {
        // The reference stays valid for the whole pass, because nothing else is added to
        // m_ConstantBuffers before the next buffer.
        SerializedConstantBuffer& stored = into.m_ConstantBuffers.emplace_back();
        stored.m_Name = NameOf(buffer.name);
        stored.m_Size = buffer.size;
        for (const GpuValueParameter& value : buffer.values)
            StoreValue(NameOf(value.name), value, stored.m_VectorParams, stored.m_MatrixParams);
        for (const GpuStructParameter& structure : buffer.structs)
        {
            SerializedStructParameter& storedStruct = stored.m_StructParams.emplace_back();
            storedStruct.m_Name = NameOf(structure.name);
            storedStruct.m_Index = structure.index;
            storedStruct.m_ArraySize = structure.arraySize;
            storedStruct.m_StructSize = structure.structSize;
            for (const GpuStructMember& member : structure.members)
            {
                // A structure's member has no flags of its own, so its rows decide: 4 rows make a
                // matrix, 1 row a vector. The array size is stored as 0.
                const GpuValueParameter value{member.name, member.index, 0, member.type, member.rows, member.columns,
                                              static_cast<uint8_t>(member.rows > 1 ? GpuProgramParameters::kValueFlagMatrix : 0)};
                StoreValue(NameOf(member.name), value, storedStruct.m_VectorMembers, storedStruct.m_MatrixMembers);
            }
        }
        // The binding goes to a separate list and is tied to its buffer by name.
        SerializedBufferBinding& binding = into.m_ConstantBufferBindings.emplace_back();
        binding.m_Name = stored.m_Name;
        binding.m_Index = buffer.bindIndex;
    }
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        const GpuProgramParameters::BuiltinMatrixParam& builtin = reflected.GetBuiltinMatrixParam(slot);
        // A negative offset means the program does not use this matrix.
        if (builtin.offset < 0)
            continue;
        // The name ID of -1 is not looked up: the stored name comes from the slot.
        const GpuValueParameter value{-1, builtin.offset, 0, GpuProgramParameters::kValueFloat, static_cast<uint8_t>(builtin.rows),
                                      static_cast<uint8_t>(builtin.columns), GpuProgramParameters::kValueFlagMatrix};
        const char* name = GetBuiltinInstanceMatrixName(slot);
        // The index counts the reflection's buffers. It fits the stored list because the loop
        // above keeps their order, which needs a sub-program whose buffer list was empty at the
        // start. An index outside the list puts the matrix among the loose values.
        if (builtin.constantBufferIndex >= 0 && static_cast<size_t>(builtin.constantBufferIndex) < into.m_ConstantBuffers.size())
        {
            SerializedConstantBuffer& stored = into.m_ConstantBuffers[static_cast<size_t>(builtin.constantBufferIndex)];
            StoreValue(name, value, stored.m_VectorParams, stored.m_MatrixParams);
        }
        else
            StoreValue(name, value, into.m_VectorParams, into.m_MatrixParams);
    }
    for (const GpuProgramParameters::TextureParameter& texture : reflected.GetTextureParams())
        into.AddTextureParam(NameOf(texture.name), texture.index, texture.samplerIndex, texture.multisampled, texture.dimension);
    for (const GpuProgramParameters::BufferParameter& buffer : reflected.GetBufferParams())
        into.AddBufferParam(NameOf(buffer.name), buffer.index);
    for (const GpuProgramParameters::UAVParameter& uav : reflected.GetUAVParams())
        into.AddUAVParam(NameOf(uav.name), uav.index, uav.originalIndex);
    // Each sampler is two 32-bit halves in one number: 0x0000000500000002 is passed on as 5 and 2.
    for (uint64_t sampler : reflected.GetSamplers())
        into.AddSampler(static_cast<uint32_t>(sampler >> 32), static_cast<int32_t>(sampler & 0xFFFFFFFFu));
}
} // namespace

// Copies of the caps, not references, because creating the device overwrites the global ones.
struct GlslProgramCheck::SavedState
{
    GraphicsCaps caps;
    GraphicsCapsGLES gles;
    const GfxDeviceGLESShell* shell;
    ShellGLContext* current;
};

GlslProgramCheck::GlslProgramCheck()
{
    // The software rasteriser whatever the machine has: equal sources give equal lists.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Both variables must be set before the first context is made, since the driver reads them
    // when it loads.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    ShellGLContext* previousContext = ShellGLContextGetCurrent();
    const char* unavailable = ShellGLUnavailableReason();
    if (!unavailable)
    {
        m_Context = ShellGLContextCreate(3, nullptr);
        if (!m_Context || !ShellGLContextSetCurrent(m_Context))
            unavailable = "no OpenGL ES 3 context";
    }
    if (unavailable)
    {
        fprintf(stderr, "quarn-content: no OpenGL ES driver (%s): the GLSL programs are written unchecked\n", unavailable);
        // The context may exist here and still have failed to become current, so it is released.
        // With m_Device left null, Check passes everything and Runs returns false.
        if (m_Context)
            ShellGLContextRelease(m_Context);
        m_Context = nullptr;
        return;
    }
    void* memory = AllocateMemory(sizeof(SavedState), alignof(SavedState), kMemGfxDevice, 0, "tools/ContentBuilder/GlslProgramCheck", __LINE__);
    // The caps are copied before the device exists; the shell is filled in below, when the call
    // that replaces it returns the earlier one.
    m_Saved = new (memory) SavedState{GetGraphicsCaps(), GetGraphicsCapsGLES(), nullptr, previousContext};
    // Set before the shell is installed, because creating the device calls back into
    // CheckMakeCurrent.
    gCheckContext = m_Context;
    m_Saved->shell = SetGfxDeviceGLESShell(&kCheckShell);
    ScopedConsoleCollect quiet(nullptr);
    m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
}

GlslProgramCheck::~GlslProgramCheck()
{
    if (m_Device)
    {
        ScopedConsoleCollect quiet(nullptr);
        // The device goes while its context and shell are still in place, as its destructor may
        // call both.
        m_Device->~GfxDeviceGLES();
        FreeMemory(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }
    ShellGLContext* previousContext = m_Saved ? m_Saved->current : nullptr;
    if (m_Saved)
    {
        // Restored only after the device is gone, so nothing it does on the way out can change
        // them again.
        GetGraphicsCaps() = m_Saved->caps;
        GetGraphicsCapsGLES() = m_Saved->gles;
        SetGfxDeviceGLESShell(m_Saved->shell);
        m_Saved->~SavedState();
        FreeMemory(m_Saved, kMemGfxDevice);
        m_Saved = nullptr;
    }
    if (m_Context)
    {
        // The context is taken off the thread before it is released; the caller's own one comes
        // back afterwards.
        ShellGLContextSetCurrent(nullptr);
        ShellGLContextRelease(m_Context);
        m_Context = nullptr;
    }
    if (previousContext)
        ShellGLContextSetCurrent(previousContext);
    gCheckContext = nullptr;
}

bool GlslProgramCheck::Runs(int32_t requirements) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are the checking device's for as long as this object lives, so the answer does not
    // depend on the device the process had before.
    return m_Device && ShaderBuildRules::VariantSuitsDevice(3, static_cast<uint32_t>(requirements), caps.activeTier, caps.shaderCaps);
}

bool GlslProgramCheck::Check(const std::string& text, const char* shaderName, SerializedSubProgram& into, std::string& error)
{
    if (!m_Device)
        return true;
    // Other code may have made another context current since the last call.
    ShellGLContextSetCurrent(m_Context);
    std::string output;
    GpuProgram* program = nullptr;
    {
        // The scope ends before the output is read, so later prints are not mixed into this
        // program's error.
        ScopedConsoleCollect collect(&output);
        GpuProgramCreateArgs args;
        args.shaderName = shaderName;
        program = m_Device->CreateGpuProgram(kGpuProgramTypeGLES3, text.c_str(), &args);
    }
    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // The tests run in this order because the program may be null. A program can also be returned
    // and still be unsupported or hold no variants, and both count as not linked.
    const bool linked = glsl && glsl->IsSupported() && glsl->HasVariants();
    if (linked)
        StoreParameters(glsl->GetParameters(), into);
    else
        error = Trimmed(output).empty() ? "the GLSL program does not link" : Trimmed(output);
    // Destroyed last: the parameters stored above are read from the program itself.
    m_Device->DestroyGpuProgram(program);
    return linked;
}
