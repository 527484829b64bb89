// The mixer's constant: its stored layout, write-then-read through both
// readers, the rejection of paired arrays of unequal length and of effect
// type 0, the lookups by name and GUID, and every block charged to the
// mixer's label and freed at release.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Modules/Audio/Public/mixer/MixerConstantTestSupport.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"
#include "tests/Support/LogCapture.h"

namespace AudioMixerConstantTests
{
using namespace audio::mixer;
using namespace MixerConstantTestSupport;

// Deallocate gets neither size nor alignment, so the allocator has to give back a block from the
// pointer alone, the one aligned to 64 bytes included. Both blocks and bytes must return to zero.
TEST(AudioHeapAllocator, ChargesEveryBlockToItsLabelWithTheAskedAlignment)
{
    LabelAllocationWatch watch(kMemAudio);
    audio::memory::HeapAllocator allocator(kMemAudio);
    void* small = allocator.Allocate(24, 4);
    void* aligned = allocator.Allocate(100, 64);
    EXPECT_EQ(watch.Blocks(), 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    allocator.Deallocate(small);
    allocator.Deallocate(aligned);
    EXPECT_EQ(watch.Blocks(), 0);
    EXPECT_EQ(watch.Bytes(), 0);
}

TEST(AudioMixerConstant, EmptyConstantIsTwelveZeroWords)
{
    ConstantHolder holder;
    const std::vector<uint8_t> bytes = Write(holder);
    // Twelve words of four bytes make 48. An empty array is stored as its zero count and nothing
    // more.
    EXPECT_EQ(bytes, std::vector<uint8_t>(48, 0));
    ASSERT_NE(holder.constant, nullptr);
    EXPECT_EQ(holder.constant->numGroups, 0u);
    // A count of zero goes with a null array, so readers have to go by the count before they touch
    // the elements.
    EXPECT_EQ(holder.constant->groups.Get(), nullptr);
}

// Byte 40 follows from the layout: a 4-byte count, the first record of 20 bytes, then 16 bytes
// into the second record. Its three flags fill bytes 40 to 42, and the pad at 43 brings the next
// record back to a multiple of four.
TEST(AudioMixerConstant, GroupRecordsAndNameBuffersArePaddedFromTheObjectStart)
{
    ConstantHolder holder;
    Read(holder, SampleMixerBytes().bytes);
    const std::vector<uint8_t> bytes = Write(holder);
    // The second group record starts 4 + 20 bytes in: mute, solo, bypass, then one zero pad.
    ASSERT_GT(bytes.size(), 48u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40, bytes.begin() + 44), (std::vector<uint8_t>{1, 0, 1, 0}));
    EXPECT_EQ(bytes, SampleMixerBytes().bytes);
}

TEST(AudioMixerConstant, WriteThenReadKeepsCountsValuesAndNames)
{
    // Outlives the inner block on purpose: the three holders are destroyed at its end, and only
    // then can the block count be expected to be zero.
    LabelAllocationWatch watch(kMemAudio);
    {
        ConstantHolder holder;
        Read(holder, SampleMixerBytes().bytes);
        ConstantHolder again;
        Read(again, Write(holder));
        // The same bytes go through the other reader, and both results are held to the same
        // expectations below.
        ConstantHolder tolerant;
        ReadTolerant(tolerant, Write(holder));
        for (ConstantHolder* read : {&again, &tolerant})
        {
            const AudioMixerConstant& c = *read->constant;
            ASSERT_EQ(c.numGroups, 2u);
            EXPECT_EQ(c.groups[1].parentConstantIndex, 0);
            EXPECT_TRUE(c.groups[1].mute);
            EXPECT_TRUE(c.groups[1].bypassEffects);
            EXPECT_EQ(c.groupGUIDs[1], GUID(0x101, 2, 3, 4));
            ASSERT_EQ(c.numEffects, 2u);
            EXPECT_EQ(c.effects[0].type, kMixerEffectSend);
            EXPECT_EQ(c.effects[0].sendTargetEffectIndex, 1u);
            ASSERT_EQ(c.effects[1].numParameterIndices, 2u);
            EXPECT_EQ(c.effects[1].parameterIndices[0], 3u);
            EXPECT_EQ(c.numSideChainBuffers, 1u);
            ASSERT_EQ(c.numSnapshots, 2u);
            ASSERT_EQ(c.snapshots[0].numValues, 4u);
            EXPECT_EQ(c.snapshots[0].values[2], -6.0f);
            ASSERT_EQ(c.snapshots[0].numTransitions, 1u);
            EXPECT_EQ(c.snapshots[0].transitionIndices[0], 2u);
            // The length of 15 is needed because the names are separated by zero bytes, at which a
            // string built from the literal alone would stop. "Snapshot" and its zero take 9
            // bytes, "Quiet" and its zero take 6.
            EXPECT_EQ(std::string(c.snapshotNameBuffer.Get(), c.snapshotNameBufferSize), std::string("Snapshot\0Quiet\0", 15));
            EXPECT_STREQ(FindNameInBuffer(c.groupNameBuffer.Get(), c.groupNameBufferSize, 1), "Music");
            // Names are found by counting terminators. The buffer holds two, so index 2 runs off
            // the end and gives null, not an empty name.
            EXPECT_EQ(FindNameInBuffer(c.groupNameBuffer.Get(), c.groupNameBufferSize, 2), nullptr);
            // Writing once more has to give the sample's exact bytes, which also covers fields
            // that have no check of their own above.
            EXPECT_EQ(Write(*read), SampleMixerBytes().bytes);
        }
    }
    EXPECT_EQ(watch.Blocks(), 0);
}

// The copy is shallow: it points at the values of the original and has none of its own, so it may
// be used only while the holder keeps the constant.
TEST(AudioMixerConstant, ACopiedElementReachesTheSameData)
{
    ConstantHolder holder;
    Read(holder, SampleMixerBytes().bytes);
    const SnapshotConstant copy = holder.constant->snapshots[0];
    EXPECT_EQ(copy.values.Get(), holder.constant->snapshots[0].values.Get());
}

// Arrays that belong together are stored with a count each, and the reader has to refuse data in
// which the two differ, since later code indexes both with one count.
TEST(AudioMixerConstant, ReaderRejectsUnequalPairsAndEffectTypeZero)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    StoredBytes unequalTransitions;
    // No group or effect; one snapshot with one transition type and no index; its GUID; empty names and exposed parameters.
    unequalTransitions.Word(0).Word(0).Word(0).Word(0).Word(0).Word(1).Word(0).Word(0).Word(1).Word(7).Word(0);
    // The first of these ten words is the GUID count of 1, which matches the one snapshot. That
    // leaves the transitions as the only unequal pair, so the message can name only them.
    for (int i = 0; i < 10; ++i)
        unequalTransitions.Word(i == 0 ? 1 : 0);
    const std::vector<Case> cases = {
        {"one GUID for two groups", SampleMixerBytes(1).bytes, "groups and groupGUIDs differ in count"},
        {"a send of type 0", SampleMixerBytes(2, 0).bytes, "an effect has type 0"},
        {"a transition type without an index", unequalTransitions.bytes, "a snapshot's transitionTypes and transitionIndices differ in count"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        ConstantHolder holder;
        // A good constant is read first, so the null below shows that a rejected read also drops
        // what the holder had before.
        Read(holder, SampleMixerBytes().bytes);
        Read(holder, c.bytes);
        EXPECT_EQ(holder.constant, nullptr) << c.what;
        ASSERT_EQ(capture.Count(), 1u) << c.what;
        EXPECT_EQ(capture.Entry(0).message, std::string("AudioMixer constant rejected: ") + c.fault) << c.what;
    }
}

// Cuts the data every 7 bytes. As 7 shares no factor with the word size of 4, the cuts fall at
// each position within a word as well as between words. What a cut yields is not checked, only
// that reading it does no harm.
TEST(AudioMixerConstant, TruncatedDataReadsWithoutFault)
{
    const std::vector<uint8_t> whole = SampleMixerBytes().bytes;
    for (size_t size = 0; size < whole.size(); size += 7)
    {
        ScopedLogCapture capture;
        ConstantHolder holder;
        Read(holder, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        // A constant that came out of cut data must still have counts that match its arrays,
        // because writing walks all of them.
        if (holder.constant)
            Write(holder);
    }
}

TEST(AudioMixerConstant, LookupsTakeTheFirstMatchAndCompareCase)
{
    // The standard check value of CRC-32 for this input, which pins the hash to that algorithm.
    EXPECT_EQ(MixerNameHash("123456789"), 0xCBF43926u);
    ConstantHolder holder;
    Read(holder, SampleMixerBytes().bytes);
    AudioMixerConstant& c = *holder.constant;
    EXPECT_EQ(FindSnapshotIndex(c, "Quiet"), 1);
    EXPECT_EQ(FindSnapshotIndex(c, "quiet"), -1);
    EXPECT_EQ(FindExposedParameterIndex(c, "MusicVolume"), 0);
    EXPECT_EQ(FindExposedParameterIndex(c, "Missing"), -1);
    EXPECT_EQ(FindGroupIndex(c, GUID(0x101, 2, 3, 4)), 1);
    EXPECT_EQ(FindGroupIndex(c, GUID(0x102, 2, 3, 4)), -1);
    // Gives both snapshots the same name hash. The lookup compares hashes and has to settle on the
    // lower index.
    c.snapshots[1].nameHash = MixerNameHash("Snapshot");
    EXPECT_EQ(FindSnapshotIndex(c, "Snapshot"), 0);
}
} // namespace AudioMixerConstantTests
