// Passing over stored fields by their stored layout: over the tree's node
// array for indexed trees, through iterators for any other.
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadInternal.h"

using namespace SafeBinaryReadInternal;

// A negative position is refused before the casts, because as an unsigned value it would become a
// huge offset. Position and length go to the stream separately, so they are not summed here.
bool SafeBinaryRead::FitsSlow(int64_t position, int64_t bytes)
{
    return position >= 0 && m_Stream.CheckBounds(static_cast<uint64_t>(position), static_cast<uint64_t>(bytes));
}

// Advances position in place past one stored field and returns no status, so a caller has to test
// the stream's out-of-bounds flag before using the position. The branches run from cheapest to
// most general: fixed size, array of fixed elements, field holding just such an array, other
// array, then child by child.
void SafeBinaryRead::SkipIndexed(uint32_t index, int64_t& position, bool swap)
{
    // SkipStoredField over the node array, its children and siblings by index.
    if (m_Stream.IsOutOfBounds())
        return;
    const TypeTreeNode& stored = m_StoredNodes[index];
    const StoredNodeInfo& info = m_NodeInfo[index];
    if (!IsVariable(stored))
    {
        position += stored.m_ByteSize;
    }
    else if (stored.IsArray() && info.elementSize >= 0)
    {
        SkipArrayOfFixedElements(index, position, swap);
        return;
    }
    else if (info.onlyArray != kNoSiblingIndex)
    {
        SkipArrayOfFixedElements(info.onlyArray, position, swap);
        if (m_Stream.IsOutOfBounds())
            return;
    }
    else if (stored.IsArray())
    {
        const int32_t count = ReadCount(m_Stream, position, swap);
        position += 4;
        // An array's first child describes its count and the sibling after it describes the
        // element.
        const uint32_t sizeNode = FirstChildOf(index);
        const uint32_t element = sizeNode == kNoNode ? kNoNode : m_NodeInfo[sizeNode].next;
        if (count < 0)
        {
            RaiseOutOfBounds();
            return;
        }
        if (count > 0 && element != kNoNode)
        {
            const TypeTreeNode& elementNode = m_StoredNodes[element];
            // One multiplication serves when elements are packed: 1000 elements of 12 bytes move
            // the position by 12000. Aligned elements have to be walked, since three one-byte
            // elements from position 8 end at 12, 16 and 20, not at 11.
            if (!IsVariable(elementNode) && (elementNode.m_MetaFlag & kAlignsAfter) == 0)
            {
                // At most 2^31 elements of at most 2^31 bytes: no overflow.
                const int64_t bytes = static_cast<int64_t>(count) * elementNode.m_ByteSize;
                if (!Fits(position, bytes))
                    return;
                position += bytes;
            }
            else
            {
                for (int32_t i = 0; i < count; ++i)
                {
                    const int64_t before = position;
                    SkipIndexed(element, position, swap);
                    if (m_Stream.IsOutOfBounds())
                        return;
                    // Without this stop, a large count of elements that occupy nothing would loop
                    // without moving.
                    if (position == before)
                        break;
                    // Fixed-size fields advance the position unchecked, so this zero-length check
                    // is what ends a long array soon after it leaves the range.
                    if (!Fits(position, 0))
                        return;
                }
            }
        }
    }
    else
    {
        for (uint32_t child = FirstChildOf(index); child != kNoNode; child = m_NodeInfo[child].next)
        {
            SkipIndexed(child, position, swap);
            if (m_Stream.IsOutOfBounds())
                return;
        }
    }
    // Rounds up to a multiple of four: 13 becomes 16, and 16 stays 16.
    if ((stored.m_MetaFlag & kAlignsAfter) != 0)
        position = (position + 3) & ~static_cast<int64_t>(3);
}

// The same walk for a reader passed in by the caller. It uses no per-node shortcuts, so arrays go
// through the one general branch and align at the end like other fields.
void SafeBinaryRead::SkipStoredField(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap)
{
    if (reader.IsOutOfBounds() || node.IsNull())
        return;
    const TypeTreeNode& stored = node.GetNode();
    if (!IsVariable(stored))
    {
        position += stored.m_ByteSize;
    }
    else if (stored.IsArray())
    {
        const int32_t count = ReadCount(reader, position, swap);
        position += 4;
        const TypeTreeIterator sizeNode = node.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (count < 0)
        {
            // No range can hold this position and length, so the check fails and leaves the reader
            // out of bounds, which is what the recursive callers test.
            reader.CheckBounds(UINT64_MAX, UINT64_MAX);
            return;
        }
        if (count > 0 && !element.IsNull())
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (!IsVariable(elementNode) && (elementNode.m_MetaFlag & kAlignsAfter) == 0)
            {
                // At most 2^31 elements of at most 2^31 bytes: no overflow.
                const int64_t bytes = static_cast<int64_t>(count) * elementNode.m_ByteSize;
                if (position < 0 || !reader.CheckBounds(static_cast<uint64_t>(position), static_cast<uint64_t>(bytes)))
                    return;
                position += bytes;
            }
            else
            {
                for (int32_t i = 0; i < count; ++i)
                {
                    const int64_t before = position;
                    SkipStoredField(element, reader, position, swap);
                    if (reader.IsOutOfBounds())
                        return;
                    // An element that takes no bytes is followed by more of the
                    // same; a position past the range ends the walk.
                    if (position == before)
                        break;
                    if (position < 0 || !reader.CheckBounds(static_cast<uint64_t>(position), 0))
                        return;
                }
            }
        }
    }
    else
    {
        // A variable-sized field that is no array is the sum of its children, whose own alignment
        // is applied as each is passed.
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            SkipStoredField(child, reader, position, swap);
            if (reader.IsOutOfBounds())
                return;
        }
    }
    if ((stored.m_MetaFlag & kAlignsAfter) != 0)
        position = (position + 3) & ~static_cast<int64_t>(3);
}
