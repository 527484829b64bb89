#pragma once
// A playable graph owns playables and playable outputs and evaluates them,
// once per frame in the player-loop phase it is assigned to (driven by the
// director manager) or on demand through Evaluate. The prepare pass walks,
// for every output, the tree of playables that feeds it: it hands weights,
// speeds, delays and play states from the output towards the leaves and
// advances each playable's local time. The process pass hands each output
// to the processor functions its type registered, grouped so that each
// function is called once with all the outputs that use it.
//
// Structural changes that must not happen during a pass are posted to the
// manager as commands. Playables are destroyed in two steps: disconnected
// and flagged at once (their handles fail from then on), deleted later.
// The walks keep their own stacks, so a chain of any length is safe.
#include <cstdint>
#include <new>
#include <utility>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/dynamic_array.h"

class DirectorManager;
class Playable;
class PlayableOutput;
struct DirectorGraphList;
struct PlayableOutputProcessorEntry;
struct PlayableTraversalFrame;

enum PlayableEvaluationKind : int32_t
{
    kPlayableEvaluateFrame = 0,
    kPlayableEvaluateGraphPlay = 1,
    kPlayableEvaluateGraphStop = 2,
    kPlayableEvaluateManual = 3,
    kPlayableEvaluateGraphDestroy = 4,
};

enum PlayableGraphTimeUpdateMode : uint32_t
{
    kPlayableGraphTimeDSPClock = 0,
    kPlayableGraphTimeGame = 1,
    kPlayableGraphTimeUnscaledGame = 2,
    kPlayableGraphTimeManual = 3,
};

enum PlayableGraphFlags : uint8_t
{
    kPlayableGraphPlaying = 1u << 0,
    kPlayableGraphDeferredEvaluation = 1u << 1,
    kPlayableGraphJobEligible = 1u << 2, // every playable is job-eligible
    kPlayableGraphProcessListsStale = 1u << 3,
    kPlayableGraphTopologyChanged = 1u << 4,
    kPlayableGraphCycleCheckNeeded = 1u << 5,
    kPlayableGraphHasCycle = 1u << 6,
    kPlayableGraphPendingNotifications = 1u << 7,
};

inline constexpr uint32_t kDirectorPhaseCount = 7;

// Shared along one output's walk of the prepare pass.
struct PlayableFrameInfo
{
    uint64_t frameID;
    double deltaTime;
    uint64_t samplePosition;
    int32_t sampleRate;
    ScriptingObjectPtr playerData; // given to "ProcessFrame"; null while preparing
    float effectiveWeight;
    float weight;
    double effectiveParentDelay;
    float effectiveParentSpeed;
    int32_t parentState;
    float effectiveSpeed;
    int32_t effectiveState;
    int32_t evaluationKind;
    int32_t onWorker;
    PlayableOutput* output;
};

// One visited node of the prepare pass.
struct PlayableTraversalContext
{
    PlayableFrameInfo* frameInfo;
    Playable* playable;
    Playable* parent; // null at the root
    int32_t port; // the port through which the node is reached
    double deltaTime; // the part of the frame this node ran
    float weight;
    bool changed;
};

class PlayableGraph
{
public:
    // Graphs are created and destroyed by the director manager.
    explicit PlayableGraph(const char* name);
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // Allocates T (a Playable) under Director, 16-byte aligned, with extra
    // trailing bytes when asked, constructs it from the arguments and adopts it.
    template <class T, class... Args>
    T* CreatePlayable(Args&&... args)
    {
        return CreatePlayableWithTrailingBytes<T>(0, std::forward<Args>(args)...);
    }
    template <class T, class... Args>
    T* CreatePlayableWithTrailingBytes(size_t extraBytes, Args&&... args)
    {
        T* playable = new (AllocateRecord(sizeof(T) + extraBytes)) T(std::forward<Args>(args)...);
        AddCreatedPlayable(playable);
        return playable;
    }
    // Takes the playable into the graph's list and marks the topology changed.
    void AdoptPlayable(Playable* playable);
    // Allocates T (a PlayableOutput) constructed from (graph, arguments...)
    // and links it at the end of the outputs list.
    template <class T, class... Args>
    T* CreateOutput(Args&&... args)
    {
        T* output = new (AllocateRecord(sizeof(T))) T(*this, std::forward<Args>(args)...);
        LinkOutput(output);
        return output;
    }

    // Disconnects and flags the playable now and queues its deletion; stale
    // handles and playables of other graphs are ignored.
    void DestroyPlayable(const HPlayable& handle);
    // The same for the playable and everything that feeds it, depth first.
    void DestroySubgraph(const HPlayable& handle);

    HPlayableGraph GetHandle();
    const core::string& GetName() const { return m_Name; }
    uint32_t GetFlags() const { return m_Flags; }
    bool IsPlaying() const { return (m_Flags & kPlayableGraphPlaying) != 0; }
    bool IsJobEligible() const { return (m_Flags & kPlayableGraphJobEligible) != 0; }
    uint64_t GetFrameID() const { return m_FrameID; }
    void AdvanceFrameID() { ++m_FrameID; }
    double GetLastDeltaTime() const { return m_LastDeltaTime; }
    int32_t GetPlayableCount() const { return m_PlayableCount; }
    Playable* GetFirstPlayable() const { return m_FirstPlayable; }
    static Playable* GetNextPlayable(const Playable& playable);
    // Some graph's pass or evaluation is running: the manager's commands
    // (which may destroy that graph) wait until it ends.
    static bool IsAnyPassRunning();
    uint32_t GetOutputCount() const { return m_OutputCount; }
    PlayableOutput* GetOutput(uint32_t index) const;

    // Mode 3 (manual) stops the graph first.
    void SetTimeUpdateMode(uint32_t mode);
    uint32_t GetTimeUpdateMode() const { return m_TimeUpdateMode; }
    // Only while stopped, and only phases 0 to 6.
    void SetPhase(uint32_t phase);
    uint32_t GetPhase() const { return m_Phase; }
    // Posts the play (not for a manual graph) or the stop command.
    void Play();
    void Stop();

    void ClearJobEligible();
    void RequestJobEligibilityRecompute();
    // Flag 2 from the playables; true when it changed.
    bool RecomputeJobEligibility();
    void MarkTopologyChanged();
    void MarkPendingNotifications() { m_Flags |= kPlayableGraphPendingNotifications; }
    void RequestDeferredEvaluation() { m_Flags |= kPlayableGraphDeferredEvaluation; }
    // Checks for cycles when a topology change asks for it.
    void CheckCycles();
    // Inline: the director manager asks it of every graph of every phase.
    bool HasCycle()
    {
        if (m_Flags & kPlayableGraphCycleCheckNeeded)
            CheckCycles();
        return (m_Flags & kPlayableGraphHasCycle) != 0;
    }

    void PreparePass(int32_t kind, uint64_t samplePosition, int32_t sampleRate, bool onWorker, double deltaTime);
    // A batch of passes run on one thread (the director manager's phases)
    // counts as one running pass from its start to its end; its passes are
    // made with counted false.
    class PassBatchScope
    {
    public:
        PassBatchScope();
        ~PassBatchScope();
        PassBatchScope(const PassBatchScope&) = delete;
        PassBatchScope& operator=(const PassBatchScope&) = delete;
    };
    void PreparePass(int32_t kind, uint64_t samplePosition, int32_t sampleRate, bool onWorker, double deltaTime, bool counted);
    // Prepare pass of kind 3, then the process pass, notifications and deletions.
    void Evaluate(uint64_t samplePosition, int32_t sampleRate, double deltaTime);
    void FlushOutputs();
    void DeliverNotifications();
    void DeletePendingPlayables();
    void DestroyAllPlayables();
    void DestroyAllOutputs();

    ScriptingGCHandle m_ManagedReference;

private:
    friend class DirectorManager;


    static void* AllocateRecord(size_t size);
    static void FreeRecord(void* record);
    void AddCreatedPlayable(Playable* playable);
    void LinkOutput(PlayableOutput* output);
    // The playables' and the outputs' lists, in creation order.
    template <class T>
    static void LinkLast(T*& first, T*& last, T& node);
    template <class T>
    static void Unlink(T*& first, T*& last, T& node);
    // The destruction's first step for a playable of this graph.
    void MarkForDeletion(Playable& playable);
    // The walks are instantiated for the frame pass on workers and on the
    // main thread (kWorker), and for the other kinds.
    template <bool kFramePass, int kWorker>
    void PrepareOutput(PlayableOutput& output, uint32_t index, PlayableFrameInfo& info);
    // Visits a node of the walk; false when its inputs are not to be visited.
    template <bool kFramePass, int kWorker, class PathSet>
    static bool EnterNode(PlayableTraversalContext& context, bool& allEligible, const PathSet& path);
    // Takes a frame of the walk for a visited node whose inputs are visited next.
    template <class Stack, class PathSet>
    static void PushFrame(Stack& stack, const PlayableTraversalContext& context, PathSet& path);
    template <bool kFramePass>
    static bool PrepareVisit(Playable& playable, PlayableTraversalContext& context);
    template <bool kFramePass>
    static void NotifyPlayState(Playable& playable, const PlayableTraversalContext& context);

    PlayableGraph* m_PreviousInList = nullptr;
    PlayableGraph* m_NextInList = nullptr;
    DirectorGraphList* m_List = nullptr;
    PlayableNode* m_HandleNode = nullptr;
    uint32_t m_TimeUpdateMode = kPlayableGraphTimeDSPClock;
    uint64_t m_FrameID = 0xDEADBEEF;
    uint32_t m_Phase = 2;
    int32_t m_PlayableCount = 0;
    double m_LastDeltaTime = 0.0;
    Playable* m_FirstPlayable = nullptr;
    Playable* m_LastPlayable = nullptr;
    dynamic_array<HPlayable> m_PendingDeletions;
    PlayableOutput* m_FirstOutput = nullptr;
    PlayableOutput* m_LastOutput = nullptr;
    uint32_t m_OutputCount = 0;
    uint8_t m_Flags = kPlayableGraphJobEligible | kPlayableGraphTopologyChanged;
    uint8_t m_Evaluating = 0;
    core::string m_Name;
};
