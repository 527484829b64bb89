#pragma once
// One path in the file system and the queries on it. The entry keeps the
// error code of its last failed operation (see FileSystemErrors.h).
#include <cstdint>

enum FileAttributes : uint32_t
{
    kFileAttributeReadOnly = 1 << 0,
};

class FileEntryData
{
public:
    static constexpr uint32_t kMaxPathSize = 1040;

    // Copies the path and drops trailing "/" (the root stays "/"). A path that
    // does not fit leaves the entry empty with kFileSystemErrorInvalidPath.
    explicit FileEntryData(const char* path);
    ~FileEntryData();

    const char* GetPath() const { return m_Path; }
    bool IsValid() const { return m_Path[0] != '\0'; }
    int32_t GetLastError() const { return m_LastError; }
    void SetLastError(int32_t error) { m_LastError = error; }

    bool Exists();
    bool IsDirectory();
    uint64_t GetFileSize();
    // True while another open description holds an exclusive lock on the file.
    bool IsLocked();
    // Applies the attribute bits selected by the mask.
    bool SetAttributes(uint32_t attributes, uint32_t mask);
    bool CreateAsFile();
    bool CreateAsDirectory();
    // A directory only when empty, unless recursive.
    bool Delete(bool recursive);

private:
    bool Fail(int systemError);

    char m_Path[kMaxPathSize];
    int32_t m_LastError;
};
