/*
 * Stores a type's layout as a flat node array plus NUL-terminated name text, and manages who owns
 * that body. A tree starts on its embedded private body; sharing points m_Data at a separately
 * allocated one whose atomic count decides when it is freed. Nodes are appended first and then
 * given names and byte offsets through iterators, of which only the index is used. Names found in
 * the common string block are referenced there; others go to the tree's buffer, where a repeated
 * name normally reuses its first copy.
 */
#include "Runtime/Serialize/TypeTree.h"
#include <atomic>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CommonString.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TypeTree";

std::atomic<uint64_t> gTypeTreeBodyStamps{1};

// The block's copy of the text, found through the table, or by walking the
// block before the table exists.
const char* FindCommonString(const char* text)
{
    if (const CommonStringTable* table = GetCommonStringTable())
        return table->Lookup(text);
    const char* block = GetCommonStringBlock();
    for (size_t offset = 0; offset < kCommonStringBlockSize;)
    {
        const char* name = block + offset;
        if (std::strcmp(name, text) == 0)
            return name;
        offset += std::strlen(name) + 1;
    }
    return nullptr;
}
}

uint64_t NewTypeTreeBodyStamp() { return gTypeTreeBodyStamps.fetch_add(1, std::memory_order_relaxed); }

bool FindCommonStringReference(const char* text, uint32_t& reference)
{
    const char* common = text ? FindCommonString(text) : nullptr;
    if (!common)
        return false;
    // The subtraction needs common to point into the block itself; offset 5 becomes the reference
    // 0x80000005.
    reference = kCommonStringReferenceBit | static_cast<uint32_t>(common - GetCommonStringBlock());
    return true;
}

TypeTreeNode MakeTypeTreeNode(uint8_t depth)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = depth;
    node.m_NodeFlags = 0;
    node.m_TypeNameOffset = 0;
    node.m_FieldNameOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    std::memset(node.m_Reserved, 0, sizeof(node.m_Reserved));
    return node;
}

TypeTreeData::TypeTreeData(MemLabelId label)
    : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label), m_RefCount(1), m_MemLabel(label)
{
    m_Nodes.push_back(MakeTypeTreeNode(0));
}

void TypeTreeData::CopyContents(const TypeTreeData& other)
{
    if (this == &other)
        return;
    m_Nodes = other.m_Nodes;
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
}

const char* TypeTreeData::GetString(uint32_t reference) const
{
    const uint32_t offset = reference & ~kCommonStringReferenceBit;
    if (reference & kCommonStringReferenceBit)
        return offset < kCommonStringBlockSize ? GetCommonStringBlock() + offset : GetCommonStringEmpty();
    // Stored trees are checked to end every referenced name inside the buffer.
    if (offset >= m_StringBuffer.size() || !std::memchr(m_StringBuffer.data() + offset, 0, m_StringBuffer.size() - offset))
        return GetCommonStringEmpty();
    return m_StringBuffer.data() + offset;
}

uint32_t TypeTreeData::StoreString(const char* text) { return StoreString(text, std::strlen(text)); }

uint32_t TypeTreeData::StoreString(const char* text, uint64_t length)
{
    // The common table is searched with a NUL-terminated text; names that
    // contain a NUL or are too long to be common skip it.
    if (length < kCommonStringBlockSize && !std::memchr(text, 0, length))
    {
        char name[kCommonStringBlockSize];
        std::memcpy(name, text, length);
        name[length] = 0;
        uint32_t reference = 0;
        if (FindCommonStringReference(name, reference))
            return reference;
    }
    const char* buffer = m_StringBuffer.data();
    const uint64_t size = m_StringBuffer.size();
    for (uint64_t offset = 0; offset < size;)
    {
        const void* nul = std::memchr(buffer + offset, 0, size - offset);
        const uint64_t nameLength = nul ? static_cast<uint64_t>(static_cast<const char*>(nul) - (buffer + offset)) : size - offset;
        // With the buffer holding ab and its NUL, cd fails here at offset 0, the walk ends at 3,
        // and cd is appended there with the size growing to 6; storing cd again returns 3. Text
        // with a NUL inside cannot match, as each piece compared ends at its first NUL, so it is
        // appended anew.
        if (nul && nameLength == length && std::memcmp(buffer + offset, text, length) == 0)
            return static_cast<uint32_t>(offset);
        offset += nameLength + 1;
    }
    const uint64_t start = size;
    m_StringBuffer.resize(size + length + 1);
    if (length != 0)
        std::memcpy(m_StringBuffer.data() + start, text, length);
    m_StringBuffer[start + length] = 0;
    return static_cast<uint32_t>(start);
}

TypeTree::TypeTree(MemLabelId label, bool shared) : m_Data(&m_PrivateData), m_PrivateData(label)
{
    if (!shared)
        return;
    // The new body starts with a count of 1, which belongs to this tree, so no RetainData follows,
    // unlike in the constructor below.
    void* memory = AllocateMemory(sizeof(TypeTreeData), alignof(TypeTreeData), label, kAllocateOptionNone, kSourceFile, __LINE__);
    m_Data = new (memory) TypeTreeData(label);
}

TypeTree::TypeTree(TypeTreeData* data) : m_Data(&m_PrivateData), m_PrivateData(data ? data->m_MemLabel : kMemTypeTree)
{
    if (!data)
        return;
    RetainData(data);
    m_Data = data;
}

TypeTree::~TypeTree() { DropSharedData(); }

void TypeTree::RetainData(TypeTreeData* data) { data->m_RefCount.fetch_add(1, std::memory_order_relaxed); }

void TypeTree::ReleaseData(TypeTreeData* data)
{
    // fetch_add returns the count before the decrement, so 1 means the last holder left. The
    // acquire-release order makes other holders' earlier use of the body happen before it is
    // destroyed.
    if (data->m_RefCount.fetch_add(-1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out first because the label lives in the body being destroyed.
    const MemLabelId label = data->m_MemLabel;
    data->~TypeTreeData();
    FreeMemory(data, label);
}

void TypeTree::DropSharedData()
{
    if (m_Data != &m_PrivateData)
        ReleaseData(m_Data);
    m_Data = &m_PrivateData;
}

void TypeTree::Assign(const TypeTree& other)
{
    if (&other == this)
        return;
    // A private body is a member of other and ends with it, so its contents are copied instead of
    // its address.
    if (!other.IsShared())
    {
        DropSharedData();
        m_PrivateData.CopyContents(other.m_PrivateData);
        return;
    }
    TypeTreeData* shared = other.m_Data;
    RetainData(shared);
    DropSharedData();
    m_Data = shared;
}

int64_t TypeTree::AddChildNode(int64_t parent)
{
    dynamic_array<TypeTreeNode>& nodes = m_Data->m_Nodes.Edit();
    if (parent < 0 || static_cast<uint64_t>(parent) >= nodes.size() || nodes[parent].m_Depth == UINT8_MAX)
        return -1;
    // Only the depth is recorded, so parentage follows from position: no node at the parent's
    // depth or above may come after the parent. With nodes at depths 0, 1, 2, 1, a child added to
    // index 1 would land under index 3. Depth 255 is refused above because adding 1 would wrap to
    // 0.
    nodes.push_back(MakeTypeTreeNode(static_cast<uint8_t>(nodes[parent].m_Depth + 1)));
    return static_cast<int64_t>(nodes.size() - 1);
}

void TypeTree::SetTypeString(const TypeTreeIterator& it, const char* text)
{
    if (it.IsNull() || it.GetNodeIndex() >= m_Data->m_Nodes.size())
        return;
    m_Data->m_Nodes[it.GetNodeIndex()].m_TypeNameOffset = m_Data->StoreString(text);
}

void TypeTree::SetNameString(const TypeTreeIterator& it, const char* text)
{
    if (it.IsNull() || it.GetNodeIndex() >= m_Data->m_Nodes.size())
        return;
    m_Data->m_Nodes[it.GetNodeIndex()].m_FieldNameOffset = m_Data->StoreString(text);
}

void TypeTree::SetByteOffset(const TypeTreeIterator& it, int32_t offset)
{
    if (it.IsNull() || it.GetNodeIndex() >= m_Data->m_Nodes.size())
        return;
    const int32_t index = m_Data->m_Nodes[it.GetNodeIndex()].m_Index;
    if (index < 0)
        return;
    dynamic_array<int32_t>& offsets = m_Data->m_ByteOffsets;
    // The array is indexed by m_Index, not by node position. With 2 entries and index 4 it grows
    // to 5, entries 2 and 3 read -1 and entry 4 takes the offset.
    if (offsets.size() < static_cast<uint64_t>(index) + 1)
        offsets.resize_filled(static_cast<uint64_t>(index) + 1, -1);
    offsets[index] = offset;
}

TypeTreeIterator TypeTree::Root() const { return TypeTreeIterator(this, m_Data, 0); }
