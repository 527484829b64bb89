/*
 * Checks how objects are produced, given an instance id, found, listed and destroyed, and how
 * event callbacks attached to an object run. Two small classes are registered through the
 * fixture's hook, so a test can make objects with NewRegisteredObject or with Object::Produce
 * under a chosen id. The tests then compare lookup by id with listing by class. The event tests
 * share one log through a file-wide pointer, which has to be set before an event can fire.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <vector>
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gApple;
Type gPear;
int gResetCount = 0;

class Apple : public Object
{
public:
    Apple(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gApple; }
    const Type* GetType() const override { return &gApple; }
};

class Pear : public Object
{
public:
    Pear(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    static const Type* GetClassType() { return &gPear; }
    const Type* GetType() const override { return &gPear; }
    void Reset() override { ++gResetCount; }
};

// Both classes derive directly from Object, so neither passes for the other. The wrong-class tests
// depend on that.
void RegisterFruit()
{
    TypeRegistrationDesc apple = MakeTypeRegistration(&gApple, Object::GetClassType(), "Apple", "", 5000, sizeof(Apple), false);
    apple.init.factory = &ProduceObjectOfClass<Apple>;
    RegisterRuntimeType(apple);
    TypeRegistrationDesc pear = MakeTypeRegistration(&gPear, Object::GetClassType(), "Pear", "", 5001, sizeof(Pear), false);
    pear.init.factory = &ProduceObjectOfClass<Pear>;
    RegisterRuntimeType(pear);
}

// Counts every question the registry asks the persistent manager.
class CountingPersistentManager : public PersistentManager
{
public:
    Object* LoadObject(int32_t) override
    {
        ++loads;
        return nullptr;
    }
    bool IsObjectAvailable(int32_t) override
    {
        ++availabilityQueries;
        return false;
    }
    int loads = 0;
    int availabilityQueries = 0;
};

class ObjectRegistryTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override { RegisterFruit(); }
};

TEST_F(ObjectRegistryTest, RuntimeIDsDescendByTwoSharedWithSceneHandles)
{
    Apple* first = NewRegisteredObject<Apple>();
    // The exact values hold only if nothing else in the fixture draws an id first. The bare
    // allocation takes -14 from the same counter, so the second object gets -16.
    EXPECT_EQ(first->GetInstanceID(), -12);
    EXPECT_EQ(AllocateNextLowestInstanceID(), -14);
    Apple* second = NewRegisteredObject<Apple>();
    EXPECT_EQ(second->GetInstanceID(), -16);
    EXPECT_EQ(Object::IDToPointer(-12), first);
    EXPECT_EQ(first->GetRuntimeTypeIndex(), gApple.runtimeTypeIndex);
    EXPECT_EQ(first->GetMemoryLabel(), kMemBaseObject);
}

TEST_F(ObjectRegistryTest, ProduceOfWrongTypeResetsDestroysAndRegistersNothing)
{
    gResetCount = 0;
    // Pear is the class made and Apple the class required, as the count in Pear::Reset shows, so
    // each mode has to refuse the result.
    for (ObjectCreationMode mode : {kCreateRegistered, kCreateUnregistered, kCreateRegisteredCallerLocked})
    {
        SCOPED_TRACE(mode);
        // In this mode the caller holds the creation lock around Produce, so the test takes it
        // before the call and gives it back after.
        if (mode == kCreateRegisteredCallerLocked)
            LockObjectCreation();
        EXPECT_EQ(Object::Produce(&gApple, &gPear, 0, kMemBaseObject, mode), nullptr);
        if (mode == kCreateRegisteredCallerLocked)
            UnlockObjectCreation();
    }
    // One Reset for each of the three modes: the refused object was reset each time before it went
    // away.
    EXPECT_EQ(gResetCount, 3);
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(Object::GetClassType(), all);
    EXPECT_TRUE(all.empty());
}

TEST_F(ObjectRegistryTest, RejectedDuplicateIDKeepsTheLiveObject)
{
    Object* live = Object::Produce(&gApple, &gApple, 40, kMemBaseObject, kCreateRegistered);
    ASSERT_NE(live, nullptr);
    // A loader produces an object of the wrong class under the same id.
    EXPECT_EQ(Object::Produce(&gApple, &gPear, 40, kMemBaseObject, kCreateUnregistered), nullptr);
    EXPECT_EQ(Object::IDToPointer(40), live);
    // A registered duplicate that is destroyed leaves the first one mapped too.
    Object* duplicate = Object::Produce(&gApple, &gApple, 40, kMemBaseObject, kCreateRegistered);
    // Both objects carry id 40, so erasing by id alone would unmap the live one. The entry may go
    // only when it points at the object being destroyed.
    DestroySingleObject(duplicate);
    EXPECT_EQ(Object::IDToPointer(40), live);
}

// Ids that meet in one bucket of the registry (neighbours, an odd id beside
// an even one, ids a table's width apart, both ends of the range) are each
// found, and erasing some leaves the others reachable behind their tombstones.
TEST_F(ObjectRegistryTest, IDsSharingABucketAreFoundAndErasedApart)
{
    // 131074, 262146 and -131070 differ from 2 by multiples of 131072 (2 + 131072, 2 + 262144, 2 -
    // 131072). The extremes also catch arithmetic on ids that overflows.
    const int32_t ids[] = {2, 3, 4, 131074, 262146, -131070, INT32_MAX, INT32_MAX - 1, INT32_MIN, INT32_MIN + 2, 1 << 30, -(1 << 30)};
    std::vector<Object*> objects;
    for (int32_t id : ids)
        objects.push_back(Object::Produce(&gApple, &gApple, id, kMemBaseObject, kCreateRegistered));
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(Object::IDToPointer(ids[i]), objects[i]) << ids[i];
    // Every other object goes: 2, 4, 262146, INT32_MAX, INT32_MIN and 1 << 30. Among the survivors
    // are 131074 and -131070, which must still be found past the erased slots.
    for (size_t i = 0; i < objects.size(); i += 2)
        DestroySingleObject(objects[i]);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(Object::IDToPointer(ids[i]), i % 2 == 0 ? nullptr : objects[i]) << ids[i];
    // Using id 2 again puts a new entry among the erased slots; the lookup must give the new
    // object and not stop at an old mark.
    Object* again = Object::Produce(&gApple, &gApple, ids[0], kMemBaseObject, kCreateRegistered);
    EXPECT_EQ(Object::IDToPointer(ids[0]), again);
}

// Objects made and destroyed by the ten thousand, as clones are, fill the
// registry with tombstones until it rebuilds itself: the long-lived objects
// made before, between and after stay reachable throughout.
TEST_F(ObjectRegistryTest, ChurnOfShortLivedObjectsKeepsLongLivedOnesReachable)
{
    std::vector<Object*> kept;
    std::vector<int32_t> keptIDs;
    // Rounds 0, 10000 and so on up to 110000 each keep their object, which makes 12 kept and
    // 119988 destroyed.
    for (int round = 0; round < 120000; ++round)
    {
        Apple* apple = NewRegisteredObject<Apple>();
        if (round % 10000 == 0)
        {
            kept.push_back(apple);
            keptIDs.push_back(apple->GetInstanceID());
            continue;
        }
        const int32_t id = apple->GetInstanceID();
        DestroySingleObject(apple);
        ASSERT_EQ(Object::IDToPointer(id), nullptr);
    }
    EXPECT_EQ(Object::GetLoadedObjectCount(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(Object::IDToPointer(keptIDs[i]), kept[i]);
}

TEST_F(ObjectRegistryTest, UnregisteredModeLeavesTheObjectToTheLoader)
{
    // The object has its id from the start but is not in the registry until RegisterInstanceID is
    // called, so a lookup in between gives null.
    Object* loading = Object::Produce(&gApple, &gApple, 7, kMemBaseObject, kCreateUnregistered);
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetInstanceID(), 7);
    EXPECT_EQ(Object::IDToPointer(7), nullptr);
    loading->RegisterInstanceID();
    EXPECT_EQ(Object::IDToPointer(7), loading);
}

TEST_F(ObjectRegistryTest, SortedFindListsRuntimeIDsBeforeFileIDs)
{
    // The objects are made in the order 30, a, 10, p, which differs from the sorted one. Runtime
    // ids are negative and fall, so p (-14) comes before a (-12), then 10 and 30.
    Object::Produce(&gPear, &gPear, 30, kMemBaseObject, kCreateRegistered);
    Apple* a = NewRegisteredObject<Apple>();
    Object::Produce(&gApple, &gApple, 10, kMemBaseObject, kCreateRegistered);
    Pear* p = NewRegisteredObject<Pear>();
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(Object::GetClassType(), all, true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], p);
    EXPECT_EQ(all[1], a);
    EXPECT_EQ(all[2]->GetInstanceID(), 10);
    EXPECT_EQ(all[3]->GetInstanceID(), 30);

    dynamic_array<int32_t> pears(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(&gPear, pears, true);
    EXPECT_EQ(pears.size(), 2u);
    EXPECT_EQ(pears[0], p->GetInstanceID());
}

// Each class keeps its registered objects in a list that an object leaves by
// the last one taking its slot: whatever order objects leave in, a find lists
// exactly the survivors, each once, and a refused duplicate leaves on its own.
TEST_F(ObjectRegistryTest, FindListsExactlyTheSurvivorsWhateverOrderObjectsLeave)
{
    // Each row gives the positions of objects to destroy, in order. {4, 0, 3} leaves objects 1 and
    // 2 alive, and the empty row leaves all five.
    const std::vector<std::vector<int>> leaveOrders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}, {4, 0, 3}, {}};
    for (const std::vector<int>& order : leaveOrders)
    {
        SCOPED_TRACE(::testing::PrintToString(order));
        std::vector<Object*> alive;
        for (int i = 0; i < 5; ++i)
            alive.push_back(NewRegisteredObject<Apple>());
        Object* pear = NewRegisteredObject<Pear>();
        // A duplicate of a live id is listed too, and leaves without the original.
        Object* duplicate = Object::Produce(&gApple, &gApple, alive[1]->GetInstanceID(), kMemBaseObject, kCreateRegistered);
        DestroySingleObject(duplicate);
        // alive shrinks as objects go, so the numbers in order are looked up in this unchanged
        // copy.
        std::vector<Object*> made = alive;
        for (int index : order)
        {
            DestroySingleObject(made[index]);
            alive.erase(std::find(alive.begin(), alive.end(), made[index]));
            dynamic_array<Object*> found(kMemTempAlloc);
            Object::FindObjectsOfType(&gApple, found);
            std::vector<Object*> sorted(found.begin(), found.end());
            std::vector<Object*> expected = alive;
            // An unsorted find may give another order, as removal moves the last object into the
            // free slot. Sorting both sides compares the contents, and an object listed twice
            // still shows.
            std::sort(sorted.begin(), sorted.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted, expected);
        }
        // Registering an already listed object again lists it once.
        if (!alive.empty())
            alive[0]->RegisterInstanceID();
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindObjectsOfType(Object::GetClassType(), all);
        // The extra one is the pear, which the Apple searches above leave out. After {4, 0, 3}
        // that makes 2 + 1 = 3.
        EXPECT_EQ(all.size(), alive.size() + 1);
        for (Object* object : alive)
            DestroySingleObject(object);
        DestroySingleObject(pear);
        all.clear();
        Object::FindObjectsOfType(Object::GetClassType(), all);
        EXPECT_TRUE(all.empty());
    }
}

TEST_F(ObjectRegistryTest, DestroyedRuntimeObjectIsGoneWithoutAskingThePersistentManager)
{
    CountingPersistentManager counting;
    SetPersistentManager(&counting);
    Apple* apple = NewRegisteredObject<Apple>();
    const int32_t id = apple->GetInstanceID();
    DestroySingleObject(apple);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // A negative runtime id and 0 both give null without a load. The positive id 5 is passed on to
    // the manager, which makes the count 1.
    EXPECT_EQ(LoadObjectByInstanceID(id), nullptr);
    EXPECT_EQ(LoadObjectByInstanceID(0), nullptr);
    EXPECT_EQ(counting.loads, 0);
    EXPECT_FALSE(Object::IsObjectAvailable(id));
    EXPECT_EQ(LoadObjectByInstanceID(5), nullptr);
    EXPECT_EQ(counting.loads, 1);
    DestroySingleObject(nullptr);
}

TEST_F(ObjectRegistryTest, FilterLoadedInstanceIDsZeroesLiveOnes)
{
    Apple* apple = NewRegisteredObject<Apple>();
    // The array is changed in place: a live object's id becomes 0, while ids with no object keep
    // their value, positive or negative.
    int32_t ids[] = {apple->GetInstanceID(), 12345, -9998};
    FilterLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 12345);
    EXPECT_EQ(ids[2], -9998);
}

TEST_F(ObjectRegistryTest, DestroyClearsPersistentFlagThroughTheManager)
{
    Apple* apple = NewRegisteredObject<Apple>();
    apple->SetIsPersistent(true);
    // Seven bits of the flags are kept, so 0xFF reads back as 0x7F. The persistent flag set just
    // before must survive the write.
    apple->SetHideFlags(0xFF);
    EXPECT_EQ(apple->GetHideFlags(), 0x7Fu);
    EXPECT_TRUE(apple->TestHideFlag4());
    EXPECT_TRUE(apple->IsPersistent());
    GetPersistentManager().MakeObjectUnpersistent(apple->GetInstanceID(), 0);
    EXPECT_FALSE(apple->IsPersistent());
}

// Events --------------------------------------------------------------------

struct EventLog
{
    // Each entry is tag * 10 + kind, so 35 is callback 3 seeing kind 5. This reads clearly while
    // kinds stay below 10.
    std::vector<int> calls;
    Object* removeOther = nullptr;
    Object::EventCallback removeCallback = nullptr;
    void* removeUserData = nullptr;
    bool addDuringInvoke = false;
};
// Callbacks use their user data for the tag and so reach the log through this pointer. It must
// point at a live log whenever an event can fire.
EventLog* gEvents = nullptr;

void RecordEvent(void* userData, Object* sender, int32_t kind);

void RecordEvent(void* userData, Object* sender, int32_t kind)
{
    const int tag = static_cast<int>(reinterpret_cast<intptr_t>(userData));
    gEvents->calls.push_back(tag * 10 + kind);
    if (gEvents->removeOther)
    {
        gEvents->removeOther->RemoveEvent(gEvents->removeCallback, gEvents->removeUserData);
        // Cleared after use so that the callbacks that follow do not repeat the removal.
        gEvents->removeOther = nullptr;
    }
    if (gEvents->addDuringInvoke)
    {
        gEvents->addDuringInvoke = false;
        sender->AddEvent(&RecordEvent, reinterpret_cast<void*>(9));
    }
}

void* Tag(int n)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(n));
}

TEST_F(ObjectRegistryTest, EventsRunNewestFirstAndSkipRemovedAndAddedEntries)
{
    EventLog log;
    gEvents = &log;
    Apple* apple = NewRegisteredObject<Apple>();
    // The entry pool is not owned by this object, so the test compares with this count and does
    // not expect zero.
    const uint64_t entriesBefore = EventManager::Get().GetLiveEntryCount();
    apple->AddEvent(&RecordEvent, Tag(1));
    apple->AddEvent(&RecordEvent, Tag(2));
    apple->AddEvent(&RecordEvent, Tag(3));
    EXPECT_TRUE(apple->HasEvent(&RecordEvent, Tag(2)));

    // The first callback (3) removes a later one (1) and adds a new one (9).
    log.removeOther = apple;
    log.removeCallback = &RecordEvent;
    log.removeUserData = Tag(1);
    log.addDuringInvoke = true;
    // Callback 3 logs 35, removes 1 and adds 9; callback 2 logs 25. Entry 1 is skipped as it is
    // gone, and 9 waits for the next invoke.
    apple->InvokeEvent(5);
    EXPECT_EQ(log.calls, (std::vector<int>{35, 25}));
    EXPECT_FALSE(apple->HasEvent(&RecordEvent, Tag(1)));
    EXPECT_TRUE(apple->HasEvent(&RecordEvent, Tag(9)));

    // Destruction fires kind 2 and returns every entry to the pool.
    log.calls.clear();
    // The entries left are 9, 3 and 2, newest first, so kind 2 gives 92, 32 and 22.
    DestroySingleObject(apple);
    EXPECT_EQ(log.calls, (std::vector<int>{92, 32, 22}));
    EXPECT_EQ(EventManager::Get().GetLiveEntryCount(), entriesBefore);
    gEvents = nullptr;
}

TEST_F(ObjectRegistryTest, CallbackMayRemoveItselfDuringInvoke)
{
    EventLog log;
    gEvents = &log;
    Apple* apple = NewRegisteredObject<Apple>();
    apple->AddEvent(&RecordEvent, Tag(4));
    // The sender is its own target here, so the entry is removed while its callback is still
    // running and the walk has to cope with that.
    log.removeOther = apple;
    log.removeCallback = &RecordEvent;
    log.removeUserData = Tag(4);
    apple->InvokeEvent(1);
    EXPECT_EQ(log.calls, (std::vector<int>{41}));
    EXPECT_FALSE(apple->HasEvent(&RecordEvent, Tag(4)));
    gEvents = nullptr;
}
}
