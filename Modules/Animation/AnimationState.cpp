/*
 * Plays one clip for an Animation component: it moves the time on, wraps it into the clip's range,
 * fires the events passed on the way and fades the weight. UpdateAnimationState drives this,
 * calling FireEvents for each stretch of clip time and UpdateFadeAndAutoStop at the end. m_Time
 * runs on unwrapped, while m_ClipTime is its place in the clip. The setters put the event cursor
 * into the search state, which also tells FireEvents that a handler stepped in. Handlers can
 * destroy the component and this state with it, so the object's id is tested before members are
 * used again.
 */
#include "Modules/Animation/AnimationState.h"
#include <cmath>
#include "Modules/Animation/Animation.h"
#include "Modules/Animation/AnimationEvent.h"
#include "Modules/Animation/AnimationModuleImage.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingRecordWrapper.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/AnimationState";
// A fade this short (or shorter) ends at once.
constexpr double kInstantFade = 0.001;
// The weight change per second for each unit of distance. From 0 to 1, a step of 0.01 seconds
// would move the weight by 1000, far past the target, so the fade ends in that step.
constexpr float kInstantFadeRate = 100000.0f;
constexpr float kSameFadeTarget = 0.0001f;

int32_t IntegerSignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Which half-cycle of the mirrored range a time lies in (negative below the start).
double MirrorHalfCycle(double time, double start, double length)
{
    // For a range of 0 to 2, time 5 gives 2 and time -1 gives -1. In even half-cycles the clip
    // time rises with the play time, in odd ones it falls.
    return std::floor((time - start) / length);
}

bool IsEven(double halfCycle)
{
    // fmod keeps the sign of its first argument, so without fabs a half-cycle of -1 would give -1
    // and pass as even.
    return std::fmod(std::fabs(halfCycle), 2.0) < 0.5;
}
} // namespace

double CurrentAnimationTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetActiveTime() : 0.0;
}

float WrapTime(std::pair<float, float> range, int32_t wrapMode, float time)
{
    const float start = range.first;
    const float stop = range.second;
    // The stop time itself is not inside. In repeat mode it therefore wraps to the start, while
    // the stopping modes return it unchanged.
    if (time >= start && time < stop)
        return time;
    const float length = stop - start;
    switch (wrapMode)
    {
    case kWrapStopAtEnd:
    case kWrapHoldLast:
        return time >= stop ? stop : start;
    case kWrapRepeat:
        // An empty (or broken) range has no cycle to repeat.
        if (!(length > 0.0f) || !std::isfinite(length))
            return start;
        // floor rounds down, which keeps the remainder positive for times before the start. In a
        // range of 1 to 3, time 6 gives 1 + (5 - 4) = 2, and time 0 gives 1 + (-1 + 2) = 2.
        return start + ((time - start) - length * std::floor((time - start) / length));
    case kWrapMirror:
    {
        if (!(length > 0.0f) || !std::isfinite(length))
            return start;
        const float twice = 2.0f * length;
        // One full mirror cycle is two lengths. In a range of 1 to 3, time 4 lies 3 into the cycle
        // and gives 1 + 2 - |3 - 2| = 2, one unit back from the end.
        const float inCycle = (time - start) - twice * std::floor((time - start) / twice);
        return start + length - std::fabs(inCycle - length);
    }
    default:
        // The other modes leave the time alone, even outside the range.
        return time;
    }
}

AnimationState::AnimationState() = default;

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    FreeCurves();
    // The node lives inside this object, so it has to leave the clip's ring before the memory
    // goes; otherwise ClipChanged would walk into it.
    UnlinkFromClip();
    Scripting::ReleaseRecordWrapper(m_ScriptingHandle);
}

void AnimationState::LinkToClip(AnimationClip& clip)
{
    // There is one node per state, so it must leave its old ring before it can join another. It
    // then goes in directly after the head, which has to be a ring already.
    UnlinkFromClip();
    AnimationClipStateNode& head = clip.GetAnimationStates();
    m_ClipListNode.state = this;
    m_ClipListNode.prev = &head;
    m_ClipListNode.next = head.next;
    head.next->prev = &m_ClipListNode;
    head.next = &m_ClipListNode;
}

void AnimationState::UnlinkFromClip()
{
    // Null links mean that the state is on no ring. ClipChanged leaves them null for that reason,
    // and a second call does nothing.
    if (m_ClipListNode.prev)
    {
        m_ClipListNode.prev->next = m_ClipListNode.next;
        m_ClipListNode.next->prev = m_ClipListNode.prev;
    }
    m_ClipListNode.prev = nullptr;
    m_ClipListNode.next = nullptr;
}

void AnimationState::FreeCurves()
{
    // The array is freed only when this state owns it. Otherwise just the pointer is dropped, and
    // the memory stays with its owner.
    if (m_CurvesByTarget && HasFlag(kOwnsCurves))
        FreeMemory(m_CurvesByTarget, kMemAnimation);
    m_CurvesByTarget = nullptr;
    m_CurveCount = 0;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::Init(const core::string& name, AnimationClip* clip, double globalTime, int32_t wrapMode, bool isClone)
{
    SetFlag(kIsClone | kHasEvents, false);
    SetFlag(kIsClone, isClone);
    m_Clip = clip;
    // Without a clip the name and the range stay as they were.
    if (clip)
    {
        m_ClipRange = clip->GetTimeRange();
        LinkToClip(*clip);
        m_Name.assign(name.c_str(), name.size());
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = kBlendModeBlend;
    m_AutoFadeLength = 0.0f;
    m_Weight = 0.0f;
    m_ClipTime = 0.0f;
    m_Time = 0.0;
    m_EventCursor = -1;
    m_PreviousGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_PlaySpeed = 1.0f;
    // The cursor state shares the flag word, so it is cleared here as well and set to search
    // further down.
    SetFlag(kFading | kEnabled | kStopWhenFaded | kQueuedClone | kAutoFadeStarted | kPendingDestroy | kCursorStateMask, false);
    // The speed and the range have to be in place first, since the end time is computed from both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_ClipTime = WrapTime(m_ClipRange, m_WrapMode, 0.0f);
    SetCursorState(kCursorSearch);
    m_DirtyMask = 3;
}

void AnimationState::RecomputeEndTime()
{
    const bool backward = m_Speed < 0.0f;
    // Only these two modes have an end to reach: the range's stop, or its start when running
    // backward. The others get an infinite end.
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapStopAtEnd)
        m_EndTime = backward ? m_ClipRange.first : m_ClipRange.second;
    else
        m_EndTime = backward ? -INFINITY : INFINITY;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_ClipTime = WrapTime(m_ClipRange, mode, float(m_Time));
    RecomputeEndTime();
}

void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_ClipTime = WrapTime(m_ClipRange, m_WrapMode, time);
    SetCursorState(kCursorSearch);
}

void AnimationState::SetSpeed(float speed)
{
    m_Speed = speed;
    m_PlaySpeed = speed;
    RecomputeEndTime();
    // The walk over the events may now run the other way.
    SetCursorState(kCursorSearch);
}

void AnimationState::SetEnabled(bool enabled)
{
    // The clock starts again when the state is switched on. Disabled at 10 and enabled at 15, an
    // update at 15.02 then advances 0.02 seconds instead of 5.02. A state that is already enabled
    // keeps its clock and loses no time.
    if (enabled && !IsEnabled())
        m_PreviousGlobalTime = CurrentAnimationTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // This has to be tested before the enabled flag goes: only a queued clone that was still
    // playing is marked for destruction.
    if (IsEnabled() && HasFlag(kQueuedClone))
        SetFlag(kPendingDestroy, true);
    SetFlag(kEnabled, false);
    m_Time = 0.0;
    m_ClipTime = WrapTime(m_ClipRange, m_WrapMode, 0.0f);
    SetFlag(kFading | kStopWhenFaded, false);
    SetCursorState(kCursorSearch);
}

void AnimationState::FadeTo(float targetWeight, float fadeLength, bool stopWhenFaded)
{
    // The rate is weight per second: from 0.2 to 1 in 0.5 seconds it is 1.6.
    const float rate =
        double(fadeLength) > kInstantFade ? (targetWeight - m_Weight) / fadeLength : (targetWeight - m_Weight) * kInstantFadeRate;
    // A repeated call for the same target can speed a fade up but not slow it down. Halfway
    // through a fade from 0 to 1 in 0.3 seconds, the same call asks for 1.67, and the running 3.33
    // stays. Otherwise a call in each frame would keep stretching the fade.
    const bool sameTarget = HasFlag(kFading) && std::fabs(m_FadeTargetWeight - targetWeight) <= kSameFadeTarget;
    if (!sameTarget || std::fabs(m_FadeRate) <= std::fabs(rate))
        m_FadeRate = rate;
    // A weight already at its target gives a rate of 0, with which the end test would never
    // succeed. The large positive rate carries the weight past the target on the next step, and
    // UpdateFading then sets it exactly.
    if (std::fabs(m_FadeRate) <= kSameFadeTarget)
        m_FadeRate = kInstantFadeRate;
    m_FadeTargetWeight = targetWeight;
    SetFlag(kStopWhenFaded | kAutoFadeStarted, false);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

bool AnimationState::UpdateFading(bool forceEnd, float dt)
{
    m_Weight += m_FadeRate * dt;
    // The target has to be passed, not just reached, in the direction of the rate; the weight is
    // then set to the target, so no overshoot remains.
    const bool ended = forceEnd || (m_FadeRate > 0.0f && m_Weight > m_FadeTargetWeight) || (m_FadeRate <= 0.0f && m_Weight < m_FadeTargetWeight);
    if (!ended)
        return false;
    m_Weight = m_FadeTargetWeight;
    SetFlag(kFading | kAutoFadeStarted, false);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // The clip time is saved first because Stop rewinds it. True is returned only when the fade
    // stopped the state.
    m_StoppedClipTime = m_ClipTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFadeAndAutoStop(float dt)
{
    bool stopped = false;
    if (!HasFlag(kAutoFadeStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapStopAtEnd))
    {
        // How far the time is past the point where the fade-out begins. With an end of 2 and a
        // fade of 0.3 that point is 1.7, so a time of 1.75 gives 0.05. Backward, the point lies
        // the fade length above the end.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_EndTime) - double(m_AutoFadeLength))
                                                 : (double(m_EndTime) + double(m_AutoFadeLength)) - m_Time;
        const float past = float(overshoot);
        if (past > 0.0f)
        {
            FadeTo(0.0f, m_AutoFadeLength, true);
            // FadeTo clears this flag, so it has to be set afterwards. It keeps later updates from
            // starting the fade-out again.
            SetFlag(kAutoFadeStarted, true);
            // A fade length of 0 forces the end, so the state stops within this call.
            stopped = UpdateFading(m_AutoFadeLength == 0.0f, past);
        }
    }
    if (HasFlag(kFading))
        return UpdateFading(false, dt);
    return stopped;
}

// Walks the events from the cursor up to clip time to, in the given direction. A handler may force
// the play time back to an event; reference and base convert for that: the time is base plus the
// event's distance from reference, or minus it when mirrored. True means the caller may go on with
// its next stretch, false that a handler changed or destroyed something.
bool AnimationState::FireEvents(bool forward, Animation& component, bool mirrored, float to, float reference, double base)
{
    if (!m_Clip)
        return true;
    const AnimationClip::Events& events = m_Clip->GetEvents();
    const int32_t count = int32_t(events.size());
    const CursorState state = GetCursorState();
    // Once a search has found nothing, later calls return here until a setter or a wrap moves the
    // cursor.
    if (state == kCursorNoneLeft)
        return true;
    if (state == kCursorSearch)
    {
        int32_t found = -1;
        // The search relies on events sorted by time and includes one exactly at the clip time.
        // With events at 0.2, 0.5 and 0.9 and a clip time of 0.5, both directions find the second.
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                found = events[i].time >= m_ClipTime ? i : -1;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                found = events[i].time <= m_ClipTime ? i : -1;
        }
        if (found < 0)
        {
            SetCursorState(kCursorNoneLeft);
            return true;
        }
        m_EventCursor = found;
    }
    // A held cursor resumes at its event.
    SetCursorState(kCursorValid);
    const int32_t speedSign = IntegerSignOf(m_PlaySpeed);
    const int32_t componentID = component.GetInstanceID();
    while (m_EventCursor >= 0)
    {
        // The list is fetched again in each round, because the handler just called may have
        // changed it.
        AnimationClip::Events& current = m_Clip->GetEvents();
        if (m_EventCursor >= int32_t(current.size()))
            return true;
        AnimationEvent& event = current[m_EventCursor];
        const float eventTime = event.time;
        // An event exactly at the limit still fires. The cursor then moves past it, so the next
        // update does not fire it again.
        if (forward ? eventTime > to : eventTime < to)
            return true;
        const float clipTimeBefore = m_ClipTime;
        FireAnimationEvent(event, component, this, nullptr, nullptr);
        // A handler that destroyed the component took this state with it;
        // one that destroyed the clip leaves nothing to walk.
        if (Object::IDToPointer(componentID) != &component)
            return false;
        if (!m_Clip)
            return false;
        // The state was valid before the handler ran, so search here means that the handler called
        // SetTime, SetSpeed or Stop.
        if (GetCursorState() == kCursorSearch)
        {
            const int32_t newSign = IntegerSignOf(m_PlaySpeed);
            // If the time moved or the direction is the same, the handler's values stand and the
            // next update searches from there.
            if (newSign == speedSign || m_ClipTime != clipTimeBefore)
                return false;
            // Only the direction or the speed changed: continue from the event.
            const double offset = double(eventTime) - double(reference);
            // In repeat mode over 0 to 2, a play time of 5.5 has clip time 1.5 and base 4. An
            // event at 1 thus puts the play time back to 5.
            m_Time = mirrored ? base - offset : base + offset;
            m_ClipTime = eventTime;
            if (newSign == 0)
            {
                SetCursorState(kCursorHeld);
            }
            else
            {
                m_EventCursor += speedSign >= 0 ? -1 : 1;
                SetCursorState(kCursorValid);
            }
            return false;
        }
        m_EventCursor += forward ? 1 : -1;
    }
    return true;
}

// True when a fade stopped the state during this update. False can also mean that a handler
// destroyed the component, and then this state must not be used any more.
bool AnimationState::UpdateAnimationState(double globalTime, Animation& component)
{
    const float dt = float(globalTime - m_PreviousGlobalTime);
    m_PreviousGlobalTime = globalTime;
    const float delta = m_PlaySpeed * dt;
    if (delta != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += delta;
        // The clip time keeps this value while events fire. The search starts from it, and the
        // comparison at the end shows whether a handler moved it.
        const float c0 = m_ClipTime;
        const float c = c0 + delta;
        const bool forward = m_PlaySpeed >= 0.0f;
        const bool events = HasFlag(kHasEvents);
        // Taken beforehand, since the component cannot be asked for its id once it is gone.
        const int32_t componentID = component.GetInstanceID();
        const float start = m_ClipRange.first;
        const float stop = m_ClipRange.second;
        const float length = stop - start;
        const double t = m_Time;
        float next = c;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            if (events)
                FireEvents(forward, component, false, next, start, start);
            break;
        case kWrapStopAtEnd:
        case kWrapHoldLast:
            // The clip time is held at the ends while the play time runs on. The events are walked
            // up to the unclamped time, so those at the very end are included.
            next = float(t) < start ? start : (float(t) > stop ? stop : float(t));
            if (events)
                FireEvents(forward, component, false, float(t), start, start);
            break;
        case kWrapRepeat:
        {
            const double wrapped =
                length > 0.0f ? double(start) + ((t - start) - double(length) * std::floor((t - start) / double(length))) : double(start);
            // Passing the end takes two walks, to the stop and then from the start. Over 0 to 2,
            // going from 1.8 to 2.3 gives clip time 0.3 and base 0; the second walk uses base 2,
            // so an event at 0.1 belongs to play time 2.1. A step longer than a cycle still makes
            // just these two walks.
            if (c >= stop)
            {
                next = float(wrapped);
                const double base = t - (double(next) - start) - length;
                if (events && FireEvents(forward, component, false, stop, start, base))
                {
                    m_EventCursor = 0;
                    SetCursorState(kCursorValid);
                    FireEvents(forward, component, false, next, start, base + length);
                }
            }
            else if (c < start)
            {
                next = float(wrapped);
                // Backward over 0 to 2, going from 2.2 to 1.7 gives base 2 for the walk down to
                // the start. The walk from the end then uses base 0.
                const double base = t + (double(stop) - next);
                if (events && FireEvents(forward, component, false, start, start, base))
                {
                    // With no events or no clip left the cursor is -1, and the second walk ends at
                    // once.
                    m_EventCursor = int32_t(m_Clip ? m_Clip->GetEvents().size() : 0) - 1;
                    SetCursorState(kCursorValid);
                    FireEvents(forward, component, false, next, start, base - length);
                }
            }
            else if (events)
            {
                FireEvents(forward, component, false, next, start, t - (double(next) - start));
            }
            break;
        }
        case kWrapMirror:
        {
            next = WrapTime(m_ClipRange, kWrapMirror, float(t));
            if (!events || !(length > 0.0f))
                break;
            const double newHalf = MirrorHalfCycle(t, start, length);
            const double oldHalf = MirrorHalfCycle(oldTime, start, length);
            // The event list is walked upward when an even half-cycle is played forward or an odd
            // one backward. Over 0 to 2, playing forward at 2.5 lies in half-cycle 1, so the clip
            // time falls.
            const bool apparentForward = IsEven(newHalf) == forward;
            if (newHalf == oldHalf)
            {
                FireEvents(apparentForward, component, false, next, start, t - (double(next) - start));
            }
            else if (apparentForward)
            {
                // Turned at the start.
                const double base = forward ? t - (double(next) - start) : t + (double(next) - start);
                if (FireEvents(false, component, forward, start, start, base) && m_Clip)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    // An event exactly at the start already fired on the way down, so the way up
                    // begins with the one after it.
                    m_EventCursor = !list.empty() && list.front().time == start ? 1 : 0;
                    SetCursorState(kCursorValid);
                    FireEvents(true, component, !forward, next, start, base);
                }
            }
            else
            {
                // Turned at the end.
                const double base = forward ? t - (double(stop) - next) : t + (double(stop) - next);
                if (FireEvents(true, component, !forward, stop, stop, base) && m_Clip)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    const int32_t count = int32_t(list.size());
                    // An event exactly at the stop fired on the way up and is left out. If it is
                    // the only one, the cursor is -1 and nothing more fires.
                    m_EventCursor = count > 0 && list.back().time == stop ? count - 2 : count - 1;
                    SetCursorState(kCursorValid);
                    FireEvents(false, component, forward, next, stop, base);
                }
            }
            break;
        }
        default:
            SubmitLogEntry(MakeLogEntry("Unknown wrapMode", kLogModeError, kSourceFile, __LINE__));
            break;
        }
        // A handler that destroyed the component took this state with it.
        if (events && Object::IDToPointer(componentID) != &component)
            return false;
        // The new clip time is stored only if no handler set another one in the meantime.
        if (m_ClipTime == c0)
            m_ClipTime = next;
    }
    // Fades use the elapsed time without the speed, so they also run on while the speed is 0.
    return UpdateFadeAndAutoStop(dt);
}

void AnimationState::AddMixingTransform(const Transform& transform, bool recursive)
{
    const int32_t id = transform.GetInstanceID();
    for (MaskEntry& entry : m_MaskTransforms)
    {
        // Each transform has one entry; adding it again only changes whether its children are
        // included.
        if (entry.transformID == id)
        {
            entry.recursive = recursive;
            return;
        }
    }
    m_MaskTransforms.push_back(MaskEntry{id, recursive});
}

bool AnimationState::IsMixingTransform(Transform& transform) const
{
    // An empty list means no restriction: the state affects every transform.
    if (m_MaskTransforms.empty())
        return true;
    // The walk goes from the transform up through its parents. An entry on a parent counts only
    // when it is recursive, one on the transform itself in either case.
    for (const Transform* walk = &transform; walk; walk = walk->GetParent())
    {
        const int32_t id = walk->GetInstanceID();
        for (const MaskEntry& entry : m_MaskTransforms)
        {
            if (entry.transformID == id && (entry.recursive || walk == &transform))
                return true;
        }
    }
    return false;
}

// Tells the states on a clip's ring that the clip changed or, with a null clip, that it is gone.
// In the second case the ring is taken apart as well.
void AnimationState::ClipChanged(AnimationClip* clip, AnimationClipStateNode* states)
{
    if (!states)
        return;
    for (AnimationClipStateNode* node = states->next; node && node != states; node = node->next)
    {
        AnimationState* state = node->state;
        if (!state)
            continue;
        if (clip)
        {
            state->m_ClipRange = clip->GetTimeRange();
            state->SetFlag(kHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            state->m_Clip = nullptr;
            state->SetFlag(kHasEvents, false);
        }
        state->m_DirtyMask |= 1;
    }
    if (clip)
        return;
    // This needs a second walk because the first one still follows the links that are cleared
    // here. The next node is read before its link is lost.
    AnimationClipStateNode* node = states->next;
    while (node && node != states)
    {
        AnimationClipStateNode* next = node->next;
        node->prev = nullptr;
        node->next = nullptr;
        node = next;
    }
    // A head that points to itself is an empty ring, which LinkToClip can use again.
    states->prev = states;
    states->next = states;
}

ScriptingObjectPtr AnimationState::GetOrCreateScriptingWrapper()
{
    // The wrapper is tied to this state through the handle, which the destructor releases.
    return Scripting::GetOrCreateRecordWrapper(m_ScriptingHandle,
                                               Scripting::GetClassFromImage(kAnimationModuleImage, "QuarnEngine", "AnimationState"), this);
}
