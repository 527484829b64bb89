// The Animators' batched update: work items from the bound outputs, the
// prepare and evaluate passes, and script callbacks that destroy the
// Animator on the way.
#include <functional>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorEvaluationData.h"
#include "Modules/Animation/AnimatorWorkItem.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Modules/Animation/Director/AnimatorControllerPlayableFixture.h"

namespace AnimatorUpdateTests
{
Type gMoverType;
int gMoves = 0;
// Run by the mover after it counts the call, when set.
std::function<void()> gOnMove;

// Answers "OnAnimatorMove" as a script on the Animator's object would.
class Mover : public Component
{
public:
    Mover(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gMoverType; }
    const Type* GetType() const override { return &gMoverType; }
};

void OnMove(Object*, int32_t, MessageData&)
{
    ++gMoves;
    if (gOnMove)
        gOnMove();
}

void RegisterMoverHandlers()
{
    GetMessageHandler().RegisterMessageCallback(&gMoverType, kOnAnimatorMove, &OnMove, nullptr);
}
} // namespace AnimatorUpdateTests

namespace
{
using AnimatorUpdateTests::gMoves;
using AnimatorUpdateTests::gOnMove;

class AnimatorUpdateTest : public ControllerPlayableTest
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
        gMoves = 0;
        gOnMove = nullptr;
    }
    void TearDown() override
    {
        gOnMove = nullptr;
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
    static PlayableOutput* OwnOutput(Animator& animator) { return animator.GetOwnOutput(); }
    static void Update(Animator& animator, bool prepare, bool evaluate)
    {
        PlayableOutput* output = OwnOutput(animator);
        Animator::UpdateAnimators(&output, 1, prepare, evaluate, false);
    }

    Transform* m_Body = nullptr;
};

TEST_F(AnimatorUpdateTest, TheEvaluatePassWritesTheControllersPoseToTheBoundTransforms)
{
    Animator* animator = NewAnimator(NewController(1));
    ASSERT_NE(OwnOutput(*animator), nullptr);
    m_Body->SetLocalPosition(Vector3f(0, 7, 0));
    Update(*animator, true, false);
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 7.0f) << "the prepare pass writes only the root";
    Update(*animator, false, true);
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f) << "state A plays the clip at height 1";
}

TEST_F(AnimatorUpdateTest, TwoOutputsOfTwoGraphsMakeOneWorkItemWithTheOwnSourceFirst)
{
    Animator* animator = NewAnimator(NewController(1));
    AnimationPlayableOutput* other = (*m_Graph)->CreateOutput<AnimationPlayableOutput>();
    AnimatorControllerPlayable* otherSource = NewPlayable(NewController(1));
    other->SetSourcePlayable(otherSource);
    other->SetTarget(animator);
    other->SetWeight(0.25f);
    PlayableOutput* outputs[] = {other, OwnOutput(*animator)};
    std::vector<AnimatorWorkItem> items;
    BuildAnimatorWorkItems(outputs, 2, true, false, items);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].m_Job.m_Outputs.size(), 2u);
    EXPECT_EQ(items[0].m_Job.m_Outputs[0].m_Handle.GetTarget(), animator->GetOwnControllerPlayable());
    EXPECT_EQ(items[0].m_Job.m_Outputs[1].m_Handle.GetTarget(), otherSource);
    EXPECT_FLOAT_EQ(items[0].m_Job.m_Outputs[1].m_Weight, 0.25f);
}

TEST_F(AnimatorUpdateTest, CullingDecidesWhichPassesTakeAnInvisibleAnimator)
{
    struct Case
    {
        int32_t cullingMode;
        bool firstEvaluation;
        bool disabled;
        size_t prepareItems, evaluateItems;
    };
    const Case cases[] = {
        {kAnimatorCullUpdateTransforms, false, false, 1, 0},
        {kAnimatorCullCompletely, false, false, 0, 0},
        {kAnimatorCullCompletely, true, false, 1, 0},
        {kAnimatorAlwaysAnimate, false, false, 1, 1},
        {kAnimatorAlwaysAnimate, false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        Animator* animator = NewAnimator(NewController(1));
        animator->SetCullingMode(c.cullingMode);
        ASSERT_TRUE(animator->EnsureBound());
        const_cast<AnimatorEvaluationData*>(animator->GetEvaluationData())->m_AvatarMemory->m_FirstFrame = c.firstEvaluation;
        if (c.disabled)
            animator->SetEnabled(false);
        PlayableOutput* output = OwnOutput(*animator);
        ASSERT_NE(output, nullptr);
        std::vector<AnimatorWorkItem> prepare, evaluate;
        BuildAnimatorWorkItems(&output, 1, true, false, prepare);
        BuildAnimatorWorkItems(&output, 1, false, false, evaluate);
        EXPECT_EQ(prepare.size(), c.prepareItems) << "culling mode " << c.cullingMode << ", first " << c.firstEvaluation;
        EXPECT_EQ(evaluate.size(), c.evaluateItems) << "culling mode " << c.cullingMode << ", first " << c.firstEvaluation;
    }
}

TEST_F(AnimatorUpdateTest, AScriptHandlingOnAnimatorMoveIsCalledOncePerPrepare)
{
    Animator* animator = NewAnimator(NewController(1));
    animator->GetGameObjectPtr()->AddComponentInternal(NewRegisteredObject<AnimatorUpdateTests::Mover>());
    ASSERT_TRUE(animator->SupportsOnAnimatorMove());
    Update(*animator, true, false);
    EXPECT_EQ(gMoves, 1);
    Update(*animator, false, true);
    EXPECT_EQ(gMoves, 1) << "the evaluate pass sends no move";
    EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, 1.0f);
}

TEST_F(AnimatorUpdateTest, DestroyingTheAnimatorOrItsObjectInOnAnimatorMoveSkipsTheRestOfTheUpdate)
{
    for (const bool wholeObject : {false, true})
    {
        Animator* animator = NewAnimator(NewController(1));
        GameObject* object = animator->GetGameObjectPtr();
        object->AddComponentInternal(NewRegisteredObject<AnimatorUpdateTests::Mover>());
        PlayableOutput* output = OwnOutput(*animator);
        bool destroyed = false;
        gOnMove = [&] {
            if (destroyed)
                return;
            destroyed = true;
            if (wholeObject)
                DestroyObjectChecked(object, true);
            else
                DestroySingleObject(animator);
        };
        const int movesBefore = gMoves;
        // The destroyed Animator's own graph goes with it, so no later pass gets its output.
        Animator::UpdateAnimators(&output, 1, true, false, false);
        EXPECT_EQ(gMoves, movesBefore + 1) << (wholeObject ? "object" : "animator");
        gOnMove = nullptr;
    }
}
TEST_F(AnimatorUpdateTest, ACompletelyCulledAnimatorBecomingVisibleIsUpdatedAtOnceUnlessTheFrameDeltaIsZero)
{
    for (const bool moving : {false, true})
    {
        Animator* animator = NewAnimator(NewController(1));
        animator->SetCullingMode(kAnimatorCullCompletely);
        ASSERT_FALSE(animator->IsVisible()) << "no renderer sees it";
        m_Body->SetLocalPosition(Vector3f(0, 7, 0));
        // The fixed step's delta is not 0; the frame's is 0 before any frame ran.
        GetTimeManager().SetInFixedStep(moving);
        ASSERT_EQ(GetTimeManager().GetDeltaTime() != 0.0f, moving);
        animator->SetVisible(true);
        GetTimeManager().SetInFixedStep(false);
        EXPECT_FLOAT_EQ(m_Body->GetLocalPosition().y, moving ? 1.0f : 7.0f) << (moving ? "moving" : "still");
    }
}
} // namespace
