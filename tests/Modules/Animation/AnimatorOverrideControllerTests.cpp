// The override controller: its registration, the effective and collected
// clip lists, the binding of the effective clips, forwarding to the base,
// a missing or looping base, the notices that drop its caches, an Animator
// playing it, and its stored forms.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/kinora/AnimationListener.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"
#include "tests/Support/StoredObjectRoundTrip.h"

namespace OverrideControllerTests
{
// Filled in by RegisterTestClasses. Its address identifies the class, both for GetType and for the
// message callbacks.
Type gOverrideUserType;
// The message callbacks are plain functions without a user pointer, so they record into this
// global, in the order of arrival. SetUp empties it for each test.
std::vector<std::string> gOverrideNotices;

// Hears what an Animator hears of its controller.
class OverrideUser : public Component
{
public:
    OverrideUser(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Users(this, kMemAnimation) {}
    // Drops the links to the controllers before the component goes, so that none is left with a
    // link to a destroyed user.
    ~OverrideUser() override { m_Users.Clear(); }
    static const Type* GetClassType() { return &gOverrideUserType; }
    const Type* GetType() const override { return &gOverrideUserType; }
    UserList m_Users;
};

void RecordModified(Object*, int32_t, MessageData&)
{
    gOverrideNotices.push_back("modified");
}

void RecordOverride(Object*, int32_t, MessageData&)
{
    gOverrideNotices.push_back("override");
}

// Runs as the class initialization of OverrideUser. The two messages get different callbacks, so a
// test can tell a changed controller from a changed set of pairs.
void RegisterUserHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gOverrideUserType, kOnDidModifyAnimatorController, &RecordModified, nullptr);
    GetMessageHandler().RegisterMessageCallback(&gOverrideUserType, kOnDidModifyOverrideClip, &RecordOverride, nullptr);
}
// Collects the arguments a listener is called with. The user pointer is the record itself, so a
// record must outlive the listener that is set to it.
struct ListenerRecord
{
    std::vector<int> arguments;
    static void Hear(void* user, int argument) { static_cast<ListenerRecord*>(user)->arguments.push_back(argument); }
};

// The stored form with each pair's fields in the other order.
struct SwappedPair
{
    PPtr<AnimationClip> m_OverrideClip;
    PPtr<AnimationClip> m_OriginalClip;
    // The type name of the real pair, so that only the order of the fields tells the two layouts
    // apart.
    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
    }
};

// Names and orders its fields as the controller stores them, so it can be read into one. It also
// lets a test store a base and pairs that the setters never saw.
struct SwappedLayout
{
    core::string m_Name{kMemString};
    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<SwappedPair> m_Clips{kMemTempAlloc};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_Clips, "m_Clips");
    }
};

// Moves every id it is given by a fixed amount. A second functor with the negated amount restores
// the ids, as 5 + 1000 - 1000 = 5.
class ShiftIDs : public GenerateIDFunctor
{
public:
    explicit ShiftIDs(int32_t by) : m_By(by) {}
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID + m_By; }

private:
    int32_t m_By;
};
} // namespace OverrideControllerTests

namespace
{

// Builds override controllers on the base controllers and clips of the playable fixture, and adds
// a component class that records the notices reaching a controller's users.
class OverrideControllerTest : public ControllerPlayableTest
{
protected:
    using OverrideUser = OverrideControllerTests::OverrideUser;
    using ListenerRecord = OverrideControllerTests::ListenerRecord;
    using SwappedPair = OverrideControllerTests::SwappedPair;
    using SwappedLayout = OverrideControllerTests::SwappedLayout;
    using ShiftIDs = OverrideControllerTests::ShiftIDs;
    static std::vector<std::string>& Notices() { return OverrideControllerTests::gOverrideNotices; }

    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&OverrideControllerTests::gOverrideUserType, Component::GetClassType(), "OverrideUser", "",
                                                         5841, sizeof(OverrideUser), false);
        desc.init.factory = &ProduceObjectOfClass<OverrideUser>;
        // The callbacks are registered with the class, so a test only has to create a user and
        // link it.
        desc.initializeClass = &OverrideControllerTests::RegisterUserHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ControllerPlayableTest::SetUp();
        // The list is global and would otherwise still hold the notices of an earlier test.
        Notices().clear();
    }

    // The override is given as an id and not as a pointer, so a pair can name a clip whether or
    // not an object with that id exists.
    static AnimationClipOverride Pair(const Object* original, int32_t overrideID)
    {
        return AnimationClipOverride{PPtr<AnimationClip>::FromInstanceID(original->GetInstanceID()), PPtr<AnimationClip>::FromInstanceID(overrideID)};
    }
    static dynamic_array<AnimationClipOverride> Pairs(std::initializer_list<AnimationClipOverride> pairs)
    {
        dynamic_array<AnimationClipOverride> list(kMemTempAlloc);
        for (const AnimationClipOverride& pair : pairs)
            list.push_back(pair);
        return list;
    }
    // Sets the base and the pairs first and wakes the controller last, so that awake sees both, as
    // it does after loading.
    AnimatorOverrideController* NewOverride(RuntimeAnimatorController* base, std::initializer_list<AnimationClipOverride> pairs)
    {
        AnimatorOverrideController* controller = NewRegisteredObject<AnimatorOverrideController>();
        controller->SetController(base);
        controller->SetClips(Pairs(pairs));
        controller->AwakeFromLoad(0);
        return controller;
    }
    // Looks the clip up in the base's present list, so the index follows any edit made to that
    // list.
    static AnimationClip* BaseClip(AnimatorController& base, uint64_t index) { return base.GetAnimationClips()[index].Resolve(); }
    static std::vector<int32_t> IDs(const dynamic_array<PPtr<AnimationClip>>& clips)
    {
        std::vector<int32_t> ids;
        for (const PPtr<AnimationClip>& clip : clips)
            ids.push_back(clip.GetInstanceID());
        return ids;
    }
    static std::vector<int32_t> IDs(const dynamic_array<int32_t>& list) { return std::vector<int32_t>(list.begin(), list.end()); }
    // Links the user in the way an Animator is linked, so notices sent to the controller's users
    // arrive at the Record callbacks.
    static OverrideUser* NewUserOf(RuntimeAnimatorController& controller)
    {
        OverrideUser* user = NewRegisteredObject<OverrideUser>();
        controller.LinkUser(user->m_Users);
        return user;
    }
};
} // namespace

TEST_F(OverrideControllerTest, TheClassIsRegisteredUnderItsIdOnTheControllerBase)
{
    const Type* type = AnimatorOverrideController::GetClassType();
    EXPECT_STREQ(type->GetName(), "AnimatorOverrideController");
    EXPECT_EQ(type->GetPersistentTypeID(), 221);
    EXPECT_FALSE(type->IsAbstract());
    EXPECT_EQ(type->GetBaseClass(), RuntimeAnimatorController::GetClassType());
    EXPECT_STREQ(type->GetModuleName(), "Animation");
    EXPECT_EQ(FindNotBuiltClassRecord("AnimatorOverrideController"), nullptr);

    // Neither a base nor awake: the lists must be empty but usable, and the pair list is still a
    // valid pointer.
    AnimatorOverrideController* empty = NewRegisteredObject<AnimatorOverrideController>();
    EXPECT_EQ(empty->GetController(), nullptr);
    ASSERT_NE(empty->GetAnimationClipOverrides(), nullptr);
    EXPECT_TRUE(empty->GetAnimationClipOverrides()->empty());
    EXPECT_TRUE(empty->GetAnimationClips().empty());
    EXPECT_TRUE(empty->CollectClipIDs().empty());
}

TEST_F(OverrideControllerTest, EffectiveClipsKeepTheBaseOrderAndCollectedOnesTheFirstPairOfEachDistinctClip)
{
    AnimatorController* base = NewController();
    AnimationClip* walk = BaseClip(*base, 0);
    AnimationClip* run = BaseClip(*base, 1);
    base->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(walk)); // walk, run, walk
    AnimationClip* fast = BuiltClip(5.0f);
    AnimationClip* other = BuiltClip(6.0f);
    AnimationClip* unused = BuiltClip(7.0f);
    // Two pairs name walk, and the first one counts. The third names a clip the base does not
    // have, so it has no effect on either list.
    AnimatorOverrideController* controller =
        NewOverride(base, {Pair(walk, fast->GetInstanceID()), Pair(walk, other->GetInstanceID()), Pair(unused, other->GetInstanceID())});

    const int32_t w = walk->GetInstanceID(), r = run->GetInstanceID(), f = fast->GetInstanceID();
    EXPECT_EQ(IDs(controller->GetAnimationClips()), (std::vector<int32_t>{f, r, f})) << "the first pair of walk, twice";
    // The collected list is ordered by the ids of the originals, and which of the two clips got
    // the lower id is not fixed, so both orders are allowed for. The 0 stands for run, which has
    // no pair.
    const std::vector<int32_t> collected = w < r ? std::vector<int32_t>{f, 0} : std::vector<int32_t>{0, f};
    EXPECT_EQ(IDs(controller->CollectClipIDs()), collected) << "one entry per distinct clip, by ascending id; 0 without a pair";
    // fast fills two places of the effective list, but a second link would make one change of the
    // clip arrive twice.
    EXPECT_EQ(fast->GetUsers().GetSize(), 1u) << "linked to the clip it plays once";
    EXPECT_EQ(other->GetUsers().GetSize(), 0u);

    // A gone override plays the original, and is still what the pair names.
    DestroySingleObject(fast);
    EXPECT_EQ(IDs(controller->GetAnimationClips()), (std::vector<int32_t>{w, r, w}));
    // The collected list gives the ids named by the pairs without asking whether the clip still
    // exists, so it stays the same while the effective list falls back to walk.
    EXPECT_EQ(IDs(controller->CollectClipIDs()), collected);
}

TEST_F(OverrideControllerTest, TheBindingHoldsTheEffectiveClipsAndEverythingElseIsTheBases)
{
    AnimatorController* base = NewController();
    base->AddString(7, core::string("Idle"));
    base->SetMultiThreadedStateMachine(false);
    AnimationClip* fast = BuiltClip(5.0f);
    // Only the second clip has a pair, so the binding must mix a clip of the base with an
    // override, each at the index it has in the base.
    AnimatorOverrideController* controller = NewOverride(base, {Pair(BaseClip(*base, 1), fast->GetInstanceID())});

    AnimationSetBindings* bindings = controller->GetAnimationSetBinding();
    ASSERT_NE(bindings, nullptr);
    // The base keeps its own binding. Sharing it would change the clips of everything that plays
    // the base directly.
    EXPECT_NE(bindings, base->GetAnimationSetBinding());
    ASSERT_EQ(bindings->animationSet->m_ClipCount, 2u);
    EXPECT_EQ(bindings->animationSet->m_ClipConstant[0].m_Clip, BaseClip(*base, 0));
    EXPECT_EQ(bindings->animationSet->m_ClipConstant[1].m_Clip, fast);
    // The same pointer comes back as long as nothing drops the cache, so callers may compare
    // pointers to see whether the binding is the same.
    EXPECT_EQ(controller->GetAnimationSetBinding(), bindings) << "built once";

    EXPECT_EQ(controller->GetControllerConstant(true), base->GetControllerConstant(true));
    EXPECT_EQ(controller->StringFromID(7), "Idle");
    EXPECT_FALSE(controller->HasMultiThreadedStateMachine());
    // Addresses are compared, not contents: the override returns the base's own objects and keeps
    // no copy.
    EXPECT_EQ(&controller->GetStateMachineBehaviours(), &base->GetStateMachineBehaviours());
    EXPECT_EQ(&controller->GetStateMachineBehaviourVectorDescription(), &base->GetStateMachineBehaviourVectorDescription());
    EXPECT_EQ(controller->GetOverriddenController(), base);
}

TEST_F(OverrideControllerTest, AMissingBaseOrOneWithoutConstantLeavesNoPairsAndNoBinding)
{
    // Its string and multi-threaded flag are not forwarded without a constant.
    AnimatorController* withoutConstant = NewRegisteredObject<AnimatorController>();
    withoutConstant->AddString(7, core::string("Idle"));
    AnimatorController* gone = NewController();
    // The id is taken while the object still exists; after its destruction it serves as a
    // reference that leads nowhere.
    const int32_t goneID = gone->GetInstanceID();
    AnimationClip* clip = BuiltClip(1.0f);
    const struct
    {
        const char* name;
        int32_t baseID;
    } cases[] = {{"missing", goneID}, {"no constant", withoutConstant->GetInstanceID()}};
    DestroySingleObject(gone);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stored data names the base; only awake looks at it.
        SwappedLayout stored;
        stored.m_Controller.SetInstanceID(c.baseID);
        // The pair itself is valid and names an existing clip, so only the state of the base can
        // be the reason for its removal.
        stored.m_Clips.push_back(SwappedPair{PPtr<AnimationClip>(clip), PPtr<AnimationClip>(clip)});
        AnimatorOverrideController* controller = NewRegisteredObject<AnimatorOverrideController>();
        ReadStoredLayout(*controller, stored, "AnimatorOverrideController");
        // Reading alone keeps the pair. This shows that it is awake, and not the transfer, that
        // clears the list below.
        ASSERT_EQ(controller->GetAnimationClipOverrides()->size(), 1u);
        controller->AwakeFromLoad(0);
        EXPECT_TRUE(controller->GetAnimationClipOverrides()->empty());
        EXPECT_EQ(controller->GetAnimationSetBinding(), nullptr);
        EXPECT_EQ(controller->GetControllerConstant(true), nullptr);
        // The base without a constant does have a string under 7, so an empty answer means the
        // call was not forwarded.
        EXPECT_EQ(controller->StringFromID(7), "");
        EXPECT_FALSE(controller->HasMultiThreadedStateMachine());
        EXPECT_TRUE(controller->GetStateMachineBehaviours().empty());
    }
}

// Following the bases without a check would never end here. Each controller in the loop has to act
// as one without a base.
TEST_F(OverrideControllerTest, ABaseChainThatLoopsBackIsNoBase)
{
    AnimatorController* base = NewController();
    AnimatorOverrideController* first = NewOverride(base, {});
    AnimatorOverrideController* second = NewOverride(first, {});
    // The loop can only be closed afterwards, since second needs first to exist. From here on
    // first leads to second and second back to first.
    first->SetController(second);
    first->AwakeFromLoad(0);
    // Both are woken again because second was set up while the chain still ended at a real base.
    second->AwakeFromLoad(0);
    for (AnimatorOverrideController* controller : {first, second})
    {
        EXPECT_EQ(controller->GetControllerConstant(true), nullptr);
        EXPECT_TRUE(controller->GetAnimationClips().empty());
        EXPECT_EQ(controller->GetAnimationSetBinding(), nullptr);
    }
    // The shortest loop, a controller that is its own base.
    AnimatorOverrideController* self = NewRegisteredObject<AnimatorOverrideController>();
    self->SetController(self);
    self->AwakeFromLoad(0);
    EXPECT_EQ(self->GetControllerConstant(true), nullptr);
    // A link to itself would send each of its notices back to it.
    EXPECT_EQ(self->GetUsers().GetSize(), 0u) << "not its own user";
}

TEST_F(OverrideControllerTest, ChangesOfTheBaseOrAClipDropTheCachesAndReachTheUsersOfEveryLevel)
{
    AnimatorController* base = NewController();
    AnimationClip* fast = BuiltClip(5.0f);
    AnimatorOverrideController* inner = NewOverride(base, {Pair(BaseClip(*base, 0), fast->GetInstanceID())});
    // The pair of the outer controller names fast, which is what the inner one plays and not a
    // clip of the base. Clip 0 becomes fast in the inner and then clip 1 in the outer, while clip
    // 1 passes through both unchanged, so the outer plays clip 1 twice.
    AnimatorOverrideController* outer = NewOverride(inner, {Pair(fast, BaseClip(*base, 1)->GetInstanceID())});
    EXPECT_EQ(IDs(outer->GetAnimationClips()), (std::vector<int32_t>{BaseClip(*base, 1)->GetInstanceID(), BaseClip(*base, 1)->GetInstanceID()}))
        << "an override of an override";
    // The user hangs on the outer controller and the listener on the inner one, so the checks
    // below cover both levels of the chain.
    NewUserOf(*outer);
    ListenerRecord heard;
    AnimationListener listener;
    listener.Set(&inner->GetListeners(), &heard, &ListenerRecord::Hear);
    // Builds the binding before the changes, so there is a cache for them to drop.
    ASSERT_NE(inner->GetAnimationSetBinding(), nullptr);

    base->NotifyUsers(kOnDidModifyAnimatorController);
    // The notice passes from the base through both override controllers, and the user at the end
    // hears it exactly once.
    EXPECT_EQ(Notices(), (std::vector<std::string>{"modified"}));
    // The argument is 0 when the controller has changed but lives on, and 1 when it is going away.
    EXPECT_EQ(heard.arguments, (std::vector<int>{0}));
    // Renaming is enough to make a clip notify its users. The outer controller's user hears of it
    // through the inner one.
    fast->SetName("faster");
    EXPECT_EQ(Notices().size(), 2u) << "a clip the inner one plays";
    EXPECT_EQ(heard.arguments.size(), 2u);
    ASSERT_NE(inner->GetAnimationSetBinding(), nullptr) << "built again on use";

    // Leaves only what the next call sends, so the list can be compared as a whole.
    Notices().clear();
    outer->SetClips(Pairs({}));
    // Replacing the pairs sends the override notice alone, not the one for a modified controller.
    EXPECT_EQ(Notices(), (std::vector<std::string>{"override"}));
    // Without pairs the outer controller plays just what its base, the inner one, plays.
    EXPECT_EQ(IDs(outer->GetAnimationClips()), IDs(inner->GetAnimationClips()));

    DestroySingleObject(inner);
    EXPECT_EQ(heard.arguments.back(), 1) << "a gone controller detaches its listeners";
    // The listener must leave the list before that list is destroyed with its controller, or it
    // would point into freed memory.
    EXPECT_EQ(listener.GetList(), nullptr);
    // The outer controller has lost its base, so it must not return a binding built from it.
    EXPECT_EQ(outer->GetAnimationSetBinding(), nullptr);
}

TEST_F(OverrideControllerTest, AnAnimatorPlayingTheOverrideBindsItsClipsAgainWhenThePairsChange)
{
    AnimatorController* base = NewController();
    AnimatorOverrideController* controller = NewOverride(base, {});
    GameObject* object = MakeGameObject();
    MakeGameObject(object->GetTransformPtr())->SetName("Body");
    Animator* animator = NewRegisteredObject<Animator>();
    animator->SetController(controller);
    object->AddComponentInternal(animator);
    ASSERT_TRUE(animator->EnsureBound());
    // The Animator uses the controller's own binding and not a copy, so it has to bind again once
    // the controller drops that binding.
    EXPECT_EQ(animator->GetEvaluationData()->m_MotionSetBindings, controller->GetAnimationSetBinding());
    // Kept to show later that a new binding took place; the pointer alone would not prove it,
    // since a new binding could get the address of the old one.
    const int32_t version = animator->GetBindingsVersion();

    AnimationClip* fast = BuiltClip(5.0f);
    // Nothing is called on the Animator between this change and EnsureBound, so it can only have
    // learned of the new pairs by the controller's notice.
    controller->SetClips(Pairs({Pair(BaseClip(*base, 0), fast->GetInstanceID())}));
    ASSERT_TRUE(animator->EnsureBound());
    EXPECT_GT(animator->GetBindingsVersion(), version);
    const AnimationSetBindings* bindings = animator->GetEvaluationData()->m_MotionSetBindings;
    ASSERT_EQ(bindings, controller->GetAnimationSetBinding());
    // Index 0 is the place of the replaced base clip, so the override must appear there.
    EXPECT_EQ(bindings->animationSet->m_ClipConstant[0].m_Clip, fast);
}

TEST_F(OverrideControllerTest, StoredFormsKeepBaseAndPairsAndTheRemapChangesEveryReference)
{
    AnimatorController* base = NewController();
    AnimationClip* fast = BuiltClip(5.0f);
    AnimatorOverrideController* controller = NewOverride(base, {Pair(BaseClip(*base, 0), fast->GetInstanceID())});
    controller->SetName("Fast");
    const dynamic_array<uint8_t> bytes = WriteStoredObject(*controller);
    // Name (4 + 4), the base (12), the count and one pair (4 + 24).
    EXPECT_EQ(bytes.size(), 8u + 12u + 4u + 24u);

    // The tree describes the layout just written. It is checked first and then used by the
    // tolerant reader, which needs it to find the fields in the bytes.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer builder(tree, 0);
    controller->VirtualTransfer(builder);
    // The third child of the root, after m_Name and m_Controller.
    const TypeTreeIterator clips = tree.Root().Children().Next().Next();
    ASSERT_STREQ(clips.Name(), "m_Clips");
    EXPECT_STREQ(clips.Children().Name(), "Array");
    // The first child of an array node is its size and the next one the element, whose type name
    // is checked here.
    EXPECT_STREQ(clips.Children().Children().Next().Type(), "AnimationClipOverride");

    // The same bytes go through both readers: the plain one relies on the order of the fields, the
    // tolerant one on the type tree.
    for (bool tolerant : {false, true})
    {
        SCOPED_TRACE(tolerant ? "tolerant" : "binary");
        AnimatorOverrideController* read = NewRegisteredObject<AnimatorOverrideController>();
        if (tolerant)
            ReadStoredObjectTolerant(*read, tree, bytes);
        else
            ReadStoredObject(*read, bytes);
        EXPECT_STREQ(read->GetName(), "Fast");
        EXPECT_EQ(read->GetController(), base);
        ASSERT_EQ(read->GetAnimationClipOverrides()->size(), 1u);
        EXPECT_EQ((*read->GetAnimationClipOverrides())[0].m_OriginalClip.GetInstanceID(), BaseClip(*base, 0)->GetInstanceID());
        EXPECT_EQ((*read->GetAnimationClipOverrides())[0].GetOverrideClipID(), fast->GetInstanceID());
    }

    // Another element layout is read field by field.
    SwappedLayout swapped;
    swapped.m_Controller = PPtr<RuntimeAnimatorController>(base);
    // SwappedPair lists the override first, so this means that clip 1 is replaced by fast.
    swapped.m_Clips.push_back(SwappedPair{PPtr<AnimationClip>(fast), PPtr<AnimationClip>(BaseClip(*base, 1))});
    AnimatorOverrideController* read = NewRegisteredObject<AnimatorOverrideController>();
    ReadStoredLayout(*read, swapped, "AnimatorOverrideController");
    ASSERT_EQ(read->GetAnimationClipOverrides()->size(), 1u);
    // Read by position instead of by name, the pair would come out reversed, with fast as the
    // original.
    EXPECT_EQ((*read->GetAnimationClipOverrides())[0].m_OriginalClip.GetInstanceID(), BaseClip(*base, 1)->GetInstanceID());
    EXPECT_EQ((*read->GetAnimationClipOverrides())[0].GetOverrideClipID(), fast->GetInstanceID());

    ShiftIDs shift(1000);
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&shift);
    // Runs the controller's own transfer over the live object, so any reference left out of that
    // transfer would keep its old id.
    controller->VirtualTransfer(remap);
    const AnimationClipOverride& pair = (*controller->GetAnimationClipOverrides())[0];
    EXPECT_EQ(pair.m_OriginalClip.GetInstanceID(), BaseClip(*base, 0)->GetInstanceID() + 1000);
    EXPECT_EQ(pair.GetOverrideClipID(), fast->GetInstanceID() + 1000);
    // The base's id has moved by 1000 as well, so it no longer leads to the base.
    EXPECT_NE(controller->GetController(), base);
    // The opposite shift brings the ids back. That the base is found again shows its reference was
    // moved by exactly 1000, which the inequality above cannot show.
    ShiftIDs back(-1000);
    PPtrRemapTransfer undo(0, true);
    undo.SetGenerateIDFunctor(&back);
    controller->VirtualTransfer(undo);
    EXPECT_EQ(controller->GetController(), base) << "the base was moved and back";
}
