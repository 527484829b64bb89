#pragma once
// What an Animator builds before its batched update can evaluate it: the
// avatar data, the motions its bound outputs play, the bindings built from
// them and the evaluation records every playable of those outputs reads.
// Internal to the Animator's set-up and update.
#include <cstdint>
#include "Modules/Animation/AnimatorGraphEvaluation.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/kinora/memory/Allocator.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
struct AnimationSetBindings;
struct AnimatorAvatarBindings;
struct AnimatorGenericBindings;
namespace kinora
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct AnimationNodeOutput;
struct ValueArray;
} // namespace kinora

struct AnimatorEvaluationData
{
    // Avatar data, bindings and the evaluation input all come from here.
    kinora::memory::HeapAllocator m_Allocator{kMemAnimation};

    kinora::AvatarConstant* m_AvatarConstant = nullptr;
    bool m_AvatarConstantOwned = false;
    kinora::AvatarInput* m_AvatarInput = nullptr;
    kinora::AvatarMemory* m_AvatarMemory = nullptr;
    kinora::AvatarWorkspace* m_AvatarWorkspace = nullptr;
    kinora::AvatarOutput* m_AvatarOutput = nullptr;
    AnimatorAvatarBindings* m_AvatarBindings = nullptr;
    bool m_AvatarInitialized = false;

    dynamic_array<AnimationClip*> m_Motions{kMemAnimation};
    // Borrowed from the controller unless owned.
    AnimationSetBindings* m_MotionSetBindings = nullptr;
    bool m_MotionSetBindingsOwned = false;
    AnimatorGenericBindings* m_GenericBindings = nullptr;

    // Refilled when its version differs from the Animator's bindings version.
    AnimationEvalConstant m_Constant;
    int32_t m_ConstantVersion = 1;
    AnimationEvalInput m_Input;
    // The version the input's buffers were made for; 0 for none.
    int32_t m_InputVersion = 0;

    // What the batched update evaluates into, laid out by the bindings of
    // m_PoseOutputVersion; and the root motion of the last prepare pass.
    kinora::AnimationNodeOutput* m_PoseOutput = nullptr;
    int32_t m_PoseOutputVersion = 0;
    AnimatorRootMotionRecord m_RootMotion;

    // The bindings' defaults of the first bind, kept while the controller
    // state is kept over deactivation; freed when what they came from changes.
    kinora::ValueArray* m_SavedDefaultValues = nullptr;
};
