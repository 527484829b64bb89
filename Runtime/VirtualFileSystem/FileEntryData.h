#pragma once
// One path and the handler that serves it. Building an entry allocates
// nothing: the path lives in a fixed buffer, so entries are made on the stack.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;

class FileEntryData
{
public:
    static constexpr uint32_t kMaxPathLength = kMaxFilePathSize - 1;

    FileEntryData();
    // Binds to the handler that the global file system chooses for the path.
    explicit FileEntryData(const char* path);
    // Copies path and binding; the open file and the error are not copied.
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    // Releases the old binding, copies the path with '\\' turned into '/'
    // and binds to the handler chosen for the caller's text. A path longer
    // than kMaxPathLength is refused: the entry stays unbound with
    // kFileErrorFailed, so every operation on it fails.
    void SetPath(const char* path);
    // Copies the text as it is (no separator change) and binds it to handler.
    void SetPathAndBind(const char* path, FileSystemHandler* handler);
    // Drops the binding and the path.
    void Reset();

    const char* Path() const { return m_Path; }
    int32_t Error() const { return m_Error; }

    bool Exists();
    bool IsDir();
    bool DirectoryExists() { return IsDir() && Exists(); }
    bool Delete(bool recursive);
    bool CreateDir();
    bool CreateFile();
    bool SetAttributes(uint32_t mask, uint32_t value);
    bool IsLocked();
    bool GetPhysicalLocation(core::string& file, uint64_t* offset, uint64_t* size);
    uint64_t Size();
    // On success with an accessor, the accessor takes over this entry and its open file.
    bool Lock(int32_t mode, FileAccessor* accessor);

    // Fields are set by the handlers.
    char m_Path[kMaxFilePathSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_FileHandler;
    void* m_FileHandle; // the serving handler's open file; null when closed
    int32_t m_Error;    // FileErrorCode of the last failed operation
};
