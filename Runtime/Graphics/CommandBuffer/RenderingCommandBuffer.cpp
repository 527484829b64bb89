/*
 * Builds, copies and tears down command buffers. Create and CreateCopy place the object in
 * labelled memory with one reference, and Release undoes this by hand when the last one goes:
 * destructor first, then the memory. Blocks and fences are counted per list entry, so copying adds
 * a reference for each and Clear, which the destructor also runs, drops them.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.cpp";

template <class... Args>
RenderingCommandBuffer* NewCommandBuffer(MemLabelId label, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(RenderingCommandBuffer), alignof(RenderingCommandBuffer), label, 0, kSourceFile, __LINE__);
    // Null when the allocation fails, so callers of Create and CreateCopy must check.
    return memory ? new (memory) RenderingCommandBuffer(label, args...) : nullptr;
}
} // namespace

RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabelId label, const char* name)
{
    return NewCommandBuffer(label, name);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(MemLabelId label, const RenderingCommandBuffer& source)
{
    return NewCommandBuffer(label, source);
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const char* name)
    : m_Label(label), m_Stream(label), m_PropertyBlocks(label), m_RendererEntries(label), m_Textures(label), m_Materials(label),
      m_RenderTextures(label), m_Name(name ? name : "", label), m_Fences(label), m_ManagedObjects(kMemDynamicArray)
{
}

RenderingCommandBuffer::RenderingCommandBuffer(MemLabelId label, const RenderingCommandBuffer& source)
    : RenderingCommandBuffer(label, source.GetName())
{
    m_Stream = source.m_Stream;
    m_RendererEntries = source.m_RendererEntries;
    m_Textures = source.m_Textures;
    m_Materials = source.m_Materials;
    m_RenderTextures = source.m_RenderTextures;
    m_ExecutionFlags = source.m_ExecutionFlags;
    // Appended in source order, so the indices in the copied stream still name the same blocks; a
    // plain list copy would miss the references that Clear releases.
    for (ShaderPropertySheet* block : source.m_PropertyBlocks)
        AddPropertyBlock(*block);
    for (GPUFence* fence : source.m_Fences)
        AddFence(*fence);
}

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    Clear();
}

void RenderingCommandBuffer::Release()
{
    // fetch_sub returns the count before the drop, so the caller that sees 1 destroys; one that
    // sees 2 leaves the buffer alive.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first, since the member is gone once the destructor has run.
    const MemLabelId label = m_Label;
    this->~RenderingCommandBuffer();
    FreeMemory(this, label);
}

void RenderingCommandBuffer::Clear()
{
    m_Stream.clear();
    m_RendererEntries.clear();
    // The list holds bare pointers, so each reference is dropped before the list is emptied.
    for (ShaderPropertySheet* block : m_PropertyBlocks)
        block->Release();
    m_PropertyBlocks.clear();
    m_Textures.clear();
    m_Materials.clear();
    m_RenderTextures.clear();
    m_ExecutionFlags = 0;
    ReleaseFences();
    ReleaseHandles();
}

void RenderingCommandBuffer::ReleaseFences()
{
    for (GPUFence* fence : m_Fences)
        fence->Release();
    m_Fences.clear();
}

void RenderingCommandBuffer::ReleaseHandles()
{
    for (ScriptingGCHandle& handle : m_ManagedObjects)
        handle.ReleaseAndClear();
    m_ManagedObjects.clear();
}
