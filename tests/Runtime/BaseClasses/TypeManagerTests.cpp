/*
 * Checks how the type registry numbers classes and answers questions about them. Each fixture test
 * has its own manager and storage; it registers descriptors and then, where it needs runtime
 * indices, calls InitializeAllTypes. That call gives a class and its descendants one unbroken run
 * of indices, on which the derivation tests rest. Lookup by class id and the class callbacks also
 * work without it.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A registration described as data: the storage and the base are indices into
// the fixture's storage array (-1: none).
struct TypeCase
{
    const char* name;
    int32_t id;
    int32_t base;
    bool isAbstract;
    bool isExcluded;
};

class TypeRegistryTest : public ::testing::Test
{
protected:
    static constexpr int kMaxTypes = 16;

    // The slot decides the storage, so a base can be pointed at before it is registered.
    void Register(const TypeCase& c, int slot)
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&m_Storage[slot], c.base < 0 ? nullptr : &m_Storage[c.base], c.name, "", c.id, 8,
                                                         c.isAbstract);
        desc.init.isExcluded = c.isExcluded;
        m_Manager.RegisterType(desc);
    }

    TypeManager m_Manager;
    Type m_Storage[kMaxTypes] = {};
};

// Slots: 0 Object, 1 Animal, 2 Zebra, 3 Cat, 4 Mouse, 5 Hidden (excluded).
const TypeCase kTree[] = {
    {"Zebra", 1001, 1, false, false}, // registered before its base
    {"Object", 0, -1, true, false},
    {"Animal", 1000, 0, true, false},
    {"Mouse", 1003, 1, false, false},
    {"Cat", 1002, 1, false, false},
    {"Hidden", 1004, 1, false, true},
};
// Runs beside kTree: entry i of the tree goes into the slot at position i here, so Zebra goes into
// slot 2.
const int kTreeSlots[] = {2, 0, 1, 4, 3, 5};

TEST_F(TypeRegistryTest, NumbersDepthFirstWithSiblingsByNameAndPseudoTypesAfterObject)
{
    for (int i = 0; i < 6; ++i)
        Register(kTree[i], kTreeSlots[i]);
    // bool is registered first, yet int gets index 5 and bool 6: the pseudo types follow their
    // ids, 100000 before 100001, not the names or the calls.
    m_Manager.RegisterTypeInPlace(100001, &m_Storage[7], "bool");
    m_Manager.RegisterTypeInPlace(100000, &m_Storage[6], "int");
    ASSERT_TRUE(m_Manager.InitializeAllTypes());

    struct Expected
    {
        int slot;
        uint32_t index;
        uint32_t descendants;
    };
    // A descendant count includes the type itself: Animal has 4 for itself, Cat, Mouse and Zebra,
    // which take indices 1 to 4. Hidden is excluded and not counted.
    const Expected expected[] = {
        {0, 0, 5}, {1, 1, 4}, {3, 2, 1}, {4, 3, 1}, {2, 4, 1}, {6, 5, 1}, {7, 6, 1},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(m_Storage[e.slot].className);
        EXPECT_EQ(m_Storage[e.slot].runtimeTypeIndex, e.index);
        EXPECT_EQ(m_Storage[e.slot].descendantCount, e.descendants);
    }
    EXPECT_EQ(m_Manager.GetRuntimeTypes().count, 7u);
    EXPECT_EQ(m_Manager.GetRuntimeTypes().types[2], &m_Storage[3]);

    // Excluded: by id yes, by name no, no runtime index.
    EXPECT_EQ(m_Manager.FindTypeByClassID(1004), &m_Storage[5]);
    EXPECT_EQ(m_Manager.FindTypeByName("Hidden"), nullptr);
    EXPECT_EQ(m_Storage[5].runtimeTypeIndex, kRuntimeTypeIndexUnassigned);

    // Derivation is a range test.
    EXPECT_TRUE(m_Storage[3].IsDerivedFrom(&m_Storage[3]));
    // Cat at 2 lies within Animal's 1 to 4, Animal at 1 lies outside Cat's 2 to 2, and int at 5 is
    // past Object's 0 to 4.
    EXPECT_TRUE(m_Storage[3].IsDerivedFrom(&m_Storage[1]));
    EXPECT_FALSE(m_Storage[1].IsDerivedFrom(&m_Storage[3]));
    EXPECT_FALSE(m_Storage[6].IsDerivedFrom(&m_Storage[0]));

    dynamic_array<const Type*> derived(kMemTempAlloc);
    // The abstract Animal itself and the excluded Hidden are left out, and the rest come in index
    // order.
    m_Manager.FindAllDerivedTypes(&m_Storage[1], derived, true);
    ASSERT_EQ(derived.size(), 3u);
    EXPECT_STREQ(derived[0]->className, "Cat");
    EXPECT_STREQ(derived[2]->className, "Zebra");
}

TEST_F(TypeRegistryTest, NameLookupModes)
{
    Register({"Object", 0, -1, true, false}, 0);
    Register({"GameObject", 1, 0, false, false}, 1);
    ASSERT_TRUE(m_Manager.InitializeAllTypes());
    // With 0 the case has to match; with 1 it does not.
    EXPECT_EQ(m_Manager.FindTypeByName("gameobject", 0), nullptr);
    EXPECT_EQ(m_Manager.FindTypeByName("gameobject", 1), &m_Storage[1]);
    EXPECT_EQ(m_Manager.FindTypeByName("GameObject", 0), &m_Storage[1]);
    EXPECT_EQ(m_Manager.FindTypeByName("Nothing", 1), nullptr);
}

TEST_F(TypeRegistryTest, DuplicateClassIDLogsAndLaterRecordWins)
{
    Register({"Object", 0, -1, true, false}, 0);
    Register({"First", 77, 0, false, false}, 1);
    ScopedLogCapture capture;
    Register({"Second", 77, 0, false, false}, 2);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "ClassID 77 (Second) conflicts with that of another class (First). Please resolve the conflict.");
    EXPECT_EQ(capture.Entry(0).mode & kLogModeError, kLogModeError);
    EXPECT_EQ(m_Manager.FindTypeByClassID(77), &m_Storage[2]);
}

TEST_F(TypeRegistryTest, OnePlaceholderPerUnknownIDAcrossThreads)
{
    const Type* first = m_Manager.FindOrCreateTypeByClassID(4242);
    EXPECT_EQ(m_Manager.FindOrCreateTypeByClassID(4242), first);
    EXPECT_STREQ(first->className, "[UNREGISTERED]");
    EXPECT_EQ(first->size, -1);
    EXPECT_EQ(first->factory, nullptr);
    // The placeholder comes only from the creating call; a plain lookup still treats the id as
    // unknown.
    EXPECT_EQ(m_Manager.FindTypeByClassID(4242), nullptr);

    // Sized before the threads start, so that each writes its own element without a lock. t is
    // captured by value because the loop changes it.
    std::vector<const Type*> seen(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { seen[t] = m_Manager.FindOrCreateTypeByClassID(999); });
    for (std::thread& thread : threads)
        thread.join();
    for (const Type* type : seen)
        EXPECT_EQ(type, seen[0]);
}

std::vector<int>* gCallOrder = nullptr;
// A callback has no argument to tell it apart, so each number makes its own function; negative
// numbers mark clean-ups.
template <int N>
void RecordCall()
{
    gCallOrder->push_back(N);
}

TEST_F(TypeRegistryTest, ClassCallbacksAscendingAndCleanupsDescending)
{
    std::vector<int> order;
    gCallOrder = &order;
    auto registerWith = [&](int slot, const char* name, int32_t id, TypeRegistrationDesc::ClassCallback init,
                            TypeRegistrationDesc::ClassCallback cleanup) {
        TypeRegistrationDesc desc = MakeTypeRegistration(&m_Storage[slot], nullptr, name, "", id, 8, false);
        desc.initializeClass = init;
        desc.cleanupClass = cleanup;
        m_Manager.RegisterType(desc);
    };
    registerWith(0, "C", 30, &RecordCall<30>, &RecordCall<-30>);
    registerWith(1, "A", 10, &RecordCall<10>, &RecordCall<-10>);
    registerWith(2, "B", 20, &RecordCall<20>, nullptr);
    m_Manager.CallInitializeClasses();
    m_Manager.CallCleanupClasses();
    // Registered as 30, 10, 20 but run by class id: 10, 20, 30 up, then 30 and 10 down, as 20 has
    // no clean-up.
    EXPECT_EQ(order, (std::vector<int>{10, 20, 30, -30, -10}));
    gCallOrder = nullptr;
}

TEST(TypeRegistryLimits, MoreRuntimeTypesThanObjectSetsStopsStartUp)
{
    TypeManager manager;
    std::vector<Type> storage(kMaxRuntimeTypeCount + 1);
    // Filled in place at full size, so no string moves and the c_str pointers stay valid while the
    // manager is in use.
    std::vector<std::string> names(storage.size());
    for (size_t i = 0; i < storage.size(); ++i)
    {
        names[i] = "Type" + std::to_string(i);
        manager.RegisterType(MakeTypeRegistration(&storage[i], i == 0 ? nullptr : &storage[0], names[i].c_str(), "",
                                                  static_cast<int32_t>(i), 8, false));
    }
    ScopedLogCapture capture;
    EXPECT_FALSE(manager.InitializeAllTypes());
    EXPECT_EQ(capture.CountContaining("Too many runtime types"), 1u);
    // A refused start leaves no partial numbering: even the root has no index.
    EXPECT_EQ(storage[0].runtimeTypeIndex, kRuntimeTypeIndexUnassigned);
    EXPECT_EQ(manager.GetRuntimeTypes().count, 0u);
}

TypeAttributeFlagSet gTestAttribute = {};

TEST_F(TypeRegistryTest, AttributeBitsFollowRuntimeIndices)
{
    Type attributeClass = {};
    gTestAttribute.attributeType = &attributeClass;
    RegisterTypeAttributeFlagSet(gTestAttribute);
    static const int kValue = 1;
    const TypeAttribute attributes[] = {{&attributeClass, &kValue}};
    Register({"Object", 0, -1, true, false}, 0);
    TypeRegistrationDesc desc = MakeTypeRegistration(&m_Storage[1], &m_Storage[0], "Marked", "", 5, 8, false);
    desc.init.attributes = attributes;
    desc.init.attributeCount = 1;
    m_Manager.RegisterType(desc);
    Register({"Plain", 6, 0, false, false}, 2);
    // The bits are kept by runtime index, so they can be read only after this call has given the
    // indices out.
    ASSERT_TRUE(m_Manager.InitializeAllTypes());
    EXPECT_TRUE(gTestAttribute.Has(m_Storage[1].runtimeTypeIndex));
    EXPECT_FALSE(gTestAttribute.Has(m_Storage[2].runtimeTypeIndex));
    // The flag set outlives this test but attributeClass does not, so the pointer is cleared.
    gTestAttribute.attributeType = nullptr;
}
}
