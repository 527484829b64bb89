/*
 * Calls the managed methods of a playable's behaviour object for the stages of a frame and of the
 * graph's life. Each raise resolves the object and its method through the callback cache, stops if
 * there is no method, and otherwise invokes it with the playable's handle, followed for the frame
 * callbacks by a ScriptFrameInfo and for ProcessFrame also by the player data. The table index is
 * kept on the playable, so later raises skip the class lookup.
 */
#include "Runtime/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Core/Animation/KinoraAnimation.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Director/PlayableOutput.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// A managed object's fields start after its header.
constexpr size_t kManagedObjectHeaderSize = 16;

struct ResolvedCallback
{
    ScriptingObjectPtr target;
    ScriptingMethodPtr method;
};

// A null method covers an absent object, a class without this callback and an index from before a
// cache clear, since the last two decode to a table with a null entry. Callers therefore test only
// the method.
ResolvedCallback Resolve(Playable& playable, ScriptPlayableCallback callback)
{
    if (!playable.m_BehaviourObject.HasTarget())
        return {nullptr, nullptr};
    ScriptingObjectPtr target = playable.m_BehaviourObject.Resolve();
    if (!target)
        return {nullptr, nullptr};
    const int16_t index = GetCallbackIndex(playable);
    return {target, GetDirectorManager().GetScriptCallbacks().GetCallbackTable(index).methods[callback]};
}

void Invoke(const ResolvedCallback& resolved, const HPlayable& handle, const ScriptFrameInfo* frame = nullptr,
            bool withPlayerData = false, ScriptingObjectPtr playerData = nullptr)
{
    ScriptingInvocation invocation(resolved.target, resolved.method);
    invocation.Arguments().AddStruct(&handle);
    if (frame)
        invocation.Arguments().AddStruct(frame);
    // The flag decides, not the pointer: a null player data object still has to fill the method's
    // third parameter.
    if (withPlayerData)
        invocation.Arguments().AddObject(playerData);
    invocation.InvokeChecked();
}

// The callbacks that take the frame information with the traversal node's delta time.
void RaiseWithNodeFrame(Playable& playable, const PlayableTraversalContext& context, ScriptPlayableCallback callback)
{
    const ResolvedCallback resolved = Resolve(playable, callback);
    if (!resolved.method)
        return;
    // Built only once a method is known to exist, as filling it may take a handle node for the
    // output from the pool.
    const ScriptFrameInfo frame = MakeScriptFrameInfo(playable, *context.frameInfo, context.deltaTime);
    Invoke(resolved, playable.GetHandle(), &frame);
}

void RaiseWithHandle(Playable& playable, ScriptPlayableCallback callback)
{
    const ResolvedCallback resolved = Resolve(playable, callback);
    if (resolved.method)
        Invoke(resolved, playable.GetHandle());
}
} // namespace

int16_t GetCallbackIndex(Playable& playable)
{
    // -1 counts as looked up; only 0 leads to the lookup.
    if (playable.m_CallbackIndex != 0)
        return playable.m_CallbackIndex;
    ScriptingObjectPtr behaviour = playable.m_BehaviourObject.Resolve();
    // Returning without storing leaves the index at 0, so a behaviour object set later is still
    // looked up.
    if (!behaviour)
        return 0;
    playable.m_CallbackIndex = GetDirectorManager().GetScriptCallbacks().GetCallbackIndex(Scripting::GetObjectClass(behaviour));
    // Looked up: the playable is prepared on the main thread from now on.
    if (PlayableGraph* graph = playable.GetGraph())
        graph->RequestJobEligibilityRecompute();
    return playable.m_CallbackIndex;
}

ScriptFrameInfo MakeScriptFrameInfo(Playable& playable, const PlayableFrameInfo& info, double deltaTime)
{
    // The time counts as set when the advanced flag is missing. A manual evaluation of a playing
    // playable that advanced and looped gives 1 | 4 | 32 = 37. A state that is neither delayed nor
    // playing sets no state bit.
    int32_t flags = 0;
    if (info.evaluationKind == kPlayableEvaluateManual)
        flags |= kScriptFrameManualEvaluation;
    const uint32_t playableFlags = playable.GetFlags();
    if (!(playableFlags & kPlayableFlagTimeAdvanced))
        flags |= kScriptFrameTimeSet;
    if (playableFlags & kPlayableFlagLooped)
        flags |= kScriptFrameLooped;
    if (playableFlags & kPlayableFlagHeld)
        flags |= kScriptFrameHeld;
    if (info.effectiveState == kPlayableDelayed)
        flags |= kScriptFrameDelayed;
    else if (info.effectiveState == kPlayablePlaying)
        flags |= kScriptFramePlaying;
    ScriptFrameInfo frame{};
    frame.frameID = info.frameID;
    frame.deltaTime = deltaTime;
    frame.weight = info.weight;
    frame.effectiveWeight = info.effectiveWeight;
    frame.effectiveParentDelay = info.effectiveParentDelay;
    frame.effectiveParentSpeed = info.effectiveParentSpeed;
    frame.effectiveSpeed = info.effectiveSpeed;
    frame.flags = flags;
    frame.output = info.output ? info.output->GetHandle() : kNullPlayableOutputHandle;
    return frame;
}

void RaisePrepareData(Playable& playable, const PlayableTraversalContext& context)
{
    RaiseWithNodeFrame(playable, context, kScriptPrepareData);
}

void RaisePrepareFrame(Playable& playable, const PlayableTraversalContext& context)
{
    // The fields are written straight into the managed object before PrepareFrame runs, so the
    // script sees the values for the current local time. An index of -1 passes the test too: a
    // class without any callback still has its fields animated.
    if (IAnimatedPropertyEvaluator* fields = playable.GetAnimatedFields())
    {
        ScriptingObjectPtr behaviour = playable.m_BehaviourObject.Resolve();
        if (behaviour && GetCallbackIndex(playable) != 0)
            fields->Evaluate(reinterpret_cast<char*>(behaviour) + kManagedObjectHeaderSize, static_cast<float>(playable.m_LocalTime));
    }
    RaiseWithNodeFrame(playable, context, kScriptPrepareFrame);
}

void RaiseProcessFrame(Playable& playable, const PlayableFrameInfo& info)
{
    const ResolvedCallback resolved = Resolve(playable, kScriptProcessFrame);
    if (!resolved.method)
        return;
    // Reports the delta time of the frame information, unlike the prepare callbacks, which report
    // the traversal node's.
    const ScriptFrameInfo frame = MakeScriptFrameInfo(playable, info, info.deltaTime);
    Invoke(resolved, playable.GetHandle(), &frame, true, info.playerData);
}

void RaiseBehaviourState(Playable& playable, const PlayableTraversalContext& context, int32_t state)
{
    // Any state other than playing or delayed ends up as OnBehaviourPause.
    const ScriptPlayableCallback callback = state == kPlayablePlaying   ? kScriptOnBehaviourPlay
                                            : state == kPlayableDelayed ? kScriptOnBehaviourDelay
                                                                        : kScriptOnBehaviourPause;
    RaiseWithNodeFrame(playable, context, callback);
}

void RaiseGraphStart(Playable& playable)
{
    RaiseWithHandle(playable, kScriptOnGraphStart);
}

void RaiseGraphStop(Playable& playable)
{
    RaiseWithHandle(playable, kScriptOnGraphStop);
}

// The behaviour object must still be held when this is called, otherwise nothing is raised.
void RaisePlayableDestroy(Playable& playable)
{
    RaiseWithHandle(playable, kScriptOnPlayableDestroy);
}
