/*
 * Builds a type tree by opening a node for each field that is begun and closing it when the field
 * ends. m_Current is the open node: BeginTransfer moves it down to a new child, and EndTransfer
 * moves it back to the father while adding the child's size and alignment mark. Begin and end
 * calls must therefore pair up exactly, and sizes, flags and versions must be set while their
 * field is open. Fields too deep to be recorded are only counted in m_FoldedDepth, so their end
 * calls still balance.
 */
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/File/StreamedResource.h"

namespace
{
// Marks an offset as relative to the managed region: 0x10 there is stored as 0x80000010.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
}

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, void* objectStart, int32_t objectSize)
    : m_Options(options), m_TypeTree(&tree), m_ObjectStart(static_cast<const uint8_t*>(objectStart)), m_ObjectSize(objectSize),
      m_ManagedStart(nullptr), m_ManagedSize(0), m_FieldIndex(0), m_FoldedDepth(0)
{
}

void TypeTreeBuildTransfer::SetManagedRegion(void* start, int32_t size)
{
    // A null start forces the size to 0, so no address counts as managed.
    m_ManagedStart = static_cast<const uint8_t*>(start);
    m_ManagedSize = start ? size : 0;
}

TypeTreeNode& TypeTreeBuildTransfer::CurrentNode() { return m_TypeTree->GetData()->m_Nodes[m_Current.GetNodeIndex()]; }

void TypeTreeBuildTransfer::SetCurrentByteSize(int32_t size)
{
    // Inside a folded field m_Current is still the recorded ancestor, so without this test the
    // folded field's size would overwrite the ancestor's.
    if (IsRecording())
        CurrentNode().m_ByteSize = size;
}

void TypeTreeBuildTransfer::SetVersion(int32_t version)
{
    if (IsRecording())
        CurrentNode().m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::AddMetaFlag(uint32_t flags)
{
    // Children copy the flags when they are opened, so a flag added later does not reach those
    // already there.
    if (IsRecording())
        CurrentNode().m_MetaFlag |= flags;
}

void TypeTreeBuildTransfer::AddNodeFlags(uint8_t flags)
{
    if (IsRecording())
        CurrentNode().m_NodeFlags |= flags;
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, void* data, uint32_t metaFlags)
{
    TypeTreeData& body = *m_TypeTree->GetData();
    uint64_t index = 0;
    if (m_Current.IsNull())
    {
        // An existing root node is reused and its flags replaced, not merged.
        if (body.m_Nodes.empty())
            body.m_Nodes.push_back(MakeTypeTreeNode(0));
        body.m_Nodes[0].m_MetaFlag = metaFlags;
    }
    else
    {
        // A child takes over its parent's flags except the any-child-aligns mark. That one travels
        // upward in EndTransfer, and handing it down would mark fields with no aligned child.
        const uint32_t inherited = CurrentNode().m_MetaFlag & ~static_cast<uint32_t>(kAnyChildAlignsFlag);
        const int64_t child = m_TypeTree->AddChildNode(static_cast<int64_t>(m_Current.GetNodeIndex()));
        // A tree deeper than a node can record: the field is folded into its parent.
        if (child < 0)
        {
            ++m_FoldedDepth;
            return;
        }
        index = static_cast<uint64_t>(child);
        body.m_Nodes[index].m_MetaFlag = metaFlags | inherited;
    }
    const TypeTreeIterator it(m_TypeTree, &body, index);
    m_TypeTree->SetTypeString(it, typeName);
    m_TypeTree->SetNameString(it, name);
    TypeTreeNode& node = body.m_Nodes[index];
    node.m_ByteSize = 0;
    // An uncounted field gets -1 and takes no number, so its neighbours may be numbered 4 and 5.
    if ((node.m_MetaFlag & kNotCountedFieldFlag) != 0 && (m_Options & kOmitUncountedFieldIndices) != 0)
        node.m_Index = -1;
    else
        node.m_Index = m_FieldIndex++;

    if (data)
    {
        const uint8_t* const at = static_cast<const uint8_t*>(data);
        // The object's range is tried first, then the managed one. For an object of 64 bytes at
        // 1000, a field at 1016 gets offset 16, while one at 1064 is outside. A field in neither
        // range, such as a local sample, has no offset set here.
        const int32_t d = m_ObjectStart ? static_cast<int32_t>(at - m_ObjectStart) : -1;
        const int32_t e = m_ManagedStart ? static_cast<int32_t>(at - m_ManagedStart) : -1;
        if (m_ObjectStart && d >= 0 && d < m_ObjectSize)
            m_TypeTree->SetByteOffset(it, d);
        else if (m_ManagedStart && e >= 0 && e < m_ManagedSize)
            m_TypeTree->SetByteOffset(it, static_cast<int32_t>(static_cast<uint32_t>(e) | kManagedOffsetBit));
    }
    m_Current = it;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    // Folded fields were opened last, so they are closed first, and m_Current stays where it is.
    if (m_FoldedDepth > 0)
    {
        --m_FoldedDepth;
        return;
    }
    if (m_Current.IsNull())
        return;
    const TypeTreeIterator father = m_Current.Father();
    // The child is copied because CurrentNode refers to the father once m_Current has moved.
    const TypeTreeNode child = CurrentNode();
    m_Current = father;
    if (father.IsNull())
        return;
    TypeTreeNode& parent = CurrentNode();
    // Sizes add up as children close: 4 and then 8 give 12. A single -1, meaning variable size,
    // makes the parent -1 as well, and later children cannot undo it.
    if (child.m_ByteSize == -1 || parent.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if ((child.m_MetaFlag & kAnyChildAlignsFlag) != 0)
        parent.m_MetaFlag |= kAnyChildAlignsFlag;
}

// Leaves the array node open with its "size" child already closed, so the next field begun becomes
// the element.
void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t* size, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    if (IsRecording())
        CurrentNode().m_NodeFlags |= kTypeTreeNodeIsArray;
    BeginTransfer("size", "int", size, 0);
    SetCurrentByteSize(4);
    EndTransfer();
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // Replaces the sum of the count and one sample element by -1. It has to be set before the
    // close, which passes it on to the enclosing field.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeBuildTransfer::Align()
{
    if (!IsRecording())
        return;
    const TypeTreeIterator first = m_Current.Children();
    if (first.IsNull())
        return;
    // Alignment follows the field closed last, so the mark goes on the last child and not on the
    // open field, which only records that a child aligns.
    const TypeTreeIterator last = first.Last();
    m_TypeTree->GetData()->m_Nodes[last.GetNodeIndex()].m_MetaFlag |= kAlignAfterFieldFlag;
    CurrentNode().m_MetaFlag |= kAnyChildAlignsFlag;
}

void TypeTreeBuildTransfer::TransferTypelessDataSize(uint32_t&, const char* name, uint32_t metaFlags)
{
    int32_t size = 0;
    BeginArrayTransfer(name, "TypelessData", &size, metaFlags);
    uint8_t sample = 0;
    BeginTransfer("data", "UInt8", &sample, metaFlags);
    SetCurrentByteSize(1);
    EndTransfer();
    EndArrayTransfer();
    // The array is closed by now, so it is the last child of the enclosing field and receives the
    // alignment mark.
    Align();
}

// The node's own size is not set here: it comes from the three members as they close.
void TypeTreeBuildTransfer::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    BeginTransfer(name, "StreamingInfo", &info, 0);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}
