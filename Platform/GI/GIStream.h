#pragma once
// The byte stream the GI layer reads its data files from and writes them to.
#include <cstddef>
#include <cstdint>

class GIInputStream
{
public:
    virtual ~GIInputStream() = default;
    // Elements transferred: count on success, 0 on failure or an empty request.
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() const = 0;
    // False once any transfer failed.
    virtual bool IsOk() const = 0;
    // Bytes in the whole stream, for checking counts before allocating.
    virtual uint64_t GetLength() const = 0;
};

class GIStream : public GIInputStream
{
public:
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
};

// Bytes between the position and the end (0 past the end).
inline uint64_t GIBytesLeft(const GIInputStream& stream)
{
    const uint64_t length = stream.GetLength();
    const uint64_t position = stream.GetPosition();
    return position < length ? length - position : 0;
}
