/*
 * Collects text in equal-sized blocks and copies it into one string only when asked. Appending
 * fills the last block and opens another once that is full, so only the last block can be partly
 * used. The builder owns its blocks until it is destroyed.
 */
#include "Runtime/Utilities/StringBuilder.h"
#include <cstdio>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Utilities/StringBuilder";
constexpr size_t kBlockAlignment = 16;
}

// A block size of 0 is replaced by the default, because blocks without room would keep Append
// looping forever.
StringBuilder::StringBuilder(MemLabelId label, uint64_t blockSize)
    : m_CompletedLength(0), m_BlockSize(blockSize ? blockSize : kDefaultBlockSize), m_Blocks(label), m_Label(label)
{
}

StringBuilder::~StringBuilder()
{
    for (const Block& block : m_Blocks)
        FreeMemory(block.data, m_Label);
}

bool StringBuilder::OpenBlock()
{
    char* data = static_cast<char*>(AllocateMemory(m_BlockSize, kBlockAlignment, m_Label, kAllocateOptionNone, kSourceFile, __LINE__));
    if (!data)
        return false;
    // The old last block must be counted before the new one takes its place at the back.
    if (!m_Blocks.empty())
        m_CompletedLength += m_Blocks.back().used;
    m_Blocks.push_back(Block{data, 0, m_BlockSize});
    return true;
}

bool StringBuilder::Append(const char* text, uint64_t length)
{
    while (length > 0)
    {
        if (m_Blocks.empty() || m_Blocks.back().used == m_Blocks.back().capacity)
        {
            if (!OpenBlock())
                return false;
        }
        Block& block = m_Blocks.back();
        const uint64_t room = block.capacity - block.used;
        // A piece may span blocks: 700 characters appended to an empty builder with 512-byte
        // blocks put 512 in the first and 188 in the second.
        const uint64_t n = length < room ? length : room;
        memcpy(block.data + block.used, text, n);
        block.used += n;
        text += n;
        length -= n;
    }
    return true;
}

uint64_t StringBuilder::GetLength() const
{
    return m_CompletedLength + (m_Blocks.empty() ? 0 : m_Blocks.back().used);
}

core::string StringBuilder::ToString() const
{
    core::string result(m_Label);
    const uint64_t length = GetLength();
    if (length == 0)
        return result;
    result.resize(length);
    char* out = result.begin();
    for (const Block& block : m_Blocks)
    {
        memcpy(out, block.data, block.used);
        out += block.used;
    }
    return result;
}

bool StringBuilder::AppendInt(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator.
    char digits[16];
    const int length = std::snprintf(digits, sizeof(digits), "%d", static_cast<int>(value));
    return Append(digits, static_cast<uint64_t>(length));
}
