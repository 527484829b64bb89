#pragma once
// The serialized layout of one type: one node per field in depth-first
// order, each naming its type and field through a string reference into the
// common string table or the tree's own string buffer. A tree uses its own
// body or shares a reference-counted one with other trees.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/TypeTreeBodyArray.h"
#include "Runtime/Utilities/dynamic_array.h"

class TypeTreeIterator;
struct SerializedType;

// Bit 31 of a string reference: the low bits are an offset into the common
// string table rather than into the tree's own buffer.
inline constexpr uint32_t kCommonStringReferenceBit = 0x80000000u;

enum TypeTreeNodeFlags : uint8_t
{
    kTypeTreeNodeIsArray = 1 << 0,
    // A field held by reference: its "id" names a record of the references block.
    kTypeTreeNodeIsManagedReference = 1 << 1,
    // The references block after a script object's fields.
    kTypeTreeNodeIsManagedReferenceRegistry = 1 << 2,
    // An array or list of fields held by reference.
    kTypeTreeNodeIsArrayOfManagedReferences = 1 << 3,
};

// The in-memory node and the stored node of the current form: the same 32
// bytes, copied as a block.
struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Depth;
    uint8_t m_NodeFlags;
    uint32_t m_TypeNameOffset;
    uint32_t m_FieldNameOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;
    // Kept exactly as stored: never interpreted, never byte-swapped.
    uint8_t m_Reserved[8];

    bool IsArray() const { return (m_NodeFlags & kTypeTreeNodeIsArray) != 0; }
};
static_assert(sizeof(TypeTreeNode) == 32);

// The reference of a name of the common string table; false when it is not
// one of them.
bool FindCommonStringReference(const char* text, uint32_t& reference);

// A node as AddChildNode and a fresh body make it, at the given depth.
TypeTreeNode MakeTypeTreeNode(uint8_t depth);

struct TypeTreeData
{
    explicit TypeTreeData(MemLabelId label);
    TypeTreeData(const TypeTreeData&) = delete;
    TypeTreeData& operator=(const TypeTreeData&) = delete;

    // Copies nodes, strings and offsets (not the count or the label).
    void CopyContents(const TypeTreeData& other);
    // The text of a string reference; "" for a reference that points nowhere.
    const char* GetString(uint32_t reference) const;
    // The reference of a text: common table, then the buffer, else appended.
    uint32_t StoreString(const char* text);
    uint32_t StoreString(const char* text, uint64_t length);

    // Every change of the nodes or the strings gives them a new stamp
    // (TypeTreeBodyArray.h): readers of the tree compare the stamps.
    TypeTreeBodyArray<TypeTreeNode> m_Nodes;
    TypeTreeBodyArray<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
    std::atomic<int32_t> m_RefCount;
    MemLabelId m_MemLabel;
};

class TypeTree
{
public:
    // A fresh tree (its root only); shared: the body is allocated separately
    // under the label so that other trees can share it.
    explicit TypeTree(MemLabelId label, bool shared = false);
    // Shares an existing body.
    explicit TypeTree(TypeTreeData* data);
    ~TypeTree();
    TypeTree(const TypeTree&) = delete;
    TypeTree& operator=(const TypeTree&) = delete;

    // Copies a tree that uses its private body; shares any other body.
    void Assign(const TypeTree& other);

    // Appends a child one level below the parent; returns its index, or -1
    // when the parent does not exist or is as deep as a node can be.
    int64_t AddChildNode(int64_t parent);
    void SetTypeString(const TypeTreeIterator& it, const char* text);
    void SetNameString(const TypeTreeIterator& it, const char* text);
    void SetByteOffset(const TypeTreeIterator& it, int32_t offset);

    // Reads a stored tree from metadata at `cursor` (advanced on success),
    // never past `end`. Versions 10 and 12 or higher store a node array, the
    // others the old recursive form; `swap` reads big-endian numbers. On
    // failure the tree is unchanged.
    bool Read(const uint8_t*& cursor, const uint8_t* end, int32_t version, bool swap);
    // True when the stored tree at `cursor` is a node array of no nodes: Read
    // accepts it and leaves the tree as it was, so only this tells it apart.
    static bool IsStoredWithoutNodes(const uint8_t* cursor, const uint8_t* end, int32_t version, bool swap);

    TypeTreeIterator Root() const;
    TypeTreeData* GetData() const { return m_Data; }
    bool IsShared() const { return m_Data != &m_PrivateData; }
    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Data->m_Nodes.Get(); }
    const dynamic_array<char>& GetStringBuffer() const { return m_Data->m_StringBuffer.Get(); }
    const dynamic_array<int32_t>& GetByteOffsets() const { return m_Data->m_ByteOffsets; }
    MemLabelId GetLabel() const { return m_PrivateData.m_MemLabel; }

    // Marks the stored type equal (0) or differing (1) from the running
    // tree; either tree missing counts as differing.
    static void CompareWithStored(SerializedType& type, const TypeTree* running);

    // The body's count + 1 / - 1, freeing it at 0.
    static void RetainData(TypeTreeData* data);
    static void ReleaseData(TypeTreeData* data);

private:
    void DropSharedData();

    TypeTreeData* m_Data;
    TypeTreeData m_PrivateData;
};

// A cursor over the nodes of a tree; the null iterator (no data) ends a walk.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Data(nullptr), m_NodeIndex(0) {}
    TypeTreeIterator(const TypeTree* tree, const TypeTreeData* data, uint64_t index)
        : m_Tree(tree), m_Data(data), m_NodeIndex(index)
    {
    }

    bool IsNull() const { return m_Data == nullptr; }
    uint64_t GetNodeIndex() const { return m_NodeIndex; }
    const TypeTree* GetTree() const { return m_Tree; }
    // The node at another index of the same body.
    TypeTreeIterator AtIndex(uint64_t index) const { return TypeTreeIterator(m_Tree, m_Data, index); }

    const TypeTreeNode& GetNode() const { return m_Data->m_Nodes[m_NodeIndex]; }
    const char* Type() const;
    const char* Name() const;
    int32_t ByteOffset() const;

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Father() const;
    TypeTreeIterator Last() const;

private:
    const TypeTree* m_Tree;
    const TypeTreeData* m_Data;
    uint64_t m_NodeIndex;
};
