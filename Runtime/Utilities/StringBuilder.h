#pragma once
// Builds a long string from many pieces without quadratic copying: text goes
// into fixed-size blocks that are joined once at the end.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class StringBuilder
{
public:
    static constexpr uint64_t kDefaultBlockSize = 512;

    explicit StringBuilder(MemLabelId label = kMemString, uint64_t blockSize = kDefaultBlockSize);
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    // Returns false when a block could not be allocated (the memory manager
    // has reported it); the text appended so far stays.
    bool Append(const char* text, uint64_t length);
    bool Append(TextSpan text) { return Append(text.data(), text.size()); }
    bool Append(char c) { return Append(&c, 1); }
    // The decimal text of the value, as IntToString writes it.
    bool AppendInt(int32_t value);

    uint64_t GetLength() const;
    // The text so far, under the builder's label.
    core::string ToString() const;

private:
    struct Block
    {
        char* data;
        uint64_t used;
        uint64_t capacity;
    };

    bool OpenBlock();

    uint64_t m_CompletedLength;
    uint64_t m_BlockSize;
    dynamic_array<Block> m_Blocks;
    MemLabelId m_Label;
};
