/*
 * Lends mapped geometry buffers to the main thread and recycles them on the device's side of the
 * frame. Acquire scans a list under the read lock and marks a free entry in its slot; a miss just
 * raises the wanted count or size. OnFrame on side 1 acts on those wishes under the write lock,
 * then unmaps and remaps the entries used in its own slot. Both slot numbers start at 0 and flip
 * on their own side, so the two sides must be driven in step. Shutdown runs one such frame with a
 * flag that ends mappings instead of renewing them.
 */
#include "Modules/ParticleSystem/ParticleGeometryBufferPool.h"
#include <cmath>
#include <new>
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
ParticleGeometryBufferPool* gParticleGeometryBufferPool = nullptr;

using Entry = ParticleGeometryBufferPool::Entry;

uint8_t InUse(const Entry& entry, uint32_t slot)
{
    // The acquire load pairs with the release store in SetInUse: a thread that sees the flag
    // cleared also sees the mapping stored before it.
    return std::atomic_ref<const uint8_t>(entry.inUse[slot]).load(std::memory_order_acquire);
}

void SetInUse(Entry& entry, uint32_t slot, uint8_t value)
{
    std::atomic_ref<uint8_t>(entry.inUse[slot]).store(value, std::memory_order_release);
}

void* MappedOf(const Entry& entry)
{
    return std::atomic_ref<void* const>(entry.mapped).load(std::memory_order_acquire);
}

void SetMapped(Entry& entry, void* mapped)
{
    std::atomic_ref<void*>(entry.mapped).store(mapped, std::memory_order_release);
}

uint64_t BufferSize(const GfxBuffer* buffer)
{
    return buffer ? buffer->desc.size : 0;
}

// The smallest power of 1.5 not below bytes, floored.
uint64_t GrownSize(uint64_t bytes)
{
    if (bytes <= 1)
        return 1;
    // 0.4054651 is ln 1.5. For 40000 bytes the quotient is about 26.13, rounded up to 27, and
    // 1.5^27 gives 56815.
    const double power = std::pow(1.5, std::ceil(std::log(static_cast<double>(bytes)) / 0.4054651));
    // Beyond what any device makes; the creation fails and the pool keeps missing.
    if (power >= 9.0e18)
        return UINT64_C(9000000000000000000);
    return static_cast<uint64_t>(power);
}

void ShutdownModulePool()
{
    if (gParticleGeometryBufferPool)
        gParticleGeometryBufferPool->Shutdown();
}

void FreeModulePool(void*)
{
    if (!gParticleGeometryBufferPool)
        return;
    // Built with placement new in Get, so it is destroyed by hand and its memory goes back under
    // the same label. The destructor frees just the lists; the buffers in them have to be returned
    // by Shutdown beforehand.
    gParticleGeometryBufferPool->~ParticleGeometryBufferPool();
    FreeMemory(gParticleGeometryBufferPool, kMemParticles);
    gParticleGeometryBufferPool = nullptr;
}
} // namespace

ParticleGeometryBufferPool::ParticleGeometryBufferPool()
    : m_Lists{EntryList(kMemParticles), EntryList(kMemParticles)}, m_WantedSize{kInitialVertexBytes, kInitialIndexBytes}, m_WantedCount{1, 1},
      m_Retired(kMemParticles)
{
}

ParticleGeometryBufferPool::~ParticleGeometryBufferPool()
{
    FreeLists();
}

ParticleGeometryBufferPool& ParticleGeometryBufferPool::Get()
{
    if (!gParticleGeometryBufferPool)
    {
        void* memory = AllocateMemory(sizeof(ParticleGeometryBufferPool), alignof(ParticleGeometryBufferPool), kMemParticles, 0, __FILE__, __LINE__);
        gParticleGeometryBufferPool = new (memory) ParticleGeometryBufferPool();
    }
    return *gParticleGeometryBufferPool;
}

void ParticleGeometryBufferPool::OnDeviceFrame(GfxDevice& device, int32_t side)
{
    if (gParticleGeometryBufferPool)
        gParticleGeometryBufferPool->OnFrame(device, side);
}

bool ParticleGeometryBufferPool::DeviceAllowsPool(const GfxDevice& device)
{
    return device.HasPersistentGeometryBuffers() && !DeviceUsesScratchGeometryBuffers(device.GetRenderer()) &&
           !device.ArePooledGeometryBuffersForbidden();
}

void ParticleGeometryBufferPool::Resize(EntryList& list, size_t count)
{
    list.resize_zeroed(count);
}

GfxBuffer* ParticleGeometryBufferPool::NewBuffer(GfxDevice& device, uint32_t list) const
{
    GfxBufferDesc desc;
    // Relaxed order is enough for the wanted values: they are hints, and a raise that is seen late
    // is picked up at the next device frame.
    desc.size = m_WantedSize[list].load(std::memory_order_relaxed);
    desc.target = list == 0 ? kGfxBufferTargetVertex : kGfxBufferTargetIndex;
    desc.usage = kGfxBufferUsagePersistent;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

void ParticleGeometryBufferPool::Create(GfxDevice& device)
{
    m_Lock.WriteLock();
    // Checked again under the write lock, because Acquire dropped its read lock before calling.
    if (!m_Lists[0].empty())
    {
        m_Lock.WriteUnlock();
        return;
    }
    for (uint32_t list = 0; list < 2; ++list)
    {
        // A pool created again after Shutdown starts from the initial sizes and forgets earlier
        // growth.
        m_WantedSize[list].store(list == 0 ? kInitialVertexBytes : kInitialIndexBytes, std::memory_order_relaxed);
        m_WantedCount[list].store(1, std::memory_order_relaxed);
        Resize(m_Lists[list], 1);
        // Buffers of the device's own persistent kind: the render buffer
        // manager's dynamic buffers could not be drawn from while mapped.
        m_Lists[list][0].buffer = NewBuffer(device, list);
    }
    m_Lock.WriteUnlock();
    if (!m_ShutdownRegistered)
    {
        CallbackArray<>& cleanup = GlobalCallbacks::Get().playerCleanup;
        // The callback is a free function shared by any pool objects, so a second pool finds it
        // registered and does not add it twice.
        if (!cleanup.IsRegistered(&ShutdownModulePool))
            cleanup.Register(&ShutdownModulePool);
        m_ShutdownRegistered = true;
    }
}

ParticleGeometryChunk ParticleGeometryBufferPool::Acquire(GfxDevice& device, uint32_t kind, uint64_t bytes)
{
    ParticleGeometryChunk chunk;
    // Only the module's pool hooks into the device, as the callback reaches just that object; a
    // separately built pool needs its OnFrame called directly. A change of device registers again.
    if (this == gParticleGeometryBufferPool && m_CallbackDevice != &device)
    {
        device.RegisterDeviceCallback(&ParticleGeometryBufferPool::OnDeviceFrame);
        m_CallbackDevice = &device;
    }
    if (!DeviceAllowsPool(device))
        return chunk;
    m_Lock.ReadLock();
    if (m_Lists[0].empty())
    {
        // Create takes the write lock, so the read lock has to be let go first. The scope guard is
        // set up after this hand-over and releases the lock held from here on.
        m_Lock.ReadUnlock();
        Create(device);
        m_Lock.ReadLock();
    }
    struct Unlock
    {
        SemaphoreReadWriteLock& lock;
        ~Unlock() { lock.ReadUnlock(); }
    } unlock{m_Lock};
    const uint32_t slot = m_AcquireSlot;
    const uint32_t list = ListOf(kind);
    EntryList& entries = m_Lists[list];
    bool allTaken = true;
    for (Entry& entry : entries)
    {
        // Taken in this slot, or waiting for the device side to map it again.
        if (InUse(entry, slot) || InUse(entry, slot ^ 1u))
            continue;
        // Counts as free even if unmapped or too small: more entries would not help there, only a
        // mapping or larger buffers.
        allTaken = false;
        void* mapped = MappedOf(entry);
        if (!mapped || BufferSize(entry.buffer) < bytes)
            continue;
        SetInUse(entry, slot, 1);
        chunk.buffer = entry.buffer;
        chunk.valid = 1;
        chunk.kind = kind;
        chunk.offset = 0;
        chunk.mapped = mapped;
        return chunk;
    }
    // Each request that finds everything taken adds one, so three such misses before the next
    // device frame ask for three more entries.
    if (allTaken)
        m_WantedCount[list].fetch_add(1, std::memory_order_relaxed);
    // Entry 0 speaks for the list, since ReplaceBuffers renews the whole list together. A buffer
    // that could not be created counts as size 0.
    if (entries.empty() || BufferSize(entries[0].buffer) < bytes)
    {
        const uint64_t grown = GrownSize(bytes);
        uint64_t wanted = m_WantedSize[list].load(std::memory_order_relaxed);
        // Raises the wish and never lowers it; a failed exchange reloads wanted, and the loop ends
        // once that is at least grown.
        while (wanted < grown && !m_WantedSize[list].compare_exchange_weak(wanted, grown, std::memory_order_relaxed))
        {
        }
    }
    return chunk;
}

void ParticleGeometryBufferPool::ReplaceBuffers(GfxDevice& device, uint32_t list, uint32_t slot)
{
    m_Lock.WriteLock();
    EntryList& entries = m_Lists[list];
    if (!entries.empty() && BufferSize(entries[0].buffer) < m_WantedSize[list].load(std::memory_order_relaxed))
    {
        for (Entry& entry : entries)
        {
            if (entry.buffer)
            {
                if (MappedOf(entry) && !InUse(entry, slot))
                    device.EndBufferWrite(entry.buffer, 0);
                // The old buffer outlives this frame: OnFrame deletes it at the start of its next
                // device-side call.
                m_Retired.push_back(entry.buffer);
            }
            entry.buffer = NewBuffer(device, list);
            SetMapped(entry, nullptr);
        }
    }
    m_Lock.WriteUnlock();
}

void ParticleGeometryBufferPool::AddEntries(GfxDevice& device, uint32_t list)
{
    m_Lock.WriteLock();
    EntryList& entries = m_Lists[list];
    const uint64_t wanted = m_WantedCount[list].load(std::memory_order_relaxed);
    if (!entries.empty() && entries.size() < wanted)
    {
        const size_t first = entries.size();
        Resize(entries, static_cast<size_t>(wanted));
        for (size_t i = first; i < entries.size(); ++i)
            entries[i].buffer = NewBuffer(device, list);
    }
    m_Lock.WriteUnlock();
}

void ParticleGeometryBufferPool::OnFrame(GfxDevice& device, int32_t side)
{
    if (side == 0)
    {
        // After the first flip the main thread hands out in slot 1 while the device side still
        // works on slot 0, the entries of the frame just ended.
        m_AcquireSlot ^= 1u;
        return;
    }
    // No job may still write into a pool buffer.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->CompleteRenderFences();
    const uint32_t slot = m_DeviceSlot;
    for (GfxBuffer* buffer : m_Retired)
        device.DeleteBuffer(buffer);
    m_Retired.clear();
    for (uint32_t list = 0; list < 2; ++list)
    {
        ReplaceBuffers(device, list, slot);
        AddEntries(device, list);
    }

    // Taken only now, because ReplaceBuffers and AddEntries take the write lock themselves. A read
    // lock is enough for remapping: the lists keep their shape and the entries change through
    // atomics, so Acquire may scan meanwhile.
    SemaphoreReadWriteLock::AutoReadLock lock(m_Lock);
    const bool shuttingDown = m_ShuttingDown.load(std::memory_order_relaxed);
    for (EntryList& entries : m_Lists)
    {
        for (Entry& entry : entries)
        {
            if (!entry.buffer)
                continue;
            if (shuttingDown)
            {
                if (MappedOf(entry) && !InUse(entry, slot))
                {
                    device.EndBufferWrite(entry.buffer, 0);
                    SetMapped(entry, nullptr);
                }
                continue;
            }
            // New and replaced entries arrive with a null mapping and get their first one here; if
            // mapping gives null, the next device frame tries again.
            if (InUse(entry, slot) || !MappedOf(entry))
            {
                if (MappedOf(entry))
                    device.EndBufferWrite(entry.buffer, static_cast<size_t>(entry.buffer->desc.size));
                // The new mapping is stored before the flag is cleared, so Acquire cannot pair a
                // free entry with the old pointer.
                SetMapped(entry, device.BeginBufferWrite(entry.buffer, 0, 0));
                SetInUse(entry, slot, 0);
            }
        }
    }
    m_DeviceSlot = slot ^ 1u;
    m_ShuttingDown.store(false, std::memory_order_relaxed);
}

void ParticleGeometryBufferPool::Shutdown()
{
    m_Lock.WriteLock();
    if (m_Lists[0].empty())
    {
        m_Lock.WriteUnlock();
        return;
    }
    m_ShuttingDown.store(true, std::memory_order_relaxed);
    // An entry taken in a frame the device side has not reached keeps its
    // mapping there; nothing will write into it any more.
    for (EntryList& entries : m_Lists)
        for (Entry& entry : entries)
            entry.inUse[0] = entry.inUse[1] = 0;
    m_Lock.WriteUnlock();
    GfxDevice* device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    if (device)
    {
        if (this == gParticleGeometryBufferPool)
            device->ForEachRenderThreadCallback(&ParticleGeometryBufferPool::OnDeviceFrame);
        else
        {
            OnFrame(*device, 0);
            OnFrame(*device, 1);
        }
        // The lists are freed below, so the device's thread must have finished its OnFrame by
        // then.
        device->WaitOnCPUFence(device->InsertCPUFence());
    }
    RenderBufferManager* manager = RenderBufferManager::Get();
    auto giveBack = [&](GfxBuffer* buffer) {
        if (!buffer)
            return;
        if (manager)
            manager->ReleaseTempGfxBuffer(buffer);
        else if (device)
            device->DeleteBuffer(buffer);
    };
    for (GfxBuffer* buffer : m_Retired)
        giveBack(buffer);
    m_Lock.WriteLock();
    for (EntryList& entries : m_Lists)
        for (Entry& entry : entries)
            giveBack(entry.buffer);
    FreeLists();
    m_Lock.WriteUnlock();
}

void ParticleGeometryBufferPool::FreeLists()
{
    for (EntryList& entries : m_Lists)
        entries.clear_dealloc();
    m_Retired.clear_dealloc();
    // Both slots restart together; if they disagreed, a pool created later would have its entries
    // remapped in the wrong frame.
    m_AcquireSlot = 0;
    m_DeviceSlot = 0;
    m_ShuttingDown.store(false, std::memory_order_relaxed);
}

static StaticInitCleanupEntry gParticleGeometryBufferPoolStaticInit(nullptr, &FreeModulePool, 0);
