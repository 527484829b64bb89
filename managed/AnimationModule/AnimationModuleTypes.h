#pragma once
// The managed classes of the animation module ("QuarnEngine.AnimationModule.dll").
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CorePlayables.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
inline constexpr const char kAnimationModuleImage[] = "QuarnEngine.AnimationModule.dll";

// What the Animator knows of a playing state: name, path and full-path
// hashes, normalized time, length, speed, speed multiplier, tag and loop.
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;
};

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;
};

// The copy of an animation event a handler with an AnimationEvent parameter
// receives; the engine fills it.
struct AnimationEvent : KavexObject
{
    float m_Time;
    KavexString* m_FunctionName;
    KavexString* m_StringParameter;
    Object* m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    // 0 none, 1 a legacy animation state, 2 an Animator.
    int32_t m_Source;
    KavexObject* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    // Time 0, empty strings, everything else null or 0.
    void ctor();
    float get_time() { return m_Time; }
    KavexString* get_functionName() { return m_FunctionName; }
    KavexString* get_stringParameter() { return m_StringParameter; }
    float get_floatParameter() { return m_FloatParameter; }
    int32_t get_intParameter() { return m_IntParameter; }
    Object* get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
};

namespace Animations
{
// The animation playables as scripts hold them: the handle of a graph node
// of their kind (the null handle, or one whose playable reports the
// struct's class). The controller playable is also what state machine
// behaviours receive.
struct AnimatorControllerPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationClipPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationLayerMixerPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationMixerPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationMotionXToDeltaPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationOffsetPlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationPosePlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
struct AnimationRemoveScalePlayable
{
    QuarnEngine::Playables::PlayableHandle m_Handle;
};
// The animation output of a graph.
struct AnimationPlayableOutput
{
    QuarnEngine::Playables::PlayableOutputHandle m_Handle;
};

// Marks a script field that animation curves may not drive.
struct NotKeyableAttribute : System::Attribute {};
} // namespace Animations

// What the Animator knows of a layer's transition: 32 bytes, the full path hash first.
struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    int32_t m_HasFixedDuration;
    float m_Duration;
    float m_NormalizedTime;
    int32_t m_AnyState;
    int32_t m_TransitionType;
};

// One parameter of an animator's controller.
struct AnimatorControllerParameter : KavexObject
{
    KavexString* m_Name;
    int32_t m_ParameterType;
    float m_DefaultFloatValue;
    int32_t m_DefaultIntValue;
    bool m_DefaultBoolValue;

    // The name empty, everything else zero.
    void ctor();
    KavexString* get_name() { return m_Name; }
    int32_t get_nameHash();
    int32_t get_type() { return m_ParameterType; }
    float get_defaultFloat() { return m_DefaultFloatValue; }
    int32_t get_defaultInt() { return m_DefaultIntValue; }
    bool get_defaultBool() { return m_DefaultBoolValue; }
    bool Equals(KavexObject* other);
    int32_t GetHashCode();
};

// The state-machine player of an object, over the engine's internal calls.
struct Animator : Behaviour
{
    void SetTrigger(KavexString* name);
    void SetTrigger(int32_t id);
    void ResetTrigger(KavexString* name);
    void SetFloat(int32_t id, float value);
    float GetFloat(int32_t id);
    void SetBool(int32_t id, bool value);
    bool GetBool(int32_t id);
    void SetInteger(int32_t id, int32_t value);
    int32_t GetInteger(int32_t id);
    static int32_t StringToHash(KavexString* name);
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer);
    AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layer);
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int32_t layer);
    bool IsInTransition(int32_t layer);
    KavexArrayOf<AnimatorControllerParameter*>* get_parameters();
    bool get_hasBoundPlayables();
};

// A legacy animation state as scripts hold it; the native state clears
// m_Ptr when it goes.
struct AnimationState : TrackedReference {};

// The legacy animation component: its states by index, and an enumerator over them.
struct Animation : Behaviour
{
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    KavexObject* GetEnumerator();
};

struct AnimationEnumerator : KavexObject
{
    Animation* m_Outer;
    int32_t m_CurrentIndex;

    bool MoveNext();
    KavexObject* get_Current();
    void Reset() { m_CurrentIndex = -1; }
};

// The base of a state machine's scripted behaviours: a scriptable object
// whose state and state-machine messages do nothing until overridden.
struct StateMachineBehaviour : ScriptableObject
{
    void ctor();
};

// Marks a state machine behaviour class whose one instance all animators share.
struct SharedBetweenAnimatorsAttribute : System::Attribute {};

// The controller assets an Animator plays.
struct RuntimeAnimatorController : Object {};

// A controller over another one's state machines with some clips replaced;
// the engine calls OnInvalidateOverrideController when its clips change.
struct AnimatorOverrideController : RuntimeAnimatorController
{
    struct DirtyCallback : System::MulticastDelegate
    {
        void Invoke();
    };
    DirtyCallback* m_OnDirty;

    // Calls the controller's dirty callback when it has one; a null
    // controller raises NullReferenceException.
    static void OnInvalidateOverrideController(AnimatorOverrideController* controller);
};

// Which transform of a humanoid plays which body part, and its limits in degrees.
struct HumanBone
{
    KavexString* m_TransformName;
    KavexString* m_BodyPartName;
    Vector3 m_LimitMin;
    Vector3 m_LimitMax;
    Vector3 m_LimitCenter;
    float m_LimitAxisLength;
    bool m_UseLimits;
};

// A transform of an avatar's reference pose, by name.
struct SkeletonBone
{
    KavexString* m_TransformName;
    KavexString* m_ParentTransformName;
    Vector3 m_Position;
    Quaternion m_Rotation;
    Vector3 m_Scale;
};
} // namespace QuarnEngine
