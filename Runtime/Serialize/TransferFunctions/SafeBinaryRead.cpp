#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include <climits>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TransferFunctions/SafeBinaryRead";

// The two alignment bits that the tree build leaves on stored nodes.
constexpr uint32_t kAlignsAfter = kAlignAfterFieldFlag;
constexpr uint32_t kChildAligns = kAnyChildAlignsFlag;
constexpr uint64_t kInitialStackCapacity = 64;
constexpr uint32_t kNoSiblingIndex = UINT32_MAX;

// Field and type names are short and mostly share their first characters:
// compared inline, and by address first (common strings are shared).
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

bool IsVariable(const TypeTreeNode& node) { return node.m_ByteSize < 0 || (node.m_MetaFlag & kChildAligns) != 0; }

void SwapBytes(void* value, uint32_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(value);
    for (uint32_t i = 0; i < size / 2; ++i)
    {
        const uint8_t b = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = b;
    }
}

int32_t ReadCount(CachedReader& reader, int64_t position, bool swap)
{
    int32_t count = 0;
    reader.Read(count, position);
    if (swap)
        SwapBytes(&count, sizeof(count));
    return count;
}

// Sorted by (stored type, running type) with strcmp; registered at start-up,
// looked up from any loading thread.
struct ConversionEntry
{
    const char* storedType;
    const char* runningType;
    ConversionFunction function;
};

int CompareEntry(const ConversionEntry& entry, const char* storedType, const char* runningType)
{
    const int byStored = std::strcmp(entry.storedType, storedType);
    return byStored ? byStored : std::strcmp(entry.runningType, runningType);
}

struct ConversionRegistry
{
    ConversionRegistry() : entries(kMemSerialization) {}

    uint64_t LowerBound(const char* storedType, const char* runningType) const
    {
        uint64_t first = 0;
        uint64_t count = entries.size();
        while (count > 0)
        {
            const uint64_t half = count / 2;
            if (CompareEntry(entries[first + half], storedType, runningType) < 0)
            {
                first += half + 1;
                count -= half + 1;
            }
            else
            {
                count = half;
            }
        }
        return first;
    }

    dynamic_array<ConversionEntry> entries;
    ReadWriteSpinLock lock;
};

RuntimeStatic<ConversionRegistry> gConversions(kMemSerialization, "Serialize", "SafeBinaryReadConversions",
                                               RuntimeStaticCreation::kOnFirstUse);
} // namespace

SafeBinaryRead::SafeBinaryRead()
    : m_Options(0), m_ObjectLabel(kMemSerialization), m_ObjectPosition(0), m_ObjectSize(0), m_TopField(nullptr),
      m_TopArray(nullptr), m_OpenFields(kMemSerialization), m_OpenArrays(kMemSerialization), m_FieldClosed(false),
      m_LocalConversions(nullptr), m_ClosedRoot(), m_RootClosed(false), m_NextStamp(1), m_StoredTree(nullptr), m_StoredData(nullptr),
      m_StoredNodes(nullptr), m_StoredNodeCount(0), m_InfoNodes(kMemSerialization), m_InfoStrings(kMemSerialization), m_NodeInfo(kMemSerialization),
      m_NodePositions(kMemSerialization)
{
    m_OpenFields.reserve(kInitialStackCapacity);
    m_OpenArrays.reserve(kInitialStackCapacity);
}

CachedReader& SafeBinaryRead::Init(TypeTreeIterator oldBase, int64_t bytePosition, int64_t byteSize, uint32_t options, MemLabelId label)
{
    m_OldBaseType = oldBase;
    m_ObjectPosition = bytePosition;
    m_ObjectSize = byteSize;
    m_Options = options;
    m_ObjectLabel = label;
    m_OpenFields.clear();
    m_OpenArrays.clear();
    m_TopField = nullptr;
    m_TopArray = nullptr;
    m_FieldClosed = false;
    m_LocalConversions = nullptr;
    m_RootClosed = false;
    const TypeTree* tree = oldBase.IsNull() ? nullptr : oldBase.GetTree();
    // The caches are indexed by node: only for an iterator over the tree's own nodes.
    if (tree && oldBase.GetNodeIndex() < tree->GetNodes().size() && &tree->GetNodes()[oldBase.GetNodeIndex()] == &oldBase.GetNode() &&
        tree->GetNodes().size() < kNoSiblingIndex)
    {
        PrepareStoredTree(tree);
    }
    else
    {
        m_StoredTree = nullptr;
        m_StoredData = nullptr;
        m_StoredNodes = nullptr;
        m_StoredNodeCount = 0;
    }
    return m_Stream;
}

void SafeBinaryRead::PrepareStoredTree(const TypeTree* tree)
{
    const TypeTreeData* data = tree->GetData();
    const dynamic_array<TypeTreeNode>& nodes = data->m_Nodes;
    const dynamic_array<char>& strings = data->m_StringBuffer;
    const uint64_t count = nodes.size();
    m_StoredTree = tree;
    m_StoredData = data;
    m_StoredNodes = nodes.data();
    m_StoredNodeCount = count;
    // Objects of one class come one after another with the same stored tree.
    if (m_InfoNodes.size() == count && m_InfoStrings.size() == strings.size() &&
        std::memcmp(m_InfoNodes.data(), nodes.data(), count * sizeof(TypeTreeNode)) == 0 &&
        (strings.empty() || std::memcmp(m_InfoStrings.data(), strings.data(), strings.size()) == 0))
        return;

    m_InfoNodes.resize(count);
    std::memcpy(m_InfoNodes.data(), nodes.data(), count * sizeof(TypeTreeNode));
    m_InfoStrings.resize(strings.size());
    if (!strings.empty())
        std::memcpy(m_InfoStrings.data(), strings.data(), strings.size());
    m_NodeInfo.resize(count);
    if (m_NodePositions.size() < count)
        m_NodePositions.resize_zeroed(count);

    // Names in the tree's own buffer are taken from the copy, which lives as
    // long as the information built from it.
    const uintptr_t bufferStart = reinterpret_cast<uintptr_t>(strings.data());
    auto nameOf = [&](uint32_t reference) -> const char* {
        const char* text = data->GetString(reference);
        const uintptr_t at = reinterpret_cast<uintptr_t>(text);
        if (!strings.empty() && at >= bufferStart && at - bufferStart < strings.size())
            return m_InfoStrings.data() + (at - bufferStart);
        return text;
    };
    // Walking backwards, nextAtDepth[d] is the closest following node of
    // depth d with no shallower node in between: the next sibling of a node
    // of depth d. Entries above `top` are always kNoSiblingIndex.
    uint32_t nextAtDepth[UINT8_MAX + 1];
    for (uint32_t& next : nextAtDepth)
        next = kNoSiblingIndex;
    uint32_t top = 0;
    for (uint64_t i = count; i-- > 0;)
    {
        const TypeTreeNode& node = nodes[i];
        const uint32_t depth = node.m_Depth;
        StoredNodeInfo& info = m_NodeInfo[i];
        info.name = nameOf(node.m_FieldNameOffset);
        info.type = nameOf(node.m_TypeNameOffset);
        info.nameLength = static_cast<uint32_t>(std::strlen(info.name));
        info.next = nextAtDepth[depth];
        info.skipSize = !IsVariable(node) && (node.m_MetaFlag & kAlignsAfter) == 0 ? node.m_ByteSize : -1;
        for (uint32_t d = depth + 1; d <= top; ++d)
            nextAtDepth[d] = kNoSiblingIndex;
        nextAtDepth[depth] = static_cast<uint32_t>(i);
        top = depth;
    }
}

TypeTreeIterator SafeBinaryRead::GetActiveOldTypeTree() const { return m_TopField ? m_TopField->storedNode : TypeTreeIterator(); }

int64_t SafeBinaryRead::GetFieldPosition() const { return m_TopField ? m_TopField->position : m_ObjectPosition; }

void SafeBinaryRead::RaiseOutOfBounds()
{
    // A range that wraps the position space is refused by any reader state.
    m_Stream.CheckBounds(UINT64_MAX, UINT64_MAX);
}

void SafeBinaryRead::ReadSwapped(void* out, uint32_t size, int64_t position)
{
    switch (size)
    {
    case 1:
    {
        uint8_t v = 0;
        m_Stream.Read(v, position);
        std::memcpy(out, &v, 1);
        return;
    }
    case 2:
    {
        uint16_t v = 0;
        m_Stream.Read(v, position);
        std::memcpy(out, &v, 2);
        break;
    }
    case 4:
    {
        uint32_t v = 0;
        m_Stream.Read(v, position);
        std::memcpy(out, &v, 4);
        break;
    }
    case 8:
    {
        uint64_t v = 0;
        m_Stream.Read(v, position);
        std::memcpy(out, &v, 8);
        break;
    }
    default:
        return;
    }
    if (SwapsEndianness())
        SwapBytes(out, size);
}

void SafeBinaryRead::ReadStoredValue(void* out, uint32_t size) { ReadSwapped(out, size, GetFieldPosition()); }

void SafeBinaryRead::ReadStoredElements(void* out, uint32_t elementSize, uint32_t count)
{
    if (!m_TopField || count == 0)
        return;
    OpenFieldRecord& element = *m_TopField;
    const int64_t first = element.position;
    const int64_t stride = element.storedNode.GetNode().m_ByteSize;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    if (stride == static_cast<int64_t>(elementSize))
    {
        // Stored back to back with the running width: one block read.
        m_Stream.SetPosition(static_cast<uint64_t>(first));
        m_Stream.Read(bytes, static_cast<uint64_t>(elementSize) * count);
        if (SwapsEndianness() && elementSize > 1)
        {
            for (uint32_t i = 0; i < count; ++i)
                SwapBytes(bytes + static_cast<uint64_t>(i) * elementSize, elementSize);
        }
    }
    else
    {
        for (uint32_t i = 0; i < count && !m_Stream.IsOutOfBounds(); ++i)
            ReadSwapped(bytes + static_cast<uint64_t>(i) * elementSize, elementSize, first + static_cast<int64_t>(i) * stride);
    }
    // The records end as an element-by-element walk leaves them.
    element.position = element.resumePosition = first + static_cast<int64_t>(count - 1) * stride;
    element.resumeNode = FirstChildOf(element.storedNode);
    if (m_TopArray)
        m_TopArray->nextIndex = static_cast<int32_t>(count);
}

bool SafeBinaryRead::OpenArrayCountFits(int32_t count)
{
    if (!m_TopField || m_Stream.IsOutOfBounds())
        return false;
    if (count < 0)
    {
        RaiseOutOfBounds();
        return false;
    }
    const TypeTreeIterator sizeNode = FirstChildOf(m_TopField->storedNode);
    const TypeTreeIterator dataNode = sizeNode.IsNull() ? TypeTreeIterator() : NextOf(sizeNode);
    // Every stored element takes at least one byte unless its fixed size says otherwise.
    int64_t elementSize = 1;
    if (!dataNode.IsNull() && dataNode.GetNode().m_ByteSize > 0)
        elementSize = dataNode.GetNode().m_ByteSize;
    const int64_t dataPosition = m_TopField->position + 4;
    const int64_t end = m_ObjectPosition + m_ObjectSize;
    int64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(count), elementSize, &bytes) || dataPosition > end || bytes > end - dataPosition)
    {
        RaiseOutOfBounds();
        return false;
    }
    return true;
}

TypeTreeIterator SafeBinaryRead::NextOf(const TypeTreeIterator& node) const
{
    if (!IsIndexed(node))
        return node.Next();
    const uint32_t next = m_NodeInfo[node.GetNodeIndex()].next;
    return next == kNoSiblingIndex ? TypeTreeIterator() : NodeAt(next);
}

const char* SafeBinaryRead::StoredType(const TypeTreeIterator& node) const
{
    return IsIndexed(node) ? m_NodeInfo[node.GetNodeIndex()].type : node.Type();
}

const char* SafeBinaryRead::StoredName(const TypeTreeIterator& node) const
{
    return IsIndexed(node) ? m_NodeInfo[node.GetNodeIndex()].name : node.Name();
}

bool SafeBinaryRead::FindChild(const AskedName& asked, const TransferNameConversions::NameSet* localOld,
                               const TransferNameConversions::NameSet* globalOld, uint64_t stamp, TypeTreeIterator& child,
                               int64_t& position)
{
    const char* const name = asked.text;
    const bool swap = SwapsEndianness();
    if (child.IsNull())
        return false;
    if (!IsIndexed(child))
    {
        // A tree whose nodes cannot be indexed: plain iterator walk.
        for (; !child.IsNull(); child = child.Next())
        {
            const char* storedName = child.Name();
            if ((asked.length != kMatchNoName && SameName(storedName, name)) ||
                TransferNameConversions::Contains(localOld, storedName) || TransferNameConversions::Contains(globalOld, storedName))
                return true;
            SkipStoredField(child, m_Stream, position, swap);
            if (m_Stream.IsOutOfBounds())
                return false;
        }
        return false;
    }

    // Every child passed keeps its position under the parent's stamp, so that
    // a later search among the same children jumps instead of skipping.
    StoredNodePosition* const positions = m_NodePositions.data();
    const StoredNodeInfo* const infos = m_NodeInfo.data();
    uint64_t index = child.GetNodeIndex();
    for (;;)
    {
        positions[index] = StoredNodePosition{position, stamp};
        const StoredNodeInfo& info = infos[index];
        const bool sameName = info.nameLength == asked.length && SameBytes(info.name, name, asked.length);
        if (sameName || (localOld && TransferNameConversions::Contains(localOld, info.name)) ||
            (globalOld && TransferNameConversions::Contains(globalOld, info.name)))
        {
            child = NodeAt(index);
            return true;
        }
        const uint32_t next = info.next;
        if (next != kNoSiblingIndex && positions[next].stamp == stamp)
        {
            position = positions[next].position;
        }
        else if (info.skipSize >= 0)
        {
            position += info.skipSize;
        }
        else
        {
            SkipStoredField(NodeAt(index), m_Stream, position, swap);
            if (m_Stream.IsOutOfBounds())
                return false;
        }
        if (next == kNoSiblingIndex)
        {
            child = TypeTreeIterator();
            return false;
        }
        index = next;
    }
}

int32_t SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName)
{
    if (outConversion)
        *outConversion = nullptr;
    m_FieldClosed = false;
    if (!m_TopField)
    {
        if (m_OldBaseType.IsNull())
            return kNotFound;
        if (!SameName(name, StoredName(m_OldBaseType)))
            SubmitLogEntry(MakeLogEntry("name != m_OldBaseType.Name()", kLogModeError, kSourceFile, __LINE__));
        PushField(m_OldBaseType, typeName, m_ObjectPosition);
        return kMatchesType;
    }
    if (m_Stream.IsOutOfBounds())
        return kNotFound;

    // Fields usually come in stored order: look on from where the last one
    // was found, then from the start accepting old names as well.
    OpenFieldRecord& parent = *m_TopField;
    TypeTreeIterator child = parent.resumeNode;
    int64_t position = parent.resumePosition;
    const AskedName asked{name, static_cast<uint32_t>(std::strlen(name))};
    if (!FindChild(asked, nullptr, nullptr, parent.stamp, child, position))
    {
        if (m_Stream.IsOutOfBounds())
            return kNotFound;
        // Renames are registered under the running type of the parent.
        const TransferNameConversions::NameSet* localOld = TransferNameConversions::Find(m_LocalConversions, parent.runningTypeName, name);
        const TransferNameConversions::NameSet* globalOld =
            TransferNameConversions::Find(GetTransferNameConversions(), parent.runningTypeName, name);
        child = FirstChildOf(parent.storedNode);
        position = parent.position;
        if (!FindChild(asked, localOld, globalOld, parent.stamp, child, position))
            return kNotFound;
    }
    parent.resumeNode = child;
    parent.resumePosition = position;

    const uint64_t parentIndex = m_OpenFields.size() - 1;
    if (parent.storedNode.GetNode().IsArray() && child.GetNodeIndex() != parent.storedNode.GetNodeIndex() + 1 && m_TopArray &&
        m_TopArray->fieldIndex == parentIndex)
    {
        OpenArrayRecord& array = *m_TopArray;
        const int32_t index = array.nextIndex;
        const TypeTreeNode& element = child.GetNode();
        if (IsVariable(element) || (element.m_MetaFlag & kAlignsAfter) != 0)
        {
            // Variable elements are walked; the last position found is kept so
            // that reading in order skips each stored element once.
            int32_t at = 0;
            if (index >= array.knownIndex)
            {
                at = array.knownIndex;
                position = array.knownPosition;
            }
            const bool swap = SwapsEndianness();
            for (; at < index && !m_Stream.IsOutOfBounds(); ++at)
                SkipStoredField(child, m_Stream, position, swap);
            array.knownIndex = at;
            array.knownPosition = position;
        }
        else
        {
            position += static_cast<int64_t>(index) * element.m_ByteSize;
        }
        array.nextIndex = index + 1;
    }

    PushField(child, typeName, position);
    const TypeTreeNode& stored = child.GetNode();
    const char* storedType = StoredType(child);
    if (ignoreTypeName || SameName(storedType, typeName))
    {
        if (stored.m_ByteSize < 0)
            return kMatchesType;
        return (stored.m_MetaFlag & (kAlignsAfter | kChildAligns)) == 0 ? kFastPathMatchesType : kMatchesType;
    }
    if (outConversion)
        *outConversion = FindConversion(storedType, typeName);
    return kNeedConversion;
}

void SafeBinaryRead::EndTransfer()
{
    m_FieldClosed = true;
    if (m_OpenFields.empty())
        return;
    if (m_OpenFields.size() == 1)
    {
        m_ClosedRoot = m_OpenFields.back();
        m_RootClosed = true;
    }
    m_OpenFields.pop_back();
    m_TopField = m_OpenFields.empty() ? nullptr : &m_OpenFields.back();
}

int32_t SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return 0;
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer("size", "int", &conversion, false);
    if (answer != kNotFound)
    {
        if (answer == kNeedConversion)
        {
            if (conversion)
                conversion(&size, *this);
        }
        else
        {
            ReadStoredValue(&size, sizeof(size));
        }
        EndTransfer();
    }
    m_OpenArrays.push_back(OpenArrayRecord{0, -1, INT32_MAX, m_OpenFields.size() - 1});
    m_TopArray = &m_OpenArrays.back();
    return 1;
}

void SafeBinaryRead::EndArrayTransfer()
{
    if (!m_OpenArrays.empty())
        m_OpenArrays.pop_back();
    m_TopArray = m_OpenArrays.empty() ? nullptr : &m_OpenArrays.back();
    EndTransfer();
}

void SafeBinaryRead::SetVersion(int32_t version)
{
    if (m_TopField)
        m_TopField->runningVersion = version;
}

void SafeBinaryRead::SetCurrentTypeName(const char* typeName)
{
    if (m_TopField && typeName)
        m_TopField->runningTypeName = typeName;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    return !m_TopField || m_TopField->storedNode.GetNode().m_Version == m_TopField->runningVersion;
}

bool SafeBinaryRead::IsDataVersion(int32_t version) const
{
    return m_TopField ? m_TopField->storedNode.GetNode().m_Version == version : version == 1;
}

bool SafeBinaryRead::IsVersionAtMost(int32_t version) const
{
    return m_TopField ? m_TopField->storedNode.GetNode().m_Version <= version : 1 <= version;
}

void SafeBinaryRead::TransferString(core::string& text, const char* name)
{
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer(name, "string", &conversion, false);
    if (answer == kNotFound)
        return;
    if (answer == kNeedConversion)
    {
        if (conversion)
            conversion(&text, *this);
    }
    else
    {
        TransferBasicArray(text, "char");
    }
    EndTransfer();
}

void SafeBinaryRead::TransferTypelessDataSize(uint32_t& size, const char* name, uint32_t)
{
    int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count) == kNotFound)
    {
        size = 0;
        return;
    }
    const bool fits = OpenArrayCountFits(count);
    const int64_t dataPosition = m_TopField->position + 4;
    EndArrayTransfer();
    size = fits ? static_cast<uint32_t>(count) : 0;
    if (fits)
        m_Stream.SetPosition(static_cast<uint64_t>(dataPosition));
}

void SafeBinaryRead::TransferTypelessDataBytes(uint32_t size, void* dst)
{
    if (size != 0 && dst)
        m_Stream.Read(dst, size);
}

void SafeBinaryRead::TransferStreamingInfo(StreamingInfo& info, const char* name)
{
    if (BeginTransfer(name, "StreamingInfo", nullptr, true) == kNotFound)
        return;
    TransferBasicValue(info.offset, "offset", "unsigned int");
    TransferBasicValue(info.size, "size", "unsigned int");
    TransferString(info.path, "path");
    EndTransfer();
}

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

int64_t SafeBinaryRead::GetStoredObjectEnd()
{
    if (m_Stream.IsOutOfBounds())
        return -1;
    if (m_OldBaseType.IsNull())
        return m_ObjectPosition;
    int64_t position = m_ObjectPosition;
    const TypeTreeNode& root = m_OldBaseType.GetNode();
    if (!m_RootClosed || root.IsArray() || m_ClosedRoot.resumeNode.IsNull())
    {
        // Nothing tells where the read went inside the root: walk all of it.
        SkipStoredField(m_OldBaseType, m_Stream, position, SwapsEndianness());
    }
    else
    {
        // On from the last field the read found, over it and every later one;
        // positions the read already passed are jumped to, not walked again.
        TypeTreeIterator child = m_ClosedRoot.resumeNode;
        position = m_ClosedRoot.resumePosition;
        FindChild(AskedName{"", kMatchNoName}, nullptr, nullptr, m_ClosedRoot.stamp, child, position);
        if ((root.m_MetaFlag & kAlignsAfter) != 0)
            position = (position + 3) & ~static_cast<int64_t>(3);
    }
    return m_Stream.IsOutOfBounds() ? -1 : position;
}

void SafeBinaryRead::RegisterConversion(const char* storedType, const char* runningType, ConversionFunction function)
{
    ConversionRegistry* registry = gConversions.Get();
    if (!registry || !storedType || !runningType || !function)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(registry->lock);
    const uint64_t index = registry->LowerBound(storedType, runningType);
    if (index < registry->entries.size() && CompareEntry(registry->entries[index], storedType, runningType) == 0)
    {
        registry->entries[index].function = function;
        return;
    }
    registry->entries.insert(registry->entries.begin() + index, ConversionEntry{storedType, runningType, function});
}

ConversionFunction SafeBinaryRead::FindConversion(const char* storedType, const char* runningType)
{
    ConversionRegistry* registry = gConversions.Get();
    if (!registry || !storedType || !runningType)
        return nullptr;
    ReadWriteSpinLock::AutoReadLock lock(registry->lock);
    const uint64_t index = registry->LowerBound(storedType, runningType);
    if (index < registry->entries.size() && CompareEntry(registry->entries[index], storedType, runningType) == 0)
        return registry->entries[index].function;
    return nullptr;
}

void SafeBinaryRead::ClearConversions()
{
    ConversionRegistry* registry = gConversions.Get();
    if (!registry)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(registry->lock);
    registry->entries.clear_dealloc();
}

uint64_t SafeBinaryRead::GetConversionCount()
{
    ConversionRegistry* registry = gConversions.Get();
    if (!registry)
        return 0;
    ReadWriteSpinLock::AutoReadLock lock(registry->lock);
    return registry->entries.size();
}
