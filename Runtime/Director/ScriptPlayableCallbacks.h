#pragma once
// Raising the script methods of a playable's managed behaviour object. Each
// raise needs the object and an implemented method (ScriptCallbackCache.h);
// without them nothing is called. The target is the behaviour object, the
// first argument the playable's handle by value; an exception the script
// throws is logged and the pass goes on. Main thread only: a playable with a
// behaviour object is never job-eligible.
#include <cstddef>
#include <cstdint>
#include "Runtime/Director/PlayableNodes.h"

class Playable;
struct PlayableFrameInfo;
struct PlayableTraversalContext;

enum ScriptFrameInfoFlags : int32_t
{
    kScriptFrameManualEvaluation = 1 << 0,
    kScriptFrameTimeSet = 1 << 1, // the playable's time was set explicitly
    kScriptFrameLooped = 1 << 2, // in the last advance
    kScriptFrameHeld = 1 << 3, // at its duration in the last advance
    kScriptFrameDelayed = 1 << 4,
    kScriptFramePlaying = 1 << 5,
};

// The frame information scripts receive; its layout is shared with the
// managed value type of the same name.
struct ScriptFrameInfo
{
    uint64_t frameID;
    double deltaTime;
    float weight;
    float effectiveWeight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    float effectiveSpeed;
    int32_t flags;
    int32_t reserved;
    HPlayableOutput output; // of the output being prepared; null when none
};
static_assert(sizeof(ScriptFrameInfo) == 64 && offsetof(ScriptFrameInfo, flags) == 40 && offsetof(ScriptFrameInfo, output) == 48,
              "shared with managed code");

// The index of the playable's table, looked up (and kept) the first time
// the playable has a behaviour object; 0 without one.
int16_t GetCallbackIndex(Playable& playable);
// deltaTime: the part of the frame the callback reports.
ScriptFrameInfo MakeScriptFrameInfo(Playable& playable, const PlayableFrameInfo& info, double deltaTime);

void RaisePrepareData(Playable& playable, const PlayableTraversalContext& context);
// Writes the animated fields for the local time first.
void RaisePrepareFrame(Playable& playable, const PlayableTraversalContext& context);
// The player data the calling output processor placed in the frame information.
void RaiseProcessFrame(Playable& playable, const PlayableFrameInfo& info);
// State 1 "OnBehaviourPlay", 2 "OnBehaviourDelay", 0 "OnBehaviourPause".
void RaiseBehaviourState(Playable& playable, const PlayableTraversalContext& context, int32_t state);
void RaiseGraphStart(Playable& playable);
void RaiseGraphStop(Playable& playable);
void RaisePlayableDestroy(Playable& playable);
