// GLSL programs on the OpenGL ES device: made from the shader's text, set
// for the next draws with the values the shader code packed, and the
// device's constant buffers those values and the built-in matrices go to.
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"

namespace
{
const char* const kProgramsFile = "Runtime/GfxDevice/opengles/GfxDeviceGLESPrograms";
// This position value ends a value section, so a stored parameter can never sit at position
// 0xFFFF.
constexpr uint32_t kBlobValueSectionEnd = 0xFFFFu;
constexpr uint32_t kBlobBufferSectionEnd = 0xFFFFFFFFu;
// Bytes per element for the three kinds in a value section: scalars, vectors, and everything
// stored after them.
const uint32_t kBlobElementSizes[3] = {4, 16, 64};

// Copies the bytes out because positions in the stream need not be aligned for T; casting the
// pointer and reading through it would be undefined behaviour.
template <class T>
T Read(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Visits each record of a value section (stored position, element count,
// payload) and answers the position after it.
template <class Visit>
const uint8_t* WalkValueSection(const uint8_t* pos, uint32_t scalars, uint32_t vectors, Visit visit)
{
    // The section carries no length, so it can only be left by walking it to its end mark. The
    // scalar and vector counts must be those of the parameters that wrote the stream, or the steps
    // go wrong.
    for (;;)
    {
        const uint32_t header = Read<uint32_t>(pos);
        pos += 4;
        const uint32_t position = header & 0xFFFFu;
        if (position == kBlobValueSectionEnd)
            return pos;
        const uint32_t count = header >> 16;
        // Positions number the scalars first, then the vectors, then the rest. With 3 scalars and
        // 2 vectors, header 0x00020004 means position 4 and count 2: a vector record whose payload
        // is 2 * 16 = 32 bytes. Position 5 would take 64 bytes an element.
        const uint32_t kind = position < scalars ? 0 : position < scalars + vectors ? 1 : 2;
        // The payload is stepped over whatever the visitor does with it, so a visitor may ignore a
        // record without losing the place.
        visit(position, count, pos);
        pos += count * kBlobElementSizes[kind];
    }
}

bool IsGlslProgram(const GpuProgram* program)
{
    return program && program->GetProgramType() == kGlslProgramType;
}
} // namespace

// Made on first use. After ReleaseProgramState has freed it, the next call builds a new, empty
// one, so references must not be kept across that call.
ConstantBuffersGLES& GfxDeviceGLES::GetConstantBuffers()
{
    if (!m_ConstantBuffers)
    {
        void* memory = AllocateMemory(sizeof(ConstantBuffersGLES), alignof(ConstantBuffersGLES), kMemGfxDevice, 0, kProgramsFile, __LINE__);
        m_ConstantBuffers = new (memory) ConstantBuffersGLES();
    }
    return *m_ConstantBuffers;
}

// Both objects were built by placement new in engine memory, so each is destroyed by hand and then
// freed with its own label. Clearing the pointers makes a second call harmless and lets
// GetConstantBuffers start again.
void GfxDeviceGLES::ReleaseProgramState()
{
    m_DrawProgram = nullptr;
    if (m_ConstantBuffers)
    {
        m_ConstantBuffers->~ConstantBuffersGLES();
        FreeMemory(m_ConstantBuffers, kMemGfxDevice);
        m_ConstantBuffers = nullptr;
    }
    if (m_VertexDeclarations)
    {
        m_VertexDeclarations->~VertexDeclarationCacheGLES();
        FreeMemory(m_VertexDeclarations, kMemGfxDevice);
        m_VertexDeclarations = nullptr;
    }
}

int32_t GfxDeviceGLES::CreateConstantBuffer(uint64_t key, const void* data, uint32_t size)
{
    return GetConstantBuffers().FindOrCreate(key, data, size);
}

bool GfxDeviceGLES::SupportsGpuProgramType(int32_t programType) const
{
    return GetGraphicsCapsGLES().SupportsGpuProgramType(programType);
}

// Returns null for a type that is not recognised, which is logged, and silently for a type outside
// the OpenGL ES range or before the device is initialised. Otherwise the caller gets a program to
// give back through DestroyGpuProgram.
GpuProgram* GfxDeviceGLES::CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args)
{
    if (IsGpuProgramTypeUnrecognised(programType))
    {
        LogUnrecognisedGpuProgramType();
        return nullptr;
    }
    if (programType < kGpuProgramTypeFirstGLES || programType > kGpuProgramTypeLastGLES || !m_Initialized)
        return nullptr;
    GpuProgramCreateArgs ownArgs;
    // The constructor and CopyVertexInputs both need an argument object, so a local default stands
    // in when the caller passes none.
    GpuProgramCreateArgs& used = args ? *args : ownArgs;
    void* memory = AllocateMemory(sizeof(GlslGpuProgramGLES), alignof(GlslGpuProgramGLES), kMemGfxDevice, 0, kProgramsFile, __LINE__);
    if (!memory)
        return nullptr;
    GlslGpuProgramGLES* program = new (memory) GlslGpuProgramGLES(*this, source, used);
    program->CopyVertexInputs(used);
    return program;
}

// Accepts null and programs that are not GLSL; the latter have no variants to delete here and go
// straight to the shared destruction.
void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (!program)
        return;
    if (IsGlslProgram(program))
    {
        GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
        // IsShaderActive and SetInstanceProperties follow m_DrawProgram, so it must not outlive
        // the program it points to.
        if (m_DrawProgram == glsl)
            m_DrawProgram = nullptr;
        // The variants are deleted while the program object that lists them still exists.
        glsl->DeleteVariants(m_Api);
    }
    DestroyGpuProgramObject(program);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (IsGlslProgram(program))
        static_cast<GlslGpuProgramGLES*>(program)->SetName(m_Api, name);
}

void GfxDeviceGLES::DestroyGpuProgramParameters(GpuProgramParameters* params)
{
    DestroyGpuProgramParametersObject(params);
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage)
{
    // One GLSL program holds all its stages, so the answer comes from the program last chosen by
    // SetShadersThreadable, and is false when that call chose none.
    if (!m_DrawProgram)
        return false;
    switch (stage)
    {
        case kShaderVertex: return m_DrawProgram->HasStage(kGlslStageVertex);
        case kShaderFragment: return m_DrawProgram->HasStage(kGlslStageFragment);
        case kShaderHull: return m_DrawProgram->HasStage(kGlslStageHull);
        case kShaderDomain: return m_DrawProgram->HasStage(kGlslStageDomain);
        case kShaderGeometry: return m_DrawProgram->HasStage(kGlslStageGeometry);
        default: return false;
    }
}

// Chooses the program for the next draws and loads its packed values. The first stage with a GLSL
// program that has variants wins; when there is none, the draw program becomes null and nothing is
// bound.
void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values)
{
    GlslGpuProgramGLES* chosen = nullptr;
    const GpuProgramParameters* stored = nullptr;
    const uint8_t* chosenValues = nullptr;
    // Each stage with parameters wrote its stream after the previous ones;
    // the GLSL program (all stages in one) takes its stage's.
    const uint8_t* pos = values;
    for (int32_t stage = 0; stage < kShaderTypeCount && !chosen; ++stage)
    {
        GpuProgram* program = programs ? programs[stage] : nullptr;
        const GpuProgramParameters* stageParams = params ? params[stage] : nullptr;
        if (IsGlslProgram(program) && static_cast<GlslGpuProgramGLES*>(program)->HasVariants())
        {
            chosen = static_cast<GlslGpuProgramGLES*>(program);
            stored = stageParams;
            chosenValues = pos;
        }
        // The streams lie back to back without an index, so the values of a stage that is passed
        // over must be walked to find where the next stage's begin. If the vertex stage has
        // parameters but no usable program, the next stage's values start where this call ends.
        if (stageParams && pos)
            pos = SkipProgramValues(*stageParams, pos);
    }
    // Another program has not received the current matrices, so both groups are marked as changed.
    // Choosing the same program again keeps the marks as they are.
    if (chosen != m_DrawProgram)
        m_ChangedMatrices = kChangedWorld | kChangedCamera;
    m_DrawProgram = chosen;
    if (!chosen)
        return;
    ConstantBuffersGLES& buffers = GetConstantBuffers();
    // Bindings are rebuilt from the chosen program's own list, so none remain from the previous
    // program. This has to come before the values are applied, because that step may take a
    // binding away again.
    buffers.ClearBindings();
    const GpuProgramParameters& own = chosen->GetParameters();
    for (size_t i = 0; i < own.GetConstantBuffers().size(); ++i)
        buffers.SetBinding(chosen->GetDeviceConstantBuffer(i), own.GetConstantBuffers()[i].bindIndex);
    if (stored && chosenValues)
        ApplyGpuProgramParameters(*chosen, *stored, chosenValues);
    // The bind is requested after the values are in the cache. The stamp then moves on, so that
    // values written by the next application carry a different one from these.
    chosen->RequestBind();
    ++m_ParameterStamp;
}

// Reads one packed stream in its fixed order: plain values, one value section per stored constant
// buffer, textures, buffers, samplers, supplied constant buffers. Each part starts where the last
// one ended, so none may be left out. The stream uses the indices of the stored parameters; the
// map turns them into the program's own.
void GfxDeviceGLES::ApplyGpuProgramParameters(GlslGpuProgramGLES& program, const GpuProgramParameters& stored, const uint8_t* values)
{
    const StoredParameterMapGLES& map = program.MapStored(stored);
    const GpuProgramParameters& own = program.GetParameters();
    UniformCacheGLES& cache = program.GetUniformCache();
    ConstantBuffersGLES& buffers = GetConstantBuffers();
    const uint32_t stamp = m_ParameterStamp;

    const uint8_t* pos = WalkValueSection(values, stored.GetScalarCount(), stored.GetVectorCount(),
                                          [&](uint32_t position, uint32_t count, const uint8_t* payload) {
                                              const int32_t entry = map.Value(position);
                                              // A stored parameter that the program does not have
                                              // maps outside its list, and its value is dropped.
                                              if (entry >= 0 && static_cast<size_t>(entry) < own.GetValueParams().size())
                                                  cache.Write(entry, own.GetValueParams()[static_cast<size_t>(entry)], payload, count, stamp);
                                          });
    const dynamic_array<GpuConstantBuffer>& storedBuffers = stored.GetConstantBuffers();
    for (size_t i = 0; i < storedBuffers.size(); ++i)
    {
        const int32_t ownBuffer = map.ConstantBuffer(static_cast<uint32_t>(i));
        const bool known = ownBuffer >= 0 && static_cast<size_t>(ownBuffer) < own.GetConstantBuffers().size();
        // With -1 the visitor below writes nothing, but the section is still walked, since the
        // next buffer's values begin at its end.
        const int32_t device = known ? program.GetDeviceConstantBuffer(static_cast<size_t>(ownBuffer)) : -1;
        pos = WalkValueSection(pos, storedBuffers[i].scalarCount, storedBuffers[i].vectorCount,
                               [&](uint32_t position, uint32_t count, const uint8_t* payload) {
                                   if (device < 0)
                                       return;
                                   const dynamic_array<GpuValueParameter>& list = own.GetConstantBuffers()[static_cast<size_t>(ownBuffer)].values;
                                   const int32_t value = map.BufferValue(static_cast<uint32_t>(i), position);
                                   if (value >= 0 && static_cast<size_t>(value) < list.size())
                                       WriteConstantBufferValue(buffers, device, list[static_cast<size_t>(value)], payload, count);
                               });
    }

    // Textures, on the program's own units.
    const uint32_t textureCount = Read<uint32_t>(pos);
    pos += 4;
    if (textureCount)
    {
        // The records are copied because their units are rewritten below, while the stream itself
        // is read-only.
        dynamic_array<GfxTextureParam> textures(textureCount, kMemTempAlloc);
        std::memcpy(static_cast<void*>(textures.data()), pos, textureCount * sizeof(GfxTextureParam));
        size_t kept = 0;
        // Closes the gaps in place. For units 2, -1, 5 the third record moves to index 1 and two
        // are kept. The write index never passes the read index, so no unread record is
        // overwritten.
        for (uint32_t i = 0; i < textureCount; ++i)
        {
            const int32_t unit = map.TextureUnit(i);
            if (unit < 0)
                continue;
            textures[kept] = textures[i];
            textures[kept++].values[0] = static_cast<uint32_t>(unit);
        }
        if (kept)
            SetTextures(kShaderFragment, static_cast<int32_t>(kept), textures.data());
        // Steps by the stored count, not the kept one, because dropped textures take room in the
        // stream too.
        pos += textureCount * sizeof(GfxTextureParam);
    }

    // Buffers, at the program's bindings with their counters.
    for (uint32_t index = Read<uint32_t>(pos); index != kBlobBufferSectionEnd; index = Read<uint32_t>(pos))
    {
        // Records are an index and an id, but the end mark is a single word, so the id is read
        // only after the index has been checked.
        const uint32_t id = Read<uint32_t>(pos + 4);
        pos += 8;
        const int32_t param = map.BufferParam(index);
        // An id of 0 means no buffer was set. The position has already moved past the record, so
        // it can be left here.
        if (id == 0 || param < 0 || static_cast<size_t>(param) >= own.GetBufferParams().size())
            continue;
        const GpuProgramParameters::BufferParameter& buffer = own.GetBufferParams()[static_cast<size_t>(param)];
        ComputeCounterPair counter;
        counter.binding = buffer.extra1;
        counter.slot = buffer.extra2;
        BindComputeBuffer(id, buffer.index, counter, false);
    }
    // Steps over the end mark, which the loop read but did not consume.
    pos += 4;
    // Samplers: this device keeps sampler states with its textures.
    pos += 4 + Read<uint32_t>(pos) * sizeof(uint64_t);

    // Constant buffers a property supplies: that buffer is bound in place of the device's.
    const uint32_t bindings = Read<uint32_t>(pos);
    pos += 4;
    // Each record takes 16 bytes, of which the first two words, the stored buffer index and the
    // compute buffer id, are used here.
    for (uint32_t i = 0; i < bindings; ++i, pos += 16)
    {
        const uint32_t storedBuffer = Read<uint32_t>(pos);
        const int32_t ownBuffer = map.ConstantBuffer(storedBuffer);
        BufferGLES* supplied = FindComputeBuffer(Read<uint32_t>(pos + 4));
        // If the supplied buffer cannot be found or has no storage, the device's own buffer keeps
        // its binding.
        if (ownBuffer < 0 || static_cast<size_t>(ownBuffer) >= own.GetConstantBuffers().size() || !supplied || !supplied->storage)
            continue;
        const int32_t binding = own.GetConstantBuffers()[static_cast<size_t>(ownBuffer)].bindIndex;
        // The device's buffer gives up its binding point first, so that the two do not compete for
        // the same one.
        buffers.SetBinding(program.GetDeviceConstantBuffer(static_cast<size_t>(ownBuffer)), -1);
        if (binding >= 0 && binding < kGLESUniformBufferSlots)
            m_Api.BindUniformBuffer(binding, supplied->storage->GetName());
    }
}

// Applies a property sheet on top of the values already set, so it must follow
// SetShadersThreadable; without a draw program it does nothing.
void GfxDeviceGLES::SetInstanceProperties(const ShaderPropertySheet& sheet)
{
    GlslGpuProgramGLES* program = m_DrawProgram;
    if (!program)
        return;
    // Plain programs take the sheet's values too: a per-draw sheet (a renderer's property block, a
    // canvas batch's texture and clip rectangle) reaches every draw, not only instanced ones.
    const GpuProgramParameters& own = program->GetParameters();
    dynamic_array<uint8_t> values(kMemTempAlloc);
    // The sheet is packed into the same stream format that the shader code writes. The program's
    // own parameters describe it, so they are passed as the stored ones as well.
    own.PrepareValuesFromSheet(sheet, values);
    ApplyGpuProgramParameters(*program, own, values.data());
    program->RequestBind();
    ++m_ParameterStamp;
}

// The upper 32 bits of the key hold the buffer's size. Null data only makes sure that the buffer
// exists.
void GfxDeviceGLES::UpdateConstantBuffer(uint64_t key, const void* data, size_t size)
{
    ConstantBuffersGLES& buffers = GetConstantBuffers();
    const int32_t index = buffers.FindOrCreate(key, nullptr, static_cast<uint32_t>(key >> 32));
    // The write is cut to the buffer's size: 300 bytes for a key whose upper half is 256 write
    // 256.
    if (index >= 0 && data)
        buffers.SetData(index, 0, data, static_cast<uint32_t>(std::min<size_t>(size, key >> 32)));
}

void GfxDeviceGLES::RemapConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int32_t count, uint32_t instanceCount)
{
    if (oldKeys && newKeys && count > 0)
        GetConstantBuffers().Remap(oldKeys, newKeys, count);
    // The instance count is taken over even when there are no keys to remap.
    m_InstancingArraySize = static_cast<int32_t>(instanceCount);
}

// The three keys share one size and differ only by name, so the linked buffers have equal lengths.
void GfxDeviceGLES::SetStereoConstantBuffers(uint32_t leftEyeName, uint32_t rightEyeName, uint32_t name, uint32_t size)
{
    GetConstantBuffers().Link(MakeConstantBufferKey(static_cast<int32_t>(leftEyeName), size),
                              MakeConstantBufferKey(static_cast<int32_t>(rightEyeName), size),
                              MakeConstantBufferKey(static_cast<int32_t>(name), size));
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_ChangedMatrices |= kChangedWorld;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // A view change marks the world group as well as the camera group, whereas a new projection
    // marks the camera group alone.
    m_ChangedMatrices |= kChangedWorld | kChangedCamera;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_ChangedMatrices |= kChangedCamera;
}
