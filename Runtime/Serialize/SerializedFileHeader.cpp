// The 20-byte header of a serialized file. Its numbers are always big-endian.
// Besides the format's own checks the sizes must describe one consistent
// layout: the metadata inside the file, the data after the metadata, and the
// whole file inside what the container holds (summed in 64 bits).
#include "Runtime/Serialize/SerializedFileMetadata.h"
#include "Runtime/BaseClasses/Type.h"

namespace
{
uint32_t LoadBigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
}

int32_t GetSerializedTypeClassID(const SerializedType& type)
{
    return type.m_ClassType ? type.m_ClassType->persistentTypeID : -1;
}

int32_t ReadSerializedFileHeader(const uint8_t* bytes, uint64_t available, SerializedFileHeader& header, const char*& failedCheck)
{
    const auto invalid = [&failedCheck](const char* check) {
        failedCheck = check;
        return kSerializedFileInvalid;
    };
    if (available < kSerializedFileHeaderSize)
        return invalid("the file is shorter than its 20-byte header");
    header.metadataSize = LoadBigEndian32(bytes);
    header.fileSize = LoadBigEndian32(bytes + 4);
    header.version = LoadBigEndian32(bytes + 8);
    header.dataOffset = LoadBigEndian32(bytes + 12);
    header.endianness = bytes[16];
    if (header.metadataSize == 0xFFFFFFFFu)
        return invalid("metadata size is 0xFFFFFFFF");
    if (header.version == 1)
        return invalid("format version 1 is not readable");
    if (header.version > kSerializedFileCurrentVersion)
        return kSerializedFileNewerVersion;

    const uint64_t fileSize = header.fileSize;
    if (fileSize > available)
        return invalid("file size exceeds the bytes available");
    if (header.version >= 9)
    {
        if (fileSize == 0 || fileSize == 0xFFFFFFFFull)
            return invalid("file size is 0 or 0xFFFFFFFF");
        if (header.dataOffset > fileSize)
            return invalid("data offset exceeds the file size");
        if (fileSize < kSerializedFileHeaderSize || header.metadataSize > fileSize - kSerializedFileHeaderSize)
            return invalid("metadata size exceeds the file");
        if (header.endianness > 1)
            return invalid("byte order flag is neither 0 nor 1");
        if (uint64_t(header.dataOffset) < kSerializedFileHeaderSize + uint64_t(header.metadataSize))
            return invalid("data offset lies inside the header or the metadata");
        header.metadataOffset = kSerializedFileHeaderSize;
        header.metadataLength = header.metadataSize;
        header.dataEnd = fileSize;
    }
    else
    {
        if (header.metadataSize == 0)
            return invalid("metadata size is 0");
        if (header.metadataSize > fileSize)
            return invalid("metadata size exceeds the file");
        // The flag byte leads the block; the data ends where the block begins.
        const uint64_t blockOffset = fileSize - header.metadataSize;
        header.metadataOffset = blockOffset + 1;
        header.metadataLength = header.metadataSize - 1;
        header.dataOffset = 0;
        header.dataEnd = blockOffset;
    }
    return kSerializedFileOpened;
}
