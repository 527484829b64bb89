#pragma once
// Hand-built stored layouts for the tolerant reader tests: a type tree built
// node by node the way the tree build would (sizes summed on close, -1 for
// arrays, alignment flags), and the matching bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

class StoredTreeBuilder
{
public:
    static constexpr uint32_t kAlignAfter = 0x4000;
    static constexpr uint32_t kChildAligns = 0x8000;

    StoredTreeBuilder() : m_Tree(kMemTypeTree) {}

    // Opens a compound field (the first call opens the root).
    StoredTreeBuilder& Open(const char* name, const char* type, bool isArray = false, int16_t version = 1)
    {
        int64_t index = 0;
        if (!m_Open.empty())
            index = m_Tree.AddChildNode(m_Open.back());
        TypeTreeIterator it(&m_Tree, m_Tree.GetData(), static_cast<uint64_t>(index));
        m_Tree.SetTypeString(it, type);
        m_Tree.SetNameString(it, name);
        TypeTreeNode& node = Node(index);
        node.m_ByteSize = isArray ? -1 : 0;
        node.m_Version = version;
        node.m_Index = static_cast<int32_t>(index);
        if (isArray)
            node.m_NodeFlags |= kTypeTreeNodeIsArray;
        m_Open.push_back(index);
        m_Last = index;
        return *this;
    }
    StoredTreeBuilder& Leaf(const char* name, const char* type, int32_t size, uint32_t meta = 0)
    {
        Open(name, type);
        Node(m_Last).m_ByteSize = size;
        Node(m_Last).m_MetaFlag |= meta;
        return Close();
    }
    // An array field "Array" with "size" and the element opened: call Close twice after the element.
    StoredTreeBuilder& OpenArray(const char* name = "Array", const char* type = "Array")
    {
        Open(name, type, true);
        return Leaf("size", "int", 4);
    }
    StoredTreeBuilder& Close()
    {
        const int64_t index = m_Open.back();
        m_Open.pop_back();
        m_Last = index;
        if (m_Open.empty())
            return *this;
        TypeTreeNode& parent = Node(m_Open.back());
        const TypeTreeNode& child = Node(index);
        if (!parent.IsArray())
            parent.m_ByteSize = (parent.m_ByteSize < 0 || child.m_ByteSize < 0) ? -1 : parent.m_ByteSize + child.m_ByteSize;
        if (child.m_MetaFlag & kChildAligns)
            parent.m_MetaFlag |= kChildAligns;
        return *this;
    }
    // Marks the field closed last as aligned after and its parent as holding alignment.
    StoredTreeBuilder& Align()
    {
        Node(m_Last).m_MetaFlag |= kAlignAfter;
        if (!m_Open.empty())
            Node(m_Open.back()).m_MetaFlag |= kChildAligns;
        return *this;
    }
    // A string field with the stored shape.
    StoredTreeBuilder& String(const char* name, const char* elementType = "char")
    {
        Open(name, "string");
        OpenArray();
        Leaf("data", elementType, 1);
        Close();
        Align();
        return Close();
    }

    TypeTreeNode& Node(int64_t index) { return m_Tree.GetData()->m_Nodes[static_cast<uint64_t>(index)]; }
    TypeTree& Tree() { return m_Tree; }
    TypeTreeIterator Root() const { return m_Tree.Root(); }

private:
    TypeTree m_Tree;
    std::vector<int64_t> m_Open;
    int64_t m_Last = 0;
};

// Little-endian bytes unless swapped; Align4 counts from the first byte.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    template <class T>
    StoredBytes& Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (m_BigEndian)
        {
            for (size_t i = 0; i < sizeof(T) / 2; ++i)
                std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        }
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    StoredBytes& PutString(const std::string& text)
    {
        Put(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align4();
    }
    StoredBytes& Align4()
    {
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    bool m_BigEndian;
};

// A tolerant reader over a stored layout, its root not yet opened; the
// reader's cursor is released when it goes.
class StoredLayoutReader
{
public:
    StoredLayoutReader(const StoredTreeBuilder& tree, const StoredBytes& bytes, uint32_t options = 0)
        : m_Data(kMemTempAlloc), m_Source(m_Data)
    {
        for (uint8_t byte : bytes.Bytes())
            m_Data.push_back(byte);
        m_Reader.Init(tree.Root(), 0, static_cast<int64_t>(m_Data.size()), options, kMemSerialization).InitRead(&m_Source, 0, m_Data.size());
    }
    ~StoredLayoutReader() { m_Reader.GetCachedReader().End(); }
    StoredLayoutReader(const StoredLayoutReader&) = delete;
    StoredLayoutReader& operator=(const StoredLayoutReader&) = delete;
    SafeBinaryRead& Reader() { return m_Reader; }

private:
    dynamic_array<uint8_t> m_Data;
    MemoryCacheReader m_Source;
    SafeBinaryRead m_Reader;
};

// One stored scalar of a hand-made older layout: type "float", "int" or "bool".
struct StoredScalarField
{
    const char* name;
    const char* type;
    double value;
};

// Reads an object of the type, stored as the version, that holds only the given scalars, through the tolerant reader.
template <class Target>
void ReadStoredScalars(Target& object, const char* typeName, int16_t version, const std::vector<StoredScalarField>& fields)
{
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", typeName, false, version);
    for (const StoredScalarField& field : fields)
    {
        const std::string type = field.type;
        if (type == "float")
        {
            tree.Leaf(field.name, "float", 4);
            bytes.Put(static_cast<float>(field.value));
        }
        else if (type == "int")
        {
            tree.Leaf(field.name, "int", 4);
            bytes.Put(static_cast<int32_t>(field.value));
        }
        else
        {
            tree.Leaf(field.name, "bool", 1).Align();
            bytes.Put<uint8_t>(field.value != 0 ? 1 : 0).Align4();
        }
    }
    tree.Close();
    StoredLayoutReader layout(tree, bytes);
    object.VirtualTransfer(layout.Reader());
}
