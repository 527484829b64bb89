// The tolerant read of script fields whose values are objects: nested
// classes and structs, lists of them, class-backed values and styles, engine
// object references and fields held by reference.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TolerantFieldTestFixture.h"

namespace FieldSerializationTests
{
namespace
{
// The cast checks nothing, so the caller must pick the T that mirrors the object's script class.
// The reference points into the managed object itself: writing through it changes the object the
// read will fill.
template <class T>
T& ObjectAs(ScriptingObjectPtr object)
{
    return *reinterpret_cast<T*>(object);
}

// The name must be that of a class in the core module; the constructor runs, so the wrapper is
// ready for use. Callers that put it in a field do so through the write barrier.
ScriptingObjectPtr NewCoreModuleWrapper(const char* name)
{
    return Scripting::NewObjectConstructedLogged(Scripting::GetClassFromImage(kCoreModuleImage, "QuarnEngine", name));
}

// Adds the node to the tree and its values to the bytes in the same order, since the tree is what
// tells the reader where each value lies. The instance ID goes into m_FileID and m_PathID is 0.
// Without members the node is empty, no bytes are written and instanceID is not used.
void StoreObjectReference(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, int32_t instanceID, bool withMembers = true)
{
    tree.Open(name, "PPtr<$GameObject>");
    if (withMembers)
    {
        tree.Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8);
        bytes.Put(instanceID).Put<int64_t>(0);
    }
    tree.Close();
}

// The id alone is stored here, not the object it stands for. With withId false the field is
// present by name but has no child and adds no bytes, and id is not used.
void StoreManagedReference(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, int32_t id, bool withId = true)
{
    tree.Open(name, "managedReference");
    if (withId)
    {
        tree.Leaf("id", "int", 4);
        bytes.Put(id);
    }
    tree.Close();
}

// Stored nested objects with only their m_Value.
void StoreNestedValues(StoredTreeBuilder& tree, StoredBytes& bytes, const char* name, const std::vector<int32_t>& values)
{
    // The tree describes one element however many are stored; the count comes from the bytes. For
    // {4, 5, 6} those are 3, 4, 5, 6, four ints in 16 bytes.
    tree.Open(name, "NestedClass").OpenArray().Open("data", "NestedClass").Leaf("m_Value", "int", 4).Close().Close().Close();
    bytes.Put(static_cast<int32_t>(values.size()));
    for (int32_t value : values)
        bytes.Put(value);
}

class SafeBinaryReadScriptObjectsTest : public TolerantFieldTest
{
};
} // namespace

// Each case gives a script class, a function that stores the tree and bytes, an optional one that
// fills the object beforehand (null where the new object will do) and the checks made after the
// read. Filled values differ from the stored ones, so a check can tell whether a field was read,
// reset or left alone.
TEST_F(SafeBinaryReadScriptObjectsTest, ObjectValuedFieldsAreReadByNameAndKeepWhatTheDataLacks)
{
    // Shared by keepNested, which refills it, and the checks that compare element pointers. The
    // lambdas hold it by reference, so it must outlive the run of the cases.
    std::vector<ScriptingObjectPtr> kept;
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    const int32_t gameObjectID = gameObject->GetInstanceID();
    const int32_t transformID = NewRegisteredObject<Transform>()->GetInstanceID();
    // Gives the field a live reference before the read, so that a null afterwards can only come
    // from the read. The store is one of a managed reference into a managed object, hence the
    // write barrier.
    auto holdGameObject = [gameObject](ScriptingObjectPtr object) {
        Scripting::GCWriteBarrier(&ObjectAs<Linked>(object).m_GameObject, Scripting::ScriptingWrapperFor(gameObject));
    };
    auto keepNested = [&kept](uint32_t count) {
        // The count is captured by value because the call that passed it has ended by the time the
        // case runs.
        return [&kept, count](ScriptingObjectPtr object) {
            Linked& linked = ObjectAs<Linked>(object);
            linked.m_Nested = BinaryFieldTest::NewArray<NestedClass*>(kFieldTestsNamespace, "NestedClass", count, KavexTests::kImage);
            kept.clear();
            for (uint32_t i = 0; i < count; ++i)
            {
                ScriptingObjectPtr element = Scripting::NewObjectConstructedLogged(
                    Scripting::GetClassFromImage(KavexTests::kImage, kFieldTestsNamespace, "NestedClass"));
                // The constructor sets 7, so 100 marks these elements: a 7 after the read means
                // that the constructor ran for a new object.
                ObjectAs<NestedClass>(element).m_Constructed = 100;
                Scripting::GCWriteBarrier(&(*linked.m_Nested)[i], element);
                kept.push_back(element);
            }
        };
    };
    // The wrapper is stored in the field first, then its native curve is fetched through the field
    // and given one key. One case expects that key to go, another to stay.
    auto curveWithKey = [](ScriptingObjectPtr object) {
        ClassBacked& backed = ObjectAs<ClassBacked>(object);
        Scripting::GCWriteBarrier(&backed.m_Curve, NewCoreModuleWrapper("AnimationCurve"));
        BinaryFieldTest::NativeOf<AnimationCurve>(backed.m_Curve)->AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
    };
    // Fills the field with an object of its own, so the managed reference cases can see whether
    // the read itself touches it.
    auto firstReferenceHeld = [](ScriptingObjectPtr object) {
        Linked& linked = ObjectAs<Linked>(object);
        Scripting::GCWriteBarrier(&linked.m_First, Scripting::NewObjectConstructedLogged(
                                                       Scripting::GetClassFromImage(KavexTests::kImage, kFieldTestsNamespace, "RulesItem")));
    };
    auto noPending = [](const ManagedReferencesRegistry& registry) {
        EXPECT_TRUE(registry.IsEmpty());
        // Id 0 is looked up by itself, because a missing id taken for 0 would be queued there.
        EXPECT_EQ(registry.FindPendingReferences(0), nullptr);
    };
    const std::vector<TolerantReadCase> cases = {
        {"a null class field without data gets a new object", "Embedding",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // The tree has no node for m_Class, which is null in the new object. The read still
             // has to leave an object there, and the 7 checked below shows that its constructor
             // ran.
             tree.Leaf("m_First", "int", 4);
             bytes.Put(3);
         },
         nullptr,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             const Embedding& embedding = ObjectAs<Embedding>(object);
             EXPECT_EQ(embedding.m_First, 3);
             ASSERT_NE(embedding.m_Class, nullptr);
             EXPECT_EQ(embedding.m_Class->m_Constructed, 7);
         }},
        {"a nested struct with an extra and a missing member", "Lists",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // Members are matched by name although the stored type name is another. The reader
             // must step over extra to reach c, and the alignment after the two-byte c must be in
             // both tree and bytes: 4 + 4 + 2 + 2 padding, 12 bytes.
             tree.Open("m_Triple", "OldTriple").Leaf("a", "int", 4).Leaf("extra", "int", 4).Leaf("c", "SInt16", 2).Align().Close();
             bytes.Put(1).Put(99).Put<int16_t>(-3).Align4();
         },
         [](ScriptingObjectPtr object) { ObjectAs<Lists>(object).m_Triple = {10, 20, 30}; },
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             const Triple& triple = ObjectAs<Lists>(object).m_Triple;
             EXPECT_EQ(triple.a, 1);
             // b has no stored value and keeps the 20 set before the read, while a goes from 10 to
             // 1 and c from 30 to -3.
             EXPECT_EQ(triple.b, 20);
             EXPECT_EQ(triple.c, -3);
         }},
        {"three nested objects read from three keep their objects", "Linked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreNestedValues(tree, bytes, "m_Nested", {4, 5, 6}); }, keepNested(3),
         [&kept](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             Linked& linked = ObjectAs<Linked>(object);
             // The length is asserted first, as the loop indexes both the array and kept up to 3.
             // With equal lengths the values go into the elements already there, so every pointer
             // is the same as before.
             ASSERT_EQ(linked.m_Nested->Length(), 3u);
             for (uint32_t i = 0; i < 3; ++i)
                 EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*linked.m_Nested)[i]), kept[i]);
             EXPECT_EQ((*linked.m_Nested)[2]->m_Value, 6);
         }},
        {"three nested objects read from four get four new ones", "Linked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreNestedValues(tree, bytes, "m_Nested", {4, 5, 6, 7}); }, keepNested(3),
         [&kept](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             Linked& linked = ObjectAs<Linked>(object);
             ASSERT_EQ(linked.m_Nested->Length(), 4u);
             for (uint32_t i = 0; i < 4; ++i)
             {
                 const ScriptingObjectPtr element = reinterpret_cast<ScriptingObjectPtr>((*linked.m_Nested)[i]);
                 // The length changed from 3 to 4, and then none of the old elements is reused,
                 // not even for the first three places.
                 EXPECT_EQ(std::find(kept.begin(), kept.end(), element), kept.end());
                 EXPECT_EQ((*linked.m_Nested)[i]->m_Constructed, 7) << "constructed anew";
                 // Stored values run from 4 to 7, so element 3 must hold 7.
                 EXPECT_EQ((*linked.m_Nested)[i]->m_Value, static_cast<int32_t>(4 + i));
             }
         }},
        {"a curve stored without m_Curve loses its keys", "ClassBacked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // The curve's node is present but has only m_PostInfinity: keys and m_PreInfinity are
             // missing from the data.
             tree.Open("m_Curve", "AnimationCurve", false, 2).Leaf("m_PostInfinity", "int", 4).Close();
             bytes.Put(8);
         },
         curveWithKey,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             const AnimationCurve* curve = BinaryFieldTest::NativeOf<AnimationCurve>(ObjectAs<ClassBacked>(object).m_Curve);
             // A class-backed value goes back to its defaults before the stored members are
             // applied. The nested struct above differs: its missing b kept the old value. So the
             // key added beforehand is gone and m_PreInfinity is the default 2.
             EXPECT_EQ(curve->GetKeyCount(), 0);
             EXPECT_EQ(curve->GetPostInfinity(), 8);
             EXPECT_EQ(curve->GetPreInfinity(), 2) << "the default's";
         }},
        {"an absent curve keeps its keys", "ClassBacked", [](StoredTreeBuilder&, StoredBytes&) {}, curveWithKey,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             // Without any node for m_Curve the value is not reset either, so the one key is still
             // there.
             EXPECT_EQ(BinaryFieldTest::NativeOf<AnimationCurve>(ObjectAs<ClassBacked>(object).m_Curve)->GetKeyCount(), 1);
         }},
        {"a found style", "Styled",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             tree.Open("m_Style", "GUIStyle").String("m_Name").Close();
             bytes.PutString("found");
         },
         nullptr,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             ASSERT_NE(ObjectAs<Styled>(object).m_Style, nullptr);
             // The whole list is compared, so an additional entry would fail as well as a wrong
             // name.
             EXPECT_EQ(TestStyle::s_AfterDeserializeNames, std::vector<std::string>{"found"});
             EXPECT_EQ(ObjectAs<Styled>(object).m_Styles, nullptr);
         }},
        {"an absent style calls nothing", "Styled", [](StoredTreeBuilder&, StoredBytes&) {}, nullptr,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) { EXPECT_EQ(ObjectAs<Styled>(object).m_Style, nullptr); }},
        {"references by id 0, without members and of another class", "Linked",
         [gameObjectID, transformID](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // The ID belongs to a live object, but to a Transform, which the GameObject field
             // cannot hold.
             StoreObjectReference(tree, bytes, "m_GameObject", transformID);
             tree.Open("m_Objects", "vector").OpenArray().Open("data", "PPtr<$Object>");
             tree.Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close().Close().Close();
             // The count 3 is followed by three pairs of m_FileID and m_PathID: no object, the
             // game object and the transform. That makes 4 + 3 * 12 = 40 bytes.
             bytes.Put(3).Put(0).Put<int64_t>(0).Put(gameObjectID).Put<int64_t>(0).Put(transformID).Put<int64_t>(0);
         },
         holdGameObject,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             Linked& linked = ObjectAs<Linked>(object);
             // The held game object is replaced by null, not kept, when the stored object is of
             // the wrong class.
             EXPECT_EQ(linked.m_GameObject, nullptr) << "a Transform is no GameObject";
             ASSERT_NE(linked.m_Objects, nullptr);
             ASSERT_EQ(linked.m_Objects->Length(), 3u);
             EXPECT_EQ((*linked.m_Objects)[0], nullptr);
             EXPECT_NE((*linked.m_Objects)[1], nullptr);
             EXPECT_NE((*linked.m_Objects)[2], nullptr) << "any engine object is an Object";
         }},
        {"a reference stored without its members", "Linked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreObjectReference(tree, bytes, "m_GameObject", 0, false); },
         holdGameObject,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry&) { EXPECT_EQ(ObjectAs<Linked>(object).m_GameObject, nullptr); }},
        {"a reference of the field's class", "Linked",
         [gameObjectID](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreObjectReference(tree, bytes, "m_GameObject", gameObjectID); },
         nullptr,
         [gameObjectID](ScriptingObjectPtr object, const ManagedReferencesRegistry&) {
             // The field is typed as the script-side class, so it is cast back to a plain object
             // pointer before its instance ID is read.
             EXPECT_EQ(Scripting::GetInstanceIDFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(ObjectAs<Linked>(object).m_GameObject)),
                       gameObjectID);
         }},
        {"an absent managed reference keeps its object", "Linked", [](StoredTreeBuilder&, StoredBytes&) {}, firstReferenceHeld,
         [noPending](ScriptingObjectPtr object, const ManagedReferencesRegistry& registry) {
             EXPECT_NE(ObjectAs<Linked>(object).m_First, nullptr);
             noPending(registry);
         }},
        {"a present managed reference waits for the references block", "Linked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreManagedReference(tree, bytes, "m_First", 2); }, firstReferenceHeld,
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry& registry) {
             EXPECT_NE(ObjectAs<Linked>(object).m_First, nullptr) << "not touched before the block";
             // Pending assignments are looked up by the stored id, here 2.
             const dynamic_array<ManagedReferenceAssignment>* pending = registry.FindPendingReferences(2);
             ASSERT_NE(pending, nullptr);
             ASSERT_EQ(pending->size(), 1u);
             EXPECT_EQ((*pending)[0].target, object);
             // For a plain field the target is the object that holds it and the index is -1. For
             // an array the target is the array and the index is the element's.
             EXPECT_EQ((*pending)[0].elementIndex, -1);
         }},
        {"a managed reference without id is left alone", "Linked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) { StoreManagedReference(tree, bytes, "m_First", 0, false); }, firstReferenceHeld,
         [noPending](ScriptingObjectPtr object, const ManagedReferencesRegistry& registry) {
             EXPECT_NE(ObjectAs<Linked>(object).m_First, nullptr);
             noPending(registry);
         }},
        {"two stored references over an array of five", "Linked",
         [](StoredTreeBuilder& tree, StoredBytes& bytes) {
             // Each array element wraps its reference in a ManagedRefArrayItem, so the id lies two
             // levels below data's array. The bytes are only the count and the ids: 2, 0, 1.
             tree.Open("m_Shared", "RulesItem").OpenArray().Open("data", "ManagedRefArrayItem");
             tree.Open("reference", "managedReference").Leaf("id", "int", 4).Close().Close().Close().Close();
             bytes.Put(2).Put(0).Put(1);
         },
         [](ScriptingObjectPtr object) {
             ObjectAs<Linked>(object).m_Shared =
                 BinaryFieldTest::NewArray<RulesItem*>(kFieldTestsNamespace, "RulesItem", 5, KavexTests::kImage);
         },
         [](ScriptingObjectPtr object, const ManagedReferencesRegistry& registry) {
             Linked& linked = ObjectAs<Linked>(object);
             // The array already has its stored length of two, though its elements wait for the
             // references block.
             ASSERT_EQ(linked.m_Shared->Length(), 2u);
             // The stored ids equal their positions, so one variable serves as the id to look up
             // and the index to expect.
             for (int32_t id = 0; id < 2; ++id)
             {
                 const dynamic_array<ManagedReferenceAssignment>* pending = registry.FindPendingReferences(id);
                 ASSERT_NE(pending, nullptr);
                 // This compares with the array now in the field, so an assignment queued for the
                 // former array of five would fail.
                 EXPECT_EQ((*pending)[0].target, reinterpret_cast<ScriptingObjectPtr>(linked.m_Shared));
                 EXPECT_EQ((*pending)[0].elementIndex, id);
             }
         }},
    };
    RunTolerantCases(cases);
    // The found style only: an absent one calls nothing.
    EXPECT_EQ(TestStyle::s_AfterDeserializeCalls, 1);
}
} // namespace FieldSerializationTests
