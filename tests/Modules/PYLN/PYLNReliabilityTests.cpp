// A connection's acknowledgement windows and a channel's order and
// reassembly rings, driven as two ends would drive them: what may be
// outstanding, what the field acknowledges, ids far ahead, impossible
// fields, in-order delivery, and fragments that repeat, leave gaps or change
// their count.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/PYLN/PYLNChannelWindows.h"
#include "Modules/PYLN/PYLNEvent.h"
#include "Modules/PYLN/PYLNReliability.h"

namespace
{
// Collects what a window hands back, in the order of the calls. The pointers are borrowed from the
// test's own messages, so nothing is freed here, and a message released twice would show up as a
// second entry.
struct Released
{
    std::vector<PYLNEvent*> messages;
};

// Has the shape of callback that ApplyAcknowledgements and Reset take. The context must be the
// address of a Released, or the cast reads the wrong object.
void RecordReleased(void* context, PYLNEvent* message)
{
    static_cast<Released*>(context)->messages.push_back(message);
}

// Feeds every id the receiver records into the sender through the field, as
// the user packet header carries it.
bool AcknowledgeFrom(const PYLNReceivedReliableWindow& receiver, PYLNSentReliableWindow& sender, Released& released)
{
    uint8_t field[kPYLNMaxAckBytes];
    receiver.WriteField(field);
    // The bits have meaning only beside the base they were written against, so both are read with
    // no Receive in between. With base 32 the first bit of a type 1 field stands for id 1; with
    // base 40 it would stand for id 9.
    return sender.ApplyAcknowledgements(receiver.GetBase(), field, &RecordReleased, &released);
}

TEST(PYLNReliability, WindowSizesFollowAcksType)
{
    // Types 1 to 4 give 32 x type + 2, for example 32 x 3 + 2 = 98. Types 0 and 5 stand outside
    // that formula, which would yield 2 and 162 for them.
    const uint32_t expected[] = {128, 34, 66, 98, 130, 128};
    for (uint8_t type = 0; type < 6; ++type)
        EXPECT_EQ(PYLNChannelWindowSize(type), expected[type]) << int(type);
}

TEST(PYLNReliability, AcksType1HoldsIds1To32AndId33WaitsForIds1To8)
{
    // The sender keeps the addresses of these elements, so the vector is made at full size and
    // must not grow while they are registered.
    std::vector<PYLNEvent> messages(40);
    PYLNSentReliableWindow sender(1);
    PYLNReceivedReliableWindow receiver(1);
    ASSERT_EQ(sender.GetSlotCount(), 32u);
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(sender.Register(&messages[i])) << i;
    // Ids are handed out from 1 upwards, so messages[i] gets id i + 1. This one would be id 33,
    // past the limit of 32; it is turned away and leaves no entry, as the lookup of id 33 below
    // confirms.
    EXPECT_FALSE(sender.Register(&messages[32]));
    EXPECT_EQ(sender.GetOutstanding(1), &messages[0]);
    EXPECT_EQ(sender.GetOutstanding(32), &messages[31]);
    EXPECT_EQ(sender.GetOutstanding(33), nullptr);

    // Ids 1 to 7 acknowledged: the first byte is not whole yet.
    Released released;
    for (uint16_t id = 1; id <= 7; ++id)
        ASSERT_EQ(receiver.Receive(id), PYLNReceivedReliableWindow::Result::kNew);
    ASSERT_TRUE(AcknowledgeFrom(receiver, sender, released));
    EXPECT_EQ(released.messages.size(), 7u);
    // Seven messages have been released, yet no place has opened: the limit moves by whole bytes
    // of the field, 8 ids at a time.
    EXPECT_FALSE(sender.Register(&messages[32]));

    ASSERT_EQ(receiver.Receive(8), PYLNReceivedReliableWindow::Result::kNew);
    ASSERT_TRUE(AcknowledgeFrom(receiver, sender, released));
    ASSERT_EQ(released.messages.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(released.messages[i], &messages[i]);
    // Ids 1 to 8 complete the first byte, so the limit goes from 32 to 40 and ids 33 to 40 become
    // available.
    EXPECT_EQ(sender.GetLimit(), 40);
    EXPECT_TRUE(sender.Register(&messages[32]));
    EXPECT_EQ(sender.GetOutstanding(33), &messages[32]);

    // The same field again acknowledges nothing twice.
    ASSERT_TRUE(AcknowledgeFrom(receiver, sender, released));
    EXPECT_EQ(released.messages.size(), 8u);
}

TEST(PYLNReliability, ReceivedIdsRepeatOrRunAheadAsTheWindowAllows)
{
    using Result = PYLNReceivedReliableWindow::Result;
    PYLNReceivedReliableWindow receiver(1);
    EXPECT_EQ(receiver.Receive(5), Result::kNew);
    EXPECT_EQ(receiver.Receive(5), Result::kDuplicate);
    // 40 ids ahead of the base: refused, and still refused once the window
    // could move but the ids it would pass are missing.
    EXPECT_EQ(receiver.Receive(72), Result::kRefused);
    // Taking id 33 would move the base from 32 to 40 and push ids 1 to 8 out of the window. Of
    // those, just id 5 has arrived, so the move would lose track of the other seven.
    EXPECT_EQ(receiver.Receive(33), Result::kRefused);
    for (uint16_t id = 1; id <= 40; ++id)
    {
        // Id 5 was recorded above and would come back as a duplicate. It still counts, so ids 1 to
        // 8 are complete when the loop reaches 33, which is now accepted.
        if (id == 5)
            continue;
        ASSERT_EQ(receiver.Receive(id), Result::kNew) << id;
    }
    EXPECT_EQ(receiver.GetBase(), 40);
    // The base can jump by a whole window here: going from 40 to 72 passes ids 9 to 40, and all of
    // them have arrived.
    EXPECT_EQ(receiver.Receive(72), Result::kNew);
    EXPECT_EQ(receiver.GetBase(), 72);
    // Ids 9 and older fell out of the window: taken as received.
    EXPECT_EQ(receiver.Receive(9), Result::kDuplicate);
    // With base 72 the window covers ids 72 - 31 = 41 to 72, so 41 is the oldest id that can still
    // be new.
    EXPECT_EQ(receiver.Receive(41), Result::kNew);

    receiver.Reset();
    EXPECT_EQ(receiver.GetBase(), 32);
    EXPECT_EQ(receiver.Receive(5), Result::kNew);
}

TEST(PYLNReliability, ImpossibleAcknowledgementFieldsAreRefused)
{
    std::vector<PYLNEvent> messages(4);
    // The highest bit of the first byte stands for the oldest id: at base 32, 0xF0 marks ids 1 to
    // 4.
    uint8_t field[4] = {0xF0, 0, 0, 0};
    // One field applied to a sender with ids 1 to 4 outstanding and a limit of 32. The result and
    // the releases are checked apart because a refused field can still release: all bits set at
    // base 32 returns false, yet the four ids that were sent are handed back.
    struct Case
    {
        const char* name;
        uint16_t base;
        const uint8_t* bits;
        bool accepted;
        size_t released;
    };
    const uint8_t none[4] = {};
    const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The last base is 32 - 33 - 7 = -8, which is 65528 in 16 bits. It lies on the 8-id grid and
    // covers ids 65497 to 65528, all behind the ids in flight, so its set bits are accepted and
    // release nothing.
    const Case cases[] = {
        {"ahead of the limit", 40, none, false, 0},
        {"off the 8-id grid", 31, none, false, 0},
        {"ids 5 to 32 never sent", 32, all, false, 4},
        {"ids 1 to 4", 32, field, true, 4},
        {"too old to matter", uint16_t(32 - 33 - 7), all, true, 0},
    };
    for (const Case& c : cases)
    {
        // A new sender for each case, since ids released by one case would no longer be
        // outstanding in the next.
        PYLNSentReliableWindow sender(1);
        for (PYLNEvent& message : messages)
            ASSERT_TRUE(sender.Register(&message));
        Released released;
        EXPECT_EQ(sender.ApplyAcknowledgements(c.base, c.bits, &RecordReleased, &released), c.accepted) << c.name;
        EXPECT_EQ(released.messages.size(), c.released) << c.name;
    }

    PYLNSentReliableWindow sender(2);
    sender.Register(&messages[0]);
    sender.Register(&messages[1]);
    Released released;
    // Reset hands back what is outstanding through the same callback, without any acknowledgement,
    // and then numbering starts over with the limit at 32 x 2 = 64.
    sender.Reset(&RecordReleased, &released);
    EXPECT_EQ(released.messages.size(), 2u);
    EXPECT_EQ(sender.GetNextSlot(), 0);
    EXPECT_EQ(sender.GetLimit(), 64);
}

TEST(PYLNReliability, SentAndReceivedWindowsAgreeAcrossTheIdWrap)
{
    // Long runs of ids with some lost and resent keep both ends in step,
    // through the 16-bit wrap.
    PYLNSentReliableWindow sender(4);
    PYLNReceivedReliableWindow receiver(4);
    // As many messages as the window has places, so by the time sent % 128 comes round to an
    // element again, its earlier id has been released.
    std::vector<PYLNEvent> messages(128);
    Released released;
    uint32_t sent = 0;
    for (int round = 0; round < 700; ++round)
    {
        while (sender.CanRegister())
        {
            ASSERT_TRUE(sender.Register(&messages[sent % 128]));
            ++sent;
            // This is the id just handed out, not the following one: the value is 0 before the
            // first Register and 1 after it.
            const uint16_t id = sender.GetNextSlot();
            if (id % 7 != 3) // every seventh id lost the first time
                receiver.Receive(id);
        }
        ASSERT_TRUE(AcknowledgeFrom(receiver, sender, released));
        // Resend what is outstanding.
        for (uint16_t id = uint16_t(sender.GetLimit() - 127);; ++id)
        {
            if (sender.GetOutstanding(id))
                receiver.Receive(id);
            // Ids do not compare by size across the wrap, so the loop ends on equality. With the
            // limit at 0 it runs from 65409 through 65535 to 0.
            if (id == sender.GetNextSlot())
                break;
        }
        ASSERT_TRUE(AcknowledgeFrom(receiver, sender, released));
    }
    // Each round sends a full window, so the total is 700 x 128 = 89600 and the ids pass 65535
    // once.
    EXPECT_GT(sent, 65536u);
    EXPECT_EQ(released.messages.size(), sent);
}

// Records what a channel window passes on, in order and without freeing it, so the tests can
// compare addresses and go on using the events.
struct RecordingSink : IPYLNChannelSink
{
    void Deliver(PYLNEvent* message) override { delivered.push_back(message); }
    void DeliverFragments(PYLNEvent* const* fragments, uint32_t count) override
    {
        // Copies the pointers, since the array belongs to the caller and may not outlast the call.
        wholes.emplace_back(fragments, fragments + count);
    }
    void Drop(PYLNEvent* message) override { dropped.push_back(message); }

    std::vector<PYLNEvent*> delivered;
    std::vector<std::vector<PYLNEvent*>> wholes;
    std::vector<PYLNEvent*> dropped;
};

TEST(PYLNChannelWindows, OrderWindowDeliversInOrderAndDropsWhatItCannotHold)
{
    const uint32_t w = PYLNChannelWindowSize(1);
    PYLNOrderWindow window(w);
    RecordingSink sink;
    std::vector<PYLNEvent> messages(8);
    // Id 1 is expected first, so ids 3 and 2 are held and nothing is delivered. The return value
    // is the number of messages that this call delivered.
    EXPECT_EQ(window.Receive(3, &messages[2], sink), 0u);
    EXPECT_EQ(window.Receive(2, &messages[1], sink), 0u);
    EXPECT_EQ(window.Receive(2, &messages[5], sink), 0u); // slot taken
    EXPECT_EQ(window.Receive(uint8_t(1 + w), &messages[6], sink), 0u); // exactly W ahead
    // Id 1 fills the gap, so the call delivers it and the two held behind it, which makes 3.
    EXPECT_EQ(window.Receive(1, &messages[0], sink), 3u);
    EXPECT_EQ(window.Receive(1, &messages[7], sink), 0u); // older than the next expected
    EXPECT_EQ(sink.delivered, (std::vector<PYLNEvent*>{&messages[0], &messages[1], &messages[2]}));
    EXPECT_EQ(sink.dropped, (std::vector<PYLNEvent*>{&messages[5], &messages[6], &messages[7]}));
    EXPECT_EQ(window.GetNextExpected(), 4);

    window.Receive(6, &messages[3], sink);
    // Id 6 is still held because 4 is the next expected; Reset must pass it to Drop, or its owner
    // would not get it back.
    window.Reset(sink);
    EXPECT_EQ(sink.dropped.back(), &messages[3]);
    EXPECT_EQ(window.GetNextExpected(), 1);
}

struct Fragment
{
    uint8_t id, index, count;
};

void SetFragment(PYLNEvent& event, const Fragment& f)
{
    event.m_FragmentId = f.id;
    event.m_FragmentIndex = f.index;
    event.m_FragmentCount = f.count;
}

TEST(PYLNChannelWindows, ReassemblyCompletesOnlyWithEveryIndexOnce)
{
    // The numbers in wholes and dropped are arrival positions, while each whole is listed in index
    // order. In the shuffled case index 0 arrives at position 1, index 1 at position 2 and index 2
    // at position 0, hence {1, 2, 0}.
    struct Case
    {
        const char* name;
        bool ordered;
        std::vector<Fragment> fragments;
        std::vector<std::vector<size_t>> wholes; // indexes into fragments
        std::vector<size_t> dropped;
    };
    const Case cases[] = {
        {"in order", false, {{1, 0, 3}, {1, 1, 3}, {1, 2, 3}}, {{0, 1, 2}}, {}},
        {"shuffled", false, {{1, 2, 3}, {1, 0, 3}, {1, 1, 3}}, {{1, 2, 0}}, {}},
        {"a repeated index does not count", false, {{1, 0, 3}, {1, 0, 3}, {1, 1, 3}}, {}, {1}},
        {"a gap stays open", false, {{1, 0, 3}, {1, 2, 3}}, {}, {}},
        {"a changed count is dropped", false, {{1, 0, 3}, {1, 1, 2}, {1, 1, 3}, {1, 2, 3}}, {{0, 2, 3}}, {1}},
        {"an index past the count and a count of 0", false, {{1, 3, 3}, {1, 0, 0}, {1, 0, 1}}, {{2}}, {0, 1}},
        {"a fragment of a finished message", false, {{1, 0, 1}, {1, 0, 1}, {2, 0, 2}, {2, 1, 2}}, {{0}, {2, 3}}, {1}},
        {"newer first when unordered", false, {{2, 0, 1}, {1, 0, 1}}, {{0}, {1}}, {}},
        {"older first when ordered", true, {{2, 0, 1}, {1, 1, 2}, {1, 0, 2}}, {{2, 1}, {0}}, {}},
        {"count 1 cannot join an open message", true, {{1, 0, 2}, {1, 0, 1}, {1, 1, 2}}, {{0, 2}}, {1}},
    };
    for (const Case& c : cases)
    {
        std::vector<PYLNEvent> events(c.fragments.size());
        for (size_t i = 0; i < events.size(); ++i)
            SetFragment(events[i], c.fragments[i]);
        PYLNReassembly reassembly(PYLNChannelWindowSize(1), c.ordered, true);
        RecordingSink sink;
        for (PYLNEvent& event : events)
            reassembly.Receive(&event, sink);
        std::vector<std::vector<PYLNEvent*>> wholes;
        for (const std::vector<size_t>& whole : c.wholes)
        {
            wholes.emplace_back();
            for (size_t i : whole)
                wholes.back().push_back(&events[i]);
        }
        std::vector<PYLNEvent*> dropped;
        for (size_t i : c.dropped)
            dropped.push_back(&events[i]);
        // Compared before Reset, which drops the fragments of messages still open; after it, the
        // case with a gap would no longer show an empty list.
        EXPECT_EQ(sink.wholes, wholes) << c.name;
        EXPECT_EQ(sink.dropped, dropped) << c.name;
        reassembly.Reset(sink);
    }
}

TEST(PYLNChannelWindows, UnreliableReassemblyGivesUpOnMessagesFarBehind)
{
    const uint32_t w = PYLNChannelWindowSize(1);
    PYLNReassembly reassembly(w, false, false);
    RecordingSink sink;
    PYLNEvent first, second, farAhead, lateRest;
    SetFragment(first, {1, 0, 2});
    SetFragment(second, {2, 0, 2});
    // Id 1 + 34 + 5 = 40 is 39 ahead of the oldest open id, more than the window of 34 can span.
    SetFragment(farAhead, {uint8_t(1 + w + 5), 0, 1});
    SetFragment(lateRest, {1, 1, 2});
    reassembly.Receive(&first, sink);
    reassembly.Receive(&second, sink);
    // Making room for id 40 abandons ids 1 and 2, whose fragments are dropped oldest first. The
    // fragment itself is whole, with a count of 1, and is delivered at once.
    EXPECT_TRUE(reassembly.Receive(&farAhead, sink));
    EXPECT_FALSE(reassembly.Receive(&lateRest, sink));
    EXPECT_EQ(sink.dropped, (std::vector<PYLNEvent*>{&first, &second, &lateRest}));
    ASSERT_EQ(sink.wholes.size(), 1u);
    EXPECT_EQ(sink.wholes[0][0], &farAhead);
    // The oldest open id moves to 41, past ids 3 to 39 of which nothing was seen. That is why the
    // late second half of id 1 is dropped.
    EXPECT_EQ(reassembly.GetOldestOpenId(), uint8_t(1 + w + 6));

    // Reliable channels drop the far fragment instead.
    PYLNReassembly reliable(w, false, true);
    RecordingSink reliableSink;
    reliable.Receive(&first, reliableSink);
    EXPECT_FALSE(reliable.Receive(&farAhead, reliableSink));
    reliable.Reset(reliableSink);
    // The far fragment goes first, at its arrival. The one for id 1 was kept open all along and is
    // given back by Reset.
    EXPECT_EQ(reliableSink.dropped, (std::vector<PYLNEvent*>{&farAhead, &first}));
}
} // namespace
