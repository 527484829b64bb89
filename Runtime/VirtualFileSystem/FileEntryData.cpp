#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include <cstring>
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

FileEntryData::FileEntryData() : m_Handler(nullptr), m_FileHandler(nullptr), m_FileHandle(nullptr), m_Error(kFileErrorNone)
{
    m_Path[0] = '\0';
}

FileEntryData::FileEntryData(const char* path) : FileEntryData() { SetPath(path); }

FileEntryData::FileEntryData(const FileEntryData& other) : FileEntryData()
{
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_FileHandler = other.m_FileHandler;
    if (m_Handler)
        m_Handler->BindEntry(*this);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    if (this == &other)
        return *this;
    if (m_Handler)
        m_Handler->ReleaseEntry(*this);
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_FileHandler = other.m_FileHandler;
    m_FileHandle = nullptr;
    m_Error = kFileErrorNone;
    if (m_Handler)
        m_Handler->BindEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    if (m_Handler)
        m_Handler->ReleaseEntry(*this);
}

void FileEntryData::Reset()
{
    if (m_Handler)
        m_Handler->ReleaseEntry(*this);
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_FileHandler = nullptr;
    m_FileHandle = nullptr;
    m_Error = kFileErrorNone;
}

void FileEntryData::SetPath(const char* path)
{
    Reset();
    if (!path)
        return;
    const size_t length = strnlen(path, kMaxFilePathSize);
    if (length > kMaxPathLength)
    {
        // A cut path would name another file; refuse it instead.
        m_Error = kFileErrorFailed;
        return;
    }
    memcpy(m_Path, path, length);
    m_Path[length] = '\0';
    for (size_t i = 0; i < length; ++i)
    {
        if (m_Path[i] == '\\')
            m_Path[i] = '/';
    }
    VirtualFileSystem* fileSystem = GetFileSystem();
    if (!fileSystem)
        return;
    // Handler choice sees the caller's text, before the separator change.
    FileSystemHandler* handler = fileSystem->FindHandlerForPath(path);
    if (handler)
        handler->BindEntry(*this);
}

void FileEntryData::SetPathAndBind(const char* path, FileSystemHandler* handler)
{
    Reset();
    if (!path)
        return;
    const size_t length = strnlen(path, kMaxFilePathSize);
    if (length > kMaxPathLength)
    {
        m_Error = kFileErrorFailed;
        return;
    }
    memcpy(m_Path, path, length);
    m_Path[length] = '\0';
    if (handler)
        handler->BindEntry(*this);
}

bool FileEntryData::Exists() { return m_Handler && m_Handler->Exists(*this); }
bool FileEntryData::IsDir() { return m_Handler && m_Handler->IsDir(*this); }
bool FileEntryData::Delete(bool recursive) { return m_Handler && m_Handler->Delete(*this, recursive); }
bool FileEntryData::CreateDir() { return m_Handler && m_Handler->CreateDir(*this); }
bool FileEntryData::CreateFile() { return m_Handler && m_Handler->CreateFile(*this); }
bool FileEntryData::SetAttributes(uint32_t mask, uint32_t value) { return m_Handler && m_Handler->SetAttributes(*this, mask, value); }
bool FileEntryData::IsLocked() { return m_Handler && m_Handler->IsLocked(*this); }

bool FileEntryData::GetPhysicalLocation(core::string& file, uint64_t* offset, uint64_t* size)
{
    return m_Handler && m_Handler->GetPhysicalLocation(*this, file, offset, size);
}

uint64_t FileEntryData::Size() { return m_FileHandler ? m_FileHandler->Size(*this) : 0; }

bool FileEntryData::Lock(int32_t mode, FileAccessor* accessor)
{
    if (!m_Handler || !m_Handler->Lock(*this, mode))
        return false;
    if (accessor)
    {
        accessor->Close();
        accessor->m_Entry = *this;
        accessor->m_Entry.m_FileHandle = m_FileHandle;
        accessor->m_IsOpen = m_FileHandle != nullptr;
        // The accessor now owns the open file.
        m_FileHandle = nullptr;
    }
    return true;
}
