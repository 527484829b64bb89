/*
 * Lets an already open IFile be used through a file entry. CreateFileEntryForIFile puts a new
 * adapter in the entry, Open then stores the file in m_FileHandle, and the read, write and seek
 * calls forward to it from there. Close ends the life of the adapter itself, so it has to be the
 * last call.
 */
#include "Runtime/VirtualFileSystem/IFile.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"
#include "Runtime/VirtualFileSystem/FileSystemMemory.h"

namespace
{
// Null until Open has run, so earlier calls give false or 0.
IFile* OpenFileOf(FileEntryData& entry) { return static_cast<IFile*>(entry.m_FileHandle); }
}

IFileAdapter::IFileAdapter(IFile* file, MemLabelId label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

bool IFileAdapter::Open(FileEntryData& entry, int32_t, uint32_t)
{
    // Mode and behaviour are ignored because the file was opened elsewhere; it just has to be open
    // still.
    if (!m_File || !m_File->IsOpen())
        return false;
    entry.m_FileHandle = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file && file->ReadAt(offset, size, buffer, bytesRead);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    IFile* file = OpenFileOf(entry);
    return file && file->Read(size, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileEntryData& entry, uint64_t offset, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file && file->WriteAt(offset, size, data, bytesWritten);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t* bytesWritten)
{
    IFile* file = OpenFileOf(entry);
    return file && file->Write(size, data, bytesWritten);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    // A file that is not owned stays open and remains the caller's to close.
    if (m_OwnsFile && m_File)
    {
        result = m_File->Close();
        DeleteFileSystemObject(m_File, m_Label);
    }
    entry.m_FileHandle = nullptr;
    entry.m_FileHandler = nullptr;
    // The label is copied out first, since the delete destroys the member. After it, just locals
    // may be used.
    const MemLabelId label = m_Label;
    DeleteFileSystemObject(this, label);
    return result;
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, int32_t origin)
{
    IFile* file = OpenFileOf(entry);
    return file && file->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    return file ? file->Position() : 0;
}

bool IFileAdapter::Truncate(FileEntryData& entry, uint64_t length)
{
    IFile* file = OpenFileOf(entry);
    return file && file->Truncate(length);
}

uint64_t IFileAdapter::Size(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    return file ? file->Size() : 0;
}

FileEntryData CreateFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    // The label is passed twice: for this allocation, and for the adapter to delete itself with.
    entry.m_FileHandler = NewFileSystemObject<IFileAdapter>(label, "Runtime/VirtualFileSystem/IFile", __LINE__, file, label, ownsFile);
    return entry;
}
