// Compute on the OpenGL ES device: compute programs and their uniforms,
// compute buffers and the compute shaders' constant buffers, the shared
// counter buffer, kernel resources and dispatches, random-write targets,
// and the memory barriers between GPU writes and later reads.
#include <GLES3/gl32.h>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeProgramGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGfxDeviceGLESComputeFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
// Both flags travel in the high bits of a binding number, and BindComputeBuffer takes the unit
// from the low 16 bits: 0x80000003 is texture unit 3 and 0x40000003 is image unit 3. A binding
// with neither flag is a plain shader storage binding.
constexpr uint32_t kTextureBufferUnitBit = 0x80000000u;
constexpr uint32_t kTextureBufferImageBit = 0x40000000u;
// Counters are written by shaders as atomic counters but moved by buffer copies and uploads, so a
// counter that changes place has to wait for both kinds of access.
constexpr uint32_t kCounterCopyBarriers = kGLESBarrierAtomicCounter | kGLESBarrierBufferUpdate;

void LogComputeError(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kGfxDeviceGLESComputeFile, __LINE__));
}

ComputeProgramGLES* ProgramOf(ComputeProgramHandle handle)
{
    return static_cast<ComputeProgramGLES*>(handle.object);
}

// The handle is a buffer id stored in a pointer's bits, so it must never be dereferenced. A null
// handle gives id 0, which FindComputeBuffer treats as no buffer.
uint32_t IdOf(void* handle)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}

// Storage of the buffer's whole size, made when none exists yet.
DataBufferGLES& ContentsOf(BufferGLES& buffer)
{
    // SetData can put other storage in the buffer's place, so callers fetch this reference after
    // any such call and don't keep it across one.
    if (!buffer.storage)
        buffer.SetData(nullptr);
    buffer.storage->EnsureSize(static_cast<int64_t>(buffer.desc.size));
    return *buffer.storage;
}

// The counter's own four bytes are acquired on first use. They are not the current value while the
// buffer holds a shared slot, because shaders then count in the shared buffer.
DataBufferGLES& CounterOf(BufferGLES& buffer)
{
    if (!buffer.counter)
        buffer.counter = DataBuffersGLES::Get().Acquire(4, 9, true);
    return *buffer.counter;
}

// A CPU access of `size` bytes at `offset` must lie inside the buffer.
bool IsInsideBuffer(const BufferGLES& buffer, size_t offset, size_t size, const char* what)
{
    // The offset is tested first so that the subtraction cannot wrap, and offset and size are
    // never added, as that sum could overflow. With 16 bytes, offset 12 and size 8, the test is 8
    // <= 4, so the access is refused and logged.
    if (offset <= buffer.desc.size && size <= buffer.desc.size - offset)
        return true;
    LogComputeError(Format("Compute buffer %s of %llu bytes at offset %llu is outside its %llu bytes; nothing was %s", what,
                           static_cast<unsigned long long>(size), static_cast<unsigned long long>(offset),
                           static_cast<unsigned long long>(buffer.desc.size), std::strcmp(what, "read") == 0 ? "read" : "written"));
    return false;
}
} // namespace

// Both the capability and the loaded entry point are required, since calling a missing entry point
// would jump through a null pointer.
bool GfxDeviceGLES::HasCompute() const
{
    return m_Api.capsGLES->hasCompute && m_Api.gl.glDispatchCompute;
}

// Created on first use. Code that just wants to look something up tests m_ComputeBuffers or goes
// through FindComputeBuffer, so that a lookup doesn't create the registry.
ComputeBuffersGLES& GfxDeviceGLES::GetComputeBuffers()
{
    if (!m_ComputeBuffers)
    {
        void* memory = AllocateMemory(sizeof(ComputeBuffersGLES), alignof(ComputeBuffersGLES), kMemGfxDevice, 0, kGfxDeviceGLESComputeFile,
                                      __LINE__);
        m_ComputeBuffers = new (memory) ComputeBuffersGLES();
    }
    return *m_ComputeBuffers;
}

void GfxDeviceGLES::ReleaseComputeBuffers()
{
    if (!m_ComputeBuffers)
        return;
    // The object was built with placement new in memory from AllocateMemory, so it is destroyed by
    // hand and its memory returned under the same label. Clearing the pointer makes later lookups
    // find nothing and lets GetComputeBuffers build a new registry.
    m_ComputeBuffers->~ComputeBuffersGLES();
    FreeMemory(m_ComputeBuffers, kMemGfxDevice);
    m_ComputeBuffers = nullptr;
}

BufferGLES* GfxDeviceGLES::FindComputeBuffer(uint32_t id) const
{
    return m_ComputeBuffers && id != 0 ? m_ComputeBuffers->Find(id) : nullptr;
}

// Programs.

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    return CreateComputeProgram(reinterpret_cast<const char*>(code), size, nullptr);
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const char* source, size_t size, const char* name)
{
    if (!HasCompute())
        return {};
    return {CreateComputeProgramGLES(m_Api, source, size, name)};
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ComputeProgramGLES* record = ProgramOf(program);
    // A program in use is unbound through m_State first. GL would otherwise keep the deleted
    // program alive while it is current, and the tracked state would go on naming it.
    if (record && m_Api.GetCurrentProgram() == record->program)
        m_State.SetProgram(0, false, 0, 0);
    DestroyComputeProgramGLES(m_Api, record);
    // Just the caller's handle is emptied; copies of it made elsewhere still point to the
    // destroyed record.
    program.object = nullptr;
}

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle program)
{
    if (ComputeProgramGLES* record = ProgramOf(program))
        ResolveComputeProgramGLES(m_Api, *record);
}

// Finds the uniform by its location among the program's value parameters and builds the
// description that the shared setter needs. A location that matches no parameter is ignored
// without a message.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, uint32_t location, size_t size, const void* data)
{
    ComputeProgramGLES* record = ProgramOf(program);
    if (!record)
        return;
    // Resolving comes before the loop because the loop depends on the program's parameter list.
    ResolveComputeProgramGLES(m_Api, *record);
    for (const GpuValueParameter& value : record->parameters.GetValueParams())
    {
        if (value.index != static_cast<int32_t>(location))
            continue;
        ComputeShaderParam uniform;
        // Bools are set as integers.
        uniform.type = value.type == GpuProgramParameters::kValueBool ? GpuProgramParameters::kValueInt : value.type;
        uniform.offset = value.index;
        uniform.arraySize = value.arraySize;
        uniform.rowCount = value.rows;
        uniform.colCount = value.columns;
        SetComputeUniformGLES(m_Api, *record, uniform, size, data);
        return;
    }
}

// Here the caller supplies the full description, so there is no parameter search, and this
// overload does not resolve the program itself.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeShaderParam& uniform, size_t size, const void* data)
{
    if (ComputeProgramGLES* record = ProgramOf(program))
        SetComputeUniformGLES(m_Api, *record, uniform, size, data);
}

// Gives null until the program is resolved, so callers must be ready for that. The result is the
// record's own data, not a copy, and must not be used after DestroyComputeProgram.
const uint32_t* GfxDeviceGLES::GetComputeThreadGroupSize(ComputeProgramHandle program) const
{
    const ComputeProgramGLES* record = ProgramOf(program);
    return record && record->resolved ? record->threadGroupSize : nullptr;
}

// Constant buffers of compute shaders.

void GfxDeviceGLES::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** handles)
{
    for (int32_t i = 0; i < count && i < kComputeMaxConstantBuffers; ++i)
    {
        // Cleared before the compute check, so without compute support each visited handle is null
        // and the update and destroy methods skip it. Handles beyond kComputeMaxConstantBuffers
        // are not touched.
        handles[i] = nullptr;
        if (!HasCompute())
            continue;
        GfxBufferDesc desc;
        desc.size = sizes[i];
        desc.target = kGfxBufferTargetCompute;
        desc.usage = kGLESBufferModeDynamic;
        desc.id = static_cast<uint32_t>(CreateBufferID());
        void* memory = AllocateMemory(sizeof(BufferGLES), alignof(BufferGLES), kMemGfxDevice, 0, kGfxDeviceGLESComputeFile, __LINE__);
        // CreateBuffer passes false here and DeleteBuffer later destroys and frees that buffer
        // itself. These buffers are added with true, and DestroyComputeConstantBuffers ends them
        // with nothing more than Remove.
        GetComputeBuffers().Add(new (memory) BufferGLES(desc), true);
        handles[i] = reinterpret_cast<void*>(static_cast<uintptr_t>(desc.id));
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int32_t count, void** handles)
{
    for (int32_t i = 0; i < count && i < kComputeMaxConstantBuffers; ++i)
    {
        const uint32_t id = IdOf(handles[i]);
        // A successful lookup also proves that m_ComputeBuffers exists, which the next call relies
        // on. The id is given back after the removal, so it cannot be handed out again while the
        // registry still lists it.
        if (id != 0 && FindComputeBuffer(id))
        {
            m_ComputeBuffers->Remove(id);
            FreeBufferID(static_cast<int32_t>(id));
        }
        handles[i] = nullptr;
    }
}

// Uploads the constant buffers whose dirty bit is set, then binds each one the kernel uses. A
// clean buffer is still bound, because another kernel may have taken its binding since.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int32_t count, void** handles, const void* data)
{
    const ComputeConstantBufferUpdate* update = static_cast<const ComputeConstantBufferUpdate*>(data);
    if (!update)
        return;
    // The usable bindings are the smaller of what the context offers and what the device tracks,
    // so neither limit is exceeded.
    const int32_t slots = m_Api.capsGLES->maxUniformBufferBindings < kGLESUniformBufferSlots ? m_Api.capsGLES->maxUniformBufferBindings
                                                                                             : kGLESUniformBufferSlots;
    for (int32_t i = 0; i < count && i < kComputeMaxConstantBuffers; ++i)
    {
        // Negative: unused by the kernel, or a property's buffer this device leaves alone.
        const int32_t binding = update->bindPoints[i];
        BufferGLES* buffer = FindComputeBuffer(IdOf(handles[i]));
        if (binding < 0 || binding >= slots || !buffer)
            continue;
        if (update->dirtyMask & (1u << i))
        {
            // The upload is cut to the buffer's size, and the range check adds in 64 bits so that
            // it cannot wrap. With offset 240, 32 bytes and a block of 256, the end is 272, so the
            // upload is skipped and the buffer is bound with its earlier contents.
            const uint64_t bytes = update->sizes[i] < buffer->desc.size ? update->sizes[i] : buffer->desc.size;
            if (update->block && static_cast<uint64_t>(update->offsets[i]) + bytes <= static_cast<uint64_t>(update->blockSize))
            {
                // Storage the GPU may still read is swapped for fresh storage first.
                buffer->SetData(nullptr);
                buffer->storage->Upload(0, static_cast<int64_t>(bytes), update->block + update->offsets[i]);
            }
        }
        // Looked up after the upload because SetData may have changed the storage; an earlier
        // reference could bind the old one.
        DataBufferGLES& contents = ContentsOf(*buffer);
        contents.RecordUse();
        m_Api.BindUniformBuffer(binding, contents.GetName());
    }
}

// Kernel resources and dispatches.

void GfxDeviceGLES::UpdateComputeResources(ComputeProgramHandle, const void* resources)
{
    // Binding here also notes the barriers the kernel needs and the resources it will write. Those
    // notes are consumed by ApplyMemoryBarriers in the dispatch, so this must run before the
    // dispatch it prepares.
    const ComputeShaderKernelState* state = static_cast<const ComputeShaderKernelState*>(resources);
    if (!state)
        return;
    for (int32_t t = 0; t < state->textureCount && t < kComputeMaxTextures; ++t)
    {
        GLESTexture* texture = TextureIdMapGLES::Find(static_cast<TextureID>(state->textureID[t]));
        const int32_t unit = state->textureBindPoint[t];
        if (unit < 0 || unit >= kGLESTextureUnits)
            continue;
        if (texture)
            m_Barriers.Use(texture->writeEpoch, kGLESBarrierTextureFetch);
        // A missing texture binds name 0 rather than being skipped, so the unit doesn't keep what
        // an earlier kernel or draw left there. The unit's sampler code is passed back unchanged.
        const uint32_t name = texture ? texture->name : 0;
        const uint32_t target = texture && texture->name != 0 ? texture->target : GL_TEXTURE_2D;
        m_State.SetTexture(name, target, unit, m_State.GetUnitSamplerCode(unit));
    }
    for (int32_t b = 0; b < state->inBufferCount && b < kComputeMaxInBuffers; ++b)
        BindComputeBuffer(static_cast<uint32_t>(state->inBufferID[b]), state->inBindPoint[b], state->inCounter[b], false);
    for (int32_t o = 0; o < state->outCount && o < kComputeMaxOutBuffers; ++o)
    {
        // One output list holds both textures and buffers. The flag bit tells which id array
        // applies, and it is masked off to leave the image unit.
        const int32_t binding = state->outBindPoint[o];
        if (binding & kComputeBindTextureBit)
            BindImageTexture(static_cast<TextureID>(state->outTextureID[o]), binding & ~kComputeBindTextureBit, state->outMipLevel[o]);
        else
            BindComputeBuffer(static_cast<uint32_t>(state->outBufferID[o]), binding, state->outCounter[o], true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, int32_t x, int32_t y, int32_t z)
{
    const ComputeProgramGLES* record = ProgramOf(program);
    if (!record || !HasCompute())
        return;
    m_State.SetProgram(record->program, false, 0, 0);
    // Issued directly before the dispatch, when all bindings have noted their needs. Any later and
    // the kernel could read data that earlier shader writes have not made visible.
    ApplyMemoryBarriers(kGLESBarriersBeforeDispatch);
    m_Api.DispatchCompute(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z));
}

// The group counts come from a registered buffer at argsOffset. An unknown id drops the dispatch.
void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, uint32_t argsBufferId, uint32_t argsOffset)
{
    const ComputeProgramGLES* record = ProgramOf(program);
    BufferGLES* arguments = FindComputeBuffer(argsBufferId);
    if (!record || !arguments || !HasCompute())
        return;
    m_State.SetProgram(record->program, false, 0, 0);
    // Arguments a shader wrote are commands to read: the dispatch waits for them too.
    m_Barriers.Use(arguments->writeEpoch, kGLESBarrierCommand);
    // The command bit is added to the issue mask because the usual set for dispatches is chosen
    // without regard to indirect arguments; the need noted above has to be allowed through here.
    ApplyMemoryBarriers(kGLESBarriersBeforeDispatch | kGLESBarrierCommand);
    DataBufferGLES& contents = ContentsOf(*arguments);
    contents.RecordUse();
    m_Api.DispatchComputeIndirect(contents.GetName(), argsOffset);
}

// Issues the noted barriers that issueMask allows, then stamps the resources about to be written.
// The epoch is read after Apply, so that the new writes are not counted as covered by a barrier
// issued before them.
void GfxDeviceGLES::ApplyMemoryBarriers(uint32_t issueMask)
{
    m_Barriers.SetIssueMask(issueMask);
    m_Barriers.Apply(m_Api);
    // What this work writes is written in the epoch it runs in.
    const uint64_t epoch = m_Barriers.GetEpoch();
    // Pending writes hold ids rather than pointers, since a texture or buffer may be deleted
    // between its binding and this call. An id that is no longer found is passed over.
    for (const PendingWrite& write : m_PendingWrites)
    {
        if (write.kind == PendingWrite::kTexture)
        {
            if (GLESTexture* texture = TextureIdMapGLES::Find(write.id))
                texture->writeEpoch = epoch;
        }
        else if (BufferGLES* buffer = FindComputeBuffer(write.id))
            (write.kind == PendingWrite::kCounter ? buffer->counterEpoch : buffer->writeEpoch) = epoch;
    }
    // Emptied so that the next draw or dispatch doesn't stamp these resources again for bindings
    // it did not make.
    m_PendingWrites.clear();
}

void GfxDeviceGLES::BindImageTexture(TextureID id, int32_t unit, int32_t level)
{
    GLESTexture* texture = id != 0 ? TextureIdMapGLES::Find(id) : nullptr;
    // The unit must lie below the context's limit for random-write targets. A failed check leaves
    // the image unit as it was, and no write is recorded.
    if (!texture || texture->name == 0 || unit < 0 || unit >= m_Api.capsGLES->maxRandomWriteTargets || !m_Api.gl.glBindImageTexture)
        return;
    uint32_t name = texture->name;
    uint32_t format = m_Api.translate.GetFormat(texture->format).internalFormat;
    // Images cannot be sRGB: such a texture is bound through a linear view of it.
    if (format == GL_SRGB8 || format == GL_SRGB8_ALPHA8)
    {
        const uint32_t linear = format == GL_SRGB8 ? GL_RGB8 : GL_RGBA8;
        if (!m_Api.capsGLES->hasTextureView || !m_Api.gl.glTextureView)
            return;
        // The view is made once and kept with the texture. It shares the texture's storage and
        // spans all its levels and layers, so level numbers mean the same in both and writes
        // through it appear in the texture.
        if (texture->imageView == 0)
        {
            texture->imageView = m_Api.CreateTexture();
            m_Api.gl.glTextureView(texture->imageView, texture->target, texture->name, linear, 0, static_cast<GLuint>(texture->mipCount), 0,
                                   static_cast<GLuint>(texture->depth));
        }
        name = texture->imageView;
        format = linear;
    }
    // Even with a linear view bound, the epoch used is that of the original texture, because the
    // storage is the same. The new write is queued and stamped later, so that this barrier is
    // judged by earlier writes alone.
    m_Barriers.Use(texture->writeEpoch, kGLESBarrierShaderImageAccess);
    m_PendingWrites.push_back(PendingWrite{id, PendingWrite::kTexture});
    // For these targets the whole level is bound with all its layers, and GL then ignores the
    // layer argument of 0. Access is write-only, so the shader cannot rely on reading through this
    // binding.
    const bool layered = texture->target == GL_TEXTURE_3D || texture->target == GL_TEXTURE_2D_ARRAY ||
                         texture->target == GL_TEXTURE_CUBE_MAP || texture->target == GL_TEXTURE_CUBE_MAP_ARRAY;
    m_Api.gl.glBindImageTexture(static_cast<GLuint>(unit), name, level, layered ? GL_TRUE : GL_FALSE, 0, GL_WRITE_ONLY, format);
}

TextureID GfxDeviceGLES::TextureBufferView(BufferGLES& buffer)
{
    // The view is created once for each buffer and kept until ForgetComputeBuffer deletes it. A
    // result of 0 means that no view could be made, and BindComputeBuffer then binds nothing.
    if (buffer.textureView != 0)
        return buffer.textureView;
    if (!m_Api.capsGLES->hasTextureBuffer || !m_Api.gl.glTexBuffer)
        return 0;
    // The view reads the buffer as unsigned 32-bit words.
    const TextureID id = CreateTextureID();
    GLESTexture* texture = TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_BUFFER, id);
    if (!texture)
        return 0;
    texture->format = GraphicsFormatFromGLInternalFormat(m_Api.translate, GL_R32UI);
    // The width counts 32-bit texels, so a buffer of 1024 bytes is 256 wide.
    texture->width = static_cast<int32_t>(buffer.desc.size / 4);
    // glTexBuffer works on the texture bound to the active unit, so the view is bound first. Going
    // through m_State keeps the tracked binding of unit 0 correct.
    m_State.SetTexture(texture->name, GL_TEXTURE_BUFFER, 0, m_State.GetUnitSamplerCode(0));
    m_Api.gl.glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, ContentsOf(buffer).GetName());
    buffer.textureView = id;
    return id;
}

// Binds a buffer as a texture, an image or shader storage, depending on the flags in the binding,
// then notes its barriers and writes. An id that isn't registered binds nothing.
void GfxDeviceGLES::BindComputeBuffer(uint32_t id, int32_t binding, const ComputeCounterPair& counter, bool write)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (!buffer)
        return;
    DataBufferGLES& contents = ContentsOf(*buffer);
    const uint32_t bits = static_cast<uint32_t>(binding);
    if (bits & (kTextureBufferUnitBit | kTextureBufferImageBit))
    {
        const TextureID view = TextureBufferView(*buffer);
        GLESTexture* texture = view != 0 ? TextureIdMapGLES::Find(view) : nullptr;
        const int32_t unit = static_cast<int32_t>(bits & 0xFFFFu);
        if (!texture)
            return;
        // BindImageTexture looks at the texture's epoch alone, so the view takes over the
        // buffer's. Without this, a shader's earlier write to the buffer would go unnoticed when
        // the view is bound.
        texture->writeEpoch = buffer->writeEpoch;
        if ((bits & kTextureBufferUnitBit) && unit < kGLESTextureUnits)
        {
            m_Barriers.Use(buffer->writeEpoch, kGLESBarrierTextureFetch);
            m_State.SetTexture(texture->name, GL_TEXTURE_BUFFER, unit, m_State.GetUnitSamplerCode(unit));
        }
        else if (bits & kTextureBufferImageBit)
            BindImageTexture(view, unit, 0);
    }
    else
    {
        const int32_t slots = m_Api.capsGLES->maxShaderStorageBindings < kGLESShaderStorageSlots ? m_Api.capsGLES->maxShaderStorageBindings
                                                                                                 : kGLESShaderStorageSlots;
        if (binding < 0 || binding >= slots)
            return;
        m_Api.BindShaderStorageBuffer(binding, contents.GetName());
    }
    // A written buffer is read too: what earlier work wrote must be visible first.
    m_Barriers.Use(buffer->writeEpoch, kGLESBarrierShaderStorage);
    // An arguments buffer may next be read as draw or dispatch commands, which a storage barrier
    // does not cover.
    if (buffer->desc.target & kGLESBufferTargetArguments)
        m_Barriers.Use(buffer->writeEpoch, kGLESBarrierCommand);
    contents.RecordUse();
    if (write)
    {
        // Queued under the buffer's own id even when it was bound as an image, since
        // BindImageTexture queues just the view's texture.
        m_PendingWrites.push_back(PendingWrite{id, PendingWrite::kContents});
        contents.RecordWrite();
    }
    // A negative binding or slot means that the kernel uses no counter with this buffer.
    if (counter.binding >= 0 && counter.slot >= 0)
        ClaimCounterSlot(*buffer, counter);
}

// Moves the buffer's counter into the shared counter buffer at the slot the shader expects, then
// binds that buffer. At any time a slot has one owner at most, and sharedCounterSlot and the
// slot's owner entry must change together.
void GfxDeviceGLES::ClaimCounterSlot(BufferGLES& buffer, const ComputeCounterPair& counter)
{
    // The incoming slot is a byte offset, so 8 means slot 2; the copies below multiply by 4 to get
    // back to bytes.
    const int32_t slot = counter.slot / 4;
    const int32_t bindings = m_Api.capsGLES->maxAtomicCounterBindings < kGLESAtomicCounterSlots ? m_Api.capsGLES->maxAtomicCounterBindings
                                                                                                : kGLESAtomicCounterSlots;
    if (!buffer.withCounter || slot >= ComputeBuffersGLES::kCounterSlots || counter.binding >= bindings)
        return;
    ComputeBuffersGLES& buffers = GetComputeBuffers();
    DataBufferGLES& shared = buffers.GetSharedCounters();
    // The slot's holder takes its counter back first.
    if (BufferGLES* owner = buffers.GetSlotOwner(slot); owner && owner != &buffer)
    {
        // The copy runs now rather than with the next dispatch, so the barrier has to be issued
        // now too. The old owner's value must be saved before the slot is overwritten below, or
        // its count would be lost.
        m_Barriers.UseNow(m_Api, owner->counterEpoch, kCounterCopyBarriers);
        CounterOf(*owner).CopySubData(shared, slot * 4, 0, 4);
        owner->sharedCounterSlot = -1;
        buffers.SetSlotOwner(slot, nullptr);
    }
    if (buffer.sharedCounterSlot != slot)
    {
        m_Barriers.UseNow(m_Api, buffer.counterEpoch, kCounterCopyBarriers);
        // A buffer that already holds another slot has its live value there, so the value is
        // copied within the shared buffer and the old slot is released. Otherwise its own counter
        // is the source. Moving from slot 1 to slot 3 copies bytes 4 to 7 onto bytes 12 to 15.
        if (buffer.sharedCounterSlot >= 0)
        {
            shared.CopySubData(shared, buffer.sharedCounterSlot * 4, slot * 4, 4);
            buffers.SetSlotOwner(buffer.sharedCounterSlot, nullptr);
        }
        else
            shared.CopySubData(CounterOf(buffer), 0, slot * 4, 4);
        buffer.sharedCounterSlot = slot;
        buffers.SetSlotOwner(slot, &buffer);
    }
    // Queued even when the slot did not change, because each kernel that binds the counter may
    // change it.
    m_PendingWrites.push_back(PendingWrite{buffer.desc.id, PendingWrite::kCounter});
    shared.RecordUse();
    m_Api.BindAtomicCounterBuffer(counter.binding, shared.GetName());
}

// Random-write targets.

void GfxDeviceGLES::SetRandomWriteTarget(int32_t index, TextureID texture, int32_t bufferId)
{
    if (index < 0 || index >= kGLESRandomWriteTargets)
    {
        LogComputeError("Random write target index out of bounds");
        return;
    }
    // An index holds a texture or a buffer, never both.
    m_RandomWriteHighest = index > m_RandomWriteHighest ? index : m_RandomWriteHighest;
    // Callers pass 0 for the kind they don't set, so assigning both arrays replaces whatever the
    // index held before.
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = bufferId;
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    SetRandomWriteTarget(index, texture, 0);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, int32_t bufferId)
{
    SetRandomWriteTarget(index, 0, bufferId);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    // Clearing stops at the highest index set since the last clear. After that the mark is -1, so
    // a second clear does nothing.
    for (int32_t i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = 0;
        m_RandomWriteBuffers[i] = 0;
    }
    m_RandomWriteHighest = -1;
}

// Compute buffer contents and counters from the CPU.

void GfxDeviceGLES::SetComputeBufferData(GfxBuffer* gfxBuffer, const void* data, size_t size, size_t offset)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(gfxBuffer);
    if (!buffer || !data || size == 0 || !IsInsideBuffer(*buffer, offset, size, "write"))
        return;
    // Earlier shader writes must land before this upload, or they could replace the new bytes.
    m_Barriers.UseNow(m_Api, buffer->writeEpoch, kGLESBarrierBufferUpdate);
    // Written into the existing storage, not into storage swapped in by SetData, because a partial
    // upload must leave the rest of the buffer intact.
    ContentsOf(*buffer).Upload(static_cast<int64_t>(offset), static_cast<int64_t>(size), data);
}

// Reads back through a mapping without the unsynchronized flag, so GL waits for pending GPU work
// on the buffer and the calling thread can stall here.
void GfxDeviceGLES::GetComputeBufferData(GfxBuffer* gfxBuffer, void* destination, size_t size, size_t offset)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(gfxBuffer);
    if (!buffer || !destination || size == 0 || !IsInsideBuffer(*buffer, offset, size, "read"))
        return;
    m_Barriers.UseNow(m_Api, buffer->writeEpoch, kGLESBarrierBufferUpdate);
    DataBufferGLES& contents = ContentsOf(*buffer);
    const void* mapped = contents.Map(static_cast<int64_t>(offset), static_cast<int64_t>(size), GL_MAP_READ_BIT);
    // A range the driver cannot map is reported there; nothing is copied.
    if (!mapped)
        return;
    // The mapped pointer already stands at the requested offset, so the copy starts at its
    // beginning.
    std::memcpy(destination, mapped, size);
    contents.Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(GfxBuffer* gfxBuffer, uint32_t value)
{
    BufferGLES* buffer = static_cast<BufferGLES*>(gfxBuffer);
    if (!buffer || !buffer->withCounter)
        return;
    m_Barriers.UseNow(m_Api, buffer->counterEpoch, kCounterCopyBarriers);
    CounterOf(*buffer).Upload(0, 4, &value);
    // While the buffer holds a slot, shaders count in the shared buffer, and the slot's value is
    // later copied back over the buffer's own counter. Setting just the own counter would
    // therefore have no effect.
    if (buffer->sharedCounterSlot >= 0 && m_ComputeBuffers)
        m_ComputeBuffers->GetSharedCounters().Upload(buffer->sharedCounterSlot * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(GfxBuffer* gfxSource, GfxBuffer* gfxDestination, uint32_t destinationOffset)
{
    BufferGLES* source = static_cast<BufferGLES*>(gfxSource);
    BufferGLES* destination = static_cast<BufferGLES*>(gfxDestination);
    if (!source || !destination || !source->withCounter || !IsInsideBuffer(*destination, destinationOffset, 4, "write"))
        return;
    // Two waits are needed because a buffer's counter and its contents carry separate epochs.
    m_Barriers.UseNow(m_Api, source->counterEpoch, kCounterCopyBarriers);
    m_Barriers.UseNow(m_Api, destination->writeEpoch, kGLESBarrierBufferUpdate);
    // The counter lives in its shared slot while it holds one.
    DataBufferGLES& from = source->sharedCounterSlot >= 0 && m_ComputeBuffers ? m_ComputeBuffers->GetSharedCounters() : CounterOf(*source);
    // The offset must be chosen by the same condition as the source: slot 3 is read at byte 12 of
    // the shared buffer, while a buffer's own counter sits at byte 0.
    const int64_t fromOffset = source->sharedCounterSlot >= 0 && m_ComputeBuffers ? source->sharedCounterSlot * 4 : 0;
    ContentsOf(*destination).CopySubData(from, fromOffset, destinationOffset, 4);
}

void GfxDeviceGLES::CopyBuffer(GfxBuffer* gfxSource, GfxBuffer* gfxDestination)
{
    BufferGLES* source = static_cast<BufferGLES*>(gfxSource);
    BufferGLES* destination = static_cast<BufferGLES*>(gfxDestination);
    if (!source || !destination || source->desc.size != destination->desc.size || source->desc.size == 0)
        return;
    // One barrier for the later of the two writes also covers the earlier one.
    m_Barriers.UseNow(m_Api, source->writeEpoch > destination->writeEpoch ? source->writeEpoch : destination->writeEpoch,
                      kGLESBarrierBufferUpdate);
    ContentsOf(*destination).CopySubData(ContentsOf(*source), 0, 0, static_cast<int64_t>(source->desc.size));
}

// DeleteBuffer calls this before it destroys the buffer, so that the registry keeps no pointer to
// freed memory.
void GfxDeviceGLES::ForgetComputeBuffer(BufferGLES& buffer)
{
    if (buffer.textureView != 0)
    {
        // The texture is deleted while its id is still reserved; freeing the id first would let a
        // new texture receive it.
        DeleteTexture(buffer.textureView);
        FreeTextureID(buffer.textureView);
        buffer.textureView = 0;
    }
    // The entry is removed if it is this very buffer, so another buffer registered under the same
    // id stays in place.
    if (m_ComputeBuffers && buffer.desc.id != 0 && m_ComputeBuffers->Find(buffer.desc.id) == &buffer)
        m_ComputeBuffers->Remove(buffer.desc.id);
}
