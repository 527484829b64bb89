#pragma once
// Animators for the batched update's tests: an object "Valve" with a child
// "Body" that the controller's clips move, and a component that answers
// "OnAnimatorMove" as a script on the Animator's object would.
#include <functional>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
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
