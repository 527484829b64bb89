// The legacy blend: weights by layer, rotations with aligned signs, enum
// fields from the heaviest state, additive states, one wake-up per run of
// field writes to a component, and the change notification of the moved
// transforms.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Modules/Animation/Animation.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Modules/Animation/LegacyAnimationFixture.h"

namespace
{
using AnimationTests::KeySpec;
using AnimationTests::MakeCurve;

// A component of two animatable fields that counts its wake-ups after animation writes.
class BlendProbe final : public Behaviour
{
public:
    BlendProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType();
    const Type* GetType() const override;
    DECLARE_OBJECT_TRANSFER();
    // Only mode 16 is counted. Wake-ups with another mode, such as those that may come from
    // creating or attaching the probe, leave the counter at 0, so the enum test can expect exactly
    // 1.
    void AwakeFromLoad(int32_t mode) override
    {
        Behaviour::AwakeFromLoad(mode);
        if (mode == 16)
            ++m_AnimationWakeUps;
    }
    float m_A = 0.0f;
    float m_B = 0.0f;
    int32_t m_AnimationWakeUps = 0;

protected:
    // Both manager hooks are empty, so the probe joins no update list and its fields change only
    // through what animation writes to them.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

Type gBlendProbeType;
const Type* BlendProbe::GetClassType() { return &gBlendProbeType; }
const Type* BlendProbe::GetType() const { return &gBlendProbeType; }
template <class TransferFunction>
void BlendProbe::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // These strings are the attribute names that FloatClip binds its curves to. Rename one here
    // and the curve in the enum test no longer finds its field.
    transfer.Transfer(m_A, "m_A");
    transfer.Transfer(m_B, "m_B");
}
IMPLEMENT_OBJECT_TRANSFER(BlendProbe)

class AnimationBlendTest : public LegacyAnimationTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&gBlendProbeType, Behaviour::GetClassType(), "BlendProbe", "", 5790, sizeof(BlendProbe), false, true);
        // The factory has to be in the descriptor before it is registered, because
        // NewRegisteredObject<BlendProbe> relies on the registered class being able to produce an
        // instance.
        desc.init.factory = &ProduceObjectOfClass<BlendProbe>;
        RegisterRuntimeType(desc);
    }

    // Filled by position in the tests, so the member order is part of the contract: {ten, 0.6f, 1}
    // is weight 0.6 on layer 1 in normal blend mode, and a fourth value picks the additive mode.
    struct PlayingState
    {
        AnimationClip* clip;
        float weight;
        int32_t layer = 0;
        int32_t blendMode = kBlendModeBlend;
    };
    // A fresh component on a fresh object with one playing state per entry, sampled once.
    Animation& Sample(std::initializer_list<PlayingState> entries, GameObject* object = nullptr, bool physics = false)
    {
        if (!object)
            object = MakeGameObject();
        Animation* animation = NewRegisteredObject<Animation>();
        object->AddComponentInternal(animation);
        dynamic_array<PPtr<AnimationClip>> clips(kMemTempAlloc);
        for (const PlayingState& entry : entries)
            clips.push_back(PPtr<AnimationClip>::FromInstanceID(entry.clip->GetInstanceID()));
        animation->SetClips(clips);
        animation->SetAnimatePhysics(physics);
        animation->BuildAnimationStates();
        // The n-th state is taken to belong to the n-th entry, which relies on the states being
        // built in the order of the clip list. An entry out of step would give a clip another
        // clip's weight and layer.
        int32_t i = 0;
        for (const PlayingState& entry : entries)
        {
            AnimationState& state = *animation->GetStateAtIndex(i++);
            state.SetEnabled(true);
            state.SetWeight(entry.weight);
            state.SetLayer(entry.layer);
            state.SetBlendMode(entry.blendMode);
        }
        // The helper clips hold one value from their first key to their last, so their expected
        // results don't depend on where in the clip this call samples. A test that needs another
        // time sets it on the state and samples again.
        animation->UpdateAnimation(0.0);
        return *animation;
    }
    // Two equal keys make the position constant over one second, so a blended x depends on the
    // weights alone. The empty path binds the curve to the animated object itself rather than to a
    // child.
    static AnimationClip* PositionClip(const char* name, float x)
    {
        AnimationClip* clip = AnimationTests::NewClip(true);
        clip->SetName(name);
        clip->AddPositionCurve(MakeCurve<Vector3f>({KeySpec<Vector3f>{0.0f, Vector3f(x, 0.0f, 0.0f)}, KeySpec<Vector3f>{1.0f, Vector3f(x, 0.0f, 0.0f)}}),
                               core::string(""));
        return clip;
    }
    // The quaternion is stored as given, without normalizing its sign, so a test can hand the
    // blend the negated form of a rotation.
    static AnimationClip* RotationClip(const char* name, const Quaternionf& q)
    {
        AnimationClip* clip = AnimationTests::NewClip(true);
        clip->SetName(name);
        clip->AddRotationCurve(MakeCurve<Quaternionf>({KeySpec<Quaternionf>{0.0f, q}, KeySpec<Quaternionf>{1.0f, q}}), core::string(""));
        return clip;
    }
    // Without a script the reference is made from instance ID 0, the null reference, which suits
    // fields of built-in components. A second attribute gets the same curve, so one clip writes
    // two fields of one component.
    static AnimationClip* FloatClip(const char* name, const Type* type, const char* attribute, float value, KavexScript* script = nullptr,
                                    const char* second = nullptr)
    {
        AnimationClip* clip = AnimationTests::NewClip(true);
        clip->SetName(name);
        const AnimationCurve curve = MakeCurve<float>({KeySpec<float>{0.0f, value}, KeySpec<float>{1.0f, value}});
        PPtr<KavexScript> scriptRef = PPtr<KavexScript>::FromInstanceID(script ? script->GetInstanceID() : 0);
        clip->AddFloatCurve(curve, core::string(""), type, core::string(attribute), scriptRef);
        if (second)
            clip->AddFloatCurve(curve, core::string(""), type, core::string(second), scriptRef);
        return clip;
    }
    static float X(GameObject& object) { return object.GetTransformPtr()->GetLocalPosition().x; }
    static float AngleAboutZ(GameObject& object)
    {
        Quaternionf q = object.GetTransformPtr()->GetLocalRotation();
        // q and -q are the same rotation, so the sign is turned to make w non-negative before the
        // angle is read. The result then lies between -180 and 180 degrees; with w at -0.985 and z
        // at -0.174 it is 20, not -340. It holds only for rotations purely about Z.
        if (q.w < 0.0f)
            q = q * -1.0f;
        return 2.0f * std::atan2(q.z, q.w) * 57.29578f;
    }
};

// A quaternion carries half the angle: 10 degrees gives a half angle of 0.0873 radians, so z is
// about 0.0872 and w about 0.9962.
Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 0.5f * 0.017453292f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}
} // namespace

TEST_F(AnimationBlendTest, LayersTakeWeightFromTheTopAndTheWeightsSumToOne)
{
    AnimationClip* ten = PositionClip("Ten", 10.0f);
    AnimationClip* twenty = PositionClip("Twenty", 20.0f);
    // Animates scale and has no position curve. If its weight of 1 on layer 1 counted towards
    // position, nothing would be left for layer 0, and the fifth case could not reach 14.
    AnimationClip* elsewhere = FloatClip("Elsewhere", Transform::GetClassType(), "m_LocalScale.y", 3.0f);
    struct Case
    {
        const char* name;
        std::initializer_list<PlayingState> states;
        float x;
    };
    // Weights are shared out per target. Two equal states give 0.5 * 10 + 0.5 * 20 = 15; layer 1
    // at 0.6 gives 0.6 * 10 + 0.4 * 20 = 14. A lone 0.3 is brought up to 1, so x is 10 and not 3.
    // The additive clip never departs from its first key, so it adds 0 whatever its weight.
    const Case cases[] = {
        {"one state at 0.3 writes unscaled", {{ten, 0.3f}}, 10.0f},
        {"two at 1 on a layer share it", {{ten, 1.0f}, {twenty, 1.0f}}, 15.0f},
        {"layer 1 at 1 leaves nothing to layer 0", {{ten, 1.0f, 1}, {twenty, 1.0f, 0}}, 10.0f},
        {"layer 1 at 0.6 leaves 0.4 to layer 0", {{ten, 0.6f, 1}, {twenty, 1.0f, 0}}, 14.0f},
        {"a state without the target keeps the grouping", {{ten, 0.6f, 1}, {elsewhere, 1.0f, 1}, {twenty, 1.0f, 0}}, 14.0f},
        {"additive states add their change from the first key", {{ten, 1.0f}, {twenty, 2.0f, 0, kBlendModeAdditive}}, 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* object = MakeGameObject();
        Sample(c.states, object);
        EXPECT_NEAR(X(*object), c.x, 1e-4f);
    }
}

TEST_F(AnimationBlendTest, RotationsAlignTheirSignsAndAdditiveWeightIsClampedToOne)
{
    GameObject* object = MakeGameObject();
    // Added without aligning signs, the two quaternions would nearly cancel and leave a rotation
    // of about -160 degrees. With the second one flipped, equal weights meet halfway between 10
    // and 30.
    Sample({{RotationClip("Ten", AboutZ(10.0f)), 1.0f}, {RotationClip("Thirty", AboutZ(30.0f) * -1.0f), 1.0f}}, object);
    EXPECT_NEAR(AngleAboutZ(*object), 20.0f, 1e-3f) << "the negated quaternion is the same rotation";

    // The first second holds no rotation and the next turns to 40 degrees. The sampling inside
    // Sample therefore adds nothing, and the change appears once the state is moved to time 2.
    AnimationClip* turning = AnimationTests::NewClip(true);
    turning->SetName("Turning");
    turning->AddRotationCurve(MakeCurve<Quaternionf>({KeySpec<Quaternionf>{0.0f, AboutZ(0.0f)}, KeySpec<Quaternionf>{1.0f, AboutZ(0.0f)},
                                                      KeySpec<Quaternionf>{2.0f, AboutZ(40.0f)}}),
                              core::string(""));
    for (float weight : {1.0f, 2.0f})
    {
        SCOPED_TRACE(weight);
        GameObject* additive = MakeGameObject();
        // The additive state has no blended rotation beneath it, so it turns the object from the 5
        // degrees set here: 5 + 40 = 45. A weight of 2 that was not clamped would turn it further.
        additive->GetTransformPtr()->SetLocalRotation(AboutZ(5.0f));
        Animation& animation = Sample({{turning, weight, 0, kBlendModeAdditive}}, additive);
        animation.GetStateAtIndex(0)->SetTime(2.0f);
        animation.SampleInternal();
        EXPECT_NEAR(AngleAboutZ(*additive), 45.0f, 1e-2f) << "weight 2 acts as 1";
    }
}

TEST_F(AnimationBlendTest, EnumsTakeTheHeavierStateAndEachRunOfFieldWritesWakesItsComponentOnce)
{
    GameObject* object = MakeGameObject();
    KavexScript* script = Script("AnimatedFields");
    KavexBehaviour* behaviour = AddScript(*object, script);
    const Type* scriptType = KavexBehaviour::GetClassType();
    // Both clips drive the same enum field of the script. The state at 0.7 outweighs the one at
    // 0.3, so its value 1 is taken whole.
    Sample({{FloatClip("Happy", scriptType, "m_Mood", 1.0f, script), 0.7f}, {FloatClip("Cross", scriptType, "m_Mood", 2.0f, script), 0.3f}},
           object);
    EXPECT_EQ(int32_t(InstanceOf<AnimationTests::AnimatedFields>(*behaviour).m_Mood), 1) << "not blended to 1.3";

    GameObject* probed = MakeGameObject();
    BlendProbe* probe = NewRegisteredObject<BlendProbe>();
    // The probe has to be on the object before sampling, so that the clip's curves find a
    // component to write to.
    probed->AddComponentInternal(probe);
    Sample({{FloatClip("Fields", BlendProbe::GetClassType(), "m_A", 2.0f, nullptr, "m_B"), 1.0f}}, probed);
    EXPECT_FLOAT_EQ(probe->m_A, 2.0f);
    EXPECT_FLOAT_EQ(probe->m_B, 2.0f);
    EXPECT_EQ(probe->m_AnimationWakeUps, 1) << "two writes in a row, one wake-up";
}

TEST_F(AnimationBlendTest, MovedTransformsAreQueuedAndPhysicsSystemsMarkedWhenTheComponentAnimatesPhysics)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterSystem("LegacyAnimationPhysicsProbe", 1u << kTransformChangeAnimation);
    // A negative index means that registration failed, and shifting by it below would be
    // undefined, so the test stops here.
    ASSERT_GE(system, 0);
    const uint64_t bit = 1ull << system;
    for (bool physics : {false, true})
    {
        SCOPED_TRACE(physics);
        // Reset at the start of each pass, so that a bit left by an earlier pass is not mistaken
        // for one set by this sampling.
        dispatch.SetHasChangedMask(0);
        GameObject* object = MakeGameObject();
        const TransformAccess access = object->GetTransformPtr()->GetTransformAccess();
        // Interest is recorded per transform, by hierarchy and index, and has to be in place
        // before the transform moves.
        dispatch.SetSystemInterested(*access.hierarchy, access.index, system, true);
        Sample({{PositionClip("Moved", 4.0f), 1.0f}}, object, physics);
        EXPECT_FLOAT_EQ(X(*object), 4.0f);
        // The moved hierarchy is queued in both passes, while the system's bit appears only in the
        // pass that animates physics. Checking the two apart shows that the flag affects the
        // marking and not the queueing.
        EXPECT_GT(dispatch.GetQueuedHierarchyCount(), 0u);
        EXPECT_EQ((dispatch.GetPendingSystems() & bit) != 0, physics);
    }
    // The dispatch is shared beyond this test, so the system is given back; otherwise it would
    // stay registered for the tests that follow.
    dispatch.UnregisterSystem(system);
}
