/*
 * Keeps a file in one contiguous buffer that is either owned or borrowed from the caller. Write
 * and SetSize enlarge it through Reserve, which moves the contents to a new owned buffer. Bytes
 * between m_Size and m_Capacity may hold old data, so both clear the gap when the size moves past
 * it. One mutex guards the state, and Lock holds it until Unlock so that no other thread can move
 * the buffer.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData";
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, const uint8_t* data, uint64_t size, bool takeOwnership)
    : MemoryFileData(label), m_Buffer(nullptr), m_Size(0), m_Capacity(0), m_Owns(true)
{
    if (data && size)
    {
        // The cast lets Write store straight into the caller's memory, also when the buffer is
        // only borrowed.
        m_Buffer = const_cast<uint8_t*>(data);
        m_Size = size;
        m_Capacity = size;
        m_Owns = takeOwnership;
        return;
    }
    if (size)
        Reserve(size);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owns)
        FreeMemory(m_Buffer, m_Label);
}

// Runs with m_Mutex held, or from the constructor. On failure nothing has changed, because the old
// buffer is released only after the new one is filled.
bool SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    uint8_t* buffer = static_cast<uint8_t*>(AllocateMemory(capacity, 16, m_Label, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__));
    if (!buffer)
        return false;
    if (m_Size)
        memcpy(buffer, m_Buffer, m_Size);
    // A borrowed buffer is left to its owner; from here on the object owns its new buffer and may
    // grow freely.
    if (m_Owns)
        FreeMemory(m_Buffer, m_Label);
    m_Buffer = buffer;
    m_Capacity = capacity;
    m_Owns = true;
    return true;
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t size, void* dst)
{
    Mutex::AutoLock lock(m_Mutex);
    if (offset >= m_Size)
        return 0;
    if (size > m_Size - offset)
        size = m_Size - offset;
    memcpy(dst, m_Buffer + offset, size);
    return size;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t size, const void* src)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size == 0 || offset + size < offset)
        return 0;
    if (!m_Owns)
    {
        // A borrowed buffer never grows: the write stops at its capacity.
        if (offset >= m_Capacity)
            return 0;
        // With a capacity of 100, writing 20 bytes at 90 stores 10 and returns 10. The end then
        // never passes the capacity, so the growth below is reached only for an owned buffer.
        if (size > m_Capacity - offset)
            size = m_Capacity - offset;
    }
    const uint64_t end = offset + size;
    if (end > m_Capacity)
    {
        uint64_t capacity = m_Capacity ? m_Capacity : 16;
        // Doubling keeps repeated appends from copying the contents each time: from 16, an end of
        // 100 gives 32, 64, then 128. If doubling would wrap, the exact end is used instead.
        while (capacity < end)
            capacity = capacity * 2 > capacity ? capacity * 2 : end;
        if (!Reserve(capacity))
            return 0;
    }
    // A gap between the old end and the write reads as zeros.
    if (offset > m_Size)
        memset(m_Buffer + m_Size, 0, offset - m_Size);
    memcpy(m_Buffer + offset, src, size);
    if (end > m_Size)
        m_Size = end;
    return size;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Growing past the capacity of a borrowed buffer moves the contents to an owned one. If the
    // allocation fails, size and contents stay as they were.
    if (size > m_Capacity && !Reserve(size))
        return;
    if (size > m_Size)
        memset(m_Buffer + m_Size, 0, size - m_Size);
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool SingleBlockMemoryFileData::Lock(void** data)
{
    // Hands out the buffer itself, not a copy, so edits are made in place; the pointer must not be
    // used after Unlock.
    m_Mutex.Lock();
    *data = m_Size ? m_Buffer : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*) { m_Mutex.Unlock(); }

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    // With null data the constructor only reserves m_Size bytes, so the copy owns its buffer even
    // when this one is borrowed. It starts at size zero and stays empty if that reservation
    // failed.
    SingleBlockMemoryFileData* copy = NewFileSystemObject<SingleBlockMemoryFileData>(kMemFile, kSourceFile, __LINE__, kMemFile, nullptr, m_Size, false);
    if (m_Size && copy->m_Buffer)
    {
        memcpy(copy->m_Buffer, m_Buffer, m_Size);
        copy->m_Size = m_Size;
    }
    return copy;
}

uint64_t SingleBlockMemoryFileData::Capacity()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Capacity;
}

bool SingleBlockMemoryFileData::OwnsBuffer()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Owns;
}

MemoryFileData* CreateSingleBlockMemoryFileData(MemLabelId label, const uint8_t* data, uint64_t size, bool takeOwnership)
{
    return NewFileSystemObject<SingleBlockMemoryFileData>(label, kSourceFile, __LINE__, label, data, size, takeOwnership);
}
