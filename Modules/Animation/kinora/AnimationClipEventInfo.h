#pragma once
// What the Animator knows of a playing state and clip, and the window of a
// clip's time line whose events it fires after each evaluation.
#include <cstdint>

class AnimationClip;

// The state a layer plays, as the controller fills it.
struct AnimatorStateInfo
{
    int32_t m_Name = 0;
    int32_t m_Path = 0;
    int32_t m_FullPath = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    int32_t m_Tag = 0;
    int32_t m_Loop = 0;
};

// The transition a layer is in, as the controller fills it: 32 bytes.
struct AnimatorTransitionInfo
{
    int32_t m_FullPath = 0;
    int32_t m_UserName = 0;
    int32_t m_Name = 0;
    int32_t m_HasFixedDuration = 0;
    float m_Duration = 0.0f;
    float m_NormalizedTime = 0.0f;
    int32_t m_AnyState = 0;
    int32_t m_TransitionType = 0;
};
static_assert(sizeof(AnimatorTransitionInfo) == 32);

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID = 0;
    float m_Weight = 0.0f;
};

struct AnimationClipEventInfo
{
    AnimationClip* m_Clip = nullptr;
    // The window's end and start in clip seconds, not wrapped.
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    AnimatorStateInfo m_StateInfo;
    AnimatorClipInfo m_ClipInfo;
    // Only its sign is read.
    float m_Speed = 1.0f;
    // False leaves out the events at time 0 of the window's last repetition.
    bool m_FireLoopStart = true;
};

// The weight, and the clip id while an object with that id is alive (0 otherwise).
void CopyAnimatorClipInfo(const AnimatorClipInfo& source, AnimatorClipInfo& destination);
