// Attribute answers for script classes declared in C++: required components
// in field order and once per class of the chain, disallow-multiple nearest
// the root, execution order, and the caches until the clearing callback.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace AttributeManagerTests
{
// The attributes are attached in the class declarations below. DerivedRequires and DisallowLeaf
// declare none of their own, so what they answer comes from their bases.
struct Plain : KavexObject {};
struct RequiresTwo : KavexObject {};
struct DerivedRequires : RequiresTwo {};
struct Ordered : KavexObject {};
struct DisallowBase : KavexObject {};
struct DisallowDerived : DisallowBase {};
struct DisallowLeaf : DisallowDerived {};

// The core module's attribute classes, filled before the first query (the
// runtime reads an attribute's class slot when it is asked).
KavexClass* gRequireComponent = nullptr;
// The class declarations keep the address of these slots, not their value, so the slots may still
// be null when the classes are declared.
KavexClass* gDisallowMultiple = nullptr;
KavexClass* gDefaultExecutionOrder = nullptr;

KavexClass* CoreClass(const char* name)
{
    return KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", name);
}

// Writes straight into the object's memory at the offset the runtime gives, counted from the start
// of the object. The field must exist in the object's class, and T must be the type the field
// holds, since nothing converts the value.
template <class T>
void SetField(KavexObject* object, const char* name, T value)
{
    KavexField* field = KavexClassGetFieldFromName(KavexObjectGetClass(object), name);
    *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + KavexFieldGetOffset(field)) = value;
}

// Fills in a new attribute object as its constructor would. The fields hold System.Type objects,
// so each class is converted first.
void RequireTransformAndGameObject(KavexObject* attribute)
{
    SetField<KavexObject*>(attribute, "m_Type0", KavexClassGetSystemType(CoreClass("Transform")));
    SetField<KavexObject*>(attribute, "m_Type1", KavexClassGetSystemType(CoreClass("GameObject")));
}

void OrderMinus100(KavexObject* attribute)
{
    SetField<int32_t>(attribute, "m_Order", -100);
}


KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "Plain", Plain, KavexObject)
KX_END()
KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "RequiresTwo", RequiresTwo, KavexObject)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &gRequireComponent, &RequireTransformAndGameObject);
KX_END()
KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "DerivedRequires", DerivedRequires, RequiresTwo)
KX_END()
KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "Ordered", Ordered, KavexObject)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &gDefaultExecutionOrder, &OrderMinus100);
KX_END()
KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "DisallowBase", DisallowBase, KavexObject)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &gDisallowMultiple, nullptr);
KX_END()
KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "DisallowDerived", DisallowDerived, DisallowBase)
    KavexClassAddAttribute(gKavexClassSlot<Self>, &gDisallowMultiple, nullptr);
KX_END()
KX_CLASS("AttributeManagerTests.dll", "AttributeManagerTests", "DisallowLeaf", DisallowLeaf, DisallowDerived)
KX_END()

namespace
{
// Works on the one global manager, which may already be running when a test starts. Each test
// begins and ends with empty caches and leaves the manager running or stopped as it was.
class ManagedAttributeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Filled here because the images can be searched only once the domain exists.
        gRequireComponent = CoreClass("RequireComponent");
        gDisallowMultiple = CoreClass("DisallowMultipleComponent");
        gDefaultExecutionOrder = CoreClass("DefaultExecutionOrder");
        ASSERT_NE(gRequireComponent, nullptr);
        // Has to be read before Initialize, after which a manager exists in either case.
        m_WasRunning = GetManagedAttributeManager() != nullptr;
        ManagedAttributeManager::Initialize();
        // A running manager may hold answers from earlier queries, and the cache test counts from
        // zero.
        ManagedAttributeManager::ClearCaches();
        m_Manager = GetManagedAttributeManager();
        ASSERT_NE(m_Manager, nullptr);
    }

    void TearDown() override
    {
        ManagedAttributeManager::ClearCaches();
        // Only a manager started by this fixture is stopped; one that was there before stays for
        // its other users.
        if (!m_WasRunning)
            ManagedAttributeManager::Cleanup();
    }

    static ScriptingClassPtr Class(const char* name)
    {
        return KavexClassFromName(KavexFindImage("AttributeManagerTests.dll"), "AttributeManagerTests", name);
    }

    ManagedAttributeManager* m_Manager = nullptr;
    bool m_WasRunning = false;
};

TEST_F(ManagedAttributeManagerTest, AClassWithoutAttributesHasNoAnswers)
{
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    required.push_back(Class("Ordered")); // emptied first
    m_Manager->GetRequiredComponentClasses(Class("Plain"), required);
    EXPECT_TRUE(required.empty());
    EXPECT_EQ(m_Manager->GetDisallowMultipleComponentClass(Class("Plain")), nullptr);
    // 0 is the order of a class without the attribute, and a null class gets it as well.
    EXPECT_EQ(m_Manager->GetDefaultExecutionOrder(Class("Plain")), 0);
    EXPECT_EQ(m_Manager->GetDefaultExecutionOrder(nullptr), 0);
}

TEST_F(ManagedAttributeManagerTest, RequiredComponentsComeInFieldOrderOncePerClassOfTheChain)
{
    ScriptingClassPtr transform = CoreClass("Transform");
    ScriptingClassPtr gameObject = CoreClass("GameObject");
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    m_Manager->GetRequiredComponentClasses(Class("RequiresTwo"), required);
    // m_Type0 holds Transform and m_Type1 GameObject, so the answers must come in that order.
    ASSERT_EQ(required.size(), 2u);
    EXPECT_EQ(required[0], transform);
    EXPECT_EQ(required[1], gameObject);

    // The base's attribute is found for the derived class and again for the base.
    m_Manager->GetRequiredComponentClasses(Class("DerivedRequires"), required);
    // Two classes in the chain with two components each make 4. The list is emptied at the start
    // of the query, so the two from the query before are not among them.
    ASSERT_EQ(required.size(), 4u);
    EXPECT_EQ(required[0], transform);
    EXPECT_EQ(required[1], gameObject);
    EXPECT_EQ(required[2], transform);
    EXPECT_EQ(required[3], gameObject);
}

TEST_F(ManagedAttributeManagerTest, DisallowMultipleAnswersTheClassNearestTheRoot)
{
    // DisallowDerived and DisallowBase both carry the attribute, so a search that stopped at the
    // first match from the leaf upwards would answer DisallowDerived.
    EXPECT_EQ(m_Manager->GetDisallowMultipleComponentClass(Class("DisallowDerived")), Class("DisallowBase"));
    EXPECT_EQ(m_Manager->GetDisallowMultipleComponentClass(Class("DisallowLeaf")), Class("DisallowBase"));
    EXPECT_EQ(m_Manager->GetDisallowMultipleComponentClass(Class("DisallowBase")), Class("DisallowBase"));
}

TEST_F(ManagedAttributeManagerTest, AnswersAreCachedUntilTheClearingCallback)
{
    EXPECT_EQ(GetManagedAttributeCacheSize(), 0u);
    // The first query searches the class and leaves one entry in the cache.
    EXPECT_EQ(m_Manager->GetDefaultExecutionOrder(Class("Ordered")), -100);
    EXPECT_EQ(GetManagedAttributeCacheSize(), 1u);
    // A later declaration is not seen while the answer is cached.
    gDefaultExecutionOrder = nullptr;
    // The slot is null now, so a new search could not find the attribute; the -100 has to come
    // from the cache.
    EXPECT_EQ(m_Manager->GetDefaultExecutionOrder(Class("Ordered")), -100);
    EXPECT_EQ(GetManagedAttributeCacheSize(), 1u);
    // Put back before the caches are cleared, because the next query really searches and needs the
    // class.
    gDefaultExecutionOrder = CoreClass("DefaultExecutionOrder");

    // The domain load clears the caches; the next query searches again.
    GlobalCallbacks::Get().scriptingManagerReady.Invoke();
    EXPECT_EQ(GetManagedAttributeCacheSize(), 0u);
    // The same answer as before, but found by a new search, which fills the cache with one entry
    // again.
    EXPECT_EQ(m_Manager->GetDefaultExecutionOrder(Class("Ordered")), -100);
    EXPECT_EQ(GetManagedAttributeCacheSize(), 1u);
}
} // namespace
} // namespace AttributeManagerTests
