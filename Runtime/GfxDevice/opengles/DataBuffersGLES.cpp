/*
 * Recycles GL buffers between frames, so that storage the GPU may still be using is not handed out
 * again. Acquire takes a fitting buffer from the free list of its usage or makes a new record,
 * whose GL storage can wait for the first write or mapping. Release parks a buffer that RecordUse
 * marked in an unfinished frame and puts others on a free list. AdvanceFrame moves the two frame
 * counters that decide this, by fences where the context has them, then empties the parking list
 * and trims the free ones. Nothing here takes a lock.
 */
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kDataBuffersGLESFile = "Runtime/GfxDevice/opengles/DataBuffersGLES";
DataBuffersGLES* gDataBuffersGLES = nullptr;
int gDataBuffersGLESDeviceReferences = 0;

// A frame at the bound waits for the oldest frame's fence, flushing it. Nothing
// else paces frames that no surface shows (a headless run), and without the
// bound the render thread ran far ahead of the software rasteriser, which held
// every queued frame's commands. The wait gives up after a second, so a stuck
// fence slows frames down without stopping them.
constexpr uint64_t kFrameFenceWaitNanoseconds = 1000000000;

// The flush bit matters: a fence still queued on the client side might never signal, and the wait
// would run its full second. False covers both a timeout and a failed wait, and the caller then
// keeps the fence.
bool WaitForFrameFence(ApiGLES& api, void* sync)
{
    const GLenum status = api.gl.glClientWaitSync(static_cast<GLsync>(sync), GL_SYNC_FLUSH_COMMANDS_BIT, kFrameFenceWaitNanoseconds);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

// Usages that must fit exactly: buffers rewritten whole every time.
bool IsExactFitUsage(int32_t usage)
{
    // Acquire neither raises these usages to the minimum size nor gives them slack, so they only
    // reuse a free buffer of exactly the requested size.
    return usage == 1 || usage == 5 || usage == 9 || IsPersistentGLESBufferUsage(usage);
}

// Null when the allocation fails, and then no constructor runs. The object has to go back through
// DeleteGfx, which runs the destructor and frees under the same label.
template <typename T, typename... Args>
T* NewGfx(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemGfxDevice, 0, kDataBuffersGLESFile, __LINE__);
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <typename T>
void DeleteGfx(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemGfxDevice);
}
} // namespace

uint32_t GetGLESBufferUsageHint(int32_t usage)
{
    // Indexed by pool usage, so the order is fixed: usage 6, stream index data, reads
    // GL_STREAM_DRAW. A usage added to the count without an entry here would silently read zero.
    static const uint32_t kHints[kGLESBufferUsageCount] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_COPY,
                                                           GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STREAM_DRAW,  GL_STATIC_DRAW,
                                                           GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
                                                           GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
    if (usage >= 0 && usage < kGLESBufferUsageCount)
        return kHints[usage];
    ConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d", usage);
    return GL_DYNAMIC_DRAW;
}

// Vertex and index data get their own targets only with hasBufferTargets. Otherwise every valid
// usage goes through the copy-write target where there is one, which leaves the vertex array's
// index binding alone. With neither, index data falls back to the element array target and the
// rest to the array target.
int32_t GetGLESBufferUploadKind(int32_t usage)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const int32_t copyOrArray = caps.hasBufferCopy ? kGLESBufferCopyWrite : kGLESBufferArray;
    switch (usage)
    {
        case 3: case 7: case 8: case 9: case 10: return copyOrArray;
        case 0: case 1: case 2: case kGLESBufferUsagePersistentVertex: return caps.hasBufferTargets ? kGLESBufferArray : copyOrArray;
        case 4: case 5: case 6: case kGLESBufferUsagePersistentIndex:
            if (caps.hasBufferTargets)
                return kGLESBufferElementArray;
            return caps.hasBufferCopy ? kGLESBufferCopyWrite : kGLESBufferElementArray;
        default: return -1;
    }
}

// DataBufferGLES

DataBufferGLES::DataBufferGLES(DataBuffersGLES& pool, int64_t size, int32_t usage)
    : m_Pool(pool), m_Size(size), m_Usage(usage), m_GLUsage(GetGLESBufferUsageHint(usage))
{
}

// After ForgetName the name is 0 and no GL call is made. The test for a current call layer is
// needed because Api() dereferences it unchecked.
DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && ApiGLES::GetCurrent())
        Api().DeleteBuffer(m_Name);
}

ApiGLES& DataBufferGLES::Api() const
{
    return *ApiGLES::GetCurrent();
}

int32_t DataBufferGLES::UploadKind() const
{
    const int32_t kind = GetGLESBufferUploadKind(m_Usage);
    return kind < 0 ? kGLESBufferArray : kind;
}

// Gives the buffer new storage, so earlier contents are lost. A persistent buffer counts as
// allocated only when its mapping succeeded; after a failure the next EnsureSize tries again.
void DataBufferGLES::Allocate(int64_t size, const void* data)
{
    const GLESBufferKind kind = static_cast<GLESBufferKind>(UploadKind());
    if (IsPersistentGLESBufferUsage(m_Usage))
    {
        // Immutable storage cannot be specified again: a new size is a new buffer.
        if (m_Name != 0)
            Api().DeleteBuffer(m_Name);
        // The old name is already deleted, so it must not survive here if the creation yields no
        // new one.
        m_Name = 0;
        m_Persistent = static_cast<uint8_t*>(Api().CreatePersistentBuffer(kind, static_cast<ptrdiff_t>(size), data, m_Name));
        m_Size = size;
        m_AllocationFrame = m_Pool.GetCurrentFrame();
        m_Allocated = m_Persistent != nullptr;
        return;
    }
    if (m_Name == 0)
        m_Name = Api().CreateBuffer(kind, static_cast<ptrdiff_t>(size), data, m_GLUsage);
    else
        Api().BufferData(m_Name, kind, static_cast<ptrdiff_t>(size), data, m_GLUsage);
    m_Size = size;
    m_AllocationFrame = m_Pool.GetCurrentFrame();
    m_Allocated = true;
}

// Never shrinks. Growing goes through Allocate without data, so the whole buffer is undefined
// afterwards, not just the added part.
void DataBufferGLES::EnsureSize(int64_t size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::Upload(int64_t offset, int64_t size, const void* data)
{
    // A first upload that covers the whole buffer hands its data straight to the creation call,
    // which saves a second transfer.
    if (!m_Allocated && offset == 0 && size == m_Size)
        Allocate(size, data);
    else
    {
        // Taking the larger value keeps the requested size as a floor: with m_Size 1024, 100 bytes
        // at offset 1000 ask for 1100, while 100 bytes at offset 0 still ask for 1024.
        EnsureSize(std::max(m_Size, offset + size));
        Api().BufferSubData(m_Name, static_cast<GLESBufferKind>(UploadKind()), static_cast<ptrdiff_t>(offset),
                            static_cast<ptrdiff_t>(size), data);
    }
    RecordWrite();
}

void* DataBufferGLES::Map(int64_t offset, int64_t size, uint32_t access)
{
    EnsureSize(std::max(m_Size, offset + size));
    // Kept for Unmap, which has no access flags of its own and records no write after a mapping
    // that could only read.
    m_ReadOnlyMapping = (access & GL_MAP_READ_BIT) && !(access & GL_MAP_WRITE_BIT);
    if (IsPersistentGLESBufferUsage(m_Usage))
        return m_Persistent ? m_Persistent + offset : nullptr;
    return Api().MapBuffer(m_Name, static_cast<GLESBufferKind>(UploadKind()), static_cast<ptrdiff_t>(offset),
                           static_cast<ptrdiff_t>(size), access);
}

void DataBufferGLES::FlushMapped(int64_t offset, int64_t size)
{
    // A coherent mapping needs no flush.
    if (Api().capsGLES->hasMapBufferRange && !IsPersistentGLESBufferUsage(m_Usage))
        Api().FlushMappedBuffer(m_Name, static_cast<GLESBufferKind>(UploadKind()), static_cast<ptrdiff_t>(offset),
                                static_cast<ptrdiff_t>(size));
}

void DataBufferGLES::Unmap()
{
    // The lasting mapping is not undone; ending an access only stamps the write frame.
    if (IsPersistentGLESBufferUsage(m_Usage))
    {
        RecordWrite();
        return;
    }
    Api().UnmapBuffer(m_Name, static_cast<GLESBufferKind>(UploadKind()));
    if (!m_ReadOnlyMapping)
        RecordWrite();
}

void DataBufferGLES::CopySubData(DataBufferGLES& source, int64_t sourceOffset, int64_t destinationOffset, int64_t size)
{
    // Only the destination grows. The source must already have storage covering the range that is
    // read.
    EnsureSize(std::max(m_Size, destinationOffset + size));
    Api().CopyBufferSubData(source.m_Name, m_Name, static_cast<ptrdiff_t>(sourceOffset), static_cast<ptrdiff_t>(destinationOffset),
                            static_cast<ptrdiff_t>(size));
    RecordWrite();
}

bool DataBufferGLES::Clear(int64_t offset, int64_t size)
{
    EnsureSize(std::max(m_Size, offset + size));
    const bool cleared =
        Api().ClearBuffer(m_Name, static_cast<GLESBufferKind>(UploadKind()), static_cast<ptrdiff_t>(offset), static_cast<ptrdiff_t>(size));
    RecordWrite();
    return cleared;
}

void DataBufferGLES::RecordWrite()
{
    m_LastWriteFrame = m_Pool.GetCurrentFrame();
}

void DataBufferGLES::RecordUse()
{
    m_LastUseFrame = m_Pool.GetCurrentFrame();
}

// True for a use after the last completed frame and up to the current one. With the starting
// counters, current 4 and completed 3, a buffer used in frame 4 is in flight, and one never used,
// whose last use reads 0, is not.
bool DataBufferGLES::IsInFlight() const
{
    return m_LastUseFrame <= m_Pool.GetCurrentFrame() && m_LastUseFrame > m_Pool.GetLastCompletedFrame();
}

// DataBuffersGLES

DataBuffersGLES& DataBuffersGLES::Get()
{
    if (!gDataBuffersGLES)
        gDataBuffersGLES = NewGfx<DataBuffersGLES>();
    return *gDataBuffersGLES;
}

void DataBuffersGLES::Destroy()
{
    DeleteGfx(gDataBuffersGLES);
    gDataBuffersGLES = nullptr;
}

void DataBuffersGLES::AddDeviceReference()
{
    ++gDataBuffersGLESDeviceReferences;
}

void DataBuffersGLES::ReleaseDeviceReference()
{
    // Testing the count first keeps an unmatched release from taking it below zero or destroying
    // the pool again.
    if (gDataBuffersGLESDeviceReferences > 0 && --gDataBuffersGLESDeviceReferences == 0)
        Destroy();
}

DataBuffersGLES::FreeList::FreeList() : FreeListBase(std::less<int64_t>(), allocator_type(kMemGfxDevice)) {}

DataBuffersGLES::DataBuffersGLES() : m_InFlight(kMemGfxDevice), m_Fences(kMemGfxDevice) {}

DataBuffersGLES::~DataBuffersGLES()
{
    DeleteAll(true);
}

DataBufferGLES* DataBuffersGLES::Acquire(int64_t size, int32_t usage, bool clear)
{
    const bool exact = IsExactFitUsage(usage);
    if (!exact)
        size = std::max<int64_t>(size, GetGraphicsCapsGLES().minBufferSize);
    if (usage >= 0 && usage < kGLESBufferUsageCount)
    {
        FreeList& list = m_Free[usage];
        const auto found = list.lower_bound(size);
        // lower_bound finds the smallest free buffer that is big enough, and the limit rejects one
        // that is far too big. A request of 1000 bytes accepts up to 1500; one still at 20 after
        // the minimum accepts up to 64 instead of 30.
        const int64_t limit = exact ? size : std::max<int64_t>(size + size / 2, 64);
        if (found != list.end() && found->first <= limit)
        {
            DataBufferGLES* buffer = found->second;
            list.erase(found);
            // Only the requested bytes are zeroed; a recycled buffer may be larger, and its tail
            // keeps what it held.
            if (clear)
                buffer->Clear(0, size);
            return buffer;
        }
    }
    // A usage outside the table also ends up here, as it has no free list. Without clear, the
    // record holds just its size and no GL storage yet.
    DataBufferGLES* buffer = NewGfx<DataBufferGLES>(*this, size, usage);
    if (buffer && clear)
    {
        buffer->Allocate(size, nullptr);
        buffer->Clear(0, size);
    }
    return buffer;
}

void DataBuffersGLES::AddFree(DataBufferGLES* buffer)
{
    const int32_t usage = buffer->GetUsage();
    if (usage < 0 || usage >= kGLESBufferUsageCount)
    {
        DeleteGfx(buffer);
        return;
    }
    // The key is the size at this moment, which may have grown since Acquire. A listed buffer must
    // not be resized, or its key would no longer match.
    m_Free[usage].emplace(buffer->GetSize(), buffer);
}

// The caller gives the buffer up: it may be deleted at once or handed to the next request.
void DataBuffersGLES::Release(DataBufferGLES* buffer)
{
    if (!buffer)
        return;
    if (buffer->IsInFlight())
        m_InFlight.push_back(buffer);
    else
        AddFree(buffer);
}

void DataBuffersGLES::AdvanceFrame()
{
    ApiGLES* api = ApiGLES::GetCurrent();
    if (api && api->capsGLES->hasFenceSync && api->gl.glFenceSync)
    {
        size_t retired = 0;
        // A zero timeout only polls. Fences are stored in frame order, so the first unsignalled
        // one ends the search.
        while (retired < m_Fences.size() &&
               api->gl.glClientWaitSync(static_cast<GLsync>(m_Fences[retired].sync), 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_LastCompletedFrame = m_Fences[retired].frame;
            api->gl.glDeleteSync(static_cast<GLsync>(m_Fences[retired].sync));
            ++retired;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + retired);
        // If this wait times out, the oldest fence stays, the new one is added behind it and the
        // next frame tries again.
        if (m_Fences.size() >= kGLESMaxFramesInFlight && WaitForFrameFence(*api, m_Fences[0].sync))
        {
            m_LastCompletedFrame = m_Fences[0].frame;
            api->gl.glDeleteSync(static_cast<GLsync>(m_Fences[0].sync));
            m_Fences.erase(m_Fences.begin());
        }
        // Tagged with the frame that is ending, so this has to happen before the counter moves on.
        m_Fences.push_back(Fence{api->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_CurrentFrame});
    }
    else
        ++m_LastCompletedFrame;
    // Without fences both counters step together: 4 and 3 become 5 and 4, so a buffer used in
    // frame 4 counts as finished once that frame ends.
    ++m_CurrentFrame;

    // Runs after the counters have moved, since IsInFlight reads them. The last entry fills a
    // freed slot, so the index stays put to examine it next.
    for (size_t i = 0; i < m_InFlight.size();)
    {
        if (m_InFlight[i]->IsInFlight())
        {
            ++i;
            continue;
        }
        AddFree(m_InFlight[i]);
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
    }

    if (m_CurrentFrame % 10 != 0)
        return;
    for (FreeList& list : m_Free)
        for (auto it = list.begin(); it != list.end();)
        {
            DataBufferGLES* buffer = it->second;
            const uint64_t idle = m_CurrentFrame - buffer->GetLastUseFrame();
            // Large buffers go sooner. Below 6000 bytes the weight is 0 and a buffer must idle for
            // 59 frames; at 60000 it is 10 and 49 frames suffice; from 300000 up it is capped at
            // 50, leaving 9.
            const uint64_t sizeWeight = std::min<uint64_t>(static_cast<uint64_t>(buffer->GetSize()) / 6000, 50);
            if (sizeWeight + idle >= 59 && !buffer->IsInFlight())
            {
                it = list.erase(it);
                DeleteGfx(buffer);
            }
            else
                ++it;
        }
}

// Reaches the free and parked buffers only, not those callers still hold. With deleteNames false
// each name is forgotten first, so the destructor makes no GL call, and the fences are dropped the
// same way.
void DataBuffersGLES::DeleteAll(bool deleteNames)
{
    auto drop = [deleteNames](DataBufferGLES* buffer) {
        if (!deleteNames)
            buffer->ForgetName();
        DeleteGfx(buffer);
    };
    for (FreeList& list : m_Free)
    {
        for (auto& entry : list)
            drop(entry.second);
        list.clear();
    }
    for (DataBufferGLES* buffer : m_InFlight)
        drop(buffer);
    m_InFlight.clear();
    ApiGLES* api = ApiGLES::GetCurrent();
    if (deleteNames && api && api->gl.glDeleteSync)
        for (const Fence& fence : m_Fences)
            api->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
    m_Fences.clear();
}

void DataBuffersGLES::InvalidateAll()
{
    DeleteAll(false);
}
