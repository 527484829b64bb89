// The animation playables and output as scripts hold them: each kind takes
// the null handle or one of its own playables and refuses another kind's,
// compares by handle and version, and starts from its null value; the
// controller playable takes its handle once. Also the override controller's
// dirty callback and the human description's bone records.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimationPosePlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AnimationPlayableScriptTests
{
namespace M = QuarnEngine::Animations;
using QuarnEngine::Playables::PlayableHandle;

// Both fields must match: the same node under another version counts as a different handle, so
// comparing the pointer alone would accept a stale one.
bool SameManagedHandle(const PlayableHandle& a, const PlayableHandle& b)
{
    return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version;
}

// The unused pointer parameter is there to fit the callback type that the static entry below
// takes.
void RegisterAnimationPlayableTestInternalCalls(void*)
{
    RegisterAllInternalCalls();
}
// A namespace-scope object, so its constructor hands the function over during static
// initialization, ahead of any fixture's SetUp and the domain start in it.
StaticInitCleanupEntry gAnimationPlayableTestInternalCallsStaticInit(&RegisterAnimationPlayableTestInternalCalls, nullptr, 10);

// The script the dirty callback calls.
int gDirtyCalls = 0;
// Stands in for a user script. OnDirty is static, so the delegate made from it needs no target
// object, and the only trace of a call is the global counter.
struct DirtyListener : KavexObject
{
    static void OnDirty() { ++gDirtyCalls; }
};
} // namespace AnimationPlayableScriptTests

// Gives the C++ struct a managed class, which tests reach through gKavexClassSlot<DirtyListener>.
// The method string must stay equal to the one passed to ManagedMethod, since the lookup goes by
// name and parameter count.
KX_CLASS("AnimationPlayableScriptTests.dll", "AnimationPlayableScriptTests", "DirtyListener", AnimationPlayableScriptTests::DirtyListener, KavexObject)
    kx.StaticMethod<&Self::OnDirty>("OnDirty");
KX_END()

namespace AnimationPlayableScriptTests
{
// Brings up the managed domain, the object model, the script manager and a playable graph for each
// test, and supplies the helpers that carry handles from native playables into managed
// constructors.
class AnimationPlayableScriptTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once; gtest then skips the test body but still runs
        // TearDown, which copes because resetting an empty m_Graph does nothing.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {QuarnEngine::kAnimationModuleImage, 2}});
        // Made last, once the domain, object model and manager are up; TearDown undoes it first.
        m_Graph = std::make_unique<TestPlayableGraph>();
    }
    void TearDown() override
    {
        // The graph goes before the base fixture tears down the object model it was created under.
        m_Graph.reset();
        ObjectModelTest::TearDown();
    }
    // Turns a native playable's handle into the managed struct by copying its bytes, so no managed
    // code runs and no kind check is made on the way.
    static PlayableHandle ManagedHandle(Playable& playable)
    {
        const HPlayable native = playable.GetHandle();
        PlayableHandle handle{};
        // The byte copy needs equal size and equal field order; this check covers the size, so a
        // change to either struct's fields has to be mirrored in the other.
        static_assert(sizeof(handle) == sizeof(native), "one layout");
        std::memcpy(&handle, &native, sizeof(handle));
        return handle;
    }
    // The struct made by its managed constructor from the handle, or the exception's class.
    template <class Kind>
    static ManagedCallResult Construct(PlayableHandle handle, Kind& made)
    {
        // Clears whatever the caller passed, so nothing from an earlier construction can be
        // mistaken for this one's result.
        made = Kind{};
        // An instance method of a value type runs on the boxed value, so the constructor writes
        // into the box and not into `made`.
        KavexObject* box = KavexValueBox(gKavexClassSlot<Kind>, &made);
        // The value-type argument is passed by address. The 1 is the parameter count that goes
        // with the name in the lookup.
        const ManagedCallResult result = CallManaged(ManagedMethod(gKavexClassSlot<Kind>, ".ctor", 1), box, {&handle});
        // Read back even when the constructor threw, so callers should look at the result's
        // exception before relying on `made`.
        made = *static_cast<const Kind*>(KavexObjectUnbox(box));
        return result;
    }
    // What the kind's constructor does with that handle: "" when it takes it.
    template <class Kind>
    static std::string Taken(PlayableHandle handle)
    {
        Kind made;
        const ManagedCallResult result = Construct(handle, made);
        // The stored handle is compared only on success. A mismatch is a non-fatal failure, so the
        // caller still gets its string back.
        if (result.exception.empty())
        {
            EXPECT_TRUE(SameManagedHandle(made.m_Handle, handle));
        }
        return result.exception;
    }

    // Owned per test. `**m_Graph` goes first through the unique_ptr and then through
    // TestPlayableGraph's own operator to reach the PlayableGraph.
    std::unique_ptr<TestPlayableGraph> m_Graph;
};

TEST_F(AnimationPlayableScriptTest, EachKindTakesTheNullHandleOrOneOfItsOwnPlayablesAndRefusesAnyOther)
{
    PlayableGraph& graph = **m_Graph;
    // The leading `::` picks the native class; the managed struct of the same name is reached
    // through `M::`.
    const PlayableHandle clip = ManagedHandle(*graph.CreatePlayable<::AnimationClipPlayable>());
    const PlayableHandle mixer = ManagedHandle(*graph.CreatePlayable<::AnimationMixerPlayable>());
    const PlayableHandle pose = ManagedHandle(*graph.CreatePlayable<::AnimationPosePlayable>());
    const PlayableHandle layers = ManagedHandle(*graph.CreatePlayable<::AnimationLayerMixerPlayable>());
    const PlayableHandle controller = ManagedHandle(*graph.CreatePlayable<::AnimatorControllerPlayable>());
    // A mixer of a state: the managed mixer class too.
    const PlayableHandle stateMixer = ManagedHandle(*graph.CreatePlayable<::AnimationStateMachineMixerPlayable>());
    // Value-initialized: null pointer and version 0, the same contents that get_Null is expected
    // to return.
    const PlayableHandle none{};
    const std::string refused = "InvalidCastException";

    EXPECT_EQ(Taken<M::AnimationClipPlayable>(clip), "");
    EXPECT_EQ(Taken<M::AnimationClipPlayable>(mixer), refused);
    EXPECT_EQ(Taken<M::AnimationMixerPlayable>(mixer), "");
    EXPECT_EQ(Taken<M::AnimationMixerPlayable>(stateMixer), "");
    EXPECT_EQ(Taken<M::AnimationMixerPlayable>(pose), refused);
    EXPECT_EQ(Taken<M::AnimationPosePlayable>(pose), "");
    EXPECT_EQ(Taken<M::AnimationPosePlayable>(layers), refused);
    EXPECT_EQ(Taken<M::AnimationLayerMixerPlayable>(layers), "");
    EXPECT_EQ(Taken<M::AnimationLayerMixerPlayable>(clip), refused);
    EXPECT_EQ(Taken<M::AnimatorControllerPlayable>(controller), "");
    EXPECT_EQ(Taken<M::AnimatorControllerPlayable>(clip), refused);
    // No playable of these three kinds is made here, so each of the five handles is foreign to all
    // of them: 15 refusals in total. The null handle is then accepted by the same three.
    for (const PlayableHandle handle : {clip, mixer, pose, layers, controller})
    {
        EXPECT_EQ(Taken<M::AnimationMotionXToDeltaPlayable>(handle), refused);
        EXPECT_EQ(Taken<M::AnimationOffsetPlayable>(handle), refused);
        EXPECT_EQ(Taken<M::AnimationRemoveScalePlayable>(handle), refused);
    }
    EXPECT_EQ(Taken<M::AnimationMotionXToDeltaPlayable>(none), "");
    EXPECT_EQ(Taken<M::AnimationOffsetPlayable>(none), "");
    EXPECT_EQ(Taken<M::AnimationRemoveScalePlayable>(none), "");
    EXPECT_EQ(Taken<M::AnimationClipPlayable>(none), "");

    // Taken returns only the exception's class, so the message is checked through Construct
    // directly.
    M::AnimationClipPlayable made;
    const ManagedCallResult wrong = Construct(mixer, made);
    EXPECT_EQ(wrong.message, "The handle is not the handle of an AnimationClipPlayable.");
}

TEST_F(AnimationPlayableScriptTest, KindsCompareByHandleAndVersionAndStartFromTheNullHandle)
{
    // Only its address matters, as a non-null pointer to compare. The structs below are filled by
    // aggregate initialization, which bypasses the managed constructor and its kind check.
    int node = 0;
    const auto equal = [](M::AnimationClipPlayable a, M::AnimationClipPlayable b) {
        // The receiver is boxed while the argument goes by address; both are the lambda's own
        // copies, so they live through the call.
        KavexObject* box = KavexValueBox(gKavexClassSlot<M::AnimationClipPlayable>, &a);
        const ManagedCallResult result = CallManaged(ManagedMethod(gKavexClassSlot<M::AnimationClipPlayable>, "Equals", 1), box, {&b});
        EXPECT_EQ(result.exception, "");
        return Unboxed<bool>(result);
    };
    // Three cases: equal pointer and version 4; equal pointer but versions 4 and 6; equal version
    // 4 but one pointer null. Only the first is equal, so neither field decides alone.
    EXPECT_TRUE(equal(M::AnimationClipPlayable{{&node, 4}}, M::AnimationClipPlayable{{&node, 4}}));
    EXPECT_FALSE(equal(M::AnimationClipPlayable{{&node, 4}}, M::AnimationClipPlayable{{&node, 6}}));
    EXPECT_FALSE(equal(M::AnimationClipPlayable{{&node, 4}}, M::AnimationClipPlayable{{nullptr, 4}}));

    // The getter is static, hence no instance.
    const ManagedCallResult null = CallManaged(ManagedMethod(gKavexClassSlot<M::AnimationPosePlayable>, "get_Null", 0), nullptr);
    const M::AnimationPosePlayable value = Unboxed<M::AnimationPosePlayable>(null);
    EXPECT_EQ(value.m_Handle.m_Handle, nullptr);
    EXPECT_EQ(value.m_Handle.m_Version, 0u);

    ::AnimationPlayableOutput* native = (*m_Graph)->CreateOutput<::AnimationPlayableOutput>();
    const HPlayableOutput handle = native->GetHandle();
    QuarnEngine::Animations::AnimationPlayableOutput wrapped{};
    // Fills the field directly instead of through a constructor. The size is the native handle's,
    // so the managed handle must keep the same layout.
    std::memcpy(&wrapped.m_Handle, &handle, sizeof(handle));
    KavexObject* box = KavexValueBox(gKavexClassSlot<QuarnEngine::Animations::AnimationPlayableOutput>, &wrapped);
    const ManagedCallResult taken =
        CallManaged(ManagedMethod(gKavexClassSlot<QuarnEngine::Animations::AnimationPlayableOutput>, "GetHandle", 0), box);
    const auto back = Unboxed<QuarnEngine::Playables::PlayableOutputHandle>(taken);
    EXPECT_EQ(back.m_Handle, static_cast<void*>(handle.m_Node));
    EXPECT_EQ(back.m_Version, handle.m_Version);
    // Checks the link in the other direction: the native output names the managed struct's class
    // as its type.
    EXPECT_EQ(native->GetPlayableOutputType(), gKavexClassSlot<QuarnEngine::Animations::AnimationPlayableOutput>);
}

TEST_F(AnimationPlayableScriptTest, AControllerPlayableTakesItsHandleOnceAndOnlyOfItsKind)
{
    PlayableGraph& graph = **m_Graph;
    const PlayableHandle controller = ManagedHandle(*graph.CreatePlayable<::AnimatorControllerPlayable>());
    const PlayableHandle clip = ManagedHandle(*graph.CreatePlayable<::AnimationClipPlayable>());
    KavexMethod* setHandle = ManagedMethod(gKavexClassSlot<QuarnEngine::Animations::AnimatorControllerPlayable>, "SetHandle", 1);
    // Writes the box back into `playable` after each call, so state carries from one call to the
    // next; without that the third call below would start from an empty handle again.
    const auto set = [setHandle](QuarnEngine::Animations::AnimatorControllerPlayable& playable, PlayableHandle handle) {
        KavexObject* box = KavexValueBox(gKavexClassSlot<QuarnEngine::Animations::AnimatorControllerPlayable>, &playable);
        const ManagedCallResult result = CallManaged(setHandle, box, {&handle});
        playable = *static_cast<const QuarnEngine::Animations::AnimatorControllerPlayable*>(KavexObjectUnbox(box));
        return result.exception;
    };
    QuarnEngine::Animations::AnimatorControllerPlayable playable{};
    EXPECT_EQ(set(playable, clip), "InvalidCastException");
    // A refused handle must leave the playable empty, otherwise the valid one that follows would
    // be rejected as a second set.
    EXPECT_EQ(playable.m_Handle.m_Handle, nullptr);
    EXPECT_EQ(set(playable, controller), "");
    EXPECT_TRUE(SameManagedHandle(playable.m_Handle, controller));
    // Even the very handle it already holds is refused, and with a different exception from the
    // wrong-kind case.
    EXPECT_EQ(set(playable, controller), "InvalidOperationException") << "it holds a valid handle already";
}

TEST_F(AnimationPlayableScriptTest, InvalidatingAnOverrideControllerCallsItsDirtyCallbackWhenItHasOne)
{
    AnimatorOverrideController* native = NewRegisteredObject<AnimatorOverrideController>();
    auto* controller = reinterpret_cast<QuarnEngine::AnimatorOverrideController*>(Scripting::ScriptingWrapperFor(native));
    // Fatal, because the wrapper is dereferenced further down to store the callback.
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(KavexObjectGetClass(controller), gKavexClassSlot<QuarnEngine::AnimatorOverrideController>);
    EXPECT_TRUE(KavexClassIsSubclassOf(gKavexClassSlot<QuarnEngine::AnimatorOverrideController>, gKavexClassSlot<QuarnEngine::RuntimeAnimatorController>,
                                       false));
    // Called with no instance: the controller is the method's argument, which lets the null case
    // at the end be tested as an ordinary call.
    KavexMethod* invalidate = ManagedMethod(gKavexClassSlot<QuarnEngine::AnimatorOverrideController>, "OnInvalidateOverrideController", 1);
    // The counter is a global that outlives a test, so it is reset before anything can raise it.
    gDirtyCalls = 0;
    EXPECT_EQ(CallManaged(invalidate, nullptr, {controller}).exception, "") << "no callback set";
    System::Delegate* callback = CorlibDelegateCreate(gKavexClassSlot<QuarnEngine::AnimatorOverrideController::DirtyCallback>, nullptr,
                                                      ManagedMethod(gKavexClassSlot<DirtyListener>, "OnDirty", 0));
    // A reference stored into a managed object goes through the write barrier so the garbage
    // collector learns of it; a plain assignment could leave the delegate unseen and collected.
    KavexGCWriteBarrier(&controller->m_OnDirty, static_cast<QuarnEngine::AnimatorOverrideController::DirtyCallback*>(callback));
    EXPECT_EQ(CallManaged(invalidate, nullptr, {controller}).exception, "");
    EXPECT_EQ(gDirtyCalls, 1);
    // A null controller raises, unlike a missing callback, which is passed over silently. The
    // count stays at 1, so the listener was not reached.
    EXPECT_EQ(CallManaged(invalidate, nullptr, {nullptr}).exception, "NullReferenceException");
    EXPECT_EQ(gDirtyCalls, 1);
}

TEST_F(AnimationPlayableScriptTest, TheBoneRecordsCarryTheHumanDescriptionsFieldsByName)
{
    // One managed struct with its expected fields, each as a pair of field name and type name.
    struct Expected
    {
        KavexClass* klass;
        std::vector<std::pair<const char*, const char*>> fields;
    };
    const Expected records[] = {
        {gKavexClassSlot<QuarnEngine::HumanBone>,
         {{"m_TransformName", "String"}, {"m_BodyPartName", "String"}, {"m_LimitMin", "Vector3"}, {"m_LimitMax", "Vector3"},
          {"m_LimitCenter", "Vector3"}, {"m_LimitAxisLength", "Single"}, {"m_UseLimits", "Boolean"}}},
        {gKavexClassSlot<QuarnEngine::SkeletonBone>,
         {{"m_TransformName", "String"}, {"m_ParentTransformName", "String"}, {"m_Position", "Vector3"}, {"m_Rotation", "Quaternion"},
          {"m_Scale", "Vector3"}}},
    };
    for (const Expected& record : records)
    {
        ASSERT_NE(record.klass, nullptr);
        EXPECT_TRUE(KavexClassIsValueType(record.klass)) << KavexClassGetName(record.klass);
        // Only the listed fields are looked up, so an additional field or a different order does
        // not fail the test.
        for (const auto& [name, type] : record.fields)
        {
            KavexField* field = KavexClassGetFieldFromName(record.klass, name);
            // Fatal, since the field is passed on to the type lookup next; it ends the whole test,
            // not just this record.
            ASSERT_NE(field, nullptr) << name;
            // Names are compared as text and are the runtime's own: a C# float reads "Single" and
            // a bool "Boolean".
            EXPECT_STREQ(KavexClassGetName(KavexTypeGetClass(KavexFieldGetType(field))), type) << name;
        }
    }
}
} // namespace AnimationPlayableScriptTests
