// The tolerant reader's read plan: recording the lookups of a read, the
// replay program built from them, and their replay for the following reads
// of a tree of the same content.
#include <cstring>
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadInternal.h"
#include "Runtime/Serialize/TransferNameConversions.h"

using namespace SafeBinaryReadInternal;

void SafeBinaryRead::StartPlan()
{
    // A tree read for the first time may be the reader's only one (a reader
    // made for one object): its plan is recorded from the second read on.
    if (!IsIndexed() || !m_StoredTreeKnown || m_OldBaseType.IsNull())
    {
        m_PlanCursor = kPlanOff;
        return;
    }
    if (!PlanKeyHolds())
    {
        m_PlanSteps.clear();
        m_PlanText.clear();
        ++m_PlanVersion;
        m_PlanNameChanges = TransferNameConversions::GetChangeCount();
        m_PlanConversionChanges = GetConversionChanges();
        m_PlanLocalConversions = m_LocalConversions;
    }
    m_PlanCursor = 0;
    m_ProgramSize = 0;
    m_InlineMissCursor = kPlanOff;
    // Values are read as stored: the program needs the running byte order.
    if (SwapsEndianness())
        return;
    if (m_SeqVersion != m_PlanVersion)
        PrepareReplayProgram();
    m_ProgramSize = m_SeqProgram.size();
    m_SeqRunCursor = 0;
    m_SeqPosition = m_ObjectPosition;
}

void SafeBinaryRead::PrepareReplayProgram()
{
    m_SeqVersion = m_PlanVersion;
    const uint64_t count = m_PlanSteps.size();
    m_SeqProgram.resize_uninitialized(count);
    for (uint64_t at = 0; at < count; ++at)
    {
        const PlanStep& step = m_PlanSteps[at];
        m_SeqProgram[at] = ReplayOp{step.constantName, step.constantType, step.parentIndex, step.childIndex, step.childSize, step.childOffset,
                                    kProgramNone, kLookedUp, step.childAligns, static_cast<int8_t>(step.answer)};
    }
    // The stored-order prefix: the open fields of the recorded read as the
    // steps replay them, with the child each one opened last.
    struct OpenField
    {
        uint32_t node;
        uint32_t lastChild;
    };
    constexpr uint32_t kMaxDepth = 64;
    OpenField open[kMaxDepth];
    uint32_t depth = 1;
    open[0] = OpenField{IndexOf(m_OldBaseType), kNoNode};
    bool inOrder = true;
    for (uint64_t at = 0; at < count;)
    {
        PlanStep& step = m_PlanSteps[at];
        ReplayOp& op = m_SeqProgram[at];
        const bool fromStartUnderLiteral = step.search == PlanSearch::kFoundFromStart && step.constantOwnerType;
        if (!step.constantName || !step.constantType || step.ignoreTypeName || step.answer == kNeedConversion ||
            (step.search != PlanSearch::kFoundOnward && !fromStartUnderLiteral) || m_StoredNodes[step.parentIndex].IsArray())
        {
            inOrder = false;
            ++at;
            continue;
        }
        if (inOrder)
        {
            // A field closed in the order only when every stored child was asked.
            while (depth > 0 && open[depth - 1].node != step.parentIndex && inOrder)
            {
                const OpenField& done = open[depth - 1];
                inOrder = (done.lastChild == kNoNode ? FirstChildOf(done.node) : NextOf(done.lastChild)) == kNoNode;
                if (inOrder)
                    --depth;
            }
            inOrder = inOrder && depth > 0;
        }
        if (inOrder)
        {
            OpenField& parent = open[depth - 1];
            const uint32_t firstChild = FirstChildOf(parent.node);
            const uint32_t expected = parent.lastChild == kNoNode ? firstChild : NextOf(parent.lastChild);
            const uint32_t resume = parent.lastChild == kNoNode ? firstChild : parent.lastChild;
            inOrder = expected != kNoNode && step.childIndex == expected && step.resumeIndex == resume &&
                      step.search == PlanSearch::kFoundOnward;
            if (inOrder)
                parent.lastChild = step.childIndex;
        }
        op.where = inOrder ? kInStoredOrder : step.search == PlanSearch::kFoundOnward && step.childOffset >= 0 ? kAtOffset : kLookedUp;
        if (step.basicArray == kArrayUnknown)
            step.basicArray = IsBasicArrayInOnePiece(at) ? kArrayInOnePiece : kArrayByElements;
        if (step.basicArray == kArrayInOnePiece)
        {
            const PlanStep& data = m_PlanSteps[at + 2];
            op.kind = kProgramArray;
            op.childSize = data.childSize;
            // The elements' entry, passed over, holds their type.
            ReplayOp& elements = m_SeqProgram[at + 2];
            elements.name = data.constantType;
            elements.childSize = static_cast<int32_t>(data.typeAt);
            elements.kind = kProgramNone;
            at += 3;
            continue;
        }
        const TypeTreeNode& child = m_StoredNodes[step.childIndex];
        if (FirstChildOf(step.childIndex) == kNoNode)
        {
            // A leaf in the stored order has a size to pass over.
            if (child.m_ByteSize < 0 || (child.m_MetaFlag & kChildAligns) != 0)
            {
                inOrder = false;
                op.where = step.search == PlanSearch::kFoundOnward && step.childOffset >= 0 ? kAtOffset : kLookedUp;
            }
            op.kind = kProgramLeaf;
        }
        else
        {
            op.kind = kProgramCompound;
            if (inOrder && depth == kMaxDepth)
            {
                inOrder = false;
                op.where = step.search == PlanSearch::kFoundOnward && step.childOffset >= 0 ? kAtOffset : kLookedUp;
            }
            if (inOrder)
                open[depth++] = OpenField{step.childIndex, kNoNode};
        }
        ++at;
    }
}

bool SafeBinaryRead::LookedUpPosition(const ReplayOp& op, int64_t& position)
{
    const uint64_t at = static_cast<uint64_t>(&op - m_SeqProgram.data());
    if (InlinePosition(m_PlanSteps[at], *m_TopField, position))
        return true;
    m_InlineMissCursor = at;
    return false;
}

void SafeBinaryRead::NoteArrayOwnerEnd(uint32_t arrayIndex, int64_t first, int32_t count, int64_t stride)
{
    const uint64_t depth = m_OpenFields.size();
    if (depth < 2)
        return;
    NoteArrayOwnerEndUnder(arrayIndex, m_OpenFields[depth - 1].storedNode, m_OpenFields[depth - 2], first, count, stride);
}

void SafeBinaryRead::NoteArrayOwnerEndUnder(uint32_t arrayIndex, uint32_t ownerIndex, const OpenFieldRecord& grandparent, int64_t first,
                                            int32_t count, int64_t stride)
{
    // The array ends its parent: later siblings of the parent seek to where
    // a walk over it would stop instead of walking it again. Only where that
    // walk is this one (a parent laid out by its children, read whole) and
    // the parent is not an element, whose position changes with its index.
    if (m_Stream.IsOutOfBounds() || m_NodeInfo[arrayIndex].next != kNoSiblingIndex)
        return;
    const uint32_t after = m_NodeInfo[ownerIndex].next;
    if (after == kNoSiblingIndex || !IsVariable(m_StoredNodes[ownerIndex]) || NodeOf(grandparent.storedNode).IsArray())
        return;
    int64_t end = first + static_cast<int64_t>(count) * stride;
    if ((m_StoredNodes[arrayIndex].m_MetaFlag & kAlignsAfter) != 0)
        end = (end + 3) & ~static_cast<int64_t>(3);
    if ((m_StoredNodes[ownerIndex].m_MetaFlag & kAlignsAfter) != 0)
        end = (end + 3) & ~static_cast<int64_t>(3);
    m_NodePositions[after] = StoredNodePosition{end, grandparent.stamp};
}

bool SafeBinaryRead::SameElementType(const ReplayOp& op, const char* elementTypeName) const
{
    return SameName(elementTypeName, PlanText(ElementTypeAt(op)));
}

bool SafeBinaryRead::PlanKeyHolds() const
{
    return m_PlanLocalConversions == m_LocalConversions && m_PlanNameChanges == TransferNameConversions::GetChangeCount() &&
           m_PlanConversionChanges == GetConversionChanges();
}

bool SafeBinaryRead::StepAsked(const PlanStep& step, const char* name, const char* typeName) const
{
    return (name == step.constantName || SameName(name, PlanText(step.nameAt))) &&
           (typeName == step.constantType || SameName(typeName, PlanText(step.typeAt)));
}

bool SafeBinaryRead::InlinePositionFromStart(const PlanStep& step, OpenFieldRecord& parent, int64_t& position)
{
    if (parent.runningTypeName != step.constantOwnerType || m_Stream.IsOutOfBounds())
        return false;
    const uint32_t resume = parent.resumeNode;
    if (resume != kNoNode && !m_NodeInfo[resume].fixedToEnd && (parent.walkedFrom == kNoNode || resume < parent.walkedFrom))
    {
        // The full search looks on to the last child first: the same walk,
        // as ReplayStep takes it. Stored counts it finds malformed leave the
        // reader out of bounds, and the full path answers as it would.
        uint32_t child = resume;
        int64_t at = parent.resumePosition;
        WalkStoredSiblings([](uint32_t, const StoredNodeInfo&) { return false; }, parent.stamp, child, at);
        if (m_Stream.IsOutOfBounds())
            return false;
        NoteWalkedToEnd(parent, resume);
    }
    const uint32_t walked = parent.walkedFrom;
    position = parent.position + step.childOffset;
    if (step.childOffset >= 0)
        return true;
    // Every child before the walked ones is passed over by its size.
    if (walked == kNoNode || m_NodeInfo[walked].fixedOffset < 0 || step.childIndex < walked ||
        m_NodePositions[step.childIndex].stamp != parent.stamp)
        return false;
    position = m_NodePositions[step.childIndex].position;
    return true;
}

bool SafeBinaryRead::InlinePositionAfterVariable(const PlanStep& step, OpenFieldRecord& parent, int64_t& position)
{
    const uint64_t stamp = parent.stamp;
    const uint32_t resumeIndex = step.resumeIndex;
    if (step.childIndex == resumeIndex)
    {
        position = parent.resumePosition;
    }
    else if (resumeIndex != kNoNode && parent.walkedFrom != kNoNode && resumeIndex >= parent.walkedFrom &&
             m_NodePositions[step.childIndex].stamp == stamp)
    {
        // Further on among children walked already: the walk to it would
        // only seek over known positions.
        position = m_NodePositions[step.childIndex].position;
        return true;
    }
    else if (resumeIndex == kNoNode || m_NodeInfo[resumeIndex].next != step.childIndex)
    {
        return false;
    }
    else if (m_NodePositions[step.childIndex].stamp == stamp)
    {
        position = m_NodePositions[step.childIndex].position;
    }
    else if (m_NodeInfo[resumeIndex].skipSize >= 0)
    {
        position = parent.resumePosition + m_NodeInfo[resumeIndex].skipSize;
    }
    else
    {
        return false;
    }
    m_NodePositions[resumeIndex] = StoredNodePosition{parent.resumePosition, stamp};
    m_NodePositions[step.childIndex] = StoredNodePosition{position, stamp};
    return true;
}

bool SafeBinaryRead::IsBasicArrayInOnePiece(uint64_t at) const
{
    if (m_PlanSteps.size() - at < 3)
        return false;
    const PlanStep& open = m_PlanSteps[at];
    const PlanStep& sizeStep = m_PlanSteps[at + 1];
    const PlanStep& data = m_PlanSteps[at + 2];
    const StoredNodeInfo* const infos = m_NodeInfo.data();
    // Each step found on from where its parent's search stood, at a fixed
    // offset, with the answers the full path reads in one piece, asked with
    // the names of TransferBasicArray.
    auto onward = [](const PlanStep& step, uint32_t parentIndex, uint32_t resume) {
        return step.parentIndex == parentIndex && step.resumeIndex == resume && step.search == PlanSearch::kFoundOnward &&
               !step.ignoreTypeName;
    };
    if (open.search != PlanSearch::kFoundOnward || open.ignoreTypeName || open.answer == kNeedConversion ||
        m_StoredNodes[open.parentIndex].IsArray() || open.childOffset < 0)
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
    return SameName(PlanText(open.nameAt), "Array") && SameName(PlanText(open.typeAt), "Array") &&
           SameName(PlanText(sizeStep.nameAt), "size") && SameName(PlanText(sizeStep.typeAt), "int") && SameName(PlanText(data.nameAt), "data");
}

bool SafeBinaryRead::BeginReplayedBasicArray(const char* elementTypeName, int32_t& count, ReplayedArray& array)
{
    // kPlanOff lies past any plan.
    if (m_PlanCursor >= m_PlanSteps.size() || m_Stream.IsOutOfBounds())
        return false;
    PlanStep& open = m_PlanSteps[m_PlanCursor];
    OpenFieldRecord& parent = *m_TopField;
    if (open.parentIndex != parent.storedNode || open.resumeIndex != parent.resumeNode)
        return false;
    if (open.basicArray == kArrayUnknown)
        open.basicArray = IsBasicArrayInOnePiece(m_PlanCursor) ? kArrayInOnePiece : kArrayByElements;
    if (open.basicArray != kArrayInOnePiece)
        return false;
    const PlanStep& data = m_PlanSteps[m_PlanCursor + 2];
    if (elementTypeName != data.constantType && !SameName(elementTypeName, PlanText(data.typeAt)))
        return false;

    const uint32_t arrayIndex = open.childIndex;
    const int64_t position = parent.position + open.childOffset;
    parent.resumeNode = arrayIndex;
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
    // An empty array asks for no element, but the plan keeps the elements'
    // step of the arrays that had some: passing it keeps the plan for them.
    ++m_PlanCursor;
    if (count > 0)
        ReadElementsAt(out, elementSize, static_cast<uint32_t>(count), first, array.stride);
    if (count == 0 || array.stride == static_cast<int64_t>(elementSize))
        NoteArrayOwnerEnd(array.arrayIndex, first, count, array.stride);
}

bool SafeBinaryRead::StepMatches(const PlanStep& step, const OpenFieldRecord& parent, const char* name, const char* typeName,
                                 bool ignoreTypeName) const
{
    // A read with a plan walks the nodes of one indexed tree.
    if (step.parentIndex != parent.storedNode || step.resumeIndex != parent.resumeNode || step.ignoreTypeName != ignoreTypeName)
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
    auto never = [](uint32_t, const StoredNodeInfo&) { return false; };
    uint32_t child = parent.resumeNode;
    int64_t position = parent.resumePosition;
    if (step.search != PlanSearch::kFoundOnward)
    {
        // The full search looked on to the last child first: the same walk
        // meets the same malformed counts, unless it walked them already.
        const uint32_t resume = child;
        if (child != kNoNode && !infos[child].fixedToEnd && (parent.walkedFrom == kNoNode || child < parent.walkedFrom))
        {
            WalkStoredSiblings(never, stamp, child, position);
            if (m_Stream.IsOutOfBounds())
                return kNotFound;
            NoteWalkedToEnd(parent, resume);
        }
        child = FirstChildOf(parent.storedNode);
        position = parent.position;
        if (step.search == PlanSearch::kNotFound)
        {
            if (child != kNoNode && !infos[child].fixedToEnd && parent.walkedFrom != child)
            {
                const uint32_t first = child;
                WalkStoredSiblings(never, stamp, child, position);
                if (!m_Stream.IsOutOfBounds())
                    NoteWalkedToEnd(parent, first);
            }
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
        const uint32_t childIndex = step.childIndex;
        if (!WalkStoredSiblings([childIndex](uint32_t index, const StoredNodeInfo&) { return index == childIndex; }, stamp, child, position))
            return kNotFound;
    }
    OpenChild(parent, step.childIndex, position, typeName);
    if (step.answer == kNeedConversion && outConversion)
        *outConversion = step.conversion;
    return step.answer;
}

void SafeBinaryRead::RecordStep(const OpenFieldRecord& parent, uint32_t resumeIndex, const char* name, const char* typeName, bool ignoreTypeName,
                                PlanSearch search, uint32_t childIndex, int32_t answer, ConversionFunction conversion)
{
    if (m_PlanCursor != m_PlanSteps.size() || m_PlanSteps.size() >= kMaxPlanSteps || !IsIndexed())
        return;
    PlanStep step;
    step.parentIndex = parent.storedNode;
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
    step.childOffset = childIndex == kNoSiblingIndex ? -1 : m_NodeInfo[childIndex].fixedOffset;
    step.childSize = childIndex == kNoSiblingIndex ? -1 : m_StoredNodes[childIndex].m_ByteSize;
    step.childAligns = childIndex != kNoSiblingIndex && (m_StoredNodes[childIndex].m_MetaFlag & kAlignsAfter) != 0;
    step.basicArray = kArrayUnknown;
    step.answer = answer;
    step.search = search;
    step.ignoreTypeName = ignoreTypeName;
    const bool ownerKnown = search == PlanSearch::kFoundOnward || step.constantOwnerType;
    step.inlineOpen = search != PlanSearch::kNotFound && ownerKnown && answer != kNeedConversion && step.constantName && step.constantType &&
                      !NodeOf(parent.storedNode).IsArray();
    step.direct = step.inlineOpen && answer == kFastPathMatchesType && !ignoreTypeName;
    step.conversion = conversion;
    m_PlanSteps.push_back(step);
    ++m_PlanVersion;
    m_ProgramSize = 0;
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
    // What the two steps before knew of the ones dropped goes with them.
    for (uint64_t before = step > 2 ? step - 2 : 0; before < step; ++before)
        m_PlanSteps[before].basicArray = kArrayUnknown;
    m_PlanText.resize(m_PlanSteps[step].textStart);
    m_PlanSteps.resize(step);
    ++m_PlanVersion;
    m_ProgramSize = 0;
}
