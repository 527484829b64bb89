// QuarnEngine.Transform through its managed members: the poses, the moves
// and turns composed on the script side, parenting, children and siblings.
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "tests/Runtime/Export/Transform/TransformScriptingTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace TransformScriptingTests
{
// Runs the managed Transform members on small native hierarchies and checks the outcome on both
// sides. Most tests call the script object directly; cases that raise an exception go through the
// fixture's CallTransform, which returns the exception with the result. Poses are compared with
// the native getters or with hand-computed positions, and parenting is read from the native tree.
// Wrappers whose native object is destroyed need care, because the native pointer can no longer be
// used to find them.
class TransformApiTest : public TransformScriptingTest
{
protected:
    static ManagedCallResult CallTransform(const char* name, int32_t parameterCount, Transform* self,
                                           std::initializer_list<void*> arguments = {})
    {
        return CallManaged(FindTransformMethod(name, parameterCount), Scripting::ScriptingWrapperFor(self), arguments);
    }
    // Matches on the parameter count as well as the name, since members such as Rotate and
    // SetParent are overloaded. It returns the first match, so it cannot separate overloads with
    // equal counts. A miss records a test failure and returns null without stopping the test.
    static KavexMethod* FindTransformMethod(const char* name, int32_t parameterCount)
    {
        // The iterator must start as null; each call to KavexClassGetMethods then advances it
        // until no method is left.
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(CoreClass("Transform"), &iterator))
            if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameterCount)
                return method;
        ADD_FAILURE() << name;
        return nullptr;
    }
};

TEST_F(TransformApiTest, PosesAndConversionsAreTheEngines)
{
    Transform* parent = Make("Parent");
    // The parent is turned and scaled by 2 so that local and world values differ; with an identity
    // parent a mix-up of the two would go unnoticed.
    parent->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 0.7f));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* child = Make("Child", parent);
    QuarnEngine::TransformApi* script = Script(child);

    script->set_localPosition(QuarnEngine::Vector3{1, 2, 3});
    script->set_localScale(QuarnEngine::Vector3{1, 3, 1});
    script->set_localRotation(ToManaged(AxisAngle(Vector3f(1, 0, 0), 0.3f)));
    ExpectNear(ToNative(script->get_localPosition()), Vector3f(1, 2, 3));
    ExpectNear(ToNative(script->get_localScale()), Vector3f(1, 3, 1));
    ExpectNear(ToNative(script->get_position()), child->GetPosition());
    ExpectNearQuaternion(ToNative(script->get_rotation()), child->GetRotation());

    script->set_position(QuarnEngine::Vector3{-4, 5, 6});
    script->set_rotation(ToManaged(AxisAngle(Vector3f(0, 0, 1), 1.0f)));
    // The tolerance is given explicitly here, as a world position is converted through the
    // parent's rotation and scale when written and again when read.
    ExpectNear(child->GetPosition(), Vector3f(-4, 5, 6), 1e-4f);
    ExpectNearQuaternion(child->GetRotation(), AxisAngle(Vector3f(0, 0, 1), 1.0f));
    ExpectNearQuaternion(ToNative(script->get_localRotation()), child->GetLocalRotation());

    const QuarnEngine::Vector3 p{0.5f, -1, 2};
    ExpectNear(ToNative(script->TransformPoint(p)), child->TransformPoint(ToNative(p)));
    ExpectNear(ToNative(script->InverseTransformPoint(p)), child->InverseTransformPoint(ToNative(p)));
    ExpectNear(ToNative(script->TransformDirection(p)), child->TransformDirection(ToNative(p)));
    ExpectNear(ToNative(script->get_right()), child->TransformDirection(Vector3f(1, 0, 0)));
    ExpectNear(ToNative(script->get_forward()), child->TransformDirection(Vector3f(0, 0, 1)));
    const QuarnEngine::Matrix4x4 toWorld = script->get_localToWorldMatrix();
    const QuarnEngine::Matrix4x4 toLocal = script->get_worldToLocalMatrix();
    const Matrix4x4f nativeToWorld = child->GetLocalToWorldMatrix();
    const Matrix4x4f nativeToLocal = child->GetWorldToLocalMatrix();
    // The matrices are compared byte by byte, so the managed and native layouts must agree as well
    // as the values, with no rounding in between.
    EXPECT_EQ(memcmp(&toWorld, &nativeToWorld, sizeof(toWorld)), 0);
    EXPECT_EQ(memcmp(&toLocal, &nativeToLocal, sizeof(toLocal)), 0);

    script->set_localEulerAngles(QuarnEngine::Vector3{0, 90, 0});
    // A turn of 90 degrees about y carries the z axis onto the x axis, which fixes both the unit,
    // degrees, and the direction of the turn.
    ExpectNear(ToNative(ToManaged(child->GetLocalRotation()) * QuarnEngine::Vector3{0, 0, 1}), Vector3f(1, 0, 0));
}

TEST_F(TransformApiTest, TranslateAndRotateTreatSpacesAsTheScriptSideDoes)
{
    Transform* t = Make("Mover");
    // After this quarter turn about y the object's own z axis points along world x, so a move
    // along z shows which space was used: own axes change x, world axes change z.
    t->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 1.5707964f));
    QuarnEngine::TransformApi* script = Script(t);

    // Any value but World (0) moves along the transform's own axes.
    script->Translate(QuarnEngine::Vector3{0, 0, 1}, 5);
    ExpectNear(t->GetPosition(), Vector3f(1, 0, 0));
    // Without a space argument the move follows the object's own axes, so x grows from 1 to 2.
    script->Translate(QuarnEngine::Vector3{0, 0, 1});
    ExpectNear(t->GetPosition(), Vector3f(2, 0, 0));
    script->Translate(QuarnEngine::Vector3{0, 0, 1}, QuarnEngine::kSpaceWorld);
    ExpectNear(t->GetPosition(), Vector3f(2, 0, 1));

    // Any value but Self (1) turns in world space: r × ((r⁻¹ × E) × r).
    const QuarnEngine::Quaternion r = script->get_rotation();
    const QuarnEngine::Vector3 eulers{30, 0, 10};
    const QuarnEngine::Quaternion e = QuarnEngine::Quaternion::Euler(eulers);
    const QuarnEngine::Quaternion expected = r * (QuarnEngine::Quaternion::Inverse(r) * e * r);
    script->Rotate(eulers, 5);
    const QuarnEngine::Quaternion worldTurned = script->get_rotation();
    ExpectNearQuaternion(ToNative(worldTurned), ToNative(expected));

    // The default space is Self, where the turn is multiplied on the right: the orientation left
    // by the world turn, then e.
    script->Rotate(eulers);
    ExpectNearQuaternion(t->GetLocalRotation(), ToNative(worldTurned * e));
}

TEST_F(TransformApiTest, RotateAroundWritesThePositionThenTurnsAboutTheWorldAxis)
{
    Transform* t = Make("Orbiter");
    t->SetPosition(Vector3f(1, 0, 0));
    QuarnEngine::TransformApi* script = Script(t);

    // Standing on the pivot: the position stays, the orientation turns by π/2.
    script->RotateAround(QuarnEngine::Vector3{1, 0, 0}, QuarnEngine::Vector3{0, 1, 0}, 90.0f);
    ExpectNear(t->GetPosition(), Vector3f(1, 0, 0));
    ExpectNearQuaternion(t->GetRotation(), AxisAngle(Vector3f(0, 1, 0), 1.5707964f));

    // About the origin: (1, 0, 0) goes to (0, 0, −1).
    script->RotateAround(QuarnEngine::Vector3{0, 0, 0}, QuarnEngine::Vector3{0, 1, 0}, 90.0f);
    ExpectNear(t->GetPosition(), Vector3f(0, 0, -1));
    ExpectNearQuaternion(t->GetRotation(), AxisAngle(Vector3f(0, 1, 0), 3.1415927f));
}

TEST_F(TransformApiTest, SetParentKeepsWorldOrLocalValuesAndADestroyedParentMakesARoot)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(10, 0, 0));
    Transform* child = Make("Child", parent);
    child->SetLocalPosition(Vector3f(1, 2, 3));
    QuarnEngine::TransformApi* script = Script(child);
    EXPECT_EQ(script->get_parent(), static_cast<KavexObject*>(Scripting::ScriptingWrapperFor(parent)));

    // With true the world position is kept: the parent at 10 plus the local 1 gives 11, and that
    // becomes the position of the new root.
    script->SetParent(nullptr, true);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(script->get_parent(), nullptr);
    ExpectNear(child->GetPosition(), Vector3f(11, 2, 3));

    // With false the local values are kept, so 11 is now counted from the parent at 10 and the
    // world position becomes 21.
    script->SetParent(Script(parent), false);
    EXPECT_EQ(child->GetParent(), parent);
    ExpectNear(child->GetLocalPosition(), Vector3f(11, 2, 3));

    // The property keeps the world position, like SetParent with true, so x stays at 21 and does
    // not fall back to the local 11.
    script->set_parent(nullptr);
    ExpectNear(child->GetPosition(), Vector3f(21, 2, 3));

    // A wrapper whose native transform is gone reads as null for SetParent,
    // but IsChildOf refuses it.
    Transform* doomed = Make("Doomed");
    QuarnEngine::TransformApi* doomedScript = Script(doomed);
    script->SetParent(doomedScript);
    EXPECT_EQ(child->GetParent(), doomed);
    // The child still hangs under the doomed transform, so neither child nor script is used after
    // this line. A new transform takes over for the remaining checks, while doomedScript stays
    // usable as a managed reference.
    DestroyObjectChecked(doomed->GetGameObjectPtr(), true);
    Transform* other = Make("Other");
    Script(other)->SetParent(doomedScript);
    EXPECT_EQ(other->GetParent(), nullptr);
    // The pointer is converted to the KavexObject base before it goes into the list of void
    // pointers, which would keep no type to convert from.
    KavexObject* destroyedArgument = doomedScript;
    const ManagedCallResult refused = CallTransform("IsChildOf", 1, other, {destroyedArgument});
    EXPECT_EQ(refused.exception, "ArgumentNullException");
}

TEST_F(TransformApiTest, SetParentPropertyWarnsOnlyForRectTransforms)
{
    Transform* parent = Make("Parent");
    Transform* plain = Make("Plain");
    RectTransform* rect = MakeRect("Rect");
    {
        // The block ends this capture before the next one starts, so the two counts stay separate.
        ScopedLogCapture capture;
        Script(plain)->set_parent(Script(parent));
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_EQ(plain->GetParent(), parent);
    }
    ScopedLogCapture capture;
    // The cast makes Script return the Transform view, whose parent property issues the warning.
    // The warning does not block the change, as the last check shows the new parent in place.
    Script(static_cast<Transform*>(rect))->set_parent(Script(parent));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, rect->GetInstanceID()) << "the transform is the context";
    EXPECT_EQ(rect->GetParent(), parent);
}

TEST_F(TransformApiTest, IsChildOfAndGetChildCheckTheirArguments)
{
    Transform* root = Make("Root");
    Transform* middle = Make("Middle", root);
    Transform* leaf = Make("Leaf", middle);
    QuarnEngine::TransformApi* script = Script(leaf);
    EXPECT_TRUE(script->IsChildOf(Script(leaf))) << "a transform is a child of itself";
    EXPECT_TRUE(script->IsChildOf(Script(root)));
    EXPECT_FALSE(Script(root)->IsChildOf(Script(leaf)));

    KavexObject* none = nullptr;
    const ManagedCallResult nullParent = CallTransform("IsChildOf", 1, leaf, {none});
    EXPECT_EQ(nullParent.exception, "ArgumentNullException");
    EXPECT_NE(nullParent.message.find("parent"), std::string::npos) << nullParent.message;

    EXPECT_EQ(Script(root)->get_childCount(), 1);
    EXPECT_EQ(Script(root)->GetChild(0), static_cast<KavexObject*>(Script(middle)));
    // The root has one child, so 0 is the only valid index, and -1 and 1 are the nearest values
    // outside the range. Both must raise with the same message.
    for (int32_t index : {-1, 1})
    {
        const ManagedCallResult outside = CallTransform("GetChild", 1, root, {&index});
        EXPECT_EQ(outside.exception, "QuarnException") << index;
        EXPECT_EQ(outside.message, "Transform child out of bounds") << index;
    }

    // The wrapper is fetched while the leaf is alive. CallTransform cannot be used afterwards,
    // since it looks the wrapper up from the native pointer; the call goes to the kept wrapper
    // directly.
    KavexObject* leafWrapper = Script(leaf);
    DestroyObjectChecked(leaf->GetGameObjectPtr(), true);
    const ManagedCallResult dead = CallManaged(FindTransformMethod("get_position", 0), leafWrapper);
    EXPECT_EQ(dead.exception, "NullReferenceException");
}

TEST_F(TransformApiTest, GetChildGivesEachChildItsOwnWrapperWhetherMadeBeforeOrByTheCall)
{
    Transform* root = Make("Root");
    Transform* first = Make("First", root);
    Transform* second = Make("Second", root);
    // Only the first child is wrapped by the test itself before GetChild asks for it. The second
    // is first requested through GetChild, which covers the path where the call has to supply the
    // wrapper.
    KavexObject* firstWrapper = Script(first);
    ASSERT_NE(firstWrapper, nullptr);
    EXPECT_EQ(Script(root)->GetChild(0), firstWrapper);

    KavexObject* secondWrapper = Script(root)->GetChild(1);
    ASSERT_NE(secondWrapper, nullptr);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(secondWrapper), static_cast<Object*>(second));
    EXPECT_EQ(Script(root)->GetChild(1), secondWrapper) << "asked again, the same wrapper";
    // The lookup from the native side must lead to the same object, otherwise two managed
    // references to one transform could differ.
    EXPECT_EQ(Scripting::ScriptingWrapperFor(second), secondWrapper);
}

TEST_F(TransformApiTest, EnumeratorWalksChildrenInOrderAndRestartsAfterReset)
{
    Transform* root = Make("Root");
    Transform* children[] = {Make("A", root), Make("B", root), Make("C", root)};
    QuarnEngine::TransformEnumerator* enumerator = Script(root)->GetEnumerator();
    ASSERT_NE(enumerator, nullptr);
    // The index starts one before the first child, so MoveNext has to run before Current is valid.
    // Reading Current too early asks for child -1 and gives the message of GetChild.
    EXPECT_EQ(enumerator->currentIndex, -1);
    KavexClass* enumeratorClass = KavexObjectGetClass(enumerator);
    KavexMethod* moveNext = FindKavexMethod(enumeratorClass, "MoveNext");
    KavexMethod* current = FindKavexMethod(enumeratorClass, "get_Current");
    KavexMethod* reset = FindKavexMethod(enumeratorClass, "Reset");

    const ManagedCallResult early = CallManaged(current, enumerator);
    EXPECT_EQ(early.message, "Transform child out of bounds") << "Current before MoveNext";
    // The second pass runs on the same enumerator and passes only if Reset puts the index back to
    // the start. In each pass MoveNext succeeds three times, for A, B and C, and then returns
    // false.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (Transform* child : children)
        {
            ASSERT_TRUE(Unboxed<bool>(CallManaged(moveNext, enumerator)));
            EXPECT_EQ(CallManaged(current, enumerator).value, Scripting::ScriptingWrapperFor(child));
        }
        EXPECT_FALSE(Unboxed<bool>(CallManaged(moveNext, enumerator)));
        CallManaged(reset, enumerator);
    }

    // The enumerator reaches the children through outer, so clearing that field makes the next
    // MoveNext raise an exception.
    enumerator->outer = nullptr;
    EXPECT_EQ(CallManaged(moveNext, enumerator).exception, "NullReferenceException");
}

TEST_F(TransformApiTest, SetAsFirstSiblingMovesAChildAndLeavesARootAlone)
{
    Transform* root = Make("Root");
    Transform* first = Make("First", root);
    Transform* second = Make("Second", root);
    // The last child moves to the front and the former first one shifts to index 1; none is
    // dropped or swapped out of the list.
    Script(second)->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), second);
    EXPECT_EQ(root->GetChild(1), first);

    const int32_t before = root->GetSiblingIndex();
    // Messages from building and reordering the children are dropped, so the empty check at the
    // end covers only the call on the root.
    RectProbe::Messages().clear();
    Script(root)->SetAsFirstSibling();
    // A root keeps its sibling index and the call sends no messages, so it has no effect on a
    // transform without a parent.
    EXPECT_EQ(root->GetSiblingIndex(), before);
    EXPECT_EQ(root->GetChild(0), second);
    EXPECT_TRUE(RectProbe::Messages().empty());
}
} // namespace TransformScriptingTests
