/*
 * Pulls a file's bytes through the system's hooks into one growing buffer, blocking the calling
 * thread until the range it asked for is there. Open comes first: it sets the handle and the size
 * that later reads are cut to. Read and Whole both go through Fill, which appends the bytes and
 * calls Reserve for room. A failure stays in m_Result and stops further hook reads, but bytes that
 * came before it can still be read.
 */
#include "Platform/Audio/KitFileSource.h"
#include <algorithm>
#include <cstring>
#include "Platform/Audio/KitMemory.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Threads/CurrentThread.h"

namespace KitFileSourceDetail
{
constexpr double kRetrySeconds = 0.001;
// The least the buffer grows by, and the most one hook call is asked for.
constexpr uint64_t kGrowBytes = 65536;
constexpr uint32_t kReadBytes = 65536;
} // namespace KitFileSourceDetail

KitFileSource::~KitFileSource()
{
    if (m_Handle != nullptr)
        m_System.CloseFile(m_Handle);
    KitRelease(m_Bytes, kKitMemoryStreamFile);
}

KitResult KitFileSource::Open(const char* name, uint32_t offset, uint32_t length)
{
    uint32_t fileSize = 0;
    for (;;)
    {
        m_Result = m_System.OpenFile(name, &fileSize, &m_Handle);
        if (m_Result != kKitErrNotReady)
            break;
        if (m_Cancelled.load(std::memory_order_acquire))
            return m_Result = kKitErrFileEOF;
        ThreadSleep(KitFileSourceDetail::kRetrySeconds);
    }
    if (m_Result != kKitOK)
    {
        // The destructor closes a handle that is not null, so a failed open must not leave one
        // behind.
        m_Handle = nullptr;
        return m_Result;
    }
    // Subtracting keeps offset + length from wrapping: with fileSize 100, offset 90 and length 20,
    // 20 > 10 refuses the range.
    if (offset > fileSize || length > fileSize - offset)
        return m_Result = kKitErrFileEOF;
    m_Size = length != 0 ? length : fileSize - offset;
    if (offset != 0)
        m_Result = m_System.SeekFile(m_Handle, offset);
    return m_Result;
}

bool KitFileSource::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    // The old buffer is let go only once the new one exists, so a failed allocation leaves the
    // bytes and the capacity as they were.
    uint8_t* bytes = static_cast<uint8_t*>(KitAllocate(static_cast<size_t>(capacity), kKitMemoryStreamFile));
    if (bytes == nullptr)
        return false;
    if (m_Arrived != 0)
        std::memcpy(bytes, m_Bytes, static_cast<size_t>(m_Arrived));
    KitRelease(m_Bytes, kKitMemoryStreamFile);
    m_Bytes = bytes;
    m_Capacity = capacity;
    return true;
}

bool KitFileSource::Fill(uint64_t end)
{
    using namespace KitFileSourceDetail;
    end = std::min(end, m_Size);
    while (m_Arrived < end && m_Result == kKitOK)
    {
        if (m_Cancelled.load(std::memory_order_acquire))
        {
            m_Result = kKitErrFileEOF;
            break;
        }
        const bool full = m_Arrived == m_Capacity || end > m_Capacity;
        // At least doubling keeps copies few, and m_Size caps the growth: a 100000-byte file gets
        // 65536 bytes at its first read, then 100000 rather than 131072.
        if (full && !Reserve(std::min(m_Size, std::max({end, m_Capacity * 2, kGrowBytes}))))
        {
            m_Result = kKitErrMemory;
            break;
        }
        // Whatever has come, up to the room there is: later reads then wait less.
        const uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(m_Capacity - m_Arrived, kReadBytes));
        uint32_t read = 0;
        const KitResult result = m_System.ReadFile(m_Handle, m_Bytes + m_Arrived, ask, &read);
        if (result == kKitErrNotReady)
        {
            // Not ready is never stored in m_Result, so the loop goes on, through the cancel check
            // first.
            ThreadSleep(kRetrySeconds);
            continue;
        }
        if (result != kKitOK || read == 0)
        {
            // The file ended, or its hook failed, before the size it was opened with.
            m_Result = result != kKitOK ? result : kKitErrFileEOF;
            break;
        }
        // A count above ask is cut, so m_Arrived cannot pass m_Capacity.
        m_Arrived += std::min<uint64_t>(read, ask);
    }
    return m_Arrived >= end;
}

uint64_t KitFileSource::Read(uint64_t position, uint8_t* out, uint64_t count)
{
    if (position >= m_Size)
        return 0;
    const uint64_t end = position + std::min(count, m_Size - position);
    // The answer is not needed: after a failure, the part of the range that did come is still
    // handed out.
    Fill(end);
    if (m_Arrived <= position)
        return 0;
    const uint64_t n = std::min(end, m_Arrived) - position;
    std::memcpy(out, m_Bytes + position, static_cast<size_t>(n));
    return n;
}

const uint8_t* KitFileSource::Whole()
{
    // An empty file allocates nothing and leaves m_Bytes null, so this byte's address keeps null
    // for failure alone.
    static const uint8_t kEmpty = 0;
    if (!Fill(m_Size))
        return nullptr;
    return m_Size == 0 ? &kEmpty : m_Bytes;
}
