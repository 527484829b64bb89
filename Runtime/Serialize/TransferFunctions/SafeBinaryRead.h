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

// Fields whose SerializeTraits Transfer is TransferSTLStyleArray over basic
// elements followed by Align (nothing to the tolerant reader): the reader may
// replay such a field, its array and its close as one step.
template <class T>
inline constexpr bool kIsBasicArrayField = false;
template <class E, size_t A>
inline constexpr bool kIsBasicArrayField<dynamic_array<E, A>> = kIsMemcpyArrayElement<E>;
template <>
inline constexpr bool kIsBasicArrayField<core::string> = true;

class SafeBinaryRead
{
    // Fields read as one stored value.
    template <class T>
    static constexpr bool kIsBasicValue = SerializeTraits<T>::kIsBasic && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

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
    [[gnu::always_inline]] int32_t BeginTransfer(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName)
    {
        int32_t answer;
        if (!ignoreTypeName && ReplayProgramOpen(name, typeName, answer))
        {
            if (outConversion)
                *outConversion = nullptr;
            return answer;
        }
        return BeginTransferReplaying(name, typeName, outConversion, ignoreTypeName);
    }
    void EndTransfer()
    {
        m_FieldClosed = true;
        // Closing the root keeps its record for GetStoredObjectEnd.
        if (m_OpenFields.size() < 2)
        {
            EndRootTransfer();
            return;
        }
        // A field closed in the stored order ends where its alignment says.
        if (m_SeqRunCursor == m_PlanCursor && (NodeOf(m_TopField->storedNode).m_MetaFlag & kAlignAfterFieldFlag) != 0)
            m_SeqPosition = (m_SeqPosition + 3) & ~static_cast<int64_t>(3);
        m_OpenFields.pop_back();
        m_TopField = &m_OpenFields.back();
    }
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
    [[gnu::always_inline]] void Transfer(T& data, const char* name, uint32_t metaFlags = 0)
    {
        if constexpr (kIsBasicValue<T>)
            TransferBasicValue(data, name, SerializeTraits<T>::GetTypeString());
        else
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
    [[gnu::always_inline]] void TransferBasicValue(T& value, const char* name, const char* typeName);

    // The "Array" member of an open container field whose elements are basic
    // values of elementTypeName. A stored count that is negative or needs
    // more bytes than the range has left raises the out-of-bounds flag and
    // leaves the container empty. Container: size(), resize(n), operator[].
    template <class Container>
    void TransferBasicArray(Container& container, const char* elementTypeName);
    // TransferBasicArray past the sequential replay, out of line.
    template <class Container>
    [[gnu::noinline]] void TransferBasicArrayReplaying(Container& container, const char* elementTypeName);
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
    const TransferNameConversions* GetLocalConversions() const { return m_LocalConversions; }

    // The registry of value conversions by (stored type, running type).
    // Registering a pair again replaces its function.
    static void RegisterConversion(const char* storedType, const char* runningType, ConversionFunction function);
    static ConversionFunction FindConversion(const char* storedType, const char* runningType);
    static void ClearConversions();
    static uint64_t GetConversionCount();

private:
    // The nodes of a read by their index in the body the root iterator walks.
    static constexpr uint32_t kNoNode = UINT32_MAX;
    struct OpenFieldRecord
    {
        uint32_t storedNode = kNoNode;
        // The child the field's search stands at, kNoNode for none.
        uint32_t resumeNode = kNoNode;
        int64_t position = 0;
        int64_t resumePosition = 0;
        const char* runningTypeName = nullptr;
        // Identifies this opening of the field: child positions found while
        // searching it are kept under it, so that a second search among the
        // same children never walks stored data again.
        uint64_t stamp = 0;
        int32_t runningVersion = 1;
        // The first child of a walk over the children that reached the last
        // one: the positions from there on are known under the stamp, so a
        // search over them reads no stored data. kNoNode before any.
        uint32_t walkedFrom = kNoNode;
    };
    // What the stored tree says about one of its nodes; built once per tree
    // and kept while the following reads use a tree of the same content.
    struct StoredNodeInfo
    {
        // Into the common string table or the tree's own buffer.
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
        // An array whose elements are passed over by their size: that size,
        // else -1.
        int32_t elementSize;
        // A field whose only child is such an array (a string, a vector):
        // the array, else kNoSiblingIndex.
        uint32_t onlyArray;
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
        // What the inline replays read, first: the caller's texts when they
        // lie in the executable's constant image, else null (an equal address
        // there is the same text), and where the step stands.
        const char* constantName;
        const char* constantType;
        uint32_t parentIndex;
        uint32_t resumeIndex;
        uint32_t childIndex;
        // The child's fixedOffset.
        int32_t childOffset;
        int32_t answer;
        PlanSearch search;
        bool ignoreTypeName;
        // Found on from the parent's last search, not an array element, same
        // type: replayed inline for a basic value asked with the recorded
        // literals where its position needs no walk.
        bool direct;
        // The same for any field but with any answer other than a conversion,
        // or found from the first child under a literal running type of
        // the parent: opened inline.
        bool inlineOpen;
        // Whether this step and the next two are an array of basic values
        // read in one piece: kArrayUnknown until first asked.
        uint8_t basicArray;
        // The child's stored size and alignment.
        bool childAligns;
        int32_t childSize;
        const char* constantOwnerType;
        // Into m_PlanText.
        uint32_t nameAt;
        uint32_t typeAt;
        // kNoPlanText when the search needed no old names.
        uint32_t ownerTypeAt;
        // m_PlanText's size before the step's texts: dropping the step drops them.
        uint32_t textStart;
        ConversionFunction conversion;
    };
    static constexpr uint8_t kArrayUnknown = 0;
    static constexpr uint8_t kArrayInOnePiece = 1;
    static constexpr uint8_t kArrayByElements = 2;
    // The replay program: one entry per plan step, for the steps the inline
    // replays can take from the literals asked and where the parent's
    // field stands. A prefix that asks for every stored field in stored
    // order is replayed in order: each field begins where the one before
    // ended, so it needs no offsets, walks or position caches, only the
    // running position. The other entries find their field at its offset or
    // as the inline replay does. Steps replay in recorded order, so where
    // the parent's search stands follows from the literals and the parent.
    struct ReplayOp
    {
        const char* name;
        const char* type;
        uint32_t parentIndex;
        uint32_t childIndex;
        // A leaf's stored size; an array's element stride.
        int32_t childSize;
        // The child's fixedOffset.
        int32_t offset;
        uint8_t kind;
        uint8_t where;
        bool childAligns;
        int8_t answer;
    };
    // An array's entry is followed by the entries of its count and its
    // elements, which the program passes over: the latter holds the element
    // type as asked, the literal in name and its kept text at childSize.
    static const char* ElementType(const ReplayOp& array) { return (&array)[2].name; }
    static uint32_t ElementTypeAt(const ReplayOp& array) { return static_cast<uint32_t>((&array)[2].childSize); }
    // Steps the program leaves to the other replays, and the two steps after an array's.
    static constexpr uint8_t kProgramNone = 0;
    // A field without children, read as one value.
    static constexpr uint8_t kProgramLeaf = 1;
    // A field opened for its children.
    static constexpr uint8_t kProgramCompound = 2;
    // The "Array" of an array of basic values read in one piece.
    static constexpr uint8_t kProgramArray = 3;
    // Where an entry's field begins: at the running position while the
    // stored-order prefix replays unbroken, else at its offset; at the offset
    // found on from the parent's search; or where the inline replay finds it.
    static constexpr uint8_t kInStoredOrder = 0;
    static constexpr uint8_t kAtOffset = 1;
    static constexpr uint8_t kLookedUp = 2;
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

    [[gnu::always_inline]] void PushField(uint32_t node, const char* typeName, int64_t position)
    {
        PushField(node, FirstChildOf(node), typeName, position);
    }
    [[gnu::always_inline]] void PushField(uint32_t node, uint32_t firstChild, const char* typeName, int64_t position)
    {
        // Built in place: a value-initialised record costs a block clear, and
        // a record built aside and copied in stalls on reloading the stores
        // that just made it. Growing stays out of line.
        const uint64_t depth = m_OpenFields.size();
        if (depth == m_OpenFields.capacity())
            GrowOpenFields();
        m_OpenFields.resize_uninitialized(depth + 1);
        OpenFieldRecord& record = m_OpenFields[depth];
        record.storedNode = node;
        record.resumeNode = firstChild;
        record.position = position;
        record.resumePosition = position;
        record.runningTypeName = typeName;
        record.stamp = m_NextStamp++;
        record.runningVersion = 1;
        record.walkedFrom = kNoNode;
        m_TopField = &record;
    }
    void GrowOpenFields();
    // A field name asked for, measured once for all the stored names it meets.
    struct AskedName
    {
        const char* text;
        uint32_t length;
    };
    // An asked name of this length matches no stored field: the search walks
    // over every child left and stops after the last.
    static constexpr uint32_t kMatchNoName = UINT32_MAX;
    // Searches the children of the top field for name, or one of the old
    // names in the two sets, from the given child and position.
    bool FindChild(const AskedName& name, const TransferNameConversions::NameSet* localOld, const TransferNameConversions::NameSet* globalOld,
                   uint64_t stamp, uint32_t& child, int64_t& position);
    // The indexed walk of FindChild: from child on over its siblings until
    // matches(index, info) holds (true) or the last one is passed (false,
    // child null) or the reader went out of bounds (false).
    template <class Match>
    bool WalkStoredSiblings(const Match& matches, uint64_t stamp, uint32_t& child, int64_t& position);
    // The answer of BeginTransfer for the stored child found.
    int32_t AnswerFor(uint32_t child, const char* typeName, bool ignoreTypeName) const;
    // The end of BeginTransfer once the child is found: the parent resumes
    // there, an array element is placed, the field is pushed.
    void OpenChild(OpenFieldRecord& parent, uint32_t child, int64_t position, const char* typeName);
    // The read plan. StartPlan runs at the root field: a plan recorded while
    // the registries answered otherwise is dropped. Registrations happen
    // before reads (the rename sets handed out stay valid until cleared), so
    // the registries are compared once per read.
    void StartPlan();
    bool PlanKeyHolds() const;
    // BeginTransfer past the sequential replay: the inline replay of the
    // step, else the full lookup, recording or replaying the plan.
    int32_t BeginTransferReplaying(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName);
    int32_t BeginTransferSearching(const char* name, const char* typeName, ConversionFunction* outConversion, bool ignoreTypeName);
    // Opens the stored root, with no field open: kNotFound without one.
    int32_t BeginRootTransfer(const char* name, const char* typeName);
    void EndRootTransfer();
    // The next recorded step when it was asked with these literals and
    // stands where the top field's search stands now, else null.
    [[gnu::always_inline]] const PlanStep* InlineStep(const char* name, const char* typeName) const
    {
        // kPlanOff lies past any plan, and a read with a plan has its root open.
        if (m_PlanCursor >= m_PlanSteps.size())
            return nullptr;
        const PlanStep& step = m_PlanSteps[m_PlanCursor];
        const OpenFieldRecord& parent = *m_TopField;
        // The recorded names are literals of the executable: equal addresses are
        // equal texts, and any other address takes the full path and its text test.
        if (step.constantName != name || step.constantType != typeName || step.parentIndex != parent.storedNode ||
            step.resumeIndex != parent.resumeNode || m_Stream.IsOutOfBounds() || m_PlanCursor == m_InlineMissCursor)
            return nullptr;
        return &step;
    }
    // Where the replay finds the child of an inline step without walking
    // stored data: at its fixed offset, or right after the child the search
    // stands at (a seek where its position is known under the parent's
    // stamp, else the size of the one before), leaving the positions the
    // walk leaves. False: take the full path.
    [[gnu::always_inline]] bool InlinePosition(const PlanStep& step, OpenFieldRecord& parent, int64_t& position)
    {
        if (step.search != PlanSearch::kFoundOnward)
            return InlinePositionFromStart(step, parent, position);
        position = parent.position + step.childOffset;
        return step.childOffset >= 0 || InlinePositionAfterVariable(step, parent, position);
    }
    bool InlinePositionAfterVariable(const PlanStep& step, OpenFieldRecord& parent, int64_t& position);
    // A step found from the first child after the search on to the last
    // failed: inline where both walks would read no stored data, their
    // positions known or passed over by size. The step was recorded under
    // the parent's running type, which must be the same literal.
    bool InlinePositionFromStart(const PlanStep& step, OpenFieldRecord& parent, int64_t& position);
    static void NoteWalkedToEnd(OpenFieldRecord& parent, uint32_t from)
    {
        if (from != kNoNode && (parent.walkedFrom == kNoNode || from < parent.walkedFrom))
            parent.walkedFrom = from;
    }
    // The replay of an inline step for any field: the same effects as
    // BeginTransfer's search and opening. False: take the full path.
    [[gnu::always_inline]] bool ReplayOpen(const char* name, const char* typeName, bool ignoreTypeName, int32_t& answer)
    {
        const PlanStep* step = InlineStep(name, typeName);
        int64_t position = 0;
        if (!step || !step->inlineOpen || step->ignoreTypeName != ignoreTypeName || !InlinePosition(*step, *m_TopField, position))
            return false;
        ++m_PlanCursor;
        m_FieldClosed = false;
        OpenFieldRecord& parent = *m_TopField;
        parent.resumeNode = step->childIndex;
        parent.resumePosition = position;
        answer = step->answer;
        PushField(step->childIndex, typeName, position);
        return true;
    }
    // The program's entry for the next step when it was asked with these
    // literals under the open field, else null.
    [[gnu::always_inline]] const ReplayOp* ProgramStep(const char* name, const char* typeName, uint8_t kind) const
    {
        // A read with a program runs has its root open.
        const uint64_t at = m_PlanCursor;
        if (at >= m_ProgramSize)
            return nullptr;
        const ReplayOp& op = m_SeqProgram[at];
        if (op.name == name && op.type == typeName && op.kind == kind && op.parentIndex == m_TopField->storedNode)
            return &op;
        return nullptr;
    }
    // Where the entry's field begins; whether it is in the unbroken stored
    // order, which holds while nothing but the prefix has moved the plan.
    [[gnu::always_inline]] bool ProgramPosition(const ReplayOp& op, int64_t& position, bool& inOrder)
    {
        inOrder = op.where == kInStoredOrder && m_SeqRunCursor == m_PlanCursor;
        if (inOrder)
        {
            position = m_SeqPosition;
            return true;
        }
        position = m_TopField->position + op.offset;
        return (op.where != kLookedUp && op.offset >= 0) || LookedUpPosition(op, position);
    }
    bool LookedUpPosition(const ReplayOp& op, int64_t& position);
    // The entry's field is the parent's child at position.
    [[gnu::always_inline]] void AdvanceProgram(const ReplayOp& op, int64_t position, uint64_t steps, bool inOrder)
    {
        m_TopField->resumeNode = op.childIndex;
        m_TopField->resumePosition = position;
        m_PlanCursor += steps;
        if (inOrder)
            m_SeqRunCursor = m_PlanCursor;
    }
    [[gnu::always_inline]] bool ReplayProgramOpen(const char* name, const char* typeName, int32_t& answer)
    {
        const ReplayOp* op = ProgramStep(name, typeName, kProgramCompound);
        int64_t position = 0;
        bool inOrder = false;
        if (!op || m_Stream.IsOutOfBounds() || !ProgramPosition(*op, position, inOrder))
            return false;
        AdvanceProgram(*op, position, 1, inOrder);
        m_FieldClosed = false;
        answer = op->answer;
        // A field the program opens has children.
        PushField(op->childIndex, op->childIndex + 1, typeName, position);
        return true;
    }
    template <class T>
    [[gnu::always_inline]] bool ReplayProgramValue(T& value, const char* name, const char* typeName);
    // The program's replay of a field of kIsBasicArrayField: the same
    // effects as opening it, reading its array in one piece and closing it,
    // without the field's record. False (nothing changed but what finding
    // the field's position leaves, as it would again): take the usual path.
    template <class Container>
    [[gnu::always_inline]] bool ReplayProgramArrayField(Container& container, const char* name, const char* typeName);
    // The same anywhere else than in the unbroken stored order, out of line.
    template <class Container>
    [[gnu::noinline]] bool ReplayProgramArrayFieldAnywhere(Container& container, const char* name, const char* typeName);
    // Whether the steps at field and array are those of a field of basic
    // Elements under parentNode; whether count elements of stride bytes from
    // first lie in the object (bytes: their size); where such a field closed
    // in the stored order ends, its array's bytes ending at end.
    template <class Element>
    bool IsArrayFieldStep(const ReplayOp& field, const ReplayOp& array, const char* name, const char* typeName, uint32_t parentNode) const;
    bool ArrayInObject(int64_t first, int32_t count, int32_t stride, int64_t& bytes) const;
    // The effects of the two steps, the field at position and its array's
    // count at arrayPosition (false, nothing changed: the count cannot be
    // read); inOrder: the field in the unbroken stored order, arrayInOrder:
    // its array too.
    template <class Container>
    [[gnu::always_inline]] bool ReplayArrayFieldSteps(Container& container, const ReplayOp& field, const ReplayOp& array, OpenFieldRecord& parent,
                                                      int64_t position, int64_t arrayPosition, bool inOrder, bool arrayInOrder);
    int64_t ArrayFieldEndInOrder(const ReplayOp& field, const ReplayOp& array, int64_t end) const;
    // TransferBasicValue past the program, out of line so that the
    // program's replay stays small enough to inline into the callers.
    template <class T>
    [[gnu::noinline]] void TransferBasicValueReplaying(T& value, const char* name, const char* typeName);
    // The program's replay of an array of basic values: reads and checks
    // the stored count (false: not this replay; count -1: it does not fit
    // and the out-of-bounds flag is raised); the caller reads the elements.
    [[gnu::always_inline]] bool BeginProgramBasicArray(const char* elementTypeName, uint32_t elementSize, int32_t& count, int64_t& first)
    {
        // The names TransferBasicArray asks were checked when the program was built.
        const ReplayOp& op = m_SeqProgram[m_PlanCursor];
        int64_t position = 0;
        bool inOrder = false;
        if (op.parentIndex != m_TopField->storedNode || op.childSize != static_cast<int32_t>(elementSize) ||
            (elementTypeName != ElementType(op) && !SameElementType(op, elementTypeName)) || !ProgramPosition(op, position, inOrder) ||
            !m_Stream.TryRead(count, position))
            return false;
        // The array and its count, then its elements (passed for an empty array too).
        AdvanceProgram(op, position, 2, false);
        m_FieldClosed = true;
        first = position + 4;
        int64_t bytes = 0;
        const int64_t objectEnd = m_ObjectPosition + m_ObjectSize;
        if (count < 0 || __builtin_mul_overflow(static_cast<int64_t>(count), static_cast<int64_t>(op.childSize), &bytes) || first > objectEnd ||
            bytes > objectEnd - first)
        {
            // As CountFitsAt: the flag is raised and the container left empty.
            RaiseOutOfBounds();
            count = -1;
            return true;
        }
        ++m_PlanCursor;
        if (inOrder)
        {
            int64_t end = first + bytes;
            if (op.childAligns)
                end = (end + 3) & ~static_cast<int64_t>(3);
            m_SeqPosition = end;
            m_SeqRunCursor = m_PlanCursor;
        }
        else
        {
            NoteArrayOwnerEnd(op.childIndex, first, count, op.childSize);
        }
        return true;
    }
    bool SameElementType(const ReplayOp& op, const char* elementTypeName) const;
    // Builds the replay program of the plan, once per change of the plan.
    void PrepareReplayProgram();
    // After an array that ends its parent: the parent's next sibling is
    // found where a walk over the parent would stop (see FinishReplayedBasicArray).
    void NoteArrayOwnerEnd(uint32_t arrayIndex, int64_t first, int32_t count, int64_t stride);
    // The same for an owner that is not on the stack, opened under grandparent.
    void NoteArrayOwnerEndUnder(uint32_t arrayIndex, uint32_t ownerIndex, const OpenFieldRecord& grandparent, int64_t first, int32_t count,
                                int64_t stride);
    // The replay of a direct step for a basic value (false: take the full
    // path): the same effects as opening, reading and closing the field.
    template <class T>
    [[gnu::always_inline]] bool ReplayDirectValue(T& value, const char* name, const char* typeName);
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
    // Whether the three steps from at open and read an array of basic values
    // that the replay reads in one piece.
    bool IsBasicArrayInOnePiece(uint64_t at) const;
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
    // Whether m_NodeInfo describes the read's nodes: the root iterator walks
    // the tree's own body.
    bool IsIndexed() const { return m_StoredTree != nullptr; }
    const TypeTreeNode& NodeOf(uint32_t index) const { return m_ReadNodes[index]; }
    TypeTreeIterator IteratorOf(uint32_t index) const { return index == kNoNode ? TypeTreeIterator() : m_OldBaseType.AtIndex(index); }
    static uint32_t IndexOf(const TypeTreeIterator& node) { return node.IsNull() ? kNoNode : static_cast<uint32_t>(node.GetNodeIndex()); }
    // Children and Next of the stored tree, walked over its node array.
    uint32_t FirstChildOf(uint32_t index) const
    {
        if (!IsIndexed())
            return IndexOf(IteratorOf(index).Children());
        const uint64_t next = static_cast<uint64_t>(index) + 1;
        if (next >= m_StoredNodeCount || m_StoredNodes[next].m_Depth != m_StoredNodes[index].m_Depth + 1)
            return kNoNode;
        return static_cast<uint32_t>(next);
    }
    uint32_t NextOf(uint32_t index) const { return IsIndexed() ? m_NodeInfo[index].next : IndexOf(IteratorOf(index).Next()); }
    // The stored field and type names of a node.
    const char* StoredName(uint32_t index) const { return IsIndexed() ? m_NodeInfo[index].name : IteratorOf(index).Name(); }
    const char* StoredType(uint32_t index) const { return IsIndexed() ? m_NodeInfo[index].type : IteratorOf(index).Type(); }
    void RaiseOutOfBounds();
    // The bounds check of SkipStoredField: bytes at position inside the
    // reader's range, else the out-of-bounds flag raised.
    bool Fits(int64_t position, int64_t bytes)
    {
        return (position >= 0 && m_Stream.IsInRange(static_cast<uint64_t>(position), static_cast<uint64_t>(bytes))) || FitsSlow(position, bytes);
    }
    bool FitsSlow(int64_t position, int64_t bytes);
    // SkipStoredField for a node of the indexed tree.
    void SkipIndexed(uint32_t index, int64_t& position, bool swap);
    // SkipIndexed for an array whose elements are passed over by their size.
    [[gnu::always_inline]] void SkipArrayOfFixedElements(uint32_t index, int64_t& position, bool swap);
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
    // The root's record as it was closed, for GetStoredObjectEnd (its
    // resumeNode, resumePosition and stamp only).
    OpenFieldRecord m_ClosedRoot;
    bool m_RootClosed;
    // Never reset: a stamp of an earlier read never matches a current one,
    // so the positions need no clearing between reads.
    uint64_t m_NextStamp;
    // The nodes of the body the root iterator walks.
    const TypeTreeNode* m_ReadNodes;
    // The tree being read when the root iterator walks the tree's own body.
    const TypeTree* m_StoredTree;
    // A literal of the executable that matched the stored name of the root
    // m_RootNameNode of the tree m_NodeInfo describes, or null.
    const char* m_RootNameAsked;
    uint32_t m_RootNameNode;
    // Whether m_NodeInfo already described the tree before this read.
    bool m_StoredTreeKnown;
    const TypeTreeNode* m_StoredNodes;
    uint64_t m_StoredNodeCount;
    // The stamps of the nodes and strings m_NodeInfo was built from: a body
    // whose arrays still hold them reuses it (0: none). Stamps, not
    // addresses, since a body can be changed through any tree sharing it and
    // a freed body's address can come back with other content.
    uint64_t m_InfoNodesStamp;
    uint64_t m_InfoStringsStamp;
    dynamic_array<StoredNodeInfo> m_NodeInfo;
    dynamic_array<StoredNodePosition> m_NodePositions;
    // The plan of the tree m_NodeInfo describes, dropped with it. Bounded:
    // a read with more steps than kMaxPlanSteps replays the first ones only.
    dynamic_array<PlanStep> m_PlanSteps;
    dynamic_array<char> m_PlanText;
    // The next step of the current read; kPlanOff when this read neither
    // replays nor records.
    uint64_t m_PlanCursor;
    // The sequential replay: its next step (null when it does not run), the
    // end of the plan's sequential prefix, and where the next field begins.
    dynamic_array<ReplayOp> m_SeqProgram;
    // The program's entries, 0 while it is not built for the plan as it is.
    uint64_t m_ProgramSize;
    // Where the next field of the stored-order prefix begins, valid while
    // m_SeqRunCursor is the plan's cursor.
    int64_t m_SeqPosition;
    uint64_t m_SeqRunCursor;
    // Bumped by every change of the plan's steps; the replay program was
    // built for m_SeqVersion.
    uint64_t m_PlanVersion;
    uint64_t m_SeqVersion;
    // The step whose inline position the program's replay just failed to
    // find: the other inline replays of the same step would fail alike, so
    // the call goes to the full lookup at once. kPlanOff for none.
    uint64_t m_InlineMissCursor;
    // What the registries were when the plan was recorded.
    uint64_t m_PlanNameChanges;
    uint64_t m_PlanConversionChanges;
    const TransferNameConversions* m_PlanLocalConversions;
};

// The template members.
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadValues.h"
