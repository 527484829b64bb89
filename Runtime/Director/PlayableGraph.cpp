/*
 * Keeps a graph's playables and outputs in two linked lists and runs the passes that walk them. A
 * prepare pass goes depth first from each output's source through the inputs, passing weight,
 * speed, delay and state down and reporting connection changes back up. Evaluate adds the process
 * pass, notifications and queued deletions to it. The walks share one frame record, rewritten
 * before each visit, and m_FrameID, which keeps a playable from being visited twice in a frame.
 * Destruction has two steps: a playable is disconnected and queued first, and its memory is freed
 * later, when no walk of the graph should be holding it.
 */
#include "Runtime/Director/PlayableGraph.h"
#include <atomic>
#include <cstring>
#include <optional>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableOutput.h"
#include "Runtime/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Handed with the line number to the allocation and log calls below.
const char* const kSourceFile = "Runtime/Director/Core/PlayableGraph";
const char kRecursiveEvaluationMessage[] = "A PlayableGraph is being directly or indirectly evaluated recursively.";

using PlayablePortPairSet = core::hash_set<PlayablePortPair, PlayablePortPairHash>;

// The thread a walk runs on, when the pass knows it.
constexpr int kWalkOnMainThread = 0;
// On this setting the eligibility test is compiled in without reading the frame record; on the
// main thread it is compiled out.
constexpr int kWalkOnWorker = 1;
// For passes other than the frame pass: the walk reads onWorker from the frame record at run time.
constexpr int kWalkOnEither = 2;

// Walks this deep keep their stack in the caller's frame.
constexpr uint32_t kInlineTraversalDepth = 32;

// The state a child inherits from a parent whose effective state is s.
int32_t ChildState(int32_t parentState, const Playable& child)
{
    // A paused parent overrides the child's own play state, but a child with a delay left still
    // reports delayed.
    if (parentState == kPlayablePaused)
        return child.m_Delay > 0.0 ? kPlayableDelayed : kPlayablePaused;
    // Only below a playing parent does the child's own state count.
    if (parentState == kPlayablePlaying)
        return child.GetEffectivePlayState();
    // Below a delayed parent the child is delayed too, even if it is playing and has no delay
    // itself.
    return parentState;
}

// The input a pass-through playable reached through port continues with.
int32_t PassThroughInput(const Playable& playable, int32_t port)
{
    // With 3 inputs, port 2 gives input 2, while ports 5 and -1 give input 0. The result is 0 with
    // no inputs as well, so callers test the input count before they use it.
    return port >= 0 && port < playable.GetInputCount() ? port : 0;
}

// Passes running now, on any thread; the main thread's drains wait for 0.
std::atomic<int32_t> gPassesRunning{0};

// The evaluating guard of one pass, released on every way out. A pass of a
// batch the director manager prepares is counted by the batch's scope.
class EvaluatingScope
{
public:
    // The caller tests the guard first; the scope itself would take a guard that is already set
    // and clear it too early.
    EvaluatingScope(uint8_t& guard, bool counted) : m_Guard(guard), m_Counted(counted)
    {
        m_Guard = 1;
        if (m_Counted)
            gPassesRunning.fetch_add(1, std::memory_order_relaxed);
    }
    ~EvaluatingScope()
    {
        if (m_Counted)
            gPassesRunning.fetch_sub(1, std::memory_order_relaxed);
        m_Guard = 0;
    }
    EvaluatingScope(const EvaluatingScope&) = delete;
    EvaluatingScope& operator=(const EvaluatingScope&) = delete;

private:
    // Refers to the graph's own m_Evaluating, so the graph has to outlive the scope.
    uint8_t& m_Guard;
    const bool m_Counted;
};

// The frames of one prepare walk: in the caller's frame up to
// kInlineTraversalDepth, then in a block of its own.
template <class Frame>
class TraversalStack
{
public:
    TraversalStack() = default;
    ~TraversalStack()
    {
        // While m_Frames still points at the inline array there is no block to free.
        if (m_Frames != m_Inline)
            FreeMemory(m_Frames, kMemTempAlloc);
    }
    // A copy would point into the other stack's inline array, or free the same block a second
    // time.
    TraversalStack(const TraversalStack&) = delete;
    TraversalStack& operator=(const TraversalStack&) = delete;

    bool empty() const { return m_Size == 0; }
    // Like pop_back, valid only while the stack is not empty.
    Frame& back() { return m_Frames[m_Size - 1]; }
    void pop_back() { --m_Size; }
    // The returned entry holds whatever was there before, so the caller has to set every field, as
    // PushFrame does. Growing moves the frames, which ends the life of references taken from
    // back() earlier.
    Frame& emplace_back()
    {
        if (m_Size == m_Capacity)
            Grow();
        return m_Frames[m_Size++];
    }

private:
    void Grow()
    {
        // The depth goes from 32 to 64, then 128, so a deep graph causes few moves.
        const uint32_t capacity = m_Capacity * 2;
        Frame* frames = static_cast<Frame*>(AllocateMemory(sizeof(Frame) * capacity, alignof(Frame), kMemTempAlloc, 0, kSourceFile, __LINE__));
        // Frames are moved as raw bytes and never constructed or destroyed one by one, so a Frame
        // type must stay trivially copyable.
        std::memcpy(static_cast<void*>(frames), m_Frames, sizeof(Frame) * m_Size);
        // Freed only after the copy, and only when it is a block: the first growth leaves the
        // inline array.
        if (m_Frames != m_Inline)
            FreeMemory(m_Frames, kMemTempAlloc);
        m_Frames = frames;
        m_Capacity = capacity;
    }

    Frame m_Inline[kInlineTraversalDepth];
    Frame* m_Frames = m_Inline;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = kInlineTraversalDepth;
};

// The pass-through nodes on the walk's path, made when the first is met:
// most graphs have none.
class TraversalPath
{
public:
    // Without a set nothing is on the path, so the test costs a graph without pass-through nodes
    // no allocation.
    bool contains(const PlayablePortPair& node) const { return m_Set && m_Set->contains(node); }
    void insert(const PlayablePortPair& node)
    {
        if (!m_Set)
            m_Set.emplace(kMemTempAlloc);
        m_Set->insert(node);
    }
    void erase(const PlayablePortPair& node)
    {
        if (m_Set)
            m_Set->erase(node);
    }

private:
    std::optional<PlayablePortPairSet> m_Set;
};

// The process pass of one evaluation: every output's processors by phase,
// each function called once with all the outputs that registered it.
struct GraphProcessorEntry
{
    // Set to null by RunProcessorBuckets once the entry has been gathered for its call.
    PlayableOutputProcessor function;
    PlayableOutput* output;
};

// Uses up the buckets: the entries are nulled as they are called. With a bucket of (A, out1), (B,
// out1), (A, out2), A is called once with out1 and out2, then B with out1. Functions run in the
// order of their first entry, and phases in ascending order.
void RunProcessorBuckets(dynamic_array<GraphProcessorEntry>* buckets)
{
    dynamic_array<PlayableOutput*> outputs(kMemTempAlloc);
    for (uint32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        dynamic_array<GraphProcessorEntry>& bucket = buckets[phase];
        for (size_t i = 0; i < bucket.size(); ++i)
        {
            const PlayableOutputProcessor function = bucket[i].function;
            // Gathered already by the call for an earlier entry.
            if (!function)
                continue;
            outputs.clear();
            // Entries before i are all null by now, so the search for the same function can start
            // at i.
            for (size_t j = i; j < bucket.size(); ++j)
            {
                if (bucket[j].function != function)
                    continue;
                outputs.push_back(bucket[j].output);
                bucket[j].function = nullptr;
            }
            // The array is reused for the next function, so its contents hold for the length of
            // this call only.
            function(outputs.data(), static_cast<uint32_t>(outputs.size()));
        }
    }
}
} // namespace

// A node of the prepare walk whose inputs are being visited, with the state
// its inputs inherit.
struct PlayableTraversalFrame
{
    // A copy of the context as the visit left it: its delta time may have been cut by a delay, and
    // its changed flag gathers what the inputs report.
    PlayableTraversalContext context;
    // Sum of the delays from the root down to this node, each scaled by the effective speed of its
    // playable.
    double delay;
    // Product of the speeds from the root down to this node.
    float speed;
    // Product of the input weights on the way down; the root counts as 1.
    float weight;
    int32_t state;
    int32_t nextInput; // -1 once no input is left to visit
    bool onPath; // a pass-through node held in the walk's path set
};

PlayableGraph::PlayableGraph(const char* name)
    : m_PendingDeletions(kMemDirector), m_Name(name ? name : "", kMemDirector)
{
}

PlayableGraph::~PlayableGraph()
{
    // Queued deletions alone are reason enough to run the clean-up.
    if (m_FirstPlayable || m_FirstOutput || !m_PendingDeletions.empty())
        DestroyAllPlayables();
    m_ManagedReference.ReleaseAndClear();
    // Comes last because destroying playables can still ask for the graph's handle, through the
    // command MarkForDeletion posts.
    if (m_HandleNode)
        GetDirectorManager().ReleaseGraphNode(m_HandleNode);
}

// Playables and outputs are constructed in this memory, which has to go back through FreeRecord,
// under the same memory label.
void* PlayableGraph::AllocateRecord(size_t size)
{
    return AllocateMemory(size, 16, kMemDirector, 0, kSourceFile, __LINE__);
}

void PlayableGraph::FreeRecord(void* record)
{
    FreeMemory(record, kMemDirector);
}

// One playable that is not job-eligible makes the whole graph ineligible. An eligible one never
// turns the flag back on; that takes RecomputeJobEligibility.
void PlayableGraph::AddCreatedPlayable(Playable* playable)
{
    if (!playable->IsJobEligible())
        ClearJobEligible();
    AdoptPlayable(playable);
}

// Adds the playable at the end of the list. It must not be in a graph's list already, as its link
// fields are overwritten.
void PlayableGraph::AdoptPlayable(Playable* playable)
{
    playable->m_Graph = this;
    LinkLast(m_FirstPlayable, m_LastPlayable, *playable);
    ++m_PlayableCount;
    MarkTopologyChanged();
}

// An output's place in this list is the index the prepare pass hands to its walk.
void PlayableGraph::LinkOutput(PlayableOutput* output)
{
    LinkLast(m_FirstOutput, m_LastOutput, *output);
    ++m_OutputCount;
}

// The links are fields of the node, so adding one allocates nothing and a node can be in one list
// only.
template <class T>
void PlayableGraph::LinkLast(T*& first, T*& last, T& node)
{
    node.m_PreviousInGraph = last;
    node.m_NextInGraph = nullptr;
    if (last)
        last->m_NextInGraph = &node;
    else
        first = &node;
    last = &node;
}

// Clears the node's own links too, so a loop that unlinks while it walks has to read the next node
// beforehand.
template <class T>
void PlayableGraph::Unlink(T*& first, T*& last, T& node)
{
    if (node.m_PreviousInGraph)
        node.m_PreviousInGraph->m_NextInGraph = node.m_NextInGraph;
    else
        first = node.m_NextInGraph;
    if (node.m_NextInGraph)
        node.m_NextInGraph->m_PreviousInGraph = node.m_PreviousInGraph;
    else
        last = node.m_PreviousInGraph;
    node.m_PreviousInGraph = nullptr;
    node.m_NextInGraph = nullptr;
}

Playable* PlayableGraph::GetNextPlayable(const Playable& playable)
{
    return playable.m_NextInGraph;
}

// Walks the list from its start; an index past the end gives null.
PlayableOutput* PlayableGraph::GetOutput(uint32_t index) const
{
    PlayableOutput* output = m_FirstOutput;
    for (uint32_t i = 0; output && i < index; ++i)
        output = output->m_NextInGraph;
    return output;
}

// The playable stays linked and allocated until DeletePendingPlayables runs. Callers make sure it
// is not queued yet.
void PlayableGraph::MarkForDeletion(Playable& playable)
{
    playable.DisconnectAllInputs();
    playable.DisconnectAllOutputs();
    playable.m_Flags |= kPlayableFlagDestroyed;
    // Read before the push, so that only the first deletion posts a command: three playables
    // destroyed in a row give three queue entries and one command, which covers them all.
    const bool wasEmpty = m_PendingDeletions.empty();
    m_PendingDeletions.push_back(playable.GetHandle());
    MarkTopologyChanged();
    if (wasEmpty)
        GetDirectorManager().PostCommand(kDirectorCommandDeletePending, GetHandle());
}

// A handle without a target, a playable of another graph and one already queued are ignored.
void PlayableGraph::DestroyPlayable(const HPlayable& handle)
{
    Playable* playable = handle.GetTarget();
    if (playable && playable->m_Graph == this && !playable->IsDestroyed())
        MarkForDeletion(*playable);
}

void PlayableGraph::DestroySubgraph(const HPlayable& handle)
{
    Playable* root = handle.GetTarget();
    if (!root || root->m_Graph != this || root->IsDestroyed())
        return;
    // Depth first: each playable's inputs are destroyed before it. A playable
    // met again through another branch is destroyed already and skipped.
    struct Frame
    {
        Playable* playable;
        int32_t nextInput;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    // Cuts the root off from its consumers first, so nothing outside the sub-tree is still fed by
    // it while its inputs go.
    root->DisconnectAllOutputs();
    stack.push_back(Frame{root, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        Playable* const playable = frame.playable;
        Playable* next = nullptr;
        while (!next && frame.nextInput < playable->GetInputCount())
        {
            // The index moves on before the descent, so the frame resumes with the next input when
            // it is on top again.
            Playable* source = playable->GetInputPort(frame.nextInput++).source;
            // Sources that belong to another graph are left alone.
            if (source && source->m_Graph == this && !source->IsDestroyed())
                next = source;
        }
        if (next)
        {
            next->DisconnectAllOutputs();
            // The push may move the array, so the frame reference is not used again in this round.
            stack.push_back(Frame{next, 0});
            continue;
        }
        stack.pop_back();
        // Reached when no input is left, which puts the sources ahead of this playable in the
        // deletion queue.
        if (!playable->IsDestroyed())
            MarkForDeletion(*playable);
    }
    MarkTopologyChanged();
}

HPlayableGraph PlayableGraph::GetHandle()
{
    return GetLazyHandle(m_HandleNode, this, [] { return GetDirectorManager().AcquireGraphNode(); });
}

// Changing to manual stops a playing graph; changing to any other mode only stores the value and
// starts nothing.
void PlayableGraph::SetTimeUpdateMode(uint32_t mode)
{
    if (mode == kPlayableGraphTimeManual)
        Stop();
    m_TimeUpdateMode = mode;
}

// The phase is fixed while the graph plays: the call is ignored then, as it is for a value out of
// range.
void PlayableGraph::SetPhase(uint32_t phase)
{
    if (IsPlaying() || phase == m_Phase || phase >= kDirectorPhaseCount)
        return;
    m_Phase = phase;
}

void PlayableGraph::Play()
{
    if (IsPlaying())
        return;
    // The flag may be out of date here, since RequestJobEligibilityRecompute does nothing while
    // the graph is not playing.
    RecomputeJobEligibility();
    // A manual graph is marked playing but only Evaluate runs it.
    if (m_TimeUpdateMode != kPlayableGraphTimeManual)
        GetDirectorManager().PostCommand(kDirectorCommandPlay, GetHandle());
    m_Flags |= kPlayableGraphPlaying;
}

// Posts the stop command in every time mode, manual included. A second call does nothing.
void PlayableGraph::Stop()
{
    if (!IsPlaying())
        return;
    GetDirectorManager().PostCommand(kDirectorCommandStop, GetHandle());
    m_Flags &= ~kPlayableGraphPlaying;
}

// True only when the graph's flag changed, not when the graph is eligible.
bool PlayableGraph::RecomputeJobEligibility()
{
    bool eligible = true;
    // Ends at the first ineligible playable; a graph without playables counts as eligible.
    for (Playable* playable = m_FirstPlayable; playable && eligible; playable = playable->m_NextInGraph)
        eligible = playable->IsJobEligible();
    const bool before = IsJobEligible();
    if (eligible)
        m_Flags |= kPlayableGraphJobEligible;
    else
        m_Flags &= ~kPlayableGraphJobEligible;
    return before != eligible;
}

void PlayableGraph::ClearJobEligible()
{
    // Tested before the flag is cleared, so repeated calls post the command once.
    if (IsPlaying() && IsJobEligible())
        GetDirectorManager().PostCommand(kDirectorCommandClearJobEligibility, GetHandle());
    m_Flags &= ~kPlayableGraphJobEligible;
}

// A graph that is not playing needs no command, because Play recomputes the flag itself.
void PlayableGraph::RequestJobEligibilityRecompute()
{
    if (IsPlaying())
        GetDirectorManager().PostCommand(kDirectorCommandRecomputeJobEligibility, GetHandle());
}

// FlushOutputs clears the stale process lists flag and CheckCycles the cycle check flag, so each
// piece of work is put off until it is needed.
void PlayableGraph::MarkTopologyChanged()
{
    m_Flags |= kPlayableGraphProcessListsStale | kPlayableGraphTopologyChanged | kPlayableGraphCycleCheckNeeded;
}

// Walks again only after a topology change; until then the last answer stays in
// kPlayableGraphHasCycle.
void PlayableGraph::CheckCycles()
{
    if (!(m_Flags & kPlayableGraphCycleCheckNeeded))
        return;
    // Depth first over (playable, port) nodes: meeting a node on the current
    // path is a cycle; a node explored before without one is not met again,
    // so a sub-tree shared by two branches is walked once and is no cycle.
    struct Frame
    {
        Playable* playable;
        int32_t port;
        int32_t nextInput;
    };
    dynamic_array<Frame> stack(kMemTempAlloc);
    PlayablePortPairSet onPath(kMemTempAlloc);
    PlayablePortPairSet explored(kMemTempAlloc);
    bool found = false;
    // Either reports a cycle, skips a finished node or puts a new one on the path and the stack
    // together. A mix playable reached through two ports counts as two nodes, so a loop that comes
    // back to it by another port is found one round later, when the same pair repeats.
    auto enter = [&](Playable* playable, int32_t port) {
        const PlayablePortPair node{playable, port};
        if (onPath.contains(node))
        {
            found = true;
            return;
        }
        if (explored.contains(node))
            return;
        onPath.insert(node);
        stack.push_back(Frame{playable, port, 0});
    };
    for (PlayableOutput* output = m_FirstOutput; output && !found; output = output->m_NextInGraph)
    {
        Playable* source = output->GetSourcePlayable();
        if (!source)
            continue;
        // Pushes nothing when an earlier output has already explored this node, and the loop below
        // then ends at once.
        enter(source, output->GetSourceOutputPort());
        while (!stack.empty() && !found)
        {
            Frame& frame = stack.back();
            Playable& playable = *frame.playable;
            int32_t input = -1;
            if (playable.GetTraversalMode() == kPlayableTraversalMix)
            {
                // Finds the next connected input, passing over empty ones.
                for (int32_t i = frame.nextInput; i < playable.GetInputCount() && input < 0; ++i)
                {
                    if (playable.GetInputPort(i).source)
                        input = i;
                }
                frame.nextInput = input < 0 ? playable.GetInputCount() : input + 1;
            }
            else if (frame.nextInput == 0 && playable.GetInputCount() > 0)
            {
                // Reached through port 2, the playable goes on with input 2 alone, so a loop
                // through its other inputs does not count for this node.
                const int32_t k = PassThroughInput(playable, frame.port);
                if (playable.GetInputPort(k).source)
                    input = k;
                // Marks the single input as taken; the node is closed when it is on top again.
                frame.nextInput = playable.GetInputCount();
            }
            if (input < 0)
            {
                // Built before the pop, which ends the life of the frame.
                const PlayablePortPair node{frame.playable, frame.port};
                stack.pop_back();
                onPath.erase(node);
                explored.insert(node);
                continue;
            }
            const PlayableInputPort& port = playable.GetInputPort(input);
            // May push and so move the stack; frame is read again at the top of the loop.
            enter(port.source, port.sourcePort);
        }
    }
    if (found)
        m_Flags |= kPlayableGraphHasCycle;
    else
        m_Flags &= ~kPlayableGraphHasCycle;
    // Cleared whatever the result, so a cycle is logged once per topology change and not on every
    // call.
    m_Flags &= ~kPlayableGraphCycleCheckNeeded;
    if (found)
        SubmitLogEntry(MakeLogEntry("A cycle has been detected in an unnamed PlayableGraph; cycles are not supported.",
                                    kLogModeWarningWithFileLine, kSourceFile, __LINE__));
}

// Covers the passes of all graphs, not just this one. The relaxed load gives the count alone and
// orders no other memory.
bool PlayableGraph::IsAnyPassRunning()
{
    return gPassesRunning.load(std::memory_order_relaxed) != 0;
}

// Adds one to the count for the whole batch, however many graphs it prepares; their passes are run
// with counted false.
PlayableGraph::PassBatchScope::PassBatchScope()
{
    gPassesRunning.fetch_add(1, std::memory_order_relaxed);
}

PlayableGraph::PassBatchScope::~PassBatchScope()
{
    gPassesRunning.fetch_sub(1, std::memory_order_relaxed);
}

void PlayableGraph::PreparePass(int32_t kind, uint64_t samplePosition, int32_t sampleRate, bool onWorker, double deltaTime)
{
    PreparePass(kind, samplePosition, sampleRate, onWorker, deltaTime, true);
}

void PlayableGraph::PreparePass(int32_t kind, uint64_t samplePosition, int32_t sampleRate, bool onWorker, double deltaTime, bool counted)
{
    // Reached when a callback of this graph's running pass starts another one, which would
    // overwrite the visit marks and states in use.
    if (m_Evaluating)
    {
        SubmitLogEntry(MakeLogEntry(kRecursiveEvaluationMessage, kLogModeError, kSourceFile, __LINE__));
        return;
    }
    // Taken before the early return below, so the guard is released on that way out too.
    const EvaluatingScope scope(m_Evaluating, counted);
    // One record serves the whole pass. Its weight, speed, delay and state fields are rewritten
    // for each node, so a callback must not count on them after its visit.
    PlayableFrameInfo info{m_FrameID, deltaTime, samplePosition, sampleRate, nullptr, 1.0f, 1.0f, 0.0, 1.0f, kPlayablePlaying,
                           1.0f, kPlayablePlaying, kind, onWorker ? 1 : 0, nullptr};
    m_LastDeltaTime = deltaTime;
    if (!m_FirstOutput)
    {
        SubmitLogEntry(MakeLogEntry("PlayableGraph being evaluated with no outputs. Playables will not be updated",
                                    kLogModeWarningWithFileLine, kSourceFile, __LINE__));
        return;
    }
    // The frame pass, every frame for every playing graph, has walks of its
    // own on workers and on the main thread.
    const bool framePass = kind == kPlayableEvaluateFrame;
    uint32_t index = 0;
    for (PlayableOutput* output = m_FirstOutput; output; output = output->m_NextInGraph, ++index)
    {
        // The record always names the output whose tree is being walked.
        info.output = output;
        if (framePass && onWorker)
            PrepareOutput<true, kWalkOnWorker>(*output, index, info);
        else if (framePass)
            PrepareOutput<true, kWalkOnMainThread>(*output, index, info);
        else
            PrepareOutput<false, kWalkOnEither>(*output, index, info);
    }
}

// Walks one output's tree with a stack of its own instead of recursion. A node is visited before
// its inputs, and a connection change found anywhere below travels up frame by frame to the root.
template <bool kFramePass, int kWorker>
void PlayableGraph::PrepareOutput(PlayableOutput& output, uint32_t index, PlayableFrameInfo& info)
{
    Playable* source = output.GetSourcePlayable();
    // Called for an output without a source as well.
    output.OnPrepareFrame(info);
    if (!source)
        return;
    // Every output's tree starts below a playing parent, whatever the tree
    // of the output before left in the shared record.
    info.parentState = kPlayablePlaying;
    info.effectiveWeight = 1.0f;
    info.weight = 1.0f;
    info.effectiveParentDelay = 0.0;
    info.effectiveParentSpeed = 1.0f;
    info.effectiveState = ChildState(kPlayablePlaying, *source);
    info.effectiveSpeed = static_cast<float>(source->m_Speed);

    // Starts afresh for each output; on a worker the first ineligible playable turns it off for
    // the rest of this tree.
    bool allEligible = true;
    bool rootChanged = false;
    TraversalPath path;
    TraversalStack<PlayableTraversalFrame> stack;
    // A node takes a frame of the walk only when it has inputs to visit: the
    // leaves, most of a graph, are visited without one.
    {
        // The root has no parent, a weight of 1 and the output's index as its port.
        PlayableTraversalContext root{&info, source, nullptr, static_cast<int32_t>(index), info.deltaTime, 1.0f, false};
        // The input count is read after the visit, whose callbacks may have added or removed
        // inputs.
        if (EnterNode<kFramePass, kWorker>(root, allEligible, path) && source->GetInputCount() > 0)
            PushFrame(stack, root, path);
        else
            rootChanged = root.changed;
    }
    while (!stack.empty())
    {
        PlayableTraversalFrame& frame = stack.back();
        Playable& playable = *frame.context.playable;
        // The frame's inputs in turn, until one takes a frame of its own. The
        // counts and ports are read again for each: a callback of a visit
        // may connect or disconnect inputs.
        bool pushed = false;
        while (frame.nextInput >= 0)
        {
            int32_t input = -1;
            const int32_t inputCount = playable.GetInputCount();
            if (playable.GetTraversalMode() == kPlayableTraversalMix)
            {
                for (int32_t i = frame.nextInput; i < inputCount && input < 0; ++i)
                {
                    if (playable.GetInputPort(i).source)
                        input = i;
                }
                // Saved before the visit. With inputs 1 and 3 connected, the walk takes 1, then 3,
                // and the next search sets -1.
                frame.nextInput = input < 0 ? -1 : input + 1;
            }
            else
            {
                if (inputCount > 0)
                {
                    const int32_t k = PassThroughInput(playable, frame.context.port);
                    if (playable.GetInputPort(k).source)
                        input = k;
                }
                // A pass-through node has one input to follow, so it is done after this round.
                frame.nextInput = -1;
            }
            if (input < 0)
                break;
            // A copy, because the child's visit may change this playable's connections and move
            // the port array.
            const PlayableInputPort port = playable.GetInputPort(input);
            Playable& child = *port.source;
            // An input of weight 0.5 below a frame of weight 0.5 gets an effective weight of 0.25.
            info.effectiveWeight = port.weight * frame.weight;
            info.weight = port.weight;
            info.effectiveParentDelay = frame.delay;
            info.parentState = frame.state;
            info.effectiveParentSpeed = frame.speed;
            info.effectiveState = ChildState(frame.state, child);
            // A child of speed 2 below a frame of speed 0.5 runs at an effective speed of 1.
            info.effectiveSpeed = static_cast<float>(child.m_Speed * frame.speed);
            // The delta time is the one left by the parent's visit, so inputs below a parent whose
            // delay ended in this frame get only the rest of the frame.
            PlayableTraversalContext context{&info, &child, &playable, port.sourcePort, frame.context.deltaTime, port.weight, frame.context.changed};
            if (EnterNode<kFramePass, kWorker>(context, allEligible, path) && child.GetInputCount() > 0)
            {
                PushFrame(stack, context, path); // may move the stack: frame is not used after this
                pushed = true;
                break;
            }
            // The child took no frame, so its change is handed to the parent here and not at a
            // pop.
            if (context.changed)
                frame.context.changed = true;
        }
        if (pushed)
            continue;
        // Everything needed from the frame is read before the pop.
        const bool changed = frame.context.changed;
        // Off the path again, so another branch may reach the same node and walk through it.
        if (frame.onPath)
            path.erase(PlayablePortPair{&playable, frame.context.port});
        stack.pop_back();
        if (stack.empty())
            rootChanged = changed;
        else if (changed)
            stack.back().context.changed = true;
    }
    // A worker never prepares a playable that is not job-eligible: the graph
    // is prepared on the main thread from the next frame on.
    if (!allEligible && info.onWorker)
        ClearJobEligible();
    if (rootChanged)
    {
        // Marks only the output whose tree reported the change, while the graph's flags are set
        // for all of it.
        output.m_TopologyChanged = 1;
        MarkTopologyChanged();
    }
}

// Inlined into the walk: it runs once per playable per frame. Job
// eligibility matters on a worker only.
template <bool kFramePass, int kWorker, class PathSet>
[[gnu::always_inline]] inline bool PlayableGraph::EnterNode(PlayableTraversalContext& context, bool& allEligible, const PathSet& path)
{
    Playable& playable = *context.playable;
    const bool passThrough = playable.GetTraversalMode() == kPlayableTraversalPassThrough;
    // A pass-through playable is walked again when met again, through the
    // input of the port it is reached by: a loop of them ends here.
    if (passThrough && path.contains(PlayablePortPair{&playable, context.port}))
        return false;
    // The main-thread frame pass has no use for the test and compiles it out.
    if constexpr (kWorker != kWalkOnMainThread)
    {
        const bool eligible = playable.IsJobEligible();
        const bool eligibleBefore = allEligible;
        allEligible = allEligible && eligible;
        const bool onWorker = kWorker == kWalkOnWorker || context.frameInfo->onWorker;
        // Once one ineligible playable is met on a worker, it and the nodes after it in this
        // output's tree are not visited.
        if (onWorker && (!eligible || !eligibleBefore))
            return false;
    }
    // PrepareVisit gives false for a playable already visited in this frame, which normally ends
    // the branch. A pass-through one is still walked, since another port leads to another input.
    // The visit call stands first so that it is never skipped.
    return PrepareVisit<kFramePass>(playable, context) || passThrough;
}

// Reads the shared frame record, so it has to follow the node's visit before another node
// overwrites the record.
template <class Stack, class PathSet>
inline void PlayableGraph::PushFrame(Stack& stack, const PlayableTraversalContext& context, PathSet& path)
{
    // The state the inputs inherit, as the visit left it.
    const Playable& playable = *context.playable;
    const PlayableFrameInfo& info = *context.frameInfo;
    const bool passThrough = playable.GetTraversalMode() == kPlayableTraversalPassThrough;
    PlayableTraversalFrame& frame = stack.emplace_back();
    frame.context = context;
    // With a parent delay of 0.5, an own delay of 1 and an effective speed of 2, the inputs get
    // 0.5 + 1 * 2 = 2.5.
    frame.delay = info.effectiveParentDelay + playable.m_Delay * info.effectiveSpeed;
    frame.speed = info.effectiveSpeed;
    frame.weight = info.effectiveWeight;
    // The visit may have changed this from delayed to playing when the delay ran out.
    frame.state = info.effectiveState;
    frame.nextInput = 0;
    frame.onPath = passThrough;
    if (passThrough)
        path.insert(PlayablePortPair{&playable, context.port});
}

// The frame pass (kFramePass) is of kind 0, which neither starts nor stops
// the graph: its visits skip those tests.
template <bool kFramePass>
[[gnu::always_inline]] inline bool PlayableGraph::PrepareVisit(Playable& playable, PlayableTraversalContext& context)
{
    PlayableFrameInfo& info = *context.frameInfo;
    const int64_t frameID = static_cast<int64_t>(info.frameID);
    // A playable shared by two branches is advanced once, with the weight, speed and state of the
    // branch that comes first.
    if (playable.m_LastVisitFrameID == frameID)
        return false;
    playable.m_LastVisitFrameID = frameID;
    const int32_t kind = kFramePass ? kPlayableEvaluateFrame : info.evaluationKind;
    // These kinds only tell the playables about the state: no time advances and no frame is
    // prepared. True lets the walk reach the inputs as well.
    if (kind == kPlayableEvaluateGraphPlay || kind == kPlayableEvaluateGraphStop || kind == kPlayableEvaluateGraphDestroy)
    {
        NotifyPlayState<kFramePass>(playable, context);
        return true;
    }
    // A delay runs down only below a playing parent; below a paused or delayed one it keeps its
    // value.
    if (info.parentState == kPlayablePlaying && playable.m_Delay > 0.0)
    {
        playable.m_Delay -= context.deltaTime * info.effectiveParentSpeed;
        if (playable.m_Delay > 0.0)
        {
            // The inputs inherit this zero, so nothing below advances while the delay runs.
            context.deltaTime = 0.0;
        }
        else
        {
            // The part of the frame after the delay ran out.
            const double remainder = playable.m_Delay;
            // The end of a delay starts the playable, even one whose stored state was paused.
            playable.m_PlayState = kPlayablePlaying;
            playable.m_Delay = 0.0;
            // With a delay of 0.1, a delta of 0.25 and a parent speed of 2, the delay becomes 0.1
            // - 0.5 = -0.4, and 0.4 / 2 = 0.2 of the delta is left. The division takes out the
            // parent speed, which the effective speed brings in again when the time advances.
            context.deltaTime = info.effectiveParentSpeed != 0.0f ? -remainder / info.effectiveParentSpeed : 0.0;
        }
        // The state was worked out before the delay ran down, so it is brought up to date for the
        // branches below and for the inputs.
        if (!(playable.m_Delay > 0.0))
            info.effectiveState = info.parentState;
    }
    if (info.parentState == kPlayableDelayed || playable.m_Delay > 0.0)
    {
        NotifyPlayState<kFramePass>(playable, context);
        // With a lead time of 0.5, a delay of 0.8 raises nothing yet and one of 0.4 does, on each
        // visit until the delay ends.
        if (playable.m_Delay <= playable.m_LeadTime)
            RaisePrepareData(playable, context);
    }
    else if (info.effectiveState == kPlayablePlaying)
    {
        // The time moves first, so the state callbacks and PrepareFrame see this frame's local
        // time.
        playable.AdvanceTime(context.deltaTime * info.effectiveSpeed);
        NotifyPlayState<kFramePass>(playable, context);
        playable.PrepareFrame(context);
    }
    else
    {
        NotifyPlayState<kFramePass>(playable, context);
    }
    // Tested after the callbacks, so a connection they changed on this playable is reported in the
    // same pass. The visits that return early above leave the flag for a later one.
    if (playable.m_Flags & kPlayableFlagConnectionsChanged)
    {
        context.changed = true;
        playable.m_Flags &= ~kPlayableFlagConnectionsChanged;
    }
    return true;
}

template <bool kFramePass>
inline void PlayableGraph::NotifyPlayState(Playable& playable, const PlayableTraversalContext& context)
{
    const PlayableFrameInfo& info = *context.frameInfo;
    const int32_t kind = kFramePass ? kPlayableEvaluateFrame : info.evaluationKind;
    // The start notice goes out before any state notice. A manual evaluation sends it as well,
    // since no play pass need have come before.
    if (kind == kPlayableEvaluateGraphPlay || kind == kPlayableEvaluateManual)
        playable.SendGraphStart();
    const int32_t effective = info.effectiveState;
    // A stopping graph reports its playables as paused, while their effective state is kept apart
    // in m_LastEffectiveState.
    const int32_t behaviour = (kind == kPlayableEvaluateGraphStop || kind == kPlayableEvaluateGraphDestroy) ? kPlayablePaused : effective;
    // Both remembered states begin at -1, so the first visit always notifies.
    if (effective != playable.m_LastEffectiveState || behaviour != playable.m_LastBehaviourState)
    {
        // Stored before the callbacks run, so the change is on record while they do.
        playable.m_LastEffectiveState = static_cast<int8_t>(effective);
        playable.m_LastBehaviourState = static_cast<int8_t>(behaviour);
        playable.OnPlayStateChanged(behaviour);
        RaiseBehaviourState(playable, context, behaviour);
    }
    // Comes after the paused notice, so a behaviour hears of the pause before the stop. The
    // destroy kind sends no stop here.
    if (kind == kPlayableEvaluateGraphStop)
        playable.SendGraphStop();
}

// Runs a complete frame in one call on the calling thread, whether or not the graph is marked
// playing.
void PlayableGraph::Evaluate(uint64_t samplePosition, int32_t sampleRate, double deltaTime)
{
    // Tested here as well as in PreparePass, so that a refused call leaves the frame number and
    // the queued deletions untouched.
    if (m_Evaluating)
    {
        SubmitLogEntry(MakeLogEntry(kRecursiveEvaluationMessage, kLogModeError, kSourceFile, __LINE__));
        return;
    }
    // Makes the visit marks of earlier passes out of date; without it playables already visited
    // under this number would be skipped.
    ++m_FrameID;
    PreparePass(kPlayableEvaluateManual, samplePosition, sampleRate, false, deltaTime);
    // A graph flagged with a cycle is prepared but not processed; its notifications and deletions
    // still go ahead.
    if (!HasCycle())
    {
        // Comes before the processors are collected, so the outputs have dealt with topology
        // changes by then.
        FlushOutputs();
        // A processor that evaluates this graph again would never return.
        const EvaluatingScope scope(m_Evaluating, true);
        // Each array needs the temporary memory label, so the phases are written out one by one;
        // the list has to follow kDirectorPhaseCount.
        dynamic_array<GraphProcessorEntry> buckets[kDirectorPhaseCount] = {
            dynamic_array<GraphProcessorEntry>(kMemTempAlloc), dynamic_array<GraphProcessorEntry>(kMemTempAlloc),
            dynamic_array<GraphProcessorEntry>(kMemTempAlloc), dynamic_array<GraphProcessorEntry>(kMemTempAlloc),
            dynamic_array<GraphProcessorEntry>(kMemTempAlloc), dynamic_array<GraphProcessorEntry>(kMemTempAlloc),
            dynamic_array<GraphProcessorEntry>(kMemTempAlloc)};
        dynamic_array<PlayableOutputProcessorEntry> entries(kMemTempAlloc);
        for (PlayableOutput* output = m_FirstOutput; output; output = output->m_NextInGraph)
        {
            entries.clear();
            output->CollectProcessors(entries);
            for (const PlayableOutputProcessorEntry& entry : entries)
            {
                // The phase is an index into the buckets, so an entry out of range is dropped, as
                // is one without a function.
                if (entry.phase < kDirectorPhaseCount && entry.function)
                    buckets[entry.phase].push_back(GraphProcessorEntry{entry.function, output});
            }
        }
        RunProcessorBuckets(buckets);
    }
    DeliverNotifications();
    m_Flags &= ~kPlayableGraphDeferredEvaluation;
    // Left until the passes are over, because their walks and buckets hold plain pointers to
    // playables and outputs.
    DeletePendingPlayables();
    // Moves on once more, so the next pass does not take this evaluation's visits for its own.
    ++m_FrameID;
}

void PlayableGraph::FlushOutputs()
{
    for (PlayableOutput* output = m_FirstOutput; output; output = output->m_NextInGraph)
        output->FlushTopologyChange();
    m_Flags &= ~kPlayableGraphProcessListsStale;
}

void PlayableGraph::DeliverNotifications()
{
    if (!(m_Flags & kPlayableGraphPendingNotifications))
        return;
    // Cleared first: notifications pushed while delivering wait for the next delivery.
    m_Flags &= ~kPlayableGraphPendingNotifications;
    for (PlayableOutput* output = m_FirstOutput; output; output = output->m_NextInGraph)
        output->DeliverNotifications();
}

void PlayableGraph::DeletePendingPlayables()
{
    // Done while the queued playables still exist, ahead of any being freed.
    for (PlayableOutput* output = m_FirstOutput; output; output = output->m_NextInGraph)
        output->ValidateSource();
    dynamic_array<HPlayable> pending(kMemDirector);
    // Emptying the queue first lets clean-up callbacks destroy more playables: those go to the
    // fresh queue, whose first entry posts a new command, and the loop's array is not changed
    // under it.
    pending.swap(m_PendingDeletions);
    for (const HPlayable& handle : pending)
    {
        Playable* playable = handle.GetTarget();
        if (!playable)
            continue;
        // Runs while the object is whole and still linked, since it may call the playable's script
        // methods.
        playable->Cleanup();
        Unlink(m_FirstPlayable, m_LastPlayable, *playable);
        --m_PlayableCount;
        // Gives the start of the most derived object, which is the address to free. It needs the
        // live type information, so it comes before the destructor call.
        void* memory = dynamic_cast<void*>(playable);
        playable->~Playable();
        FreeRecord(memory);
    }
}

// Marking leaves the list links alone, so the loop can go on from a marked playable. The deletions
// then run at once, without waiting for the posted command.
void PlayableGraph::DestroyAllPlayables()
{
    for (Playable* playable = m_FirstPlayable; playable; playable = playable->m_NextInGraph)
    {
        if (!playable->IsDestroyed())
            MarkForDeletion(*playable);
    }
    DeletePendingPlayables();
    DestroyAllOutputs();
}

void PlayableGraph::DestroyAllOutputs()
{
    // Takes the first output anew each round, so no link of a freed output is read.
    while (PlayableOutput* output = m_FirstOutput)
    {
        output->DestroyOutput();
        Unlink(m_FirstOutput, m_LastOutput, *output);
        --m_OutputCount;
        void* memory = dynamic_cast<void*>(output);
        output->~PlayableOutput();
        FreeRecord(memory);
    }
}
