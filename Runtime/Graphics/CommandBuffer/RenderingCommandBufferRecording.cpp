// Writing commands: the code and the record at their alignments, with zero
// bytes in the gaps, and the objects the commands name in the side lists.
#include <cstring>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
// Equal values are not merged: adding the same id twice gives two entries with two indices.
template <class List, class Value>
int32_t Append(List& list, const Value& value)
{
    list.push_back(value);
    return int32_t(list.size() - 1);
}
} // namespace

void RenderingCommandBuffer::AppendCode(int32_t code)
{
    // A stream of 13 bytes gets its code at 16, with bytes 13 to 15 zeroed, and ends at 20.
    const size_t at = AlignRenderingCommandOffset(m_Stream.size(), 4);
    m_Stream.resize_filled(at + sizeof(code), 0);
    std::memcpy(m_Stream.data() + at, &code, sizeof(code));
}

// Adds no padding of its own, so the stream may end unaligned; the next AppendCode rounds up from
// there.
void RenderingCommandBuffer::AppendRaw(const void* bytes, size_t size)
{
    const size_t at = m_Stream.size();
    m_Stream.resize_uninitialized(at + size);
    // Skipped for size 0, where bytes may be null, which memcpy does not allow.
    if (size)
        std::memcpy(m_Stream.data() + at, bytes, size);
}

// The pointer leads into the stream's own storage, so the record must be filled before anything
// else is appended, as growing may move it. After a code ending at 20, a record with alignment 16
// starts at 32. Record bytes the caller leaves alone read as zero.
uint8_t* RenderingCommandBuffer::AppendCommand(int32_t kind, size_t recordSize)
{
    AppendCode(kind);
    const size_t at = AlignRenderingCommandOffset(m_Stream.size(), GetRenderingCommandAlignment(kind));
    m_Stream.resize_filled(at + recordSize, 0);
    return m_Stream.data() + at;
}

int32_t RenderingCommandBuffer::AddTexture(int32_t textureInstanceID)
{
    return Append(m_Textures, textureInstanceID);
}

int32_t RenderingCommandBuffer::AddMaterial(int32_t materialInstanceID)
{
    return Append(m_Materials, materialInstanceID);
}

int32_t RenderingCommandBuffer::AddRenderTexture(int32_t renderTextureInstanceID)
{
    return Append(m_RenderTextures, renderTextureInstanceID);
}

int32_t RenderingCommandBuffer::AddPropertyBlock(ShaderPropertySheet& block)
{
    // This reference belongs to the list entry and is dropped by Clear.
    block.AddRef();
    return Append(m_PropertyBlocks, &block);
}

int32_t RenderingCommandBuffer::AddRendererEntry(const RenderingRendererEntry& entry)
{
    return Append(m_RendererEntries, entry);
}

int32_t RenderingCommandBuffer::AddFence(GPUFence& fence)
{
    fence.Retain();
    return Append(m_Fences, &fence);
}

int32_t RenderingCommandBuffer::AddManagedObject(ScriptingObjectPtr object)
{
    // The handle is acquired in its final place in the list, so no second copy of a strong handle
    // exists; ReleaseHandles frees it.
    m_ManagedObjects.emplace_back();
    m_ManagedObjects.back().AcquireStrong(object);
    return int32_t(m_ManagedObjects.size() - 1);
}
