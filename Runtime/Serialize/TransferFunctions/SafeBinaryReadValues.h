/*
 * Reads fields by trying the cheapest route first and falling back to the general one. A value or
 * array field is matched against the program entry at m_PlanCursor, a single value then against a
 * plan step, and what remains goes through BeginTransfer and EndTransfer, where the field may be
 * absent, match or need a conversion. The routes share the plan cursor, the parent's resume point
 * and m_FieldClosed, so a replay has to leave these as the general route would expect them.
 * m_SeqRunCursor and m_SeqPosition describe an unbroken run in stored order, which holds while the
 * run cursor equals the plan cursor.
 */
#pragma once
// The tolerant reader's template members: basic values read directly, through
// the stored program's replay or through a conversion, and the arrays and
// containers element by element. SafeBinaryRead.h includes this at its end.
#include <cstdint>
#include <type_traits>
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

template <class T>
inline void SafeBinaryRead::TransferBasicValue(T& value, const char* name, const char* typeName)
{
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "basic values only");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "basic values only");
    if (ReplayProgramValue(value, name, typeName))
        return;
    TransferBasicValueReplaying(value, name, typeName);
}

// Second and third routes for a value the program could not replay.
template <class T>
void SafeBinaryRead::TransferBasicValueReplaying(T& value, const char* name, const char* typeName)
{
    if (ReplayDirectValue(value, name, typeName))
        return;
    ConversionFunction conversion = nullptr;
    const int32_t answer = BeginTransfer(name, typeName, &conversion, false);
    // An absent field was not opened, so it must not be closed, and the value keeps what it held.
    // The other answers do need the EndTransfer below, even when there is no conversion to run.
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
inline bool SafeBinaryRead::ReplayProgramValue(T& value, const char* name, const char* typeName)
{
    // Everything the replay needs is loaded before the value is stored and
    // the reader's state is written after: a value of one byte may alias
    // any of it.
    const uint64_t at = m_PlanCursor;
    if (at >= m_ProgramSize)
        return false;
    const ReplayOp& op = m_SeqProgram[at];
    OpenFieldRecord& parent = *m_TopField;
    // Names and types are compared by address, not by text. Equal text at another address merely
    // fails the match and takes the slower route. The parent check keeps an entry from being
    // applied inside a different open field.
    if (op.name != name || op.type != typeName || op.kind != kProgramLeaf || op.parentIndex != parent.storedNode)
        return false;
    int64_t position = 0;
    bool inOrder = false;
    if (!ProgramPosition(op, position, inOrder))
        return false;
    const uint32_t child = op.childIndex;
    // The end includes the padding after the field: a one-byte value at 21 ends at 22, or at 24 if
    // it aligns.
    int64_t end = position + op.childSize;
    if (op.childAligns)
        end = (end + 3) & ~static_cast<int64_t>(3);
    // Bytes outside the locked block, or a reader out of bounds, take the full path.
    if constexpr (std::is_same_v<T, bool>)
    {
        // Read as a byte and compared with zero, because a stored 2 copied straight into a bool
        // would not be a valid bool.
        uint8_t byte = 0;
        if (!m_Stream.TryRead(byte, position))
            return false;
        value = byte != 0;
    }
    else
    {
        // The local keeps the caller's value unchanged when the read fails and another route has
        // to be tried.
        T read;
        if (!m_Stream.TryRead(read, position))
            return false;
        value = read;
    }
    parent.resumeNode = child;
    parent.resumePosition = position;
    m_PlanCursor = at + 1;
    // A value read out of order leaves the run cursor behind the plan cursor, so later entries are
    // not taken to begin at m_SeqPosition.
    if (inOrder)
    {
        m_SeqRunCursor = at + 1;
        m_SeqPosition = end;
    }
    m_FieldClosed = true;
    return true;
}

// Checks that two neighbouring entries are the requested field and the array directly inside it,
// with elements of the same width. The element type is compared by address first, and
// SameElementType is asked only if that fails.
template <class Element>
inline bool SafeBinaryRead::IsArrayFieldStep(const ReplayOp& field, const ReplayOp& array, const char* name, const char* typeName,
                                             uint32_t parentNode) const
{
    const char* const elementTypeName = BasicTypeString<Element>();
    return field.name == name && field.type == typeName && field.kind == kProgramCompound && field.parentIndex == parentNode &&
           array.kind == kProgramArray && array.parentIndex == field.childIndex && array.childSize == static_cast<int32_t>(sizeof(Element)) &&
           (elementTypeName == ElementType(array) || SameElementType(array, elementTypeName));
}

inline bool SafeBinaryRead::ArrayInObject(int64_t first, int32_t count, int32_t stride, int64_t& bytes) const
{
    const int64_t objectEnd = m_ObjectPosition + m_ObjectSize;
    // Compares the byte count with the room left instead of adding it to first, which could
    // overflow. With an object ending at 150 and first at 120, seven 4-byte elements (28) fit and
    // eight (32) do not. bytes is set only when count is not negative.
    return count >= 0 && !__builtin_mul_overflow(static_cast<int64_t>(count), static_cast<int64_t>(stride), &bytes) && first <= objectEnd &&
           bytes <= objectEnd - first;
}

inline int64_t SafeBinaryRead::ArrayFieldEndInOrder(const ReplayOp& field, const ReplayOp& array, int64_t end) const
{
    // Closed in the stored order: it ends where its alignment says.
    if (array.childAligns)
        end = (end + 3) & ~static_cast<int64_t>(3);
    // The array's alignment is applied before that of the field around it. An end of 21 becomes 24
    // at the first step that aligns, and a second one leaves it there.
    if ((NodeOf(field.childIndex).m_MetaFlag & kAlignAfterFieldFlag) != 0)
        end = (end + 3) & ~static_cast<int64_t>(3);
    return end;
}

// Returns false only while nothing has changed, that is, when the count cannot be read. From then
// on the field counts as handled, even if its contents turn out not to fit.
template <class Container>
inline bool SafeBinaryRead::ReplayArrayFieldSteps(Container& container, const ReplayOp& field, const ReplayOp& array, OpenFieldRecord& parent,
                                                  int64_t position, int64_t arrayPosition, bool inOrder, bool arrayInOrder)
{
    int32_t count = 0;
    if (!m_Stream.TryRead(count, arrayPosition))
        return false;
    const uint64_t at = m_PlanCursor;
    const int64_t first = arrayPosition + 4;
    // Opened: the parent resumes at the field.
    parent.resumeNode = field.childIndex;
    parent.resumePosition = position;
    if (inOrder)
        m_SeqRunCursor = at + 1;
    m_FieldClosed = true;
    int64_t bytes = 0;
    if (!ArrayInObject(first, count, array.childSize, bytes))
    {
        // As BeginProgramBasicArray: the flag is raised, the container left
        // empty and the stored order broken, so the close aligns nothing.
        RaiseOutOfBounds();
        // In an ordered read the run cursor stays at at + 1 while the plan cursor moves to at + 3.
        // That mismatch is what breaks the stored order.
        m_PlanCursor = at + 3;
        ResizeSerializedContainer(container, 0);
        return true;
    }
    // Four entries are used up: field, array, count and element. A field at entry 10 leaves the
    // cursor at 14.
    m_PlanCursor = at + 4;
    if (arrayInOrder)
    {
        m_SeqRunCursor = at + 4;
        m_SeqPosition = ArrayFieldEndInOrder(field, array, first + bytes);
    }
    else
    {
        // Out of stored order m_SeqPosition is not updated. The array's extent is noted with the
        // parent instead.
        NoteArrayOwnerEndUnder(array.childIndex, field.childIndex, parent, first, count, array.childSize);
    }
    ResizeSerializedContainer(container, static_cast<uint64_t>(count));
    // An empty container has no element 0 to take the address of. The byte count was checked
    // against the object's end above.
    if (count > 0)
        m_Stream.ReadBytes(&container[0], first, static_cast<uint64_t>(bytes));
    return true;
}

template <class Container>
inline bool SafeBinaryRead::ReplayProgramArrayField(Container& container, const char* name, const char* typeName)
{
    using Element = typename SerializeTraits<Container>::value_type;
    // In the unbroken stored order, the common case, inline: the field's
    // first child begins where it does. Elsewhere out of line.
    const uint64_t at = m_PlanCursor;
    // Two entries are read below, so the cursor must not stand on the last one.
    if (at + 1 >= m_ProgramSize)
        return false;
    const ReplayOp& field = m_SeqProgram[at];
    const ReplayOp& array = m_SeqProgram[at + 1];
    if (field.where != kInStoredOrder || array.where != kInStoredOrder || m_SeqRunCursor != at)
        return ReplayProgramArrayFieldAnywhere(container, name, typeName);
    OpenFieldRecord& parent = *m_TopField;
    if (!IsArrayFieldStep<Element>(field, array, name, typeName, parent.storedNode) || m_Stream.IsOutOfBounds())
        return false;
    // Both positions are m_SeqPosition, since in stored order the array starts at the field's
    // first byte.
    return ReplayArrayFieldSteps(container, field, array, parent, m_SeqPosition, m_SeqPosition, true, true);
}

template <class Container>
bool SafeBinaryRead::ReplayProgramArrayFieldAnywhere(Container& container, const char* name, const char* typeName)
{
    using Element = typename SerializeTraits<Container>::value_type;
    // The field's entry, then its array's (followed by the count's and the
    // elements' entries). Nothing is changed until the count is read.
    const uint64_t at = m_PlanCursor;
    if (at + 1 >= m_ProgramSize || m_Stream.IsOutOfBounds())
        return false;
    const ReplayOp& field = m_SeqProgram[at];
    const ReplayOp& array = m_SeqProgram[at + 1];
    OpenFieldRecord& parent = *m_TopField;
    if (!IsArrayFieldStep<Element>(field, array, name, typeName, parent.storedNode))
        return false;
    int64_t position = 0;
    bool inOrder = false;
    if (!ProgramPosition(field, position, inOrder))
        return false;
    // In the unbroken stored order the array begins where the field does;
    // else at its offset in the field.
    const bool arrayInOrder = inOrder && array.where == kInStoredOrder;
    int64_t arrayPosition = position;
    // Without a known offset the array cannot be placed from the field alone, so the general route
    // looks it up. Otherwise a field at 64 with its array at offset 8 has its count at 72.
    if (!arrayInOrder)
    {
        if (array.where == kLookedUp || array.offset < 0)
            return false;
        arrayPosition = position + array.offset;
    }
    return ReplayArrayFieldSteps(container, field, array, parent, position, arrayPosition, inOrder, arrayInOrder);
}

// Replays a value from a plan step marked direct. Byte-swapped data is refused because the bytes
// are copied as stored. The cursor moves only after all conditions hold, so a refusal leaves the
// general route at the same step.
template <class T>
inline bool SafeBinaryRead::ReplayDirectValue(T& value, const char* name, const char* typeName)
{
    const PlanStep* step = InlineStep(name, typeName);
    int64_t position = 0;
    if (!step || !step->direct || (m_Options & kSwapEndianness) != 0 || !InlinePosition(*step, *m_TopField, position))
        return false;
    ++m_PlanCursor;
    OpenFieldRecord& parent = *m_TopField;
    parent.resumeNode = step->childIndex;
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

// Reads the value of the field that is currently open, so it belongs between BeginTransfer and
// EndTransfer.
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
    if constexpr (kIsBasicValue<T>)
    {
        TransferBasicValue(data, name, typeName);
        return;
    }
    // An array field that cannot be replayed falls through to the general route, which opens it
    // and lets its traits read the contents.
    if constexpr (kIsBasicArrayField<T>)
    {
        if (ReplayProgramArrayField(data, name, typeName))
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
    // With no field open the object is the root of the stored data. Otherwise it is read as a
    // field named Base inside the open one.
    const int32_t answer = m_TopField ? BeginTransfer("Base", className, &conversion, true) : BeginRootTransfer("Base", className);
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

// Elements that can be copied as raw memory take the block route. Others are transferred one at a
// time, each as a field named "data".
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
        // The stored count is tested before the resize, so a damaged count does not lead to a huge
        // allocation. The array was opened and is closed on this path too.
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
        // Elements read before the failure are dropped, so the caller gets an empty container
        // rather than a partly filled one.
        if (IsOutOfBounds())
            ResizeSerializedContainer(data, 0);
    }
}

template <class Container>
void SafeBinaryRead::TransferBasicArray(Container& container, const char* elementTypeName)
{
    using Element = std::remove_reference_t<decltype(container[0])>;
    static_assert(std::is_arithmetic_v<Element> || std::is_enum_v<Element>, "basic elements only");
    int32_t count = 0;
    int64_t first = 0;
    // The cursor's range is tested before the entry is looked at. If the entry is not a matching
    // array, the replaying version below starts from scratch.
    if (m_PlanCursor < m_ProgramSize && m_SeqProgram[m_PlanCursor].kind == kProgramArray &&
        BeginProgramBasicArray(elementTypeName, sizeof(Element), count, first))
    {
        ResizeSerializedContainer(container, count > 0 ? static_cast<uint64_t>(count) : 0);
        if (count > 0)
            m_Stream.ReadBytes(&container[0], first, static_cast<uint64_t>(count) * sizeof(Element));
        return;
    }
    TransferBasicArrayReplaying(container, elementTypeName);
}

template <class Container>
void SafeBinaryRead::TransferBasicArrayReplaying(Container& container, const char* elementTypeName)
{
    using Element = std::remove_reference_t<decltype(container[0])>;
    int32_t size = static_cast<int32_t>(container.size());
    ReplayedArray replayed;
    if (BeginReplayedBasicArray(elementTypeName, size, replayed))
    {
        // A negative size empties the container and skips the finishing call, while zero finishes
        // with a null destination.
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
        // Opens the first element just to learn how its stored type compares. The index is then
        // put back to 0, so this probe does not use up an element.
        const int32_t answer = BeginTransfer("data", elementTypeName, nullptr, false);
        m_TopArray->nextIndex = 0;
        if (answer == kFastPathMatchesType)
        {
            // Matching types let the elements be read in one call instead of one field at a time.
            ReadStoredElements(&container[0], sizeof(Element), static_cast<uint32_t>(size));
            EndTransfer();
        }
        else
        {
            if (answer != kNotFound)
                EndTransfer();
            // An element that is absent or has no conversion reads as zero,
            // and so do the ones after the reader went out of bounds.
            int32_t i = 0;
            for (; i < size && !m_Stream.IsOutOfBounds(); ++i)
            {
                // Zero is written first because TransferBasicValue leaves its target untouched
                // when the field is absent or has no conversion.
                container[static_cast<uint64_t>(i)] = Element{};
                TransferBasicValue(container[static_cast<uint64_t>(i)], "data", elementTypeName);
            }
            for (; i < size; ++i)
                container[static_cast<uint64_t>(i)] = Element{};
        }
    }
    EndArrayTransfer();
}
