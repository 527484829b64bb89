#pragma once
// The tolerant reader: reads an object's bytes that were written with another
// layout of its class (fields added, removed, reordered or renamed, basic
// types changed, the other byte order) by walking the type tree stored with
// the data beside the running class's Transfer. Each field the class asks for
// is looked up by name among the stored fields of the same parent, stored
// fields nobody asks for are skipped by their stored layout, and values of
// another basic type go through the registered conversions.
//
// Stored trees and data come from files: every count is checked against the
// bytes left in the object's range, and once the reader has gone out of
// bounds every search and element loop stops where it stands.
#include <cstdint>
#include <type_traits>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/dynamic_array.h"

#include "Runtime/Serialize/TransferNameConversions.h"

class ManagedReferencesRegistry;
struct StreamingInfo;

class SafeBinaryRead
{
public:
    // Answers of BeginTransfer.
    enum
    {
        kNotFound = 0,
        kMatchesType = 1,
        kFastPathMatchesType = 2,
        kNeedConversion = -1,
    };

    SafeBinaryRead();
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    // Starts a read of the object whose bytes are [bytePosition, + byteSize)
    // against the stored root oldBase; the caller binds the returned cursor
    // with CachedReader::InitRead.
    CachedReader& Init(TypeTreeIterator oldBase, int64_t bytePosition, int64_t byteSize, uint32_t options, MemLabelId label);

    // Opens one field: kNotFound (nothing pushed), kMatchesType (read it member
    // by member), kFastPathMatchesType (fixed size, no alignment inside: a
    // basic value may be read in one piece at GetFieldPosition()) or
    // kNeedConversion (stored under another type name; *outConversion is the
    // registered function or null). Every answer but kNotFound needs EndTransfer.
    int32_t BeginTransfer(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName);
    void EndTransfer();
    // 0 when the array is not stored (size unchanged); else reads the stored
    // count into size and returns 1; EndArrayTransfer closes it.
    int32_t BeginArrayTransfer(const char* name, const char* typeName, int32_t& size);
    void EndArrayTransfer();

    void SetVersion(int32_t version);
    // The running type name of the open field: the former field names of its
    // children are looked up under it. The text must outlive the field.
    void SetCurrentTypeName(const char* typeName);
    // Whether the last field or array looked up was found and closed again:
    // cleared by every lookup, set by EndTransfer and EndArrayTransfer.
    bool DidReadLastField() const { return m_FieldClosed; }
    bool IsCurrentVersion() const;
    bool IsDataVersion(int32_t version) const;
    bool IsVersionAtMost(int32_t version) const;
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    // Meta flags only shape type trees.
    void AddMetaFlag(uint32_t) {}

    uint32_t GetOptions() const { return m_Options; }
    // The registry of objects held by reference in the script object whose
    // fields run over this transfer; set for the length of that run.
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_ManagedReferencesRegistry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_ManagedReferencesRegistry = registry; }
    bool SwapsEndianness() const { return (m_Options & kSwapEndianness) != 0; }
    bool UsesFileLocalIdentifiers() const { return (m_Options & kUseFileLocalIdentifiers) != 0; }
    MemLabelId GetMemoryLabel() const { return m_ObjectLabel; }
    bool IsOutOfBounds() const { return m_Stream.IsOutOfBounds(); }
    bool HasFailed() const { return m_Stream.IsOutOfBounds(); }

    // The protocol of the class Transfer templates. A field is looked up by
    // name; absent it keeps its value, stored under another type it goes
    // through the registered conversion (or keeps its value), else it is read.
    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t metaFlags = 0);
    // The bytes of a basic value at the open field's position.
    template <class T>
    void TransferBasicData(T& data);
    // The "Array" child of an open container field.
    template <class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);
    // Stored positions come from the tree: nothing to align.
    void Align() {}
    // The root field "Base" of an object, opened without the type-name test.
    template <class T>
    void TransferRoot(T& object, const char* className);

    // The open field on top of the stack: its stored node and the position of
    // its first stored byte. Conversions read from there.
    TypeTreeIterator GetActiveOldTypeTree() const;
    int64_t GetFieldPosition() const;
    CachedReader& GetCachedReader() { return m_Stream; }
    // Reads the stored value of `size` bytes (1, 2, 4, 8) at the top field's
    // position, swapped when the data has the other byte order.
    void ReadStoredValue(void* out, uint32_t size);
    // With the "data" element of the open array on top (fast answer): reads
    // count elements of elementSize bytes in stored order into out.
    void ReadStoredElements(void* out, uint32_t elementSize, uint32_t count);
    // False, raising the out-of-bounds flag, when the open array's count is
    // negative or its elements cannot lie in the bytes left of the range.
    bool OpenArrayCountFits(int32_t count);

    // A basic value by the tolerant rule: absent keeps the value, another
    // stored type converts when a conversion is registered, else the bytes at
    // the field's position (swapped when asked).
    template <class T>
    void TransferBasicValue(T& value, const char* name, const char* typeName);

    // The "Array" member of an open container field whose elements are basic
    // values of elementTypeName. A stored count that is negative or needs
    // more bytes than the range has left raises the out-of-bounds flag and
    // leaves the container empty. Container: size(), resize(n), operator[].
    template <class Container>
    void TransferBasicArray(Container& container, const char* elementTypeName);
    // A string field: a "string" node holding the characters as an array.
    void TransferString(core::string& text, const char* name);

    // The stored byte count of a typeless block, 0 when absent or when it
    // cannot fit in the bytes left; the reader then stands at its first byte.
    void TransferTypelessDataSize(uint32_t& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(uint32_t size, void* dst);
    // With a destination, the streamed range is read into it (StreamingInfoData.h).
    void TransferStreamingInfo(StreamingInfo& info, const char* name, dynamic_array<uint8_t>* destination = nullptr);

    // Advances position over one stored field. Stops as soon as the reader is
    // out of bounds; a count that cannot fit in the bytes left raises the flag.
    static void SkipStoredField(TypeTreeIterator node, CachedReader& reader, int64_t& position, bool swap);

    // After the object's transfer: the position where its stored bytes end
    // as the stored tree lays them out, over the fields the class read and
    // the ones it passed by, so that data longer or shorter than its tree
    // shows whatever the class asked. -1 once the reader is out of bounds.
    int64_t GetStoredObjectEnd();

    // Second rename registry consulted before the global one (null by default).
    void SetLocalConversions(const TransferNameConversions* conversions);

    // The registry of value conversions by (stored type, running type).
    // Registering a pair again replaces its function.
    static void RegisterConversion(const char* storedType, const char* runningType, ConversionFunction function);
    static ConversionFunction FindConversion(const char* storedType, const char* runningType);
    static void ClearConversions();
    static uint64_t GetConversionCount();

private:
    struct OpenFieldRecord
    {
        OpenFieldRecord() = default;
        OpenFieldRecord(const TypeTreeIterator& node, const char* typeName, int64_t at, const TypeTreeIterator& firstChild, uint64_t fieldStamp)
            : storedNode(node), runningTypeName(typeName), position(at), resumePosition(at), resumeNode(firstChild), stamp(fieldStamp),
              runningVersion(1)
        {
        }

        TypeTreeIterator storedNode;
        const char* runningTypeName = nullptr;
        int64_t position = 0;
        int64_t resumePosition = 0;
        TypeTreeIterator resumeNode;
        // Identifies this opening of the field: child positions found while
        // searching it are kept under it, so that a second search among the
        // same children never walks stored data again.
        uint64_t stamp = 0;
        int32_t runningVersion = 1;
    };
    // What the stored tree says about one of its nodes; built once per tree
    // and kept while the following reads use a tree of the same content.
    struct StoredNodeInfo
    {
        // Into the common string table or the reader's copy of the strings.
        const char* name;
        const char* type;
        // Most stored names a search passes differ from the asked one in
        // length, which tells so without a compare.
        uint32_t nameLength;
        // Index of the next sibling, kNoSiblingIndex for none.
        uint32_t next;
        // The byte size when the node is passed over by its size alone (fixed
        // size, no alignment after it), else -1.
        int32_t skipSize;
        // Its offset from its parent's first byte when every sibling before
        // it is passed over by its size, else -1.
        int32_t fixedOffset;
        // Whether it and every later sibling are passed over by their size:
        // a walk over them reads no stored bytes and cannot go out of bounds.
        bool fixedToEnd;
    };
    // How a recorded BeginTransfer found its field: on from where the
    // parent's last search stood, from the first child after that failed
    // (old names accepted), or not at all.
    enum class PlanSearch : uint8_t
    {
        kFoundOnward,
        kFoundFromStart,
        kNotFound,
    };
    // One BeginTransfer of a recorded read. It is replayed when the call is
    // the same: same stored parent, the parent's search standing at the same
    // child, the same asked name and type name (and, where old names were
    // looked up, the same running type of the parent), compared by text since
    // the caller's strings can be freed and their addresses reused; by
    // address first where the recorded text is a literal of the executable.
    struct PlanStep
    {
        // The caller's texts when they lie in the executable's constant image,
        // else null: an equal address there is the same text.
        const char* constantName;
        const char* constantType;
        const char* constantOwnerType;
        uint32_t parentIndex;
        uint32_t resumeIndex;
        uint32_t childIndex;
        // Into m_PlanText.
        uint32_t nameAt;
        uint32_t typeAt;
        // kNoPlanText when the search needed no old names.
        uint32_t ownerTypeAt;
        // m_PlanText's size before the step's texts: dropping the step drops them.
        uint32_t textStart;
        int32_t answer;
        PlanSearch search;
        bool ignoreTypeName;
        // Found on from the parent's last search, not an array element, same
        // type: replayed inline for a basic value asked with the recorded
        // literals where its position needs no walk.
        bool direct;
        ConversionFunction conversion;
    };
    // Where one object read has found a stored node.
    struct StoredNodePosition
    {
        int64_t position;
        uint64_t stamp;
    };
    struct OpenArrayRecord
    {
        int32_t nextIndex;
        int64_t knownPosition;
        int32_t knownIndex;
        // Index in m_OpenFields of the array's own field, so that a malformed
        // tree never steers the element cache of an enclosing array.
        uint64_t fieldIndex;
    };

    void PushField(const TypeTreeIterator& node, const char* typeName, int64_t position)
    {
        // Built in place: a value-initialised record costs a block clear, and
        // a record built aside and copied in stalls on reloading the stores
        // that just made it.
        m_TopField = &m_OpenFields.emplace_back(node, typeName, position, FirstChildOf(node), m_NextStamp++);
    }
    // A field name asked for, measured once for all the stored names it meets.
    struct AskedName
    {
        const char* text;
        uint32_t length;
    };
    // An asked name of this length matches no stored field: the search walks
    // over every child left and stops after the last.
    static constexpr uint32_t kMatchNoName = UINT32_MAX;
    // The resume index of a parent whose search stands at no child.
    static constexpr uint32_t kNoResumeIndex = UINT32_MAX;
    // Searches the children of the top field for name, or one of the old
    // names in the two sets, from the given child and position.
    bool FindChild(const AskedName& name, const TransferNameConversions::NameSet* localOld, const TransferNameConversions::NameSet* globalOld,
                   uint64_t stamp, TypeTreeIterator& child, int64_t& position);
    // The indexed walk of FindChild: from child on over its siblings until
    // matches(index, info) holds (true) or the last one is passed (false,
    // child null) or the reader went out of bounds (false).
    template <class Match>
    bool WalkStoredSiblings(const Match& matches, uint64_t stamp, TypeTreeIterator& child, int64_t& position);
    // The answer of BeginTransfer for the stored child found.
    int32_t AnswerFor(const TypeTreeIterator& child, const char* typeName, bool ignoreTypeName) const;
    // The end of BeginTransfer once the child is found: the parent resumes
    // there, an array element is placed, the field is pushed.
    void OpenChild(OpenFieldRecord& parent, const TypeTreeIterator& child, int64_t position, const char* typeName);
    // The read plan. StartPlan runs at the root field: a plan recorded while
    // the registries answered otherwise is dropped. Registrations happen
    // before reads (the rename sets handed out stay valid until cleared), so
    // the registries are compared once per read.
    void StartPlan();
    bool PlanKeyHolds() const;
    // The replay of a direct step for a basic value (false: take the full
    // path): the same effects as opening, reading and closing the field.
    template <class T>
    bool ReplayDirectValue(T& value, const char* name, const char* typeName);
    // The replay of an array of basic values read in one piece: the three
    // recorded openings ("Array", its "size", the first "data") done without
    // pushing a record, with the same effects on the reader. Begin reads the
    // stored count (false: take the full path; count -1: it does not fit and
    // the out-of-bounds flag is raised); Finish reads the elements.
    struct ReplayedArray
    {
        int64_t countPosition;
        int64_t stride;
        uint32_t arrayIndex;
    };
    bool BeginReplayedBasicArray(const char* elementTypeName, int32_t& count, ReplayedArray& array);
    void FinishReplayedBasicArray(const ReplayedArray& array, void* out, uint32_t elementSize, int32_t count);
    // False, raising the out-of-bounds flag, when count elements stored
    // from dataPosition cannot lie in the bytes left of the range.
    bool CountFitsAt(int32_t count, int64_t dataPosition, int64_t storedElementSize);
    // Whether a recorded step asked the same texts.
    bool StepAsked(const PlanStep& step, const char* name, const char* typeName) const;
    // count elements of elementSize bytes stored stride bytes apart from first.
    void ReadElementsAt(void* out, uint32_t elementSize, uint32_t count, int64_t first, int64_t stride);
    bool StepMatches(const PlanStep& step, const OpenFieldRecord& parent, const char* name, const char* typeName, bool ignoreTypeName) const;
    // Finds the recorded child again by walking only the stored positions,
    // exactly as the full search walks them; the recorded answer.
    int32_t ReplayStep(const PlanStep& step, OpenFieldRecord& parent, const char* typeName, ConversionFunction* outConversion);
    void RecordStep(const OpenFieldRecord& parent, uint32_t resumeIndex, const char* name, const char* typeName, bool ignoreTypeName,
                    PlanSearch search, uint32_t childIndex, int32_t answer, ConversionFunction conversion);
    void DropPlanFrom(uint64_t step);
    uint32_t KeepPlanText(const char* text);
    const char* PlanText(uint32_t at) const { return m_PlanText.data() + at; }
    // Makes m_NodeInfo describe the tree of the root being read.
    void PrepareStoredTree(const TypeTree* tree);
    bool IsIndexed(const TypeTreeIterator& node) const
    {
        return node.GetTree() == m_StoredTree && node.GetNodeIndex() < m_StoredNodeCount && !node.IsNull();
    }
    // Children and Next of the stored tree, walked over its node array.
    TypeTreeIterator FirstChildOf(const TypeTreeIterator& node) const
    {
        if (!IsIndexed(node))
            return node.Children();
        const uint64_t next = node.GetNodeIndex() + 1;
        if (next >= m_StoredNodeCount || m_StoredNodes[next].m_Depth != m_StoredNodes[next - 1].m_Depth + 1)
            return TypeTreeIterator();
        return NodeAt(next);
    }
    TypeTreeIterator NextOf(const TypeTreeIterator& node) const;
    TypeTreeIterator NodeAt(uint64_t index) const { return TypeTreeIterator(m_StoredTree, m_StoredData, index); }
    // The stored field and type names of a node.
    const char* StoredName(const TypeTreeIterator& node) const;
    const char* StoredType(const TypeTreeIterator& node) const;
    void RaiseOutOfBounds();
    void ReadSwapped(void* out, uint32_t size, int64_t position);

    uint32_t m_Options;
    ManagedReferencesRegistry* m_ManagedReferencesRegistry = nullptr;
    MemLabelId m_ObjectLabel;
    CachedReader m_Stream;
    int64_t m_ObjectPosition;
    int64_t m_ObjectSize;
    TypeTreeIterator m_OldBaseType;
    OpenFieldRecord* m_TopField;
    OpenArrayRecord* m_TopArray;
    dynamic_array<OpenFieldRecord> m_OpenFields;
    dynamic_array<OpenArrayRecord> m_OpenArrays;
    bool m_FieldClosed;
    const TransferNameConversions* m_LocalConversions;
    // The root's record as it was closed, for GetStoredObjectEnd.
    OpenFieldRecord m_ClosedRoot;
    bool m_RootClosed;
    // Never reset: a stamp of an earlier read never matches a current one,
    // so the positions need no clearing between reads.
    uint64_t m_NextStamp;
    // The tree being read when the root iterator walks the tree's own body.
    const TypeTree* m_StoredTree;
    // Whether m_NodeInfo already described the tree before this read.
    bool m_StoredTreeKnown;
    const TypeTreeData* m_StoredData;
    const TypeTreeNode* m_StoredNodes;
    uint64_t m_StoredNodeCount;
    // The nodes and strings m_NodeInfo was built from: a tree of the same
    // content (compared byte for byte) reuses it. Trees are compared, not
    // their addresses, since a body can be changed through any tree sharing
    // it and a freed tree's address can come back with other content.
    dynamic_array<TypeTreeNode> m_InfoNodes;
    dynamic_array<char> m_InfoStrings;
    dynamic_array<StoredNodeInfo> m_NodeInfo;
    dynamic_array<StoredNodePosition> m_NodePositions;
    // The plan of the tree m_NodeInfo describes, dropped with it. Bounded:
    // a read with more steps than kMaxPlanSteps replays the first ones only.
    dynamic_array<PlanStep> m_PlanSteps;
    dynamic_array<char> m_PlanText;
    // The next step of the current read; kPlanOff when this read neither
    // replays nor records.
    uint64_t m_PlanCursor;
    // What the registries were when the plan was recorded.
    uint64_t m_PlanNameChanges;
    uint64_t m_PlanConversionChanges;
    const TransferNameConversions* m_PlanLocalConversions;
};

template <class T>
void SafeBinaryRead::TransferBasicValue(T& value, const char* name, const char* typeName)
{
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "basic values only");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic values only");
    if (ReplayDirectValue(value, name, typeName))
        return;
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer(name, typeName, &conversion, false);
    if (answer == kNotFound)
        return;
    if (answer == kNeedConversion)
    {
        if (conversion)
            conversion(&value, *this);
    }
    else
    {
        TransferBasicData(value);
    }
    EndTransfer();
}

template <class T>
bool SafeBinaryRead::ReplayDirectValue(T& value, const char* name, const char* typeName)
{
    // kPlanOff lies past any plan.
    if (m_PlanCursor >= m_PlanSteps.size() || !m_TopField)
        return false;
    const PlanStep& step = m_PlanSteps[m_PlanCursor];
    OpenFieldRecord& parent = *m_TopField;
    const uint32_t resumeIndex = parent.resumeNode.IsNull() ? kNoResumeIndex : static_cast<uint32_t>(parent.resumeNode.GetNodeIndex());
    // The recorded names are literals of the executable: equal addresses are
    // equal texts, and any other address takes the full path and its text test.
    if (!step.direct || step.constantName != name || step.constantType != typeName || step.parentIndex != parent.storedNode.GetNodeIndex() ||
        step.resumeIndex != resumeIndex || (m_Options & kSwapEndianness) != 0 || m_Stream.IsOutOfBounds())
        return false;
    const StoredNodeInfo& target = m_NodeInfo[step.childIndex];
    int64_t position = parent.position + target.fixedOffset;
    if (target.fixedOffset < 0)
    {
        // After a variable sibling: the field itself asked again, or the one
        // right after the last found, reached as the walk reaches it (a seek
        // where its position is known under the parent's stamp, else the
        // size of the one before), leaving the positions the walk leaves.
        const uint64_t stamp = parent.stamp;
        if (step.childIndex == resumeIndex)
        {
            position = parent.resumePosition;
        }
        else if (m_NodeInfo[resumeIndex].next == step.childIndex && m_NodePositions[step.childIndex].stamp == stamp)
        {
            position = m_NodePositions[step.childIndex].position;
        }
        else if (m_NodeInfo[resumeIndex].next == step.childIndex && m_NodeInfo[resumeIndex].skipSize >= 0)
        {
            position = parent.resumePosition + m_NodeInfo[resumeIndex].skipSize;
        }
        else
        {
            return false;
        }
        m_NodePositions[resumeIndex] = StoredNodePosition{parent.resumePosition, stamp};
        m_NodePositions[step.childIndex] = StoredNodePosition{position, stamp};
    }
    ++m_PlanCursor;
    parent.resumeNode = NodeAt(step.childIndex);
    parent.resumePosition = position;
    if constexpr (std::is_same_v<T, bool>)
    {
        uint8_t byte = 0;
        m_Stream.Read(byte, position);
        value = byte != 0;
    }
    else
    {
        m_Stream.Read(value, position);
    }
    m_FieldClosed = true;
    return true;
}

template <class T>
void SafeBinaryRead::TransferBasicData(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        uint8_t byte = 0;
        ReadStoredValue(&byte, 1);
        data = byte != 0;
    }
    else
    {
        ReadStoredValue(&data, sizeof(T));
    }
}

template <class T>
void SafeBinaryRead::TransferWithTypeString(T& data, const char* name, const char* typeName, uint32_t)
{
    if constexpr (SerializeTraits<T>::kIsBasic && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8))
    {
        if (ReplayDirectValue(data, name, typeName))
            return;
    }
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer(name, typeName, &conversion, false);
    if (answer == kNotFound)
        return;
    if (answer == kNeedConversion)
    {
        if (conversion)
            conversion(&data, *this);
    }
    else
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    EndTransfer();
}

template <class T>
void SafeBinaryRead::TransferRoot(T& object, const char* className)
{
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer("Base", className, &conversion, true);
    if (answer == kNotFound)
        return;
    if (answer == kNeedConversion)
    {
        if (conversion)
            conversion(&object, *this);
    }
    else
    {
        object.Transfer(*this);
    }
    EndTransfer();
}

template <class Container>
void SafeBinaryRead::TransferSTLStyleArray(Container& data, uint32_t)
{
    using Element = typename SerializeTraits<Container>::value_type;
    if constexpr (kIsMemcpyArrayElement<Element>)
    {
        TransferBasicArray(data, BasicTypeString<Element>());
    }
    else
    {
        int32_t size = static_cast<int32_t>(data.size());
        if (BeginArrayTransfer("Array", "Array", size) == kNotFound)
            return;
        if (!OpenArrayCountFits(size))
        {
            ResizeSerializedContainer(data, 0);
            EndArrayTransfer();
            return;
        }
        ResizeSerializedContainer(data, static_cast<uint64_t>(size));
        for (Element& element : data)
        {
            Transfer(element, "data");
            if (IsOutOfBounds())
                break;
        }
        EndArrayTransfer();
        if (IsOutOfBounds())
            ResizeSerializedContainer(data, 0);
    }
}

template <class Container>
void SafeBinaryRead::TransferBasicArray(Container& container, const char* elementTypeName)
{
    using Element = std::remove_reference_t<decltype(container[0])>;
    static_assert(std::is_arithmetic_v<Element> || std::is_enum_v<Element>, "basic elements only");
    int32_t size = static_cast<int32_t>(container.size());
    ReplayedArray replayed;
    if (BeginReplayedBasicArray(elementTypeName, size, replayed))
    {
        ResizeSerializedContainer(container, size > 0 ? static_cast<uint64_t>(size) : 0);
        if (size >= 0)
            FinishReplayedBasicArray(replayed, size > 0 ? &container[0] : nullptr, sizeof(Element), size);
        return;
    }
    if (BeginArrayTransfer("Array", "Array", size) == kNotFound)
        return;
    // The stored count is checked before anything is allocated for it.
    if (!OpenArrayCountFits(size))
    {
        ResizeSerializedContainer(container, 0);
        EndArrayTransfer();
        return;
    }
    ResizeSerializedContainer(container, static_cast<uint64_t>(size));
    if (size > 0)
    {
        const int32_t answer = BeginTransfer("data", elementTypeName, nullptr, false);
        m_TopArray->nextIndex = 0;
        if (answer == kFastPathMatchesType)
        {
            ReadStoredElements(&container[0], sizeof(Element), static_cast<uint32_t>(size));
            EndTransfer();
        }
        else
        {
            if (answer != kNotFound)
                EndTransfer();
            // An element that is absent or has no conversion reads as zero.
            for (int32_t i = 0; i < size && !m_Stream.IsOutOfBounds(); ++i)
            {
                container[static_cast<uint64_t>(i)] = Element{};
                TransferBasicValue(container[static_cast<uint64_t>(i)], "data", elementTypeName);
            }
        }
    }
    EndArrayTransfer();
}
