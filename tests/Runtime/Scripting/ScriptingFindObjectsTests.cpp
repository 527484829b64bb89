// Finding every live object of a managed type.
#include <algorithm>
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingFindObjects.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "Runtime/Scripting/ScriptingScriptableObjects.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The searches return managed arrays of wrappers, which these helpers turn into instance ids.
// Comparing ids lets a test check membership from native pointers, without relying on the order of
// the results or on wrapper identity.
class ScriptingFindObjectsTest : public ScriptingServicesTest
{
protected:
    // The instance ids behind the returned wrappers, in order.
    static std::vector<int32_t> IDsOf(ScriptingArrayPtr array)
    {
        std::vector<int32_t> ids;
        // A null array gives an empty list, so a null result and an empty one look alike through
        // this helper. The test for invalid types therefore compares the returned array itself
        // with null.
        if (!array)
            return ids;
        // The array's data is read directly as a row of object pointers, which holds because the
        // searches return arrays of references.
        ScriptingObjectPtr* elements = reinterpret_cast<ScriptingObjectPtr*>(static_cast<KavexArray*>(array)->GetData());
        for (uint32_t i = 0; i < Scripting::GetScriptingArrayLength(array); ++i)
            ids.push_back(Scripting::GetInstanceIDFromScriptingWrapper(elements[i]));
        return ids;
    }
    static bool Has(const std::vector<int32_t>& ids, const Object* object)
    {
        return std::find(ids.begin(), ids.end(), object->GetInstanceID()) != ids.end();
    }
    static ScriptingObjectPtr EngineSystemType(ScriptingClassPtr klass) { return Scripting::ClassToSystemType(klass); }
};

TEST_F(ScriptingFindObjectsTest, ActiveOnlyLeavesOutInactiveObjectsTheirComponentsAndAssets)
{
    GameObject* active = MakeWithScripts({"Findable"});
    GameObject* inactive = MakeWithScripts({"Findable"}, false);
    GameObject* asset = MakeGameObject();
    // The persistent flag is what makes this object count as an asset in the search.
    asset->SetIsPersistent(true);
    GameObject* hidden = MakeGameObject();
    hidden->SetHideFlags(Object::kHideFlagDontSave);
    const CoreScriptingClasses* classes = GetCoreScriptingClasses();
    ASSERT_NE(classes->GameObject, nullptr);

    struct Case
    {
        int32_t mode;
        bool inactive;
        bool asset;
        bool hidden;
    };
    // Columns after the mode say whether the inactive, asset and hidden objects are expected. The
    // active-only mode drops all three, the default mode drops just the hidden one, and the full
    // mode keeps them all.
    const Case cases[] = {
        {Scripting::kFindObjectsActiveOnly, false, false, false},
        {Scripting::kFindObjectsDefault, true, true, false},
        {Scripting::kFindObjectsAll, true, true, true},
    };
    for (const Case& testCase : cases)
    {
        const std::vector<int32_t> gameObjects = IDsOf(Scripting::FindAllObjectsOfType(EngineSystemType(classes->GameObject), testCase.mode));
        EXPECT_TRUE(Has(gameObjects, active)) << testCase.mode;
        EXPECT_EQ(Has(gameObjects, inactive), testCase.inactive) << testCase.mode;
        EXPECT_EQ(Has(gameObjects, asset), testCase.asset) << testCase.mode;
        EXPECT_EQ(Has(gameObjects, hidden), testCase.hidden) << testCase.mode;

        const std::vector<int32_t> scripts = IDsOf(Scripting::FindAllObjectsOfType(SystemTypeOf(Class("Findable")), testCase.mode));
        // Two Findable scripts exist, one on the inactive object: active-only must give 1, the
        // other two modes 2. The exact size also catches stray results that the membership checks
        // would miss.
        EXPECT_EQ(scripts.size(), testCase.inactive ? 2u : 1u) << testCase.mode;
        EXPECT_TRUE(Has(scripts, active->QueryComponentByType(KavexBehaviour::GetClassType())));
    }
    // Takes the asset mark off again, so the object leaves the test as an ordinary scene object.
    asset->SetIsPersistent(false);
}

TEST_F(ScriptingFindObjectsTest, AScriptClassGivesItsOwnAndItsSubclassesScriptsOnly)
{
    GameObject* base = MakeWithScripts({"Findable"});
    GameObject* derived = MakeWithScripts({"DerivedFindable"});
    // An unrelated script: a search that ignored the class would return 3 results below instead of
    // 2.
    MakeWithScripts({"Pinged"});
    const std::vector<int32_t> bases = IDsOf(ScriptingServicesBindings::Object_FindObjectsOfType(SystemTypeOf(Class("Findable"))));
    EXPECT_EQ(bases.size(), 2u);
    EXPECT_TRUE(Has(bases, base->QueryComponentByType(KavexBehaviour::GetClassType())));
    EXPECT_TRUE(Has(bases, derived->QueryComponentByType(KavexBehaviour::GetClassType())));
    const std::vector<int32_t> derivedOnly = IDsOf(Scripting::FindAllObjectsOfType(SystemTypeOf(Class("DerivedFindable")), 1));
    // Stops here if the size is wrong; with exactly one result, the next check also proves that
    // the base class script was left out.
    ASSERT_EQ(derivedOnly.size(), 1u);
    EXPECT_TRUE(Has(derivedOnly, derived->QueryComponentByType(KavexBehaviour::GetClassType())));
}

TEST_F(ScriptingFindObjectsTest, ScriptableObjectsCountAsActiveAndAreFoundByTheirBaseClass)
{
    ScriptingObjectPtr settings = Scripting::CreateScriptableObjectWithType(SystemTypeOf(Class("Settings")), true);
    ASSERT_NE(settings, nullptr);
    const CoreScriptingClasses* classes = GetCoreScriptingClasses();
    const std::vector<int32_t> found = IDsOf(Scripting::FindAllObjectsOfType(EngineSystemType(classes->ScriptableObject), 1));
    // The settings object is the one scriptable object expected, and a failed size must stop the
    // test before element 0 is read.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], Scripting::GetInstanceIDFromScriptingWrapper(settings));
    // The search by the object's own class, through the other binding, must give the same single
    // id as the search by its base class.
    EXPECT_EQ(IDsOf(ScriptingServicesBindings::Resources_FindObjectsOfTypeAll(SystemTypeOf(Class("Settings")))), found);
}

TEST_F(ScriptingFindObjectsTest, InvalidTypesAndTypesOutsideTheEngineHierarchyGiveNullWithTheirTexts)
{
    ScopedLogCapture capture;
    EXPECT_EQ(Scripting::FindAllObjectsOfType(nullptr, 1), nullptr);
    // WithWideEnum is a real managed type, so it passes the validity check and fails the later one
    // on its base class, which has a text of its own.
    EXPECT_EQ(Scripting::FindAllObjectsOfType(SystemTypeOf(Class("WithWideEnum")), 1), nullptr);
    // Each refused call logs once, so the entries below follow the order of the two calls.
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "FindAllObjectsOfType: Invalid Type");
    EXPECT_EQ(capture.Entry(1).message,
              "FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is WithWideEnum.");
}
} // namespace
