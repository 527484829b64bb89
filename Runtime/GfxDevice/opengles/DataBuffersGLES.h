#pragma once
// The OpenGL ES device's GL buffers and the process-wide pool that recycles
// them: a released buffer goes back to the free list of its usage once the
// GPU has passed the frame it was last used in (known from fence syncs), and
// later requests of the same usage and a similar size take it again.
#include <cstddef>
#include <cstdint>
#include <map>
#include "Runtime/Serialize/LabelledAllocator.h"
#include "Runtime/Utilities/dynamic_array.h"

class ApiGLES;
class DataBuffersGLES;

// Pool usages: 0-3 vertex data (static, dynamic, stream, static copy), 4-6
// index data, 7 and 8 other buffers, 9 compute buffers, 10 other dynamic, 11
// and 12 vertex and index data in persistently mapped immutable storage.
constexpr int32_t kGLESBufferUsageCount = 13;
constexpr int32_t kGLESBufferUsagePersistentVertex = 11;
constexpr int32_t kGLESBufferUsagePersistentIndex = 12;
// Frames the driver may hold at once: a frame that finds this many frames'
// fences unsignalled waits for the oldest before it sets its own.
constexpr size_t kGLESMaxFramesInFlight = 3;
inline bool IsPersistentGLESBufferUsage(int32_t usage)
{
    return usage == kGLESBufferUsagePersistentVertex || usage == kGLESBufferUsagePersistentIndex;
}

// The GL usage hint of a pool usage; an unknown usage is reported and dynamic.
uint32_t GetGLESBufferUsageHint(int32_t usage);
// The binding kind a buffer of the usage is uploaded through (-1: none).
int32_t GetGLESBufferUploadKind(int32_t usage);

class DataBufferGLES
{
public:
    DataBufferGLES(DataBuffersGLES& pool, int64_t size, int32_t usage);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    // GL storage of the size with the data (or undefined contents).
    void Allocate(int64_t size, const void* data);
    void EnsureSize(int64_t size);
    void Upload(int64_t offset, int64_t size, const void* data);
    // Null, with one error logged, when the driver cannot map the range. Storage
    // of a persistent usage stays mapped for its life: the range of that mapping.
    void* Map(int64_t offset, int64_t size, uint32_t access);
    void FlushMapped(int64_t offset, int64_t size);
    void Unmap();
    void CopySubData(DataBufferGLES& source, int64_t sourceOffset, int64_t destinationOffset, int64_t size);
    // Zeroes the range; false when it could not be mapped.
    bool Clear(int64_t offset, int64_t size);
    void RecordWrite();
    void RecordUse();
    bool IsInFlight() const;

    uint32_t GetName() const { return m_Name; }
    int64_t GetSize() const { return m_Size; }
    int32_t GetUsage() const { return m_Usage; }
    bool IsAllocated() const { return m_Allocated; }
    uint64_t GetLastUseFrame() const { return m_LastUseFrame; }
    // A lost context took the name: it is dropped without a GL call.
    void ForgetName()
    {
        m_Name = 0;
        m_Allocated = false;
        m_Persistent = nullptr;
    }

private:
    ApiGLES& Api() const;
    int32_t UploadKind() const;

    DataBuffersGLES& m_Pool;
    uint32_t m_Name = 0;
    int64_t m_Size;
    int32_t m_Usage;
    uint32_t m_GLUsage;
    bool m_Allocated = false;
    bool m_ReadOnlyMapping = false;
    // The lasting mapping of persistent storage.
    uint8_t* m_Persistent = nullptr;
    uint64_t m_AllocationFrame = 0;
    uint64_t m_LastWriteFrame = 0;
    uint64_t m_LastUseFrame = 0;
};

class DataBuffersGLES
{
public:
    // Made on first use; the call layer current at each operation makes the GL calls.
    static DataBuffersGLES& Get();
    static void Destroy();
    // Every initialized device holds the pool: the buffers of one device
    // point at it while another device comes and goes, so it is destroyed
    // only when the last device lets go.
    static void AddDeviceReference();
    static void ReleaseDeviceReference();

    DataBuffersGLES();
    ~DataBuffersGLES();
    DataBuffersGLES(const DataBuffersGLES&) = delete;
    DataBuffersGLES& operator=(const DataBuffersGLES&) = delete;

    DataBufferGLES* Acquire(int64_t size, int32_t usage, bool clear);
    void Release(DataBufferGLES* buffer);
    // Once per frame: retires signalled fences, waits for the oldest when
    // kGLESMaxFramesInFlight are left, sets one for the frame ending,
    // returns buffers the GPU is done with, and every tenth frame deletes
    // free buffers unused for long.
    void AdvanceFrame();
    // Forgets every GL name without deleting it and frees all records.
    void InvalidateAll();

    uint64_t GetCurrentFrame() const { return m_CurrentFrame; }
    uint64_t GetLastCompletedFrame() const { return m_LastCompletedFrame; }
    size_t GetFreeCount(int32_t usage) const { return m_Free[usage].size(); }
    size_t GetInFlightCount() const { return m_InFlight.size(); }

private:
    using FreeListBase = std::multimap<int64_t, DataBufferGLES*, std::less<int64_t>,
                                       LabelledAllocator<std::pair<const int64_t, DataBufferGLES*>>>;
    // Free buffers of one usage by size, allocated under the device's label.
    struct FreeList : FreeListBase
    {
        FreeList();
    };
    struct Fence
    {
        void* sync;
        uint64_t frame;
    };
    void AddFree(DataBufferGLES* buffer);
    void DeleteAll(bool deleteNames);

    FreeList m_Free[kGLESBufferUsageCount];
    dynamic_array<DataBufferGLES*> m_InFlight;
    dynamic_array<Fence> m_Fences;
    uint64_t m_CurrentFrame = 4;
    uint64_t m_LastCompletedFrame = 3;
};
