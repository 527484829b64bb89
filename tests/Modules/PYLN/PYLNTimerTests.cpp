// The transport's timing wheel on a fake clock: an entry's earliest firing,
// the order of a due slot's lists, entries that link again while being
// handed over, and nothing lost across the wrap of the 32-bit clock nor
// fired early within the wheel's span.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/PYLN/PYLNTimer.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Drives the timing wheel with made-up times, so no test sleeps or depends on the real clock.
// Entries derive from the list node that the wheel links, which lets a callback get back from node
// to entry and note when it fired. Time moves in AdvanceTo: Advance yields one due slot per call,
// DrainSlot hands that slot's entries to RecordFiring, and the loop ends on null. The record
// passed as user data gathers the list numbers in the order of the hand-over.
struct TimedEntry : PYLNListNode
{
    uint32_t delay = 0;
    uint32_t insertedAt = 0;
    std::vector<uint32_t> firedAt;
};

TimedEntry* EntryOf(PYLNListNode* node)
{
    // Valid only because the nodes these tests link are bases of TimedEntry objects.
    return static_cast<TimedEntry*>(node);
}

struct FiringRecord
{
    // Set by AdvanceTo before draining, because the callback is not given the time.
    uint32_t now = 0;
    std::vector<uint32_t> lists;
};

void RecordFiring(uint32_t list, PYLNListNode* node, void* userData)
{
    FiringRecord& record = *static_cast<FiringRecord*>(userData);
    record.lists.push_back(list);
    EntryOf(node)->firedAt.push_back(record.now);
}

// Advances the wheel to now and hands over everything due.
FiringRecord AdvanceTo(PYLNTimer& timer, uint32_t now)
{
    FiringRecord record;
    record.now = now;
    while (PYLNTimerSlot* slot = timer.Advance(now))
        PYLNTimer::DrainSlot(*slot, &RecordFiring, &record);
    return record;
}
} // namespace

TEST(PYLNTimer, DelayZeroFiresOneResolutionStepLater)
{
    PYLNTimer timer(10, 12000, 1003);
    // 12000 / 10 gives 1200 slots and one is added; 100 / 1 gives 101 in the same way below.
    EXPECT_EQ(timer.GetSlotCount(), 1201u);
    EXPECT_EQ(timer.GetCurrentTime(), 1000u) << "a multiple of the resolution";
    TimedEntry entry;
    ASSERT_TRUE(timer.Insert(kPYLNTimerPingsAndTimeouts, &entry, 0, 1003));
    EXPECT_TRUE(timer.IsArmed());
    EXPECT_EQ(timer.GetNextFiringTime(), 1010u);
    EXPECT_TRUE(AdvanceTo(timer, 1003).lists.empty());
    // The wheel counts from 1000 and not from the insertion at 1003, so the entry fires after 7
    // ms; 1009 is the last time at which it must still wait.
    EXPECT_TRUE(AdvanceTo(timer, 1009).lists.empty());
    EXPECT_EQ(AdvanceTo(timer, 1010).lists, std::vector<uint32_t>({kPYLNTimerPingsAndTimeouts}));
    EXPECT_FALSE(entry.IsInList());
    EXPECT_FALSE(timer.IsArmed());

    PYLNTimer zeroResolution(0, 100, 5);
    EXPECT_EQ(zeroResolution.GetResolution(), 1u) << "a resolution of 0 is taken as 1";
    EXPECT_EQ(zeroResolution.GetSlotCount(), 101u);
}

TEST(PYLNTimer, AnEventLinkedTwiceIsRefusedWithItsErrorAndStaysWhereItWas)
{
    PYLNTimer timer(10, 1000, 0);
    TimedEntry entry;
    ASSERT_TRUE(timer.InsertEvent(kPYLNTimerSendUnmarked, &entry, 20, 0));
    ScopedLogCapture log;
    EXPECT_FALSE(timer.InsertEvent(kPYLNTimerDelayedMessages, &entry, 500, 0));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "Event has already in the list");
    EXPECT_EQ(log.Entry(0).mode, 0x1);
    EXPECT_EQ(timer.GetNextFiringTime(), 20u);
    // Firing at 20 in the first list shows that the refused call changed neither the list nor the
    // time.
    EXPECT_EQ(AdvanceTo(timer, 20).lists, std::vector<uint32_t>({kPYLNTimerSendUnmarked}));
}

TEST(PYLNTimer, ADueSlotsListsRunInTheirFixedOrder)
{
    PYLNTimer timer(1, 1000, 0);
    TimedEntry entries[kPYLNTimerListCount];
    for (uint32_t list = 0; list < kPYLNTimerListCount; ++list)
        ASSERT_TRUE(timer.Insert(list, &entries[list], 5, 0));
    TimedEntry linked;
    ASSERT_TRUE(timer.Insert(kPYLNTimerSendMarked, &linked, 50, 0));
    EXPECT_FALSE(timer.Insert(kPYLNTimerSendMarked, &linked, 5, 0)) << "a linked entry is not linked twice";
    // The entries went in by rising list number, so this order comes from the wheel and not from
    // the insertion.
    EXPECT_EQ(AdvanceTo(timer, 5).lists, std::vector<uint32_t>({2, 1, 0, 4, 3}));
    EXPECT_TRUE(linked.IsInList());
    EXPECT_EQ(AdvanceTo(timer, 50).lists, std::vector<uint32_t>({kPYLNTimerSendMarked}));
}

TEST(PYLNTimer, AnEntryLinkedAgainWhileHandedOverWaitsForItsNextSlot)
{
    PYLNTimer timer(1, 1000, 0);
    TimedEntry entry;
    timer.Insert(kPYLNTimerPingsAndTimeouts, &entry, 10, 0);
    struct Rearm
    {
        PYLNTimer* timer;
        uint32_t now;
        int calls = 0;
    } rearm{&timer, 10};
    PYLNTimerSlot* slot = timer.Advance(10);
    ASSERT_NE(slot, nullptr);
    // The callback links the entry again while its slot is being drained. If it joined the same
    // pass it would be handed over again at once, and calls would go past 1.
    PYLNTimer::DrainSlot(
        *slot,
        [](uint32_t list, PYLNListNode* node, void* userData) {
            Rearm& state = *static_cast<Rearm*>(userData);
            ++state.calls;
            state.timer->Insert(list, node, 20, state.now);
        },
        &rearm);
    EXPECT_EQ(rearm.calls, 1);
    EXPECT_EQ(timer.Advance(10), nullptr);
    EXPECT_TRUE(AdvanceTo(timer, 29).lists.empty());
    EXPECT_EQ(AdvanceTo(timer, 30).lists.size(), 1u);
}

TEST(PYLNTimer, NothingIsLostOrEarlyAcrossTheClockWrap)
{
    // This is 256 ms before the 32-bit clock wraps to 0, so the longer delays end after the wrap.
    const uint32_t start = 0xFFFFFF00u;
    PYLNTimer timer(4, 400, start);
    // Sized at once, since the wheel links the entries in place and a growing vector would move
    // them.
    std::vector<TimedEntry> entries(120);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        TimedEntry& entry = entries[i];
        entry.delay = uint32_t(i * 5); // up to 595 ms, some beyond the wheel's span
        entry.insertedAt = start + uint32_t(i % 7);
        ASSERT_TRUE(timer.Insert(uint32_t(i % kPYLNTimerListCount), &entry, entry.delay, entry.insertedAt));
    }
    // 466 steps of 3 ms reach 1395 ms, well past the longest delay. As 3 is no multiple of the
    // resolution of 4, the polls fall at varying points within a slot.
    for (uint32_t step = 0; step < 1400 / 3; ++step)
        AdvanceTo(timer, start + step * 3);
    for (const TimedEntry& entry : entries)
    {
        ASSERT_EQ(entry.firedAt.size(), 1u) << "delay " << entry.delay;
        // Beyond the span an entry waits in the wheel's last slot.
        if (entry.delay > 400)
            continue;
        // Unsigned subtraction stays right across the wrap: inserted at 0xFFFFFFF0 and fired at
        // 0x10 gives 0x20, which is 32 ms.
        const uint32_t waited = entry.firedAt[0] - entry.insertedAt;
        EXPECT_GE(waited + 4, entry.delay) << "delay " << entry.delay << " fired early by more than a step";
        // Allows one resolution step of 4 for rounding and 3 for the gap between two polls.
        EXPECT_LE(waited, entry.delay + 4 + 3) << "delay " << entry.delay;
    }
    EXPECT_FALSE(timer.IsArmed());
}
