// The controller constant's records: offset pointers, their stored form in
// every transfer kind, the conversions of older data, the reservation of the
// stored size, and the validation that guards evaluation against bad indices.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeQueries.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace
{
using namespace ControllerFixture;
using kinora::memory::ChainedAllocator;

// What a controller stores of its constant.
struct StoredController
{
    // Holds the records of whichever constant root points to, so root must not be used after this
    // object is gone.
    ChainedAllocator allocator{4096, kMemAnimation};
    ControllerConstant* root = nullptr;
    // Stored ahead of the constant. On reading it is a hint of how much memory to reserve; 0
    // reserves nothing.
    uint32_t size = 0;

    static const char* GetTypeString() { return "AnimatorController"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One call serves writing, reading and tree building. It takes root by reference because
        // reading creates the constant, and writing without one does too.
        kinora::TransferControllerConstant(transfer, root, size, allocator);
    }
};

// The argument is not const because writing a controller without a root gives it one. The bytes
// are returned in a standard vector so that tests can compare whole streams with a plain equality
// check.
std::vector<uint8_t> WriteController(StoredController& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(stored, "AnimatorController");
    EXPECT_TRUE(writer.CompleteWriting());
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The tree comes from running the same transfer code with a builder, so it describes the current
// layout. It needs no stored data, and a controller without a root will do.
void BuildControllerTree(StoredController& stored, TypeTree& tree)
{
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(stored, "AnimatorController");
}

// The fast reader gets no type tree, so the bytes must be in exactly the current layout and in
// native byte order. The result is false when the reader reports a failure, and the controller may
// then be partly filled.
bool ReadControllerFast(StoredController& stored, const std::vector<uint8_t>& bytes)
{
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(stored, "AnimatorController");
    return !reader.HasFailed();
}

// Reads by the layout that the given tree describes, which lets the data differ from the current
// records. The options pass on flags such as kSwapEndianness. The result is false if the read went
// past its limits.
bool ReadControllerTolerant(StoredController& stored, TypeTreeIterator root, const std::vector<uint8_t>& bytes, uint32_t options = 0)
{
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    for (uint8_t byte : bytes)
        copy.push_back(byte);
    MemoryCacheReader source(copy);
    SafeBinaryRead reader;
    reader.Init(root, 0, int64_t(copy.size()), options, kMemSerialization).InitRead(&source, 0, copy.size());
    reader.TransferRoot(stored, "AnimatorController");
    const bool inBounds = !reader.IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

// The stream in the other byte order, field by field as the tree lays it out.
void SwapByTree(TypeTreeIterator node, std::vector<uint8_t>& bytes, size_t& at)
{
    // Reverses the bytes of one value at the current position and leaves the position alone, so
    // the caller has to advance it.
    auto swap = [&](size_t size) {
        for (size_t i = 0; i < size / 2; ++i)
            std::swap(bytes[at + i], bytes[at + size - 1 - i]);
    };
    const TypeTreeNode& info = node.GetNode();
    if (info.IsArray())
    {
        // An array node's first child is its count and the second is the element, which is
        // described once however many elements follow.
        const TypeTreeIterator element = node.Children().Next();
        int32_t count = 0;
        // The count must be read before its bytes are reversed, since afterwards it would no
        // longer be a usable loop bound.
        std::memcpy(&count, &bytes[at], 4);
        swap(4);
        at += 4;
        for (int32_t i = 0; i < count; ++i)
            SwapByTree(element, bytes, at);
    }
    else if (node.Children().IsNull())
    {
        // One-byte values such as bools have no byte order, but the position still moves past
        // them.
        if (info.m_ByteSize > 1)
            swap(size_t(info.m_ByteSize));
        at += size_t(info.m_ByteSize);
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            SwapByTree(child, bytes, at);
    }
    // Padding follows the whole node, so this runs after the children or elements were walked. The
    // position is rounded up to a multiple of 4: 13 becomes 16, and 16 stays.
    if (info.m_MetaFlag & StoredTreeBuilder::kAlignAfter)
        at = (at + 3) & ~size_t(3);
}

// The constant and its allocator end with this function; only the bytes leave it, so each test may
// corrupt its own copy.
std::vector<uint8_t> WrittenFilled()
{
    StoredController stored;
    stored.root = MakeConstant(stored.allocator);
    return WriteController(stored);
}
} // namespace

TEST(ControllerOffsetPtr, AssignmentKeepsTheTargetAndAByteCopyDoesNot)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    ControllerConstant* original = MakeConstant(allocator);
    ControllerConstant* assigned = New<ControllerConstant>(allocator);
    *assigned = *original;
    // Assignment works out a new offset for the destination slot, so both records lead to the same
    // layers although the slots lie at different addresses.
    EXPECT_EQ(assigned->m_LayerArray.Get(), original->m_LayerArray.Get());
    EXPECT_EQ(assigned->m_Values.Get(), original->m_Values.Get());
    EXPECT_NE(assigned->m_Values.GetOffset(), original->m_Values.GetOffset()) << "re-aimed from its own slot";

    ControllerConstant* bytes = New<ControllerConstant>(allocator);
    // A raw copy carries the offset over unchanged. Measured from a different slot it lands
    // elsewhere, which is why records must not be moved or copied as bytes.
    std::memcpy(static_cast<void*>(bytes), original, sizeof(ControllerConstant));
    EXPECT_NE(bytes->m_Values.Get(), original->m_Values.Get());

    // Copy construction is ruled out at compile time, so taking a pointer slot by value does not
    // build; code has to hold a reference or the raw pointer instead.
    static_assert(!std::is_copy_constructible_v<kinora::OffsetPtr<int>>);
    kinora::OffsetPtr<int> none;
    kinora::OffsetPtr<int> copy;
    // Null is a state of its own: assigning it must give null again, not an offset that leads back
    // to some address near the source.
    copy = none;
    EXPECT_TRUE(copy.IsNull());
}

TEST(ControllerConstantRecords, CreationValuesAndDestinationCodes)
{
    const TransitionConstant transition;
    uint32_t bits = 0;
    std::memcpy(&bits, &transition.m_ExitTime, 4);
    // Compared as bits because these are the exact bytes a new record stores; 0x3F666666 is the
    // float nearest to 0.9.
    EXPECT_EQ(bits, 0x3F666666u);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    EXPECT_FALSE(transition.m_CanTransitionToSelf);
    const StateConstant state;
    EXPECT_EQ(state.m_Speed, 1.0f);
    EXPECT_TRUE(state.m_IKOnFeet && state.m_WriteDefaultValues);
    const ValueConstant value;
    EXPECT_EQ(value.m_Type, 10u);
    const BlendTreeNodeConstant node;
    // A new node names neither a clip nor a parameter. Both need explicit markers, because 0 is a
    // valid clip index.
    EXPECT_EQ(node.m_ClipID, kinora::kNoClip);
    EXPECT_EQ(node.m_BlendEventID, 0xFFFFFFFFu);

    // A destination is one number for two kinds of target. Numbers below the encoding base are
    // state indices, and from the base on they are selectors counted from 0: 30001 is selector 1,
    // while 29999 is still state 29999.
    EXPECT_TRUE(kinora::IsSelectorDestination(30001));
    EXPECT_EQ(kinora::DestinationIndex(30001), 1u);
    EXPECT_FALSE(kinora::IsSelectorDestination(29999));
    EXPECT_EQ(kinora::DestinationIndex(29999), 29999u);
    // The marker for no destination must be excluded explicitly, or code that follows destinations
    // would look up a selector for it.
    EXPECT_FALSE(kinora::IsSelectorDestination(kinora::kNoDestination));
}

TEST(ControllerConstantTransfer, WrittenConstantsReadBackEqualThroughBothReadersAndTheOtherByteOrder)
{
    const std::vector<uint8_t> written = WrittenFilled();
    StoredController source;
    source.root = MakeConstant(source.allocator);
    TypeTree tree(kMemTypeTree);
    // The tree is built from a separate controller, so neither reader is helped by state left over
    // from the writing.
    BuildControllerTree(source, tree);

    StoredController fast;
    ASSERT_TRUE(ReadControllerFast(fast, written));
    ASSERT_NE(fast.root, nullptr);
    // Equality is checked by writing the read constant again. Comparing memory would not work,
    // because the offsets depend on where the records were placed, while the stream holds only the
    // values.
    EXPECT_EQ(WriteController(fast), written);

    StoredController tolerant;
    ASSERT_TRUE(ReadControllerTolerant(tolerant, tree.Root(), written));
    EXPECT_EQ(WriteController(tolerant), written);

    std::vector<uint8_t> swapped = written;
    // The walk starts at 0 and must end exactly at the stream's length, which shows that the tree
    // accounts for every stored byte, padding included.
    size_t at = 0;
    SwapByTree(tree.Root(), swapped, at);
    EXPECT_EQ(at, written.size());
    // Guards the next step: if the swap had changed nothing, reading with the swap option would
    // prove nothing.
    ASSERT_NE(swapped, written);
    StoredController other;
    ASSERT_TRUE(ReadControllerTolerant(other, tree.Root(), swapped, kSwapEndianness));
    EXPECT_EQ(WriteController(other), written) << "bools included";

    // Equal bytes alone would miss a value that is lost in writing, since it would be missing from
    // both streams. These checks compare the read records with the numbers given in the fixture.
    for (const StoredController* read : {&fast, &tolerant, &other})
    {
        const ControllerConstant& c = *read->root;
        ASSERT_EQ(c.m_LayerCount, 2u);
        EXPECT_EQ(c.m_LayerArray[1]->m_LayerBlendingMode, 1);
        EXPECT_TRUE(c.m_LayerArray[1]->m_SyncedLayerAffectsTiming);
        EXPECT_EQ(c.m_LayerArray[0]->m_SkeletonMask->m_Data[0].m_Weight, 0.5f);
        const StateConstant& idle = StateOf(c, 0, 0);
        // Transition 0's second condition is the jump trigger, so this passes through three nested
        // pointer arrays and also checks that their order is kept.
        EXPECT_EQ(idle.m_TransitionConstantArray[0]->m_ConditionConstantArray[1]->m_EventID, kJumpID);
        EXPECT_EQ(idle.m_Speed, 2.0f);
        EXPECT_TRUE(idle.m_Loop);
        EXPECT_TRUE(StateOf(c, 0, 1).m_Mirror);
        const ValueArray& defaults = *c.m_DefaultValues.Get();
        EXPECT_EQ(defaults.m_PositionValues[0].z, 3.0f);
        // The fixture set this lane to 7, so 0 shows that the value did not come from the stream.
        EXPECT_EQ(defaults.m_PositionValues[0].w, 0.0f) << "a float3 is stored without its fourth lane";
        EXPECT_TRUE(defaults.m_BoolValues[0]);
        // Blend trees: leaves have no children and, read, all three data
        // records; the 2D tree carries a pair entry per ordered pair.
        const BlendTreeConstant& tree2d = *StateOf(c, 0, 1).m_BlendTreeConstantArray[0].Get();
        const BlendTreeNodeConstant& leaf = *tree2d.m_NodeArray[1].Get();
        EXPECT_EQ(leaf.m_ChildCount, 0u);
        // An empty array reads as a null pointer with count 0, so code must go by the count before
        // it touches the elements.
        EXPECT_TRUE(leaf.m_ChildIndices.IsNull());
        // The fixture's leaves have none of these records. The stored form has no mark for a null
        // pointer, so reading creates an empty record for each pointer field the layout contains.
        EXPECT_FALSE(leaf.m_Blend1dData.IsNull() || leaf.m_Blend2dData.IsNull() || leaf.m_BlendDirectData.IsNull());
        const Blend2dDataConstant& data = *tree2d.m_NodeArray[0]->m_Blend2dData.Get();
        EXPECT_EQ(data.m_ChildPairVectorCount, 9u);
        EXPECT_EQ(data.m_ChildPairAvgMagInvCount, 9u);
        // Entry 8 is the pair (2, 2) on the zero diagonal and entry 7 is the pair (2, 1), stored
        // as (11, 12).
        EXPECT_EQ(data.m_ChildPairVectorArray[8].y, 0.0f);
        EXPECT_EQ(data.m_ChildPairVectorArray[7].y, 12.0f);
        const char* reason = "";
        // The 2 is the number of clips the constant may refer to, here clips 0 and 1.
        EXPECT_TRUE(kinora::ValidateControllerConstant(c, 2, reason)) << reason;
    }
}

TEST(ControllerConstantTransfer, BoolBytesOtherThanZeroAndOneReadAsTrue)
{
    // The default values' one bool is the last byte before the final padding.
    std::vector<uint8_t> written = WrittenFilled();
    // The bool takes one byte and its padding three, so it lies 4 bytes before the end.
    const size_t boolAt = written.size() - 4;
    // Stops the test if the layout ever ends differently, before an unrelated byte gets
    // overwritten.
    ASSERT_EQ(written[boolAt], 1);
    written[boolAt] = 0x7F;
    StoredController fast;
    ASSERT_TRUE(ReadControllerFast(fast, written));
    uint8_t stored = 0;
    // The byte is copied out rather than read as a bool, because loading a bool whose byte is
    // neither 0 nor 1 is undefined, and the compiler could hide exactly the value in question.
    std::memcpy(&stored, fast.root->m_DefaultValues->m_BoolValues.Get(), 1);
    EXPECT_EQ(stored, 1);
    written[boolAt] = 1;
    // Writing after the read gives the normal 1, not the 0x7F that was read.
    EXPECT_EQ(WriteController(fast), written);
}

TEST(ControllerConstantTransfer, WritingWithoutARootWritesAndKeepsTheDefaultConstant)
{
    StoredController empty;
    const std::vector<uint8_t> written = WriteController(empty);
    // The write stores its new default constant in the controller, so the object and the bytes
    // agree afterwards.
    ASSERT_NE(empty.root, nullptr);
    // The two pointer fields lead to empty records, not null, which matches what reading these
    // bytes would create.
    EXPECT_FALSE(empty.root->m_Values.IsNull());
    EXPECT_FALSE(empty.root->m_DefaultValues.IsNull());
    // Four bytes of stored size, then 36 of the constant. With every array empty there is nothing
    // to store but zeros.
    ASSERT_EQ(written.size(), 4u + 36u);
    for (uint8_t byte : written)
        EXPECT_EQ(byte, 0);
}

TEST(ControllerConstantTransfer, TheStoredSizeReservesOneBlockWithinWhatTheDataCanHold)
{
    const std::vector<uint8_t> filled = WrittenFilled();
    // The size a read of the constant takes: what the chain used.
    StoredController probe;
    ASSERT_TRUE(ReadControllerFast(probe, filled));
    const ChainedAllocator::Block* probeBlock = probe.allocator.GetFirstBlock();
    // The cursor minus the payload start measures one block only, so the figure is right only if
    // the chain has no second block.
    ASSERT_EQ(probeBlock->next, nullptr);
    const uint32_t used = uint32_t(probe.allocator.GetCursor() - probeBlock->payload);

    ASSERT_LT(used, 4096u) << "the records fit one block of the allocator";
    struct Case
    {
        const char* name;
        uint32_t size;
        // Tells whether the read must end in a single block whose payload is exactly the stored
        // size.
        bool oneBlockOfExactSize;
    };
    // The three sizes cover a missing hint, a correct one and an absurd one. In every case the
    // constant itself must still be read in full.
    const Case cases[] = {{"0 reserves nothing", 0, false}, {"an exact size holds it all", used, true}, {"4 GiB is not believed", 0xFFFFFFFFu, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = filled;
        // The stored size is the first field of the stream, so replacing the first four bytes
        // changes the hint and nothing else.
        std::memcpy(bytes.data(), &c.size, 4);
        StoredController read;
        ASSERT_TRUE(ReadControllerFast(read, bytes));
        const ChainedAllocator::Block* first = read.allocator.GetFirstBlock();
        ASSERT_NE(first, nullptr);
        if (c.oneBlockOfExactSize)
        {
            // The reservation made one block of precisely this size and the records filled it
            // without needing a second. This depends on the read allocating the same amounts as
            // the probe did.
            EXPECT_EQ(first->payloadSize, used);
            EXPECT_EQ(first->next, nullptr);
        }
        else if (c.size == 0)
        {
            // The first record opened the allocator's own first block.
            EXPECT_EQ(first->payloadSize, 4096u);
            EXPECT_EQ(first->next, nullptr);
        }
        else
        {
            // The reservation is limited in proportion to the data present, so a size of 4 GiB
            // cannot make a small stream claim that much memory. Only this upper bound is checked;
            // the chain may have further blocks.
            EXPECT_LE(first->payloadSize, 16 * bytes.size());
        }
        // Only lengths are compared, because the first four bytes were replaced for the case.
        EXPECT_EQ(WriteController(read).size(), filled.size());
    }
}

// A memory source that records the reads that bypass its block cache: only
// a read spanning whole blocks does, never one of a single element.
class DirectReadRecorder : public MemoryCacheReader
{
public:
    using MemoryCacheReader::MemoryCacheReader;
    bool DirectRead(void* dst, uint64_t position, uint64_t size) override
    {
        // The size is noted before the call is passed on, so the read itself behaves as in the
        // base class.
        sizes.push_back(size);
        return MemoryCacheReader::DirectRead(dst, position, size);
    }
    std::vector<uint64_t> sizes;
};

TEST(ControllerConstantTransfer, TheFastReaderTakesArraysOfPlainElementsInOneReadEach)
{
    // Default values of 256 floats and of 64 quaternions: 1 KiB each, four
    // blocks of the source's cache.
    StoredController stored;
    stored.root = MakeConstant(stored.allocator);
    // Only the float and quaternion defaults are enlarged; the rest of the constant keeps its
    // small arrays, which are too short to span whole blocks.
    ValueArray& defaults = *stored.root->m_DefaultValues;
    const std::vector<float> floats(256, 0.25f);
    defaults.m_FloatCount = uint32_t(floats.size());
    float* floatBlock = static_cast<float*>(stored.allocator.Allocate(floats.size() * sizeof(float), 4));
    std::memcpy(floatBlock, floats.data(), floats.size() * sizeof(float));
    defaults.m_FloatValues.Set(floatBlock);
    defaults.m_QuaternionCount = 64;
    // 64 quaternions of 16 bytes make the same 1024 bytes as 256 floats of 4. The block is aligned
    // to 16 for the vector type.
    float4* quaternionBlock = static_cast<float4*>(stored.allocator.Allocate(64 * sizeof(float4), 16));
    for (uint32_t i = 0; i < 64; ++i)
        quaternionBlock[i] = float4{0.0f, 0.0f, 0.0f, 1.0f};
    defaults.m_QuaternionValues.Set(quaternionBlock);
    const std::vector<uint8_t> written = WriteController(stored);

    dynamic_array<uint8_t> copy(kMemTempAlloc);
    copy.insert(copy.end(), written.data(), written.size());
    DirectReadRecorder source(copy);
    StoredController read;
    BinaryReadTransfer reader(0);
    // The reader is attached to the recording source by hand; given a plain byte range, as in
    // ReadControllerFast, it would not go through the override.
    reader.GetCachedReader().InitRead(&source, 0, copy.size());
    reader.TransferRoot(read, "AnimatorController");
    ASSERT_FALSE(reader.HasFailed());
    // Reading in bulk must not change the result, so the values are checked before the way they
    // were read.
    EXPECT_EQ(WriteController(read), written);
    const uint64_t block = MemoryCacheReader::kBlockSize;
    uint64_t wholeBlocks = 0;
    // Counts the blocks covered by each direct read, so the total holds even if one array were
    // taken in several pieces.
    for (const uint64_t size : source.sizes)
        wholeBlocks += size / block;
    // Each 1 KiB array spans at least three whole blocks of its own.
    EXPECT_GE(source.sizes.size(), 2u);
    // Two arrays with three whole blocks each give 6. An array that starts inside a block loses
    // its partial first and last blocks to the cache, hence three and not four.
    EXPECT_GE(wholeBlocks, 6u);
}

TEST(ControllerConstantTransfer, ACountNoDataCouldHoldFailsTheReadAndReadsAsEmpty)
{
    std::vector<uint8_t> bytes = WrittenFilled();
    // About 268 million layers, far more than the few bytes behind the count could describe. A
    // reader that trusted it would allocate for all of them.
    const uint32_t huge = 0x10000000u;
    // Offset 4 is right behind the stored size, where the layer array, the constant's first field,
    // begins with its count.
    std::memcpy(&bytes[4], &huge, 4); // the layer count
    TypeTree tree(kMemTypeTree);
    StoredController source;
    BuildControllerTree(source, tree);
    // Both readers have their own way of noticing the end of the data, so each is run on the same
    // bytes.
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant" : "fast");
        ScopedLogCapture log;
        StoredController read;
        EXPECT_FALSE(tolerant ? ReadControllerTolerant(read, tree.Root(), bytes) : ReadControllerFast(read, bytes));
        // The reader reports its corruption error (once per limit the
        // position passes: the data's length and the object's range).
        EXPECT_GE(log.Count(), 1u);
        // After the failure the count and the pointer must agree. A count left at its huge value
        // beside a null pointer would send the next loop over the layers through null.
        EXPECT_EQ(read.root->m_LayerCount, 0u);
        EXPECT_TRUE(read.root->m_LayerArray.IsNull());
    }
}

TEST(ControllerConstantTransfer, TheTypeTreeNamesTheStoredFieldsWithTheirSizesFlagsAndVersions)
{
    StoredController stored;
    TypeTree tree(kMemTypeTree);
    BuildControllerTree(stored, tree);
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator state =
        FindTypeTreeNodeByPath(root, "m_Controller.m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data");
    ASSERT_FALSE(state.IsNull());
    EXPECT_STREQ(state.Type(), "StateConstant");
    // The versions matter beyond the name check: they are how the tolerant reader tells which
    // conversions older data needs.
    EXPECT_EQ(state.GetNode().m_Version, 3);
    std::vector<std::string> names;
    for (TypeTreeIterator child = state.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_TransitionConstantArray", "m_BlendTreeConstantIndexArray", "m_BlendTreeConstantArray", "m_NameID",
                                               "m_PathID", "m_FullPathID", "m_TagID", "m_SpeedParamID", "m_MirrorParamID", "m_CycleOffsetParamID",
                                               "m_TimeParamID", "m_Speed", "m_CycleOffset", "m_IKOnFeet", "m_WriteDefaultValues", "m_Loop", "m_Mirror"};
    // The whole list is compared, so a field that is added, renamed or moved fails here; the order
    // is the order in the stream.
    EXPECT_EQ(names, expected) << "no m_LeafInfoArray";
    EXPECT_EQ(FindTypeTreeNodeByPath(state, "m_Mirror").GetNode().m_ByteSize, 1);
    EXPECT_EQ(FindTypeTreeNodeByPath(state, "m_Speed").GetNode().m_ByteSize, 4);
    const TypeTreeIterator node = FindTypeTreeNodeByPath(state, "m_BlendTreeConstantArray.Array.data.data.m_NodeArray.Array.data.data");
    EXPECT_STREQ(node.Type(), "BlendTreeNodeConstant");
    EXPECT_EQ(node.GetNode().m_Version, 2);
    EXPECT_STREQ(FindTypeTreeNodeByPath(node, "m_Blend2dData").Type(), "OffsetPtr");
    const TypeTreeIterator position = FindTypeTreeNodeByPath(root, "m_Controller.m_DefaultValues.data.m_PositionValues.Array.data");
    EXPECT_STREQ(position.Type(), "float3");
    // Masked first, because the node may carry other flags as well.
    EXPECT_EQ(position.GetNode().m_MetaFlag & kMathValueFlag, uint32_t(kMathValueFlag));
    // The vector has a fourth lane in memory, but none in the stored layout.
    EXPECT_TRUE(FindTypeTreeNodeByPath(position, "w").IsNull());
    // The cast is literally part of the stored field name. Tidying it would make the name differ
    // from that in existing data.
    EXPECT_STREQ(FindTypeTreeNodeByPath(root, "m_Controller.m_LayerArray.Array.data.data.(int&)m_LayerBlendingMode").Type(), "int");
}

namespace
{
// Older data built by hand: a controller of one state machine with one
// state holding one blend tree; the callbacks add fields at each level.
struct OldLayout
{
    // The versions start at the current numbers, so a case lowers only the one whose conversion it
    // wants to see.
    int16_t stateVersion = 3;
    int16_t nodeVersion = 2;
    std::function<void(StoredTreeBuilder&, StoredBytes&)> controllerFields;
    std::function<void(StoredTreeBuilder&, StoredBytes&)> machineFields;
    std::function<void(StoredTreeBuilder&, StoredBytes&)> stateFields;
    // One callback per node, in array order. The number of callbacks is also the stored node
    // count.
    std::vector<std::function<void(StoredTreeBuilder&, StoredBytes&)>> nodes;
};

// Leaves four levels open, so the caller adds the record's fields next and ends with
// ClosePointerArray. The element layout enters the tree once, while the caller must put the bytes
// of as many records as it passed in count.
void OpenPointerArray(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, const char* type, int32_t count, int16_t version = 1)
{
    tree.Open(name, "vector").OpenArray().Open("data", "OffsetPtr").Open("data", type, false, version);
    bytes.Put<int32_t>(count);
}

void ClosePointerArray(StoredTreeBuilder& tree)
{
    // Closes the record, the pointer slot, the array and the vector, the reverse of the four
    // levels opened above.
    tree.Close().Close().Close().Close();
}

// The tree gets one element description whatever the length, and the bytes get the count and every
// value.
void U32Array(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, std::vector<uint32_t> values)
{
    tree.Open(name, "vector").OpenArray().Leaf("data", "unsigned int", 4).Close().Close();
    bytes.Put<int32_t>(int32_t(values.size()));
    for (uint32_t value : values)
        bytes.Put(value);
}

// Tree and bytes are built side by side and must list the fields in the same order, since the
// reader finds a field's bytes only by walking the tree. Fields a callback leaves out are absent
// from the data, as in older files.
void ReadOld(const OldLayout& layout, StoredController& stored)
{
    StoredTreeBuilder tree;
    StoredBytes bytes;
    tree.Open("Base", "AnimatorController").Leaf("m_ControllerSize", "unsigned int", 4);
    bytes.Put<uint32_t>(0);
    tree.Open("m_Controller", "ControllerConstant");
    if (layout.controllerFields)
        layout.controllerFields(tree, bytes);
    OpenPointerArray(tree, bytes, "m_StateMachineArray", "StateMachineConstant", 1);
    if (layout.machineFields)
        layout.machineFields(tree, bytes);
    OpenPointerArray(tree, bytes, "m_StateConstantArray", "StateConstant", 1, layout.stateVersion);
    OpenPointerArray(tree, bytes, "m_BlendTreeConstantArray", "BlendTreeConstant", 1);
    // Every node shares the first node's stored layout.
    OpenPointerArray(tree, bytes, "m_NodeArray", "BlendTreeNodeConstant", int32_t(layout.nodes.size()), layout.nodeVersion);
    for (size_t i = 0; i < layout.nodes.size(); ++i)
    {
        // Later nodes describe themselves into a throwaway tree and add only their bytes to the
        // real stream. A second description would give the element duplicate fields, and a node
        // with other fields than the first would be misread.
        StoredTreeBuilder scratch;
        scratch.Open("x", "x");
        layout.nodes[i](i == 0 ? tree : scratch, bytes);
    }
    // Closes the nodes and then the trees, which brings the builder back to the state record, so
    // the state's extra fields come after its trees in the stream.
    ClosePointerArray(tree);
    ClosePointerArray(tree);
    if (layout.stateFields)
        layout.stateFields(tree, bytes);
    ClosePointerArray(tree);
    ClosePointerArray(tree);
    // Closes the constant and the base node. Every Open needs its Close, or later fields would end
    // up under the wrong parent.
    tree.Close().Close();
    StoredLayoutReader reader(tree, bytes);
    reader.Reader().TransferRoot(stored, "AnimatorController");
    // A mismatch between tree and bytes can carry the reader past the end, so this also guards the
    // hand-built layout itself.
    EXPECT_FALSE(reader.Reader().IsOutOfBounds());
}

auto NodeWithClip(uint32_t clip)
{
    // The clip is captured by value because the callback runs later, inside ReadOld.
    return [clip](StoredTreeBuilder& tree, StoredBytes& bytes) {
        tree.Leaf("m_ClipID", "unsigned int", 4);
        bytes.Put(clip);
    };
}
} // namespace

TEST(ControllerConstantTransfer, OlderDataIsConvertedByTheTolerantReader)
{
    // Supplies the pairs of old and new field names; the second half of the test reads several
    // fields under their former names.
    RegisterAnimatorNameConversions();
    auto cycleOffset = [](StoredTreeBuilder& tree, StoredBytes& bytes) {
        tree.Leaf("m_CycleOffset", "float", 4);
        bytes.Put(0.5f);
    };
    // Leaf info maps clip ids to indices: an id at position p of the list becomes p plus the
    // offset. With the ids 11 and 12 and offset 4, clip 12 at position 1 becomes 5.
    auto leafInfo = [cycleOffset](StoredTreeBuilder& tree, StoredBytes& bytes) {
        cycleOffset(tree, bytes);
        tree.Open("m_LeafInfoArray", "vector").OpenArray().Open("data", "LeafInfoConstant");
        bytes.Put<int32_t>(1);
        U32Array(tree, bytes, "m_IDArray", {11, 12});
        tree.Leaf("m_IndexOffset", "unsigned int", 4).Close().Close().Close();
        bytes.Put<uint32_t>(4);
    };
    struct Case
    {
        const char* name;
        int16_t stateVersion;
        float cycleOffset;
        uint32_t firstClip;
    };
    // All three cases store the same fields and bytes and differ only in the state's version, so
    // the version alone decides what is converted.
    const Case cases[] = {
        {"version 3 keeps what it read", 3, 0.5f, 12},
        {"version 2 turns clip ids into clip indices", 2, 0.5f, 5},
        {"version 1 also drops the cycle offset", 1, 0.0f, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OldLayout layout;
        layout.stateVersion = c.stateVersion;
        layout.stateFields = leafInfo;
        // Id 12 is in the leaf info list and 99 is not, which shows both the conversion and its
        // limit.
        layout.nodes = {NodeWithClip(12), NodeWithClip(99)};
        StoredController read;
        ReadOld(layout, read);
        const StateConstant& state = StateOf(*read.root, 0, 0);
        EXPECT_EQ(state.m_CycleOffset, c.cycleOffset);
        const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[0].Get();
        EXPECT_EQ(tree.m_NodeArray[0]->m_ClipID, c.firstClip);
        EXPECT_EQ(tree.m_NodeArray[1]->m_ClipID, 99u) << "an id without leaf info stays";
    }

    // Transitions without exit time, interruption and self fields; old names.
    OldLayout old;
    // The layer array and its motion set index carry former names here, and must arrive as
    // m_LayerArray and m_StateMachineSynchronizedLayerIndex.
    old.controllerFields = [](StoredTreeBuilder& tree, StoredBytes& bytes) {
        OpenPointerArray(tree, bytes, "m_HumanLayerArray", "LayerConstant", 1);
        tree.Leaf("m_StateMachineMotionSetIndex", "unsigned int", 4);
        bytes.Put<uint32_t>(3);
        ClosePointerArray(tree);
    };
    old.machineFields = [](StoredTreeBuilder& tree, StoredBytes& bytes) {
        tree.Leaf("m_MotionSetCount", "unsigned int", 4);
        bytes.Put<uint32_t>(4);
    };
    // The state's single m_ID has to arrive in m_PathID. Its transition stores nothing but a
    // destination, so the remaining fields show what a read leaves in place.
    old.stateFields = [](StoredTreeBuilder& tree, StoredBytes& bytes) {
        tree.Leaf("m_ID", "unsigned int", 4);
        bytes.Put<uint32_t>(77);
        OpenPointerArray(tree, bytes, "m_TransitionConstantArray", "TransitionConstant", 1);
        tree.Leaf("m_DestinationState", "unsigned int", 4);
        bytes.Put<uint32_t>(1);
        ClosePointerArray(tree);
    };
    // A node of the first version keeps its 1D thresholds on itself.
    old.nodeVersion = 1;
    // Three thresholds directly on the node; the current layout keeps them in a separate record
    // that the conversion has to create.
    old.nodes = {[](StoredTreeBuilder& tree, StoredBytes& bytes) {
        tree.Open("m_ChildThresholdArray", "vector").OpenArray().Leaf("data", "float", 4).Close().Close();
        bytes.Put<int32_t>(3).Put(0.0f).Put(0.5f).Put(1.0f);
    }};
    StoredController read;
    ReadOld(old, read);
    ASSERT_EQ(read.root->m_LayerCount, 1u);
    EXPECT_EQ(read.root->m_LayerArray[0]->m_StateMachineSynchronizedLayerIndex, 3u);
    EXPECT_EQ(read.root->m_StateMachineArray[0]->m_SynchronizedLayerCount, 4u);
    const StateConstant& state = StateOf(*read.root, 0, 0);
    EXPECT_EQ(state.m_PathID, 77u);
    const TransitionConstant& transition = *state.m_TransitionConstantArray[0].Get();
    EXPECT_EQ(transition.m_DestinationState, 1u);
    // Fields missing from the data keep the values a new record has, 0.9 here, instead of becoming
    // zero.
    EXPECT_EQ(transition.m_ExitTime, 0.9f);
    EXPECT_TRUE(transition.m_OrderedInterruption);
    EXPECT_FALSE(transition.m_CanTransitionToSelf);
    EXPECT_TRUE(read.root->m_Values.IsNull()) << "a pointer field the data lacks creates nothing";
    const BlendTreeNodeConstant& node = *state.m_BlendTreeConstantArray[0]->m_NodeArray[0].Get();
    ASSERT_FALSE(node.m_Blend1dData.IsNull());
    const Blend1dDataConstant& thresholds = *node.m_Blend1dData.Get();
    // The count must move along with the array, or the new record would have thresholds that
    // nobody reads.
    ASSERT_EQ(thresholds.m_ChildCount, 3u);
    EXPECT_EQ(thresholds.m_ChildThresholdArray[1], 0.5f);
    EXPECT_EQ(thresholds.m_ChildThresholdArray[2], 1.0f);
}

TEST(ControllerConstantValidation, EveryIndexOutOfRangeIsRefused)
{
    struct Case
    {
        const char* name;
        // Changes a valid constant in one respect. The allocator is passed for changes that need
        // new records, which must live as long as the constant.
        std::function<void(ControllerConstant&, ChainedAllocator&)> corrupt;
    };
    auto machine = [](ControllerConstant& c) -> StateMachineConstant& { return *c.m_StateMachineArray[0].Get(); };
    auto state = [machine](ControllerConstant& c, uint32_t s) -> StateConstant& { return *machine(c).m_StateConstantArray[s].Get(); };
    // The accessors return references into the constant, so a case edits the record in place.
    // State 0 holds the 1D tree and state 1 the 2D tree.
    auto node = [state](ControllerConstant& c, uint32_t s, uint32_t n) -> BlendTreeNodeConstant& {
        return *state(c, s).m_BlendTreeConstantArray[0]->m_NodeArray[n].Get();
    };
    // Most cases use the first number that no longer fits: state machine 1 of one, motion set 2 of
    // two, state 2 of two, clip 2 of two. An off-by-one comparison in the validation would
    // therefore be caught.
    const Case cases[] = {
        {"a layer's state machine", [](ControllerConstant& c, ChainedAllocator&) { c.m_LayerArray[0]->m_StateMachineIndex = 1; }},
        {"a layer's motion set", [](ControllerConstant& c, ChainedAllocator&) { c.m_LayerArray[1]->m_StateMachineSynchronizedLayerIndex = 2; }},
        {"two layers on one motion set", [](ControllerConstant& c, ChainedAllocator&) { c.m_LayerArray[1]->m_StateMachineSynchronizedLayerIndex = 0; }},
        {"the default state", [machine](ControllerConstant& c, ChainedAllocator&) { machine(c).m_DefaultState = 2; }},
        {"a transition's state", [state](ControllerConstant& c, ChainedAllocator&) { state(c, 0).m_TransitionConstantArray[0]->m_DestinationState = 2; }},
        {"a transition's selector",
         [state](ControllerConstant& c, ChainedAllocator&) { state(c, 1).m_TransitionConstantArray[0]->m_DestinationState = 30001; }},
        {"an any-state transition",
         [machine](ControllerConstant& c, ChainedAllocator&) { machine(c).m_AnyStateTransitionConstantArray[0]->m_DestinationState = 29999; }},
        {"a selector transition",
         [machine](ControllerConstant& c, ChainedAllocator&) {
             // Selector transitions use the same destination numbers as other transitions, so 5
             // means a state, and there are only two.
             machine(c).m_SelectorStateConstantArray[0]->m_TransitionConstantArray[0]->m_Destination = 5;
         }},
        {"a blend tree index", [state](ControllerConstant& c, ChainedAllocator&) { state(c, 0).m_BlendTreeConstantIndexArray[0] = 1; }},
        {"a missing motion set", [state](ControllerConstant& c, ChainedAllocator&) { state(c, 0).m_BlendTreeConstantIndexCount = 0; }},
        {"a child before its parent", [node](ControllerConstant& c, ChainedAllocator&) { node(c, 0, 0).m_ChildIndices[0] = 0; }},
        {"a child past the nodes", [node](ControllerConstant& c, ChainedAllocator&) { node(c, 0, 0).m_ChildIndices[1] = 3; }},
        {"a leaf's clip", [node](ControllerConstant& c, ChainedAllocator&) { node(c, 1, 3).m_ClipID = 2; }},
        {"thresholds for fewer children", [node](ControllerConstant& c, ChainedAllocator&) { node(c, 0, 0).m_Blend1dData->m_ChildCount = 1; }},
        {"a neighbour past the children",
         [node](ControllerConstant& c, ChainedAllocator&) { node(c, 1, 0).m_Blend2dData->m_ChildNeighborListArray[2].m_NeighborArray[0] = 3; }},
        {"too few pair vectors", [node](ControllerConstant& c, ChainedAllocator&) { node(c, 1, 0).m_Blend2dData->m_ChildPairVectorCount = 8; }},
        {"an unknown blend type", [node](ControllerConstant& c, ChainedAllocator&) { node(c, 0, 0).m_BlendType = 5; }},
        {"a parameter's slot", [](ControllerConstant& c, ChainedAllocator&) { c.m_Values->m_ValueArray[2].m_Index = 1; }},
        {"shared children reaching more leaves than nodes",
         [](ControllerConstant& c, ChainedAllocator& a) {
             // Each inner node leads to the next two: the leaves are reached
             // 8 times from 6 nodes.
             BlendTreeConstant& tree = *c.m_StateMachineArray[0]->m_StateConstantArray[0]->m_BlendTreeConstantArray[0].Get();
             std::initializer_list<BlendTreeNodeConstant*> nodes = {New<BlendTreeNodeConstant>(a), New<BlendTreeNodeConstant>(a),
                                                                    New<BlendTreeNodeConstant>(a), New<BlendTreeNodeConstant>(a),
                                                                    Leaf(a, 0), Leaf(a, 1)};
             // Replaces the tree's node array as a whole; the earlier nodes stay in the allocator
             // unused.
             SetPointers(a, tree.m_NodeCount, tree.m_NodeArray, nodes);
             // Each child lies after its parent and within the six nodes, so the index checks
             // alone would accept this. Counted from the end, node 3 reaches 2 leaves, node 2
             // reaches 2 + 1 = 3, node 1 reaches 3 + 2 = 5 and node 0 reaches 5 + 3 = 8.
             const uint32_t children[][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};
             for (uint32_t i = 0; i < 4; ++i)
             {
                 BlendTreeNodeConstant& inner = *tree.m_NodeArray[i].Get();
                 SetArray<uint32_t>(a, inner.m_ChildCount, inner.m_ChildIndices, {children[i][0], children[i][1]});
                 Blend1dDataConstant* data = New<Blend1dDataConstant>(a);
                 // Two thresholds for two children keep the nodes valid in every other respect, so
                 // a refusal can only be due to the number of leaves reached.
                 SetArray<float>(a, data->m_ChildCount, data->m_ChildThresholdArray, {0.0f, 1.0f});
                 inner.m_Blend1dData.Set(data);
             }
         }},
    };
    {
        ChainedAllocator allocator(4096, kMemAnimation);
        const char* reason = "";
        // The unchanged constant must pass first; otherwise the refusals below could have a cause
        // that has nothing to do with the corruption.
        EXPECT_TRUE(kinora::ValidateControllerConstant(*MakeConstant(allocator), 2, reason)) << reason;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case gets a new allocator and constant, so no corruption carries over into the
        // next.
        ChainedAllocator allocator(4096, kMemAnimation);
        ControllerConstant* constant = MakeConstant(allocator);
        c.corrupt(*constant, allocator);
        const char* reason = "";
        EXPECT_FALSE(kinora::ValidateControllerConstant(*constant, 2, reason));
        // A refusal must also say why. The text starts out empty, so this fails if the validation
        // returns false without setting it.
        EXPECT_STRNE(reason, "");
    }
}
