/*
 * Exercises CloneObject, InstantiateObject and ProduceClones on hierarchies, components and plain
 * assets, along with the sorted id table and the functor that point references at the copies.
 * Small test classes supply the material: their Transfer templates carry fields through
 * serialization, and two of them count reads, so a test can see that a copy went through it. A
 * typical test builds an original, clones it, then compares name, type, instance ids, pose and
 * awakening record. The read counters and the awake hook are static and outlive a test, so the
 * fixture resets them. The hook must be set only after the originals are built, or it would act on
 * them too.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/GameCode/RemapFunctorTempRemapTable.h"
#include "Runtime/GameCode/TempRemapTable.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/RectTransform.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/LogCapture.h"

// Named: the explicit instantiations of the test classes' Transfer must stay visible.
namespace CloneObjectTests
{
// The address of each descriptor is the identity of its class: GetType returns it, registration
// receives it, and the tests compare it. The four are therefore globals that exist for the whole
// run.
Type gProbeType;
Type gAssetType;
Type gProbeTransformType;
Type gLopsidedType;

// A script-like component: value fields, two references, and a record of its
// awakening.
class Probe : public Behaviour
{
public:
    Probe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &gProbeType; }
    const Type* GetType() const override { return &gProbeType; }
    DECLARE_OBJECT_TRANSFER();

    // Records the mode and the world position before anything else can interfere. Since the
    // position is read during the awakening, it shows whether a requested pose was already applied
    // by then; checking the transform afterwards could not prove that.
    void AwakeFromLoad(int32_t mode) override
    {
        awakeModes.push_back(mode);
        if (Transform* transform = GetGameObject().GetTransformPtr())
            awakePosition = transform->GetPosition();
        // A hook that returns false may have destroyed this very object, so no member may be
        // touched on that path, not even by the base class.
        if (gOnAwake && !gOnAwake(*this))
            return;
        Behaviour::AwakeFromLoad(mode);
    }
    // Counts registrations without passing them on, so a test can tell both whether a behaviour
    // registered and how many times.
    void AddToManager() override { ++added; }
    void RemoveFromManager() override { ++removed; }

    int32_t value = 0;
    float weight = 0.0f;
    // Cloning must redirect a reference whose target is copied along with this probe and keep one
    // whose target is not. Two fields let one probe hold one of each kind.
    PPtr<Object> target;
    PPtr<Object> other;
    // Transfer leaves this out, so a copy starts with an empty list and holds only its own
    // awakenings, not those of the original.
    std::vector<int32_t> awakeModes;
    Vector3f awakePosition = Vector3f::zero;
    int32_t added = 0;
    int32_t removed = 0;

    // Shared by all probes and raised in the reading direction only. SetUp sets it back to zero,
    // so within a test it counts that test's copies.
    static inline int32_t gBinaryReads = 0;
    // Runs first in every awakening; false skips the rest of it.
    static inline std::function<bool(Probe&)> gOnAwake;
};

template <class TransferFunction>
void Probe::Transfer(TransferFunction& transfer)
{
    // Base state goes first, then the fields. Reading and writing share this one function, which
    // keeps both sides in the same order; a field visited for one direction only would shift or
    // overrun the stream, as Lopsided does on purpose.
    Behaviour::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        ++gBinaryReads;
    transfer.Transfer(value, "value");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(target, "target");
    transfer.Transfer(other, "other");
}
IMPLEMENT_OBJECT_TRANSFER(Probe)

// An asset: no game object, no transform.
class Asset : public NamedObject
{
public:
    Asset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gAssetType; }
    const Type* GetType() const override { return &gAssetType; }
    DECLARE_OBJECT_TRANSFER();
    // Records the mode without calling the base class, which is enough to show how often and in
    // which mode a copied asset awakens.
    void AwakeFromLoad(int32_t mode) override { awakeModes.push_back(mode); }

    int32_t value = 0;
    PPtr<Object> reference;
    std::vector<int32_t> awakeModes;
};

template <class TransferFunction>
void Asset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(value, "value");
    transfer.Transfer(reference, "reference");
}
IMPLEMENT_OBJECT_TRANSFER(Asset)

// A transform subclass: not exactly a Transform, so it makes the round trip.
class ProbeTransform : public Transform
{
public:
    ProbeTransform(MemLabelId label, ObjectCreationMode mode) : Transform(label, mode) {}
    static const Type* GetClassType() { return &gProbeTransformType; }
    const Type* GetType() const override { return &gProbeTransformType; }
    DECLARE_OBJECT_TRANSFER();

    // Kept apart from the counter in Probe, so a test that clones both classes can check each one
    // separately.
    static inline int32_t gBinaryReads = 0;
};

template <class TransferFunction>
void ProbeTransform::Transfer(TransferFunction& transfer)
{
    Transform::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        ++gBinaryReads;
}
IMPLEMENT_OBJECT_TRANSFER(ProbeTransform)

// Reads more than it writes: the read runs past the copied bytes.
class Lopsided : public NamedObject
{
public:
    Lopsided(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gLopsidedType; }
    const Type* GetType() const override { return &gLopsidedType; }
    DECLARE_OBJECT_TRANSFER();
    int32_t first = 0;
    // Never written to the stream, so a copy cannot receive the original's value and is expected
    // to keep the 0 set here.
    int32_t second = 0;
};

template <class TransferFunction>
void Lopsided::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(first, "first");
    // The writing side emits one integer after the base state and the reading side asks for two,
    // so the request for the second starts where the data ends.
    if constexpr (TransferFunction::IsReading())
        transfer.Transfer(second, "second");
}
IMPLEMENT_OBJECT_TRANSFER(Lopsided)


namespace
{
// Provides the registered test types and helpers for building probes and finding their copies.
// Scene setup and the Make helper come from TransformTest.
class CloneObjectTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        Probe::gBinaryReads = 0;
        ProbeTransform::gBinaryReads = 0;
        Probe::gOnAwake = nullptr;
        // Also clears the count of heap scratch uses that the stack-or-heap test reads.
        ResetCloneStatisticsForTests();
    }
    void TearDown() override
    {
        // The hook is static: without this, a lambda set by one test would still be in place while
        // the base class tears its objects down.
        Probe::gOnAwake = nullptr;
        TransformTest::TearDown();
    }

    void RegisterTestClasses() override
    {
        // Each descriptor names the same parent as the C++ class and gets its factory before it is
        // registered. The numbers 7100 to 7103 must stay distinct among the four classes.
        TypeRegistrationDesc probe = MakeTypeRegistration(&gProbeType, Behaviour::GetClassType(), "CloneProbe", "", 7100, sizeof(Probe), false);
        probe.init.factory = &ProduceObjectOfClass<Probe>;
        RegisterRuntimeType(probe);
        TypeRegistrationDesc asset = MakeTypeRegistration(&gAssetType, NamedObject::GetClassType(), "CloneAsset", "", 7101, sizeof(Asset), false);
        asset.init.factory = &ProduceObjectOfClass<Asset>;
        RegisterRuntimeType(asset);
        TypeRegistrationDesc transform = MakeTypeRegistration(&gProbeTransformType, Transform::GetClassType(), "CloneProbeTransform", "",
                                                              7102, sizeof(ProbeTransform), false);
        transform.init.factory = &ProduceObjectOfClass<ProbeTransform>;
        RegisterRuntimeType(transform);
        TypeRegistrationDesc lopsided =
            MakeTypeRegistration(&gLopsidedType, NamedObject::GetClassType(), "CloneLopsided", "", 7103, sizeof(Lopsided), false);
        lopsided.init.factory = &ProduceObjectOfClass<Lopsided>;
        RegisterRuntimeType(lopsided);
    }

    // Attaches a probe whose weight is half its value, so value 2 gives weight 1.0, which a float
    // holds exactly. The awakening record is cleared last, so whatever adding the component set
    // off is not mistaken for a later awakening.
    Probe* AddProbe(Transform* transform, int32_t value)
    {
        Probe* probe = NewRegisteredObject<Probe>();
        transform->GetGameObject().AddComponentInternal(probe);
        probe->value = value;
        probe->weight = value * 0.5f;
        probe->awakeModes.clear();
        return probe;
    }

    // Accepts a game object or a component and gives the game object either way, because cloning
    // returns the same kind of object it was given. The second cast is unchecked, so an asset must
    // not be passed.
    static GameObject& ObjectOf(Object* object)
    {
        if (object->Is<GameObject>())
            return *static_cast<GameObject*>(object);
        return static_cast<Component*>(object)->GetGameObject();
    }
    // The cast relies on the query asking for exactly gProbeType. Callers that cannot be sure a
    // probe exists check the result for null.
    static Probe* ProbeOf(Transform* transform) { return static_cast<Probe*>(transform->GetGameObject().QueryComponentByType(&gProbeType)); }
};

// The suffix is appended to whatever name the original has at that moment and is not merged with
// an earlier one, so cloning a clone yields it twice. The original keeps its name.
TEST_F(CloneObjectTest, CloneIsNamedWithCloneSuffixAndACloneOfACloneTwice)
{
    Transform* root = Make("Enemy");
    Object* copy = CloneObject(root->GetGameObject());
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->Is<GameObject>());
    EXPECT_NE(copy, &root->GetGameObject());
    EXPECT_STREQ(copy->GetName(), "Enemy(Clone)");
    EXPECT_STREQ(root->GetGameObject().GetName(), "Enemy");

    Object* second = CloneObject(*copy);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "Enemy(Clone)(Clone)");
}

// Cloning a component copies its game object and everything below, yet returns the copy of that
// component. Top lies above the cloned object and must not be copied, while LeafA, LeafB and Deep
// must be.
TEST_F(CloneObjectTest, ComponentCloneReturnsItsCopyAndCopiesTheWholeHierarchyBelowItsGameObject)
{
    Transform* top = Make("Top");
    Transform* middle = Make("Middle", top);
    Transform* leafA = Make("LeafA", middle);
    Transform* leafB = Make("LeafB", middle);
    Make("Deep", leafA);
    Probe* probe = AddProbe(middle, 3);
    AddProbe(leafB, 4);

    Object* copy = CloneObject(*probe);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetType(), &gProbeType);
    EXPECT_NE(copy, probe);
    GameObject& copiedObject = ObjectOf(copy);
    EXPECT_STREQ(copiedObject.GetName(), "Middle(Clone)");
    // The transform and the probe.
    EXPECT_EQ(copiedObject.GetComponentCount(), 2);

    Transform* copiedRoot = copiedObject.GetTransformPtr();
    ASSERT_NE(copiedRoot, nullptr);
    EXPECT_EQ(copiedRoot->GetParent(), nullptr);
    ASSERT_EQ(copiedRoot->GetChildrenCount(), 2);
    // Sibling order must survive the copy, so the children are checked by index.
    EXPECT_STREQ(copiedRoot->GetChild(0)->GetGameObject().GetName(), "LeafA");
    EXPECT_STREQ(copiedRoot->GetChild(1)->GetGameObject().GetName(), "LeafB");
    ASSERT_EQ(copiedRoot->GetChild(0)->GetChildrenCount(), 1);
    EXPECT_STREQ(copiedRoot->GetChild(0)->GetChild(0)->GetGameObject().GetName(), "Deep");
    EXPECT_NE(copiedRoot->GetChild(1), leafB);
    Probe* copiedLeafProbe = ProbeOf(copiedRoot->GetChild(1));
    ASSERT_NE(copiedLeafProbe, nullptr);
    EXPECT_EQ(copiedLeafProbe->value, 4);

    // The copy lives in a hierarchy of its own with its root in slot 0. The capacity fits exactly:
    // Middle, LeafA, LeafB and Deep make 4.
    const TransformAccess access = copiedRoot->GetTransformAccess();
    EXPECT_NE(access.hierarchy, middle->GetTransformAccess().hierarchy);
    EXPECT_EQ(access.index, 0u);
    EXPECT_EQ(access.hierarchy->capacity, 4u);
    EXPECT_EQ(CheckHierarchyInvariants(*access.hierarchy), "");
    // The original tree is untouched.
    EXPECT_EQ(middle->GetParent(), top);
    EXPECT_EQ(middle->GetChildrenCount(), 2);
    EXPECT_EQ(CheckHierarchyInvariants(*top->GetTransformAccess().hierarchy), "");
}

// References are compared by instance id. One probe points down to a child object and the other up
// to a component, so redirection has to work in both directions and for both kinds of target.
TEST_F(CloneObjectTest, ReferencesInsideGoToTheCopiesAndReferencesOutsideStay)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    Transform* outside = Make("Outside");
    Asset* asset = NewRegisteredObject<Asset>();
    Probe* rootProbe = AddProbe(root, 1);
    Probe* childProbe = AddProbe(child, 2);
    // The child object and the root probe are inside the cloned tree; the Outside object and the
    // asset are not.
    rootProbe->target = &child->GetGameObject();
    rootProbe->other = &outside->GetGameObject();
    childProbe->target = rootProbe;
    childProbe->other = asset;

    Object* copy = CloneObject(root->GetGameObject());
    ASSERT_NE(copy, nullptr);
    Transform* copiedRoot = ObjectOf(copy).GetTransformPtr();
    ASSERT_EQ(copiedRoot->GetChildrenCount(), 1);
    Transform* copiedChild = copiedRoot->GetChild(0);
    Probe* copiedRootProbe = ProbeOf(copiedRoot);
    Probe* copiedChildProbe = ProbeOf(copiedChild);
    ASSERT_TRUE(copiedRootProbe && copiedChildProbe);

    EXPECT_EQ(copiedRootProbe->value, 1);
    // The child probe has value 2, hence weight 2 * 0.5 = 1.0.
    EXPECT_FLOAT_EQ(copiedChildProbe->weight, 1.0f);
    EXPECT_EQ(copiedRootProbe->target.GetInstanceID(), copiedChild->GetGameObject().GetInstanceID());
    EXPECT_EQ(copiedRootProbe->other.GetInstanceID(), outside->GetGameObject().GetInstanceID());
    EXPECT_EQ(copiedChildProbe->target.GetInstanceID(), copiedRootProbe->GetInstanceID());
    EXPECT_EQ(copiedChildProbe->other.GetInstanceID(), asset->GetInstanceID());
    // The originals keep their own references.
    EXPECT_EQ(rootProbe->target.GetInstanceID(), child->GetGameObject().GetInstanceID());
    EXPECT_EQ(childProbe->target.GetInstanceID(), rootProbe->GetInstanceID());
    // The link from a component to its owner must lead to the copied object as well, not back to
    // the original child.
    EXPECT_EQ(&copiedChildProbe->GetGameObject(), &copiedChild->GetGameObject());
}

// A cloned child loses its parent, and its local values are kept rather than its world pose. The
// parent's offset and scale are chosen so that the two would clearly differ.
TEST_F(CloneObjectTest, ClonedChildTransformIsARootWithTheChildsLocalValues)
{
    Transform* parent = Make("Parent");
    parent->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    parent->SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    Transform* child = Make("Child", parent);
    const Quaternionf rotation = AxisAngle(Vector3f(0.0f, 1.0f, 0.0f), 0.5f);
    child->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    child->SetLocalRotation(rotation);
    child->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    Object* copy = CloneObject(*child);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->Is<Transform>());
    Transform* copied = static_cast<Transform*>(copy);
    EXPECT_NE(copied, child);
    EXPECT_EQ(copied->GetParent(), nullptr);
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), copied->GetLocalPosition(), 1e-4f);
    // In the original the world position is 10 + 3 * 1 = 13, 3 * 2 = 6 and 3 * 3 = 9. The copy has
    // no parent, so its world position equals the local (1, 2, 3).
    ExpectNear(Vector3f(1.0f, 2.0f, 3.0f), copied->GetPosition(), 1e-4f);
    ExpectNear(Vector3f(2.0f, 2.0f, 2.0f), copied->GetLocalScale(), 1e-4f);
    const Quaternionf copiedRotation = copied->GetLocalRotation();
    // The rotation is about the y axis, so y and w carry all of it.
    EXPECT_NEAR(copiedRotation.y, rotation.y, 1e-5f);
    EXPECT_NEAR(copiedRotation.w, rotation.w, 1e-5f);
    EXPECT_STREQ(copied->GetGameObject().GetName(), "Child(Clone)");
}

// Activity decides whether a copied behaviour registers, but not whether it awakens: under an
// inactive root each probe still records one awakening in the cloned mode while its registration
// count stays 0.
TEST_F(CloneObjectTest, ActivityIsCopiedAndOnlyActiveBehavioursRegister)
{
    struct Case
    {
        bool active;
        int32_t added;
    };
    // Each round builds a fresh tree, so counts from the first case cannot leak into the second.
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        Transform* root = Make("Root", nullptr, c.active);
        Transform* child = Make("Child", root);
        AddProbe(root, 1);
        AddProbe(child, 2);

        Object* copy = CloneObject(root->GetGameObject());
        ASSERT_NE(copy, nullptr);
        GameObject& copied = ObjectOf(copy);
        EXPECT_EQ(copied.IsSelfActive(), c.active);
        EXPECT_EQ(copied.IsActive(), c.active);
        for (Transform* t : {copied.GetTransformPtr(), copied.GetTransformPtr()->GetChild(0)})
        {
            Probe* probe = ProbeOf(t);
            ASSERT_NE(probe, nullptr);
            EXPECT_EQ(probe->IsAddedToManager(), c.active) << c.active;
            EXPECT_EQ(probe->added, c.added) << c.active;
            EXPECT_EQ(probe->awakeModes, std::vector<int32_t>{kAwakeFromLoadCloned});
        }
        // The child keeps its own flag set even below an inactive root. Being active and being
        // self-active are copied as separate facts.
        EXPECT_TRUE(copied.GetTransformPtr()->GetChild(0)->GetGameObject().IsSelfActive());
    }
}

// The pose given to InstantiateObject must be in place before the first AwakeFromLoad, because
// that code may read it. The probes capture their position at exactly that moment.
TEST_F(CloneObjectTest, InstantiatePlacesTheRootBeforeAnyAwake)
{
    Transform* root = Make("Ship");
    root->SetPosition(Vector3f(-4.0f, 0.0f, 0.0f));
    Transform* child = Make("Gun", root);
    child->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
    AddProbe(root, 1);
    AddProbe(child, 2);

    const Quaternionf rotation = AxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 1.0f);
    Object* copy = InstantiateObject(*ProbeOf(child), Vector3f(5.0f, 6.0f, 7.0f), rotation);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetType(), &gProbeType);
    Probe* copiedProbe = static_cast<Probe*>(copy);
    EXPECT_STREQ(copiedProbe->GetName(), "Gun(Clone)");
    // The requested position replaces the old one: neither the local offset (0, 1, 0) of Gun nor
    // the -4 of its former parent is added to it.
    ExpectNear(Vector3f(5.0f, 6.0f, 7.0f), copiedProbe->awakePosition, 1e-4f);
    Transform* copiedRoot = copiedProbe->GetGameObject().GetTransformPtr();
    EXPECT_EQ(copiedRoot->GetParent(), nullptr);
    ExpectNear(Vector3f(5.0f, 6.0f, 7.0f), copiedRoot->GetPosition(), 1e-4f);
    EXPECT_NEAR(copiedRoot->GetRotation().z, rotation.z, 1e-5f);

    // Cloning the root game object: its child probe sees the posed parent.
    Object* ship = InstantiateObject(root->GetGameObject(), Vector3f(0.0f, 0.0f, 9.0f), Quaternionf::identity);
    ASSERT_NE(ship, nullptr);
    Probe* gun = ProbeOf(ObjectOf(ship).GetTransformPtr()->GetChild(0));
    // The child keeps its local offset under the moved root: (0, 0, 9) plus (0, 1, 0) gives (0, 1,
    // 9).
    ExpectNear(Vector3f(0.0f, 1.0f, 9.0f), gun->awakePosition, 1e-4f);
}

// A copy may be destroyed by its own awakening. The caller must then get null instead of a pointer
// to a dead object, both for a game object and for a component.
TEST_F(CloneObjectTest, CopyDestroyedWhileAwakeningGivesNull)
{
    Transform* root = Make("Doomed");
    AddProbe(root, 1);
    // Set after the original is complete, so it fires for the copies only. Returning false is
    // required, since the probe goes away together with its game object.
    Probe::gOnAwake = [](Probe& probe) {
        DestroyObjectUnchecked(&probe.GetGameObject(), 0);
        return false;
    };
    EXPECT_EQ(CloneObject(root->GetGameObject()), nullptr);
    EXPECT_EQ(InstantiateObject(*ProbeOf(root), Vector3f::zero, Quaternionf::identity), nullptr);
    EXPECT_TRUE(Object::IsObjectAvailable(root->GetGameObject().GetInstanceID()));
}

// The scratch array holds one pointer per transform. With 8-byte pointers, 200 transforms need
// 1600 bytes and stay on the stack, while 300 need 2400 and go to the heap.
TEST_F(CloneObjectTest, PerSlotPointerArrayIsOnTheStackBelow2000BytesElseOnTheHeap)
{
    struct Case
    {
        int32_t transforms;
        uint64_t heapUses;
    };
    for (const Case& c : {Case{200, 0}, Case{300, 1}})
    {
        // SetUp resets the statistics only once per test, so each case needs its own reset to be
        // counted from zero.
        ResetCloneStatisticsForTests();
        Transform* root = Make("Wide");
        // Starts at 1 because the root takes the first place: 200 transforms are one root and 199
        // leaves.
        for (int32_t i = 1; i < c.transforms; ++i)
            Make("Leaf", root);
        Object* copy = CloneObject(root->GetGameObject());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ObjectOf(copy).GetTransformPtr()->GetChildrenCount(), c.transforms - 1);
        EXPECT_EQ(GetCloneHeapScratchCount(), c.heapUses) << c.transforms;
    }
}

// An asset has no game object, so nothing but the asset itself may be created. The number of game
// objects before and after the clone confirms that.
TEST_F(CloneObjectTest, AssetIsCopiedAloneWithItsStateAndName)
{
    Transform* holder = Make("Holder");
    Asset* asset = NewRegisteredObject<Asset>();
    asset->SetName("Material");
    asset->value = 42;
    asset->reference = &holder->GetGameObject();
    dynamic_array<Object*> before(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetClassType(), before);

    // ProduceClones is called directly to see its table: a single pair from the asset's id to the
    // id of its copy. This copy is of no further use, so the test destroys it itself.
    TempRemapTable table;
    ProduceClones(*asset, table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].original, asset->GetInstanceID());
    DestroySingleObject(Object::IDToPointer(table[0].copy));

    Object* copy = CloneObject(*asset);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetType(), &gAssetType);
    Asset* copied = static_cast<Asset*>(copy);
    EXPECT_STREQ(copied->GetName(), "Material(Clone)");
    EXPECT_STREQ(asset->GetName(), "Material");
    EXPECT_EQ(copied->value, 42);
    // The holder was not cloned, so the reference still leads to the original object.
    EXPECT_EQ(copied->reference.GetInstanceID(), holder->GetGameObject().GetInstanceID());
    EXPECT_EQ(copied->awakeModes, std::vector<int32_t>{kAwakeFromLoadCloned});
    dynamic_array<Object*> after(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetClassType(), after);
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(CloneObjectTest, OnlyExactGameObjectsAndTransformsSkipTheRoundTrip)
{
    // A game object whose transform is a subclass of Transform.
    GameObject* special = NewRegisteredObject<GameObject>();
    // This object is put together by hand because its transform must be a ProbeTransform.
    special->SetName("Special");
    ProbeTransform* specialTransform = NewRegisteredObject<ProbeTransform>();
    special->AddComponentInternal(specialTransform);
    special->SetSelfActive(true);
    specialTransform->SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    Transform* plain = Make("Plain", specialTransform);
    Transform* leaf = Make("Leaf", plain);
    AddProbe(plain, 5);
    (void)leaf;

    Object* copy = CloneObject(*special);
    ASSERT_NE(copy, nullptr);
    // The tree holds one ProbeTransform and one Probe, and each is read exactly once. A higher
    // count would mean that a copy was read repeatedly.
    EXPECT_EQ(ProbeTransform::gBinaryReads, 1);
    EXPECT_EQ(Probe::gBinaryReads, 1);
    Transform* copiedRoot = ObjectOf(copy).GetTransformPtr();
    ASSERT_EQ(copiedRoot->GetType(), &gProbeTransformType);
    // The round trip leaves the links the hierarchy copy made.
    ASSERT_EQ(copiedRoot->GetChildrenCount(), 1);
    // Reading the transform's state must not replace the new parent and child links with those of
    // the original, or the copy would be tied to the wrong tree.
    Transform* copiedPlain = copiedRoot->GetChild(0);
    EXPECT_EQ(copiedPlain->GetParent(), copiedRoot);
    ASSERT_EQ(copiedPlain->GetChildrenCount(), 1);
    ExpectNear(Vector3f(1.0f, 0.0f, 0.0f), copiedRoot->GetLocalPosition(), 1e-4f);
    EXPECT_EQ(CheckHierarchyInvariants(*copiedRoot->GetTransformAccess().hierarchy), "");
}

// The copy goes to the scene of its original, not to the active one. Another scene is made active
// before cloning so that the two choices give different results.
TEST_F(CloneObjectTest, CopiedRootJoinsTheOriginalsScene)
{
    Transform* root = Make("Resident");
    ASSERT_EQ(root->GetScene(), m_Scene);
    RuntimeScene* other = GetSceneManager().CreateScene();
    GetSceneManager().SetActiveScene(other);

    Object* copy = CloneObject(root->GetGameObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ObjectOf(copy).GetTransformPtr()->GetScene(), m_Scene);
    // No integrating scene may be left set once the clone is done, since that would affect objects
    // created later.
    EXPECT_EQ(GetSceneManager().GetIntegratingScene(), nullptr);

    // A game object without any component has no transform to take a scene from, and cloning it
    // must still work.
    Object* fresh = CloneObject(*NewRegisteredObject<GameObject>());
    ASSERT_NE(fresh, nullptr);
}

// A failed read is reported but does not discard the copy: fields read before the overrun keep
// their values.
TEST_F(CloneObjectTest, ReadPastTheCopiedBytesIsReportedAndTheCopyStillReturned)
{
    Lopsided* original = NewRegisteredObject<Lopsided>();
    original->SetName("Odd");
    original->first = 9;
    ScopedLogCapture capture;
    Object* copy = CloneObject(*original);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<Lopsided*>(copy)->first, 9);
    EXPECT_EQ(static_cast<Lopsided*>(copy)->second, 0);
    // One message is expected, and it names the original rather than the copy.
    EXPECT_EQ(capture.CountContaining("Error while reading the serialized state cloned from 'Odd'"), 1u);
}

// The functor replaces ids found in the table and returns all others unchanged. The table is
// sorted after the last Add and before any lookup.
TEST(RemapFunctorTempRemapTable, MapsOriginalsToCopiesAndLeavesEveryOtherIdAlone)
{
    TempRemapTable table;
    table.Add(8, 80);
    table.Add(-6, -60);
    table.Add(2, 20);
    table.Sort();
    EXPECT_EQ(table[0].original, -6);
    EXPECT_EQ(table[2].original, 8);

    RemapFunctorTempRemapTable functor(table);
    struct Case
    {
        int32_t id;
        uint32_t metaFlags;
        int32_t expected;
    };
    // Covers both signs, ids below, between and above the stored ones, and 0. The strong reference
    // flag must make no difference to the result.
    const Case cases[] = {
        {8, 0, 80}, {-6, 0, -60}, {2, kStrongReferenceFlag, 20}, {5, 0, 5}, {0, 0, 0}, {-7, 0, -7}, {9, kStrongReferenceFlag, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(functor.MapInstanceID(c.id, c.metaFlags), c.expected) << c.id;

    // With nothing in the table, each id maps to itself, even without a call to Sort.
    TempRemapTable empty;
    RemapFunctorTempRemapTable none(empty);
    EXPECT_EQ(none.MapInstanceID(3, 0), 3);
}

// Ids that differ in any of their bytes, of both signs and at both ends of
// the range, added in a scrambled order: sorted ascending, each found, and
// the ids between them not.
TEST(TempRemapTable, SortsIdsDifferingInAnyByteAndFindsEachOne)
{
    std::vector<int32_t> ids = {INT32_MIN, INT32_MIN + 2, -3, 5, -(1 << 24) - 2, -65538, -258, -4, -2, 2, 4,
                                254,       256,           65536, 1 << 24, INT32_MAX - 1};
    // Adds the even ids from -1000 down to -1598, for a total of 316.
    for (int32_t i = 0; i < 300; ++i)
        ids.push_back(-1000 - 2 * i);
    TempRemapTable table;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // 37 shares no factor with 316, so stepping by it visits each index once, out of order. If
        // the list changes length, the two must stay coprime, or some ids would be added twice and
        // others not at all.
        const int32_t id = ids[(i * 37) % ids.size()];
        // The copy is computed from the id, so the check after sorting can tell whether each pair
        // stayed together.
        table.Add(id, id / 2 + 1);
    }
    table.Sort();
    std::sort(ids.begin(), ids.end());
    ASSERT_EQ(table.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(table[i].original, ids[i]) << i;
        EXPECT_EQ(table[i].copy, ids[i] / 2 + 1) << i;
        int32_t copy = 0;
        EXPECT_TRUE(table.Find(ids[i], copy)) << ids[i];
        EXPECT_EQ(copy, ids[i] / 2 + 1);
        // The next id is usually absent, but not after -4, -3 and 4, whose successors were added
        // too. The largest id is INT32_MAX - 1, so adding 1 cannot overflow.
        const bool nextIsAdded = std::binary_search(ids.begin(), ids.end(), ids[i] + 1);
        EXPECT_EQ(table.Find(ids[i] + 1, copy), nextIsAdded) << ids[i] + 1;
    }
}
} // namespace

// A RectTransform keeps its placement as an anchored position, so a world pose given to
// InstantiateObject must show up there too. Without a parent, world x and y become the anchored 5
// and 6; the 7 has no place in the two-component value.
TEST_F(CloneObjectTest, InstantiatedRectTransformFoldsTheWorldPoseIntoItsAnchoredPosition)
{
    GameObject* panel = NewRegisteredObject<GameObject>();
    panel->SetName("Panel");
    RectTransform* rect = NewRegisteredObject<RectTransform>();
    panel->AddComponentInternal(rect);
    panel->SetSelfActive(true);
    rect->SetAnchoredPosition(Vector2f(1.0f, 2.0f));

    Object* copy = InstantiateObject(*panel, Vector3f(5.0f, 6.0f, 7.0f), Quaternionf::identity);
    ASSERT_NE(copy, nullptr);
    Transform* copiedTransform = ObjectOf(copy).GetTransformPtr();
    ASSERT_EQ(copiedTransform->GetType(), RectTransform::GetClassType());
    RectTransform* copiedRect = static_cast<RectTransform*>(copiedTransform);
    ExpectNear(Vector3f(5.0f, 6.0f, 7.0f), copiedRect->GetPosition(), 1e-4f);
    EXPECT_FLOAT_EQ(copiedRect->GetAnchoredPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(copiedRect->GetAnchoredPosition().y, 6.0f);
    // The original keeps its own anchored position.
    EXPECT_FLOAT_EQ(rect->GetAnchoredPosition().x, 1.0f);
}
} // namespace CloneObjectTests
