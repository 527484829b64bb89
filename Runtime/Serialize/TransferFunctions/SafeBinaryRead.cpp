/*
 * Reads fields of a running class out of bytes laid out by a stored type tree, by walking that
 * tree's nodes beside the calls the class makes. Init binds the root and describes the tree node
 * by node; the opening calls then search the parent's children, push a record on a stack of open
 * fields, and leave the parent resuming at the child found, so the matching close must follow
 * before a sibling is asked for. Searches are recorded as plan steps keyed by node index, which
 * later reads of an unchanged tree replay. Value conversions live in one registry shared by all
 * readers behind a lock, while the rest of the state belongs to the single reader.
 */
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include <atomic>
#include <climits>
#include <cstring>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Serialize/StreamingInfoData.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadInternal.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

using namespace SafeBinaryReadInternal;

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/TransferFunctions/SafeBinaryRead";
constexpr uint64_t kInitialStackCapacity = 64;

// Sorted by (stored type, running type) with strcmp; registered at start-up,
// looked up from any loading thread.
struct ConversionEntry
{
    // The entry keeps both names as the pointers given to RegisterConversion, so their text must
    // outlive the entry.
    const char* storedType;
    const char* runningType;
    ConversionFunction function;
};

// Negative when the entry sorts before the asked pair. The running type decides only between
// entries with equal stored types, which keeps the conversions of one stored type next to each
// other.
int CompareEntry(const ConversionEntry& entry, const char* storedType, const char* runningType)
{
    const int byStored = std::strcmp(entry.storedType, storedType);
    return byStored ? byStored : std::strcmp(entry.runningType, runningType);
}

struct ConversionRegistry
{
    ConversionRegistry() : entries(kMemSerialization) {}

    // Halves the range until it holds the index of the first entry that does not sort before the
    // pair, which is entries.size() when they all do. With three entries and a pair equal to the
    // last, entry 1 compares lower, so first becomes 2 and count 1; entry 2 does not, count drops
    // to 0 and 2 is returned. The caller holds the lock and must still test for equality, since
    // the index is also the insertion point of a missing pair.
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
    // Taken for writing by RegisterConversion and ClearConversions, for reading by FindConversion
    // and GetConversionCount.
    ReadWriteSpinLock lock;
};

// Bumped by every change of the conversion registry: recorded plans hold
// the conversion found and are dropped once it may have changed.
std::atomic<uint64_t> gConversionChanges{1};

RuntimeStatic<ConversionRegistry> gConversions(kMemSerialization, "Serialize", "SafeBinaryReadConversions",
                                               RuntimeStaticCreation::kOnFirstUse);
} // namespace

namespace SafeBinaryReadInternal
{
// Relaxed order is enough for a number that is only compared: the entries themselves are read
// under the registry's lock.
uint64_t GetConversionChanges() { return gConversionChanges.load(std::memory_order_relaxed); }
}

// Stamps start at 1, so the zero-filled entries of m_NodePositions match no opened field.
// m_PlanVersion and m_SeqVersion start unequal, so no replay program counts as built for the plan.
SafeBinaryRead::SafeBinaryRead()
    : m_Options(0), m_ObjectLabel(kMemSerialization), m_ObjectPosition(0), m_ObjectSize(0), m_TopField(nullptr),
      m_TopArray(nullptr), m_OpenFields(kMemSerialization), m_OpenArrays(kMemSerialization), m_FieldClosed(false),
      m_LocalConversions(nullptr), m_ClosedRoot(), m_RootClosed(false), m_NextStamp(1), m_ReadNodes(nullptr), m_StoredTree(nullptr),
      m_RootNameAsked(nullptr), m_RootNameNode(kNoNode), m_StoredTreeKnown(false), m_StoredNodes(nullptr), m_StoredNodeCount(0),
      m_InfoNodesStamp(0), m_InfoStringsStamp(0), m_NodeInfo(kMemSerialization), m_NodePositions(kMemSerialization),
      m_PlanSteps(kMemSerialization), m_PlanText(kMemSerialization), m_PlanCursor(kPlanOff), m_SeqProgram(kMemSerialization), m_ProgramSize(0),
      m_SeqPosition(0), m_SeqRunCursor(kPlanOff), m_PlanVersion(1), m_SeqVersion(0), m_InlineMissCursor(kPlanOff), m_PlanNameChanges(0), m_PlanConversionChanges(0),
      m_PlanLocalConversions(nullptr)
{
    m_OpenFields.reserve(kInitialStackCapacity);
    m_OpenArrays.reserve(kInitialStackCapacity);
}

// Resets what belongs to one read and keeps what belongs to the tree: node descriptions, plan and
// position cache survive for the next object with the same tree. Local conversions go back to
// null, so they have to be set after this call. With a null iterator the read has no nodes and
// opening the root answers kNotFound.
CachedReader& SafeBinaryRead::Init(TypeTreeIterator oldBase, int64_t bytePosition, int64_t byteSize, uint32_t options, MemLabelId label)
{
    // Records name nodes by a 32-bit index into the body the root walks.
    if (!oldBase.IsNull() && oldBase.GetNodeIndex() >= kNoNode)
        oldBase = TypeTreeIterator();
    m_OldBaseType = oldBase;
    // Steps back from the root's node to node 0 of its body, so that m_ReadNodes can be indexed
    // with plain node indexes even when the root sits at, say, index 3.
    m_ReadNodes = oldBase.IsNull() ? nullptr : &oldBase.GetNode() - oldBase.GetNodeIndex();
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
    const dynamic_array<TypeTreeNode>* nodes = tree ? &tree->GetNodes() : nullptr;
    // Comparing addresses proves that the iterator walks this very array and not another body with
    // similar content. Sizes below kNoSiblingIndex keep each index within 32 bits and distinct
    // from the sentinel. When the test fails, IsIndexed() is false and the searches fall back to
    // iterators.
    if (nodes && oldBase.GetNodeIndex() < nodes->size() && nodes->data() + oldBase.GetNodeIndex() == &oldBase.GetNode() &&
        nodes->size() < kNoSiblingIndex)
    {
        const TypeTreeData* data = tree->GetData();
        if (m_InfoNodesStamp == data->m_Nodes.GetStamp() && m_InfoStringsStamp == data->m_StringBuffer.GetStamp())
        {
            // The tree described last, unchanged (see PrepareStoredTree).
            m_StoredTree = tree;
            m_StoredNodes = nodes->data();
            m_StoredNodeCount = nodes->size();
            m_StoredTreeKnown = true;
        }
        else
        {
            PrepareStoredTree(tree);
        }
    }
    else
    {
        m_StoredTree = nullptr;
        m_StoredNodes = nullptr;
        m_StoredNodeCount = 0;
    }
    return m_Stream;
}

// Describes the tree in two passes: backwards for siblings and sizes, since these depend on nodes
// with higher indexes, then forwards for offsets, which depend on the sibling before.
void SafeBinaryRead::PrepareStoredTree(const TypeTree* tree)
{
    const TypeTreeData* data = tree->GetData();
    const dynamic_array<TypeTreeNode>& nodes = data->m_Nodes.Get();
    const uint64_t count = nodes.size();
    m_StoredTree = tree;
    m_StoredNodes = nodes.data();
    m_StoredNodeCount = count;
    // Objects of one class come one after another with the same stored tree:
    // its nodes and strings unchanged since they were described, as their
    // stamps tell (a body changed in place or made again at a freed one's
    // address has stamps of its own).
    m_StoredTreeKnown = true;
    if (m_InfoNodesStamp == data->m_Nodes.GetStamp() && m_InfoStringsStamp == data->m_StringBuffer.GetStamp())
        return;

    m_StoredTreeKnown = false;
    m_InfoNodesStamp = data->m_Nodes.GetStamp();
    m_InfoStringsStamp = data->m_StringBuffer.GetStamp();
    m_NodeInfo.resize(count);
    // The remembered root name was compared with the former tree's root, so it says nothing about
    // this one.
    m_RootNameAsked = nullptr;
    // Plan steps name children by index and hold their offsets, which mean nothing in another
    // tree. The version is raised along with this so that a program built from the old steps is
    // not taken for a current one.
    m_PlanSteps.clear();
    ++m_PlanVersion;
    m_ProgramSize = 0;
    m_PlanText.clear();
    // Grows only, and old entries need no clearing: they carry stamps of earlier openings, which
    // no later opening gets again.
    if (m_NodePositions.size() < count)
        m_NodePositions.resize_zeroed(count);

    // Names point into the tree's buffer or the common table: the stamps
    // change before either could move.
    auto nameOf = [&](uint32_t reference) -> const char* { return data->GetString(reference); };
    // Walking backwards, nextAtDepth[d] is the closest following node of
    // depth d with no shallower node in between: the next sibling of a node
    // of depth d. Entries above `top` are always kNoSiblingIndex.
    uint32_t nextAtDepth[UINT8_MAX + 1];
    for (uint32_t& next : nextAtDepth)
        next = kNoSiblingIndex;
    uint32_t top = 0;
    // For depths 0, 1, 2, 2, 1 the walk starts at node 4, which has no next. Node 3 has none
    // either, node 2 gets 3, and node 1 gets 4 and clears the slot of depth 2, so that no node of
    // an earlier subtree can take node 2 for its sibling.
    for (uint64_t i = count; i-- > 0;)
    {
        const TypeTreeNode& node = nodes[i];
        const uint32_t depth = node.m_Depth;
        StoredNodeInfo& info = m_NodeInfo[i];
        info.name = nameOf(node.m_FieldNameOffset);
        info.type = nameOf(node.m_TypeNameOffset);
        info.nameLength = static_cast<uint32_t>(std::strlen(info.name));
        info.next = nextAtDepth[depth];
        // Padding after a field depends on the position where it ends, so an aligned field has no
        // constant size to pass over even when its own size is fixed.
        info.skipSize = !IsVariable(node) && (node.m_MetaFlag & kAlignsAfter) == 0 ? node.m_ByteSize : -1;
        info.fixedOffset = 0;
        // The next sibling has a higher index and was described earlier in this backward walk, so
        // its flag already covers the rest of the chain.
        info.fixedToEnd = info.skipSize >= 0 && (info.next == kNoSiblingIndex || m_NodeInfo[info.next].fixedToEnd);
        // The children, after this node in the array, are described already.
        const bool hasChild = i + 1 < count && nodes[i + 1].m_Depth == depth + 1;
        const uint32_t firstChild = hasChild ? static_cast<uint32_t>(i + 1) : kNoSiblingIndex;
        // An array node has its count as first child and its element as second, so the element is
        // the sibling after the first child.
        const uint32_t element = hasChild ? m_NodeInfo[firstChild].next : kNoSiblingIndex;
        info.elementSize = node.IsArray() && element != kNoSiblingIndex ? m_NodeInfo[element].skipSize : -1;
        // The array must be the single child: with another sibling behind it, passing over the
        // array would not pass over the whole field.
        info.onlyArray = hasChild && !node.IsArray() && nodes[firstChild].IsArray() && m_NodeInfo[firstChild].elementSize >= 0 &&
                                 m_NodeInfo[firstChild].next == kNoSiblingIndex
                             ? firstChild
                             : kNoSiblingIndex;
        // This node ends the reach of deeper nodes that follow it: for a node before it they
        // belong to another parent.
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
        // Children of sizes 4, variable and 4 get offsets 0, 4 and -1, and the -1 carries on to
        // each later sibling. The sum is taken in 64 bits because two 32-bit sizes can exceed
        // INT32_MAX, in which case the offset counts as unknown too.
        const int64_t after = static_cast<int64_t>(info.fixedOffset) + info.skipSize;
        const bool fixed = info.fixedOffset >= 0 && info.skipSize >= 0 && after <= INT32_MAX;
        m_NodeInfo[info.next].fixedOffset = fixed ? static_cast<int32_t>(after) : -1;
    }
}

TypeTreeIterator SafeBinaryRead::GetActiveOldTypeTree() const { return m_TopField ? IteratorOf(m_TopField->storedNode) : TypeTreeIterator(); }

// Without an open field the position is the object's first byte.
int64_t SafeBinaryRead::GetFieldPosition() const { return m_TopField ? m_TopField->position : m_ObjectPosition; }

void SafeBinaryRead::RaiseOutOfBounds()
{
    // A range that wraps the position space is refused by any reader state.
    m_Stream.CheckBounds(UINT64_MAX, UINT64_MAX);
}

// Reads through a local of the right width and copies it out, so out needs no alignment. The
// locals start at zero, so a read that delivers nothing yields zero. A size other than 1, 2, 4 or
// 8 leaves out untouched.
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

// Expects the first element to be open already, as its position is the base of the whole run. With
// that position at 100, a stride of 4 and a count of 3, the bytes from 100 to 111 are read, the
// element's record ends at 108 and the array's nextIndex at 3. A count of 0 changes nothing.
void SafeBinaryRead::ReadStoredElements(void* out, uint32_t elementSize, uint32_t count)
{
    if (!m_TopField || count == 0)
        return;
    OpenFieldRecord& element = *m_TopField;
    const int64_t first = element.position;
    // The stride is the stored element's size, which may differ from the width the caller reads.
    const int64_t stride = NodeOf(element.storedNode).m_ByteSize;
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
        m_Stream.ReadBytes(bytes, first, static_cast<uint64_t>(elementSize) * count);
        // Single bytes have no order, so only wider elements are swapped, each on its own.
        if (SwapsEndianness() && elementSize > 1)
        {
            for (uint32_t i = 0; i < count; ++i)
                SwapBytes(bytes + static_cast<uint64_t>(i) * elementSize, elementSize);
        }
    }
    else
    {
        // Elements after the reader went out of bounds read as zero, as a block read's would.
        uint32_t i = 0;
        for (; i < count && !m_Stream.IsOutOfBounds(); ++i)
            ReadSwapped(bytes + static_cast<uint64_t>(i) * elementSize, elementSize, first + static_cast<int64_t>(i) * stride);
        if (i < count)
            std::memset(bytes + static_cast<uint64_t>(i) * elementSize, 0, static_cast<uint64_t>(count - i) * elementSize);
    }
}

// Takes the array's second child as element type. The 4 added to the position is the width of the
// stored count, which the elements follow. Without an element node the size passed is 0, which
// CountFitsAt counts as one byte per element.
bool SafeBinaryRead::OpenArrayCountFits(int32_t count)
{
    if (!m_TopField || m_Stream.IsOutOfBounds())
        return false;
    const uint32_t sizeNode = FirstChildOf(m_TopField->storedNode);
    const uint32_t dataNode = sizeNode == kNoNode ? kNoNode : NextOf(sizeNode);
    return CountFitsAt(count, m_TopField->position + 4, dataNode == kNoNode ? 0 : NodeOf(dataNode).m_ByteSize);
}

// For an object at 1000 with 100 bytes and elements of 8 bytes starting at 1004, 96 bytes are
// left: 12 elements fit, 13 would need 104 and raise the flag.
bool SafeBinaryRead::CountFitsAt(int32_t count, int64_t dataPosition, int64_t storedElementSize)
{
    // Every stored element takes at least one byte unless its fixed size says otherwise.
    const int64_t elementSize = storedElementSize > 0 ? storedElementSize : 1;
    const int64_t end = m_ObjectPosition + m_ObjectSize;
    int64_t bytes = 0;
    // The order of the tests matters: the product is checked for overflow before it is used, and
    // dataPosition is known not to lie past the end before it is subtracted. Comparing with the
    // bytes left, rather than adding to dataPosition, keeps a huge product from wrapping.
    if (count < 0 || __builtin_mul_overflow(static_cast<int64_t>(count), elementSize, &bytes) || dataPosition > end ||
        bytes > end - dataPosition)
    {
        RaiseOutOfBounds();
        return false;
    }
    return true;
}

// child and position go in as the starting point and come out at the match; position moves over
// each sibling that does not match. A false answer has two meanings, the last sibling passed or
// the reader out of bounds, and callers tell them apart with IsOutOfBounds().
bool SafeBinaryRead::FindChild(const AskedName& asked, const TransferNameConversions::NameSet* localOld,
                               const TransferNameConversions::NameSet* globalOld, uint64_t stamp, uint32_t& child, int64_t& position)
{
    const char* const name = asked.text;
    const bool swap = SwapsEndianness();
    if (child == kNoNode)
        return false;
    if (!IsIndexed())
    {
        // A tree whose nodes cannot be indexed: plain iterator walk.
        for (TypeTreeIterator at = IteratorOf(child); !at.IsNull(); at = at.Next())
        {
            child = IndexOf(at);
            const char* storedName = at.Name();
            if ((asked.length != kMatchNoName && SameName(storedName, name)) ||
                TransferNameConversions::Contains(localOld, storedName) || TransferNameConversions::Contains(globalOld, storedName))
                return true;
            SkipStoredField(at, m_Stream, position, swap);
            if (m_Stream.IsOutOfBounds())
                return false;
        }
        child = kNoNode;
        return false;
    }

    // The length test comes first and rejects most names without touching their text. It also
    // fails for kMatchNoName, so a walk meant to reach the end needs no test of its own here.
    return WalkStoredSiblings(
        [&](uint64_t, const StoredNodeInfo& info) {
            return (info.nameLength == asked.length && SameBytes(info.name, name, asked.length)) ||
                   (localOld && TransferNameConversions::Contains(localOld, info.name)) ||
                   (globalOld && TransferNameConversions::Contains(globalOld, info.name));
        },
        stamp, child, position);
}

// A root name that differs is logged and the root opens all the same, as its type is not tested
// either. Only a missing stored tree gives kNotFound.
int32_t SafeBinaryRead::BeginRootTransfer(const char* name, const char* typeName)
{
    m_FieldClosed = false;
    if (m_OldBaseType.IsNull())
        return kNotFound;
    // A literal found equal to the root's stored name stays equal while the tree does.
    const uint32_t root = IndexOf(m_OldBaseType);
    if (!IsIndexed() || name != m_RootNameAsked || root != m_RootNameNode)
    {
        if (!SameName(name, StoredName(root)))
        {
            SubmitLogEntry(MakeLogEntry("name != m_OldBaseType.Name()", kLogModeError, kSourceFile, __LINE__));
        }
        else if (IsIndexed())
        {
            // Only a constant text is remembered by address; a name in other memory could be freed
            // and its address come back holding different text.
            m_RootNameAsked = ConstantTextOrNull(name);
            m_RootNameNode = root;
        }
    }
    // The root is pushed before the plan starts, because the inline replays read the top field as
    // soon as the cursor stands inside the plan.
    PushField(IndexOf(m_OldBaseType), typeName, m_ObjectPosition);
    StartPlan();
    return kMatchesType;
}

int32_t SafeBinaryRead::BeginTransferReplaying(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName)
{
    int32_t answer;
    if (ReplayOpen(name, typeName, ignoreTypeName, answer))
    {
        // A step that opens inline never carries a conversion, so null is the full answer here.
        if (outConversion)
            *outConversion = nullptr;
        return answer;
    }
    return BeginTransferSearching(name, typeName, outConversion, ignoreTypeName);
}

// Tries the recorded step first, then searches on from the parent's last child, then from the
// first child with former names accepted. When nothing is found the parent's resume point stays
// where it was, so a field missing from the data does not disturb the search for the next one.
int32_t SafeBinaryRead::BeginTransferSearching(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName)
{
    // Cleared before any return, so the caller finds null unless a conversion was really looked
    // up.
    if (outConversion)
        *outConversion = nullptr;
    m_FieldClosed = false;
    if (!m_TopField)
        return BeginRootTransfer(name, typeName);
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
        // This call differs from the recorded one, and the later steps were recorded on the
        // assumption that it did not. They go, and recording goes on from here.
        DropPlanFrom(m_PlanCursor);
    }

    // Fields usually come in stored order: look on from where the last one
    // was found, then from the start accepting old names as well.
    uint32_t child = parent.resumeNode;
    int64_t position = parent.resumePosition;
    // Kept apart because the search moves child: the step is keyed by where the search began, not
    // by where it ended.
    const uint32_t resumeIndex = child;
    const AskedName asked{name, static_cast<uint32_t>(std::strlen(name))};
    PlanSearch search = PlanSearch::kFoundOnward;
    // With a, b and c stored and the parent standing at b, asking for c is answered by this first
    // walk. Asking for a passes b and c in vain and is found by the second walk. The starting
    // child is tested too, so asking for b again finds it again.
    if (!FindChild(asked, nullptr, nullptr, parent.stamp, child, position))
    {
        // Running out of bounds does not prove that the field is absent, so nothing is noted or
        // recorded.
        if (m_Stream.IsOutOfBounds())
            return kNotFound;
        NoteWalkedToEnd(parent, resumeIndex);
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
                NoteWalkedToEnd(parent, FirstChildOf(parent.storedNode));
            // Absence is recorded like a find, so the steps keep pace with the calls on the next
            // read.
            if (!m_Stream.IsOutOfBounds())
                RecordStep(parent, resumeIndex, name, typeName, ignoreTypeName, PlanSearch::kNotFound, kNoSiblingIndex, kNotFound, nullptr);
            return kNotFound;
        }
    }
    // The cursor at the plan's end means that this call extends it. kPlanOff lies past any plan,
    // so a read without one does not record.
    const bool recording = m_PlanCursor == m_PlanSteps.size();
    const int32_t answer = AnswerFor(child, typeName, ignoreTypeName);
    // The push inside can move the stack of open fields, so parent must not be used after this
    // call.
    OpenChild(parent, child, position, typeName);
    ConversionFunction conversion = nullptr;
    // While recording, the conversion is looked up even for a caller that passed no pointer: the
    // step stores it, and a later replay may come from a caller that wants it.
    if (answer == kNeedConversion && (outConversion || recording))
    {
        conversion = FindConversion(StoredType(child), typeName);
        if (outConversion)
            *outConversion = conversion;
    }
    if (recording && IsIndexed())
    {
        // Opening the field may have moved the parent's record.
        const OpenFieldRecord& opened = m_OpenFields[m_OpenFields.size() - 2];
        RecordStep(opened, resumeIndex, name, typeName, ignoreTypeName, search, child, answer, conversion);
    }
    return answer;
}

// A negative stored size means variable data, to be read member by member. A fixed size gets the
// fast answer only if neither the field nor anything inside it aligns, since padding would break
// up the bytes. Ignoring the type name rules out kNeedConversion.
int32_t SafeBinaryRead::AnswerFor(uint32_t child, const char* typeName, bool ignoreTypeName) const
{
    const TypeTreeNode& stored = NodeOf(child);
    if (ignoreTypeName || SameName(StoredType(child), typeName))
    {
        if (stored.m_ByteSize < 0)
            return kMatchesType;
        return (stored.m_MetaFlag & (kAlignsAfter | kChildAligns)) == 0 ? kFastPathMatchesType : kMatchesType;
    }
    return kNeedConversion;
}

void SafeBinaryRead::OpenChild(OpenFieldRecord& parent, uint32_t child, int64_t position, const char* typeName)
{
    // For an array this keeps the position of the first element, not of the one about to be
    // opened: the next element is again placed by counting from there.
    parent.resumeNode = child;
    parent.resumePosition = position;

    const uint64_t parentIndex = m_OpenFields.size() - 1;
    // The node right after the array's own is its count, so any other child is the element. The
    // array record must belong to this parent; otherwise the index of an enclosing array would
    // move the position.
    if (NodeOf(parent.storedNode).IsArray() && static_cast<uint64_t>(child) != static_cast<uint64_t>(parent.storedNode) + 1 && m_TopArray &&
        m_TopArray->fieldIndex == parentIndex)
    {
        OpenArrayRecord& array = *m_TopArray;
        const int32_t index = array.nextIndex;
        const TypeTreeNode& element = NodeOf(child);
        if (IsVariable(element) || (element.m_MetaFlag & kAlignsAfter) != 0)
        {
            // Variable elements are walked; the last position found is kept so
            // that reading in order skips each stored element once.
            int32_t at = 0;
            // With element 2 known and element 3 asked, one element is skipped from the known
            // position. An index before the known one starts again at element 0, which is also
            // what the initial INT32_MAX leads to.
            if (index >= array.knownIndex)
            {
                at = array.knownIndex;
                position = array.knownPosition;
            }
            const bool swap = SwapsEndianness();
            const TypeTreeIterator elementNode = IteratorOf(child);
            for (; at < index && !m_Stream.IsOutOfBounds(); ++at)
            {
                if (IsIndexed())
                    SkipIndexed(child, position, swap);
                else
                    SkipStoredField(elementNode, m_Stream, position, swap);
            }
            // After running out of bounds this is the element where the walk stopped, not the one
            // asked for.
            array.knownIndex = at;
            array.knownPosition = position;
        }
        else
        {
            // Fixed elements need no walk: element 3 of size 12 starts 36 bytes after the first.
            position += static_cast<int64_t>(index) * element.m_ByteSize;
        }
        array.nextIndex = index + 1;
    }

    PushField(child, typeName, position);
}

// A full stack of 64 records asks for room for 192. Records may move, so pointers to them go
// stale; PushField sets m_TopField again after growing, and open arrays refer to their field by
// index.
void SafeBinaryRead::GrowOpenFields() { m_OpenFields.reserve(m_OpenFields.capacity() * 2 + kInitialStackCapacity); }

// Closing with nothing open does nothing.
void SafeBinaryRead::EndRootTransfer()
{
    if (m_OpenFields.empty())
        return;
    // Only what GetStoredObjectEnd looks at, field by field: the record was
    // just written in small pieces, which a block copy would stall on.
    const OpenFieldRecord& root = m_OpenFields.back();
    m_ClosedRoot.resumeNode = root.resumeNode;
    m_ClosedRoot.resumePosition = root.resumePosition;
    m_ClosedRoot.stamp = root.stamp;
    m_RootClosed = true;
    m_OpenFields.pop_back();
    // With no top field, the next BeginTransfer opens the root again.
    m_TopField = nullptr;
    // A root opened again starts its plan from the first step.
    m_PlanCursor = kPlanOff;
}

// A different registry set while a field is open turns replay and recording off until the root is
// opened again, and lookups search in full. Setting it between Init and the root keeps the plan
// usable.
void SafeBinaryRead::SetLocalConversions(const TransferNameConversions* conversions)
{
    // The plan was started under the registries of the read's start.
    if (conversions != m_LocalConversions && m_TopField)
        m_PlanCursor = kPlanOff;
    m_LocalConversions = conversions;
}

// After a return of 0 nothing is open, so EndArrayTransfer must not follow. A return of 1 does not
// promise that size was written: it keeps the caller's value when the stored array has no "size"
// child, or has one of another type without a registered conversion.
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
    // Pushed only after "size" is closed, so the top of the field stack is the array itself and
    // its index is the one OpenChild compares with. INT32_MAX marks that no element position is
    // known yet.
    m_OpenArrays.push_back(OpenArrayRecord{0, -1, INT32_MAX, m_OpenFields.size() - 1});
    m_TopArray = &m_OpenArrays.back();
    return 1;
}

// Array and field are closed as a pair, and an enclosing array becomes current again with its own
// index untouched.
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

// A field opens with running version 1, so a class that never calls SetVersion is compared as
// version 1.
bool SafeBinaryRead::IsCurrentVersion() const
{
    return !m_TopField || NodeOf(m_TopField->storedNode).m_Version == m_TopField->runningVersion;
}

// Without an open field the data counts as version 1, here and in IsVersionAtMost.
bool SafeBinaryRead::IsDataVersion(int32_t version) const
{
    return m_TopField ? NodeOf(m_TopField->storedNode).m_Version == version : version == 1;
}

bool SafeBinaryRead::IsVersionAtMost(int32_t version) const
{
    return m_TopField ? NodeOf(m_TopField->storedNode).m_Version <= version : 1 <= version;
}

void SafeBinaryRead::TransferString(core::string& text, const char* name)
{
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer(name, "string", &conversion, false);
    if (answer == kNotFound)
        return;
    // Stored under another type without a registered conversion, the text keeps its value, but the
    // field was opened and still has to be closed.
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
    // BeginArrayTransfer answers 0 for an absent array, the value of kNotFound.
    if (BeginArrayTransfer(name, "TypelessData", count) == kNotFound)
    {
        size = 0;
        return;
    }
    // The check and the data position both come from the open array's record, so they have to be
    // taken before EndArrayTransfer pops it.
    const bool fits = OpenArrayCountFits(count);
    const int64_t dataPosition = m_TopField->position + 4;
    EndArrayTransfer();
    size = fits ? static_cast<uint32_t>(count) : 0;
    if (fits)
        m_Stream.SetPosition(static_cast<uint64_t>(dataPosition));
}

// Reads at the stream's current position, which TransferTypelessDataSize set to the first byte.
// Moving the stream in between would read other bytes.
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
    // The streamed range is fetched only after its description was read in bounds; otherwise
    // offset, size and path may not hold stored values.
    if (destination && !IsOutOfBounds())
        ReadStreamedData(info, *destination);
}

int64_t SafeBinaryRead::GetStoredObjectEnd()
{
    if (m_Stream.IsOutOfBounds())
        return -1;
    // Without a stored tree no bytes are described, so the object ends where it starts.
    if (m_OldBaseType.IsNull())
        return m_ObjectPosition;
    int64_t position = m_ObjectPosition;
    const TypeTreeNode& root = m_OldBaseType.GetNode();
    if (!m_RootClosed || root.IsArray() || m_ClosedRoot.resumeNode == kNoNode)
    {
        // Nothing tells where the read went inside the root: walk all of it.
        if (IsIndexed())
            SkipIndexed(IndexOf(m_OldBaseType), position, SwapsEndianness());
        else
            SkipStoredField(m_OldBaseType, m_Stream, position, SwapsEndianness());
    }
    else
    {
        // On from the last field the read found, over it and every later one;
        // positions the read already passed are jumped to, not walked again.
        uint32_t child = m_ClosedRoot.resumeNode;
        position = m_ClosedRoot.resumePosition;
        // No name and no former names match, so this walk passes over the last found field and
        // those behind it and leaves position at the end of the last one.
        FindChild(AskedName{"", kMatchNoName}, nullptr, nullptr, m_ClosedRoot.stamp, child, position);
        // The walk covered the children only, so the root's own padding is added here: 13 becomes
        // 16, and 16 stays 16.
        if ((root.m_MetaFlag & kAlignsAfter) != 0)
            position = (position + 3) & ~static_cast<int64_t>(3);
    }
    return m_Stream.IsOutOfBounds() ? -1 : position;
}

// A call with a null name or function is ignored. The change counter is raised while the write
// lock is held, also when only the function of an existing pair is replaced, since recorded plans
// hold the former function.
void SafeBinaryRead::RegisterConversion(const char* storedType, const char* runningType, ConversionFunction function)
{
    ConversionRegistry* registry = gConversions.Get();
    if (!registry || !storedType || !runningType || !function)
        return;
    ReadWriteSpinLock::AutoWriteLock lock(registry->lock);
    gConversionChanges.fetch_add(1, std::memory_order_relaxed);
    const uint64_t index = registry->LowerBound(storedType, runningType);
    // LowerBound can return the size of the array, so the index is tested before the entry is
    // read.
    if (index < registry->entries.size() && CompareEntry(registry->entries[index], storedType, runningType) == 0)
    {
        registry->entries[index].function = function;
        return;
    }
    registry->entries.insert(registry->entries.begin() + index, ConversionEntry{storedType, runningType, function});
}

// Returns null for an unregistered pair, which callers take as a reason to keep the running value.
// The function is copied out under the read lock, so a later change of the registry does not
// affect the caller's copy.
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

// Raises the change counter as a registration does, because plans may still hold functions of the
// removed entries.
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
