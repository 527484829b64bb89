// The indexed set, the object pool and the list pool.
#include <gtest/gtest.h>
#include "managed/ui/events/UIPools.h"
#include "tests/managed/ui/UITestSupport.h"
#include "tests/Support/LogCapture.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// Tests the pools with bare managed objects that are told apart by address. The indexed set keeps
// a list and a map from item to place, so its tests look at the contents through Items and at the
// agreement of the two through ExpectMapped. The pool tests follow one object through Get and
// Release and check that the same address comes back.
class UIPoolsTest : public UITest
{
protected:
    // What the items are does not matter, just that they are distinct. Being static and without
    // arguments, it can also be given to the object pool as its creating function.
    static KavexObject* NewItem() { return KavexObjectNew(gKavexClassSlot<UI::ObjectList>); }
    static std::vector<KavexObject*> Items(UI::IndexedSet* set)
    {
        std::vector<KavexObject*> items;
        for (int32_t i = 0; i < set->get_Count(); ++i)
            items.push_back(set->get_Item(i));
        return items;
    }
    // Every item maps to its own place.
    static void ExpectMapped(UI::IndexedSet* set)
    {
        // Goes from place to item and back to place. An item that was moved without its map entry
        // being updated gives a different number here.
        for (int32_t i = 0; i < set->get_Count(); ++i)
            EXPECT_EQ(set->IndexOf(set->get_Item(i)), i);
    }
};

TEST_F(UIPoolsTest, AddingAPresentItemRaisesAndLeavesTheIndexedSetAsItWas)
{
    auto* set = NewUI<UI::IndexedSet>();
    KavexObject* a = NewItem();
    KavexObject* b = NewItem();
    set->Add(a);
    set->Add(b);
    void* arguments[] = {a};
    KavexObject* exception = nullptr;
    // Called through the runtime so that the managed exception comes back in the last argument
    // instead of leaving the test. The 1 is the number of Add's parameters.
    KavexRuntimeInvoke(QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<UI::IndexedSet>, "Add", 1), set, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "ArgumentException");
    // The refused item must not have been put in the list before the exception, nor its map entry
    // changed.
    EXPECT_EQ(Items(set), (std::vector<KavexObject*>{a, b}));
    ExpectMapped(set);
}

// From a, b, c, d, removing b puts d in place 1 and gives a, d, c. Removing d then moves c from
// place 2 to 1 and gives a, c. Order is therefore not kept by a removal, and the moved item's map
// entry has to follow it.
TEST_F(UIPoolsTest, IndexedSetRemovesByMovingTheLastItemIntoThePlace)
{
    auto* set = NewUI<UI::IndexedSet>();
    KavexObject* a = NewItem();
    KavexObject* b = NewItem();
    KavexObject* c = NewItem();
    KavexObject* d = NewItem();
    for (KavexObject* item : {a, b, c, d})
        set->Add(item);
    EXPECT_FALSE(set->AddUnique(c));
    EXPECT_TRUE(set->Remove(b));
    EXPECT_EQ(Items(set), (std::vector<KavexObject*>{a, d, c}));
    EXPECT_EQ(set->IndexOf(d), 1);
    EXPECT_TRUE(set->Remove(d));
    EXPECT_EQ(Items(set), (std::vector<KavexObject*>{a, c}));
    EXPECT_EQ(set->IndexOf(c), 1);
    EXPECT_FALSE(set->Contains(d));
    EXPECT_FALSE(set->Remove(d));
}

TEST_F(UIPoolsTest, IndexedSetStaysMappedThroughGrowthSortAndManyRemovals)
{
    auto* set = NewUI<UI::IndexedSet>();
    std::vector<KavexObject*> items;
    for (int32_t i = 0; i < 200; ++i)
        items.push_back(NewItem());
    for (KavexObject* item : items)
        EXPECT_TRUE(set->AddUnique(item));
    // Descending by address.
    set->Sort([](KavexObject* lhs, KavexObject* rhs) { return lhs > rhs ? -1 : (lhs < rhs ? 1 : 0); });
    // Strictly greater, so the check also fails if the sort left an item in twice.
    for (int32_t i = 1; i < set->get_Count(); ++i)
        ASSERT_GT(set->get_Item(i - 1), set->get_Item(i));
    // Sorting moves items within the list, so their places in the map must be rebuilt.
    ExpectMapped(set);
    // Removes items 0, 3, 6 and so on up to 198, which is 67 of the 200. They are taken in order
    // of creation, while the set is ordered by address.
    for (size_t i = 0; i < items.size(); i += 3)
    {
        const int32_t before = set->get_Count();
        EXPECT_TRUE(set->Remove(items[i]));
        EXPECT_EQ(set->get_Count(), before - 1);
        EXPECT_FALSE(set->Contains(items[i]));
    }
    ExpectMapped(set);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(set->Contains(items[i]), i % 3 != 0);
    set->Clear();
    EXPECT_EQ(set->get_Count(), 0);
    // Item 1 was not among those removed, so its absence is due to Clear.
    EXPECT_FALSE(set->Contains(items[1]));
}

// The active count is the number created less the number waiting in the pool. A second release of
// a waiting object logs one message and changes nothing; pushed twice, the object could later be
// handed to two users at once.
TEST_F(UIPoolsTest, ObjectPoolCountsAndReusesAndRefusesADoubleRelease)
{
    UI::ObjectPool* pool = UI::ObjectPool::New(&NewItem, nullptr, nullptr);
    KavexObject* first = pool->Get();
    EXPECT_EQ(pool->get_countAll(), 1);
    EXPECT_EQ(pool->get_countActive(), 1);
    pool->Release(first);
    EXPECT_EQ(pool->get_countInactive(), 1);
    EXPECT_EQ(pool->get_countActive(), 0);
    {
        ScopedLogCapture log;
        pool->Release(first);
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(pool->get_countInactive(), 1) << "not pushed again";
    EXPECT_EQ(pool->Get(), first);
    // Still 1: the second Get took the waiting object and did not create another.
    EXPECT_EQ(pool->get_countAll(), 1);
}

// Filled with two items and released, the same list comes back with size 0, so a user need not
// clear it.
TEST_F(UIPoolsTest, AListFromTheListPoolIsEmptyEvenAfterAFullRelease)
{
    UI::ObjectList* list = UI::ListPool::Get();
    list->Add(NewItem());
    list->Add(NewItem());
    UI::ListPool::Release(list);
    UI::ObjectList* again = UI::ListPool::Get();
    EXPECT_EQ(again, list);
    EXPECT_EQ(again->m_Size, 0);
    UI::ListPool::Release(again);
}

TEST_F(UIPoolsTest, TheStaticListsSurviveAFullCollection)
{
    UI::ObjectList* pooled = UI::ListPool::Get();
    UI::ListPool::Release(pooled);
    // The released list is held by the static pool, which must keep it alive through full
    // collections; the Get below has to return that same list.
    KavexGCCollect(KavexGCMaxGeneration());
    KavexGCCollect(KavexGCMaxGeneration());
    EXPECT_EQ(UI::ListPool::Get(), pooled);
}
} // namespace UITests
