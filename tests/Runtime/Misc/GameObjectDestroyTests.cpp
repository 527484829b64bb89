/*
 * Destroys components and game objects and checks what is refused, what is logged and in which
 * order callbacks run and objects are freed. CanDestroyObject answers whether an object may go,
 * and DestroyObjectChecked applies the same rules before destroying it. The tests drive both
 * through fake components, whose hooks start further destruction from inside a running callback.
 * Recorded calls, log captures and instance ids serve as evidence, since a destroyed object can no
 * longer be read through its pointer.
 */
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Misc/ComponentRulesTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
const char* const kMultiple = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

class DestroyTest : public ComponentRulesTest
{
protected:
    // Script components point to their class, so classes made inside a prepare function must
    // outlive it. The fixture owns them until the test ends.
    std::vector<std::unique_ptr<FakeScriptClass>> m_Owned;
    // The id is looked up because the pointer of a freed object must not be touched. Callers
    // therefore take the id before they destroy anything.
    static bool Alive(int32_t id) { return Object::IDToPointer(id) != nullptr; }
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> out;
        for (const CapturedLogEntry& entry : capture.Entries())
            out.push_back(entry.message);
        return out;
    }
    // Recorded calls that start with the prefix.
    static std::vector<std::string> CallsStartingWith(const char* prefix)
    {
        // Filtering lets a test count one kind of callback without fixing the whole sequence
        // around it.
        std::vector<std::string> out;
        for (const std::string& call : gRuleCalls)
        {
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        }
        return out;
    }
};

TEST_F(DestroyTest, EachRefusalLogsItsReasonAndChangesNothing)
{
    struct Case
    {
        const char* name;
        // Builds the situation and returns the object to destroy.
        std::function<Object*(GameObject*)> prepare;
        std::string message;
    };
    // These situations fall into four groups: the target or its game object is already being
    // destroyed, a callback forbids immediate destruction, the target is a transform, or another
    // component depends on the target.
    const Case cases[] = {
        {"script being destroyed",
         [this](GameObject* go) {
             FakeScriptClass* klass = new FakeScriptClass{"Mover"};
             m_Owned.emplace_back(klass);
             FakeScriptComponent* script = AttachScript(go, *klass);
             script->beingDestroyed = true;
             return script;
         },
         kMultiple},
        {"component during contact callbacks",
         [this](GameObject* go) {
             // The restriction is global and outlives this function, so it is still in force when
             // the loop below tries to destroy the component.
             SetMessageRestrictionFlags(kRestrictImmediateDestruction);
             return Attach(go, T(kRuleRigidbody));
         },
         "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. "
         "You must use Destroy instead."},
        {"game object during contact callbacks",
         [](GameObject* go) {
             SetMessageRestrictionFlags(kRestrictImmediateDestruction);
             return go;
         },
         "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. "
         "You must use Destroy instead."},
        {"component of a game object being destroyed",
         [this](GameObject* go) {
             Component* body = Attach(go, T(kRuleRigidbody));
             // Marking the game object is enough: its components are refused too, with the same
             // text as the object itself.
             go->WillDestroyGameObject();
             return body;
         },
         kMultiple},
        {"game object being destroyed",
         [](GameObject* go) {
             go->WillDestroyGameObject();
             return go;
         },
         kMultiple},
        {"the transform", [](GameObject* go) { return go->GetTransformPtr(); },
         "Can't destroy Transform component of 'Subject'. If you want to destroy the game object, please call 'Destroy' on the game object "
         "instead. Destroying the transform component is not allowed."},
        {"a derived transform",
         [](GameObject* go) {
             // The derived transform is produced directly and swapped in. The expected text names
             // SubTransform, so the message takes the real class of the component.
             Object* sub = Object::Produce(SubTransformType(), SubTransformType(), 0, kMemBaseObject, kCreateRegistered);
             go->ReplaceTransform(*static_cast<Transform*>(sub));
             return sub;
         },
         "Can't destroy SubTransform component of 'Subject'. If you want to destroy the game object, please call 'Destroy' on the game "
         "object instead. Destroying the SubTransform component is not allowed."},
        {"a camera a flare layer needs",
         [this](GameObject* go) {
             Component* camera = Attach(go, T(kRuleCamera));
             Attach(go, T(kRuleFlareLayer));
             return camera;
         },
         "Can't remove Camera because FlareLayer depends on it"},
        {"a script another component needs",
         [this](GameObject* go) {
             FakeScriptClass* mover = new FakeScriptClass{"Mover"};
             FakeScriptClass* other = new FakeScriptClass{"Other"};
             m_Owned.emplace_back(mover);
             m_Owned.emplace_back(other);
             FakeScriptComponent* script = AttachScript(go, *mover);
             AttachScript(go, *other); // another script's class does not stand in for it
             Attach(go, T(kRuleScriptUser));
             return script;
         },
         "Can't remove Mover (Script) because ScriptUser depends on it"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        GameObject* go = MakeObject("Subject");
        Object* target = test.prepare(go);
        // Count and id are taken after prepare, which has itself added components, and the
        // recorded calls are dropped for the same reason.
        const int32_t components = go->GetComponentCount();
        const int32_t id = target->GetInstanceID();
        gRuleCalls.clear();
        {
            ScopedLogCapture capture;
            EXPECT_FALSE(CanDestroyObject(target, false));
            DestroyObjectChecked(target, false);
            // The message is expected twice, once from the question and once from the attempt,
            // because both log their refusal.
            EXPECT_EQ(Messages(capture), (std::vector<std::string>{test.message, test.message}));
        }
        EXPECT_TRUE(Alive(id));
        EXPECT_EQ(go->GetComponentCount(), components);
        // No recorded call means the refusal came before any deactivation or warning, so the
        // target was not left half taken down.
        EXPECT_TRUE(gRuleCalls.empty());
        // Without this reset the restriction would reach the following cases, and they would be
        // refused for the wrong reason.
        SetMessageRestrictionFlags(0);
    }
}

TEST_F(DestroyTest, RequirementsBlockOnlyTheLastComponentOfTheirKind)
{
    GameObject* go = MakeObject("Eye");
    Component* first = Attach(go, T(kRuleCamera));
    Component* second = Attach(go, T(kRuleCamera));
    Attach(go, T(kRuleFlareLayer));
    // The text starts filled to show that a successful check empties it and does not leave an old
    // reason standing.
    core::string reason("stale");
    // The first camera may go because the second still satisfies the flare layer. After that the
    // Transform, one camera and the flare layer remain, three in total.
    EXPECT_TRUE(CanRemoveComponent(*first, nullptr, reason));
    EXPECT_EQ(std::string(reason.c_str()), "");
    DestroyObjectChecked(first, false);
    EXPECT_EQ(go->GetComponentCount(), 3);
    // The last camera is needed again, unless the check is skipped.
    ScopedLogCapture capture;
    EXPECT_FALSE(CanDestroyObject(second, false));
    // Passing true skips the dependency check, so this call succeeds silently and the one log
    // entry belongs to the call before it.
    EXPECT_TRUE(CanDestroyObject(second, true));
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(DestroyTest, ScriptRequirementsMakeNoDependents)
{
    FakeScriptClass body{"Rigidbody", "QuarnEngine"};
    FakeScriptClass mover{"Mover"};
    // Mover's requirement for a Rigidbody matters when the script is added. It does not protect
    // the Rigidbody afterwards, unlike the native requirement of FlareLayer for a Camera.
    mover.required = {&body};
    m_Scripts.nativeClasses = {{T(kRuleRigidbody), &body}};
    GameObject* go = MakeObject("Runner");
    Component* rigidbody = Attach(go, T(kRuleRigidbody));
    AttachScript(go, mover);
    const int32_t id = rigidbody->GetInstanceID();
    ScopedLogCapture capture;
    DestroyObjectChecked(rigidbody, false);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(DestroyTest, ComponentIsDeactivatedWarnedRemovedAndFreed)
{
    GameObject* go = MakeObject("Holder", nullptr, true);
    Component* camera = Attach(go, T(kRuleCamera));
    Component* flare = Attach(go, T(kRuleFlareLayer));
    gRuleCalls.clear();
    const int32_t flareID = flare->GetInstanceID();
    DestroyObjectChecked(flare, false);
    EXPECT_FALSE(Alive(flareID));
    // The component is deactivated while it is still attached, then warned, and "removed" is
    // reported last. The object has a Listener because of the true argument, and without one no
    // "removed" call appears in these tests.
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"deactivate1:FlareLayer", "willDestroy:FlareLayer", "removed:FlareLayer"}));
    // Transform, Listener and Camera are left, which puts the camera at index 2.
    ASSERT_EQ(go->GetComponentCount(), 3);
    EXPECT_EQ(&go->GetComponentAtIndex(2), camera);

    // On an inactive game object there is nothing to deactivate.
    go->SetSelfActive(false);
    gRuleCalls.clear();
    DestroyObjectChecked(camera, false);
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"willDestroy:Camera", "removed:Camera"}));
}

TEST_F(DestroyTest, ComponentThatDestroysItselfWhileDeactivatingIsLeftAlone)
{
    GameObject* go = MakeObject("Holder", nullptr, true);
    RecordingComponent* camera = static_cast<RecordingComponent*>(Attach(go, T(kRuleCamera)));
    camera->onDeactivate = [camera] {
        camera->onDeactivate = nullptr;
        DestroyObjectChecked(camera, false);
    };
    gRuleCalls.clear();
    DestroyObjectChecked(camera, false);
    // The nested call destroys the camera completely. The outer call must notice this after the
    // deactivation and stop, or it would warn and remove a freed component a second time.
    EXPECT_EQ(CallsStartingWith("willDestroy"), (std::vector<std::string>{"willDestroy:Camera"}));
    EXPECT_EQ(CallsStartingWith("removed"), (std::vector<std::string>{"removed:Camera"}));
    EXPECT_EQ(go->GetComponentCount(), 2);
}

TEST_F(DestroyTest, DestroyingAScriptTwiceFromItsOwnCallbacksIsRefusedTheSecondTime)
{
    FakeScriptClass mover{"Mover"};
    GameObject* go = MakeObject("Runner");
    FakeScriptComponent* script = AttachScript(go, mover);
    // Here the nested call comes later, from the warning callback, when the script already counts
    // as being destroyed. It is refused with the message, and the outer call carries on and frees
    // the script.
    script->onWillDestroy = [script] { DestroyObjectChecked(script, false); };
    const int32_t id = script->GetInstanceID();
    ScopedLogCapture capture;
    DestroyObjectChecked(script, false);
    EXPECT_EQ(Messages(capture), (std::vector<std::string>{kMultiple}));
    EXPECT_FALSE(Alive(id));
}

TEST_F(DestroyTest, ComponentWithoutGameObjectIsWarnedAndFreed)
{
    // Produced directly, this camera belongs to no game object. There is nothing to deactivate it
    // for and no object to remove it from, so the warning is the one call recorded.
    Component* loose = static_cast<Component*>(Object::Produce(T(kRuleCamera), T(kRuleCamera), 0, kMemBaseObject, kCreateRegistered));
    const int32_t id = loose->GetInstanceID();
    DestroyObjectChecked(loose, false);
    EXPECT_FALSE(Alive(id));
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"willDestroy:Camera"}));
}

std::vector<std::string> gHookCalls;
// The activation state is written beside the name to show in which state the hook finds the
// object.
void RecordHook(GameObject& gameObject)
{
    gHookCalls.push_back(std::string(gameObject.GetName()) + ":" + std::to_string(gameObject.GetActivationState()));
}

std::vector<std::string> gDeletedNames;
// Runs as an object is being deleted, while its class, name and persistence can still be read. For
// a component the name is that of its game object, as in "Camera:A".
void RecordDeleted(void*, Object* sender, int32_t)
{
    gDeletedNames.push_back(std::string(sender->GetType()->GetName()) + ":" + sender->GetName() + (sender->IsPersistent() ? ":persistent" : ""));
}

TEST_F(DestroyTest, GameObjectGoesWithItsWholeSubtreeOutOfSceneAndHierarchy)
{
    GameObject* root = MakeObject("Root");
    GameObject* a = MakeObject("A", root);
    GameObject* a1 = MakeObject("A1", a);
    GameObject* b = MakeObject("B", root);
    Attach(a, T(kRuleCamera));
    Attach(a1, T(kRuleRigidbody));
    Attach(b, T(kRuleAudioSource));
    GameObject* keeper = MakeObject("Keeper");
    GameObject* leaf = MakeObject("Leaf", keeper);
    RuntimeScene* scene = GetSceneManager().GetActiveScene();
    ASSERT_EQ(scene->GetRootCount(), 2u);

    std::vector<int32_t> ids;
    // Ids and event handlers cover the four objects and their components, eleven in total, and
    // have to be set up before the destruction starts.
    for (GameObject* go : {root, a, a1, b})
    {
        ids.push_back(go->GetInstanceID());
        for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            ids.push_back(go->GetComponentAtIndex(i).GetInstanceID());
    }
    for (int32_t id : ids)
        Object::IDToPointer(id)->AddEvent(&RecordDeleted, nullptr);
    // The camera of A is made persistent. It must show up below as plain "Camera:A", so the flag
    // has to be cleared before its deletion is announced.
    a->GetComponentAtIndex(1).SetIsPersistent(true);
    gHookCalls.clear();
    gRuleCalls.clear();
    gDeletedNames.clear();
    SetGameObjectDestroyHook(&RecordHook);
    DestroyObjectChecked(root, false);

    // Children before their parents, components before their game object, none persistent any more.
    EXPECT_EQ(gDeletedNames, (std::vector<std::string>{"Transform:A1", "Rigidbody:A1", "GameObject:A1", "Transform:A", "Camera:A", "GameObject:A",
                                                  "Transform:B", "AudioSource:B", "GameObject:B", "Transform:Root", "GameObject:Root"}));

    for (int32_t id : ids)
        EXPECT_FALSE(Alive(id)) << id;
    // The hook sees each object before it is marked, parents before children.
    EXPECT_EQ(gHookCalls, (std::vector<std::string>{"Root:0", "A:0", "A1:0", "B:0"}));
    // Two walks with different orders: deactivation reaches A1's Rigidbody before A's Camera,
    // while the warnings go from parent to child, Camera first. The deactivations finish before
    // the first warning.
    EXPECT_EQ(gRuleCalls, (std::vector<std::string>{"deactivate2:Rigidbody", "deactivate2:Camera", "deactivate2:AudioSource",
                                                    "willDestroy:Camera", "willDestroy:Rigidbody", "willDestroy:AudioSource"}));
    // Keeper was the second root. The destroyed root gives up its place in the scene, so Keeper
    // moves to index 0.
    ASSERT_EQ(scene->GetRootCount(), 1u);
    EXPECT_EQ(scene->GetRootAt(0), keeper->GetTransformPtr());

    // A child leaves its parent, which stays.
    const int32_t leafID = leaf->GetInstanceID();
    DestroyObjectChecked(leaf, false);
    EXPECT_FALSE(Alive(leafID));
    EXPECT_EQ(keeper->GetTransformPtr()->GetChildrenCount(), 0);
    EXPECT_TRUE(keeper->IsActive());
}

TEST_F(DestroyTest, GameObjectsInActivationAreRefused)
{
    // Destroying itself from inside its own deactivation.
    GameObject* self = MakeObject("Self");
    RecordingComponent* probe = static_cast<RecordingComponent*>(Attach(self, T(kRuleCamera)));
    // The handler runs in the middle of SetSelfActive(false), when the object is still walking its
    // components. Freeing it there would pull the list away from under that walk.
    probe->onDeactivate = [self] { DestroyObjectChecked(self, false); };
    {
        ScopedLogCapture capture;
        self->SetSelfActive(false);
        EXPECT_EQ(Messages(capture), (std::vector<std::string>{"Cannot destroy GameObject while it is being activated or deactivated."}));
    }
    // Same moment, smaller target: a component destroying itself during its object's deactivation
    // is refused as well, with its own message.
    probe->onDeactivate = [probe] { DestroyObjectChecked(probe, false); };
    {
        ScopedLogCapture capture;
        // The first part left the object inactive, so it has to be switched on again before a
        // second deactivation can run the handler.
        self->SetSelfActive(true);
        self->SetSelfActive(false);
        EXPECT_EQ(Messages(capture), (std::vector<std::string>{"Cannot destroy Component while GameObject is being activated or deactivated."}));
    }

    // A sibling destroyed while the parent walks its children.
    GameObject* parent = MakeObject("Parent");
    GameObject* first = MakeObject("First", parent);
    GameObject* second = MakeObject("Second", parent);
    RecordingComponent* walker = static_cast<RecordingComponent*>(Attach(first, T(kRuleCamera)));
    // First is deactivated as part of the parent's walk and tries to destroy its sibling. Second
    // is not the one in the callback, but the parent is still going through its children.
    walker->onDeactivate = [second] { DestroyObjectChecked(second, false); };
    ScopedLogCapture capture;
    parent->SetSelfActive(false);
    EXPECT_EQ(Messages(capture), (std::vector<std::string>{"Cannot destroy GameObject while it's parent is being activated or deactivated."}));
    EXPECT_TRUE(Alive(second->GetInstanceID()));
    EXPECT_TRUE(Alive(self->GetInstanceID()));
    // The handlers are removed so that a later deactivation of these objects does not start
    // another destruction.
    probe->onDeactivate = nullptr;
    walker->onDeactivate = nullptr;
}

TEST_F(DestroyTest, AParentIsNotFreedUnderAChildInActivation)
{
    GameObject* parent = MakeObject("Parent");
    GameObject* child = MakeObject("Child", parent);
    RecordingComponent* probe = static_cast<RecordingComponent*>(Attach(child, T(kRuleCamera)));
    // The attempt goes upwards: just the child is being deactivated, yet destroying the parent
    // would free the child with it. The states of the whole subtree count, not merely that of the
    // target.
    probe->onDeactivate = [parent] { DestroyObjectChecked(parent, false); };
    {
        ScopedLogCapture capture;
        child->SetSelfActive(false);
        EXPECT_EQ(Messages(capture), (std::vector<std::string>{"Cannot destroy GameObject while it is being activated or deactivated."}));
    }
    // This must come before the destruction below, which deactivates the child again and would
    // otherwise run the handler in the middle of it.
    probe->onDeactivate = nullptr;
    EXPECT_EQ(child->GetTransformPtr()->GetParent(), parent->GetTransformPtr());
    // The refused attempt leaves no activation mark on the parent; a leftover one would block the
    // next destruction.
    EXPECT_EQ(parent->GetActivationState(), 0u);

    // Once the walk is over the tree goes as usual.
    const int32_t childID = child->GetInstanceID();
    DestroyObjectChecked(parent, false);
    EXPECT_FALSE(Alive(childID));
}

TEST_F(DestroyTest, HideFlag64ForbidsDestructionNow)
{
    GameObject* go = MakeObject("Pinned");
    EXPECT_TRUE(IsDestructionAllowedNow(go));
    // Null is allowed and logs nothing, so callers need no check of their own.
    EXPECT_TRUE(IsDestructionAllowedNow(nullptr));
    go->SetHideFlags(kHideFlagNotDestroyable);
    ScopedLogCapture capture;
    EXPECT_FALSE(IsDestructionAllowedNow(go));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Destroying object \"Pinned\" is not allowed at this time.");
    // The log entry carries the object's id, which ties the message to the object beyond its name.
    EXPECT_EQ(capture.Entry(0).instanceID, go->GetInstanceID());
    EXPECT_EQ(capture.Entry(0).file, "Runtime/Misc/GameObjectUtility");
}

TEST_F(DestroyTest, NullAndPlainObjects)
{
    EXPECT_TRUE(CanDestroyObject(nullptr, false));
    // Null is accepted by the question and by both ways of destroying, with no effect.
    DestroyObjectChecked(nullptr, false);
    DestroyObjectUnchecked(nullptr, 0);
    // An asset is neither a component nor a game object, so the rules about activation, transforms
    // and dependents do not apply, and it is freed directly.
    FakeScriptAsset* asset = NewRegisteredObject<FakeScriptAsset>();
    const int32_t id = asset->GetInstanceID();
    EXPECT_TRUE(CanDestroyObject(asset, false));
    DestroyObjectChecked(asset, false);
    EXPECT_FALSE(Alive(id));
}
} // namespace
