// The animator controller asset: its registration, string table, awake and
// binding, clip messages, clean-up, reference remapping, behaviour ranges,
// and the refusal of constants whose indices lead outside their arrays.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Motion.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"
#include "tests/Support/LogCapture.h"

namespace AnimatorControllerTests
{
Type gNoticeTakerType;
// Stands at namespace scope because the callback is a free function with no fixture at hand. It
// outlives a test, so SetUp puts it back to 0.
int gNotices = 0;

// Hears "OnDidModifyAnimatorController".
class NoticeTaker : public Component
{
public:
    NoticeTaker(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Users(this, kMemAnimation) {}
    // Cuts the links while the list is still whole, so that a controller which outlives this user
    // keeps no link to it.
    ~NoticeTaker() override { m_Users.Clear(); }
    static const Type* GetClassType() { return &gNoticeTakerType; }
    const Type* GetType() const override { return &gNoticeTakerType; }
    // This list is what LinkUser joins to a controller; the controller's notices reach the
    // component through that link.
    UserList m_Users;
};

void Count(Object*, int32_t, MessageData&)
{
    ++gNotices;
}

// Runs as the type's initializeClass hook. The callback is tied to the type and not to an object,
// so one registration serves every NoticeTaker.
void RegisterNoticeHandler()
{
    GetMessageHandler().RegisterMessageCallback(&gNoticeTakerType, kOnDidModifyAnimatorController, &Count, nullptr);
}
} // namespace AnimatorControllerTests

namespace
{
using AnimatorControllerTests::NoticeTaker;

class AnimatorControllerTest : public AnimationScriptTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&AnimatorControllerTests::gNoticeTakerType, Component::GetClassType(), "NoticeTaker", "",
                                                         5811, sizeof(NoticeTaker), false);
        desc.init.factory = &ProduceObjectOfClass<NoticeTaker>;
        desc.initializeClass = &AnimatorControllerTests::RegisterNoticeHandler;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        AnimatorControllerTests::gNotices = 0;
    }

    // A controller holding the fixture's constant over the given clips.
    static AnimatorController* NewController(std::vector<AnimationClip*> clips)
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("Incident");
        // The constant is built in the controller's own allocator, which clean-up is later
        // expected to leave without a block.
        controller->SetControllerConstant(ControllerFixture::MakeConstant(controller->GetAllocator()), 0);
        // A clip's place in this list is its index in the constant. The leaves name clip 1, so
        // AwakeFromLoad accepts the constant only with two clips or more. No awake happens here;
        // the tests call it themselves.
        for (AnimationClip* clip : clips)
            controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(clip));
        return controller;
    }
    // The curve holds one height from start to end, and y serves only to make clips differ.
    // BuildMuscleClip comes last because it builds from the curves added before it.
    static AnimationClip* BuiltClip(float y)
    {
        AnimationClip* clip = AnimationTests::NewClip();
        clip->AddPositionCurve(AnimationTests::MakeCurve<Vector3f>({{0, Vector3f(0, y, 0)}, {1, Vector3f(0, y, 0)}}), "Body");
        clip->BuildMuscleClip();
        return clip;
    }
    static dynamic_array<uint8_t> Write(AnimatorController& controller)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        controller.VirtualTransfer(writer);
        // Has to come before the return, since the bytes are complete only once the writer has
        // finished.
        EXPECT_TRUE(writer.CompleteWriting());
        return bytes;
    }
    static bool Read(AnimatorController& controller, const dynamic_array<uint8_t>& bytes)
    {
        BinaryReadTransfer reader(0, bytes.data(), bytes.size());
        controller.VirtualTransfer(reader);
        // Counts as read only if nothing failed and every byte was used, so a field left out shows
        // up even when no single read failed.
        return !reader.HasFailed() && reader.End() == bytes.size();
    }
    static NoticeTaker* NewUserOf(AnimatorController& controller)
    {
        NoticeTaker* user = NewRegisteredObject<NoticeTaker>();
        controller.LinkUser(user->m_Users);
        return user;
    }
};

// Adds a fixed amount to every instance id it is shown.
class ShiftIDs : public GenerateIDFunctor
{
public:
    // A fixed shift keeps the result easy to compute, 42 becoming 1042, and needs no object behind
    // the id.
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID + 1000; }
};
} // namespace

TEST_F(AnimatorControllerTest, TheClassIsRegisteredUnderItsIdOnTheControllerBase)
{
    const Type* type = AnimatorController::GetClassType();
    EXPECT_STREQ(type->GetName(), "AnimatorController");
    EXPECT_EQ(type->GetPersistentTypeID(), 91);
    EXPECT_FALSE(type->IsAbstract());
    EXPECT_EQ(type->GetBaseClass(), RuntimeAnimatorController::GetClassType());
    EXPECT_EQ(FindNotBuiltClassRecord("AnimatorController"), nullptr);

    // The older field names of the constant's records are accepted.
    const char* const renamed[][3] = {{"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
                                      {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
                                      {"LayerConstant", "m_StateMachineMotionSetIndex", "m_StateMachineSynchronizedLayerIndex"},
                                      {"StateConstant", "m_ID", "m_PathID"},
                                      {"StateConstant", "m_MotionSetCount", "m_SynchronizedLayerCount"},
                                      {"StateMachineConstant", "m_MotionSetCount", "m_SynchronizedLayerCount"}};
    for (const auto& row : renamed)
    {
        // A row holds the record, the old name and the current name. The table is asked by the
        // current name and must list the old one among those it accepts.
        const TransferNameConversions::NameSet* old = TransferNameConversions::Find(GetTransferNameConversions(), row[0], row[2]);
        EXPECT_TRUE(TransferNameConversions::Contains(old, row[1])) << row[0] << "." << row[2];
    }

    // The motion base is abstract: creating it by type gives no object.
    EXPECT_EQ(NewRegisteredObject<Motion>(), nullptr);

    // Shows the state before any data is read: no constant and no overrides, but the
    // multi-threaded flag already on. Clean-up is expected to bring the same state of the flag
    // back.
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    EXPECT_EQ(controller->GetControllerConstant(true), nullptr);
    EXPECT_TRUE(controller->HasMultiThreadedStateMachine());
    EXPECT_EQ(controller->GetAnimationClipOverrides(), nullptr);
}

TEST_F(AnimatorControllerTest, TheStringTableAnswersKnownIdsAndKeepsTheFirstTextOfAKey)
{
    AnimatorController* controller = NewController({});
    // Both texts have four letters, so the stored entries have the same length and their search
    // patterns differ in the key alone.
    controller->AddString(7, core::string("walk"));
    controller->AddString(8, core::string("runs"));
    EXPECT_EQ(controller->StringFromID(7), "walk");
    EXPECT_EQ(controller->StringFromID(9), "");
    EXPECT_EQ(controller->GetStringCount(), 2u) << "asking adds nothing";

    // Stored with key 8 changed to 7: the first of the two texts stays.
    dynamic_array<uint8_t> bytes = Write(*controller);
    // A stored entry starts with its key and the length of its text, four bytes each with the low
    // byte first: 8, then 4.
    const uint8_t key8[] = {8, 0, 0, 0, 4, 0, 0, 0};
    const uint8_t key7[] = {7, 0, 0, 0, 4, 0, 0, 0};
    uint8_t* found8 = std::search(bytes.begin(), bytes.end(), key8, key8 + 8);
    uint8_t* found7 = std::search(bytes.begin(), bytes.end(), key7, key7 + 8);
    ASSERT_NE(found8, bytes.end());
    // The order of the entries in the bytes is not assumed; whichever key is found earlier decides
    // which text has to survive.
    const std::string first = found7 < found8 ? "walk" : "runs";
    // Changing the low byte turns key 8 into 7 without moving anything, so the data still has two
    // entries, now under one key.
    found8[0] = 7;
    AnimatorController* read = NewRegisteredObject<AnimatorController>();
    ASSERT_TRUE(Read(*read, bytes));
    EXPECT_EQ(read->GetStringCount(), 1u);
    EXPECT_EQ(std::string(read->StringFromID(7).c_str()), first);
}

TEST_F(AnimatorControllerTest, AwakeBuildsTheBindingOnceAndOnlyWithAConstant)
{
    AnimationClip* walk = BuiltClip(1.0f);
    AnimationClip* run = BuiltClip(2.0f);
    AnimatorController* source = NewController({walk, run});
    // The source is stored without being woken, so the clips have no users yet and the links
    // counted later are the second controller's.
    const dynamic_array<uint8_t> stored = Write(*source);

    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    // Waking without a constant is allowed and builds nothing. The same object is then read into
    // and woken again, so the early call must not block the later one.
    controller->AwakeFromLoad(0);
    EXPECT_EQ(controller->GetAnimationSetBinding(), nullptr);
    EXPECT_EQ(walk->GetUsers().GetSize(), 0u);

    ASSERT_TRUE(Read(*controller, stored));
    ASSERT_NE(controller->GetControllerConstant(true), nullptr);
    EXPECT_EQ(controller->GetAnimationClips().size(), 2u);
    controller->AwakeFromLoad(0);
    AnimationSetBindings* binding = controller->GetAnimationSetBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->animationSet->m_ClipCount, 2u);
    // Building the binding enters the controller among the users of its clips, which is how a
    // clip's messages come to reach it.
    EXPECT_EQ(walk->GetUsers().GetSize(), 1u);
    controller->AwakeFromLoad(0);
    EXPECT_EQ(controller->GetAnimationSetBinding(), binding);
    EXPECT_EQ(walk->GetUsers().GetSize(), 1u) << "a second awake links nothing again";
}

TEST_F(AnimatorControllerTest, AClipDeletedEmptiesEverySlotItHeldAndEveryNoticeReachesTheUsers)
{
    AnimationClip* walk = BuiltClip(1.0f);
    AnimationClip* run = BuiltClip(2.0f);
    AnimationClip* unused = BuiltClip(3.0f);
    // Walk fills slots 0 and 2, so it is linked twice and its deletion has two slots to empty.
    AnimatorController* controller = NewController({walk, run, walk});
    controller->AwakeFromLoad(0);
    NewUserOf(*controller);
    // The reference is held across the deletion below: the slots are emptied in place and the set
    // is not built anew.
    kinora::AnimationSet& set = *controller->GetAnimationSetBinding()->animationSet;
    ASSERT_EQ(set.m_ClipConstant[0].m_Clip, walk);

    // No slot holds this clip, so the set stays as it was, yet the users are still told.
    controller->OnDidDeleteMotion(unused);
    EXPECT_EQ(AnimatorControllerTests::gNotices, 1);
    EXPECT_EQ(set.m_ClipConstant[0].m_Clip, walk);

    walk->SetName("walking");
    // One notice from the call above and one for each of walk's two links: 1 + 2 = 3.
    EXPECT_EQ(AnimatorControllerTests::gNotices, 3) << "a modified clip, told once per link";
    DestroySingleObject(walk);
    EXPECT_EQ(set.m_ClipConstant[0].m_Clip, nullptr);
    // The curve maps go together with the clip, so an emptied slot keeps none behind.
    EXPECT_EQ(set.m_ClipConstant[0].m_PositionMap, nullptr);
    EXPECT_EQ(set.m_ClipConstant[2].m_Clip, nullptr);
    EXPECT_EQ(set.m_ClipConstant[1].m_Clip, run);
    EXPECT_EQ(controller->GetAnimationClips().size(), 3u) << "the clip list stays";
    EXPECT_GE(AnimatorControllerTests::gNotices, 4);
}

TEST_F(AnimatorControllerTest, CleanupReleasesEverythingAndTellsTheListeners)
{
    AnimatorController* controller = NewController({BuiltClip(1.0f)});
    controller->AddString(1, core::string("a"));
    // Moved away from its default, so that the check after clean-up shows it restored.
    controller->SetMultiThreadedStateMachine(false);
    controller->GetStateMachineBehaviourVectorDescriptionForEditing().m_StateMachineBehaviourIndices.push_back(0);
    controller->AwakeFromLoad(0);
    // Linked after the awake, so it hears the one notice of the clean-up and nothing from before.
    NewUserOf(*controller);
    // Called directly and not through destruction, so the controller is still there to be
    // inspected.
    controller->CleanupBeforeDelete();
    EXPECT_EQ(controller->GetControllerConstant(true), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBinding(), nullptr);
    EXPECT_TRUE(controller->HasMultiThreadedStateMachine());
    EXPECT_TRUE(controller->GetAnimationClips().empty());
    EXPECT_TRUE(controller->GetStateMachineBehaviours().empty());
    EXPECT_TRUE(controller->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourIndices.empty());
    EXPECT_EQ(controller->GetStringCount(), 0u);
    EXPECT_EQ(controller->GetAllocator().GetFirstBlock(), nullptr);
    EXPECT_EQ(AnimatorControllerTests::gNotices, 1);
}

TEST_F(AnimatorControllerTest, TheRemapChangesClipAndBehaviourIdsAndNothingInTheConstant)
{
    AnimationClip* clip = BuiltClip(1.0f);
    AnimatorController* controller = NewController({clip});
    // The pointer then gets an id with no object behind it, so the remap has to work on the id
    // alone.
    controller->GetStateMachineBehavioursForEditing().push_back(PPtr<KavexBehaviour>(nullptr));
    controller->GetStateMachineBehavioursForEditing()[0].SetInstanceID(42);
    // The stored bytes are compared as a whole before and after. Both ids are put back by hand in
    // between, so any difference left would be something else that the remap had touched.
    const dynamic_array<uint8_t> before = Write(*controller);
    ShiftIDs shift;
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&shift);
    controller->VirtualTransfer(remap);
    EXPECT_EQ(controller->GetAnimationClips()[0].GetInstanceID(), clip->GetInstanceID() + 1000);
    EXPECT_EQ(controller->GetStateMachineBehaviours()[0].GetInstanceID(), 1042);
    controller->GetAnimationClipsForEditing()[0].SetInstanceID(clip->GetInstanceID());
    controller->GetStateMachineBehavioursForEditing()[0].SetInstanceID(42);
    const dynamic_array<uint8_t> after = Write(*controller);
    EXPECT_TRUE(before.size() == after.size() && std::equal(before.begin(), before.end(), after.begin()));
}

TEST_F(AnimatorControllerTest, BehaviourRangesAreFoundByUnsignedStateThenSignedLayer)
{
    StateMachineBehaviourVectorDescription description;
    // Listed in the order the lookup relies on. Comparing states as signed would put 0x80000001
    // before 5, and comparing layers as unsigned would put -1 after 2.
    const StateKey keys[] = {{5, -1}, {5, 2}, {0x7FFFFFFF, 0}, {0x80000001u, 0}};
    uint32_t start = 0;
    // Entry i gets a range that starts at i, so the start tells which entry was found.
    for (const StateKey& key : keys)
        description.m_StateMachineBehaviourRanges.push_back(StateMachineBehaviourRangeEntry{key, StateRange{start++, 1}});
    EXPECT_EQ(description.FindRange({5, 2})->m_Start, 1u);
    EXPECT_EQ(description.FindRange({5, -1})->m_Start, 0u) << "keys differing only in layer are distinct";
    EXPECT_EQ(description.FindRange({0x80000001u, 0})->m_Start, 3u) << "ids past 2^31 sort after the others";
    // Layer 0 lies between -1 and 2, and state 6 between 5 and 0x7FFFFFFF. A key that falls into a
    // gap gives null and not its neighbour.
    EXPECT_EQ(description.FindRange({5, 0}), nullptr);
    EXPECT_EQ(description.FindRange({6, 2}), nullptr);
}

TEST_F(AnimatorControllerTest, AConstantWithABadIndexIsDroppedAtAwakeWithOneErrorNamingTheController)
{
    AnimatorController* controller = NewController({BuiltClip(1.0f)});
    // Captures from here on, so the single entry counted stems from the awake.
    ScopedLogCapture log;
    controller->AwakeFromLoad(0);
    ASSERT_EQ(log.Count(), 1u);
    // The quoted name is the one NewController gives to every controller it makes.
    EXPECT_NE(std::string(log.Entry(0).message.c_str()).find("'Incident'"), std::string::npos);
    EXPECT_EQ(controller->GetControllerConstant(true), nullptr) << "its leaves name clip 1 of one clip";
    EXPECT_EQ(controller->GetAnimationSetBinding(), nullptr);
}

TEST_F(AnimatorControllerTest, DataWithACountItCannotHoldLeavesNoConstant)
{
    AnimatorController* source = NewController({BuiltClip(1.0f), BuiltClip(2.0f)});
    dynamic_array<uint8_t> bytes = Write(*source);
    // The layer count follows the name, its padding and the stored size.
    const uint32_t nameLength = 8;
    // Four bytes of name length, the eight letters of Incident, which need no padding, and four
    // bytes of stored size: 4 + 8 + 4 = 16.
    const uint64_t layerCountAt = 4 + nameLength + 4;
    // That is 2147483632 layers, far more than the remaining bytes can hold, so the read has to
    // fail on the count.
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&bytes[layerCountAt], &huge, 4);
    AnimatorController* read = NewRegisteredObject<AnimatorController>();
    ScopedLogCapture log;
    EXPECT_FALSE(Read(*read, bytes));
    EXPECT_GE(log.Count(), 1u);
    // A failed read leaves null and not a half-filled constant, so a caller has one thing to test.
    EXPECT_EQ(read->GetControllerConstant(true), nullptr);
}
