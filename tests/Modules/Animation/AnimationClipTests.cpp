// The clip asset: defaults and registration, its time range, building its
// compiled clip, telling users and listeners, and firing its events for an
// Animator's time window.
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Modules/Animation/kinora/AnimationListener.h"
#include "Modules/Animation/kinora/ClipMuscleConstant.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Utilities/Crc32.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"

namespace ClipUserTests
{
Type gClipUserType;
// Shared by the two message handlers, which append to it in the order the messages arrive. It
// outlives a single test, so the fixture empties it in SetUp.
std::vector<std::string> gNotices;

// An object that uses clips: it hears their messages through its user list.
class ClipUser : public Component
{
public:
    ClipUser(MemLabelId label, ObjectCreationMode mode) : Component(label, mode), m_Users(this, kMemAnimation) {}
    // The list is cleared while the component still exists, so no clip keeps a link to a user that
    // is gone.
    ~ClipUser() override { m_Users.Clear(); }
    static const Type* GetClassType() { return &gClipUserType; }
    const Type* GetType() const override { return &gClipUserType; }
    UserList m_Users;
};

void RecordModified(Object*, int32_t, MessageData&)
{
    gNotices.push_back("modified");
}

void RecordDeleted(Object*, int32_t, MessageData& data)
{
    // The type carried by the message shows what kind of object was deleted, so the log tells a
    // clip's deletion from another sender's.
    gNotices.push_back(data.type == AnimationClip::GetClassType() ? "deleted clip" : "deleted");
}

// The handlers are bound to the ClipUser class, not to an instance. An instance hears a clip once
// its user list has been linked to it with LinkUser.
void RegisterClipUserHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gClipUserType, kOnDidModifyMotion, &RecordModified, nullptr);
    GetMessageHandler().RegisterMessageCallback(&gClipUserType, kOnDidDeleteMotion, &RecordDeleted, AnimationClip::GetClassType());
}
} // namespace ClipUserTests

namespace
{
using AnimationTests::MakeCurve;
using AnimationTests::MakeRamp;
using AnimationTests::NewClip;
using AnimationTests::V3;
using ClipUserTests::ClipUser;
using ClipUserTests::gNotices;

class AnimationClipTest : public AnimationScriptTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&ClipUserTests::gClipUserType, Component::GetClassType(), "ClipUser", "", 5793,
                                                         sizeof(ClipUser), false);
        desc.init.factory = &ProduceObjectOfClass<ClipUser>;
        // Runs as part of setting up the class, so the handlers are in place without any test
        // having to install them.
        desc.initializeClass = &ClipUserTests::RegisterClipUserHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        // The base set-up runs first and the log is emptied after it, so a test starts with no
        // notices from an earlier test or from the set-up itself.
        AnimationScriptTest::SetUp();
        gNotices.clear();
    }

    // The value becomes part of the logged call: an event made with 7 shows up in gEventCalls as
    // "OnInt:7", which lets a test tell the events apart and check their order.
    static AnimationEvent Event(float time, int32_t value)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "OnInt";
        event.intParameter = value;
        return event;
    }

    // A compiled clip of the given length, looping or not, with events.
    static AnimationClip* ClipWithEvents(float length, bool loop, std::initializer_list<AnimationEvent> events)
    {
        AnimationClip* clip = NewClip();
        for (const AnimationEvent& event : events)
            clip->GetEvents().push_back(event);
        // Length and looping are set before the build, because the compiled clip takes them over.
        // Changing the settings afterwards would not by itself reach an already built clip.
        clip->GetAnimationClipSettings().m_StopTime = length;
        clip->GetAnimationClipSettings().m_LoopTime = loop;
        clip->BuildMuscleClip();
        return clip;
    }
};

// Keeps the arguments a listener was called with, in order. The listener holds a bare pointer to
// the record, so the record has to outlive it; the tests declare the record first, which makes it
// the last to be destroyed.
struct ListenerRecord
{
    std::vector<int> arguments;
    static void Hear(void* user, int argument) { static_cast<ListenerRecord*>(user)->arguments.push_back(argument); }
};
} // namespace

TEST_F(AnimationClipTest, ANewClipHasTheStoredDefaultsAndItsClassIsRegisteredWithItsRenames)
{
    AnimationClip* clip = NewClip();
    EXPECT_EQ(clip->GetSampleRate(), 60.0f);
    EXPECT_TRUE(clip->GetUseHighQualityCurve());
    EXPECT_FALSE(clip->IsCompressed());
    EXPECT_FALSE(clip->IsLegacyClip());
    EXPECT_EQ(clip->GetWrapMode(), int32_t(kWrapDefault));
    EXPECT_EQ(clip->GetClipAllocator().GetBlockSize(), 4096u);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    // The range is (0, 0) while nothing has computed it. Once a change is announced, a clip
    // without any content reports (0, 1) instead, as the time range test shows.
    EXPECT_EQ(clip->GetTimeRange(), std::make_pair(0.0f, 0.0f)) << "until it is awoken or changed";
    EXPECT_TRUE(clip->GetAnimationClipSettings().m_KeepOriginalPositionY);
    EXPECT_EQ(clip->GetAnimationClipSettings().m_StopTime, 1.0f);

    EXPECT_EQ(AnimationClip::GetClassType()->GetPersistentTypeID(), 74);
    EXPECT_TRUE(Motion::GetClassType()->IsAbstract());
    EXPECT_EQ(Motion::GetClassType()->GetPersistentTypeID(), 207);
    EXPECT_TRUE(AnimationClip::GetClassType()->IsDerivedFrom(Motion::GetClassType()));
    const TransferNameConversions* names = GetTransferNameConversions();
    // The lookup goes from the field's present name to the other names accepted for it, so data
    // stored under m_UseCompression is still read into m_Compressed. The same holds for
    // m_MuscleClipInfo and the settings.
    EXPECT_TRUE(TransferNameConversions::Contains(TransferNameConversions::Find(names, "AnimationClip", "m_Compressed"), "m_UseCompression"));
    EXPECT_TRUE(TransferNameConversions::Contains(TransferNameConversions::Find(names, "AnimationClip", "m_AnimationClipSettings"),
                                                  "m_MuscleClipInfo"));
    // A plain clip counts itself among the clips it refers to, so the list holds its own instance
    // ID and is not empty.
    const dynamic_array<int32_t> clips = clip->CollectReferencedClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0], clip->GetInstanceID());
}

TEST_F(AnimationClipTest, TheTimeRangeSpansCurvesObjectKeysAndEvents)
{
    struct Case
    {
        const char* name;
        std::function<void(AnimationClip&)> fill;
        std::pair<float, float> range;
    };
    // The range is the union of what the clip holds. A position curve from -1 to 0.5 and a float
    // curve up to 3 give (-1, 3). It need not start at 0: events at 2 and 5 alone give (2, 5).
    const Case cases[] = {
        {"nothing", [](AnimationClip&) {}, {0.0f, 1.0f}},
        {"events at 2 and 5",
         [](AnimationClip& clip) {
             clip.GetEvents().push_back(Event(2.0f, 0));
             clip.GetEvents().push_back(Event(5.0f, 0));
         },
         {2.0f, 5.0f}},
        {"one object key at 1, 30 fps",
         [](AnimationClip& clip) {
             // The last object key lasts one more frame, so the frame rate moves the end: at 30
             // fps a key at 1 ends at about 1.0333, while at the default 60 it would end at about
             // 1.0167.
             clip.SetSampleRate(30.0f);
             dynamic_array<PPtrKeyframe> keys(kMemTempAlloc);
             keys.push_back(PPtrKeyframe{1.0f, PPtr<Object>()});
             clip.AddPPtrCurve(keys, "", Renderer::GetClassType(), "m_Material", PPtr<KavexScript>());
         },
         {1.0f, 1.0f + 1.0f / 30.0f}},
        {"position and float curves",
         [](AnimationClip& clip) {
             clip.AddPositionCurve(MakeCurve<Vector3f>({{-1, V3(0, 0, 0)}, {0.5f, V3(0, 0, 0)}}), "");
             clip.AddFloatCurve(MakeRamp(2, 0.0f, 3.0f), "", Renderer::GetClassType(), "m_Enabled", PPtr<KavexScript>());
         },
         {-1.0f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = NewClip();
        c.fill(*clip);
        // Events are pushed straight into the clip's own list, which tells the clip nothing. The
        // range is worked out anew only after the change is announced.
        clip->NotifyModified(false);
        EXPECT_EQ(clip->GetTimeRange(), c.range);
    }
}

TEST_F(AnimationClipTest, OnlyClipsForTheAnimatorStartTheirRangeFromTheCompiledClipAndChangesDropTheCache)
{
    for (bool legacy : {false, true})
    {
        SCOPED_TRACE(legacy ? "legacy" : "Animator");
        AnimationClip* clip = NewClip();
        clip->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(1, 0, 0)}}), "");
        clip->GetAnimationClipSettings().m_StopTime = 10.0f;
        // Built while the clip is not yet legacy, since a legacy clip gets no compiled form. Both
        // passes thus hold a compiled clip of length 10, and only the legacy flag can explain
        // their different ranges.
        clip->BuildMuscleClip();
        ASSERT_TRUE(clip->HasBuiltMuscleClip());
        clip->SetLegacy(legacy);
        clip->NotifyModified(false);
        EXPECT_EQ(clip->GetTimeRange(), std::make_pair(0.0f, legacy ? 1.0f : 10.0f));
        // Adding a curve does not drop the cached range, so the key at 20 stays unseen until
        // NotifyModified. After that both kinds end at 20: the compiled length of 10 is where the
        // Animator clip's range starts from, not a limit on it.
        clip->AddScaleCurve(MakeCurve<Vector3f>({{20, V3(1, 1, 1)}}), "Child");
        EXPECT_EQ(clip->GetTimeRange().second, legacy ? 1.0f : 10.0f) << "cached";
        clip->NotifyModified(false);
        EXPECT_EQ(clip->GetTimeRange().second, 20.0f);
    }
}

TEST_F(AnimationClipTest, BuildingTheCompiledClip)
{
    AnimationClip* legacy = NewClip(true);
    legacy->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(1, 0, 0)}}), "");
    legacy->BuildMuscleClip();
    EXPECT_EQ(legacy->GetMuscleClip(), nullptr) << "legacy clips have none";

    // A clip without curves still gets a constant, but an empty one: the pointer is set, the size
    // is 0 and the clip does not count as built. Code that needs real data has to ask
    // HasBuiltMuscleClip or GetMuscleClipIfBuilt; a non-null GetMuscleClip is not enough.
    AnimationClip* empty = NewClip();
    empty->EnsureMuscleClip();
    const kinora::ClipMuscleConstant* constant = empty->GetMuscleClip();
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(empty->GetMuscleClipSize(), 0u);
    EXPECT_FALSE(empty->HasBuiltMuscleClip());
    EXPECT_EQ(empty->GetMuscleClipIfBuilt(), nullptr);
    EXPECT_EQ(constant->m_Clip.Get(), nullptr);
    // Ensure accepts the empty constant as done. The unchanged pointer shows that repeated calls
    // on a clip without curves don't build again.
    empty->EnsureMuscleClip();
    EXPECT_EQ(empty->GetMuscleClip(), constant) << "the empty constant is not rebuilt";

    AnimationClip* clip = NewClip();
    clip->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(1, 0, 0)}}), "");
    clip->AddScaleCurve(MakeCurve<Vector3f>({{0, V3(1, 1, 1)}, {1, V3(2, 2, 2)}}), "Child");
    clip->AddFloatCurve(MakeRamp(2, 0.0f, 1.0f), "", Animator::GetClassType(), "MotionT.x", PPtr<KavexScript>());
    // One key with a weighted out tangent makes this curve differ from a plain ramp, and that is
    // what brings in the baking checked at the end of the test.
    AnimationCurve weighted = MakeRamp(2, 0.0f, 1.0f);
    weighted.GetKeysForEditing()[0].weightedMode = kOutWeighted;
    weighted.GetKeysForEditing()[0].outWeight = 0.8f;
    clip->AddFloatCurve(weighted, "", Renderer::GetClassType(), "m_Enabled", PPtr<KavexScript>());
    clip->GetAnimationClipSettings().m_LoopTime = true;
    clip->GetAnimationClipSettings().m_StopTime = 2.0f;
    clip->BuildMuscleClip();
    ASSERT_TRUE(clip->HasBuiltMuscleClip());
    EXPECT_EQ(clip->GetMuscleClipSize(), kinora::ComputeClipMuscleConstantBlobSize(*clip->GetMuscleClip()));
    // An empty path means the animated root, so the position curve on it sets this flag. The scale
    // curve sits on "Child" and has no part in it.
    EXPECT_TRUE(clip->HasGenericRootTransform()) << "the root's position curve";
    EXPECT_TRUE(clip->HasMotionFloatCurves());
    EXPECT_TRUE(clip->IsLoopTime());
    // The duration comes from the stop time of 2, although the curves end at 1.
    EXPECT_EQ(clip->GetClipDuration(), 2.0f);
    // One binding for each of the four curves: position, scale, MotionT.x and m_Enabled. Bindings
    // are counted here, not values; a position or a scale is one binding with three values.
    EXPECT_EQ(clip->GetBindingConstant().genericBindings.size(), 4u);
    // Position takes values 0 to 2 and scale 3 to 5, so the first float curve lands at 6.
    EXPECT_EQ(clip->GetMuscleClip()->m_IndexArray[0], 6) << "MotionT.x after the two transform curves' values";
    // High quality streams everything: the weighted curve's keys are the
    // baked ones, one per frame at 60 fps, far more than its two.
    const kinora::StreamedClip& streamed = clip->GetMuscleClip()->m_Clip.Get()->m_StreamedClip;
    EXPECT_GT(streamed.dataCount, 60u * 5u);
}

TEST_F(AnimationClipTest, UsersHearChangesAndDeletionAndListenersHearReleases)
{
    AnimationClip* clip = NewClip();
    clip->SetName("Walk");
    ClipUser* user = NewRegisteredObject<ClipUser>();
    // Links the clip to the user's list. From here on the clip's messages reach the user, and the
    // link is undone from either side when one of them is destroyed.
    clip->LinkUser(user->m_Users);
    ListenerRecord record;
    AnimationListener listener;
    // A listener is a separate channel from the user list. It is called directly with a number,
    // while users receive messages through the handlers of their class.
    listener.Set(&clip->GetListeners(), &record, &ListenerRecord::Hear);

    clip->SetName("Walk");
    EXPECT_TRUE(gNotices.empty()) << "the same name";
    // A new name, an announced change and a load each send one "modified", which makes three. The
    // listener hears a single 0 over the same steps, so not every change that users hear about
    // reaches it.
    clip->SetName("Run");
    clip->NotifyModified(true);
    clip->AwakeFromLoad(0);
    EXPECT_EQ(gNotices, (std::vector<std::string>{"modified", "modified", "modified"}));
    EXPECT_EQ(record.arguments, std::vector<int>{0}) << "the compiled clip was released";

    // Destroying the clip tells the users, calls the listener with 1 and detaches both. Afterwards
    // the listener has no list and the user's list is empty, so neither points to the dead clip.
    DestroySingleObject(clip);
    EXPECT_EQ(gNotices.back(), "deleted clip");
    EXPECT_EQ(record.arguments, (std::vector<int>{0, 1})) << "detached before the compiled clip went";
    EXPECT_EQ(listener.GetList(), nullptr);
    EXPECT_EQ(user->m_Users.GetSize(), 0u);
}

TEST_F(AnimationClipTest, EventsFireForTheWindowsTheAnimatorPasses)
{
    GameObject* object = MakeGameObject();
    // The receiving script has to sit on the object whose transform is passed to
    // FireEventsInWindow, since its calls are what fill gEventCalls.
    AddScript(*object, Script("EventReceiver"));
    struct Case
    {
        const char* name;
        float length;
        bool loop;
        float from;
        float to;
        float speed;
        bool fireLoopStart;
        std::vector<std::string> calls;
    };
    const std::string at0 = "OnInt:0";
    const std::string at7 = "OnInt:7";
    // With length 1, the window from 0.5 to 2.5 meets event 7 at 0.7 and 1.7 and event 0 at 1.0
    // and 2.0. Without the loop start flag the one at 2.0 is left out, which is the last call
    // going forward and the first going backward. A speed whose sign is against the window's
    // direction fires nothing, and -0 counts as negative. The window's start is excluded and its
    // end included, so 0 to 0.7 fires only 7.
    const Case cases[] = {
        {"forward over three repeats", 1.0f, true, 0.5f, 2.5f, 1.0f, false, {at7, at0, at7}},
        {"the same with the loop start", 1.0f, true, 0.5f, 2.5f, 1.0f, true, {at7, at0, at7, at0}},
        {"forward at a negative speed", 1.0f, true, 0.5f, 2.5f, -1.0f, true, {}},
        {"forward at -0", 1.0f, true, 0.5f, 2.5f, -0.0f, true, {}},
        {"not looping", 1.0f, false, 0.5f, 2.5f, 1.0f, true, {at7}},
        {"length 0 fires each event at most once", 0.0f, true, -1.0f, 2.5f, 1.0f, true, {at0, at7}},
        {"an empty window", 1.0f, true, 0.7f, 0.7f, 1.0f, true, {}},
        {"the window's end is inside, its start is not", 1.0f, false, 0.0f, 0.7f, 1.0f, true, {at7}},
        {"backward over three repeats", 1.0f, true, 2.5f, 0.5f, -1.0f, false, {at7, at0, at7}},
        {"the same with the loop start", 1.0f, true, 2.5f, 0.5f, -1.0f, true, {at0, at7, at0, at7}},
        {"backward, not looping", 1.0f, false, 2.5f, 0.5f, -1.0f, true, {at7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own clip, because length and looping are fixed when it is built. The
        // events are given in order of time.
        AnimationClip* clip = ClipWithEvents(c.length, c.loop, {Event(0.0f, 0), Event(0.7f, 7)});
        AnimationClipEventInfo window;
        window.m_Clip = clip;
        window.m_PreviousTime = c.from;
        window.m_Time = c.to;
        window.m_Speed = c.speed;
        window.m_FireLoopStart = c.fireLoopStart;
        // The log is shared by all cases, so it is emptied just before firing; otherwise the calls
        // of the previous case would be compared too.
        gEventCalls.clear();
        clip->FireEventsInWindow(window, *object->GetTransformPtr());
        EXPECT_EQ(gEventCalls, c.calls);
    }

    // A window over more repeats than can be walked ends: only its last
    // repeats are walked.
    AnimationClip* clip = ClipWithEvents(1.0f, true, {Event(0.0f, 0), Event(0.7f, 7)});
    AnimationClipEventInfo window;
    window.m_PreviousTime = 0.0f;
    // At 1e30 neighbouring floats lie far more than 1 apart, so adding one clip length leaves the
    // time unchanged. A walk that stepped through the repeats that way would never reach the end.
    window.m_Time = 1e30f;
    gEventCalls.clear();
    clip->FireEventsInWindow(window, *object->GetTransformPtr());
    // Two events per repeat and at most 4096 repeats walked give the upper bound. The exact number
    // of calls is left open.
    EXPECT_LE(gEventCalls.size(), 2u * 4096u);
}

namespace
{
// The first curve of a clip's binding with this path and attribute class.
int32_t CurveIndexOf(const AnimationClip& clip, const char* path, bool transform)
{
    // Bindings store a CRC-32 of the path and not its text, so the path is hashed the same way
    // before comparing.
    const uint32_t hash = Crc32Finish(Crc32UpdateWithTable(Crc32Init(), path, std::strlen(path)));
    int32_t index = 0;
    for (const GenericBinding& binding : clip.GetBindingConstant().genericBindings)
    {
        if (binding.path == hash && IsTransformBinding(binding) == transform)
            return index;
        // The index counts values and not bindings, to match the compiled clip's value arrays. If
        // a position binding comes first, the next binding starts at 3; a float binding moves the
        // index on by 1.
        index += IsTransformBinding(binding) ? GetTransformBindingComponentCount(binding.attribute) : 1;
    }
    // No binding matched. Callers assert that the index is not negative before they use it on an
    // array.
    return -1;
}

std::vector<float> ReferencePoseOf(const AnimationClip& clip)
{
    const kinora::ClipMuscleConstant* c = clip.GetMuscleClip();
    // A clip without a compiled form and one without a reference pose both give an empty vector.
    // Otherwise the values are copied, so the result stays valid if the clip is built again.
    if (!c || c->m_ValueArrayReferencePose.IsNull())
        return {};
    return std::vector<float>(c->m_ValueArrayReferencePose.Get(), c->m_ValueArrayReferencePose.Get() + c->m_ValueArrayReferencePoseCount);
}

// Component n of the arm runs from 0 to 2 * (n + 1) * scale within one second. With scale 1 it
// ends at (2, 4, 6), so the values tell both the component and the clip they came from.
AnimationClip* ArmClip(float scale)
{
    AnimationClip* clip = NewClip();
    clip->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(2 * scale, 4 * scale, 6 * scale)}}), "Arm");
    return clip;
}

// The pose is read only when the flag is set as well as the clip, and only during a build, so this
// has to be called before BuildMuscleClip.
void ReferTo(AnimationClip& clip, const AnimationClip* reference, float time)
{
    clip.GetAnimationClipSettings().m_HasReferencePose = true;
    clip.GetAnimationClipSettings().m_ReferencePoseClip = PPtr<AnimationClip>(reference);
    clip.GetAnimationClipSettings().m_ReferencePoseTime = time;
}
} // namespace

TEST_F(AnimationClipTest, TheAdditiveReferencePoseHoldsTheReferenceClipsValuesForTheCurvesBothAnimate)
{
    AnimationClip* reference = ArmClip(1.0f);
    reference->AddFloatCurve(MakeCurve<float>({{0, 0.0f}, {1, 10.0f}}), "", Animator::GetClassType(), "MotionT.x", PPtr<KavexScript>());
    // Its arm moves half as far as the reference's. At 0.5 its own values would be (0.5, 1, 1.5)
    // against the reference's (1, 2, 3), so the pose shows which clip was sampled.
    AnimationClip* clip = ArmClip(0.5f);
    clip->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(1, 1, 1)}}), "Leg");
    clip->AddFloatCurve(MakeRamp(2, 0.0f, 1.0f), "", Animator::GetClassType(), "MotionT.x", PPtr<KavexScript>());
    ReferTo(*clip, reference, 0.5f);
    clip->BuildMuscleClip();

    EXPECT_TRUE(reference->HasBuiltMuscleClip()) << "the reference is built to be sampled";
    const std::vector<float> pose = ReferencePoseOf(*clip);
    // The pose has a place for every value of the clip, in the clip's own order, including those
    // the reference does not animate. That is why indices found in the clip's binding also fit the
    // pose.
    ASSERT_EQ(pose.size(), clip->GetMuscleClip()->m_ValueArrayDeltaCount);
    const int32_t arm = CurveIndexOf(*clip, "Arm", true), leg = CurveIndexOf(*clip, "Leg", true), motion = clip->GetMuscleClip()->m_IndexArray[0];
    ASSERT_TRUE(arm >= 0 && leg >= 0 && motion >= 0);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(pose[arm + c], 1.0f + 1.0f * c, 1e-3f) << "the reference's arm at its time 0.5, component " << c;
        // Values that the reference lacks stay at 0. They are not filled from the clip's own
        // curve, which is no longer at 0 by time 0.5.
        EXPECT_EQ(pose[leg + c], 0.0f) << "the reference has no leg";
    }
    // Halfway along the reference's run from 0 to 10. The clip's own MotionT.x ends at 1 and could
    // not give 5.
    EXPECT_NEAR(pose[motion], 5.0f, 1e-3f);

    AnimationClip* plain = ArmClip(1.0f);
    plain->GetAnimationClipSettings().m_ReferencePoseClip = PPtr<AnimationClip>(reference);
    plain->BuildMuscleClip();
    EXPECT_EQ(plain->GetMuscleClip()->m_ValueArrayReferencePoseCount, 0u) << "without the flag the reference is not read";
    EXPECT_TRUE(ReferencePoseOf(*plain).empty());

    AnimationClip* self = ArmClip(1.0f);
    ReferTo(*self, self, 0.25f);
    self->BuildMuscleClip();
    const std::vector<float> own = ReferencePoseOf(*self);
    ASSERT_EQ(own.size(), 3u);
    // With flat ends the curve follows 3t^2 - 2t^3. At t = 0.25 that is 0.1875 - 0.03125 =
    // 0.15625, and 6 times this is 0.9375, where a straight line would give 1.5.
    EXPECT_NEAR(own[2], 6.0f * (3 * 0.0625f - 2 * 0.015625f), 1e-3f) << "its own flat-ended curve at 0.25";

    AnimationClip* a = ArmClip(1.0f);
    AnimationClip* b = ArmClip(2.0f);
    ReferTo(*a, b, 1.0f);
    ReferTo(*b, a, 1.0f);
    // Only a is built by hand. That builds b to sample it, and b in turn needs a, whose curves can
    // already be sampled at that point. At time 1 the z values are the end keys: 12 from b with
    // scale 2 and 6 from a with scale 1.
    a->BuildMuscleClip();
    const std::vector<float> fromB = ReferencePoseOf(*a), fromA = ReferencePoseOf(*b);
    ASSERT_EQ(fromB.size(), 3u);
    ASSERT_EQ(fromA.size(), 3u);
    EXPECT_NEAR(fromB[2], 12.0f, 1e-3f);
    EXPECT_NEAR(fromA[2], 6.0f, 1e-3f) << "building one built the other, which sampled the first";
}

TEST_F(AnimationClipTest, BuildingTheCompiledClipFillsItsStartAndStopValues)
{
    AnimationClip* clip = ArmClip(1.0f);
    clip->BuildMuscleClip();
    const kinora::ClipMuscleConstant* c = clip->GetMuscleClip();
    ASSERT_NE(c, nullptr);
    const int32_t arm = CurveIndexOf(*clip, "Arm", true);
    ASSERT_GE(arm, 0);
    // Checked before the loop, because it reads arm to arm + 2 from a bare array. The cast is
    // sound since arm was just found to be non-negative.
    ASSERT_GT(c->m_ValueArrayDeltaCount, uint32_t(arm + 2));
    for (int component = 0; component < 3; ++component)
    {
        EXPECT_NEAR(c->m_ValueArrayDelta[arm + component].m_Start, 0.0f, 1e-4f) << component;
        // The stop values are the curve's end at time 1, which is also the default stop time: 2, 4
        // and 6.
        EXPECT_NEAR(c->m_ValueArrayDelta[arm + component].m_Stop, 2.0f * (component + 1), 1e-3f) << component;
    }
}

TEST_F(AnimationClipTest, ClipsWithoutAReadableReferenceKeepAReferencePoseOfNoValues)
{
    AnimationClip* gone = NewClip();
    // The reference is taken while the clip is alive and the clip is then destroyed, so what
    // remains is a set reference that leads to nothing, not a null one.
    const PPtr<AnimationClip> goneReference(gone);
    DestroySingleObject(gone);
    AnimationClip* empty = NewClip(); // no curves: an empty compiled clip
    struct Case
    {
        const char* name;
        PPtr<AnimationClip> reference;
    };
    const Case cases[] = {
        {"a reference that no longer resolves", goneReference},
        {"a reference whose compiled clip is empty", PPtr<AnimationClip>(empty)},
    };
    // Failing to read the reference does not fail the build. The clip is compiled as usual and its
    // pose has a count of 0 and a null pointer, so a reader has to check the count even when the
    // reference flag is set.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = ArmClip(1.0f);
        clip->GetAnimationClipSettings().m_HasReferencePose = true;
        clip->GetAnimationClipSettings().m_ReferencePoseClip = c.reference;
        clip->BuildMuscleClip();
        ASSERT_TRUE(clip->HasBuiltMuscleClip());
        EXPECT_EQ(clip->GetMuscleClip()->m_ValueArrayReferencePoseCount, 0u);
        EXPECT_TRUE(clip->GetMuscleClip()->m_ValueArrayReferencePose.IsNull());
    }
    // The reference got its empty constant only because the build asked for it; the test never
    // builds it directly.
    EXPECT_NE(empty->GetMuscleClip(), nullptr) << "the empty reference was built to be read";
    EXPECT_EQ(empty->GetMuscleClipSize(), 0u);
}

TEST_F(AnimationClipTest, ApplyingTheSettingsLeavesStartAtOriginAsTheBuilderMadeIt)
{
    AnimationClip* clip = ArmClip(1.0f);
    clip->BuildMuscleClip();
    ASSERT_TRUE(clip->HasBuiltMuscleClip());
    // The clip hands out its constant as read-only. The const is cast away so that the flag can be
    // given a known value and the settings applied again to the very same constant.
    kinora::ClipMuscleConstant& constant = const_cast<kinora::ClipMuscleConstant&>(*clip->GetMuscleClip());
    // Both values are tried, because a function that forced the flag to one fixed value would
    // still pass with the other case missing.
    for (bool startAtOrigin : {false, true})
    {
        constant.m_StartAtOrigin = startAtOrigin;
        clip->ApplyClipSettings(clip->GetAnimationClipSettings(), false, constant);
        EXPECT_EQ(constant.m_StartAtOrigin, startAtOrigin);
    }
}

TEST_F(AnimationClipTest, LegacyClipsStayWithoutACompiledClipAndEachEnsureTriesAgain)
{
    AnimationClip* legacy = NewClip(true);
    legacy->AddPositionCurve(MakeCurve<Vector3f>({{0, V3(0, 0, 0)}, {1, V3(1, 0, 0)}}), "");
    // For a legacy clip Ensure leaves the pointer null, unlike a clip without curves, which keeps
    // an empty constant that later calls accept. The null is what lets the Ensure after
    // SetLegacy(false) build for real.
    legacy->EnsureMuscleClip();
    EXPECT_EQ(legacy->GetMuscleClip(), nullptr);
    legacy->SetLegacy(false);
    legacy->EnsureMuscleClip();
    EXPECT_TRUE(legacy->HasBuiltMuscleClip()) << "nothing was left behind that stops the next build";
}

TEST_F(AnimationClipTest, ReferencesToItselfOrBackBuildEachClipOnce)
{
    // Every build first tells the clip's listeners that its compiled clip goes.
    AnimationClip* self = ArmClip(1.0f);
    // Covers the two shapes of a cycle: a clip that refers to itself, and two clips that refer to
    // each other.
    ReferTo(*self, self, 0.5f);
    AnimationClip* a = ArmClip(1.0f);
    AnimationClip* b = ArmClip(2.0f);
    ReferTo(*a, b, 0.5f);
    ReferTo(*b, a, 0.5f);
    ListenerRecord selfRecord, aRecord, bRecord;
    AnimationListener selfListener, aListener, bListener;
    // The listeners are attached before anything is built, so the number of zeros in a record
    // equals the number of builds of that clip.
    selfListener.Set(&self->GetListeners(), &selfRecord, &ListenerRecord::Hear);
    aListener.Set(&a->GetListeners(), &aRecord, &ListenerRecord::Hear);
    bListener.Set(&b->GetListeners(), &bRecord, &ListenerRecord::Hear);

    self->BuildMuscleClip();
    // Building a starts b, and b refers back to a, which is already being built. A second start of
    // a would add another 0 to its record, or never end.
    a->BuildMuscleClip();
    EXPECT_EQ(selfRecord.arguments, std::vector<int>{0}) << "not rebuilt to sample itself";
    EXPECT_EQ(aRecord.arguments, std::vector<int>{0});
    // The test never builds b itself, so its single 0 comes from a's need to sample it.
    EXPECT_EQ(bRecord.arguments, std::vector<int>{0}) << "built once, for a";
    EXPECT_TRUE(a->HasBuiltMuscleClip() && b->HasBuiltMuscleClip() && self->HasBuiltMuscleClip());
}
