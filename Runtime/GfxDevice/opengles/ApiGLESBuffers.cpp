// Buffer objects, their cached bindings and the vertex input of the call layer.
#include <cstring>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kApiGLESBuffersFile = "Runtime/GfxDevice/opengles/ApiGLES";

// Indexed directly by GLESBufferKind, so an entry added or moved here needs the same change in
// that enumeration.
const uint32_t kBufferTargets[kGLESBufferKindCount] = {
    GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,       GL_COPY_READ_BUFFER,
    GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,          GL_TRANSFORM_FEEDBACK_BUFFER,
    GL_SHADER_STORAGE_BUFFER,    GL_ATOMIC_COUNTER_BUFFER};
} // namespace

// Generates a name, binds it through BindBuffer and allocates the store on the target that
// returns. With null data the store is allocated but its contents are undefined. The buffer stays
// bound afterwards.
uint32_t ApiGLES::CreateBuffer(GLESBufferKind kind, ptrdiff_t size, const void* data, uint32_t usage)
{
    CheckOwnerThread("CreateBuffer");
    uint32_t buffer = 0;
    gl.glGenBuffers(1, &buffer);
    const uint32_t target = BindBuffer(buffer, kind);
    gl.glBufferData(target, size, data, usage);
    return buffer;
}

// Returns the address of a store that can stay mapped while GL uses it. The result is null and
// name is 0 when an entry point is absent, the size is not positive or the mapping fails.
void* ApiGLES::CreatePersistentBuffer(GLESBufferKind kind, ptrdiff_t size, const void* data, uint32_t& name)
{
    CheckOwnerThread("CreatePersistentBuffer");
    name = 0;
    if (!gl.glBufferStorageEXT || !gl.glMapBufferRange || size <= 0)
        return nullptr;
    // A mapping may ask only for access the storage was created with. The dynamic storage bit
    // keeps glBufferSubData usable and is not a mapping flag, hence two sets. Coherent mapping
    // makes writes visible without an explicit flush.
    constexpr uint32_t kStorage = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT_EXT | GL_MAP_COHERENT_BIT_EXT | GL_DYNAMIC_STORAGE_BIT_EXT;
    constexpr uint32_t kMapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT_EXT | GL_MAP_COHERENT_BIT_EXT;
    gl.glGenBuffers(1, &name);
    const uint32_t target = BindBuffer(name, kind);
    gl.glBufferStorageEXT(target, size, data, kStorage);
    void* mapped = gl.glMapBufferRange(target, 0, size, kMapping);
    if (!mapped)
    {
        SubmitLogEntry(MakeLogEntry("OpenGL: could not map persistent buffer storage", kLogModeError, kApiGLESBuffersFile, __LINE__));
        // DeleteBuffer leaves kGLESNoName behind, so 0 is stored after it to give each failure
        // path the same result.
        DeleteBuffer(name);
        name = 0;
    }
    return mapped;
}

// Without hasBufferTargets, the cached kinds other than the element array all go through the one
// upload kind. Callers must therefore use the returned target, since it can differ from the one
// their kind suggests.
uint32_t ApiGLES::BindBuffer(uint32_t buffer, GLESBufferKind kind)
{
    CheckOwnerThread("BindBuffer");
    if (!capsGLES->hasBufferTargets && kind != kGLESBufferElementArray && kind < kGLESCachedBufferKinds)
        kind = static_cast<GLESBufferKind>(capsGLES->bufferUploadKind);
    return BindBufferOnKind(buffer, kind);
}

// Binds on exactly the kind given, with no redirection, for callers to whom the binding point
// itself matters: attribute setup, copies and unbinding.
uint32_t ApiGLES::BindBufferOnKind(uint32_t buffer, GLESBufferKind kind)
{
    const uint32_t target = kBufferTargets[kind];
    // Kinds from kGLESCachedBufferKinds on have no cached name to compare, so each request reaches
    // GL.
    if (kind >= kGLESCachedBufferKinds)
    {
        gl.glBindBuffer(target, buffer);
        return target;
    }
    if (kind == kGLESBufferElementArray)
    {
        BindElementArrayBuffer(buffer);
        return target;
    }
    if (CanSkip(m_Buffers[kind] == buffer))
        return target;
    m_Buffers[kind] = buffer;
    gl.glBindBuffer(target, buffer);
    return target;
}

void ApiGLES::BindElementArrayBuffer(uint32_t buffer)
{
    if (CanSkip(m_Buffers[kGLESBufferElementArray] == buffer))
        return;
    m_Buffers[kGLESBufferElementArray] = buffer;
    // Set only when the binding really changes; a skipped bind leaves the flag as it was.
    device.vertexInputTouched = true;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
}

// Offset 0 with size 0 marks a whole-buffer binding. If the slot holds buffer 7 as a range of 256
// bytes from 0, asking for all of buffer 7 differs in size and is bound again.
void ApiGLES::BindUniformBuffer(int32_t index, uint32_t buffer)
{
    UniformSlot& slot = m_UniformBuffers[index];
    if (CanSkip(slot.name == buffer && slot.offset == 0 && slot.size == 0))
        return;
    slot = UniformSlot{buffer, 0, 0};
    gl.glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), buffer);
}

// The offset has to be a multiple of the context's uniform buffer offset alignment, or GL rejects
// the bind and the slot recorded here no longer matches it.
void ApiGLES::BindUniformBufferRange(int32_t index, uint32_t buffer, ptrdiff_t offset, ptrdiff_t size)
{
    UniformSlot& slot = m_UniformBuffers[index];
    if (CanSkip(slot.name == buffer && slot.offset == offset && slot.size == size))
        return;
    slot = UniformSlot{buffer, offset, size};
    gl.glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(index), buffer, offset, size);
}

void ApiGLES::BindShaderStorageBuffer(int32_t index, uint32_t buffer)
{
    if (CanSkip(m_ShaderStorageBuffers[index] == buffer))
        return;
    m_ShaderStorageBuffers[index] = buffer;
    gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(index), buffer);
}

void ApiGLES::BindAtomicCounterBuffer(int32_t index, uint32_t buffer)
{
    if (CanSkip(m_AtomicCounterBuffers[index] == buffer))
        return;
    m_AtomicCounterBuffers[index] = buffer;
    gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, static_cast<GLuint>(index), buffer);
}

// Clears the cached bindings that hold the name before deleting it. GL may hand the same name out
// again, and a stale entry would then make a needed bind look redundant. Zero and kGLESNoName
// return early, so unbound slots holding 0 are never matched.
void ApiGLES::DeleteBuffer(uint32_t& buffer)
{
    if (buffer == 0 || buffer == kGLESNoName)
        return;
    if (m_Buffers[kGLESBufferArray] == buffer)
        BindBufferOnKind(0, kGLESBufferArray);
    if (m_Buffers[kGLESBufferElementArray] == buffer)
        BindElementArrayBuffer(0);
    // Targets the context may lack are unbound only under their capability, as binding to an
    // unknown target is a GL error.
    if (capsGLES->hasBufferCopy)
    {
        if (m_Buffers[kGLESBufferCopyRead] == buffer)
            BindBufferOnKind(0, kGLESBufferCopyRead);
        if (m_Buffers[kGLESBufferCopyWrite] == buffer)
            BindBufferOnKind(0, kGLESBufferCopyWrite);
    }
    if (capsGLES->hasCompute && m_Buffers[kGLESBufferDispatchIndirect] == buffer)
        BindBufferOnKind(0, kGLESBufferDispatchIndirect);
    if (capsGLES->hasIndirectDraw && m_Buffers[kGLESBufferDrawIndirect] == buffer)
        BindBufferOnKind(0, kGLESBufferDrawIndirect);
    for (int32_t i = 0; i < kGLESUniformBufferSlots; ++i)
        if (m_UniformBuffers[i].name == buffer)
            BindUniformBuffer(i, 0);
    for (int32_t i = 0; i < kGLESTransformFeedbackSlots; ++i)
        if (m_TransformFeedbackBuffers[i] == buffer)
        {
            m_TransformFeedbackBuffers[i] = 0;
            gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLuint>(i), 0);
        }
    for (int32_t i = 0; i < kGLESShaderStorageSlots; ++i)
        if (m_ShaderStorageBuffers[i] == buffer)
            BindShaderStorageBuffer(i, 0);
    for (int32_t i = 0; i < kGLESAtomicCounterSlots; ++i)
        if (m_AtomicCounterBuffers[i] == buffer)
            BindAtomicCounterBuffer(i, 0);
    gl.glDeleteBuffers(1, &buffer);
    // Marks the caller's variable as deleted, so a second call with it does nothing.
    buffer = kGLESNoName;
}

void ApiGLES::BufferData(uint32_t buffer, GLESBufferKind kind, ptrdiff_t size, const void* data, uint32_t usage)
{
    gl.glBufferData(BindBuffer(buffer, kind), size, data, usage);
}

void ApiGLES::BufferSubData(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t size, const void* data)
{
    gl.glBufferSubData(BindBuffer(buffer, kind), offset, size, data);
}

// Returns null, after logging, when the entry point is absent or GL refuses the range. The caller
// must check the result before writing.
void* ApiGLES::MapBuffer(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t length, uint32_t access)
{
    const uint32_t target = BindBuffer(buffer, kind);
    void* mapped = gl.glMapBufferRange ? gl.glMapBufferRange(target, offset, length, access) : nullptr;
    if (!mapped)
        SubmitLogEntry(MakeLogEntry("OpenGL: could not map a buffer range; nothing was written to it", kLogModeError,
                                    kApiGLESBuffersFile, __LINE__));
    return mapped;
}

// GL unmaps whatever is bound to the target, so the buffer is bound again first; other binds may
// have happened since it was mapped.
void ApiGLES::UnmapBuffer(uint32_t buffer, GLESBufferKind kind)
{
    gl.glUnmapBuffer(BindBuffer(buffer, kind));
}

// The offset counts from the start of the mapped range, not of the buffer: after mapping from byte
// 256, offset 0 and length 64 flush bytes 256 to 319. The mapping must have been made with the
// explicit flush bit.
void ApiGLES::FlushMappedBuffer(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t length)
{
    gl.glFlushMappedBufferRange(BindBuffer(buffer, kind), offset, length);
}

void ApiGLES::CopyBufferSubData(uint32_t source, uint32_t destination, ptrdiff_t sourceOffset, ptrdiff_t destinationOffset,
                                ptrdiff_t size)
{
    // Both on their own targets: one shared upload target would hold only the last.
    const uint32_t writeTarget = BindBufferOnKind(destination, kGLESBufferCopyWrite);
    const uint32_t readTarget = BindBufferOnKind(source, kGLESBufferCopyRead);
    gl.glCopyBufferSubData(readTarget, writeTarget, sourceOffset, destinationOffset, size);
}

bool ApiGLES::ClearBuffer(uint32_t buffer, GLESBufferKind kind, ptrdiff_t offset, ptrdiff_t size)
{
    // Discarding the old contents of the range is fine because the memset overwrites all of it. A
    // failed map has already been logged by MapBuffer.
    void* mapped = MapBuffer(buffer, kind, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!mapped)
        return false;
    std::memset(mapped, 0, static_cast<size_t>(size));
    UnmapBuffer(buffer, kind);
    return true;
}

// Vertex input.

GLESObjectPair ApiGLES::CreateVertexArray()
{
    GLESObjectPair pair;
    gl.glGenVertexArrays(1, &pair.name);
    // Vertex arrays are not shared between contexts, so the name is kept with the context it was
    // made in.
    pair.context = m_CurrentContext;
    return pair;
}

void ApiGLES::BindVertexArray(GLESObjectPair vertexArray)
{
    CheckOwnerThread("BindVertexArray");
    // Name 0 means no vertex array in any context, so it matches by name alone; other names must
    // match as a whole pair.
    const bool hit = vertexArray.name == 0 ? m_VertexArray.name == 0 : m_VertexArray == vertexArray;
    if (CanSkip(hit))
        return;
    m_VertexArray = vertexArray;
    gl.glBindVertexArray(ContextName(vertexArray));
}

void ApiGLES::DeleteVertexArray(GLESObjectPair& vertexArray)
{
    if (vertexArray.name == 0 || vertexArray.name == kGLESNoName)
        return;
    // Moves the binding off the array before it is deleted, to the default one, or to 0 when the
    // default itself is going away.
    if (m_VertexArray == vertexArray)
        BindVertexArray(m_DefaultVertexArray == vertexArray ? GLESObjectPair{0, m_CurrentContext} : m_DefaultVertexArray);
    if (m_DefaultVertexArray == vertexArray)
        m_DefaultVertexArray = GLESObjectPair{0, m_CurrentContext};
    const uint32_t name = ContextName(vertexArray);
    if (gl.glDeleteVertexArrays)
        gl.glDeleteVertexArrays(1, &name);
    vertexArray = GLESObjectPair();
}

bool ApiGLES::IsVertexArray(GLESObjectPair vertexArray) const
{
    // GL reports a generated name as a vertex array only once it has been bound.
    return gl.glIsVertexArray && gl.glIsVertexArray(ContextName(vertexArray)) == GL_TRUE;
}

// Stride 0 means a constant value here, not tightly packed data as in GL. The index must be below
// 32 to fit the enable mask.
void ApiGLES::EnableVertexAttrib(int32_t index, uint32_t buffer, int32_t format, int32_t dimension, int32_t stride,
                                 uintptr_t offset)
{
    const uint32_t bit = 1u << index;
    if (stride != 0)
    {
        if (!CanSkip((m_EnabledAttributes & bit) != 0))
        {
            m_EnabledAttributes |= bit;
            gl.glEnableVertexAttribArray(static_cast<GLuint>(index));
        }
    }
    else
        DisableVertexAttrib(index);

    AttributeRecord& record = m_Attributes[index];
    const AttributeRecord wanted{buffer, static_cast<int16_t>(format), static_cast<int16_t>(dimension), stride, offset};
    // On the constant path DisableVertexAttrib has just reset the record, so the value is sent
    // again even when the arguments repeat.
    if (CanSkip(record.buffer == wanted.buffer && record.format == wanted.format && record.dimension == wanted.dimension &&
                record.stride == wanted.stride && record.offset == wanted.offset))
        return;
    record = wanted;
    // The attribute reads the array binding itself, whatever buffers are uploaded through.
    BindBufferOnKind(buffer, kGLESBufferArray);
    const GLESVertexFormatTranslation& translation =
        vertexFormats[format >= 0 && format < kGLESVertexFormatCount ? format : 0];
    if (stride != 0)
    {
        const void* pointer = reinterpret_cast<const void*>(offset);
        // The integer variant hands the shader unconverted integers. The other converts to float,
        // where a normalized unsigned byte of 255 becomes 1.0.
        if (translation.integer)
            gl.glVertexAttribIPointer(static_cast<GLuint>(index), dimension, translation.type, stride, pointer);
        else
            gl.glVertexAttribPointer(static_cast<GLuint>(index), dimension, translation.type,
                                     translation.normalized ? GL_TRUE : GL_FALSE, stride, pointer);
        return;
    }
    // No per-vertex data: a constant stands in, chosen by the format and the offset.
    static const float kConstants[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 0}};
    const float kFloatSet[4] = {1, 0, 0, -1};
    const float kFloatUnset[4] = {0, 0, -1, 0};
    const float* value = nullptr;
    if (format == 0)
        value = offset != 0 ? kFloatSet : kFloatUnset;
    else
    {
        const uintptr_t bits = sizeof(uintptr_t) * 8;
        // Rotates the offset right by two bits, so only multiples of 4 give small selectors: 4
        // picks entry 1, all ones, and 16 picks entry 4. Offset 5 moves its low bit to the top,
        // leaves the range and falls back to entry 0.
        const uintptr_t selector = (offset >> 2) | (offset << (bits - 2));
        value = kConstants[selector >= 1 && selector <= 4 ? selector : 0];
    }
    gl.glVertexAttrib4fv(static_cast<GLuint>(index), value);
}

void ApiGLES::DisableVertexAttrib(int32_t index)
{
    const uint32_t bit = 1u << index;
    // Format -1 marks the record as unset, so the next EnableVertexAttrib with a real format sends
    // its pointer again. The reset comes before the skip test because it is needed even if the
    // array is already disabled.
    m_Attributes[index] = AttributeRecord{0, -1, 0, 0, 0};
    if (CanSkip((m_EnabledAttributes & bit) == 0))
        return;
    m_EnabledAttributes &= ~bit;
    gl.glDisableVertexAttribArray(static_cast<GLuint>(index));
}
