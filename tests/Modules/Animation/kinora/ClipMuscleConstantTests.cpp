// The compiled clip's stored form in every transfer kind, its upgrades from
// older versions, its reading of sizes and counts from files, and its
// relocatable memory block.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Modules/Animation/kinora/StoredCompiledClip.h"
#include "tests/Support/LogCapture.h"

namespace kinora
{
// It sits in the same namespace as ValueDelta so that argument-dependent lookup finds it when
// std::vector comparisons and EXPECT_EQ need it; in the anonymous namespace below, the standard
// library's templates would not see it. The floats are compared exactly, which suits values that
// are copied and never computed.
bool operator==(const ValueDelta& a, const ValueDelta& b)
{
    return a.m_Start == b.m_Start && a.m_Stop == b.m_Stop;
}
} // namespace kinora

namespace
{
using kinora::ClipMuscleConstant;
using kinora::memory::ChainedAllocator;

using CompiledClipHolder = AnimationTests::StoredCompiledClip;

// Runs the Transfer of the given object against a tree builder, so the tree describes that
// object's own layout and version numbers. Passing one of the older forms below gives the tree
// that an old file would carry. The root name matches the one used by Write and the two readers.
template <class Stored>
void BuildTree(Stored& stored, TypeTree& tree)
{
    TypeTreeBuildTransfer builder(tree, 0);
    builder.TransferRoot(stored, "AnimationClip");
}

// Takes a non-const reference because transferring can change the object: a holder without a
// constant gets one while it is written. Callers that need untouched input must keep that in mind.
template <class Stored>
dynamic_array<uint8_t> Write(Stored& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    writer.TransferRoot(stored, "AnimationClip");
    EXPECT_TRUE(writer.CompleteWriting());
    return bytes;
}

// Whether the read stayed in bounds.
bool ReadFast(CompiledClipHolder& holder, const dynamic_array<uint8_t>& bytes)
{
    // This reader gets no type tree, so the bytes must already be in the current layout. Older
    // forms have to go through ReadTolerant.
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    reader.TransferRoot(holder, "AnimationClip");
    return !reader.HasFailed();
}

// Reads with the help of a tree that says how the bytes are laid out, so the stored form may
// differ from what the holder expects. The tree has to describe exactly these bytes; build it from
// the object they were written from.
bool ReadTolerant(CompiledClipHolder& holder, const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    // The cached reader works on this local copy, which must outlive the read, so it is declared
    // before both readers.
    dynamic_array<uint8_t> copy(bytes);
    MemoryCacheReader source(copy);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, int64_t(copy.size()), 0, kMemSerialization).InitRead(&source, 0, copy.size());
    reader.TransferRoot(holder, "AnimationClip");
    // The result is taken while the read is still open, before End finishes the cached reader.
    const bool inBounds = !reader.IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

// Sets a count and its pointer together, so the two cannot disagree. The elements are copied with
// memcpy, so T must be trivially copyable, and their memory belongs to the allocator, which has to
// outlive the structure that points to them.
template <class T>
void FillArray(RuntimeBaseAllocator& allocator, uint32_t& count, kinora::OffsetPtr<T>& data, std::vector<T> values)
{
    T* elements = static_cast<T*>(allocator.Allocate(values.size() * sizeof(T), alignof(T)));
    std::memcpy(elements, values.data(), values.size() * sizeof(T));
    count = uint32_t(values.size());
    // An OffsetPtr holds the distance from itself to its target, so the field passed in must
    // already be at its final address. Copying the field elsewhere without its target would make
    // it point to the wrong place.
    data.Set(elements);
}

// Copies the elements out so that two arrays can be compared by value with EXPECT_EQ. A null
// pointer gives an empty vector whatever the count says, so checks on a null array do not prove
// that its count is 0.
template <class T>
std::vector<T> ArrayOf(uint32_t count, const kinora::OffsetPtr<T>& data)
{
    return data.IsNull() ? std::vector<T>() : std::vector<T>(data.Get(), data.Get() + count);
}

// A constant with every part set: pose values, a clip with words, samples
// and constants, deltas and reference values.
ClipMuscleConstant* MakeFilledConstant(ChainedAllocator& allocator)
{
    // The constant and what hangs from it live in the given allocator, so the result is valid only
    // as long as that allocator. The values set here and the checks in ExpectSameAsFilled belong
    // together: change one and the other must follow.
    ClipMuscleConstant* c = kinora::CreateClipMuscleConstant(allocator);
    c->m_DeltaPose.m_RootX.t = {1.0f, 2.0f, 3.0f, 0.0f};
    c->m_DeltaPose.m_GoalArray[3].m_HintT = {4.0f, 5.0f, 6.0f, 0.0f};
    c->m_DeltaPose.m_LeftHandPose.m_DoFArray[19] = 7.0f;
    c->m_DeltaPose.m_DoFArray[54] = 8.0f;
    // Entry 20 is the last of the 21 translation values, so an array that is cut short or shifted
    // shows up in the comparison.
    c->m_DeltaPose.m_TDoFArray[20] = {9.0f, 10.0f, 11.0f, 0.0f};
    c->m_StopX.q = {0.5f, 0.5f, 0.5f, 0.5f};
    c->m_AverageSpeed = {0.25f, 0.5f, 0.75f, 0.0f};
    c->m_StartTime = 0.5f;
    c->m_StopTime = 2.5f;
    c->m_AverageAngularSpeed = 3.0f;
    // The indices run from 1000 to 1199. None equals the default -1, and the stored pair 200, 1000
    // (count, then first index) lets a test find the array in the written bytes.
    for (uint32_t i = 0; i < ClipMuscleConstant::kIndexCount; ++i)
        c->m_IndexArray[i] = int32_t(1000 + i);
    // The clip is constructed in allocator memory, so its members start from their defaults and
    // the parts not filled below stay empty.
    kinora::Clip* clip = new (allocator.Allocate(sizeof(kinora::Clip), 8)) kinora::Clip();
    FillArray<uint32_t>(allocator, clip->m_StreamedClip.dataCount, clip->m_StreamedClip.data, {1, 2, 3});
    clip->m_StreamedClip.curveCount = 2;
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_SampleRate = 30.0f;
    FillArray<float>(allocator, clip->m_DenseClip.m_SampleArrayCount, clip->m_DenseClip.m_SampleArray, {0.5f, 1.5f});
    FillArray<float>(allocator, clip->m_ConstantClip.dataCount, clip->m_ConstantClip.data, {4.0f});
    c->m_Clip.Set(clip);
    FillArray<kinora::ValueDelta>(allocator, c->m_ValueArrayDeltaCount, c->m_ValueArrayDelta, {{1.0f, 2.0f}});
    FillArray<float>(allocator, c->m_ValueArrayReferencePoseCount, c->m_ValueArrayReferencePose, {6.0f, 7.0f});
    c->m_LoopTime = true;
    c->m_HeightFromFeet = true;
    return c;
}

// Works for a constant from either reader. Besides the values set by MakeFilledConstant it checks
// two that were left at their defaults, the scale of m_StopX and m_StartAtOrigin, so a read that
// overwrites defaults with zeros fails too.
void ExpectSameAsFilled(const ClipMuscleConstant& c)
{
    EXPECT_EQ(c.m_DeltaPose.m_RootX.t.z, 3.0f);
    EXPECT_EQ(c.m_DeltaPose.m_GoalArray[3].m_HintT.y, 5.0f);
    EXPECT_EQ(c.m_DeltaPose.m_LeftHandPose.m_DoFArray[19], 7.0f);
    EXPECT_EQ(c.m_DeltaPose.m_DoFArray[54], 8.0f);
    EXPECT_EQ(c.m_DeltaPose.m_TDoFArray[20].z, 11.0f);
    EXPECT_EQ(c.m_StopX.q.w, 0.5f);
    EXPECT_EQ(c.m_StopX.s.x, 1.0f);
    EXPECT_EQ(c.m_AverageSpeed.z, 0.75f);
    EXPECT_EQ(c.m_StopTime, 2.5f);
    EXPECT_EQ(c.m_AverageAngularSpeed, 3.0f);
    EXPECT_EQ(c.m_IndexArray[0], 1000);
    EXPECT_EQ(c.m_IndexArray[199], 1199);
    // A fatal failure returns from this helper only; the calling test carries on with its next
    // line. The check is needed here because the clip is dereferenced right after it.
    ASSERT_NE(c.m_Clip.Get(), nullptr);
    const kinora::Clip& clip = *c.m_Clip.Get();
    EXPECT_EQ(ArrayOf(clip.m_StreamedClip.dataCount, clip.m_StreamedClip.data), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 2u);
    EXPECT_EQ(clip.m_DenseClip.m_SampleRate, 30.0f);
    EXPECT_EQ(ArrayOf(clip.m_DenseClip.m_SampleArrayCount, clip.m_DenseClip.m_SampleArray), (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(ArrayOf(clip.m_ConstantClip.dataCount, clip.m_ConstantClip.data), (std::vector<float>{4.0f}));
    EXPECT_EQ(ArrayOf(c.m_ValueArrayDeltaCount, c.m_ValueArrayDelta), (std::vector<kinora::ValueDelta>{{1.0f, 2.0f}}));
    EXPECT_EQ(ArrayOf(c.m_ValueArrayReferencePoseCount, c.m_ValueArrayReferencePose), (std::vector<float>{6.0f, 7.0f}));
    EXPECT_TRUE(c.m_LoopTime);
    EXPECT_TRUE(c.m_HeightFromFeet);
    EXPECT_TRUE(c.m_StartAtOrigin);
}

// The index of the first run of the four bytes of each value, or -1.
int64_t FindWords(const dynamic_array<uint8_t>& bytes, std::initializer_list<int32_t> words)
{
    // The words are compared in the machine's own byte order, the same order in which PutWord
    // stores a value.
    std::vector<uint8_t> pattern(words.size() * 4);
    std::memcpy(pattern.data(), words.begin(), pattern.size());
    // Moves on by one byte at a time, so the match may start at an unaligned position. Adding the
    // pattern size on the left avoids an unsigned underflow: with fewer bytes than the pattern the
    // loop does not run and the result is -1.
    for (size_t i = 0; i + pattern.size() <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern.data(), pattern.size()) == 0)
            return int64_t(i);
    return -1;
}

// Overwrites four bytes in place without checking the position. The caller must make sure that at
// is not negative, which is why FindWords results are asserted first, and that four bytes remain
// there.
void PutWord(dynamic_array<uint8_t>& bytes, int64_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Older stored forms, field by field.
struct StoredFloat3
{
    float x = 0, y = 0, z = 0;
    static const char* GetTypeString() { return "float3"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// Stores just the translation values of a pose; the other pose fields are absent from the data, so
// a tolerant read finds nothing for them. The version is a plain member, so a test can choose
// which upgrade the reader applies.
struct StoredPose
{
    int32_t version = 2;
    dynamic_array<StoredFloat3> tdof{kMemTempAlloc};
    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        // The array is resizable but carries the type name of the fixed-size one, so a test can
        // store 20 or 21 entries under the name the current pose uses.
        transfer.TransferWithTypeString(tdof, "m_TDoFArray", "staticvector");
    }
};

// A cut-down constant with the fields the upgrades touch. Field names and type strings must stay
// equal to those of the current constant, because the tolerant read matches stored fields to
// current ones through the tree.
struct StoredConstant
{
    int32_t version = 3;
    StoredPose pose;
    dynamic_array<int32_t> indices{kMemTempAlloc};
    bool loopTime = false;
    bool loopBlend = false;
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(pose, "m_DeltaPose");
        transfer.TransferWithTypeString(indices, "m_IndexArray", "staticvector");
        transfer.Transfer(loopTime, "m_LoopTime");
        // This field comes after the index array, so reading it correctly also shows that the
        // reader left the array at the right place.
        transfer.Transfer(loopBlend, "m_LoopBlend");
    }
};

// Takes the place of the holder at the root: the size first, then the constant. The size stays 0
// here, which reserves no memory and still makes a constant.
struct StoredClip
{
    uint32_t size = 0;
    StoredConstant constant;
    static const char* GetTypeString() { return "AnimationClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(size, "m_MuscleClipSize");
        transfer.Transfer(constant, "m_MuscleClip");
    }
};

// The tree and the bytes come from the same object, so the versions and layout in the tree are
// those of the data. Set version numbers and fill the arrays before calling this.
void ReadStored(CompiledClipHolder& holder, StoredClip& stored)
{
    TypeTree tree(kMemTypeTree);
    BuildTree(stored, tree);
    EXPECT_TRUE(ReadTolerant(holder, tree, Write(stored)));
}
} // namespace

TEST(ClipMuscleConstant, ANewConstantHasTheDefaults)
{
    ClipMuscleConstant c;
    EXPECT_EQ(c.m_StartTime, 0.0f);
    EXPECT_EQ(c.m_StopTime, 1.0f);
    EXPECT_TRUE(c.m_Clip.IsNull());
    for (int32_t index : c.m_IndexArray)
        ASSERT_EQ(index, -1);
    EXPECT_EQ(c.m_ValueArrayDeltaCount, 0u);
    EXPECT_TRUE(c.m_ValueArrayReferencePose.IsNull());
    EXPECT_TRUE(c.m_StartAtOrigin);
    EXPECT_TRUE(c.m_KeepOriginalPositionY);
    EXPECT_FALSE(c.m_LoopTime || c.m_Mirror || c.m_KeepOriginalOrientation || c.m_HeightFromFeet);
    // Transforms start as the identity: no translation, a rotation with w = 1 and scale 1, the
    // fourth lane of the scale included. That lane matters because the memory block copies it as
    // well.
    for (const kinora::xform* x : {&c.m_StartX, &c.m_StopX, &c.m_DeltaPose.m_RootX, &c.m_DeltaPose.m_GoalArray[2].m_X})
    {
        EXPECT_EQ(x->q.w, 1.0f);
        EXPECT_EQ(x->s.y, 1.0f);
        EXPECT_EQ(x->s.w, 1.0f);
        EXPECT_EQ(x->t.x, 0.0f);
    }
    EXPECT_EQ(c.m_DeltaPose.m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_EQ(c.m_DeltaPose.m_TDoFArray[20].x, 0.0f);
}

TEST(ClipMuscleConstant, TheTypeTreeNamesEveryFieldOnceInOrder)
{
    CompiledClipHolder holder;
    TypeTree tree(kMemTypeTree);
    BuildTree(holder, tree);
    EXPECT_EQ(holder.constant, nullptr) << "the tree is built from a temporary constant";
    TypeTreeIterator root = tree.Root().Children();
    ASSERT_STREQ(root.Name(), "m_MuscleClipSize");
    EXPECT_STREQ(root.Type(), "unsigned int");
    const TypeTreeIterator constant = root.Next();
    ASSERT_STREQ(constant.Type(), "ClipMuscleConstant");
    EXPECT_EQ(constant.GetNode().m_Version, 3);
    std::vector<std::string> names;
    for (TypeTreeIterator child = constant.Children(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    // Fatal because the checks below index the list up to 26.
    ASSERT_EQ(names.size(), 27u);
    EXPECT_EQ(names[0], "m_DeltaPose:HumanPose");
    EXPECT_EQ(names[5], "m_AverageSpeed:float3");
    EXPECT_EQ(names[6], "m_Clip:OffsetPtr");
    EXPECT_EQ(names[13], "m_IndexArray:staticvector");
    EXPECT_EQ(names[14], "m_ValueArrayDelta:vector");
    EXPECT_EQ(names[26], "m_HeightFromFeet:bool");
    EXPECT_EQ(constant.Children().GetNode().m_Version, 2) << "the pose";
    TypeTreeIterator averageSpeed = constant.Children();
    // Five steps from entry 0 reach entry 5, m_AverageSpeed; its Next is then entry 6, m_Clip,
    // which the last two checks look into.
    for (int i = 0; i < 5; ++i)
        averageSpeed = averageSpeed.Next();
    EXPECT_NE(averageSpeed.GetNode().m_MetaFlag & kMathValueFlag, 0u);
    TypeTreeIterator last = constant.Children().Last();
    // The flags are entries 16 to 26, eleven bools of one byte, so this one Align pads 11 bytes to
    // 12.
    EXPECT_NE(last.GetNode().m_MetaFlag & kAlignAfterFieldFlag, 0u) << "one Align after the last flag";
    EXPECT_STREQ(averageSpeed.Next().Children().Name(), "data");
    EXPECT_STREQ(averageSpeed.Next().Children().Type(), "Clip");
}

TEST(ClipMuscleConstant, WrittenConstantsReadBackThroughBothReaders)
{
    CompiledClipHolder source;
    source.constant = MakeFilledConstant(source.allocator);
    // The size must be computed after the constant is filled and before writing, since it goes
    // into the stream as the first field and tells the reader how much to reserve.
    source.size = kinora::ComputeClipMuscleConstantBlobSize(*source.constant);
    const dynamic_array<uint8_t> bytes = Write(source);

    CompiledClipHolder fast;
    ASSERT_TRUE(ReadFast(fast, bytes));
    ASSERT_NE(fast.constant, nullptr);
    ExpectSameAsFilled(*fast.constant);
    EXPECT_EQ(fast.size, source.size);
    // The stored size reserved one block holding everything read.
    ASSERT_NE(fast.allocator.GetFirstBlock(), nullptr);
    EXPECT_EQ(fast.allocator.GetFirstBlock()->payloadSize, source.size);
    EXPECT_EQ(fast.allocator.GetFirstBlock()->next, nullptr);

    TypeTree tree(kMemTypeTree);
    // The tree is built from the object that was written, so it matches the bytes read below.
    BuildTree(source, tree);
    CompiledClipHolder tolerant;
    ASSERT_TRUE(ReadTolerant(tolerant, tree, bytes));
    ASSERT_NE(tolerant.constant, nullptr);
    ExpectSameAsFilled(*tolerant.constant);

    // Read again into the same constant: arrays take new memory, values stay.
    ASSERT_TRUE(ReadFast(fast, bytes));
    ExpectSameAsFilled(*fast.constant);
}

TEST(ClipMuscleConstant, WritingWithoutAConstantMakesOneAndWritesStaticArraysInFull)
{
    // No constant is created here, so the transfer has to supply one. The sizes summed below come
    // to 2144 bytes; a transform takes 40 of them, 160 for the four.
    CompiledClipHolder holder;
    const dynamic_array<uint8_t> bytes = Write(holder);
    ASSERT_NE(holder.constant, nullptr) << "the clip keeps the constant the writer made";
    ASSERT_NE(holder.constant->m_Clip.Get(), nullptr) << "and the empty clip written with it";
    // Size, pose (1088), four transforms, the speed, an empty clip (32), six
    // floats, 200 indices with their count, two empty arrays, the flags aligned.
    EXPECT_EQ(bytes.size(), 4u + 1088u + 160u + 12u + 32u + 24u + 804u + 8u + 12u);
    // The word 200 is the stored count and the -1 values are default indices: an index array
    // nobody filled is still written with 200 entries, 4 + 200 * 4 = 804 bytes.
    const int64_t indices = FindWords(bytes, {200, -1, -1});
    ASSERT_GE(indices, 0);

    CompiledClipHolder read;
    ASSERT_TRUE(ReadFast(read, bytes));
    EXPECT_EQ(read.constant->m_Clip.Get()->m_StreamedClip.dataCount, 0u);
    EXPECT_TRUE(read.constant->m_Clip.Get()->m_StreamedClip.data.IsNull()) << "an empty array reads as null";
    EXPECT_TRUE(read.constant->m_ValueArrayDelta.IsNull());
}

TEST(ClipMuscleConstant, OlderVersionsAreUpgradedByTheTolerantRead)
{
    struct Case
    {
        const char* name;
        int32_t version;
        int32_t poseVersion;
        uint32_t tdofCount;
        bool loopBlend;
    };
    const Case cases[] = {
        {"version 3 keeps everything", 3, 2, 21, true},
        {"version 2 moves the indices from 48 up by three", 2, 2, 21, false},
        {"version 1 also takes the loop flag from the blend flag", 1, 2, 21, true},
        {"a version 1 pose reorders its 20 translation values", 3, 1, 20, false},
        {"a version 1 pose with all 21 values keeps them", 3, 1, 21, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredClip stored;
        stored.constant.version = c.version;
        stored.constant.pose.version = c.poseVersion;
        // Each index stores its own position, so the value read back tells which stored entry it
        // came from.
        for (int32_t i = 0; i < 200; ++i)
            stored.constant.indices.push_back(i);
        // Both x and y depend on the position, so an upgrade that moved x alone would be noticed.
        for (uint32_t i = 0; i < c.tdofCount; ++i)
            stored.constant.pose.tdof.push_back(StoredFloat3{float(i), float(i) + 0.5f, 0.0f});
        // The stored m_LoopTime stays false in every case, so a true value after the read can only
        // come from the version 1 upgrade.
        stored.constant.loopBlend = c.loopBlend;
        CompiledClipHolder holder;
        ReadStored(holder, stored);
        ASSERT_NE(holder.constant, nullptr);
        const ClipMuscleConstant& read = *holder.constant;
        for (int32_t i = 0; i < 200; ++i)
        {
            // Entries 0 to 50 keep their values and later ones come from three places earlier:
            // entry 51 reads 48 and entry 199 reads 196. Stored values 197 to 199 drop off the
            // end, and entries 48 to 50 still hold 48 to 50. Version 1 data gets this move as well
            // as the loop flag change.
            const int32_t expected = c.version <= 2 && i >= 51 ? i - 3 : i;
            ASSERT_EQ(read.m_IndexArray[i], expected) << i;
        }
        EXPECT_EQ(read.m_LoopBlend, c.loopBlend);
        EXPECT_EQ(read.m_LoopTime, c.version <= 1 && c.loopBlend);
        const kinora::float3* tdof = read.m_DeltaPose.m_TDoFArray;
        // The reordering depends on the stored count as well as the version. With 20 entries,
        // stored entry 7 moves to 17, 6 to 13, 5 to 9 and 4 to 5, and the entry without stored
        // data becomes zero.
        if (c.poseVersion == 1 && c.tdofCount == 20)
        {
            EXPECT_EQ(tdof[20].x, 0.0f);
            EXPECT_EQ(tdof[20].y, 0.0f);
            EXPECT_EQ(tdof[17].x, 7.0f);
            EXPECT_EQ(tdof[17].y, 7.5f);
            EXPECT_EQ(tdof[13].x, 6.0f);
            EXPECT_EQ(tdof[9].x, 5.0f);
            EXPECT_EQ(tdof[5].x, 4.0f);
            EXPECT_EQ(tdof[4].x, 4.0f) << "entry 4 stays";
        }
        else
        {
            // The count is 21 in the remaining cases, so each entry must hold its own number
            // whichever pose version was stored.
            for (uint32_t i = 0; i < 21; ++i)
                ASSERT_EQ(tdof[i].x, float(i)) << i;
        }
    }
}

TEST(ClipMuscleConstant, StaticArraysTakeWhatFitsAndPassOverTheRest)
{
    // Tolerant: three stored indices fill the first three, the rest stay -1
    // and are written back at the full count.
    StoredClip few;
    // The default version is 3, so no upgrade moves these indices and the test sees the array
    // handling alone.
    few.constant.indices.push_back(7);
    few.constant.indices.push_back(8);
    few.constant.indices.push_back(9);
    CompiledClipHolder holder;
    ReadStored(holder, few);
    ASSERT_NE(holder.constant, nullptr);
    const dynamic_array<uint8_t> written = Write(holder);
    // The pattern is the full count 200, the three values read and the first default after them,
    // which proves that the count written is the array's size and not the three that were stored.
    const int64_t at = FindWords(written, {200, 7, 8, 9, -1});
    ASSERT_GE(at, 0);
    for (int32_t i = 3; i < 200; ++i)
        ASSERT_EQ(holder.constant->m_IndexArray[i], -1) << i;

    // Tolerant: 203 stored indices give the first 200.
    StoredClip many;
    for (int32_t i = 0; i < 203; ++i)
        many.constant.indices.push_back(i);
    many.constant.loopBlend = true;
    CompiledClipHolder limited;
    ReadStored(limited, many);
    EXPECT_EQ(limited.constant->m_IndexArray[199], 199);
    EXPECT_TRUE(limited.constant->m_LoopBlend) << "the field after the array is read in its place";

    // Fast: 203 stored indices give the first 200 and the stream goes on
    // after the other three.
    CompiledClipHolder source;
    source.constant = MakeFilledConstant(source.allocator);
    dynamic_array<uint8_t> bytes = Write(source);
    // Looks for the count together with the first index, since the word 200 alone could match
    // elsewhere.
    const int64_t count = FindWords(bytes, {200, 1000});
    ASSERT_GE(count, 0);
    PutWord(bytes, count, 203);
    // The first byte after the array: 4 bytes of count and 800 bytes of indices, so count + 804.
    const int64_t end = count + 4 + 200 * 4;
    const uint8_t extra[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    // Three more words go in behind the 200 indices to agree with the patched count of 203. The
    // deltas, reference values and flags follow in the stream, so a reader that did not pass over
    // these 12 bytes would get them wrong in ExpectSameAsFilled.
    bytes.insert(bytes.begin() + end, extra, 12);
    CompiledClipHolder fast;
    ASSERT_TRUE(ReadFast(fast, bytes));
    ExpectSameAsFilled(*fast.constant);
}

TEST(ClipMuscleConstant, StoredSizesAndCountsAreCheckedAgainstTheDataLeft)
{
    CompiledClipHolder source;
    source.constant = MakeFilledConstant(source.allocator);
    // Kept unchanged; each case damages its own copy. The damage alters values but not the layout,
    // so one tree serves all cases.
    const dynamic_array<uint8_t> good = Write(source);
    TypeTree tree(kMemTypeTree);
    BuildTree(source, tree);
    struct Case
    {
        const char* name;
        uint32_t size;
        bool breakCount;
    };
    const Case cases[] = {
        {"size 0 still makes a constant and reserves nothing", 0, false},
        {"a size the data could not fill reserves nothing and the read goes on", 0xFFFFFFF0u, false},
        {"a count whose elements cannot be there fails the read with one error and allocates nothing", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dynamic_array<uint8_t> bytes(good);
        // The size is the first field of the stream, hence offset 0. The cast keeps the bit
        // pattern of 0xFFFFFFF0.
        PutWord(bytes, 0, int32_t(c.size));
        if (c.breakCount)
        {
            // The streamed words' count: three words 1, 2, 3 follow it.
            const int64_t words = FindWords(bytes, {3, 1, 2, 3});
            ASSERT_GE(words, 0);
            // At four bytes a word this count asks for more than 8 billion bytes, far beyond what
            // is left in the data.
            PutWord(bytes, words, 0x7FFFFFFF);
        }
        for (bool tolerant : {false, true})
        {
            SCOPED_TRACE(tolerant ? "tolerant" : "fast");
            // Must be created before the read so that messages logged during it are counted.
            ScopedLogCapture capture;
            CompiledClipHolder holder;
            const bool inBounds = tolerant ? ReadTolerant(holder, tree, bytes) : ReadFast(holder, bytes);
            ASSERT_NE(holder.constant, nullptr);
            const ChainedAllocator::Block* first = holder.allocator.GetFirstBlock();
            ASSERT_NE(first, nullptr);
            // In the round trip test a usable size gives a first block of exactly that payload. A
            // payload of 4096 therefore means that the stored size was not used to reserve memory.
            EXPECT_EQ(first->payloadSize, 4096u) << "no block of the stored size";
            if (c.breakCount)
            {
                EXPECT_FALSE(inBounds);
                EXPECT_GE(capture.Count(), 1u);
                EXPECT_EQ(holder.constant->m_Clip.Get()->m_StreamedClip.dataCount, 0u);
                EXPECT_EQ(first->next, nullptr) << "nothing was allocated for the count";
                // The values behind the broken count are not compared, because the read has failed
                // by then.
                continue;
            }
            EXPECT_TRUE(inBounds);
            EXPECT_EQ(capture.Count(), 0u);
            ExpectSameAsFilled(*holder.constant);
        }
    }
}

TEST(ClipMuscleConstant, TheMemoryBlockLaysEveryArrayOutAfterTheConstant)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    struct Case
    {
        const char* name;
        bool clip;
        uint32_t words, samples, constants, deltas, poses;
        // The expected total: 2400 bytes for the constant, 72 for a clip if there is one, 4 for
        // each word, sample, constant or reference value and 8 for each delta. The third case
        // gives 2400 + 72 + 13 * 4 + 2 * 8 + 5 * 4 = 2560.
        uint32_t size;
    };
    const Case cases[] = {
        {"no clip", false, 0, 0, 0, 0, 0, 2400},
        {"an empty clip", true, 0, 0, 0, 0, 0, 2472},
        {"words, constants, deltas and reference values", true, 10, 0, 3, 2, 5, 2560},
        {"every array", true, 1, 2, 3, 4, 5, 2400 + 72 + 4 * 6 + 8 * 4 + 4 * 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipMuscleConstant* constant = kinora::CreateClipMuscleConstant(allocator);
        constant->m_StopTime = 4.0f;
        constant->m_IndexArray[5] = 77;
        constant->m_HeightFromFeet = true;
        if (c.clip)
        {
            kinora::Clip* clip = new (allocator.Allocate(sizeof(kinora::Clip), 8)) kinora::Clip();
            std::vector<uint32_t> words(c.words);
            for (uint32_t i = 0; i < c.words; ++i)
                words[i] = 100 + i;
            // Arrays without elements are not filled, so their count stays 0 and their pointer
            // null, as in a new clip.
            if (c.words)
                FillArray(allocator, clip->m_StreamedClip.dataCount, clip->m_StreamedClip.data, words);
            if (c.samples)
                FillArray(allocator, clip->m_DenseClip.m_SampleArrayCount, clip->m_DenseClip.m_SampleArray, std::vector<float>(c.samples, 2.0f));
            if (c.constants)
                FillArray(allocator, clip->m_ConstantClip.dataCount, clip->m_ConstantClip.data, std::vector<float>(c.constants, 3.0f));
            constant->m_Clip.Set(clip);
        }
        if (c.deltas)
            FillArray(allocator, constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta,
                      std::vector<kinora::ValueDelta>(c.deltas, kinora::ValueDelta{1.0f, 2.0f}));
        if (c.poses)
            FillArray(allocator, constant->m_ValueArrayReferencePoseCount, constant->m_ValueArrayReferencePose, std::vector<float>(c.poses, 5.0f));

        dynamic_array<uint8_t> blob(kMemTempAlloc);
        kinora::BuildClipMuscleConstantBlob(*constant, blob);
        ASSERT_EQ(blob.size(), c.size);
        int64_t clipOffset = 0;
        // The clip pointer lies 1520 bytes into the constant. Its offset counts from there, and
        // 1520 + 880 = 2400 is the first byte after the constant; 0 stands for null.
        std::memcpy(&clipOffset, blob.data() + 1520, 8);
        EXPECT_EQ(clipOffset, c.clip ? 880 : 0);
        if (c.words == 10 && c.constants == 3)
        {
            int64_t wordsOffset = 0;
            // The word pointer lies 8 bytes into the clip, at 2408. An offset of 64 leads to 2472,
            // which is 2400 + 72, the end of the clip.
            std::memcpy(&wordsOffset, blob.data() + 2400 + 8, 8);
            EXPECT_EQ(2408 + wordsOffset, 2472) << "the words follow the clip";
        }

        // Moved elsewhere, the block reads the same through its own offsets.
        void* moved = allocator.Allocate(blob.size(), 16);
        // A plain byte copy is enough because the pointers inside hold distances within the block;
        // absolute addresses would still lead to the old bytes.
        std::memcpy(moved, blob.data(), blob.size());
        const ClipMuscleConstant& copy = *static_cast<const ClipMuscleConstant*>(moved);
        EXPECT_EQ(copy.m_StopTime, 4.0f);
        EXPECT_EQ(copy.m_IndexArray[5], 77);
        EXPECT_TRUE(copy.m_HeightFromFeet);
        // The stream spends 40 bytes on a transform, room for ten floats and not for the twelve
        // lanes of t, q and s, so this check applies to the memory block.
        EXPECT_EQ(copy.m_StopX.s.w, 1.0f) << "the fourth lane is kept";
        EXPECT_EQ(copy.m_Clip.IsNull(), !c.clip);
        if (c.clip)
        {
            const kinora::Clip& clip = *copy.m_Clip.Get();
            EXPECT_EQ(ArrayOf(clip.m_StreamedClip.dataCount, clip.m_StreamedClip.data),
                      ArrayOf(constant->m_Clip.Get()->m_StreamedClip.dataCount, constant->m_Clip.Get()->m_StreamedClip.data));
            EXPECT_EQ(clip.m_DenseClip.m_SampleArrayCount, c.samples);
            EXPECT_EQ(ArrayOf(clip.m_ConstantClip.dataCount, clip.m_ConstantClip.data), std::vector<float>(c.constants, 3.0f));
        }
        EXPECT_EQ(ArrayOf(copy.m_ValueArrayDeltaCount, copy.m_ValueArrayDelta), std::vector<kinora::ValueDelta>(c.deltas, {1.0f, 2.0f}));
        EXPECT_EQ(ArrayOf(copy.m_ValueArrayReferencePoseCount, copy.m_ValueArrayReferencePose), std::vector<float>(c.poses, 5.0f));
    }
}

TEST(ClipMuscleConstant, EqualArraysAreStoredTwice)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* constant = kinora::CreateClipMuscleConstant(allocator);
    kinora::Clip* clip = new (allocator.Allocate(sizeof(kinora::Clip), 8)) kinora::Clip();
    FillArray<float>(allocator, clip->m_ConstantClip.dataCount, clip->m_ConstantClip.data, {1.0f, 2.0f, 3.0f});
    constant->m_Clip.Set(clip);
    FillArray<float>(allocator, constant->m_ValueArrayReferencePoseCount, constant->m_ValueArrayReferencePose, {1.0f, 2.0f, 3.0f});
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    kinora::BuildClipMuscleConstantBlob(*constant, blob);
    // Each array takes its own 12 bytes, 2496 in total. Sharing one copy between the two would
    // give 2484.
    EXPECT_EQ(blob.size(), 2400u + 72u + 12u + 12u);
    void* moved = allocator.Allocate(blob.size(), 16);
    std::memcpy(moved, blob.data(), blob.size());
    const ClipMuscleConstant& laid = *static_cast<const ClipMuscleConstant*>(moved);
    const float* constants = laid.m_Clip.Get()->m_ConstantClip.data.Get();
    const float* poses = laid.m_ValueArrayReferencePose.Get();
    // Different addresses with equal contents: each pointer leads to its own copy inside the
    // block.
    EXPECT_NE(constants, poses);
    EXPECT_EQ(std::vector<float>(constants, constants + 3), std::vector<float>(poses, poses + 3));
}
