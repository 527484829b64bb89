/*
 * Adds components to game objects and checks the resulting component list, the recorded callback
 * order and the exact refusal text. The first fixture covers native classes: requirements,
 * conflicts, duplicates, transform replacement, lookup by name and creation of whole objects. The
 * second builds on it with fake script classes, whose status, base class and requirements decide
 * whether a script may be added. Callbacks are appended to the shared gRuleCalls, so tests that
 * compare it clear it after building their object and just before the call they examine.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
class AddComponentTest : public ComponentRulesTest
{
protected:
    // The refusal text of adding the class; the game object must stay unchanged.
    std::string Refusal(GameObject* go, const Type* type, ScriptingClassPtr scriptClass = nullptr)
    {
        // Counting before and after shows that a refused add leaves nothing behind, not even a
        // required component that might have been attached before the refusal.
        const int32_t before = go->GetComponentCount();
        core::string error;
        EXPECT_EQ(AddComponent(*go, type, scriptClass, &error), nullptr);
        EXPECT_EQ(go->GetComponentCount(), before);
        return error.c_str();
    }
    // Names come in component list order, so comparing the result checks the order as well as the
    // content.
    static std::vector<std::string> ClassNames(const GameObject* go)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            names.push_back(go->GetComponentAtIndex(i).GetType()->GetName());
        return names;
    }
};

TEST_F(AddComponentTest, RequiredComponentsComeFirstAndEachIsAnnounced)
{
    // The true argument gives the object a Listener as its second component. The "added" calls
    // expected below do not appear in the tests whose objects have none.
    GameObject* go = MakeObject("Eye", nullptr, true);
    // Calls recorded while the object was built are dropped, so the list below holds just those of
    // the add.
    gRuleCalls.clear();
    core::string error;
    Component* flare = AddComponent(*go, T(kRuleFlareLayer), nullptr, &error);
    ASSERT_NE(flare, nullptr);
    EXPECT_EQ(flare->GetType(), T(kRuleFlareLayer));
    EXPECT_TRUE(error.empty());
    // Transform and Listener were there already. FlareLayer needs a Camera, which is therefore put
    // in ahead of it.
    EXPECT_EQ(ClassNames(go), (std::vector<std::string>{"Transform", "Listener", "Camera", "FlareLayer"}));
    // The camera runs through its full sequence, awake included, before the first reset of the
    // flare layer. The flare layer can thus count on a finished camera.
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"reset:Camera", "reset:Camera", "afterReset:Camera", "added:Camera", "awake4:Camera",
                                                    "reset:FlareLayer", "reset:FlareLayer", "afterReset:FlareLayer", "added:FlareLayer",
                                                    "awake4:FlareLayer"}));
    EXPECT_EQ(&flare->GetGameObject(), go);
}

TEST_F(AddComponentTest, RefusalsNameTheirReason)
{
    GameObject* go = MakeObject("Go");
    // The rigidbody sets up two of the cases below: the duplicate Rigidbody and the conflict with
    // Rigidbody2D.
    Attach(go, T(kRuleRigidbody));
    struct Case
    {
        RuleClass which;
        std::string message;
    };
    // The first case has a requirement that two classes could fill, so nothing is picked and the
    // caller is told to add one first. The others are a duplicate, a conflict with a present
    // component and an abstract class.
    const Case cases[] = {
        {kRuleColliderUser, "Adding component failed. Add required component of type 'BoxCollider' or 'SphereCollider' to the game object 'Go' first."},
        {kRuleRigidbody, "Can't add component 'Rigidbody' to Go because such a component is already added to the game object!"},
        {kRuleRigidbody2D, "Can't add component 'Rigidbody2D' to Go because it conflicts with the existing 'Rigidbody' derived component!"},
        {kRuleCollider, "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from 'Collider' instead."},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Refusal(go, T(test.which)), test.message) << T(test.which)->GetName();

    EXPECT_EQ(Refusal(go, Transform::GetClassType()), "Can't add component 'Transform' to Go because such a component is already added to the game object!");
    // GameObject is a valid class but no component, which has its own message. The text names
    // neither the object nor its components.
    EXPECT_EQ(Refusal(go, GameObject::GetClassType()), "Can't add component because 'GameObject' is not derived from Component.");

    // A requirement that conflicts with a component about to be added.
    GameObject* flat = MakeObject("Flat");
    // Rigidbody2D is the class asked for, yet the message names BoxCollider, its requirement. The
    // clash is found before anything is attached, so Flat still has its Transform alone.
    EXPECT_EQ(Refusal(flat, T(kRuleRigidbody2D)), "Can't add component 'BoxCollider' to Flat because it conflicts with the 'Rigidbody2D' derived component!");

    // This comes last because the object takes no components once it is marked. AudioSource itself
    // would be acceptable here, so the mark is the sole reason for the refusal.
    go->WillDestroyGameObject();
    EXPECT_EQ(Refusal(go, T(kRuleAudioSource)), "Can't add component to object that is being destroyed.");
}

TEST_F(AddComponentTest, SomeClassesMayBeAddedMoreThanOnce)
{
    GameObject* go = MakeObject("Box");
    for (RuleClass which : {kRuleAudioSource, kRuleAudioSource, kRuleBoxCollider, kRuleBoxCollider, kRuleSphereCollider})
        EXPECT_NE(AddComponent(*go, T(which), nullptr, nullptr), nullptr) << T(which)->GetName();
    // Five added components and the Transform make six, so none of these classes brought in
    // another one.
    EXPECT_EQ(go->GetComponentCount(), 6);
}

TEST_F(AddComponentTest, RefusalWithoutErrorTextIsSilent)
{
    GameObject* go = MakeObject("Quiet");
    Attach(go, T(kRuleRigidbody));
    // Passing null for the error text means the caller wants no message at all. The refusal must
    // not turn into a log entry instead, and that holds for lookup by name too.
    ScopedLogCapture capture;
    EXPECT_EQ(AddComponent(*go, T(kRuleRigidbody), nullptr, nullptr), nullptr);
    EXPECT_EQ(AddComponentByName(*go, "Nothing", nullptr), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(AddComponentTest, DerivedTransformReplacesTheTransformInPlace)
{
    GameObject* parent = MakeObject("Parent");
    GameObject* go = MakeObject("Middle", parent);
    GameObject* child = MakeObject("Child", go);
    // The rigidbody sits at index 1, which lets the test see that the replacement takes over index
    // 0 and moves nothing else.
    Component* body = Attach(go, T(kRuleRigidbody));
    gRuleCalls.clear();

    Component* sub = AddComponent(*go, SubTransformType(), nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    // The transform is fetched after the add, since the game object now answers with the new
    // component and not the former one.
    Transform* replaced = go->GetTransformPtr();
    EXPECT_EQ(replaced, sub);
    EXPECT_EQ(&go->GetComponentAtIndex(0), sub);
    EXPECT_EQ(&go->GetComponentAtIndex(1), body);
    EXPECT_EQ(replaced->GetParent(), parent->GetTransformPtr());
    // Both directions of the hierarchy are checked: the parent has one child, not the old and the
    // new transform side by side, and the child's parent link points to the replacement.
    ASSERT_EQ(parent->GetTransformPtr()->GetChildrenCount(), 1);
    EXPECT_EQ(parent->GetTransformPtr()->GetChild(0), replaced);
    EXPECT_EQ(child->GetTransformPtr()->GetParent(), replaced);
    // A replacement gets a single callback of its own kind. The usual reset, afterReset and awake
    // calls do not appear.
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"resetReplacement:SubTransform"}));

    // Neither a plain nor a second derived transform goes beside it.
    EXPECT_EQ(Refusal(go, Transform::GetClassType()), "Can't add component 'Transform' to Middle because such a component is already added to the game object!");
    EXPECT_EQ(Refusal(go, SubTransformType()), "Can't add component 'SubTransform' to Middle because such a component is already added to the game object!");

    // A root keeps its place in the scene.
    RuntimeScene* scene = GetSceneManager().GetActiveScene();
    // Parent is the one root, because Middle and Child hang below it.
    ASSERT_EQ(scene->GetRootCount(), 1u);
    // The same replacement on a root must also exchange the scene's entry. The root count stays at
    // one, and the entry is the new transform, which still knows its scene.
    AddComponent(*parent, SubTransformType(), nullptr, nullptr);
    ASSERT_EQ(scene->GetRootCount(), 1u);
    EXPECT_EQ(scene->GetRootAt(0), parent->GetTransformPtr());
    EXPECT_EQ(parent->GetTransformPtr()->GetType(), SubTransformType());
    EXPECT_EQ(parent->GetTransformPtr()->GetScene(), scene);
    // Middle was itself given a new transform earlier, and its parent link now follows the second
    // replacement.
    EXPECT_EQ(go->GetTransformPtr()->GetParent(), parent->GetTransformPtr());
}

TEST_F(AddComponentTest, ByName)
{
    GameObject* go = MakeObject("Named");
    // A name may carry its namespace. The part before the dot is dropped for the message too, so
    // "QuarnEngine.Nope" is reported as 'Nope'.
    Component* body = AddComponentByName(*go, "QuarnEngine.Rigidbody", nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), T(kRuleRigidbody));
    struct Case
    {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"QuarnEngine.Nope", "Can't add component because class 'Nope' doesn't exist!"},
        {"GameObject", "Can't add component because 'GameObject' is not derived from Component."},
    };
    for (const Case& test : cases)
    {
        core::string error;
        EXPECT_EQ(AddComponentByName(*go, test.name, &error), nullptr);
        EXPECT_EQ(std::string(error.c_str()), test.message);
    }
}

TEST_F(AddComponentTest, CreateGameObjectLogsRefusalsAndGoesOn)
{
    ScopedLogCapture capture;
    // The names are a variable argument list, so the closing nullptr is what ends it. The second
    // Rigidbody and the unknown Nope are refused with one log entry apiece, and AudioSource after
    // them is still added.
    GameObject* go = CreateGameObject("Made", "Transform", "Rigidbody", "Rigidbody", "Nope", "AudioSource", nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "Made");
    EXPECT_TRUE(go->IsActive());
    EXPECT_EQ(ClassNames(go), (std::vector<std::string>{"Transform", "Rigidbody", "AudioSource"}));
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Can't add component 'Rigidbody' to Made because such a component is already added to the game object!");
    EXPECT_EQ(capture.Entry(1).message, "Can't add component because class 'Nope' doesn't exist!");
    EXPECT_EQ(capture.Entry(1).file, "Runtime/Misc/GameObjectUtility");

    // The object is created inactive with hide flags 4, and its Transform must carry the same
    // flags as the object.
    GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 4, "Transform", nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->IsActive());
    EXPECT_EQ(hidden->GetHideFlags(), 4u);
    ASSERT_EQ(hidden->GetComponentCount(), 1);
    EXPECT_EQ(hidden->GetComponentAtIndex(0).GetHideFlags(), 4u);
}

TEST_F(AddComponentTest, WithoutChecksAndMessages)
{
    GameObject* go = MakeObject("Repair", nullptr, true);
    Attach(go, T(kRuleRigidbody));
    gRuleCalls.clear();
    // A second Rigidbody is what AddComponent refuses as a duplicate; this call puts it in anyway.
    Component* second = AddComponentWithoutChecks(*go, T(kRuleRigidbody));
    ASSERT_NE(second, nullptr);
    // The sequence is shorter than for a checked add: one reset instead of two, and no "added"
    // call although the object has a Listener.
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"reset:Rigidbody", "afterReset:Rigidbody", "awake4:Rigidbody"}));

    core::string error;
    // Creation refuses an abstract class by itself, so skipping the rule checks still cannot
    // produce a Collider.
    EXPECT_EQ(CreateComponentObject(T(kRuleCollider), &error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "Failure to create component of type 'Collider' (0x000016AE)");
}

// Scripts ------------------------------------------------------------------------

class AddScriptTest : public AddComponentTest
{
protected:
    // Prepares the provider for scripts. The base SetUp runs first, then m_Body is tied to the
    // native Rigidbody, so a script that requires m_Body asks for the native component.
    void SetUp() override
    {
        AddComponentTest::SetUp();
        m_Body = FakeScriptClass{"Rigidbody", "QuarnEngine"};
        m_Scripts.nativeClasses = {{T(kRuleRigidbody), &m_Body}};
        m_Scripts.classes = {&m_Mover, &m_Helper};
    }
    Component* AddScript(GameObject* go, const FakeScriptClass& klass, core::string* error = nullptr)
    {
        return AddComponent(*go, FakeScriptComponent::GetClassType(), klass.Ptr(), error);
    }
    FakeScriptClass m_Body;
    FakeScriptClass m_Mover{"Mover", "Game"};
    FakeScriptClass m_Helper{"Helper", "Game"};
};

TEST_F(AddScriptTest, InvalidScriptsAreRefusedByTheirStatus)
{
    // The script is called MoverFile while its class is Mover, which shows which name a message
    // uses. Status refusals name the script; the duplicate refusals in the next test name the
    // class.
    GiveScript(m_Mover, "MoverFile");
    GameObject* go = MakeObject("Go");
    struct Case
    {
        int32_t status;
        std::string message;
    };
    // The bare -2 stands for no named status here and ends in the message about the missing base
    // class.
    const Case cases[] = {
        {kScriptClassNameMismatch, "Can't add script behaviour MoverFile. The scripts file name does not match the name of the class defined in the script!"},
        {kScriptClassGeneric, "Can't add script behaviour MoverFile. Generic KavexBehaviours are not supported!"},
        {kScriptClassInterface, "Can't add script behaviour MoverFile. The script can't be an interface!"},
        {kScriptClassAbstract, "Can't add script behaviour MoverFile. The script class can't be abstract!"},
        {kScriptClassNotCompiled, "Script MoverFile has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {-2, "Can't add script behaviour MoverFile. The script needs to derive from KavexBehaviour!"},
    };
    for (const Case& test : cases)
    {
        m_Mover.status = test.status;
        EXPECT_EQ(Refusal(go, FakeScriptComponent::GetClassType(), m_Mover.Ptr()), test.message) << test.status;
    }
    // The same class is accepted as soon as its status is usable, so the status is looked at on
    // each add and earlier refusals leave no trace.
    m_Mover.status = kScriptClassUsable;
    EXPECT_NE(AddScript(go, m_Mover), nullptr);
}

TEST_F(AddScriptTest, ClassesAllowedOnceAreRefusedTheSecondTime)
{
    FakeScriptClass single{"Single", "Game"};
    single.disallowMultiple = true;
    // First and Second carry no mark of their own. They inherit the limit from Single, which makes
    // them exclude each other as well.
    FakeScriptClass first{"First", "Game", &single};
    FakeScriptClass second{"Second", "Game", &single};
    GiveScript(single, "SingleFile");
    GiveScript(first, "FirstFile");
    GiveScript(second, "SecondFile");
    GameObject* go = MakeObject("Go");
    ASSERT_NE(AddScript(go, single), nullptr);
    // Adding the marked class itself again gives the one-line message. When the clash comes
    // through a shared base class, a second line names that base, as with First and Second below.
    EXPECT_EQ(Refusal(go, FakeScriptComponent::GetClassType(), single.Ptr()),
              "Can't add 'Single' to Go because a 'Single' is already added to the game object!");

    GameObject* other = MakeObject("Other");
    ASSERT_NE(AddScript(other, first), nullptr);
    EXPECT_EQ(Refusal(other, FakeScriptComponent::GetClassType(), second.Ptr()),
              "Can't add 'Second' to Other because a 'First' is already added to the game object!\nA GameObject can only contain one 'Single' component.");
    // Scripts of classes without the mark go beside each other.
    GiveScript(m_Mover, "MoverFile");
    EXPECT_NE(AddScript(other, m_Mover), nullptr);
    EXPECT_NE(AddScript(other, m_Mover), nullptr);
}

TEST_F(AddScriptTest, ScriptRequirementsAddNativeAndScriptComponentsFirst)
{
    GiveScript(m_Mover, "MoverFile");
    GiveScript(m_Helper, "HelperFile");
    // Missing is never given a script, so there is nothing to attach for it. The requirement is
    // passed over, and the add goes on to Helper and succeeds.
    FakeScriptClass unregistered{"Missing", "Game"};
    m_Mover.required = {&m_Body, &unregistered, &m_Helper};
    GameObject* go = MakeObject("Go");
    gRuleCalls.clear();
    Component* mover = AddScript(go, m_Mover);
    ASSERT_NE(mover, nullptr);
    // The requirements come in the order they are listed: m_Body becomes the native Rigidbody,
    // then Helper's script component, and Mover itself last at index 3.
    EXPECT_EQ(ClassNames(go), (std::vector<std::string>{"Transform", "Rigidbody", "KavexBehaviour", "KavexBehaviour"}));
    // Both script components share one native class, so they can be told apart just by their
    // script class.
    EXPECT_EQ(static_cast<FakeScriptComponent&>(go->GetComponentAtIndex(2)).scriptClass, &m_Helper);
    EXPECT_EQ(static_cast<FakeScriptComponent*>(mover)->scriptClass, &m_Mover);
    EXPECT_EQ(&go->GetComponentAtIndex(3), mover);

    // Present components satisfy the requirements, natives through their managed class.
    gRuleCalls.clear();
    EXPECT_NE(AddScript(go, m_Mover), nullptr);
    // Rigidbody and Helper are present, so the count rises by one, from four to five.
    EXPECT_EQ(go->GetComponentCount(), 5);
    // The script is set between the two resets, so the second reset already runs with Mover's
    // class in place. No "added" call follows, as this object has no Listener.
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"reset:KavexBehaviour", "setScript:Mover", "reset:KavexBehaviour",
                                                    "afterReset:KavexBehaviour", "awake4:KavexBehaviour"}));
}

TEST_F(AddScriptTest, ScriptsFoundByClassNameAndScriptsThatDestroyThemselves)
{
    GiveScript(m_Mover, "MoverFile");
    GameObject* go = MakeObject("Go");
    // Mover is no native class, so the name is resolved among the script classes, and the
    // component gets that class.
    Component* byName = AddComponentByName(*go, "Mover", nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(static_cast<FakeScriptComponent*>(byName)->scriptClass, &m_Mover);

    FakeScriptClass doomed{"Doomed", "Game"};
    // A script may destroy itself while it is being attached. The add then returns null, so the
    // caller never holds a pointer to a freed component.
    doomed.destroysItselfOnAttach = true;
    GiveScript(doomed, "DoomedFile");
    EXPECT_EQ(AddScript(go, doomed), nullptr);
    // The two left are the Transform and the Mover added by name.
    EXPECT_EQ(go->GetComponentCount(), 2);
}
} // namespace
