/*
 * Exercises transforms through their setters, parenting, sibling order, path lookup, consistency
 * repair, serialisation and scene loading. A probe component writes the messages it receives into
 * a shared list, which tests compare with the expected order, and a log capture does the same for
 * errors. Change tracking is tested by registering systems, declaring their interest per
 * transform, and reading the marked bits and the queue after a write. Many tests end with the
 * block check of the shared fixture, which ties the component tree to the slots behind it. The
 * last suite writes a small scene to a temporary file and loads it in two orders, for both
 * transform types.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/TransformMath.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredScene.h"

namespace
{
// Identity of the probe class: its type getters, its registration and its message callbacks all
// use the address of this object.
Type gProbeType;
// Entries such as "OnTransformParentChanged:moved", in order of arrival. The list outlives a test,
// so set-up empties it, and tests clear it again once their tree is built.
std::vector<std::string> gMessages;

// Records the transform messages its game object receives, and can act from
// inside a deactivation.
class TransformProbe : public Component
{
public:
    TransformProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gProbeType; }
    const Type* GetType() const override { return &gProbeType; }
    void Deactivate(int32_t) override
    {
        // Calling an empty std::function throws, and probes without an action are deactivated too.
        if (onDeactivate)
            onDeactivate();
    }
    std::function<void()> onDeactivate;
};

// One callback serves three messages, so it gets the name back by searching the identifier list
// for the number. The cast to Component holds because the callback is registered for the probe
// type alone.
void Record(Object* receiver, int32_t messageID, MessageData&)
{
    const char* name = static_cast<Component*>(receiver)->GetName();
    for (const MessageIdentifier* message : GetMessageIdentifierList())
    {
        if (message->GetMessageID() == messageID)
            gMessages.push_back(std::string(message->GetName()) + ":" + name);
    }
}

void RegisterProbeHandlers()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gProbeType, kOnBeforeTransformParentChanged, &Record, nullptr);
    handler.RegisterMessageCallback(&gProbeType, kOnTransformParentChanged, &Record, nullptr);
    handler.RegisterMessageCallback(&gProbeType, kOnTransformChildrenChanged, &Record, nullptr);
}

class TransformComponentTest : public TransformTest
{
protected:
    void RegisterTestClasses() override
    {
        // The factory and the handler hook have to be in the description before it is passed to
        // RegisterRuntimeType.
        TypeRegistrationDesc desc = MakeTypeRegistration(&gProbeType, Component::GetClassType(), "TransformProbe", "", 5400,
                                                         sizeof(TransformProbe), false);
        desc.init.factory = &ProduceObjectOfClass<TransformProbe>;
        desc.initializeClass = &RegisterProbeHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        TransformTest::SetUp();
        gMessages.clear();
    }

    // The probe is added after Make has set the parent, so it misses the first parent change of
    // its own object. A probe on the parent is already there by then, which is why tests clear the
    // messages before the step they examine.
    Transform* MakeProbed(const char* name, Transform* parent = nullptr, TransformProbe** probe = nullptr)
    {
        Transform* t = Make(name, parent);
        TransformProbe* p = NewRegisteredObject<TransformProbe>();
        t->GetGameObjectPtr()->AddComponentInternal(p);
        if (probe)
            *probe = p;
        return t;
    }

    // Changes are kept in three places: the mask of each slot, the combined mask of the block, and
    // the queue of the dispatch. All three are emptied, or a later count would include old writes.
    // Passing the parent clears the child as well, since both live in one block.
    static void ClearChanges(Transform* t)
    {
        TransformHierarchy& block = *t->GetTransformAccess().hierarchy;
        for (uint32_t i = 0; i < block.capacity; ++i)
            block.systemChanged[i] = 0;
        block.combinedSystemChanged = 0;
        GetTransformChangeDispatch().RemoveHierarchy(block);
    }

    // The slot is asked for on each call instead of being kept, so the mask read belongs to where
    // the transform is now.
    static uint64_t Changed(Transform* t)
    {
        const TransformAccess access = t->GetTransformAccess();
        return access.hierarchy->systemChanged[access.index];
    }
};

TEST_F(TransformComponentTest, SettersMarkTheirKinds)
{
    // Each system listens to a single kind, so the bit that appears on a transform tells which
    // kind was marked. RegisterSystem returns a bit position, which the shift turns into a mask:
    // position 2 becomes 100 in binary.
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const uint64_t t = 1ull << dispatch.RegisterSystem("T", 1u << kTransformChangeTranslation);
    const uint64_t r = 1ull << dispatch.RegisterSystem("R", 1u << kTransformChangeRotation);
    const uint64_t s = 1ull << dispatch.RegisterSystem("S", 1u << kTransformChangeScale);
    const uint64_t self = 1ull << dispatch.RegisterSystem("Self", 1u << kTransformChangeSelf);
    const uint64_t all = t | r | s | self;
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    for (Transform* x : {parent, child})
    {
        const TransformAccess access = x->GetTransformAccess();
        // Counting the trailing zeros turns a mask back into the position that SetSystemInterested
        // takes: 100 in binary gives 2 again.
        for (uint64_t bit : {t, r, s, self})
            dispatch.SetSystemInterested(*access.hierarchy, access.index, __builtin_ctzll(bit), true);
    }
    // Both masks are read after the write: onSelf from the parent and onChild from the child, also
    // in the case that writes to the child.
    struct Case
    {
        const char* name;
        std::function<void()> write;
        uint64_t onSelf;
        uint64_t onChild;
    };
    // Both non-zero components become about 0.7071, the sine and cosine of 45 degrees, so this is
    // a quarter turn about y.
    const Quaternionf turn = Normalize(Quaternionf(0, 1, 0, 1));
    // The cases share two objects and run in this order. Writing a stored value marks nothing, so
    // each case must differ from what the earlier ones left: the identity as world rotation counts
    // as a change because "local rotation" stored the turn. A parent's write reaches the child as
    // what it does to the child's world values: a rotation also moves it, a scale marks all three
    // kinds, and the self kind stays with the transform written.
    const std::vector<Case> cases = {
        {"local position", [&] { parent->SetLocalPosition(Vector3f(1, 2, 3)); }, self | t, t},
        {"local rotation", [&] { parent->SetLocalRotation(turn); }, self | r, t | r},
        {"local scale", [&] { parent->SetLocalScale(Vector3f(2, 2, 2)); }, self | s, t | r | s},
        {"world position", [&] { parent->SetPosition(Vector3f(4, 5, 6)); }, self | t, t},
        {"world rotation", [&] { parent->SetRotation(Quaternionf::identity); }, self | r, t | r},
        {"position and rotation", [&] { parent->SetPositionAndRotation(Vector3f(0, 0, 0), turn); }, self | t | r, t | r},
        {"child position", [&] { child->SetLocalPosition(Vector3f(0, 1, 0)); }, 0, self | t},
    };
    for (const Case& c : cases)
    {
        ClearChanges(parent);
        c.write();
        EXPECT_EQ(Changed(parent) & all, c.onSelf) << c.name;
        EXPECT_EQ(Changed(child) & all, c.onChild) << c.name;
        EXPECT_EQ(dispatch.GetQueuedHierarchyCount(), 1u) << c.name;
    }
    // Writing the stored value again marks and queues nothing.
    ClearChanges(parent);
    // These are the values the cases above left behind: pose from "position and rotation", scale
    // from "local scale", child position from the last case. Reordering the cases means changing
    // them here.
    parent->SetPositionAndRotation(Vector3f(0, 0, 0), turn);
    parent->SetLocalScale(Vector3f(2, 2, 2));
    child->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(Changed(parent), 0u);
    EXPECT_EQ(Changed(child), 0u);
    EXPECT_EQ(dispatch.GetQueuedHierarchyCount(), 0u);
}

TEST_F(TransformComponentTest, VariantsMarkButLeaveQueueingToTheCaller)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    const int32_t translation = dispatch.RegisterSystem("T", 1u << kTransformChangeTranslation);
    const int32_t animation = dispatch.RegisterSystem("Anim", 1u << kTransformChangeAnimation);
    Transform* parent = Make("parent");
    Transform* child = Make("child", parent);
    for (Transform* x : {parent, child})
    {
        const TransformAccess access = x->GetTransformAccess();
        dispatch.SetSystemInterested(*access.hierarchy, access.index, translation, true);
        dispatch.SetSystemInterested(*access.hierarchy, access.index, animation, true);
    }
    ClearChanges(parent);
    // The mask names systems to leave out, so the translation system is marked on neither
    // transform, although the position changes.
    parent->SetLocalPositionExcluding(Vector3f(1, 0, 0), 1ull << translation);
    EXPECT_EQ(Changed(parent) & (1ull << translation), 0u);
    EXPECT_EQ(Changed(child) & (1ull << translation), 0u);
    // Here the mask adds a system instead: the animation bit appears on the child even though its
    // kind was not what changed. The translation bit comes from the scale itself, because scaling
    // the parent moves what is below it.
    parent->SetLocalScaleWithSystems(Vector3f(2, 2, 2), 1ull << animation);
    EXPECT_NE(Changed(child) & (1ull << animation), 0u);
    EXPECT_NE(Changed(child) & (1ull << translation), 0u);
    EXPECT_EQ(dispatch.GetQueuedHierarchyCount(), 0u);
    // Both writes above marked slots but left the queue at zero; the block enters it through this
    // call by the caller.
    dispatch.QueueHierarchy(*parent->GetHierarchyUnchecked());
    EXPECT_EQ(dispatch.GetQueuedHierarchyCount(), 1u);
}

TEST_F(TransformComponentTest, DegenerateRotationStoresIdentity)
{
    Transform* t = Make("t");
    // A half turn is stored first, so the identity read afterwards must come from the tiny
    // quaternion and not from the initial value.
    t->SetLocalRotation(Quaternionf(0, 1, 0, 0));
    t->SetLocalRotation(Quaternionf(1e-16f, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    // A length of 2 is usable, unlike 1e-16: dividing by it gives (0, 0, 0, 1).
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
}

TEST_F(TransformComponentTest, SetParentToCurrentParentSendsNothing)
{
    Transform* parent = MakeProbed("parent");
    Transform* child = MakeProbed("child", parent);
    // Building the pair may have recorded messages already; from here on the list covers the
    // repeated call alone.
    gMessages.clear();
    EXPECT_TRUE(child->SetParent(parent));
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(TransformComponentTest, SetParentUnderOwnDescendantIsRefusedSilently)
{
    ScopedLogCapture capture;
    Transform* a = MakeProbed("a");
    Transform* b = MakeProbed("b", a);
    Transform* c = MakeProbed("c", b);
    gMessages.clear();
    // Accepting a under c would close the loop a, b, c, a. The call returns false without a log
    // entry or message, and the same goes for a transform given as its own parent.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(CheckTree(a), "");
}

TEST_F(TransformComponentTest, SetParentRefusals)
{
    Transform* a = Make("a");
    Transform* b = Make("b");
    {
        ScopedLogCapture capture;
        // The mark stays on 'a', so the next block can use the same object as a new parent that is
        // being destroyed.
        a->GetGameObjectPtr()->WillDestroyGameObject();
        EXPECT_FALSE(a->SetParent(b));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Cannot set the parent of the GameObject 'a' while it is being destroyed.");
        EXPECT_EQ(capture.Entry(0).file, "Runtime/Transform/Transform");
    }
    Transform* c = Make("c");
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(c->SetParent(a));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Cannot set the parent of the GameObject 'c' while its new parent 'a' is being destroyed");
    }
    // A component's deactivation runs while its object's walk is in progress.
    TransformProbe* probe = nullptr;
    Transform* d = MakeProbed("d", nullptr, &probe);
    Transform* e = Make("e");
    // Starts as true, so the false expected below also proves that the callback ran.
    bool result = true;
    probe->onDeactivate = [&] { result = e->SetParent(d); };
    {
        ScopedLogCapture capture;
        // Deactivating d calls the probe in the middle of the walk, and the probe then tries to
        // put e under d. The refusal is reported once and e keeps having no parent.
        d->GetGameObjectPtr()->SetSelfActive(false);
        EXPECT_FALSE(result);
        EXPECT_EQ(capture.CountContaining("Cannot set the parent of the GameObject 'e' while activating or deactivating the parent GameObject 'd'."), 1u);
    }
    EXPECT_EQ(e->GetParent(), nullptr);
}

TEST_F(TransformComponentTest, KeepingWorldValuesUnderAScaledParent)
{
    Transform* parent = Make("parent");
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* kept = Make("kept");
    kept->SetLocalPosition(Vector3f(4, 6, 8));
    kept->SetLocalScale(Vector3f(1, 1, 1));
    // With a parent scale of 2, keeping the world values halves the local ones: position (4, 6, 8)
    // becomes (2, 3, 4) and scale 1 becomes 0.5.
    ASSERT_TRUE(kept->SetParent(parent, Transform::kWorldPositionStays));
    ExpectNear(kept->GetLocalPosition(), Vector3f(2, 3, 4));
    ExpectNear(kept->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));
    ExpectNear(kept->GetPosition(), Vector3f(4, 6, 8));
    ExpectNear(kept->GetWorldScaleLossy(), Vector3f(1, 1, 1));

    Transform* local = Make("local");
    local->SetLocalPosition(Vector3f(4, 6, 8));
    // The other mode leaves the local numbers alone, so the world position doubles from (4, 6, 8)
    // to (8, 12, 16).
    ASSERT_TRUE(local->SetParent(parent, Transform::kLocalPositionStays));
    ExpectNear(local->GetLocalPosition(), Vector3f(4, 6, 8));
    ExpectNear(local->GetPosition(), Vector3f(8, 12, 16));
}

TEST_F(TransformComponentTest, ReparentingMessagesAndSceneRootsInOrder)
{
    Transform* oldParent = MakeProbed("old");
    Transform* newParent = MakeProbed("new");
    Transform* moved = MakeProbed("moved", oldParent);
    MakeProbed("under", moved);
    gMessages.clear();
    ASSERT_TRUE(moved->SetParent(newParent));
    // The whole moved subtree hears the "before" message first, parent ahead of child. The "after"
    // messages follow in the same order, and the old and then the new parent learn of their
    // changed children last.
    const std::vector<std::string> expected = {
        "OnBeforeTransformParentChanged:moved", "OnBeforeTransformParentChanged:under", "OnTransformParentChanged:moved",
        "OnTransformParentChanged:under",       "OnTransformChildrenChanged:old",       "OnTransformChildrenChanged:new",
    };
    EXPECT_EQ(gMessages, expected);
    EXPECT_EQ(m_Scene->GetRootCount(), 2u);
    ASSERT_TRUE(moved->SetParent(nullptr));
    EXPECT_TRUE(moved->IsSceneRoot());
    // Roots 0 and 1 are "old" and "new"; a transform that loses its parent is appended after them
    // and stays in the same scene.
    EXPECT_EQ(m_Scene->GetRootAt(2), moved);
    EXPECT_EQ(moved->GetScene(), m_Scene);
    ASSERT_TRUE(moved->SetParent(oldParent));
    EXPECT_FALSE(moved->IsSceneRoot());
    EXPECT_EQ(m_Scene->GetRootCount(), 2u);
    EXPECT_EQ(moved->GetScene(), m_Scene);
}

TEST_F(TransformComponentTest, SiblingIndex)
{
    Transform* parent = MakeProbed("parent");
    Transform* a = Make("a", parent);
    Transform* b = Make("b", parent);
    Transform* c = Make("c", parent);
    gMessages.clear();
    // An index past the end means the last place: with three children, 10 becomes 2 and the order
    // turns into a, c, b.
    b->SetSiblingIndex(10);
    EXPECT_EQ(parent->GetChild(2), b);
    EXPECT_EQ(gMessages, std::vector<std::string>{"OnTransformChildrenChanged:parent"});
    gMessages.clear();
    // 7 is limited to 2, where b already is, and -3 to 0, where a already is. Neither call moves
    // anything, so no message is sent.
    b->SetSiblingIndex(7);
    a->SetSiblingIndex(-3);
    EXPECT_TRUE(gMessages.empty());
    // The order goes from a, c, b to c, a, b.
    c->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0), c);
    EXPECT_EQ(parent->GetChild(1), a);
    EXPECT_EQ(CheckTree(parent), "");
}

TEST_F(TransformComponentTest, CheckConsistencyRepairsValues)
{
    struct Case
    {
        Quaternionf rotation;
        Quaternionf expected;
    };
    // Rotations close to unit length are expected back unchanged, as with 1.000001. A length of 2
    // is normalised, while a zero or NaN quaternion has no direction to keep and becomes the
    // identity.
    const Case cases[] = {
        {Quaternionf(0, 0, 0, 0), Quaternionf::identity},
        {Quaternionf(0, 0, 0, 1.000001f), Quaternionf(0, 0, 0, 1.000001f)},
        {Quaternionf(0, 0, 0, 2), Quaternionf::identity},
        {Quaternionf(NAN, 0, 0, 1), Quaternionf::identity},
    };
    for (const Case& c : cases)
    {
        Transform* t = NewRegisteredObject<Transform>();
        // Non-finite components are replaced by 0 one at a time, so the finite 1 beside them
        // survives in both position and scale.
        t->SetSerializedValues(Vector3f(INFINITY, 1, NAN), c.rotation, Vector3f(1, -INFINITY, 1));
        t->CheckConsistency();
        EXPECT_TRUE(CompareApproximately(t->GetSerializedRotation(), c.expected, 1e-7f));
        EXPECT_EQ(t->GetSerializedPosition(), Vector3f(0, 1, 0));
        EXPECT_EQ(t->GetSerializedScale(), Vector3f(1, 0, 1));
        DestroySingleObject(t);
    }
}

TEST_F(TransformComponentTest, CheckConsistencyRepairsChildLists)
{
    Transform* parent = NewRegisteredObject<Transform>();
    Transform* other = NewRegisteredObject<Transform>();
    Transform* own = NewRegisteredObject<Transform>();
    Transform* foreign = NewRegisteredObject<Transform>();
    Transform* missing = NewRegisteredObject<Transform>();
    // These calls set the child's side of the link only, which is how the two sides are made to
    // disagree. The parent's list ends up as null, own, foreign, own, while "missing" names the
    // parent without being listed.
    own->SetParentLinkUnchecked(parent);
    foreign->SetParentLinkUnchecked(other);
    missing->SetParentLinkUnchecked(parent);
    parent->GetChildrenInternal().push_back(nullptr);
    parent->GetChildrenInternal().push_back(own);
    parent->GetChildrenInternal().push_back(foreign);
    parent->GetChildrenInternal().push_back(own);
    ScopedLogCapture capture;
    // The check of a child adds it to the list of the parent it names, at the end and without a
    // log entry. The parent's own check then reduces the list to own and missing.
    missing->CheckConsistency();
    parent->CheckConsistency();
    ASSERT_EQ(parent->GetChildrenCount(), 2);
    EXPECT_EQ(parent->GetChild(0), own);
    EXPECT_EQ(parent->GetChild(1), missing);
    ASSERT_EQ(capture.Count(), 3u);
    EXPECT_EQ(capture.Entry(0).message, "CheckConsistency: Transform child can't be loaded");
    // A null entry has no object of its own to report, so the parent's id is given; the other two
    // errors carry the id of the child concerned.
    EXPECT_EQ(capture.Entry(0).instanceID, parent->GetInstanceID());
    // Entries are visited in order: the duplicates of the first one go before the foreign child.
    EXPECT_EQ(capture.Entry(1).message,
              "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent");
    EXPECT_EQ(capture.Entry(1).instanceID, own->GetInstanceID());
    EXPECT_EQ(capture.Entry(2).message, "CheckConsistency: Transform child has another parent");
    EXPECT_EQ(capture.Entry(2).instanceID, foreign->GetInstanceID());
}

TEST_F(TransformComponentTest, ParentCycleIsCutAndWalksEnd)
{
    Transform* a = NewRegisteredObject<Transform>();
    Transform* b = NewRegisteredObject<Transform>();
    a->SetParentLinkUnchecked(b);
    b->SetParentLinkUnchecked(a);
    a->GetChildrenInternal().push_back(b);
    b->GetChildrenInternal().push_back(a);
    // Both walks climb the parent links, which form a loop here, so the point is that they return
    // at all; the exact depth is left open.
    EXPECT_GT(a->GetDepth(), 0);
    EXPECT_NE(a->GetRoot(), nullptr);
    ScopedLogCapture capture;
    // The first transform checked loses its parent link. That leaves a as the root with b below
    // it, the two transforms counted after awakening.
    a->CheckConsistency();
    EXPECT_EQ(capture.CountContaining("is its own ancestor"), 1u);
    EXPECT_EQ(a->GetParent(), nullptr);
    b->CheckConsistency();
    a->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(CheckTree(a), "");
    EXPECT_EQ(a->GetHierarchyTransformCount(), 2u);
}

TEST_F(TransformComponentTest, CircularChildListsBuildAConsistentBlock)
{
    Transform* a = NewRegisteredObject<Transform>();
    Transform* b = NewRegisteredObject<Transform>();
    b->SetParentLinkUnchecked(a);
    a->GetChildrenInternal().push_back(b);
    // Only the child lists are circular here: b lists its own parent and itself, while the parent
    // links are right. Building the block has to take each transform once, which gives 2.
    b->GetChildrenInternal().push_back(a);
    b->GetChildrenInternal().push_back(b);
    a->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(a->GetHierarchyTransformCount(), 2u);
    EXPECT_EQ(a->CountTransformsInSubtree(), 2u);
    // The links are undone by hand, so that no circular list is left when the fixture destroys the
    // objects.
    a->GetChildrenInternal().clear();
    b->GetChildrenInternal().clear();
    b->SetParentLinkUnchecked(nullptr);
}

TEST_F(TransformComponentTest, RelativePaths)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", a);
    Transform* c = Make("c", root);
    Transform* inactive = Make("x", root);
    Transform* deep = Make("y", inactive);
    inactive->GetGameObjectPtr()->SetSelfActive(false);
    EXPECT_EQ(root->FindRelativeTransformWithPath("a/b", true), b);
    EXPECT_EQ(root->FindRelativeTransformWithPath("", true), root);
    EXPECT_EQ(a->FindRelativeTransformWithPath("../c", false), c);
    EXPECT_EQ(a->FindRelativeTransformWithPath("..", false), root);
    // The second argument limits the search to active objects: the same path gives null with true
    // and the transform with false.
    EXPECT_EQ(root->FindRelativeTransformWithPath("x", true), nullptr);
    EXPECT_EQ(root->FindRelativeTransformWithPath("x", false), inactive);
    EXPECT_EQ(root->FindRelativeTransformWithPath("a/nothing", true), nullptr);
    deep->GetGameObjectPtr()->SetSelfActive(true);
    EXPECT_EQ(a->FindRelativeTransformWithPath("../x/y", false), deep);
    // The path leaves out the transform it is relative to. Without one it starts at the topmost
    // name, giving "root/a/b".
    EXPECT_EQ(Transform::GetTransformPath(b, root), "a/b");
    EXPECT_EQ(Transform::GetTransformPath(b, nullptr), "root/a/b");
    EXPECT_EQ(Transform::GetTransformPath(root, root), "");
    EXPECT_EQ(root->FindDescendant("b"), b);
    core::string path;
    // The first component goes in without a slash, the later one with a slash in front.
    AppendPathComponent(path, "p");
    AppendPathComponent(path, "q");
    EXPECT_EQ(path, "p/q");
}

TEST_F(TransformComponentTest, DeepNestingGivesNull)
{
    Transform* root = Make("n");
    Transform* parent = root;
    std::string path;
    // All objects share one name, so any leading part of the path that ends on a whole name leads
    // to an existing transform. A null result therefore comes from the depth and not from a
    // missing child.
    for (int i = 0; i < 2001; ++i)
    {
        parent = Make("n", parent);
        path += i == 0 ? "n" : "/n";
    }
    EXPECT_EQ(root->FindRelativeTransformWithPath(path.c_str(), false), nullptr);
    // The first name takes one character and each later one two, so 100 names take 2 * 100 - 1 =
    // 199 characters.
    const std::string shorter = path.substr(0, 2 * 100 - 1);
    EXPECT_NE(root->FindRelativeTransformWithPath(shorter.c_str(), false), nullptr);
}

TEST_F(TransformComponentTest, ActiveObjectLookupRequiresTheWholeName)
{
    Transform* cub = Make("Cub");
    Transform* cube = Make("Cube");
    Transform* inner = Make("Inner", cube);
    // "Cub" is the beginning of "Cube" and was created first, so a comparison that stopped at the
    // shorter name would find the wrong object.
    EXPECT_EQ(FindActiveGameObject("Cube"), cube);
    EXPECT_EQ(FindActiveGameObject("/Cube/Inner"), inner);
    EXPECT_EQ(FindActiveGameObject("Cub"), cub);
    // A leading slash starts at the scene roots, and Inner is not one of them; without the slash
    // it is found below Cube.
    EXPECT_EQ(FindActiveGameObject("/Inner"), nullptr);
    EXPECT_EQ(FindActiveGameObject("Inner"), inner);
    EXPECT_EQ(FindActiveGameObject("/"), nullptr);
    // The leading slash applies to a relative lookup as well: the search leaves cub and starts at
    // the roots.
    EXPECT_EQ(cub->FindRelativeTransformWithPath("/Cube/Inner", true), inner);
}

TEST_F(TransformComponentTest, BinaryForm)
{
    Transform* parent = Make("parent");
    Transform* t = Make("t", parent);
    Transform* child = Make("child", t);
    t->SetLocalRotation(Quaternionf(0, 0, 0, 1));
    t->SetLocalPosition(Vector3f(1, 2, 3));
    t->SetLocalScale(Vector3f(4, 5, 6));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    t->VirtualTransfer(writer);
    writer.CompleteWriting();
    // From the end: father {i32, i64}, one child {i32, i64}, the count, ten floats.
    ASSERT_GE(bytes.size(), 40u + 4u + 12u + 12u);
    const uint8_t* end = bytes.data() + bytes.size();
    int32_t fatherID = 0, childID = 0, count = 0;
    memcpy(&fatherID, end - 12, 4);
    memcpy(&childID, end - 24, 4);
    memcpy(&count, end - 28, 4);
    float floats[10];
    memcpy(floats, end - 68, 40);
    EXPECT_EQ(fatherID, parent->GetInstanceID());
    EXPECT_EQ(childID, child->GetInstanceID());
    EXPECT_EQ(count, 1);
    // Four numbers of rotation, three of position and three of scale. Position and scale have
    // distinct values, so a swap of the two would show.
    const float expected[10] = {0, 0, 0, 1, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(floats[i], expected[i]) << i;

    Transform* copy = NewRegisteredObject<Transform>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    copy->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(copy->GetParent(), parent);
    ASSERT_EQ(copy->GetChildrenCount(), 1);
    EXPECT_EQ(copy->GetChild(0), child);
    EXPECT_EQ(copy->GetSerializedScale(), Vector3f(4, 5, 6));

    // A reference to something that is not a transform reads as null.
    const int32_t notATransform = parent->GetGameObjectPtr()->GetInstanceID();
    // Overwrites the id in the father's reference, the first 4 of the last 12 bytes, with that of
    // an existing game object. The object can be found but has the wrong type.
    memcpy(bytes.data() + bytes.size() - 12, &notATransform, 4);
    Transform* broken = NewRegisteredObject<Transform>();
    BinaryReadTransfer brokenReader(0, bytes.data(), bytes.size());
    broken->VirtualTransfer(brokenReader);
    EXPECT_EQ(broken->GetParent(), nullptr);

    // The cloning option leaves the links out.
    dynamic_array<uint8_t> unlinked(kMemTempAlloc);
    BinaryWriteTransfer unlinkedWriter(kDuplicatingObject, unlinked);
    t->VirtualTransfer(unlinkedWriter);
    unlinkedWriter.CompleteWriting();
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    BinaryWriteTransfer plainWriter(kDuplicatingObject, plain);
    // This transform has neither parent nor children. If links were written under the cloning
    // option, the one child of t would make its form 12 bytes longer.
    Transform* lonely = NewRegisteredObject<Transform>();
    lonely->VirtualTransfer(plainWriter);
    plainWriter.CompleteWriting();
    EXPECT_EQ(unlinked.size(), plain.size());
    DestroySingleObject(lonely);
}

// Readers that go by name (the tolerant reader, the content builder) find the
// pose fields only when the type tree names them.
TEST_F(TransformComponentTest, TypeTreeNamesThePoseFields)
{
    Transform* t = Make("t");
    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(t, 0, tree));
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back(std::string(it.Name()) + ":" + it.Type());
    const std::vector<std::string> pose = {"m_LocalRotation:Quaternionf", "m_LocalPosition:Vector3f",
        "m_LocalScale:Vector3f", "m_Children:vector", "m_Father:PPtr<Transform>"};
    // Asserted and not just expected, because the subtraction below would otherwise step before
    // the start of the list. Only the last five fields are compared; those of the base classes
    // come before them.
    ASSERT_GE(fields.size(), pose.size());
    EXPECT_EQ(std::vector<std::string>(fields.end() - pose.size(), fields.end()), pose);
}

TEST_F(TransformComponentTest, TruncatedDataFailsCleanly)
{
    Transform* parent = Make("parent");
    Transform* t = Make("t", parent);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    BinaryWriteTransfer writer(0, bytes);
    t->VirtualTransfer(writer);
    writer.CompleteWriting();
    ScopedLogCapture capture;
    // Steps of 3 also cut in the middle of 4-byte values. The father is the last field, so each
    // shortened buffer lacks at least part of it and the parent must stay null.
    for (uint64_t size = 0; size < bytes.size(); size += 3)
    {
        Transform* copy = NewRegisteredObject<Transform>();
        BinaryReadTransfer reader(0, bytes.data(), size);
        copy->VirtualTransfer(reader);
        EXPECT_TRUE(reader.HasFailed()) << size;
        EXPECT_EQ(copy->GetParent(), nullptr);
        DestroySingleObject(copy);
    }
}
}

namespace
{
// A stored scene of three game objects: "Root", "Stray", whose transform
// names Root's as its parent though Root does not list it, and "Leaf" below
// Stray (listed). Loaded and awoken as a scene's objects are.
template <class T>
class StrayChildLoadTest : public TransformTest
{
protected:
    // Path ids of the game objects. Each transform takes the id after its object, so Root, Stray
    // and Leaf have theirs at 2, 4 and 6.
    enum : int64_t
    {
        kRoot = 1,
        kStray = 3,
        kLeaf = 5,
    };
    void SetUp() override
    {
        TransformTest::SetUp();
        // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
        char pattern[] = "/tmp/stray-child-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        SetPersistentManager(m_Manager.get());
    }
    void TearDown() override
    {
        // The base tears down while the manager is still set. The global pointer is then cleared
        // before the manager it refers to is deleted, and the folder goes last.
        TransformTest::TearDown();
        SetPersistentManager(nullptr);
        m_Manager.reset();
        std::filesystem::remove_all(m_Folder);
    }

    void WriteScene()
    {
        std::vector<uint8_t> bytes;
        {
            StoredScene scene;
            T* transforms[3];
            const char* names[] = {"Root", "Stray", "Leaf"};
            for (int i = 0; i < 3; ++i)
            {
                GameObject* gameObject = scene.Add<GameObject>(kRoot + 2 * i);
                gameObject->SetName(names[i]);
                transforms[i] = scene.Add<T>(kRoot + 2 * i + 1);
                gameObject->AddComponentInternal(transforms[i]);
                gameObject->SetSelfActiveFlagForLoading(true);
            }
            // Sets the child's side only, and Root's list stays empty: this is the mismatch the
            // test is about. The link from Stray to Leaf is made on both sides.
            transforms[1]->SetParentLinkUnchecked(transforms[0]);
            transforms[2]->SetParentLinkUnchecked(transforms[1]);
            transforms[1]->GetChildrenInternal().push_back(transforms[2]);
            bytes = scene.Write();
            // The bytes are written by now, so the links are taken apart again before the stored
            // scene goes out of scope with its objects.
            transforms[1]->SetParentLinkUnchecked(nullptr);
            transforms[2]->SetParentLinkUnchecked(nullptr);
            transforms[1]->GetChildrenInternal().clear();
        }
        const std::string path = m_Folder + "/level0";
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is registered.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        m_Manager->SetPathRemap("level0", path.c_str());
    }
    // Every object read, then awoken in the order the path ids are given;
    // the loaded transforms by path id.
    std::map<int64_t, T*> Load(const std::vector<int64_t>& pathIDs)
    {
        // Parallel to pathIDs: the loader fills in the instance id of each object at the same
        // position.
        std::vector<int32_t> ids(pathIDs.size(), 0);
        LoadProgress progress;
        m_Manager->LoadFileCompletelyThreaded("level0", pathIDs.data(), ids.data(), static_cast<int64_t>(pathIDs.size()), kLoadWithIDBlock,
                                              &progress);
        m_Manager->IntegrateAllObjects();
        m_Loaded = ids;
        std::map<int64_t, T*> transforms;
        // Path ids of game objects fail the cast and map to null, so callers should look up the
        // even ids alone.
        for (size_t i = 0; i < pathIDs.size(); ++i)
            transforms[pathIDs[i]] = dynamic_cast<T*>(Object::IDToPointer(ids[i]));
        return transforms;
    }
    void DestroyLoaded()
    {
        // Looks each object up by id when its turn comes, so no pointer is held while other
        // objects are destroyed.
        for (int32_t id : m_Loaded)
            DestroySingleObject(Object::IDToPointer(id));
        m_Loaded.clear();
    }

    std::string m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::vector<int32_t> m_Loaded;
};
using StoredTransformKinds = ::testing::Types<Transform, RectTransform>;
// Runs the suite once for each transform type. The base depends on the type parameter, hence the
// "this->" in front of fixture members in the test.
TYPED_TEST_SUITE(StrayChildLoadTest, StoredTransformKinds);

TYPED_TEST(StrayChildLoadTest, AChildItsParentDoesNotListIsRefusedAsItsChildWithAnErrorNamingIt)
{
    this->WriteScene();
    // The leaf first: it asks for the stray's block before the stray itself wakes.
    for (const std::vector<int64_t>& order : {std::vector<int64_t>{6, 5, 4, 3, 2, 1}, std::vector<int64_t>{1, 2, 3, 4, 5, 6}})
    {
        // The ids run backwards in the first order, so 6, the transform of Leaf, at the front
        // identifies it.
        SCOPED_TRACE(order.front() == 6 ? "leaf first" : "root first");
        ScopedLogCapture log;
        std::map<int64_t, TypeParam*> loaded = this->Load(order);
        TypeParam* root = loaded[2];
        TypeParam* stray = loaded[4];
        TypeParam* leaf = loaded[6];
        ASSERT_TRUE(root && stray && leaf);
        // One error in either order: the leaf asking for the block early must not make the stray
        // report its parent a second time when it wakes.
        ASSERT_EQ(log.Count(), 1u);
        // The message begins with the name of the actual type, so the expected text differs
        // between the two runs of the suite.
        EXPECT_EQ(log.Entry(0).message, std::string(stray->GetType()->GetName()) +
                                            " of 'Stray' names 'Root' as its parent, which does not list it among its children: it is "
                                            "loaded without that parent");
        EXPECT_EQ(log.Entry(0).instanceID, stray->GetInstanceID());
        EXPECT_EQ(stray->GetParent(), nullptr);
        EXPECT_TRUE(stray->IsSceneRoot());
        EXPECT_EQ(root->GetChildrenCount(), 0);
        // Only the unlisted link is dropped. Leaf is listed by Stray and stays below it, which
        // makes the 2 transforms of Stray's own block.
        EXPECT_EQ(leaf->GetParent(), stray);
        EXPECT_EQ(stray->GetHierarchyTransformCount(), 2u);
        EXPECT_EQ(CheckTree(stray), "");
        // The second order loads the same file again, so the objects of the first must be gone by
        // then.
        this->DestroyLoaded();
    }
}
} // namespace
