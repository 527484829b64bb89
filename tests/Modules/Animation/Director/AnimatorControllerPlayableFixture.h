/*
 * Supplies tests with a hand-built controller and a playable graph to run it in. SmallConstant
 * lays the controller's data out in the allocator it is given, NewController passes that data and
 * two clips to a new controller and awakes it, and NewPlayable creates a playable in m_Graph and
 * gives it the controller. MemoryOf and MachineOf then reach the run-time records behind that
 * playable. SetUp has to create m_Graph before NewPlayable is called, and the controller's data
 * and clips have to be in place before its AwakeFromLoad.
 */
#pragma once
// A small controller for the controller playable's tests: states A and B of
// one state machine, each playing one clip, A going to B on the trigger T;
// parameters F (float, 2.5), T and U (triggers), I (int, 3) and O (bool).
// Optionally a second layer synchronized to the first one's state machine.
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/kinora/ControllerMemory.h"
#include "tests/Modules/Animation/AnimationCurveFixtures.h"
#include "tests/Modules/Animation/AnimationScriptTestFixture.h"
#include "tests/Modules/Animation/kinora/ControllerConstantFixture.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include <gtest/gtest.h>

class ControllerPlayableTest : public AnimationScriptTest
{
protected:
    // The tests pass these ids straight to calls such as SetTrigger and GetFloat, and
    // SmallConstant stores the same ids, so no parameter name has to be hashed.
    static constexpr uint32_t kF = 0xF1, kT = 0x71, kU = 0x72, kI = 0x11, kO = 0x0B;
    // The three ids of a state differ from one another, so a lookup by the wrong kind of id cannot
    // match by accident.
    static constexpr uint32_t kStateA = 11, kStatePathA = 12, kStateFullA = 13;
    static constexpr uint32_t kStateB = 21, kStatePathB = 22, kStateFullB = 23;
    static constexpr uint32_t kTransitionAB = 0xAB;

    // layers: 1 or 2 (the second synchronized to the first, weight 0.5).
    static kinora::ControllerConstant* SmallConstant(kinora::memory::ChainedAllocator& a, uint32_t layers)
    {
        using namespace ControllerFixture;
        using namespace kinora;
        StateConstant* states[2];
        const uint32_t ids[2][3] = {{kStateA, kStatePathA, kStateFullA}, {kStateB, kStatePathB, kStateFullB}};
        for (uint32_t i = 0; i < 2; ++i)
        {
            BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>(a);
            // The clip id is a position in the controller's clip list: state A takes entry 0 and B
            // entry 1, which NewController fills with the clips at height 1 and 2.
            leaf->m_ClipID = i;
            leaf->m_Duration = 1.0f;
            BlendTreeConstant* tree = New<BlendTreeConstant>(a);
            SetPointers(a, tree->m_NodeCount, tree->m_NodeArray, {leaf});
            states[i] = New<StateConstant>(a);
            states[i]->m_NameID = ids[i][0];
            states[i]->m_PathID = ids[i][1];
            states[i]->m_FullPathID = ids[i][2];
            states[i]->m_TagID = 0x7A6 + i;
            states[i]->m_Loop = true;
            // The synchronized layer plays the same motions.
            if (layers == 2)
                SetArray<int32_t>(a, states[i]->m_BlendTreeConstantIndexCount, states[i]->m_BlendTreeConstantIndexArray, {0, 0});
            else
                SetArray<int32_t>(a, states[i]->m_BlendTreeConstantIndexCount, states[i]->m_BlendTreeConstantIndexArray, {0});
            // There is one tree per state even with two layers: the index array is then {0, 0}, so
            // both motion sets lead to tree 0.
            SetPointers(a, states[i]->m_BlendTreeConstantCount, states[i]->m_BlendTreeConstantArray, {tree});
        }
        // The 1 is the destination's position in the machine's state array, which is B.
        TransitionConstant* toB = Transition(a, 1, {Condition(a, kConditionIf, kT, 0.0f)});
        // Without an exit time the trigger alone starts the transition. Its duration of 0.5
        // outlasts the tests' step of 0.1, so the machine is still in transition when they look.
        toB->m_HasExitTime = false;
        toB->m_TransitionDuration = 0.5f;
        toB->m_ID = kTransitionAB;
        toB->m_UserID = 0xAB2;
        toB->m_FullPathID = 0xAB3;
        toB->m_CanTransitionToSelf = false;
        SetPointers(a, states[0]->m_TransitionConstantCount, states[0]->m_TransitionConstantArray, {toB});

        StateMachineConstant* machine = New<StateMachineConstant>(a);
        SetPointers(a, machine->m_StateConstantCount, machine->m_StateConstantArray, {states[0], states[1]});
        // One motion set per layer: the machine is shared, and this count tells how many layers
        // draw on it.
        machine->m_SynchronizedLayerCount = layers;

        LayerConstant* base = New<LayerConstant>(a);
        base->m_DefaultWeight = 1.0f;
        // This record is built for one layer too, but it is linked into the layer array only when
        // there are two. It sets a motion set index of 1 and no state machine index of its own.
        LayerConstant* synced = New<LayerConstant>(a);
        synced->m_StateMachineSynchronizedLayerIndex = 1;
        synced->m_DefaultWeight = 0.5f;
        synced->m_LayerBlendingMode = 1;

        ValueArrayConstant* values = New<ValueArrayConstant>(a);
        SetArray<ValueConstant>(a, values->m_Count, values->m_ValueArray,
                                {{kF, kFloatType, 0}, {kT, kTriggerType, 0}, {kU, kTriggerType, 1}, {kI, kIntType, 0}, {kO, kBoolType, 2}});
        ValueArray* defaults = New<ValueArray>(a);
        SetArray<float>(a, defaults->m_FloatCount, defaults->m_FloatValues, {2.5f});
        SetArray<int32_t>(a, defaults->m_IntCount, defaults->m_IntValues, {3});
        SetArray<bool>(a, defaults->m_BoolCount, defaults->m_BoolValues, {false, false, false});

        ControllerConstant* root = New<ControllerConstant>(a);
        if (layers == 2)
            SetPointers(a, root->m_LayerCount, root->m_LayerArray, {base, synced});
        else
            SetPointers(a, root->m_LayerCount, root->m_LayerArray, {base});
        SetPointers(a, root->m_StateMachineCount, root->m_StateMachineArray, {machine});
        root->m_Values.Set(values);
        root->m_DefaultValues.Set(defaults);
        return root;
    }

    void SetUp() override
    {
        AnimationScriptTest::SetUp();
        m_Graph = std::make_unique<TestPlayableGraph>();
    }
    void TearDown() override
    {
        // The graph goes before the base fixture is torn down, the reverse of SetUp, so that it
        // does not outlive what the base set up.
        m_Graph.reset();
        AnimationScriptTest::TearDown();
    }

    // Both keys hold the same height, so the clip is constant over its one second. The curve is
    // added before BuildMuscleClip, which builds from the curves present at that time.
    static AnimationClip* BuiltClip(float y)
    {
        AnimationClip* clip = AnimationTests::NewClip();
        clip->AddPositionCurve(AnimationTests::MakeCurve<Vector3f>({{0, Vector3f(0, y, 0)}, {1, Vector3f(0, y, 0)}}), "Body");
        clip->BuildMuscleClip();
        return clip;
    }
    // Awake: checked, linked to its two clips and bound.
    AnimatorController* NewController(uint32_t layers = 1)
    {
        AnimatorController* controller = NewRegisteredObject<AnimatorController>();
        controller->SetName("Plant");
        // The constant is allocated from the controller's own allocator, so its memory belongs to
        // the controller that uses it.
        controller->SetControllerConstant(SmallConstant(controller->GetAllocator(), layers), 0);
        controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(BuiltClip(1.0f)));
        controller->GetAnimationClipsForEditing().push_back(PPtr<AnimationClip>(BuiltClip(2.0f)));
        controller->AwakeFromLoad(0);
        return controller;
    }
    AnimatorControllerPlayable* NewPlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = (*m_Graph)->CreatePlayable<AnimatorControllerPlayable>();
        playable->SetController(controller);
        return playable;
    }
    // Dereferences the memory unchecked, so the playable must be valid; one without a usable
    // controller has nothing to return here.
    static kinora::ControllerMemory& MemoryOf(AnimatorControllerPlayable& playable) { return *playable.GetMemory().m_ControllerMemory; }
    static kinora::StateMachineMemory& MachineOf(AnimatorControllerPlayable& playable) { return *MemoryOf(playable).m_StateMachineMemory[0]; }

    std::unique_ptr<TestPlayableGraph> m_Graph;
};
