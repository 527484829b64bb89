// The two stored forms of a type tree. Stored trees come from files: every
// count, size, depth and string reference is checked before the tree takes
// the nodes, and a failed read leaves the tree as it was.
#include <cstring>
#include "Runtime/Containers/CommonString.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TypeTreeRead";

// The old form's limits: children per node, nesting levels, and nodes in all.
constexpr uint32_t kMaxOldFormChildren = 5000;
// Also bounds the recursion of ReadNode, and keeps level + 1 well inside the 8-bit depth.
constexpr uint32_t kMaxOldFormLevel = 50;
constexpr uint64_t kMaxOldFormNodes = 100000;

constexpr uint64_t kCurrentNodeSize = 32;
constexpr uint64_t kLegacyNodeSize = 24;

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

// Copied out by memcpy because the cursor may stand at any alignment.
uint32_t LoadU32(const uint8_t* p, bool swap)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? Swap32(v) : v;
}

// Must run before IsValidStoredTree, which reads sizes and name references in native byte order.
// m_Depth is one byte and needs no swap.
void SwapNode(TypeTreeNode& node)
{
    node.m_Version = static_cast<int16_t>(Swap16(static_cast<uint16_t>(node.m_Version)));
    node.m_TypeNameOffset = Swap32(node.m_TypeNameOffset);
    node.m_FieldNameOffset = Swap32(node.m_FieldNameOffset);
    node.m_ByteSize = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_ByteSize)));
    node.m_Index = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_Index)));
    node.m_MetaFlag = Swap32(node.m_MetaFlag);
}

bool IsValidReference(uint32_t reference, const dynamic_array<char>& buffer)
{
    const uint32_t offset = reference & ~kCommonStringReferenceBit;
    // A common reference must point at the start of a text: offset 0, or just after a NUL. In a
    // block "ab", NUL, "cd", NUL, offset 3 passes and 4 does not.
    if (reference & kCommonStringReferenceBit)
        return offset < kCommonStringBlockSize && (offset == 0 || GetCommonStringBlock()[offset - 1] == 0);
    // In the tree's own buffer an offset may fall inside a text, but a NUL must follow before the
    // buffer ends, so that string functions stop within it.
    return offset < buffer.size() && std::memchr(buffer.data() + offset, 0, buffer.size() - offset) != nullptr;
}

// The shape every stored tree must have: one root at depth 0, each node at
// most one level below the one before it, sizes of -1 or more, names that
// resolve, and array nodes whose first two children are "size" and "data".
bool IsValidStoredTree(const TypeTreeData& data)
{
    const dynamic_array<TypeTreeNode>& nodes = data.m_Nodes.Get();
    if (nodes.empty() || nodes[0].m_Depth != 0)
        return false;
    for (uint64_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        // Depths 0,1,2,1 pass; 0,2 skips a level and 0,1,0 has a second root, so both fail.
        if (i > 0 && (node.m_Depth == 0 || node.m_Depth > nodes[i - 1].m_Depth + 1))
            return false;
        if (node.m_ByteSize < -1)
            return false;
        if (!IsValidReference(node.m_TypeNameOffset, data.m_StringBuffer) ||
            !IsValidReference(node.m_FieldNameOffset, data.m_StringBuffer))
            return false;
    }
    // A second pass, because the iterators and strcmp rely on the depths and names that the first
    // pass has checked for the whole array.
    for (uint64_t i = 0; i < nodes.size(); ++i)
    {
        if (!nodes[i].IsArray())
            continue;
        const TypeTreeIterator array(nullptr, &data, i);
        const TypeTreeIterator size = array.Children();
        if (size.IsNull() || std::strcmp(size.Name(), "size") != 0)
            return false;
        const TypeTreeIterator element = size.Next();
        if (element.IsNull() || std::strcmp(element.Name(), "data") != 0)
            return false;
    }
    return true;
}

// Layout: node count, string buffer size, the nodes, then the string bytes. Everything is read
// into a separate body and swapped in only after it has passed the checks; the cursor moves only
// on success.
bool ReadNodeArray(TypeTreeData& target, const uint8_t*& cursor, const uint8_t* end, int32_t version, bool swap)
{
    const uint64_t left = static_cast<uint64_t>(end - cursor);
    if (left < 4)
        return false;
    const uint32_t count = LoadU32(cursor, swap);
    // A zero count is the whole record: no string size follows, and the target keeps its contents.
    if (count == 0)
    {
        cursor += 4;
        return true;
    }
    if (left < 8)
        return false;
    const uint32_t stringSize = LoadU32(cursor + 4, swap);
    const uint64_t nodeSize = version >= 18 ? kCurrentNodeSize : kLegacyNodeSize;
    // Computed in 64 bits so that a huge count cannot wrap past the size check. Two nodes and 10
    // string bytes need 2 * 32 + 10 = 74 bytes after the two counts from version 18 on, and 58
    // before.
    const uint64_t nodeBytes = static_cast<uint64_t>(count) * nodeSize;
    if (nodeBytes + stringSize > left - 8)
        return false;

    const uint8_t* p = cursor + 8;
    TypeTreeData read(target.m_MemLabel);
    read.m_Nodes.resize_zeroed(count, true);
    if (nodeSize == kCurrentNodeSize)
        std::memcpy(read.m_Nodes.data(), p, nodeBytes);
    else
    {
        // Legacy records fill the first 24 bytes of each node; the rest keeps the zeros from
        // resize_zeroed.
        for (uint64_t i = 0; i < count; ++i)
            std::memcpy(&read.m_Nodes[i], p + i * kLegacyNodeSize, kLegacyNodeSize);
    }
    p += nodeBytes;
    read.m_StringBuffer.resize(stringSize, true);
    if (stringSize != 0)
        std::memcpy(read.m_StringBuffer.data(), p, stringSize);
    for (TypeTreeNode& node : read.m_Nodes)
    {
        if (swap)
            SwapNode(node);
        if (nodeSize == kLegacyNodeSize)
            node.m_NodeFlags = node.m_NodeFlags ? 1 : 0;
    }
    if (!IsValidStoredTree(read))
        return false;
    target.m_Nodes.swap(read.m_Nodes);
    target.m_StringBuffer.swap(read.m_StringBuffer);
    // Byte offsets belong to the nodes just replaced, so they are dropped and ByteOffset answers
    // -1.
    target.m_ByteOffsets.clear();
    cursor = p + stringSize;
    return true;
}

// Reads the recursive form depth first, appending nodes in the parent-before-children order that
// TypeTreeIterator expects. It writes straight into the body it is given, so a failed read leaves
// that body half filled; ReadOldForm therefore passes a temporary one.
class OldFormReader
{
public:
    OldFormReader(TypeTreeData& data, const uint8_t* cursor, const uint8_t* end, int32_t version, bool swap)
        : m_Data(data), m_Cursor(cursor), m_End(end), m_Version(version), m_Swap(swap)
    {
    }

    bool ReadNode(uint64_t index, uint32_t level);
    const uint8_t* GetCursor() const { return m_Cursor; }

private:
    bool ReadU32(uint32_t& value)
    {
        if (m_End - m_Cursor < 4)
            return false;
        value = LoadU32(m_Cursor, m_Swap);
        m_Cursor += 4;
        return true;
    }
    // A NUL-terminated text, or the bytes up to the end bound without one.
    uint32_t ReadString()
    {
        // An unterminated text takes all that is left and puts the cursor at the end, so the next
        // ReadU32 fails and the read with it.
        const uint64_t left = static_cast<uint64_t>(m_End - m_Cursor);
        const void* nul = left ? std::memchr(m_Cursor, 0, left) : nullptr;
        const uint64_t length = nul ? static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - m_Cursor) : left;
        const uint32_t reference = m_Data.StoreString(reinterpret_cast<const char*>(m_Cursor), length);
        m_Cursor += nul ? length + 1 : length;
        return reference;
    }
    static void HeaderInvalid()
    {
        SubmitLogEntry(MakeLogEntry("Fatal error while reading file. Header is invalid!", kLogModeError, kSourceFile, __LINE__));
    }

    TypeTreeData& m_Data;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    int32_t m_Version;
    bool m_Swap;
    // Nodes promised so far, starting with the root. A root with 3 children that announce 2 each
    // brings it to 1 + 3 + 6 = 10.
    uint64_t m_Announced = 1;
};

uint32_t CommonReference(const char* name)
{
    uint32_t reference = 0;
    FindCommonStringReference(name, reference);
    return reference;
}

bool OldFormReader::ReadNode(uint64_t index, uint32_t level)
{
    uint32_t typeName = ReadString();
    // Old files name the 32-bit integers by their sized names.
    static const uint32_t kSInt32 = CommonReference("SInt32");
    static const uint32_t kUInt32 = CommonReference("UInt32");
    static const uint32_t kInt = CommonReference("int");
    static const uint32_t kUnsignedInt = CommonReference("unsigned int");
    // Compares references and not texts, so it relies on StoreString giving a common name its
    // common reference.
    if (typeName == kSInt32)
        typeName = kInt;
    else if (typeName == kUInt32)
        typeName = kUnsignedInt;
    const uint32_t fieldName = ReadString();

    // Version 2 has an extra word that is read and dropped; version 3 has neither index nor meta
    // flag, so its nodes keep index -1 and flag 0.
    uint32_t byteSize = 0, skipped = 0, nodeIndex = static_cast<uint32_t>(-1), isArray = 0, version = 0, metaFlag = 0;
    if (!ReadU32(byteSize))
        return false;
    if (m_Version == 2 && !ReadU32(skipped))
        return false;
    if (m_Version != 3 && !ReadU32(nodeIndex))
        return false;
    if (!ReadU32(isArray) || !ReadU32(version))
        return false;
    if (m_Version != 3 && !ReadU32(metaFlag))
        return false;

    // This reference is good only until the push_back below, which may move the array; all fields
    // are set before that.
    TypeTreeNode& node = m_Data.m_Nodes[index];
    node.m_TypeNameOffset = typeName;
    node.m_FieldNameOffset = fieldName;
    node.m_ByteSize = static_cast<int32_t>(byteSize);
    node.m_Index = static_cast<int32_t>(nodeIndex);
    node.m_NodeFlags = isArray ? 1 : 0;
    node.m_Version = static_cast<int16_t>(version & 0xFFFFu);
    node.m_MetaFlag = metaFlag;

    uint32_t children = 0;
    if (!ReadU32(children))
        return false;
    // Announced nodes are counted before any is read, so that a deep chain
    // of large counts fails at once instead of after millions of records.
    m_Announced += children;
    // The level test applies even to a node without children, so a node at level 50 fails. The
    // total can fail where each count passes: 1 + 20 * 5000 is one node too many.
    if (children > kMaxOldFormChildren || level >= kMaxOldFormLevel || m_Announced > kMaxOldFormNodes)
    {
        HeaderInvalid();
        return false;
    }
    const uint8_t childDepth = static_cast<uint8_t>(level + 1);
    for (uint32_t i = 0; i < children; ++i)
    {
        // The child is appended just before it is read, so its own descendants land directly
        // behind it and ahead of its next sibling.
        m_Data.m_Nodes.push_back(MakeTypeTreeNode(childDepth));
        if (!ReadNode(m_Data.m_Nodes.size() - 1, level + 1))
            return false;
    }
    return true;
}

bool ReadOldForm(TypeTreeData& target, const uint8_t*& cursor, const uint8_t* end, int32_t version, bool swap)
{
    TypeTreeData read(target.m_MemLabel);
    OldFormReader reader(read, cursor, end, version, swap);
    // The reader works on its own cursor, and the caller's is moved only once the tree has passed.
    if (!reader.ReadNode(0, 0) || !IsValidStoredTree(read))
        return false;
    target.m_Nodes.swap(read.m_Nodes);
    target.m_StringBuffer.swap(read.m_StringBuffer);
    target.m_ByteOffsets.clear();
    cursor = reader.GetCursor();
    return true;
}

// Versions 10 and 12 or higher store a node array, the others the old recursive form.
bool StoresNodeArray(int32_t version) { return version == 10 || version >= 12; }
}

// Looks at the count without moving the cursor. Read also succeeds on such a record but leaves the
// tree as it was, so this is how a caller can tell the two cases apart.
bool TypeTree::IsStoredWithoutNodes(const uint8_t* cursor, const uint8_t* end, int32_t version, bool swap)
{
    if (!cursor || !end || end - cursor < 4 || !StoresNodeArray(version))
        return false;
    return LoadU32(cursor, swap) == 0;
}

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int32_t version, bool swap)
{
    if (!cursor || !end || end < cursor)
        return false;
    if (StoresNodeArray(version))
        return ReadNodeArray(*m_Data, cursor, end, version, swap);
    return ReadOldForm(*m_Data, cursor, end, version, swap);
}
