/*
 * Checks the input event record and the queue that stores such events in blocks. Events are queued
 * by value, some types are dropped on entry, and the rest come out in the order they went in. The
 * tests number events through their button field, so order and position can be read back after
 * pops and erases. The block figures depend on 64 events to a block, and a change of block size
 * means recomputing them.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputEvent.h"

namespace
{
// Sets the type explicitly because a new event has type 11, which the queue drops. The button
// doubles as a serial number in the order tests.
InputEvent MakeEvent(int64_t type, int32_t display = 0, int32_t button = 0)
{
    InputEvent event(display);
    event.type = type;
    event.button = button;
    return event;
}

TEST(InputEvent, NewEventIsTypeElevenForItsDisplay)
{
    const InputEvent event(3);
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.displayIndex, 3);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_STREQ(event.GetCommandName(), "");
}

TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent event;
    event.SetCommandName("Copy");
    // The source is changed after each copy is made, so a copy that shared the text would show the
    // new name.
    InputEvent copy(event);
    event.SetCommandName("Paste");
    EXPECT_STREQ(copy.GetCommandName(), "Copy");
    copy = event;
    EXPECT_STREQ(copy.GetCommandName(), "Paste");
}

TEST(GUIEventManager, DropsTheFilteredTypesOnly)
{
    GUIEventManager queue;
    const int64_t dropped[] = {9, 10, 11, 15, 16, 20, 21};
    for (int64_t type : dropped)
        queue.QueueEvent(MakeEvent(type));
    EXPECT_EQ(queue.GetCount(), 0u);

    // 2, 12 and 22 lie near the dropped values, and 1000 shows that a large unlisted type is kept.
    const int64_t kept[] = {0, 2, 12, 22, 1000};
    for (int64_t type : kept)
        queue.QueueEvent(MakeEvent(type));
    ASSERT_EQ(queue.GetCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(queue.At(i).type, kept[i]);
}

TEST(GUIEventManager, PopsInOrderAndFreesTheFirstBlockAfterTwoAreConsumed)
{
    GUIEventManager queue;
    for (int i = 0; i < 200; ++i)
        queue.QueueEvent(MakeEvent(0, 0, i));
    // 200 events need four blocks of 64: three hold 192 and the fourth takes the last 8.
    EXPECT_EQ(queue.GetBlockCount(), 4u);

    InputEvent out;
    for (int i = 0; i < 129; ++i)
    {
        ASSERT_TRUE(queue.PopEvent(out));
        ASSERT_EQ(out.button, i);
    }
    // After 129 pops the first block is gone, so the read index falls by 64: 129 - 64 = 65. The
    // count is 200 - 129 = 71.
    EXPECT_EQ(queue.GetBlockCount(), 3u);
    EXPECT_EQ(queue.GetFirstIndex(), 65u);
    EXPECT_EQ(queue.GetCount(), 71u);
    EXPECT_EQ(queue.At(0).button, 129);

    while (queue.PopEvent(out))
    {
    }
    // The loop ends on a failed pop, and out still holds the last event: a pop from an empty queue
    // leaves its button alone.
    EXPECT_EQ(out.button, 199);
    EXPECT_FALSE(queue.PopEvent(out));
}

TEST(GUIEventManager, EraseKeepsTheOrderOfTheOthers)
{
    GUIEventManager queue;
    for (int i = 0; i < 70; ++i)
        queue.QueueEvent(MakeEvent(0, 0, i));
    // 70 events span two blocks. Erasing index 10 leaves 69, so index 68 is now the event with
    // button 69. Buttons 0 to 68 without 10 remain, which makes 68.
    queue.EraseAt(10);
    queue.EraseAt(68); // the last one
    queue.EraseAt(500); // past the end: nothing
    ASSERT_EQ(queue.GetCount(), 68u);
    std::vector<int> buttons;
    for (size_t i = 0; i < queue.GetCount(); ++i)
        buttons.push_back(queue.At(i).button);
    std::vector<int> expected;
    for (int i = 0; i < 69; ++i)
        if (i != 10)
            expected.push_back(i);
    EXPECT_EQ(buttons, expected);
}

TEST(GUIEventManager, FindsTheNewestEventOfADisplay)
{
    GUIEventManager queue;
    queue.QueueEvent(MakeEvent(0, 1, 1));
    queue.QueueEvent(MakeEvent(0, 2, 2));
    queue.QueueEvent(MakeEvent(0, 1, 3));
    // The null check must be an ASSERT, since the next line dereferences the result.
    ASSERT_NE(queue.FindLastForDisplay(1), nullptr);
    EXPECT_EQ(queue.FindLastForDisplay(1)->button, 3);
    EXPECT_EQ(queue.FindLastForDisplay(2)->button, 2);
    EXPECT_EQ(queue.FindLastForDisplay(7), nullptr);
}

TEST(GUIEventManager, ClearDropsEverythingAndTheQueueStaysUsable)
{
    GUIEventManager queue;
    InputEvent named(0);
    // A type the queue keeps; the default 11 would leave it empty and the test would prove
    // nothing.
    named.type = 4;
    named.SetCommandName("Owned");
    // 130 events fill two blocks and start a third, so Clear has several blocks and many command
    // names to release.
    for (int i = 0; i < 130; ++i)
        queue.QueueEvent(named);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(queue.GetBlockCount(), 0u);
    queue.QueueEvent(named);
    InputEvent out;
    ASSERT_TRUE(queue.PopEvent(out));
    EXPECT_STREQ(out.GetCommandName(), "Owned");
}

TEST(GUIEventManager, EngineQueueIsOneObject)
{
    EXPECT_EQ(&GetGUIEventManager(), &GetGUIEventManager());
}
} // namespace
