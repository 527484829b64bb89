#pragma once
// Builds stored type trees byte by byte for the tests: node arrays (24- or
// 32-byte nodes) and old recursive records, in either byte order.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeBytes
{
public:
    explicit TypeTreeBytes(bool swap = false) : m_Swap(swap) {}

    TypeTreeBytes& U32(uint32_t v)
    {
        if (m_Swap)
            v = __builtin_bswap32(v);
        Raw(&v, 4);
        return *this;
    }
    TypeTreeBytes& U16(uint16_t v)
    {
        if (m_Swap)
            v = static_cast<uint16_t>((v >> 8) | (v << 8));
        Raw(&v, 2);
        return *this;
    }
    TypeTreeBytes& Text(const std::string& text)
    {
        Raw(text.c_str(), text.size() + 1);
        return *this;
    }
    TypeTreeBytes& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), p, p + size);
        return *this;
    }
    // One stored node: 24 bytes, or 32 with the reserved bytes given.
    TypeTreeBytes& Node(const TypeTreeNode& node, bool wide)
    {
        U16(static_cast<uint16_t>(node.m_Version));
        Raw(&node.m_Depth, 1);
        Raw(&node.m_NodeFlags, 1);
        U32(node.m_TypeNameOffset).U32(node.m_FieldNameOffset);
        U32(static_cast<uint32_t>(node.m_ByteSize)).U32(static_cast<uint32_t>(node.m_Index)).U32(node.m_MetaFlag);
        if (wide)
            Raw(node.m_Reserved, 8);
        return *this;
    }
    // The node-array form: count, string size, nodes, strings.
    TypeTreeBytes& NodeArray(const std::vector<TypeTreeNode>& nodes, const std::string& strings, bool wide)
    {
        U32(static_cast<uint32_t>(nodes.size())).U32(static_cast<uint32_t>(strings.size()));
        for (const TypeTreeNode& node : nodes)
            Node(node, wide);
        Raw(strings.data(), strings.size());
        return *this;
    }
    // One old-form record of a format version other than 2 and 3.
    TypeTreeBytes& OldRecord(const std::string& type, const std::string& name, int32_t byteSize, uint32_t isArray,
                             uint32_t children)
    {
        Text(type).Text(name).U32(static_cast<uint32_t>(byteSize)).U32(0).U32(isArray).U32(1).U32(0).U32(children);
        return *this;
    }

    const uint8_t* Data() const { return m_Bytes.data(); }
    size_t Size() const { return m_Bytes.size(); }
    std::vector<uint8_t> m_Bytes;

private:
    bool m_Swap;
};

// A node with both names in the common table.
inline TypeTreeNode CommonNode(uint8_t depth, uint32_t type, uint32_t name, int32_t byteSize = -1, uint8_t flags = 0)
{
    TypeTreeNode node = MakeTypeTreeNode(depth);
    node.m_TypeNameOffset = kCommonStringReferenceBit | type;
    node.m_FieldNameOffset = kCommonStringReferenceBit | name;
    node.m_ByteSize = byteSize;
    node.m_NodeFlags = flags;
    return node;
}
