#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include <cstring>
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileEntryData.h"

namespace
{
bool EqualsNoCase(const char* a, const char* b) { return StrICmp(a, b) == 0; }

bool EndsWithNoCase(const char* text, const char* suffix)
{
    return EndsWithCaseInsensitive(text, strlen(text), suffix, strlen(suffix));
}
}

bool FileSystemHandler::NotSupported(FileEntryData& entry)
{
    entry.m_Error = kFileErrorNotSupported;
    return false;
}

void FileSystemHandler::BindEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_FileHandler = this;
}

void FileSystemHandler::ReleaseEntry(FileEntryData&) {}
bool FileSystemHandler::ParentDirectory(const char*, core::string&) { return false; }
const char* FileSystemHandler::LastPathComponent(const char*) { return nullptr; }
bool FileSystemHandler::HasAttribute4(FileEntryData& entry) { return NotSupported(entry); }
bool FileSystemHandler::IsSymLink(FileEntryData& entry) { return NotSupported(entry); }
bool FileSystemHandler::IsReadOnly(FileEntryData& entry) { return NotSupported(entry); }

DateTime FileSystemHandler::LastModified(FileEntryData& entry)
{
    NotSupported(entry);
    return DateTime();
}

bool FileSystemHandler::IsLocked(FileEntryData& entry) { return NotSupported(entry); }
bool FileSystemHandler::GetAttributes(FileEntryData&, uint32_t&) { return false; }
bool FileSystemHandler::SetAttributes(FileEntryData&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateFile(FileEntryData&) { return false; }
bool FileSystemHandler::DeleteRecursive(FileEntryData& entry) { return Delete(entry, true); }
bool FileSystemHandler::ResolveLinks(FileEntryData& entry, FileEntryData&) { return NotSupported(entry); }
bool FileSystemHandler::SetReadOnly(FileEntryData& entry, bool) { return NotSupported(entry); }
bool FileSystemHandler::Copy(FileEntryData& from, FileEntryData&) { return NotSupported(from); }
bool FileSystemHandler::Move(FileEntryData& from, FileEntryData&) { return NotSupported(from); }
Hash128 FileSystemHandler::GetHash(FileEntryData&) { return Hash128(); }
bool FileSystemHandler::Touch(FileEntryData& entry) { return NotSupported(entry); }
bool FileSystemHandler::SetLastModified(FileEntryData& entry, const DateTime&) { return NotSupported(entry); }
bool FileSystemHandler::ReservedOperation(FileEntryData& entry) { return NotSupported(entry); }
bool FileSystemHandler::ResolvesRelativePaths() const { return false; }
core::string FileSystemHandler::ReservedText1(FileEntryData&) { return core::string(kMemFile); }
core::string FileSystemHandler::ReservedText2(FileEntryData&) { return core::string(kMemFile); }

bool PassesEnumerateFilter(const char* name, bool isDirectory, bool hidden, uint32_t flags)
{
    if (flags == 0)
        return true;
    if (isDirectory)
    {
        if (hidden && (flags & kEnumSkipHiddenDirectories))
            return false;
        if (!hidden && (flags & kEnumSkipDirectories))
            return false;
    }
    else
    {
        if (hidden && (flags & kEnumSkipHiddenFiles))
            return false;
        if (!hidden && (flags & kEnumSkipFiles))
            return false;
    }
    if (flags & kEnumSkipSpecialNames)
    {
        if (name[0] == '.' || EqualsNoCase(name, "cvs") || EndsWithNoCase(name, "~"))
            return false;
    }
    if ((flags & kEnumSkipTemporaryFiles) && !isDirectory && EndsWithNoCase(name, ".tmp"))
        return false;
    return true;
}
