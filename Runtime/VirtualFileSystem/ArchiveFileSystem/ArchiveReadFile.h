#pragma once
// One open archive node: a read-only file over its byte range of the
// archive's uncompressed stream. It holds a reference on the reader and one
// use of its archive file.
#include "Runtime/VirtualFileSystem/IFile.h"

class ArchiveStorageReader;
struct ArchiveNode;

class ArchiveReadFile : public IFile
{
public:
    // Takes over one reference and one file use of reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    // Gives back the file use and the reference.
    bool Close() override;
    // Past the node's end: false with 0 bytes; at its end: true with 0 bytes.
    bool ReadAt(uint64_t position, uint64_t size, void* dst, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* dst, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t* bytesWritten) override;
    bool Write(uint64_t, const void*, uint64_t* bytesWritten) override;
    // From the end: size + offset. Targets before 0 or past the end fail; the end itself is allowed.
    bool Seek(int64_t offset, int32_t origin) override;
    uint64_t Position() override { return m_Position; }
    bool Truncate(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position;
};
