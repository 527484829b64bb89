#pragma once
// One clip playing inside a legacy Animation component: its running time and
// the clip time it maps to under its wrap mode, its speed, its weight and
// the fade that moves it, its layer and blend mode, and the cursor over the
// clip's events, which fire as playback passes them. The component creates,
// updates and destroys its states; the blend reads their weights, clip times
// and the clip curves bound to the component's targets. Scripts see a state
// through a managed wrapper that loses its native side when the state goes.
// Main thread only.
#include <cstdint>
#include <utility>
#include "Modules/Animation/AnimationClip.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/dynamic_array.h"

class Animation;
class Transform;

enum AnimationBlendMode : int32_t
{
    kBlendModeBlend = 0,
    kBlendModeAdditive = 1,
};

// The clip time of running time t in the range (start, stop) under the wrap
// mode: repeat maps the stop time to the start, mirror goes back and forth
// (the stop time maps to itself), stop-at-end and hold-last clamp, any other
// mode leaves t as it is.
float WrapTime(std::pair<float, float> range, int32_t wrapMode, float time);

// The time manager's current time, what states count from (0 without one).
double CurrentAnimationTime();

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kQueuedClone = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeStarted = 0x20,
        kPendingDestroy = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kCursorStateMask = 0x600,
    };
    // Where the event cursor stands.
    enum CursorState : uint16_t
    {
        kCursorValid = 0x000,
        kCursorSearch = 0x200,
        kCursorNoneLeft = 0x400,
        // An event handler stopped the speed; the walk resumes at this event.
        kCursorHeld = 0x600,
    };

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, double globalTime, int32_t wrapMode, bool isClone);

    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    // The running time; the clip time follows and the event cursor is searched again.
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetClipTime() const { return m_ClipTime; }
    void SetClipTime(float time) { m_ClipTime = time; }
    // Switching a state on does not count the time it spent off.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return (m_Flags & kEnabled) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetSpeed() const { return m_Speed; }
    // The speed the user sets, applied to the time at once.
    void SetSpeed(float speed);
    float GetPlaySpeed() const { return m_PlaySpeed; }
    int32_t GetLayer() const { return m_Layer; }
    // The component re-sorts its states by layer.
    void SetLayer(int32_t layer)
    {
        m_Layer = layer;
        m_DirtyMask |= 2;
    }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetFadeTargetWeight() const { return m_FadeTargetWeight; }
    float GetFadeRate() const { return m_FadeRate; }
    float GetStoppedClipTime() const { return m_StoppedClipTime; }
    float GetEndTime() const { return m_EndTime; }
    std::pair<float, float> GetClipRange() const { return m_ClipRange; }
    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSourceName() const { return m_SourceName; }
    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    CursorState GetCursorState() const { return CursorState(m_Flags & kCursorStateMask); }
    int32_t GetEventCursor() const { return m_EventCursor; }
    int32_t GetDirtyMask() const { return m_DirtyMask; }
    // The clip curve of each bound target of the component (null: none).
    const void* const* GetCurves() const { return m_CurvesByTarget; }
    uint64_t GetCurveCount() const { return m_CurveCount; }

    // Stops and rewinds (the weight is kept); a playing queued clone is
    // destroyed by its component's next update.
    void Stop();
    // A fade of fadeLength seconds to the target weight (immediate at 0.001
    // or less); stopWhenFaded stops the state once the fade ends.
    void FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded);
    // Advances time, fires the events passed and moves the fade; true when
    // the state stopped. Enabled states only.
    bool UpdateAnimationState(double globalTime, Animation& component);

    // Only the masked transforms (with descendants for recursive entries)
    // are animated; an empty mask animates every one.
    void AddMixingTransform(const Transform& transform, bool recursive);
    bool IsMixingTransform(Transform& transform) const;

    // The clip refresh hook: a modified clip's range and events, or a
    // deleted one forgotten.
    static void ClipChanged(AnimationClip* clip, AnimationClipStateNode* states);

    // The managed wrapper, made on first request.
    ScriptingObjectPtr GetOrCreateScriptingWrapper();

private:
    friend class Animation;

    void SetCursorState(CursorState state) { m_Flags = uint16_t((m_Flags & ~kCursorStateMask) | state); }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? uint16_t(m_Flags | flag) : uint16_t(m_Flags & ~flag); }
    void RecomputeEndTime();
    bool UpdateFading(bool forceEnd, float dt);
    bool UpdateFadeAndAutoStop(float dt);
    // One segment of the events passed; false ends this update's firing.
    bool FireEvents(bool forward, Animation& component, bool mirrored, float to, float reference, double base);
    void FreeCurves();
    void LinkToClip(AnimationClip& clip);
    void UnlinkFromClip();

    ScriptingGCHandle m_ScriptingHandle;
    // One entry per bound target of the component: the clip curve that
    // drives it (quaternion, Vector3 or float curve by the target's kind), or null.
    const void** m_CurvesByTarget = nullptr;
    uint64_t m_CurveCount = 0;
    float m_Weight = 0.0f;
    float m_ClipTime = 0.0f;
    double m_Time = 0.0;
    double m_PreviousGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_PlaySpeed = 1.0f;
    float m_EndTime = 0.0f;
    float m_AutoFadeLength = 0.0f;
    float m_FadeTargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    int32_t m_DirtyMask = 3;
    int32_t m_WrapMode = kWrapDefault;
    int32_t m_BlendMode = kBlendModeBlend;
    float m_FadeRate = 0.0f;
    float m_StoppedClipTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_ClipRange{0.0f, 1.0f};
    AnimationClip* m_Clip = nullptr;
    AnimationClipStateNode m_ClipListNode;
    core::string m_Name{kMemString};
    core::string m_SourceName{kMemString};
    struct MaskEntry
    {
        int32_t transformID;
        bool recursive;
    };
    dynamic_array<MaskEntry> m_MaskTransforms{kMemAnimation};
};
