/*
 * Builds small structures into a byte blob and checks the layout that comes out: where sections
 * begin, what the offset slots hold and how large the blob grows. Root and Chain write themselves
 * by the same steps: open a section if one is pending, transfer the fields, write an offset slot,
 * write the target into its own section, then offer that target for deduplication. They pair each
 * push with a pop, so the section depth is back at zero afterwards. The tests read the blob
 * through ReadOffset and Follow, which count an offset from its own slot and take zero as null.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Serialize/TransferFunctions/BlobBuilderTransfer.h"

namespace
{
// A run of floats reached through an offset pointer.
struct FloatRun
{
    float values[6];
};

// The root: a count and two pointers, following the builder's pattern.
struct Root
{
    int32_t count = 0;
    const FloatRun* first = nullptr;
    const FloatRun* second = nullptr;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Asked once and kept, because the pop at the end must match the push made here.
        const bool opened = transfer.IsOpenSectionPending();
        if (opened)
            transfer.PushSection(sizeof(Root), this, 16);
        transfer.Transfer(count, "count");
        TransferPointer(transfer, first);
        TransferPointer(transfer, second);
        if (opened)
            transfer.PopSection();
    }

    // The order matters: the slot is written first, then the target in its own section, and the
    // record filled with the slot is handed on once the target is complete. A null run writes a
    // slot but no section.
    static void TransferPointer(BlobBuilderTransfer& transfer, const FloatRun* run)
    {
        // With wide offsets the count ends at 4 and the cursor moves to 8, then the second slot
        // follows at 16, which matches the host's layout of Root.
        transfer.AlignCursor(8);
        OffsetPtrRecord record;
        transfer.WriteOffsetPtr(run != nullptr, &record, 8);
        if (run)
        {
            transfer.PushSection(sizeof(FloatRun), run, 8);
            for (float value : run->values)
                transfer.Transfer(value, "data");
            transfer.PopSection();
        }
        // Comes after the pop, when all the target's bytes are there to be compared with earlier
        // ones.
        transfer.DeduplicateLast(record, 8);
    }
};

// A structure that points at another of its kind: each opens its own section
// when the pointer before it asked for one.
struct Chain
{
    int32_t value = 0;
    const Chain* next = nullptr;

    void Transfer(BlobBuilderTransfer& transfer) const
    {
        const bool opened = transfer.IsOpenSectionPending();
        if (opened)
            transfer.PushSection(sizeof(Chain), this, 8);
        // The method is const, so the transfer works on a local copy and not on the member.
        int32_t copy = value;
        transfer.Transfer(copy, "value");
        transfer.AlignCursor(8);
        OffsetPtrRecord record;
        transfer.WriteOffsetPtr(next != nullptr, &record, 8);
        // The link finds the section request left by the slot just written and opens its own
        // section. The chain must end in null, since nothing else stops the recursion.
        if (next)
            next->Transfer(transfer);
        transfer.DeduplicateLast(record, 8);
        if (opened)
            transfer.PopSection();
    }
};

// Reads the slot with memcpy, so it needs no alignment. A narrow offset is sign-extended to 64
// bits on return.
int64_t ReadOffset(const dynamic_array<uint8_t>& blob, uint64_t slot, bool wide)
{
    if (wide)
    {
        int64_t value;
        std::memcpy(&value, blob.data() + slot, sizeof(value));
        return value;
    }
    int32_t value;
    std::memcpy(&value, blob.data() + slot, sizeof(value));
    return value;
}

// The offset counts from the slot, not from the start of the blob: slot 8 holding 16 leads to byte
// 24. The result points into the blob and is good only while the blob's storage stays put.
const FloatRun* Follow(const dynamic_array<uint8_t>& blob, uint64_t slot, bool wide)
{
    const int64_t offset = ReadOffset(blob, slot, wide);
    return offset == 0 ? nullptr : reinterpret_cast<const FloatRun*>(blob.data() + slot + offset);
}

constexpr FloatRun kRun = {{1, 2, 3, 4, 5, 6}};
constexpr FloatRun kOtherRun = {{6, 5, 4, 3, 2, 1}};

TEST(BlobBuilderTransfer, NullPointerLeavesOnlyTheRootSection)
{
    dynamic_array<uint8_t> blob;
    BlobBuilderTransfer transfer(blob, 0, -2);
    Root root;
    root.count = 7;
    root.Transfer(transfer);
    ASSERT_EQ(blob.size(), sizeof(Root));
    EXPECT_EQ(ReadOffset(blob, 8, true), 0);
    EXPECT_EQ(ReadOffset(blob, 16, true), 0);
    EXPECT_EQ(transfer.GetSectionDepth(), 0u);
}

TEST(BlobBuilderTransfer, FoldsEqualTargetsOnlyWhenAsked)
{
    struct Case
    {
        bool fold;
        const FloatRun* second;
        uint64_t expectedSize;
        bool sharesTarget;
    };
    // Root (24 bytes), first run at 24 (24 bytes), second run at 48.
    const Case cases[] = {
        {true, &kRun, 48, true},
        {false, &kRun, 72, false},
        {true, &kOtherRun, 72, false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob;
        BlobBuilderTransfer transfer(blob, 0, -2);
        transfer.SetDeduplicate(c.fold);
        Root root;
        root.first = &kRun;
        root.second = c.second;
        root.Transfer(transfer);
        ASSERT_EQ(blob.size(), c.expectedSize) << c.fold;
        const FloatRun* first = Follow(blob, 8, true);
        const FloatRun* second = Follow(blob, 16, true);
        // When folded, slot 16 holds 8 and leads to byte 24 like the first slot; otherwise it
        // holds 32 and leads to byte 48.
        EXPECT_EQ(first == second, c.sharesTarget);
        EXPECT_EQ(std::memcmp(first, &kRun, sizeof(FloatRun)), 0);
        EXPECT_EQ(std::memcmp(second, c.second, sizeof(FloatRun)), 0);
    }
}

TEST(BlobBuilderTransfer, OffsetWidthFollowsThePlatform)
{
    struct Case
    {
        int32_t platform;
        bool wide;
    };
    const Case cases[] = {{-2, true}, {19, true}, {24, true}, {7, false}, {0, false}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> blob;
        BlobBuilderTransfer transfer(blob, 0, c.platform);
        EXPECT_EQ(transfer.Uses64BitOffsets(), c.wide) << c.platform;
        transfer.PushSection(16, nullptr, 16);
        transfer.AlignCursor(8);
        transfer.WriteOffsetPtr(false, nullptr, 8);
        transfer.WriteOffsetPtr(true, nullptr, 8);
        // The second slot follows the first by the offset width.
        const uint64_t secondSlot = c.wide ? 8 : 4;
        // The target would start at the end of the 16-byte section, so the offset is 16 - 8 = 8
        // with wide slots and 16 - 4 = 12 with narrow ones.
        EXPECT_EQ(ReadOffset(blob, secondSlot, c.wide), 16 - static_cast<int64_t>(secondSlot)) << c.platform;
        EXPECT_TRUE(transfer.IsOpenSectionPending());
    }
}

TEST(BlobBuilderTransfer, NestedStructuresRelocateAtEitherOffsetWidth)
{
    const Chain third{3, nullptr};
    const Chain second{2, &third};
    const Chain first{1, &second};
    for (const int32_t platform : {-2, 7})
    {
        dynamic_array<uint8_t> blob;
        BlobBuilderTransfer transfer(blob, 0, platform);
        first.Transfer(transfer);
        ASSERT_EQ(blob.size(), 3 * sizeof(Chain)) << platform;
        EXPECT_EQ(transfer.GetSectionDepth(), 0u);

        // Copied elsewhere, the offsets still lead from link to link.
        dynamic_array<uint8_t> moved;
        // Shifting everything by 8 bytes would break offsets counted from the start of the blob,
        // while those counted from their slots still hold.
        moved.resize_filled(blob.size() + 8, 0);
        std::memcpy(moved.data() + 8, blob.data(), blob.size());
        const bool wide = platform == -2;
        uint64_t at = 8;
        for (int32_t expected = 1; expected <= 3; ++expected)
        {
            int32_t value;
            std::memcpy(&value, moved.data() + at, sizeof(value));
            EXPECT_EQ(value, expected) << platform;
            // The first link is at 8, its slot at 16 holds 8, and the next link is at 8 + 8 + 8 =
            // 24.
            const int64_t offset = ReadOffset(moved, at + 8, wide);
            if (expected == 3)
                EXPECT_EQ(offset, 0);
            else
                at = at + 8 + static_cast<uint64_t>(offset);
        }
    }
}

TEST(BlobBuilderTransfer, SectionStartsAtItsAlignmentOverZeroBytes)
{
    dynamic_array<uint8_t> blob;
    BlobBuilderTransfer transfer(blob, 0, -2);
    transfer.PushSection(13, nullptr, 1);
    for (uint8_t i = 0; i < 13; ++i)
    {
        uint8_t value = 0xAB;
        transfer.Transfer(value, "byte");
    }
    transfer.PopSection();
    ASSERT_EQ(blob.size(), 13u);
    // The blob ends at 13, so a section aligned to 8 starts at 16 and its four bytes end at 20.
    transfer.PushSection(4, nullptr, 8);
    int32_t value = 0x01020304;
    transfer.Transfer(value, "value");
    ASSERT_EQ(blob.size(), 20u);
    for (uint64_t i = 13; i < 16; ++i)
        EXPECT_EQ(blob[i], 0) << i;
    int32_t stored;
    std::memcpy(&stored, blob.data() + 16, sizeof(stored));
    EXPECT_EQ(stored, value);
}

TEST(BlobBuilderTransfer, FieldsSitAtTheirNaturalAlignment)
{
    dynamic_array<uint8_t> blob;
    BlobBuilderTransfer transfer(blob, 0, -2);
    transfer.PushSection(16, nullptr, 16);
    uint8_t flag = 1;
    double number = 2.5;
    transfer.Transfer(flag, "flag");
    // The flag leaves the cursor at 1, and the double moves it up to 8 before it is written.
    transfer.Transfer(number, "number");
    double stored;
    std::memcpy(&stored, blob.data() + 8, sizeof(stored));
    EXPECT_EQ(stored, 2.5);
    EXPECT_EQ(blob[0], 1);
}
}
