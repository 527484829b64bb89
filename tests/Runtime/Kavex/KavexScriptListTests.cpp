// The manager's script list: ordered registration, lookups by class and by
// full name, ids that do not load, scripts made at run time for a class.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Checks that script references stay sorted by instance ID without duplicates, and that lookups by
// class or full name work on such a list. Tests of plain list behaviour use a local
// KavexScriptList, while those that build caches start a manager first, because it owns the script
// list and the cache map they examine. A script from MakeScript has names but no cache until
// AwakeFromLoad or AfterDataRead builds one.
class KavexScriptListTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
    }

    static KavexScript* MakeScript(const char* className, const char* nameSpace, const char* assembly = "KavexTests.dll")
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        // Sets only the names; the class is not looked up here, so names without a class, such as
        // NoSuchClass, are fine.
        script->Init(core::string(), core::string(className), core::string(nameSpace), core::string(assembly));
        return script;
    }

    // A manager whose assemblies include the test image, set up as on load.
    static KavexManager* MakeManager()
    {
        return StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 0}, {KavexTests::kImage, 0}});
    }

    static ScriptingClassPtr Class(const char* name, const char* nameSpace = "KavexTests")
    {
        return Scripting::GetClassFromName(Scripting::OpenAssembly(KavexTests::kImage), nameSpace, name);
    }
};

TEST_F(KavexScriptListTest, RegisteringKeepsOneSortedEntry)
{
    KavexScriptList list;
    KavexScript* a = MakeScript("A", "");
    KavexScript* b = MakeScript("B", "");
    KavexScript* c = MakeScript("C", "");
    // Five calls in mixed order, one of them a repeat and one null, have to leave three entries.
    RegisterScript(list, c);
    RegisterScript(list, a);
    RegisterScript(list, b);
    RegisterScript(list, a);
    RegisterScript(list, nullptr);
    ASSERT_EQ(list.size(), 3u);
    // The strict comparison rules out duplicates as well as wrong order. It does not rely on IDs
    // growing with creation.
    EXPECT_LT(list[0].GetInstanceID(), list[1].GetInstanceID());
    EXPECT_LT(list[1].GetInstanceID(), list[2].GetInstanceID());
    EXPECT_TRUE(list.Contains(b->GetInstanceID()));
}

TEST_F(KavexScriptListTest, FullNamesSplitAtTheLastDotAndSkipIdsThatDoNotLoad)
{
    KavexScriptList list;
    KavexScript* gone = MakeScript("Mover", "");
    const int32_t goneID = gone->GetInstanceID();
    RegisterScript(list, gone);
    // The list holds IDs, so the entry for the destroyed script stays behind and no longer loads.
    DestroySingleObject(gone);
    // A second ID without an object. push_back ignores the order, so the list has to be sorted
    // again before RegisterScript is used on it.
    list.push_back(PPtr<KavexScript>::FromInstanceID(goneID - 1000));
    list.SortAndRemoveDuplicates();
    KavexScript* plain = MakeScript("Mover", "");
    KavexScript* deep = MakeScript("Mover", "Game.Actors");
    KavexScript* shallow = MakeScript("Actors.Mover", "Game");
    for (KavexScript* script : {plain, deep, shallow})
        RegisterScript(list, script);

    // Without a dot the namespace is not asked: the first in id order wins.
    EXPECT_EQ(FindScriptByFullName(list, "Mover"), plain->GetInstanceID() < deep->GetInstanceID() ? plain : deep);
    // Splits into namespace Game.Actors and class Mover. Splitting at the first dot would give
    // Game and Actors.Mover, which is the shallow script.
    EXPECT_EQ(FindScriptByFullName(list, "Game.Actors.Mover"), deep);
    // Splits into namespace Actors and class Mover, which no script has. That the class name of
    // shallow equals the whole text does not count.
    EXPECT_EQ(FindScriptByFullName(list, "Actors.Mover"), nullptr);
    EXPECT_EQ(FindScriptByFullName(list, "Other.Mover"), nullptr);
    EXPECT_EQ(FindScriptByFullName(list, nullptr), nullptr);
}

TEST_F(KavexScriptListTest, ScriptsRebuildTheirCacheAndAreFoundByClass)
{
    KavexManager* manager = MakeManager();
    KavexScript* missing = MakeScript("NoSuchClass", "KavexTests");
    KavexScript* plain = MakeScript("Plain", "KavexTests");
    // The two scripts take different ways in, AwakeFromLoad and AfterDataRead, and both have to
    // end with a cache.
    missing->AwakeFromLoad(0);
    plain->AfterDataRead();
    ASSERT_NE(missing->GetScriptCache(), nullptr);
    // A class that cannot be found still gives a cache, so callers have to look at its type and
    // not just for null.
    EXPECT_EQ(missing->GetScriptCache()->scriptType, kScriptTypeNoClass);
    EXPECT_EQ(plain->GetClass(), Class("Plain"));
    // The manager's map holds the cache once more.
    EXPECT_EQ(manager->FindScriptCache(KavexScriptCache::MakeKey(Class("Plain"))), plain->GetScriptCache());
    // One reference belongs to the script and one to the map.
    EXPECT_EQ(plain->GetScriptCache()->GetReferenceCount(), 2);

    // A second script of the class shares the cache; a mode with 2 does not rebuild.
    KavexScript* again = MakeScript("Plain", "KavexTests");
    again->AwakeFromLoad(2);
    // Mode 2 leaves the cache as it was, here null as the script never had one. The following call
    // with mode 0 builds it.
    EXPECT_EQ(again->GetScriptCache(), nullptr);
    again->AwakeFromLoad(0);
    EXPECT_EQ(again->GetScriptCache(), plain->GetScriptCache());

    KavexScriptList& list = manager->GetScriptList();
    RegisterScript(list, missing);
    RegisterScript(list, plain);
    // missing is in the list as well and must be passed over, since its cache has no class.
    EXPECT_EQ(FindScriptByClass(list, Class("Plain")), plain);
    EXPECT_EQ(FindScriptByClass(list, Class("Asset")), nullptr);

    // Both scripts share the cache, so both must go before the map entry disappears. The reference
    // of the map alone does not keep it.
    DestroySingleObject(again);
    DestroySingleObject(plain);
    EXPECT_EQ(manager->FindScriptCache(KavexScriptCache::MakeKey(Class("Plain"))), nullptr);
}

TEST_F(KavexScriptListTest, RuntimeScriptOfANestedClassIsNamedByItsPath)
{
    KavexManager* manager = MakeManager();
    // Nested classes are registered with an empty namespace, hence the empty string in the lookup.
    ScriptingClassPtr inner = Class("Inner", "");
    ScriptingClassPtr middle = Class("Middle", "");
    if (!inner)
    {
        // Nested classes are reached through their enclosing class.
        dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
        Scripting::GetNestedClasses(Class("Outer"), nested);
        // Makes index 0 valid and proves that there is no sibling to confuse it with.
        ASSERT_EQ(nested.size(), 1u);
        middle = nested[0];
        // Emptied so that the next size check counts only the classes nested in Middle.
        nested.clear();
        Scripting::GetNestedClasses(middle, nested);
        ASSERT_EQ(nested.size(), 1u);
        inner = nested[0];
    }
    ASSERT_NE(inner, nullptr);
    KavexScript* script = CreateKavexScriptForClass(inner);
    ASSERT_NE(script, nullptr);
    // The name joins the enclosing classes from the outside in with slashes, while the namespace
    // comes from Outer, since Inner itself has none.
    EXPECT_EQ(script->GetScriptClassName(), "Outer/Middle/Inner");
    EXPECT_EQ(script->GetNamespace(), "KavexTests");
    EXPECT_TRUE(manager->GetScriptList().Contains(script->GetInstanceID()));
    // The only dot stands after the namespace, so the slashed path stays whole as the class name.
    EXPECT_EQ(FindScriptByFullName(manager->GetScriptList(), "KavexTests.Outer/Middle/Inner"), script);
    // No AwakeFromLoad was called here: the creating function builds the cache and registers the
    // script itself.
    ASSERT_NE(script->GetScriptCache(), nullptr);
    EXPECT_EQ(script->GetClass(), inner);
}
} // namespace
