/*
 * Reads a file in blocks of m_CacheSize through a few reusable buffers. A lock first looks for its
 * block among the slots; failing that, it takes the unlocked slot used longest ago and fills it
 * from the file. The lock count keeps a slot in place while its pointers are in use, so each lock
 * needs its unlock. DirectRead bypasses the slots and goes straight to the file.
 */
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/File.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializationCaching/FileCacherRead";
}

FileCacherRead::FileCacherRead(MemLabelId label, const char* path, uint64_t cacheSize, bool prefetch)
    : m_Label(label), m_Path(path, label), m_File(nullptr), m_CacheSize(cacheSize == 0 ? 1 : cacheSize), m_FileLength(0),
      m_UseCounter(0), m_Prefetch(prefetch)
{
    void* memory = AllocateMemory(sizeof(File), alignof(File), label, 0, kSourceFile, __LINE__);
    m_File = new (memory) File();
    // A failed open leaves the length at 0, and locks then yield empty ranges.
    if (m_File->Open(path, kFileRead, kFileBehaviourSingleAttempt))
        m_FileLength = m_File->GetFileLength();
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
        FreeMemory(slot.data, m_Label);
    if (m_File->IsOpen())
        m_File->Close();
    m_File->~File();
    FreeMemory(m_File, m_Label);
}

bool FileCacherRead::IsOpen() const
{
    return m_File->IsOpen();
}

bool FileCacherRead::DirectRead(void* dst, uint64_t position, uint64_t size)
{
    if (!m_File->IsOpen() || position > m_FileLength || size > m_FileLength - position)
        return false;
    return size == 0 || m_File->Read(position, dst, size) == size;
}

FileCacherRead::Slot* FileCacherRead::FindSlot(uint32_t block)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == static_cast<int64_t>(block))
            return &slot;
    }
    return nullptr;
}

FileCacherRead::Slot* FileCacherRead::ReuseSlot()
{
    Slot* oldest = nullptr;
    for (Slot& slot : m_Slots)
    {
        // Slots not yet used have lastUse 0 and are taken first; when every slot is locked the
        // result is null.
        if (slot.locks == 0 && (!oldest || slot.lastUse < oldest->lastUse))
            oldest = &slot;
    }
    return oldest;
}

void FileCacherRead::Fill(Slot& slot, uint32_t block)
{
    if (!slot.data)
        slot.data = static_cast<uint8_t*>(AllocateMemory(m_CacheSize, 16, m_Label, 0, kSourceFile, __LINE__));
    // Set before the read, so a block that came back empty is also found by FindSlot and not read
    // again while the slot holds it.
    slot.block = block;
    slot.size = 0;
    const uint64_t start = uint64_t(block) * m_CacheSize;
    if (!slot.data || !m_File->IsOpen() || start >= m_FileLength)
        return;
    // With 100-byte blocks and a 250-byte file, block 2 starts at 200 and wants 50 bytes.
    const uint64_t wanted = m_FileLength - start < m_CacheSize ? m_FileLength - start : m_CacheSize;
    slot.size = m_File->Read(start, slot.data, wanted);
}

void FileCacherRead::LockCacheBlock(uint32_t block, uint8_t** begin, uint8_t** end)
{
    *begin = *end = nullptr;
    Slot* slot = FindSlot(block);
    if (!slot)
    {
        slot = ReuseSlot();
        if (!slot)
            return;
        Fill(*slot, block);
    }
    // Counted for an empty block too, because the matching unlock counts down regardless of size.
    slot->locks++;
    slot->lastUse = ++m_UseCounter;
    if (slot->size != 0)
    {
        *begin = slot->data;
        *end = slot->data + slot->size;
    }
    // Must follow the count above, or ReuseSlot could pick the slot just handed out. The block
    // read ahead stays unlocked and may be reused.
    if (m_Prefetch && !FindSlot(block + 1) && uint64_t(block + 1) * m_CacheSize < m_FileLength)
    {
        if (Slot* next = ReuseSlot())
        {
            Fill(*next, block + 1);
            next->lastUse = m_UseCounter;
        }
    }
}

void FileCacherRead::UnlockCacheBlock(uint32_t block)
{
    if (Slot* slot = FindSlot(block); slot && slot->locks > 0)
        slot->locks--;
}
