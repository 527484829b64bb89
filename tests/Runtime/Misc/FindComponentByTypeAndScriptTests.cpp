// Finding a component by class, and a script component by its script, over the
// fake script provider.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"

namespace
{
// SetUp fixes one component order that the tests here rely on: camera, box collider, then four
// script components with no class, Other, Derived and Base. A changed order changes which
// component counts as the first match.
class FindComponentByTypeAndScriptTest : public ComponentRulesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesTest::SetUp();
        // Unused is known to the provider but is never attached, so a search for it fails for lack
        // of a component and not for lack of a class.
        m_Scripts.classes = {&m_Base, &m_Derived, &m_Other, &m_Unused};
        GiveScript(m_Base, "Base");
        GiveScript(m_Derived, "Derived");
        GiveScript(m_Other, "Other");
        GiveScript(m_Unused, "Unused");
        m_Object = MakeObject("Host");
        m_Camera = Attach(m_Object, T(kRuleCamera));
        m_Box = Attach(m_Object, T(kRuleBoxCollider));
        m_Bare = AttachScript(m_Object, m_Base);
        // The class is cleared after attaching, so this stays the first script component in the
        // list while matching no script. A search that took the first script component regardless
        // would return it.
        m_Bare->scriptClass = nullptr; // a script component whose script is missing
        m_OtherComponent = AttachScript(m_Object, m_Other);
        // Derived goes in before Base on purpose of the list-order check: a search for Base must
        // stop here, although an exact match follows.
        m_DerivedComponent = AttachScript(m_Object, m_Derived);
        m_BaseComponent = AttachScript(m_Object, m_Base);
    }

    const Type* ScriptType() const { return FakeScriptComponent::GetClassType(); }

    FakeScriptClass m_Base{"Base", "Game"};
    FakeScriptClass m_Derived{"Derived", "Game", &m_Base};
    FakeScriptClass m_Other{"Other", "Game"};
    FakeScriptClass m_Unused{"Unused", "Game"};
    GameObject* m_Object = nullptr;
    Component* m_Camera = nullptr;
    Component* m_Box = nullptr;
    FakeScriptComponent* m_Bare = nullptr;
    FakeScriptComponent* m_OtherComponent = nullptr;
    FakeScriptComponent* m_DerivedComponent = nullptr;
    FakeScriptComponent* m_BaseComponent = nullptr;
};

TEST_F(FindComponentByTypeAndScriptTest, OtherClassesGiveTheFirstDerivedComponentWhateverTheScript)
{
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, T(kRuleCamera), nullptr), m_Camera);
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, T(kRuleCamera), m_Other.script), m_Camera);
    // The box collider is found through its base class, so the type test accepts derived classes.
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, T(kRuleCollider), nullptr), m_Box);
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, T(kRuleRigidbody), m_Base.script), nullptr);
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, nullptr, nullptr), nullptr);
}

TEST_F(FindComponentByTypeAndScriptTest, ScriptComponentsAreMatchedByTheirScriptsClassInListOrder)
{
    struct Case
    {
        const char* what;
        const Object* script;
        Component* expected;
    };
    // This asset is never given a class, which keeps "script without a class" apart from a null
    // script; both must give null.
    FakeScriptAsset* classless = NewRegisteredObject<FakeScriptAsset>();
    const Case cases[] = {
        {"no script", nullptr, nullptr},
        {"a script without a class", classless, nullptr},
        {"a base class finds the first component deriving from it", m_Base.script, m_DerivedComponent},
        {"a derived class finds its own", m_Derived.script, m_DerivedComponent},
        {"an unrelated class", m_Other.script, m_OtherComponent},
        {"a class no component has", m_Unused.script, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, ScriptType(), c.script), c.expected) << c.what;
}

TEST_F(FindComponentByTypeAndScriptTest, WithoutAScriptProviderTheScriptClassIsAnOrdinaryClass)
{
    // With the provider reset, script classes can no longer be compared. The search falls back to
    // the type alone and returns the first script component, m_Bare, even when Derived's script is
    // passed.
    ResetScriptComponentQueriesForTests();
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, ScriptType(), nullptr), m_Bare);
    EXPECT_EQ(FindComponentByTypeAndScript(*m_Object, ScriptType(), m_Derived.script), m_Bare);
}
} // namespace
