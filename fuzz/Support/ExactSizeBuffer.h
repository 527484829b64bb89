#pragma once
// A heap block of exactly the bytes asked for (one for none), optionally a
// copy of the fuzzer's input, so that the sanitizer sees any access past
// either end of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class ExactSizeBuffer
{
public:
    explicit ExactSizeBuffer(size_t size, const uint8_t* copyFrom = nullptr)
        : m_Data(static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1))), m_Size(size)
    {
        if (copyFrom != nullptr && size > 0)
            std::memcpy(m_Data, copyFrom, size);
    }
    ~ExactSizeBuffer() { std::free(m_Data); }
    ExactSizeBuffer(const ExactSizeBuffer&) = delete;
    ExactSizeBuffer& operator=(const ExactSizeBuffer&) = delete;

    uint8_t* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Data;
    size_t m_Size;
};
