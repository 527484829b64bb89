#pragma once
// The director manager: the process-wide owner of every playable graph. It
// keeps the graphs in a playing and a stopped list, owns the pools of handle
// nodes and port records, applies the structural commands that graphs post
// (play, stop, destroy...) at fixed points of the frame, samples a frame
// clock (which also follows the audio output's sample clock) and a fixed
// clock, and runs ten player-loop systems. In each of the seven phase
// systems it prepares the playing graphs assigned to that phase, those whose
// playables are all job-eligible in one parallel job, and then calls the
// output processors registered for the phase.
//
// Everything runs on the main thread except the graphs' prepare passes in
// the job; those may post commands and take port records, which go through
// lock-free stacks. Nothing takes a mutex.
#include <cstdint>
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Director/PlayableOutput.h"
#include "Runtime/Director/ScriptCallbackCache.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Utilities/dynamic_array.h"

class AtomicStack;
class PlayableGraph;
struct PlayablePortRecord;

// One clock the graphs are prepared with: the time manager's deltas and,
// for the frame clock, the audio output's sample clock smoothed into an
// audio-clock delta.
struct DirectorClock
{
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    float audioDeltaTime = 0.0f;
    uint64_t audioSamplePosition = 0;
    double audioSampleFraction = 0.0;
    double drift = 0.0; // in samples
    uint64_t gameSamplePosition = 0;
    double gameSampleFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t bufferLength = 0; // in samples
    uint64_t lastAudioClock = 0; // the last DSP clock reading, in samples
};

enum DirectorCommandCode : uint32_t
{
    kDirectorCommandPlay = 0,
    kDirectorCommandStop = 1,
    kDirectorCommandDestroy = 2,
    kDirectorCommandRecomputeJobEligibility = 3,
    kDirectorCommandClearJobEligibility = 4,
    kDirectorCommandDeletePending = 5,
};

// A list of graphs in the order they joined it.
struct DirectorGraphList
{
    PlayableGraph* first = nullptr;
    PlayableGraph* last = nullptr;
    uint32_t count = 0;
};

class DirectorManager
{
public:
    static constexpr uint32_t kPortRecordClassCount = 5;
    static constexpr uint32_t kPlayableNodesAtStart = 128;
    // Batches of commands one drain applies at most.
    static constexpr uint32_t kDrainBatchLimit = 10;
    // Fewest job-eligible graphs that one job block prepares.
    static constexpr uint32_t kGraphsPerJobBlock = 8;

    // Fills the player loop's director slots and registers the engine callbacks.
    DirectorManager();
    // Destroys the graphs left, then frees the pools and the queued commands.
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    // A new graph, in the stopped list.
    PlayableGraph* CreateGraph(const char* name = nullptr);
    // Invalidates every handle to the graph now and posts its destruction;
    // stale handles are ignored.
    void DestroyGraph(const HPlayableGraph& graph);
    // From any thread.
    void PostCommand(uint32_t code, const HPlayableGraph& graph);
    // Applies the posted commands in posting order, commands posted meanwhile
    // in further batches, at most ten; the rest waits for the next drain.
    void DrainCommands();

    // Every playable of every playing graph hears of it; resuming resets both clocks.
    void OnApplicationPause(bool paused);
    bool IsApplicationPaused() const { return m_ApplicationPaused != 0; }

    // Port records by capacity class 0 to 4; any thread.
    PlayablePortRecord* AcquirePortRecord(int32_t capacityClass);
    void ReleasePortRecord(PlayablePortRecord* record);
    // The next class's record with the entries copied (the old one goes back
    // to its pool), or at class 4 the same record with both arrays doubled.
    PlayablePortRecord* GrowPortRecord(PlayablePortRecord* record);
    uint32_t GetPortRecordsCreated(uint32_t capacityClass) const;
    uint32_t GetPortRecordsInUse(uint32_t capacityClass) const;

    // Handle nodes; a release moves the version on by 2 and clears the target.
    PlayableNode* AcquirePlayableNode();
    PlayableNode* AcquireGraphNode();
    PlayableNode* AcquireOutputNode();
    void ReleasePlayableNode(PlayableNode* node);
    void ReleaseGraphNode(PlayableNode* node);
    void ReleaseOutputNode(PlayableNode* node);

    // A deferred evaluation (flag 1 set) of the graph in
    // "PreLateUpdate/DirectorDeferredEvaluate"; a deferred delivery of its
    // notifications there.
    void AddDeferredEvaluation(const HPlayableGraph& graph);
    void AddDeferredNotification(const HPlayableGraph& graph);

    // The systems. Sampling takes the time manager's values.
    void SampleFrameTime(float deltaTime, float unscaledDeltaTime);
    void SampleFixedTime(float fixedDeltaTime, float unscaledDeltaTime);
    // Drains, prepares the phase's graphs, checks them and calls the phase's processors.
    void RunPhase(uint32_t phase);
    void RunDeferredEvaluations();
    // Both clocks but their deltas back to zero: the rate and buffer length
    // are asked again and the audio position restarts at the next reading.
    void ResetClocks();
    // Game time restarted: the next sampled deltas are 0.
    void OnTimeReset();
    void ClearScriptCallbackCache();
    uint8_t GetScriptCallbackGeneration() const { return m_ScriptCallbacks.GetGeneration(); }
    ScriptCallbackCache& GetScriptCallbacks() { return m_ScriptCallbacks; }

    const DirectorClock& GetFrameClock() const { return m_FrameClock; }
    const DirectorClock& GetFixedClock() const { return m_FixedClock; }
    bool IsInPlayingList(const PlayableGraph& graph) const;
    bool IsInStoppedList(const PlayableGraph& graph) const;
    uint32_t GetPlayingGraphCount() const { return m_Playing.count; }
    // The graphs a phase prepares on workers or on the main thread, as last built.
    uint32_t GetJobGraphCount(uint32_t phase) const;
    uint32_t GetMainThreadGraphCount(uint32_t phase) const;

private:
    struct WorkEntry
    {
        DirectorClock clock;
        PlayableGraph* graph;
    };
    // A processor and its outputs, a range of the phase's output array.
    struct ProcessorEntry
    {
        PlayableOutputProcessor function;
        uint32_t first;
        uint32_t count;
    };
    struct PortRecordPool
    {
        uint32_t created;
        uint32_t inUse;
        AtomicStack* free;
    };

    static void Link(DirectorGraphList& list, PlayableGraph& graph);
    static void Unlink(PlayableGraph& graph);
    void DestroyGraphRecord(PlayableGraph& graph);
    // True when the command changed a list or a graph's job eligibility.
    bool ApplyCommand(PlayableGraph& graph, uint32_t code);
    void RebuildWorkLists();
    void RebuildProcessorLists();
    void ClearProcessorLists();
    void PrepareGraphs(uint32_t phase);
    void UpdateAudioClock(DirectorClock& clock, float unscaledDeltaTime);
    static PlayableNode* CreateNode();
    PlayableNode* AcquireNode(AtomicStack& pool);
    void ReleaseNode(AtomicStack& pool, PlayableNode* node);
    PlayablePortRecord* CreatePortRecord(uint32_t capacityClass);
    void RefillPortRecords();
    static void PrepareJob(void* userData, uint32_t index);

    DirectorClock m_FrameClock;
    DirectorClock m_FixedClock;
    dynamic_array<WorkEntry> m_JobGraphs[7];
    dynamic_array<WorkEntry> m_MainThreadGraphs[7];
    dynamic_array<ProcessorEntry> m_Processors[7];
    dynamic_array<PlayableOutput*> m_ProcessorOutputs[7];
    ScriptCallbackCache m_ScriptCallbacks;
    DirectorGraphList m_Playing;
    DirectorGraphList m_Stopped;
    dynamic_array<HPlayableGraph> m_DeferredNotifications;
    dynamic_array<HPlayableGraph> m_DeferredEvaluations;
    uint8_t m_ApplicationPaused = 0;
    uint8_t m_Draining = 0;
    uint8_t m_ResetDeltas = 0;
    uint8_t m_WorkListsStale = 1;
    uint8_t m_ProcessorListsStale = 1;
    float m_PortRecordGrowth = 1.0f;
    uint32_t m_PortRecordRefillNeeded = 0;
    PortRecordPool m_PortRecords[kPortRecordClassCount];
    AtomicStack* m_Commands;
    AtomicStack* m_PlayableNodes;
    AtomicStack* m_GraphNodes;
    AtomicStack* m_OutputNodes;
    // The phase the parallel prepare job runs for, and its blocks of graphs.
    uint32_t m_JobPhase = 0;
    BlockRange m_JobRanges[kMaxBlockRanges];
};

DirectorManager& GetDirectorManager();
