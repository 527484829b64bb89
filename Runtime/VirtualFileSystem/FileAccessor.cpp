#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

FileAccessor::FileAccessor() : m_IsOpen(false) {}

FileAccessor::~FileAccessor() { Close(); }

bool FileAccessor::Open(const FileEntryData& entry, int32_t mode, uint32_t behaviour)
{
    Close();
    m_Entry = entry;
    m_Entry.m_FileHandle = nullptr;
    m_IsOpen = true;
    if (!m_Entry.m_FileHandler)
    {
        if (m_Entry.m_Error == kFileErrorNone)
            m_Entry.m_Error = kFileErrorFailed;
        return false;
    }
    return m_Entry.m_FileHandler->Open(m_Entry, mode, behaviour);
}

bool FileAccessor::Open(const char* path, int32_t mode, uint32_t behaviour)
{
    const FileEntryData entry(path);
    return Open(entry, mode, behaviour);
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    m_IsOpen = false;
    if (!m_Entry.m_FileHandler)
        return false;
    return m_Entry.m_FileHandler->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Entry.m_FileHandler && m_Entry.m_FileHandler->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return m_Entry.m_FileHandler && m_Entry.m_FileHandler->ReadAt(m_Entry, offset, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return m_Entry.m_FileHandler && m_Entry.m_FileHandler->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    return m_Entry.m_FileHandler && m_Entry.m_FileHandler->WriteAt(m_Entry, offset, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, int32_t origin)
{
    return m_Entry.m_FileHandler && m_Entry.m_FileHandler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position() { return m_Entry.m_FileHandler ? m_Entry.m_FileHandler->Position(m_Entry) : 0; }

uint64_t FileAccessor::Size() { return m_Entry.m_FileHandler ? m_Entry.m_FileHandler->Size(m_Entry) : 0; }
