#pragma once
// The managed classes of the animation module ("QuarnEngine.AnimationModule.dll").
#include "managed/CoreModule/CoreModuleTypes.h"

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
// Marks a script field that animation curves may not drive.
struct NotKeyableAttribute : System::Attribute {};
} // namespace Animations

// The state-machine player of an object, over the engine's internal calls.
struct Animator : Behaviour
{
    // Whether a playable graph drives the animator; no graph is built yet,
    // so it stays false unless a test sets it.
    bool m_HasBoundPlayables;

    void SetTrigger(KavexString* name);
    void ResetTrigger(KavexString* name);
    bool get_hasBoundPlayables() { return m_HasBoundPlayables; }
};
} // namespace QuarnEngine
