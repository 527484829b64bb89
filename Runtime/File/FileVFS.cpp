/*
 * Implements File on two heap objects, a private copy of the entry and an accessor opened on it,
 * which Open creates and Release destroys together. The position that counts is m_Position: reads
 * pass it on explicitly, while writes and seeks first move the accessor to it. Nothing here takes
 * a lock, so threads sharing one File must take turns.
 */
#include "Runtime/File/File.h"
#include <cstdio>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/FileVFS";
// A fixed number, so the log entry names the same line wherever the code moves.
constexpr int kCloseErrorLine = 481;

// Allocation and construction are separate, so the object must be destroyed through
// DeleteFileObject, which frees under the same memory label, and not with delete.
template <class T, class... Args>
T* NewFileObject(int line, Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemResource, kAllocateOptionNone, kSourceFile, line);
    return new (memory) T(static_cast<Args&&>(args)...);
}

template <class T>
void DeleteFileObject(T* object)
{
    if (!object)
        return;
    object->~T();
    FreeMemory(object, kMemResource);
}
}

File::~File() { Close(); }

void File::Release()
{
    // The accessor was opened on the entry, so it goes first. Null pointers are skipped, which
    // makes a repeated Release harmless.
    DeleteFileObject(m_Accessor);
    DeleteFileObject(m_Entry);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;
}

bool File::Open(const char* path, int32_t mode, uint32_t behaviour)
{
    const FileEntryData entry(path);
    return Open(entry, mode, behaviour);
}

bool File::Open(const FileEntryData& entry, int32_t mode, uint32_t behaviour)
{
    // A File can be reused: whatever was open is closed first, even if the new open then fails.
    Close();
    if (!entry.m_FileHandler)
        return false;
    // The caller's entry may be a local that dies on return, as in the overload taking a path, so
    // a copy is kept.
    m_Entry = NewFileObject<FileEntryData>(__LINE__, entry);
    m_Accessor = NewFileObject<FileAccessor>(__LINE__);

    // By default three attempts with two waits between them, so a failing open can block the
    // caller for 0.4 seconds plus the attempts themselves.
    const int attempts = (behaviour & kFileBehaviourSingleAttempt) ? 1 : kOpenAttempts;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            ThreadSleep(kOpenRetryWaitSeconds);
        if (m_Accessor->Open(*m_Entry, mode, behaviour))
        {
            m_Position = 0;
            return true;
        }
    }
    Release();
    return false;
}

bool File::Close()
{
    if (m_Accessor && !m_Accessor->Close())
    {
        char message[32 + kMaxFilePathSize];
        // The message needs the entry's path, so it is built before Release destroys the entry.
        snprintf(message, sizeof(message), "Closing file %s", m_Entry ? m_Entry->Path() : "");
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, kCloseErrorLine));
        Release();
        return false;
    }
    Release();
    return true;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    char* bytes = static_cast<char*>(buffer);
    uint64_t total = 0;
    // One ReadAt may bring less than was asked. For 10 bytes, reads of 6, 3 and 0 end the loop
    // with 9 returned and the position 9 past the start.
    while (total < size)
    {
        uint64_t actual = 0;
        if (!m_Accessor->ReadAt(position + total, size - total, bytes + total, &actual) || actual == 0)
            break;
        total += actual;
    }
    m_Position = position + total;
    return total;
}

bool File::Write(const void* data, uint64_t size)
{
    if (!IsOpen() || !m_Accessor->Seek(static_cast<int64_t>(m_Position), kSeekBegin))
        return false;
    uint64_t actual = 0;
    const bool ok = m_Accessor->Write(size, data, &actual);
    // The position advances by what was written even when the write failed part way.
    m_Position += actual;
    return ok;
}

bool File::Seek(int64_t offset, int32_t origin)
{
    if (!IsOpen())
        return false;
    // Reads go by position; the accessor's own position is moved from ours.
    if (!m_Accessor->Seek(static_cast<int64_t>(m_Position), kSeekBegin) || !m_Accessor->Seek(offset, origin))
        return false;
    m_Position = m_Accessor->Position();
    return true;
}

uint64_t File::GetFileLength() const { return IsOpen() ? m_Accessor->Size() : 0; }
