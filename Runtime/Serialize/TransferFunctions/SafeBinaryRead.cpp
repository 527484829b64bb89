#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include <atomic>
#include <climits>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/ConstantImageText.h"
#include "Runtime/Serialize/StreamingInfoData.h"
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
// A read that neither replays nor records a plan.
constexpr uint64_t kPlanOff = UINT64_MAX;
// The bounds of one tree's plan: steps of a read past them are searched in full.
constexpr uint64_t kMaxPlanSteps = 4096;
constexpr uint64_t kMaxPlanText = 64 * 1024;
constexpr uint32_t kNoPlanText = UINT32_MAX;

// Field and type names are short and mostly share their first characters:
// compared inline, and by address first (common strings are shared).
// A caller's text whose address alone names it for the whole run, or null.
const char* ConstantTextOrNull(const char* text) { return text && IsConstantImageText(text) ? text : nullptr; }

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

// Bumped by every change of the conversion registry: recorded plans hold
// the conversion found and are dropped once it may have changed.
std::atomic<uint64_t> gConversionChanges{1};

RuntimeStatic<ConversionRegistry> gConversions(kMemSerialization, "Serialize", "SafeBinaryReadConversions",
                                               RuntimeStaticCreation::kOnFirstUse);
} // namespace

SafeBinaryRead::SafeBinaryRead()
    : m_Options(0), m_ObjectLabel(kMemSerialization), m_ObjectPosition(0), m_ObjectSize(0), m_TopField(nullptr),
      m_TopArray(nullptr), m_OpenFields(kMemSerialization), m_OpenArrays(kMemSerialization), m_FieldClosed(false),
      m_LocalConversions(nullptr), m_ClosedRoot(), m_RootClosed(false), m_NextStamp(1), m_StoredTree(nullptr), m_StoredTreeKnown(false),
      m_StoredData(nullptr), m_StoredNodes(nullptr), m_StoredNodeCount(0), m_InfoNodes(kMemSerialization), m_InfoStrings(kMemSerialization),
      m_NodeInfo(kMemSerialization), m_NodePositions(kMemSerialization), m_PlanSteps(kMemSerialization), m_PlanText(kMemSerialization),
      m_PlanCursor(kPlanOff), m_PlanNameChanges(0), m_PlanConversionChanges(0), m_PlanLocalConversions(nullptr)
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
    m_PlanCursor = kPlanOff;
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
    m_StoredTreeKnown = true;
    if (m_InfoNodes.size() == count && m_InfoStrings.size() == strings.size() &&
        std::memcmp(m_InfoNodes.data(), nodes.data(), count * sizeof(TypeTreeNode)) == 0 &&
        (strings.empty() || std::memcmp(m_InfoStrings.data(), strings.data(), strings.size()) == 0))
        return;

    m_StoredTreeKnown = false;
    m_InfoNodes.resize(count);
    std::memcpy(m_InfoNodes.data(), nodes.data(), count * sizeof(TypeTreeNode));
    m_InfoStrings.resize(strings.size());
    if (!strings.empty())
        std::memcpy(m_InfoStrings.data(), strings.data(), strings.size());
    m_NodeInfo.resize(count);
    m_PlanSteps.clear();
    m_PlanText.clear();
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
        info.fixedOffset = 0;
        info.fixedToEnd = info.skipSize >= 0 && (info.next == kNoSiblingIndex || m_NodeInfo[info.next].fixedToEnd);
        for (uint32_t d = depth + 1; d <= top; ++d)
            nextAtDepth[d] = kNoSiblingIndex;
        nextAtDepth[depth] = static_cast<uint32_t>(i);
        top = depth;
    }
    // A first child starts at its parent's first byte; every later sibling
    // is reached from the one before it, which has a lower index.
    for (uint64_t i = 0; i < count; ++i)
    {
        const StoredNodeInfo& info = m_NodeInfo[i];
        if (info.next == kNoSiblingIndex)
            continue;
        const int64_t after = static_cast<int64_t>(info.fixedOffset) + info.skipSize;
        const bool fixed = info.fixedOffset >= 0 && info.skipSize >= 0 && after <= INT32_MAX;
        m_NodeInfo[info.next].fixedOffset = fixed ? static_cast<int32_t>(after) : -1;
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
    ReadElementsAt(out, elementSize, count, first, stride);
    // The records end as an element-by-element walk leaves them.
    element.position = element.resumePosition = first + static_cast<int64_t>(count - 1) * stride;
    element.resumeNode = FirstChildOf(element.storedNode);
    if (m_TopArray)
        m_TopArray->nextIndex = static_cast<int32_t>(count);
}

void SafeBinaryRead::ReadElementsAt(void* out, uint32_t elementSize, uint32_t count, int64_t first, int64_t stride)
{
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
}

bool SafeBinaryRead::OpenArrayCountFits(int32_t count)
{
    if (!m_TopField || m_Stream.IsOutOfBounds())
        return false;
    const TypeTreeIterator sizeNode = FirstChildOf(m_TopField->storedNode);
    const TypeTreeIterator dataNode = sizeNode.IsNull() ? TypeTreeIterator() : NextOf(sizeNode);
    return CountFitsAt(count, m_TopField->position + 4, dataNode.IsNull() ? 0 : dataNode.GetNode().m_ByteSize);
}

bool SafeBinaryRead::CountFitsAt(int32_t count, int64_t dataPosition, int64_t storedElementSize)
{
    // Every stored element takes at least one byte unless its fixed size says otherwise.
    const int64_t elementSize = storedElementSize > 0 ? storedElementSize : 1;
    const int64_t end = m_ObjectPosition + m_ObjectSize;
    int64_t bytes = 0;
    if (count < 0 || __builtin_mul_overflow(static_cast<int64_t>(count), elementSize, &bytes) || dataPosition > end ||
        bytes > end - dataPosition)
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

template <class Match>
bool SafeBinaryRead::WalkStoredSiblings(const Match& matches, uint64_t stamp, TypeTreeIterator& child, int64_t& position)
{
    // Every child passed keeps its position under the parent's stamp, so that
    // a later search among the same children jumps instead of skipping.
    StoredNodePosition* const positions = m_NodePositions.data();
    const StoredNodeInfo* const infos = m_NodeInfo.data();
    const bool swap = SwapsEndianness();
    uint64_t index = child.GetNodeIndex();
    for (;;)
    {
        positions[index] = StoredNodePosition{position, stamp};
        const StoredNodeInfo& info = infos[index];
        if (matches(index, info))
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

    return WalkStoredSiblings(
        [&](uint64_t, const StoredNodeInfo& info) {
            return (info.nameLength == asked.length && SameBytes(info.name, name, asked.length)) ||
                   (localOld && TransferNameConversions::Contains(localOld, info.name)) ||
                   (globalOld && TransferNameConversions::Contains(globalOld, info.name));
        },
        stamp, child, position);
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
        StartPlan();
        return kMatchesType;
    }
    if (m_Stream.IsOutOfBounds())
        return kNotFound;

    OpenFieldRecord& parent = *m_TopField;
    if (m_PlanCursor < m_PlanSteps.size())
    {
        const PlanStep& step = m_PlanSteps[m_PlanCursor];
        if (StepMatches(step, parent, name, typeName, ignoreTypeName))
        {
            ++m_PlanCursor;
            return ReplayStep(step, parent, typeName, outConversion);
        }
        DropPlanFrom(m_PlanCursor);
    }

    // Fields usually come in stored order: look on from where the last one
    // was found, then from the start accepting old names as well.
    TypeTreeIterator child = parent.resumeNode;
    int64_t position = parent.resumePosition;
    const uint32_t resumeIndex = IsIndexed(child) ? static_cast<uint32_t>(child.GetNodeIndex()) : kNoSiblingIndex;
    const AskedName asked{name, static_cast<uint32_t>(std::strlen(name))};
    PlanSearch search = PlanSearch::kFoundOnward;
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
        search = PlanSearch::kFoundFromStart;
        if (!FindChild(asked, localOld, globalOld, parent.stamp, child, position))
        {
            if (!m_Stream.IsOutOfBounds())
                RecordStep(parent, resumeIndex, name, typeName, ignoreTypeName, PlanSearch::kNotFound, kNoSiblingIndex, kNotFound, nullptr);
            return kNotFound;
        }
    }
    const bool recording = m_PlanCursor == m_PlanSteps.size();
    const int32_t answer = AnswerFor(child, typeName, ignoreTypeName);
    OpenChild(parent, child, position, typeName);
    ConversionFunction conversion = nullptr;
    if (answer == kNeedConversion && (outConversion || recording))
    {
        conversion = FindConversion(StoredType(child), typeName);
        if (outConversion)
            *outConversion = conversion;
    }
    if (recording && IsIndexed(child))
    {
        // Opening the field may have moved the parent's record.
        const OpenFieldRecord& opened = m_OpenFields[m_OpenFields.size() - 2];
        RecordStep(opened, resumeIndex, name, typeName, ignoreTypeName, search, static_cast<uint32_t>(child.GetNodeIndex()), answer,
                   conversion);
    }
    return answer;
}

int32_t SafeBinaryRead::AnswerFor(const TypeTreeIterator& child, const char* typeName, bool ignoreTypeName) const
{
    const TypeTreeNode& stored = child.GetNode();
    if (ignoreTypeName || SameName(StoredType(child), typeName))
    {
        if (stored.m_ByteSize < 0)
            return kMatchesType;
        return (stored.m_MetaFlag & (kAlignsAfter | kChildAligns)) == 0 ? kFastPathMatchesType : kMatchesType;
    }
    return kNeedConversion;
}

void SafeBinaryRead::OpenChild(OpenFieldRecord& parent, const TypeTreeIterator& child, int64_t position, const char* typeName)
{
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
}

void SafeBinaryRead::StartPlan()
{
    // A tree read for the first time may be the reader's only one (a reader
    // made for one object): its plan is recorded from the second read on.
    if (!m_StoredTree || !m_StoredTreeKnown || !IsIndexed(m_OldBaseType))
    {
        m_PlanCursor = kPlanOff;
        return;
    }
    if (!PlanKeyHolds())
    {
        m_PlanSteps.clear();
        m_PlanText.clear();
        m_PlanNameChanges = TransferNameConversions::GetChangeCount();
        m_PlanConversionChanges = gConversionChanges.load(std::memory_order_relaxed);
        m_PlanLocalConversions = m_LocalConversions;
    }
    m_PlanCursor = 0;
}

bool SafeBinaryRead::PlanKeyHolds() const
{
    return m_PlanLocalConversions == m_LocalConversions && m_PlanNameChanges == TransferNameConversions::GetChangeCount() &&
           m_PlanConversionChanges == gConversionChanges.load(std::memory_order_relaxed);
}

bool SafeBinaryRead::StepAsked(const PlanStep& step, const char* name, const char* typeName) const
{
    return (name == step.constantName || SameName(name, PlanText(step.nameAt))) &&
           (typeName == step.constantType || SameName(typeName, PlanText(step.typeAt)));
}

bool SafeBinaryRead::BeginReplayedBasicArray(const char* elementTypeName, int32_t& count, ReplayedArray& array)
{
    // kPlanOff lies past any plan.
    if (m_PlanCursor >= m_PlanSteps.size() || m_PlanSteps.size() - m_PlanCursor < 3 || !m_TopField || m_Stream.IsOutOfBounds())
        return false;
    const PlanStep& open = m_PlanSteps[m_PlanCursor];
    const PlanStep& sizeStep = m_PlanSteps[m_PlanCursor + 1];
    const PlanStep& data = m_PlanSteps[m_PlanCursor + 2];
    OpenFieldRecord& parent = *m_TopField;
    const uint32_t resumeIndex = parent.resumeNode.IsNull() ? kNoSiblingIndex : static_cast<uint32_t>(parent.resumeNode.GetNodeIndex());
    const StoredNodeInfo* const infos = m_NodeInfo.data();
    // Each step found on from where its parent's search stood, at a fixed
    // offset, with the answers the full path reads in one piece.
    auto onward = [](const PlanStep& step, uint32_t parentIndex, uint32_t resume) {
        return step.parentIndex == parentIndex && step.resumeIndex == resume && step.search == PlanSearch::kFoundOnward &&
               !step.ignoreTypeName;
    };
    if (!onward(open, static_cast<uint32_t>(parent.storedNode.GetNodeIndex()), resumeIndex) || open.answer == kNeedConversion ||
        parent.storedNode.GetNode().IsArray() || infos[open.childIndex].fixedOffset < 0)
        return false;
    const uint32_t arrayIndex = open.childIndex;
    const TypeTreeNode& arrayNode = m_StoredNodes[arrayIndex];
    const uint32_t sizeIndex = arrayIndex + 1;
    if (!arrayNode.IsArray() || !IsVariable(arrayNode) || !onward(sizeStep, arrayIndex, sizeIndex) || sizeStep.childIndex != sizeIndex ||
        sizeStep.answer != kFastPathMatchesType || infos[sizeIndex].fixedOffset != 0 || infos[sizeIndex].skipSize != 4)
        return false;
    if (!onward(data, arrayIndex, sizeIndex) || data.childIndex != infos[sizeIndex].next || data.answer != kFastPathMatchesType ||
        infos[data.childIndex].fixedOffset != 4)
        return false;
    if (!StepAsked(open, "Array", "Array") || !StepAsked(sizeStep, "size", "int") || !StepAsked(data, "data", elementTypeName))
        return false;

    const int64_t position = parent.position + infos[arrayIndex].fixedOffset;
    parent.resumeNode = NodeAt(arrayIndex);
    parent.resumePosition = position;
    m_PlanCursor += 2;
    m_FieldClosed = true;
    array.countPosition = position;
    array.stride = m_StoredNodes[data.childIndex].m_ByteSize;
    array.arrayIndex = arrayIndex;
    ReadSwapped(&count, sizeof(count), position);
    if (m_Stream.IsOutOfBounds() || !CountFitsAt(count, position + 4, array.stride))
        count = -1;
    return true;
}

void SafeBinaryRead::FinishReplayedBasicArray(const ReplayedArray& array, void* out, uint32_t elementSize, int32_t count)
{
    const int64_t first = array.countPosition + 4;
    if (count > 0)
    {
        ++m_PlanCursor;
        ReadElementsAt(out, elementSize, static_cast<uint32_t>(count), first, array.stride);
    }
    // The array ends its parent: later siblings of the parent seek to where
    // a walk over it would stop instead of walking it again. Only where that
    // walk is this one (a parent laid out by its children, read whole) and
    // the parent is not an element, whose position changes with its index.
    const uint64_t depth = m_OpenFields.size();
    if (m_Stream.IsOutOfBounds() || depth < 2 || (count > 0 && array.stride != static_cast<int64_t>(elementSize)) ||
        m_NodeInfo[array.arrayIndex].next != kNoSiblingIndex)
        return;
    const OpenFieldRecord& owner = m_OpenFields[depth - 1];
    const OpenFieldRecord& grandparent = m_OpenFields[depth - 2];
    const uint64_t ownerIndex = owner.storedNode.GetNodeIndex();
    const uint32_t after = m_NodeInfo[ownerIndex].next;
    if (after == kNoSiblingIndex || !IsVariable(m_StoredNodes[ownerIndex]) || grandparent.storedNode.GetNode().IsArray())
        return;
    int64_t end = first + static_cast<int64_t>(count) * array.stride;
    if ((m_StoredNodes[array.arrayIndex].m_MetaFlag & kAlignsAfter) != 0)
        end = (end + 3) & ~static_cast<int64_t>(3);
    if ((m_StoredNodes[ownerIndex].m_MetaFlag & kAlignsAfter) != 0)
        end = (end + 3) & ~static_cast<int64_t>(3);
    m_NodePositions[after] = StoredNodePosition{end, grandparent.stamp};
}

bool SafeBinaryRead::StepMatches(const PlanStep& step, const OpenFieldRecord& parent, const char* name, const char* typeName,
                                 bool ignoreTypeName) const
{
    // A read with a plan walks the nodes of one indexed tree: every node it
    // opens is indexed, and a null iterator stands for no node.
    const uint32_t resumeIndex = parent.resumeNode.IsNull() ? kNoSiblingIndex : static_cast<uint32_t>(parent.resumeNode.GetNodeIndex());
    if (step.parentIndex != parent.storedNode.GetNodeIndex() || step.resumeIndex != resumeIndex || step.ignoreTypeName != ignoreTypeName)
        return false;
    if (!StepAsked(step, name, typeName))
        return false;
    return step.ownerTypeAt == kNoPlanText || (parent.runningTypeName && parent.runningTypeName == step.constantOwnerType) ||
           (parent.runningTypeName && SameName(parent.runningTypeName, PlanText(step.ownerTypeAt)));
}

int32_t SafeBinaryRead::ReplayStep(const PlanStep& step, OpenFieldRecord& parent, const char* typeName, ConversionFunction* outConversion)
{
    const StoredNodeInfo* const infos = m_NodeInfo.data();
    const uint64_t stamp = parent.stamp;
    auto never = [](uint64_t, const StoredNodeInfo&) { return false; };
    TypeTreeIterator child = parent.resumeNode;
    int64_t position = parent.resumePosition;
    if (step.search != PlanSearch::kFoundOnward)
    {
        // The full search looked on to the last child first: the same walk
        // meets the same malformed counts.
        if (!child.IsNull() && !infos[child.GetNodeIndex()].fixedToEnd)
        {
            WalkStoredSiblings(never, stamp, child, position);
            if (m_Stream.IsOutOfBounds())
                return kNotFound;
        }
        child = FirstChildOf(parent.storedNode);
        position = parent.position;
        if (step.search == PlanSearch::kNotFound)
        {
            if (!child.IsNull() && !infos[child.GetNodeIndex()].fixedToEnd)
                WalkStoredSiblings(never, stamp, child, position);
            return kNotFound;
        }
    }
    const StoredNodeInfo& target = infos[step.childIndex];
    if (target.fixedOffset >= 0)
    {
        position = parent.position + target.fixedOffset;
    }
    else
    {
        const uint64_t childIndex = step.childIndex;
        if (!WalkStoredSiblings([childIndex](uint64_t index, const StoredNodeInfo&) { return index == childIndex; }, stamp, child, position))
            return kNotFound;
    }
    OpenChild(parent, NodeAt(step.childIndex), position, typeName);
    if (step.answer == kNeedConversion && outConversion)
        *outConversion = step.conversion;
    return step.answer;
}

void SafeBinaryRead::RecordStep(const OpenFieldRecord& parent, uint32_t resumeIndex, const char* name, const char* typeName, bool ignoreTypeName,
                                PlanSearch search, uint32_t childIndex, int32_t answer, ConversionFunction conversion)
{
    if (m_PlanCursor != m_PlanSteps.size() || m_PlanSteps.size() >= kMaxPlanSteps || !IsIndexed(parent.storedNode))
        return;
    PlanStep step;
    step.parentIndex = static_cast<uint32_t>(parent.storedNode.GetNodeIndex());
    step.resumeIndex = resumeIndex;
    step.childIndex = childIndex;
    step.textStart = static_cast<uint32_t>(m_PlanText.size());
    step.nameAt = KeepPlanText(name);
    step.typeAt = KeepPlanText(typeName);
    step.ownerTypeAt = kNoPlanText;
    if (search != PlanSearch::kFoundOnward)
        step.ownerTypeAt = KeepPlanText(parent.runningTypeName ? parent.runningTypeName : "");
    if (step.nameAt == kNoPlanText || step.typeAt == kNoPlanText || (search != PlanSearch::kFoundOnward && step.ownerTypeAt == kNoPlanText))
    {
        m_PlanText.resize(step.textStart);
        return;
    }
    step.constantName = ConstantTextOrNull(name);
    step.constantType = ConstantTextOrNull(typeName);
    step.constantOwnerType = search != PlanSearch::kFoundOnward ? ConstantTextOrNull(parent.runningTypeName) : nullptr;
    step.answer = answer;
    step.search = search;
    step.ignoreTypeName = ignoreTypeName;
    step.direct = search == PlanSearch::kFoundOnward && answer == kFastPathMatchesType && !ignoreTypeName && step.constantName &&
                  step.constantType && !parent.storedNode.GetNode().IsArray();
    step.conversion = conversion;
    m_PlanSteps.push_back(step);
    ++m_PlanCursor;
}

uint32_t SafeBinaryRead::KeepPlanText(const char* text)
{
    const uint64_t length = std::strlen(text) + 1;
    const uint64_t at = m_PlanText.size();
    if (at + length > kMaxPlanText)
        return kNoPlanText;
    m_PlanText.resize(at + length);
    std::memcpy(m_PlanText.data() + at, text, length);
    return static_cast<uint32_t>(at);
}

void SafeBinaryRead::DropPlanFrom(uint64_t step)
{
    if (step >= m_PlanSteps.size())
        return;
    m_PlanText.resize(m_PlanSteps[step].textStart);
    m_PlanSteps.resize(step);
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

void SafeBinaryRead::SetLocalConversions(const TransferNameConversions* conversions)
{
    // The plan was started under the registries of the read's start.
    if (conversions != m_LocalConversions && m_TopField)
        m_PlanCursor = kPlanOff;
    m_LocalConversions = conversions;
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

void SafeBinaryRead::TransferStreamingInfo(StreamingInfo& info, const char* name, dynamic_array<uint8_t>* destination)
{
    if (BeginTransfer(name, "StreamingInfo", nullptr, true) == kNotFound)
        return;
    TransferBasicValue(info.offset, "offset", "unsigned int");
    TransferBasicValue(info.size, "size", "unsigned int");
    TransferString(info.path, "path");
    EndTransfer();
    if (destination && !IsOutOfBounds())
        ReadStreamedData(info, *destination);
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
    gConversionChanges.fetch_add(1, std::memory_order_relaxed);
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
    gConversionChanges.fetch_add(1, std::memory_order_relaxed);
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
