/*
 * Tests the list that runs start-up and clean-up callbacks by order number. Entries link
 * themselves into the fixture's list when constructed and unlink when destroyed; the two passes
 * then walk that list. The callbacks append to one global trace string, so a single comparison
 * checks which callbacks ran and in what sequence. An initialiser pass marks entries and a
 * clean-up pass clears the mark, which is why the order of the passes matters in these tests.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Records "i<name>" / "c<name>" for each callback run; the user data is the name.
std::string gTrace;

void RecordInit(void* userData)
{
    gTrace += 'i';
    gTrace += static_cast<const char*>(userData);
    // Ends each record, so expected traces carry a trailing space.
    gTrace += ' ';
}

void RecordCleanup(void* userData)
{
    gTrace += 'c';
    gTrace += static_cast<const char*>(userData);
    gTrace += ' ';
}

// Counts linked entries whether or not they have been initialised.
size_t CountEntries(const StaticInitCleanupList& list)
{
    size_t count = 0;
    for (StaticInitCleanupEntry* entry = list.head; entry; entry = entry->GetNext())
        ++count;
    return count;
}

class StaticInitCleanupTest : public ::testing::Test
{
protected:
    void SetUp() override { gTrace.clear(); }
    StaticInitCleanupList m_List;
};

TEST_F(StaticInitCleanupTest, InitialisersRunByAscendingOrderAndCleanupsInReverse)
{
    // Registered as 5, -1, 0, which matches neither expected sequence, so the result can only come
    // from the order numbers. The const_cast is needed because user data is a plain void pointer;
    // the callbacks only read it.
    StaticInitCleanupEntry five(&RecordInit, &RecordCleanup, 5, const_cast<char*>("5"), m_List);
    StaticInitCleanupEntry minusOne(&RecordInit, &RecordCleanup, -1, const_cast<char*>("-1"), m_List);
    StaticInitCleanupEntry zero(&RecordInit, &RecordCleanup, 0, const_cast<char*>("0"), m_List);

    // Construction only links the entries.
    EXPECT_EQ(gTrace, "");
    EXPECT_EQ(CountEntries(m_List), 3u);

    RunStaticInitializers(m_List);
    EXPECT_EQ(gTrace, "i-1 i0 i5 ");
    EXPECT_TRUE(five.IsInitialized() && minusOne.IsInitialized() && zero.IsInitialized());

    gTrace.clear();
    RunStaticCleanups(m_List);
    EXPECT_EQ(gTrace, "c5 c0 c-1 ");
    EXPECT_FALSE(five.IsInitialized() || minusOne.IsInitialized() || zero.IsInitialized());
    // Entries stay listed after the clean-up pass.
    EXPECT_EQ(CountEntries(m_List), 3u);
}

TEST_F(StaticInitCleanupTest, LaterPassRunsOnlyEntriesAddedSince)
{
    StaticInitCleanupEntry first(&RecordInit, &RecordCleanup, 0, const_cast<char*>("A"), m_List);
    RunStaticInitializers(m_List);
    RunStaticInitializers(m_List);
    EXPECT_EQ(gTrace, "iA ");

    // A module registered after start-up.
    StaticInitCleanupEntry later(&RecordInit, &RecordCleanup, -5, const_cast<char*>("B"), m_List);
    RunStaticInitializers(m_List);
    EXPECT_EQ(gTrace, "iA iB ");

    gTrace.clear();
    RunStaticCleanups(m_List);
    RunStaticCleanups(m_List);
    // Clean-up goes by descending order number, not by the reverse of what actually ran: A (0)
    // comes before B (-5) although B started last. The second pass finds no marked entries and
    // adds nothing.
    EXPECT_EQ(gTrace, "cA cB ");
}

TEST_F(StaticInitCleanupTest, EntryWithoutInitCallbackIsMarkedSoItsCleanupRuns)
{
    StaticInitCleanupEntry cleanupOnly(nullptr, &RecordCleanup, -1000000, const_cast<char*>("K"), m_List);
    StaticInitCleanupEntry initOnly(&RecordInit, nullptr, 0, const_cast<char*>("I"), m_List);

    RunStaticCleanups(m_List);
    EXPECT_EQ(gTrace, "") << "nothing was initialised yet";

    RunStaticInitializers(m_List);
    EXPECT_TRUE(cleanupOnly.IsInitialized());
    RunStaticCleanups(m_List);
    EXPECT_EQ(gTrace, "iI cK ");
}

TEST_F(StaticInitCleanupTest, CleanupPassLetsALaterPassStartEntriesAgain)
{
    StaticInitCleanupEntry entry(&RecordInit, &RecordCleanup, 0, const_cast<char*>("A"), m_List);
    RunStaticInitializers(m_List);
    RunStaticCleanups(m_List);
    RunStaticInitializers(m_List);
    RunStaticCleanups(m_List);
    // The second initialiser pass runs A again because the clean-up between them cleared its mark.
    EXPECT_EQ(gTrace, "iA cA iA cA ");
}

TEST_F(StaticInitCleanupTest, DestroyedEntriesUnlinkFromAnyPosition)
{
    // Optionals let the test destroy entries in a chosen sequence, and emplace builds them in
    // place so that their addresses stay valid in the list.
    std::optional<StaticInitCleanupEntry> oldest, middle, newest;
    oldest.emplace(&RecordInit, &RecordCleanup, 1, const_cast<char*>("O"), m_List);
    middle.emplace(&RecordInit, &RecordCleanup, 2, const_cast<char*>("M"), m_List);
    newest.emplace(&RecordInit, &RecordCleanup, 3, const_cast<char*>("N"), m_List);

    middle.reset();
    EXPECT_EQ(CountEntries(m_List), 2u);
    newest.reset();
    EXPECT_EQ(m_List.head, &*oldest);
    EXPECT_EQ(CountEntries(m_List), 1u);

    RunStaticInitializers(m_List);
    EXPECT_EQ(gTrace, "iO ");
    // Destroying an initialised entry only unlinks it. Its clean-up callback is not run, so the
    // trace still ends at "iO ".
    oldest.reset();
    EXPECT_EQ(m_List.head, nullptr);
    RunStaticCleanups(m_List);
    EXPECT_EQ(gTrace, "iO ");
}

// An init callback that registers a further entry, as a module loader does.
struct RegisteringContext
{
    StaticInitCleanupList* list;
    // Storage for the new entry, which must live on after the callback returns.
    std::optional<StaticInitCleanupEntry> added;
};

void RegisterAnotherEntry(void* userData)
{
    // User data is the context here, not a name, so the name is passed by hand.
    RecordInit(const_cast<char*>("R"));
    RegisteringContext* context = static_cast<RegisteringContext*>(userData);
    // Order -10 sorts before both existing entries, so the running pass is already beyond its
    // place.
    context->added.emplace(&RecordInit, &RecordCleanup, -10, const_cast<char*>("X"), *context->list);
}

TEST_F(StaticInitCleanupTest, EntryAddedDuringAPassRunsOnTheNextPass)
{
    // Declared before the entries, so it is destroyed after them and its pointer stays usable for
    // the registering callback.
    RegisteringContext context{&m_List, std::nullopt};
    StaticInitCleanupEntry registering(&RegisterAnotherEntry, nullptr, 0, &context, m_List);
    StaticInitCleanupEntry after(&RecordInit, &RecordCleanup, 1, const_cast<char*>("A"), m_List);

    RunStaticInitializers(m_List);
    EXPECT_EQ(gTrace, "iR iA ");
    RunStaticInitializers(m_List);
    EXPECT_EQ(gTrace, "iR iA iX ");
    RunStaticCleanups(m_List);
    // A (1) goes first and X (-10) last; the registering entry has no clean-up callback and leaves
    // no record.
    EXPECT_EQ(gTrace, "iR iA iX cA cX ");
}

TEST_F(StaticInitCleanupTest, EmptyListPassesDoNothing)
{
    RunStaticInitializers(m_List);
    RunStaticCleanups(m_List);
    EXPECT_EQ(m_List.head, nullptr);
}
}
