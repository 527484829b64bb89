#pragma once
// What the tolerant reader's parts share: the stored-node tests, the name
// compares, the plan's bounds and the walk over a field's stored children.
// Only SafeBinaryRead's own sources include it.
#include <cstdint>
#include <cstring>
#include "Runtime/Serialize/ConstantImageText.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace SafeBinaryReadInternal
{
// The two alignment bits that the tree build leaves on stored nodes.
constexpr uint32_t kAlignsAfter = kAlignAfterFieldFlag;
constexpr uint32_t kChildAligns = kAnyChildAlignsFlag;
constexpr uint32_t kNoSiblingIndex = UINT32_MAX;
// A read that neither replays nor records a plan.
constexpr uint64_t kPlanOff = UINT64_MAX;
// The bounds of one tree's plan: steps of a read past them are searched in full.
constexpr uint64_t kMaxPlanSteps = 4096;
constexpr uint64_t kMaxPlanText = 64 * 1024;
constexpr uint32_t kNoPlanText = UINT32_MAX;

// Field and type names are short and mostly share their first characters:
// compared inline, and by address first (common strings are shared).
// A caller's text whose address alone names it for the whole run, or null.
inline const char* ConstantTextOrNull(const char* text) { return text && IsConstantImageText(text) ? text : nullptr; }

inline bool SameName(const char* a, const char* b)
{
    if (a == b)
        return true;
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Whether two names known to be `length` bytes long hold the same bytes:
// compared a word at a time, the last word overlapping the one before, so
// that no byte past either name is read.
inline bool SameBytes(const char* a, const char* b, uint32_t length)
{
    auto word8 = [](const char* at) {
        uint64_t word;
        std::memcpy(&word, at, sizeof(word));
        return word;
    };
    auto word4 = [](const char* at) {
        uint32_t word;
        std::memcpy(&word, at, sizeof(word));
        return word;
    };
    if (length >= 8)
    {
        for (uint32_t i = 0; i + 8 < length; i += 8)
        {
            if (word8(a + i) != word8(b + i))
                return false;
        }
        return word8(a + length - 8) == word8(b + length - 8);
    }
    if (length >= 4)
        return word4(a) == word4(b) && word4(a + length - 4) == word4(b + length - 4);
    for (uint32_t i = 0; i < length; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

inline bool IsVariable(const TypeTreeNode& node) { return node.m_ByteSize < 0 || (node.m_MetaFlag & kChildAligns) != 0; }

inline void SwapBytes(void* value, uint32_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(value);
    for (uint32_t i = 0; i < size / 2; ++i)
    {
        const uint8_t b = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = b;
    }
}

inline int32_t ReadCount(CachedReader& reader, int64_t position, bool swap)
{
    int32_t count = 0;
    reader.Read(count, position);
    if (swap)
        SwapBytes(&count, sizeof(count));
    return count;
}

// The registry of conversions' change count, part of a plan's key.
uint64_t GetConversionChanges();
} // namespace SafeBinaryReadInternal

inline void SafeBinaryRead::SkipArrayOfFixedElements(uint32_t index, int64_t& position, bool swap)
{
    const int32_t count = SafeBinaryReadInternal::ReadCount(m_Stream, position, swap);
    position += 4;
    if (count < 0)
    {
        RaiseOutOfBounds();
        return;
    }
    // At most 2^31 elements of at most 2^31 bytes: no overflow.
    const int64_t bytes = static_cast<int64_t>(count) * m_NodeInfo[index].elementSize;
    if (count > 0 && !Fits(position, bytes))
        return;
    position += count > 0 ? bytes : 0;
    if ((m_StoredNodes[index].m_MetaFlag & SafeBinaryReadInternal::kAlignsAfter) != 0)
        position = (position + 3) & ~static_cast<int64_t>(3);
}

template <class Match>
inline bool SafeBinaryRead::WalkStoredSiblings(const Match& matches, uint64_t stamp, uint32_t& child, int64_t& position)
{
    // Every child passed keeps its position under the parent's stamp, so that
    // a later search among the same children jumps instead of skipping.
    StoredNodePosition* const positions = m_NodePositions.data();
    const StoredNodeInfo* const infos = m_NodeInfo.data();
    const bool swap = SwapsEndianness();
    uint32_t index = child;
    for (;;)
    {
        positions[index] = StoredNodePosition{position, stamp};
        const StoredNodeInfo& info = infos[index];
        if (matches(index, info))
        {
            child = index;
            return true;
        }
        const uint32_t next = info.next;
        if (next != kNoNode && positions[next].stamp == stamp)
        {
            position = positions[next].position;
        }
        else if (info.skipSize >= 0)
        {
            position += info.skipSize;
        }
        else if (info.onlyArray != SafeBinaryReadInternal::kNoSiblingIndex && SafeBinaryReadInternal::IsVariable(m_StoredNodes[index]) && !m_Stream.IsOutOfBounds())
        {
            // A string or vector of fixed-size elements, as SkipIndexed passes it.
            SkipArrayOfFixedElements(info.onlyArray, position, swap);
            if (m_Stream.IsOutOfBounds())
                return false;
            if ((m_StoredNodes[index].m_MetaFlag & SafeBinaryReadInternal::kAlignsAfter) != 0)
                position = (position + 3) & ~static_cast<int64_t>(3);
        }
        else
        {
            SkipIndexed(index, position, swap);
            if (m_Stream.IsOutOfBounds())
                return false;
        }
        if (next == kNoNode)
        {
            child = kNoNode;
            return false;
        }
        index = next;
    }
}
