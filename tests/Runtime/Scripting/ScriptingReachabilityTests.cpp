// The managed half of unused-asset collection.
#include <algorithm>
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingReachability.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"

namespace
{
class ScriptingReachabilityTest : public ScriptingServicesTest {};

// Matching goes by instance ID, so the object must still be alive: GetInstanceID is read through
// the pointer.
bool Has(const dynamic_array<int32_t>& ids, const Object* object)
{
    return std::find(ids.begin(), ids.end(), object->GetInstanceID()) != ids.end();
}

TEST_F(ScriptingReachabilityTest, StaticsAndScriptInstancesKeepTheObjectsTheyReach)
{
    // Three plain objects and a script holder cover the cases: reached from a static field,
    // reached from a field of a script instance, and held by no managed field.
    GameObject* fromStatic = MakeGameObject();
    GameObject* fromScript = MakeGameObject();
    GameObject* unreferenced = MakeGameObject();
    GameObject* holderObject = MakeWithScripts({"Holder"});
    KavexBehaviour* holder = static_cast<KavexBehaviour*>(holderObject->QueryComponentByType(KavexBehaviour::GetClassType()));
    ASSERT_NE(holder->GetInstance(), nullptr);
    // The wrapper of the unreferenced object exists too: only its handle holds it.
    ASSERT_NE(Scripting::ScriptingWrapperFor(unreferenced), nullptr);
    ServicesTests::Holder::s_Held = Scripting::ScriptingWrapperFor(fromStatic);
    // A store into a field of a managed heap object goes through the write barrier, so that the
    // collector learns of the new reference.
    Scripting::GCWriteBarrier(&static_cast<ServicesTests::Holder*>(holder->GetInstance())->m_Held,
                              Scripting::ScriptingWrapperFor(fromScript));

    dynamic_array<int32_t> used(kMemTempAlloc);
    Scripting::CollectObjectsUsedByManagedCode(used);
    EXPECT_TRUE(Has(used, fromStatic));
    EXPECT_TRUE(Has(used, fromScript));
    EXPECT_TRUE(Has(used, holder));
    EXPECT_FALSE(Has(used, unreferenced));
    EXPECT_FALSE(Has(used, holderObject)) << "the game object of a script is not reached from its instance";
    // Sorting a copy puts equal IDs side by side, so adjacent_find returning the end proves that
    // no ID was reported twice.
    std::vector<int32_t> sorted(used.begin(), used.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each object once";

    // A wrapper whose native object is gone names nothing.
    const int32_t staticID = fromStatic->GetInstanceID();
    // The ID was read beforehand because the pointer is dead after this call. s_Held still refers
    // to the wrapper, so the next collection meets a wrapper without its native object.
    DestroyObjectChecked(fromStatic, false);
    used.clear();
    Scripting::CollectObjectsUsedByManagedCode(used);
    // Searches by the saved ID, since Has would dereference the destroyed object.
    EXPECT_EQ(std::find(used.begin(), used.end(), staticID), used.end());
    EXPECT_TRUE(Has(used, fromScript));
}
} // namespace
