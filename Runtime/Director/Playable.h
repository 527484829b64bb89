#pragma once
// A playable: a node of a playable graph with numbered input ports (each
// fed by one output port of another playable, with a weight) and output
// ports, a local time that advances each frame under a wrap mode, a play
// state and a delay. The animation, audio and script playables derive from
// it. Playables are created, adopted and destroyed by their graph
// (PlayableGraph.h) and reached from elsewhere through HPlayable values.
//
// The connections live in a port record taken from the director manager's
// pools by capacity class: class c holds 4 << c entries per array (4 to 64);
// a record that fills up moves to the next class, and at class 4 its arrays
// double in place. Records never shrink.
//
// One graph is walked by one thread at a time and a pass touches only its
// own graph's playables, so nothing here takes a lock; the pools are
// lock-free and may be used from a job that prepares the graph.
#include <cstddef>
#include <cstdint>
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class IAnimatedPropertyEvaluator;
class Object;
struct PlayableFrameInfo;
struct PlayableTraversalContext;

// What a playable carries; an output accepts its own type and type 3.
enum PlayableDataType : uint32_t
{
    kPlayableDataAnimation = 0,
    kPlayableDataAudio = 1,
    kPlayableDataAny = 3,
};

enum PlayablePlayState : int32_t
{
    kPlayablePaused = 0,
    kPlayablePlaying = 1,
    kPlayableDelayed = 2, // reported while a delay runs; never stored
};

enum PlayableWrapMode : int32_t
{
    kPlayableWrapHold = 0,
    kPlayableWrapLoop = 1,
    kPlayableWrapClamp = 2,
};

// Bits 0 to 11 of a playable's flags; bits 12 to 31 belong to derived playables.
enum PlayableFlags : uint32_t
{
    kPlayableFlagJobEligible = 1u << 0, // may be prepared on a worker thread
    kPlayableFlagDestroyed = 1u << 1, // queued for deletion
    kPlayableFlagTimeSet = 1u << 2, // local time set explicitly since the last advance
    kPlayableFlagPropagateTime = 1u << 3, // an explicit time goes on to every input
    kPlayableFlagGraphStartSent = 1u << 4,
    kPlayableFlagGraphStopSent = 1u << 5,
    kPlayableFlagReachedDuration = 1u << 6, // wrap mode clamp
    kPlayableFlagTimeAdvanced = 1u << 7, // clear: the last advance kept a set time
    kPlayableFlagConnectionsChanged = 1u << 8, // since the last prepare visit
    kPlayableFlagLooped = 1u << 9, // during the last advance
    kPlayableFlagHeld = 1u << 10, // at the duration during the last advance (wrap mode hold)
    kPlayableFlagPassThrough = 1u << 11, // output port k is fed by input k only
    kPlayableBaseFlags = 0xFFFu,
};

enum PlayableTraversalMode : int32_t
{
    kPlayableTraversalMix = 0, // every input is visited
    kPlayableTraversalPassThrough = 1,
};

// One input port: the playable feeding it (null: empty) through its output
// port sourcePort, and the weight it is mixed with.
struct PlayableInputPort
{
    Playable* source;
    float weight;
    int32_t sourcePort;
};

// A playable reached through one of its output ports: a node of the walks
// over a graph, where only pass-through playables tell their ports apart.
struct PlayablePortPair
{
    const Playable* playable;
    int32_t port;
    bool operator==(const PlayablePortPair& other) const { return playable == other.playable && port == other.port; }
};

struct PlayablePortPairHash
{
    size_t operator()(const PlayablePortPair& pair) const;
};

// The connections of one playable; outputs hold the destination fed by each
// output port (null: free). Both arrays of a record of class c hold 4 << c
// entries, under DynamicArray from class 1 on.
struct PlayablePortRecord : AtomicNode
{
    static constexpr int32_t kMaxCapacityClass = 4;

    explicit PlayablePortRecord(int32_t capacityClass);

    // Entries both arrays hold before the record has to grow.
    uint32_t GetCapacity() const { return static_cast<uint32_t>(m_Inputs.capacity()); }

    dynamic_array<PlayableInputPort> m_Inputs;
    dynamic_array<Playable*> m_Outputs;
    int32_t m_CapacityClass;
    // A class-0 record holds its entries itself: most playables have a few
    // inputs and one output, and the prepare pass reads them every frame.
    PlayableInputPort m_InlineInputs[4];
    Playable* m_InlineOutputs[4];
};

class Playable
{
public:
    // The defaults, a class-0 port record and one free output port.
    explicit Playable(uint32_t dataType);
    // Gives back the port record and the handle node.
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // Ignored below 0; new inputs are empty with weight 0 and source port 0.
    // Inputs cut off free the output ports of their sources.
    virtual void SetInputCount(int32_t count);
    // Only a weight of 0 or more on an existing input.
    virtual void SetInputWeight(int32_t index, float weight);
    // The prepare traversal's visit while the playable is effectively
    // playing; the base writes the animated fields and raises "PrepareFrame".
    virtual void PrepareFrame(const PlayableTraversalContext& context);
    // Sets the local time for this frame; the propagate-time flag passes it
    // on to every input, depth first in input order, each playable once.
    virtual void SetTime(double time);
    // The asset the playable plays (the clip of a clip playable); null here.
    virtual Object* GetAsset();
    // The process pass; the base raises "ProcessFrame" and ignores the first argument.
    virtual void ProcessFrame(void* context, const PlayableFrameInfo& info);
    // The managed class of the behaviour object, else the managed "Playable".
    virtual ScriptingClassPtr GetPlayableType() const;
    virtual bool IsPlayableOfType(ScriptingClassPtr klass) const;
    virtual void OnApplicationPause(bool paused);
    // The behaviour state (0 paused, 1 playing, 2 delayed) changed.
    virtual void OnPlayStateChanged(int32_t behaviourState);
    // The queued deletion's first step: graph stop when a start was sent and
    // no stop yet, "OnPlayableDestroy", releases, and the handle node is
    // invalidated.
    virtual void Cleanup();
    // Moves the local time by delta (speed already applied) under the wrap mode.
    virtual void AdvanceTime(double delta);
    // Input port -1 appends an input {source, weight 1}; an existing input
    // takes the new source and keeps its weight (the output port feeding it
    // before is freed); any other port changes nothing and gives false.
    // Only the input side: Connect keeps the source's output port.
    virtual bool SetInputConnection(Playable* source, int32_t inputPort, int32_t sourceOutputPort);
    // Frees one output port; logs an error for a port that does not exist.
    virtual void DisconnectOutputPort(int32_t port);

    // The handle, its node taken from the director manager's pool the first time.
    HPlayable GetHandle();

    // Feeds destination's input destinationPort from source's output port
    // sourcePort (-1: port 0; input -1: a new input). A null destination
    // changes nothing (true); a null source empties the input.
    static bool Connect(Playable* source, int32_t sourcePort, Playable* destination, int32_t destinationPort);
    // Empties the input and frees the output port of its source.
    void DisconnectInput(int32_t port);
    void DisconnectAllInputs();
    void DisconnectAllOutputs();
    // Ignored below 0; output ports cut off are disconnected first.
    void SetOutputCount(int32_t count);

    int32_t GetInputCount() const { return static_cast<int32_t>(m_Ports->m_Inputs.size()); }
    // The port at an index in [0, input count).
    const PlayableInputPort& GetInputPort(int32_t index) const { return m_Ports->m_Inputs[index]; }
    // The source of an input; null when empty or out of range.
    Playable* GetInput(int32_t index) const;
    // -1.0 outside [0, input count). Inline: the animation passes read it per input.
    float GetInputWeight(int32_t index) const { return index >= 0 && index < GetInputCount() ? m_Ports->m_Inputs[index].weight : -1.0f; }
    int32_t GetOutputCount() const { return static_cast<int32_t>(m_Ports->m_Outputs.size()); }
    // The destination of an output port; null when free or out of range.
    Playable* GetOutput(int32_t port) const;
    const PlayablePortRecord& GetPortRecord() const { return *m_Ports; }

    // Play state 1 (or 0) and no delay.
    void Play();
    void Pause();
    // 2 (delayed) while the delay is above 0, else the play state.
    int32_t GetEffectivePlayState() const { return m_Delay > 0.0 ? kPlayableDelayed : m_PlayState; }
    // Flag 0; a change of job eligibility asks the graph to recompute its own.
    void SetJobEligible(bool eligible);
    // Flag 0 set, no script callbacks looked up and no behaviour object:
    // script methods are called on the main thread only.
    bool IsJobEligible() const
    {
        return (m_Flags & kPlayableFlagJobEligible) != 0 && m_CallbackIndex == 0 && !m_BehaviourObject.HasTarget();
    }

    uint32_t GetDataType() const { return m_DataType; }
    // The evaluator of the behaviour object's animated fields; null when none.
    IAnimatedPropertyEvaluator* GetAnimatedFields() const { return m_AnimatedFields; }
    // Set by the code that creates a script playable; the playable releases
    // it through the animation module at its clean-up.
    void SetAnimatedFields(IAnimatedPropertyEvaluator* evaluator) { m_AnimatedFields = evaluator; }
    PlayableGraph* GetGraph() const { return m_Graph; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsDestroyed() const { return (m_Flags & kPlayableFlagDestroyed) != 0; }
    void SetPropagateTime(bool propagate);
    void SetTraversalMode(PlayableTraversalMode mode);
    PlayableTraversalMode GetTraversalMode() const
    {
        return (m_Flags & kPlayableFlagPassThrough) ? kPlayableTraversalPassThrough : kPlayableTraversalMix;
    }

    // Set directly by the code that owns the playable.
    int32_t m_WrapMode = kPlayableWrapClamp;
    double m_Delay = 0.0;
    double m_LocalTime = 0.0;
    double m_PreviousTime = 0.0;
    double m_Duration = 1.7976931348623157e308;
    double m_Speed = 1.0;
    float m_LeadTime = 0.0f;
    int32_t m_PlayState = kPlayablePlaying;
    // The managed behaviour object and the index of its script callback
    // table (0: not looked up yet, -1: the class has none).
    ScriptingGCHandle m_BehaviourObject;
    int16_t m_CallbackIndex = 0;

protected:
    uint32_t m_Flags;

private:
    friend class PlayableGraph;

    // The graph's start and stop notices (flags 4 to 6), each raising its
    // script method when it changes the flags.
    void SendGraphStart();
    void SendGraphStop();
    // Room for count entries per array, growing the record as needed.
    void EnsurePortRoom(uint32_t count);
    // Frees the output port of a source that still feeds this input.
    void ReleaseSourcePort(const PlayableInputPort& input);
    void MarkConnectionsChanged();

    Playable* m_PreviousInGraph = nullptr;
    Playable* m_NextInGraph = nullptr;
    uint32_t m_DataType;
    PlayableGraph* m_Graph = nullptr;
    PlayableNode* m_HandleNode = nullptr;
    PlayablePortRecord* m_Ports;
    IAnimatedPropertyEvaluator* m_AnimatedFields = nullptr;
    int64_t m_LastVisitFrameID = -1;
    int8_t m_LastEffectiveState = -1;
    int8_t m_LastBehaviourState = -1;
};
