#pragma once
// Animators for the batched update's tests: an object "Valve" with a child
// "Body" that the controller's clips move (with a small humanoid below it
// for the human ones), and a component that answers "OnAnimatorMove" as a
// script on the Animator's object would.
#include <functional>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"

namespace AnimatorUpdateTests
{
inline Type gMoverType;
inline int gMoves = 0;
// Run by the mover after it counts the call, when set.
inline std::function<void()> gOnMove;

class Mover : public Component
{
public:
    Mover(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gMoverType; }
    const Type* GetType() const override { return &gMoverType; }
};

inline void OnMove(Object*, int32_t, MessageData&)
{
    ++gMoves;
    if (gOnMove)
        gOnMove();
}

inline void RegisterMoverHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gMoverType, kOnAnimatorMove, &OnMove, nullptr);
}
} // namespace AnimatorUpdateTests

// The parameter: the workers the batch passes split for (0 runs them on the
// calling thread).
class AnimatorUpdateTest : public ControllerPlayableTest, public ::testing::WithParamInterface<int32_t>
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&AnimatorUpdateTests::gMoverType, Component::GetClassType(), "AnimatorMover", "", 5794,
                                                         sizeof(AnimatorUpdateTests::Mover), false);
        desc.init.factory = &ProduceObjectOfClass<AnimatorUpdateTests::Mover>;
        desc.initializeClass = &AnimatorUpdateTests::RegisterMoverHandlers;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ControllerPlayableTest::SetUp();
        ResetTimeManagerForTests();
        AnimatorUpdateTests::gMoves = 0;
        AnimatorUpdateTests::gOnMove = nullptr;
        SetAnimatorJobPassWorkerCount(GetParam());
    }
    void TearDown() override
    {
        AnimatorUpdateTests::gOnMove = nullptr;
        SetAnimatorJobPassWorkerCount(-1);
        ResetTimeManagerForTests();
        ControllerPlayableTest::TearDown();
    }

    // An active object "Valve" with a child "Body" that the controller's clips move.
    Animator* NewAnimator(RuntimeAnimatorController* controller)
    {
        GameObject* object = MakeGameObject();
        object->SetName("Valve");
        m_Body = MakeGameObject(object->GetTransformPtr())->GetTransformPtr();
        m_Body->GetGameObjectPtr()->SetName("Body");
        Animator* animator = NewRegisteredObject<Animator>();
        animator->SetController(controller);
        object->AddComponentInternal(animator);
        return animator;
    }
    // Like NewController, with clips that also move the Animator's own transform to this height.
    AnimatorController* NewRootMovingController(float rootY)
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("Plant");
        controller->SetControllerConstant(SmallConstant(controller->GetAllocator(), 1), 0);
        for (const float y : {1.0f, 2.0f})
        {
            AnimationClip* clip = AnimationTests::NewClip();
            clip->AddPositionCurve(AnimationTests::MakeCurve<Vector3f>({{0, Vector3f(0, y, 0)}, {1, Vector3f(0, y, 0)}}), "Body");
            clip->AddPositionCurve(AnimationTests::MakeCurve<Vector3f>({{0, Vector3f(0, rootY, 0)}, {1, Vector3f(0, rootY, 0)}}), "");
            clip->BuildMuscleClip();
            controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(clip));
        }
        controller->AwakeFromLoad(0);
        return controller;
    }
    // Like NewController, with clips that walk the Animator's own transform
    // along x at 1 unit a second and leave its height and turn alone.
    AnimatorController* NewRootWalkingController()
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("Plant");
        controller->SetControllerConstant(SmallConstant(controller->GetAllocator(), 1), 0);
        const Vector3f slope(1, 0, 0);
        for (int i = 0; i < 2; ++i)
        {
            AnimationClip* clip = AnimationTests::NewClip();
            clip->AddPositionCurve(AnimationTests::MakeCurve<Vector3f>({{0, Vector3f(0, 0, 0), slope}, {1, Vector3f(1, 0, 0), slope}}), "");
            clip->BuildMuscleClip();
            controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(clip));
        }
        controller->AwakeFromLoad(0);
        return controller;
    }
    // The two-layer controller with a third layer like the second, on the
    // state machine's third motion set; each layer's IK pass as given.
    AnimatorController* NewThreeLayerController(const bool (&ikPass)[3])
    {
        using namespace ControllerFixture;
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("Plant");
        kinora::memory::ChainedAllocator& a = controller->GetAllocator();
        kinora::ControllerConstant* root = SmallConstant(a, 2);
        kinora::LayerConstant* base = root->m_LayerArray[0].Get();
        kinora::LayerConstant* synced = root->m_LayerArray[1].Get();
        kinora::LayerConstant* third = New<kinora::LayerConstant>(a);
        *third = *synced;
        third->m_StateMachineSynchronizedLayerIndex = 2;
        kinora::StateMachineConstant& machine = *root->m_StateMachineArray[0];
        machine.m_SynchronizedLayerCount = 3;
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            kinora::StateConstant& state = *machine.m_StateConstantArray[s];
            SetArray<int32_t>(a, state.m_BlendTreeConstantIndexCount, state.m_BlendTreeConstantIndexArray, {0, 0, 0});
        }
        kinora::LayerConstant* layers[3] = {base, synced, third};
        for (int32_t i = 0; i < 3; ++i)
            layers[i]->m_IKPass = ikPass[i];
        SetPointers(a, root->m_LayerCount, root->m_LayerArray, {base, synced, third});
        controller->SetControllerConstant(root, 0);
        controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(BuiltClip(1.0f)));
        controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(BuiltClip(2.0f)));
        controller->AwakeFromLoad(0);
        return controller;
    }

    // "Valve" / "Body" as the fixture makes them, with "Hips" / "Spine" /
    // "Chest" below the body, played by a humanoid avatar of those bones.
    Animator* NewHumanAnimator(RuntimeAnimatorController* controller)
    {
        Animator* animator = NewAnimator(controller);
        GameObject* object = animator->GetGameObjectPtr();
        GameObject* hips = MakeGameObject(m_Body);
        hips->SetName("Hips");
        hips->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 1.0f, 0.0f));
        GameObject* spine = MakeGameObject(hips->GetTransformPtr());
        spine->SetName("Spine");
        spine->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.3f, 0.0f));
        GameObject* chest = MakeGameObject(spine->GetTransformPtr());
        chest->SetName("Chest");
        chest->GetTransformPtr()->SetLocalPosition(Vector3f(0.0f, 0.3f, 0.0f));

        Avatar* avatar = NewRegisteredObject<Avatar>();
        avatar->SetName("Operator");
        avatar->SetHumanoidRig(true);
        avatar->GetHumanDescriptionForEditing().m_HumanBones = {HumanBoneOf("Hips", "Hips"), HumanBoneOf("Spine", "Spine"),
                                                                HumanBoneOf("Chest", "Chest")};
        // The builder reads the description of an avatar that was compiled once.
        AvatarData imported = avatar->GetData();
        imported.m_Constant = reinterpret_cast<kinora::AvatarConstant*>(&imported);
        avatar->SetAvatarConstant(AvatarBuilder::BuildAvatar(&imported, *object, avatar->GetAllocator()));
        animator->SetAvatar(avatar);
        return animator;
    }
    static HumanBone HumanBoneOf(const char* transform, const char* part)
    {
        HumanBone bone;
        bone.m_TransformName = transform;
        bone.m_BodyPartName = part;
        return bone;
    }
    static PlayableOutput* OwnOutput(Animator& animator) { return animator.GetOwnOutput(); }
    static void Update(Animator& animator, bool prepare, bool evaluate)
    {
        PlayableOutput* output = OwnOutput(animator);
        Animator::UpdateAnimators(&output, 1, prepare, evaluate, false);
    }
    // One frame of the Animator's own graph: its state machines advance,
    // then both passes run.
    static void Frame(Animator& animator, double deltaTime) { animator.GetOwnGraph()->Evaluate(0, 0, deltaTime); }

    Transform* m_Body = nullptr;
};
