/*
 * Compares two type trees node by node, finds a node by field path, and records on a serialized
 * type whether its stored tree differs from the running one. All of it goes through
 * TypeTreeIterator, stepping with Children and Next until the null iterator.
 */
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include <cstring>
#include "Runtime/Serialize/TransferOptionFlags.h"

namespace
{
bool SameNode(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& x = a.GetNode();
    const TypeTreeNode& y = b.GetNode();
    // The XOR leaves the flag bits that differ and the mask keeps the align bit, so nodes that
    // differ in another flag still match.
    return x.m_ByteSize == y.m_ByteSize && x.m_Version == y.m_Version &&
           ((x.m_MetaFlag ^ y.m_MetaFlag) & kAlignAfterFieldFlag) == 0 && strcmp(a.Type(), b.Type()) == 0 &&
           strcmp(a.Name(), b.Name()) == 0;
}
}

bool IsSameTypeTree(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull();
    if (!SameNode(a, b))
        return false;
    TypeTreeIterator x = a.Children();
    TypeTreeIterator y = b.Children();
    while (!x.IsNull() && !y.IsNull())
    {
        if (!IsSameTypeTree(x, y))
            return false;
        x = x.Next();
        y = y.Next();
    }
    return x.IsNull() && y.IsNull();
}

// For "pos.x" the first round compares 3 characters with each child of start, then continues below
// the match with "x". The first child with a matching name is taken and there is no going back: if
// it lacks the rest, the result is null even if a later sibling has the same name. A null path
// gives null.
TypeTreeIterator FindTypeTreeNodeByPath(const TypeTreeIterator& start, const char* path)
{
    TypeTreeIterator at = start;
    while (!at.IsNull() && path)
    {
        const char* const dot = strchr(path, '.');
        const size_t length = dot ? static_cast<size_t>(dot - path) : strlen(path);
        TypeTreeIterator child = at.Children();
        while (!child.IsNull())
        {
            const char* const name = child.Name();
            if (strlen(name) == length && memcmp(name, path, length) == 0)
                break;
            child = child.Next();
        }
        if (child.IsNull() || !dot)
            return child;
        at = child;
        path = dot + 1;
    }
    return TypeTreeIterator();
}

void TypeTree::CompareWithStored(SerializedType& type, const TypeTree* running)
{
    // With either tree missing nothing can be compared, and the type counts as different.
    if (!running || !type.m_StoredTree)
    {
        type.m_Differs = 1;
        return;
    }
    type.m_Differs = IsSameTypeTree(running->Root(), type.m_StoredTree->Root()) ? 0 : 1;
}
