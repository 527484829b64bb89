/*
 * Walks a type tree whose nodes lie in one flat array, parent before children, with nesting given
 * by each node's depth alone. Each step scans that array by depth and yields a new iterator, or
 * the null iterator when there is nowhere to go. The methods read the current node without a null
 * check, so callers test IsNull first.
 */
#include "Runtime/Serialize/TypeTree.h"

const char* TypeTreeIterator::Type() const { return m_Data->GetString(GetNode().m_TypeNameOffset); }

const char* TypeTreeIterator::Name() const { return m_Data->GetString(GetNode().m_FieldNameOffset); }

int32_t TypeTreeIterator::ByteOffset() const
{
    // An index of -1, or a tree whose offsets were cleared by a read, gives -1.
    const int32_t index = GetNode().m_Index;
    if (index < 0 || static_cast<uint64_t>(index) >= m_Data->m_ByteOffsets.size())
        return -1;
    return m_Data->m_ByteOffsets[index];
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Data->m_Nodes;
    const uint64_t next = m_NodeIndex + 1;
    if (next >= nodes.size() || nodes[next].m_Depth != GetNode().m_Depth + 1)
        return TypeTreeIterator();
    return TypeTreeIterator(m_Tree, m_Data, next);
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Data->m_Nodes;
    const uint8_t depth = GetNode().m_Depth;
    // Deeper nodes are descendants and are skipped; a shallower one ends the sibling list. With
    // depths 0,1,2,2,1, Next from index 1 passes 2 and 3 and returns 4.
    for (uint64_t i = m_NodeIndex + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Depth > depth)
            continue;
        if (nodes[i].m_Depth == depth)
            return TypeTreeIterator(m_Tree, m_Data, i);
        break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Data->m_Nodes;
    const uint8_t depth = GetNode().m_Depth;
    if (depth == 0)
        return TypeTreeIterator();
    // The test comes before the decrement, so index 0 is visited and the unsigned counter does not
    // wrap inside the loop.
    for (uint64_t i = m_NodeIndex; i-- > 0;)
    {
        if (nodes[i].m_Depth == depth - 1)
            return TypeTreeIterator(m_Tree, m_Data, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = last.Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}
