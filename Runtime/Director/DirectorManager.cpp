/*
 * Runs playable graphs through seven phases of the player's frame. Play, stop, destroy and other
 * graph changes are queued as commands and applied by a drain, which a phase performs before it
 * prepares its graphs, on job workers or the calling thread, and hands their outputs to processor
 * functions. The work and processor lists hold plain pointers into playing graphs, so a command
 * that moves or destroys a graph marks them stale and they are rebuilt before a phase uses them.
 * Sampling steps feed the clocks that the passes read. Pools recycle handle nodes and port
 * records.
 */
#include "Runtime/Director/DirectorManager.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
const char* const kSourceFile = "Runtime/Director/Core/DirectorManager";

// A queued command: the graph's handle node and version, and the code.
struct DirectorCommand : AtomicNode
{
    PlayableNode* graphNode;
    // Checked against the node when the command is drained, so a command whose graph was destroyed
    // in the meantime finds no target and is dropped.
    uint32_t version;
    uint32_t code;
};

RuntimeStatic<DirectorManager> gDirectorManager(kMemDirector, "Director", "DirectorManager");
// The live manager, also while it is destroyed (its graphs give their
// records back to it then); null before and after.
std::atomic<DirectorManager*> gLiveDirectorManager{nullptr};

void DirectorSampleTime()
{
    // Without a time manager the step still runs, with both deltas zero, so frame IDs advance
    // although no game time passes.
    const TimeManager* time = GetTimeManagerPtr();
    GetDirectorManager().SampleFrameTime(time ? time->GetDeltaTime() : 0.0f, time ? time->GetUnscaledDeltaTime() : 0.0f);
}

void DirectorFixedSampleTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    GetDirectorManager().SampleFixedTime(time ? time->GetFixedDeltaTime() : 0.0f, time ? time->GetUnscaledDeltaTime() : 0.0f);
}

void DirectorFixedUpdate()
{
    GetDirectorManager().RunPhase(0);
}

void DirectorFixedUpdatePostPhysics()
{
    GetDirectorManager().RunPhase(1);
}

void DirectorUpdate()
{
    GetDirectorManager().RunPhase(2);
}

void DirectorUpdateAnimationBegin()
{
    GetDirectorManager().RunPhase(3);
}

void DirectorUpdateAnimationEnd()
{
    GetDirectorManager().RunPhase(4);
}

void DirectorDeferredEvaluate()
{
    GetDirectorManager().RunDeferredEvaluations();
}

void DirectorLateUpdate()
{
    DirectorManager& manager = GetDirectorManager();
    manager.RunPhase(5);
    // Applies what this phase's callbacks posted right away. Left queued, it would wait for the
    // next phase, and on a frame that is not rendered that phase belongs to a later frame.
    manager.DrainCommands();
}

// Only for a frame that is rendered, as the frame's rendering itself.
void DirectorRenderImage()
{
    if (!IsPlayerRenderingThisFrame() || IsPlayerSkippingRenderingThisFrame())
        return;
    // Returning here skips the drain inside the phase as well; queued commands then stay where
    // they are until the next phase that runs.
    if (!IsGfxDeviceCreated() || !GetGfxDevice().IsValidState())
        return;
    GetDirectorManager().RunPhase(6);
}

struct DirectorSystem
{
    const char* name;
    PlayerLoopSystemCallback update;
};

// The names are the keys under which the constructor registers the steps and the destructor looks
// them up again. Phases 0 and 1 belong to the fixed update and 2 to 6 to the frame; the choice of
// clock and the advance of frame IDs follow the same split.
const DirectorSystem kDirectorSystems[] = {
    {"EarlyUpdate/DirectorSampleTime", &DirectorSampleTime},
    {"FixedUpdate/DirectorFixedSampleTime", &DirectorFixedSampleTime},
    {"FixedUpdate/DirectorFixedUpdate", &DirectorFixedUpdate},
    {"FixedUpdate/DirectorFixedUpdatePostPhysics", &DirectorFixedUpdatePostPhysics},
    {"Update/DirectorUpdate", &DirectorUpdate},
    {"PreLateUpdate/DirectorUpdateAnimationBegin", &DirectorUpdateAnimationBegin},
    {"PreLateUpdate/DirectorUpdateAnimationEnd", &DirectorUpdateAnimationEnd},
    {"PreLateUpdate/DirectorDeferredEvaluate", &DirectorDeferredEvaluate},
    {"PostLateUpdate/DirectorLateUpdate", &DirectorLateUpdate},
    {"PostLateUpdate/DirectorRenderImage", &DirectorRenderImage},
};

// Object clean-up at shutdown and a change of the managed classes: no
// command may outlive its graphs, no callback table its classes.
void DrainAndClearCallbackCache()
{
    DirectorManager& manager = GetDirectorManager();
    manager.DrainCommands();
    manager.ClearScriptCallbackCache();
}

void DrainAndClearCallbackCacheForClasses(KavexScriptCache*)
{
    DrainAndClearCallbackCache();
}

void ResetDirectorTime()
{
    GetDirectorManager().OnTimeReset();
}

uint32_t AtomicLoad(const uint32_t& value)
{
    return __atomic_load_n(&value, __ATOMIC_RELAXED);
}

// A negative delta works through unsigned wrap-around: adding -1 to 5 adds 4294967295 and gives 4.
// Relaxed order is enough because the value is just a count and publishes no other data.
void AtomicAdd(uint32_t& value, int32_t delta)
{
    __atomic_fetch_add(&value, static_cast<uint32_t>(delta), __ATOMIC_RELAXED);
}

// Whole part into the position, fractional part into the fraction; a
// fraction above 1 moves 1 into the position.
void AdvanceSamplePosition(uint64_t& position, double& fraction, double samples)
{
    // With position 1000, fraction 0.75 and 735.5 samples, the position first becomes 1735 and the
    // fraction 1.25, which then carries over to 1736 and 0.25. Keeping the remainder stops short
    // frames from losing part of a sample each time. The samples must not be negative, as the
    // whole part is cast to an unsigned type.
    const double whole = std::floor(samples);
    position += static_cast<uint64_t>(whole);
    fraction += samples - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= 1.0;
    }
}

// Puts everything but the two game deltas back to its default. The deltas survive because they
// were sampled for the current frame and the passes still to come read them; the audio positions,
// the drift and the cached rate start afresh.
void ResetClock(DirectorClock& clock)
{
    const float deltaTime = clock.deltaTime;
    const float unscaledDeltaTime = clock.unscaledDeltaTime;
    clock = DirectorClock();
    clock.deltaTime = deltaTime;
    clock.unscaledDeltaTime = unscaledDeltaTime;
}

// The graph's prepare pass of one phase, by its time update mode.
void PrepareWithClock(PlayableGraph& graph, const DirectorClock& clock, bool onWorker)
{
    double deltaTime = 0.0;
    switch (graph.GetTimeUpdateMode())
    {
        case kPlayableGraphTimeGame:
            deltaTime = clock.deltaTime;
            break;
        case kPlayableGraphTimeUnscaledGame:
            deltaTime = clock.unscaledDeltaTime;
            break;
        case kPlayableGraphTimeDSPClock:
            deltaTime = clock.audioDeltaTime;
            break;
        // A graph in any other mode is prepared with a delta of zero, so this manager does not
        // move its time forward.
        default:
            break;
    }
    // Graphs on the DSP clock get the drift-corrected audio position; the other modes get the
    // position that follows unscaled game time.
    const uint64_t position = graph.GetTimeUpdateMode() == kPlayableGraphTimeDSPClock ? clock.audioSamplePosition : clock.gameSamplePosition;
    graph.PreparePass(kPlayableEvaluateFrame, position, static_cast<int32_t>(clock.sampleRate), onWorker, deltaTime, false);
}
} // namespace

DirectorManager& GetDirectorManager()
{
    // The constructor stores this pointer last, with release order, so a thread that reads it here
    // sees a fully built manager. Before that, and after the destructor has cleared it, the call
    // goes through the runtime static instead.
    if (DirectorManager* live = gLiveDirectorManager.load(std::memory_order_acquire))
        return *live;
    return *gDirectorManager;
}

DirectorManager::DirectorManager()
    : m_DeferredNotifications(kMemDirector),
      m_DeferredEvaluations(kMemDirector),
      m_Commands(CreateAtomicStack()),
      m_PlayableNodes(CreateAtomicStack()),
      m_GraphNodes(CreateAtomicStack()),
      m_OutputNodes(CreateAtomicStack())
{
    for (uint32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_JobGraphs[phase] = dynamic_array<WorkEntry>(kMemDirector);
        m_MainThreadGraphs[phase] = dynamic_array<WorkEntry>(kMemDirector);
        m_Processors[phase] = dynamic_array<ProcessorEntry>(kMemDirector);
        m_ProcessorOutputs[phase] = dynamic_array<PlayableOutput*>(kMemDirector);
    }
    for (PortRecordPool& pool : m_PortRecords)
        pool = PortRecordPool{0, 0, CreateAtomicStack()};
    // Only the pool of playable nodes is filled ahead. The graph and output pools start empty, and
    // AcquireNode creates their nodes when a pop finds nothing.
    for (uint32_t i = 0; i < kPlayableNodesAtStart; ++i)
        m_PlayableNodes->Push(CreateNode());
    m_DeferredNotifications.reserve(10);
    m_DeferredEvaluations.reserve(10);
    for (const DirectorSystem& system : kDirectorSystems)
        RegisterPlayerLoopSystem(system.name, system.update);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Each callback is a free function that looks the manager up when it fires, so a registration
    // does not depend on this instance. The check before each one keeps a second manager from
    // adding the same listener twice.
    if (!callbacks.beforeCleanupAllObjects.IsRegistered(&DrainAndClearCallbackCache))
        callbacks.beforeCleanupAllObjects.Register(&DrainAndClearCallbackCache);
    if (!callbacks.afterCleanupAllObjects.IsRegistered(&DrainAndClearCallbackCache))
        callbacks.afterCleanupAllObjects.Register(&DrainAndClearCallbackCache);
    if (!callbacks.scriptMethodsPopulated.IsRegistered(&DrainAndClearCallbackCacheForClasses))
        callbacks.scriptMethodsPopulated.Register(&DrainAndClearCallbackCacheForClasses);
    if (!callbacks.didResetTime.IsRegistered(&ResetDirectorTime))
        callbacks.didResetTime.Register(&ResetDirectorTime);
    gLiveDirectorManager.store(this, std::memory_order_release);
}

DirectorManager::~DirectorManager()
{
    // Teardown order matters. The callbacks and loop steps go first so that nothing drives the
    // manager any more, then the graphs, which return their records while the pools still exist,
    // then the pools and their stacks. The live pointer is cleared at the very end because the
    // graphs reach the manager through it.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.beforeCleanupAllObjects.Unregister(&DrainAndClearCallbackCache);
    callbacks.afterCleanupAllObjects.Unregister(&DrainAndClearCallbackCache);
    callbacks.scriptMethodsPopulated.Unregister(&DrainAndClearCallbackCacheForClasses);
    callbacks.didResetTime.Unregister(&ResetDirectorTime);
    for (const DirectorSystem& system : kDirectorSystems)
    {
        // Clears the slot just when it still holds this step; a function that someone else
        // registered under the name since then stays.
        if (FindPlayerLoopSystem(system.name) == system.update)
            RegisterPlayerLoopSystem(system.name, nullptr);
    }
    // Graphs nobody destroyed go quietly, giving their records back first.
    for (DirectorGraphList* list : {&m_Playing, &m_Stopped})
    {
        while (PlayableGraph* graph = list->first)
        {
            // DestroyGraphRecord does not touch the lists, so the graph has to be unlinked first.
            // Otherwise the list's first pointer would keep naming the freed graph and the loop
            // would take it again.
            Unlink(*graph);
            DestroyGraphRecord(*graph);
        }
    }
    // Commands still queued are freed without being applied, since their graphs are gone by now.
    // The next pointer is read before the free, as it lives in the node itself.
    for (AtomicNode* node = m_Commands->PopAll(); node;)
    {
        AtomicNode* next = node->Next();
        FreeMemory(node, kMemTempJobAlloc);
        node = next;
    }
    for (AtomicStack* pool : {m_PlayableNodes, m_GraphNodes, m_OutputNodes})
    {
        for (AtomicNode* node = pool->PopAll(); node;)
        {
            AtomicNode* next = node->Next();
            FreeMemory(node, kMemDirector);
            node = next;
        }
    }
    for (PortRecordPool& pool : m_PortRecords)
    {
        for (AtomicNode* node = pool.free->PopAll(); node;)
        {
            AtomicNode* next = node->Next();
            PlayablePortRecord* record = static_cast<PlayablePortRecord*>(node);
            // Port records own arrays, so their destructor has to run before the memory is
            // returned.
            record->~PlayablePortRecord();
            FreeMemory(record, kMemDirector);
            node = next;
        }
        DestroyAtomicStack(pool.free);
    }
    DestroyAtomicStack(m_Commands);
    DestroyAtomicStack(m_PlayableNodes);
    DestroyAtomicStack(m_GraphNodes);
    DestroyAtomicStack(m_OutputNodes);
    gLiveDirectorManager.store(nullptr, std::memory_order_release);
}

// A new graph starts at the end of the stopped list. It gets no phase passes until a play command
// has been drained.
PlayableGraph* DirectorManager::CreateGraph(const char* name)
{
    void* memory = AllocateMemory(sizeof(PlayableGraph), 16, kMemDirector, 0, kSourceFile, __LINE__);
    PlayableGraph* graph = new (memory) PlayableGraph(name);
    Link(m_Stopped, *graph);
    return graph;
}

void DirectorManager::DestroyGraph(const HPlayableGraph& handle)
{
    PlayableGraph* graph = handle.GetTarget();
    if (!graph)
        return;
    // The managed reference is let go at once, while the graph itself lives on until the drain,
    // which still runs its destroy pass and delivers its notifications.
    graph->m_ManagedReference.ReleaseAndClear();
    // Every handle made so far fails now; the command runs under the new version.
    PlayableNode* node = handle.m_Node;
    // With a node at version 2, the caller's handle carries 2 and the node moves to 4. The command
    // is posted with 4, so it alone still finds the graph, while a second destroy through the old
    // handle stops at the target check above.
    node->m_Version += 2;
    node->m_Target = graph;
    PostCommand(kDirectorCommandDestroy, HPlayableGraph{node, node->m_Version});
}

// Queues the code and does nothing to the graph itself. The handle's version is copied unchecked,
// since the drain is where a stale one is sorted out; a handle without a node is ignored.
void DirectorManager::PostCommand(uint32_t code, const HPlayableGraph& graph)
{
    if (!graph.m_Node)
        return;
    void* memory = AllocateMemory(sizeof(DirectorCommand), 16, kMemTempJobAlloc, 0, kSourceFile, __LINE__);
    DirectorCommand* command = new (memory) DirectorCommand();
    command->graphNode = graph.m_Node;
    command->version = graph.m_Version;
    command->code = code;
    m_Commands->Push(command);
}

void DirectorManager::DrainCommands()
{
    // A drain started from a command's own callbacks returns at once: the
    // running drain takes what they posted in its next batch. So does one
    // that a script callback starts inside a graph's pass (a class seen for
    // the first time drains): a destroy must not pull the graph from under
    // its pass; the next drain, after it, takes the commands.
    if (m_Draining || PlayableGraph::IsAnyPassRunning())
        return;
    m_Draining = 1;
    // The limit ends a drain whose commands keep posting new ones. Whatever is left then stays in
    // the stack for the next drain.
    for (uint32_t batch = 0; batch < kDrainBatchLimit; ++batch)
    {
        AtomicNode* chain = m_Commands->PopAll();
        if (!chain)
            break;
        // The stack gives the newest first.
        AtomicNode* ordered = nullptr;
        // Reverses the chain so that commands take effect in posting order. Posted as A, B, C, the
        // stack returns C, B, A, and moving each node to the front of the new chain gives A, B, C
        // again. Without this, a stop followed by a play would end stopped.
        while (chain)
        {
            AtomicNode* next = chain->Next();
            chain->Link(ordered);
            ordered = chain;
            chain = next;
        }
        bool changed = false;
        while (ordered)
        {
            DirectorCommand* command = static_cast<DirectorCommand*>(ordered);
            // The next node and the fields are copied out first because the command is freed
            // before it is applied.
            ordered = ordered->Next();
            const HPlayableGraph handle{command->graphNode, command->version};
            const uint32_t code = command->code;
            FreeMemory(command, kMemTempJobAlloc);
            PlayableGraph* graph = handle.GetTarget();
            // An earlier command, even one in the same batch, may have destroyed the graph.
            if (!graph)
                continue;
            graph->AdvanceFrameID();
            // ApplyCommand stands on the left so that it runs even when an earlier command has
            // already set the flag; the other way round, the short circuit would skip it.
            changed = ApplyCommand(*graph, code) || changed;
        }
        if (changed)
        {
            // Marking the lists once per batch leaves the rebuild to the next user, so a run of
            // ten plays costs one rebuild rather than ten.
            m_WorkListsStale = 1;
            m_ProcessorListsStale = 1;
        }
    }
    m_Draining = 0;
}

// Returns true when the work and processor lists may no longer match the graphs. While a play,
// stop or destroy pass runs the graph is in neither list, so both list queries answer false for
// it.
bool DirectorManager::ApplyCommand(PlayableGraph& graph, uint32_t code)
{
    switch (code)
    {
        case kDirectorCommandPlay:
            // Playing a graph that already plays moves it to the end of the list, which also
            // changes its place in the work lists and the order in which processors see its
            // outputs.
            Unlink(graph);
            graph.PreparePass(kPlayableEvaluateGraphPlay, 0, 0, false, 0.0);
            // Gives the phase passes that follow another frame ID than the play pass, as the drain
            // and the first phase pass can fall in the same frame step.
            graph.AdvanceFrameID();
            Link(m_Playing, graph);
            return true;
        case kDirectorCommandStop:
            Unlink(graph);
            graph.PreparePass(kPlayableEvaluateGraphStop, 0, 0, false, 0.0);
            // Notifications raised by the stop pass are delivered here because a stopped graph is
            // no longer visited by the phases.
            graph.DeliverNotifications();
            Link(m_Stopped, graph);
            return true;
        case kDirectorCommandDestroy:
            Unlink(graph);
            graph.PreparePass(kPlayableEvaluateGraphDestroy, 0, 0, false, 0.0);
            // Delivered before the playables go. The record is freed last, so the reference must
            // not be used after the next two calls; returning true makes the lists drop their
            // pointers to it.
            graph.DeliverNotifications();
            graph.DestroyAllPlayables();
            DestroyGraphRecord(graph);
            return true;
        case kDirectorCommandRecomputeJobEligibility:
            return graph.RecomputeJobEligibility();
        case kDirectorCommandClearJobEligibility:
            graph.m_Flags &= ~kPlayableGraphJobEligible;
            return true;
        case kDirectorCommandDeletePending:
            graph.DeletePendingPlayables();
            return false;
        default:
            return false;
    }
}

// Counterpart of the placement new in CreateGraph: the destructor is called by hand and the memory
// goes back under the same label. The caller has to unlink the graph first.
void DirectorManager::DestroyGraphRecord(PlayableGraph& graph)
{
    graph.~PlayableGraph();
    FreeMemory(&graph, kMemDirector);
}

// Appends at the end, so the list keeps the order in which graphs entered it. The graph must be in
// no list, since its links are overwritten without a look at their old values.
void DirectorManager::Link(DirectorGraphList& list, PlayableGraph& graph)
{
    graph.m_List = &list;
    graph.m_PreviousInList = list.last;
    graph.m_NextInList = nullptr;
    if (list.last)
        list.last->m_NextInList = &graph;
    else
        list.first = &graph;
    list.last = &graph;
    ++list.count;
}

// Takes the graph out in constant time through its own links. A graph in no list is left alone,
// and clearing the links afterwards makes a repeated call harmless.
void DirectorManager::Unlink(PlayableGraph& graph)
{
    DirectorGraphList* list = graph.m_List;
    if (!list)
        return;
    if (graph.m_PreviousInList)
        graph.m_PreviousInList->m_NextInList = graph.m_NextInList;
    else
        list->first = graph.m_NextInList;
    if (graph.m_NextInList)
        graph.m_NextInList->m_PreviousInList = graph.m_PreviousInList;
    else
        list->last = graph.m_PreviousInList;
    --list->count;
    graph.m_List = nullptr;
    graph.m_PreviousInList = nullptr;
    graph.m_NextInList = nullptr;
}

bool DirectorManager::IsInPlayingList(const PlayableGraph& graph) const
{
    return graph.m_List == &m_Playing;
}

bool DirectorManager::IsInStoppedList(const PlayableGraph& graph) const
{
    return graph.m_List == &m_Stopped;
}

uint32_t DirectorManager::GetJobGraphCount(uint32_t phase) const
{
    return phase < kDirectorPhaseCount ? static_cast<uint32_t>(m_JobGraphs[phase].size()) : 0;
}

uint32_t DirectorManager::GetMainThreadGraphCount(uint32_t phase) const
{
    return phase < kDirectorPhaseCount ? static_cast<uint32_t>(m_MainThreadGraphs[phase].size()) : 0;
}

// Tells the playables of playing graphs; stopped graphs hear nothing. On resume the clocks start
// over, so the time spent paused is not taken for drift between the game's and the audio clock's
// positions.
void DirectorManager::OnApplicationPause(bool paused)
{
    m_ApplicationPaused = paused ? 1 : 0;
    for (PlayableGraph* graph = m_Playing.first; graph; graph = graph->m_NextInList)
    {
        for (Playable* playable = graph->GetFirstPlayable(); playable; playable = PlayableGraph::GetNextPlayable(*playable))
            playable->OnApplicationPause(paused);
    }
    if (!paused)
        ResetClocks();
}

// Counts the record as created but not as in use; AcquirePortRecord does the latter, which lets
// RefillPortRecords make spare records with the same method.
PlayablePortRecord* DirectorManager::CreatePortRecord(uint32_t capacityClass)
{
    void* memory = AllocateMemory(sizeof(PlayablePortRecord), 16, kMemDirector, 0, kSourceFile, __LINE__);
    PlayablePortRecord* record = new (memory) PlayablePortRecord(static_cast<int32_t>(capacityClass));
    AtomicAdd(m_PortRecords[capacityClass].created, 1);
    return record;
}

// Takes a spare record of the class or makes one on the spot. The class indexes the pool array
// directly, so it must be a valid one.
PlayablePortRecord* DirectorManager::AcquirePortRecord(int32_t capacityClass)
{
    PortRecordPool& pool = m_PortRecords[capacityClass];
    PlayablePortRecord* record = static_cast<PlayablePortRecord*>(pool.free->Pop());
    if (!record)
    {
        record = CreatePortRecord(static_cast<uint32_t>(capacityClass));
        uint32_t expected = 0;
        // Notes that a pool ran dry so that the next frame sample refills it. The exchange writes
        // only when the flag is 0, so a burst of misses sets it once.
        __atomic_compare_exchange_n(&m_PortRecordRefillNeeded, &expected, 1u, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    }
    AtomicAdd(pool.inUse, 1);
    // A pooled record still carries the ports of its last user, as ReleasePortRecord does not
    // clear them.
    record->m_Inputs.clear();
    record->m_Outputs.clear();
    return record;
}

void DirectorManager::ReleasePortRecord(PlayablePortRecord* record)
{
    PortRecordPool& pool = m_PortRecords[record->m_CapacityClass];
    AtomicAdd(pool.inUse, -1);
    pool.free->Push(record);
}

// Returns the record to use from now on. Below the top class that is a different one: the ports
// are copied to a record of the next class and the old one goes back to its pool, so callers must
// replace their pointer. At the top class the same record doubles its capacity in place.
PlayablePortRecord* DirectorManager::GrowPortRecord(PlayablePortRecord* record)
{
    if (record->m_CapacityClass >= PlayablePortRecord::kMaxCapacityClass)
    {
        const size_t capacity = record->GetCapacity() * 2;
        record->m_Inputs.reserve(capacity, true);
        record->m_Outputs.reserve(capacity, true);
        return record;
    }
    PlayablePortRecord* grown = AcquirePortRecord(record->m_CapacityClass + 1);
    grown->m_Inputs.insert(grown->m_Inputs.end(), record->m_Inputs.data(), record->m_Inputs.size());
    grown->m_Outputs.insert(grown->m_Outputs.end(), record->m_Outputs.data(), record->m_Outputs.size());
    ReleasePortRecord(record);
    return grown;
}

uint32_t DirectorManager::GetPortRecordsCreated(uint32_t capacityClass) const
{
    return capacityClass < kPortRecordClassCount ? AtomicLoad(m_PortRecords[capacityClass].created) : 0;
}

uint32_t DirectorManager::GetPortRecordsInUse(uint32_t capacityClass) const
{
    return capacityClass < kPortRecordClassCount ? AtomicLoad(m_PortRecords[capacityClass].inUse) : 0;
}

// Stocks the pools that ran empty, in proportion to the records made so far, so that later
// requests find spares. Classes never used are passed over, as are pools that have got records
// back since.
void DirectorManager::RefillPortRecords()
{
    if (!__atomic_load_n(&m_PortRecordRefillNeeded, __ATOMIC_RELAXED))
        return;
    for (uint32_t capacityClass = 0; capacityClass < kPortRecordClassCount; ++capacityClass)
    {
        PortRecordPool& pool = m_PortRecords[capacityClass];
        const uint32_t created = AtomicLoad(pool.created);
        if (created == 0 || !pool.free->IsEmpty())
            continue;
        // The count is fixed before the loop, because creating records raises the created number.
        // It is rounded down: with a growth of 0.5, for instance, 5 created records give 2 more,
        // and a single one gives none.
        const uint32_t count = static_cast<uint32_t>(m_PortRecordGrowth * static_cast<float>(created));
        for (uint32_t i = 0; i < count; ++i)
            pool.free->Push(CreatePortRecord(capacityClass));
    }
    __atomic_store_n(&m_PortRecordRefillNeeded, 0u, __ATOMIC_RELAXED);
}

PlayableNode* DirectorManager::CreateNode()
{
    void* memory = AllocateMemory(sizeof(PlayableNode), 16, kMemDirector, 0, kSourceFile, __LINE__);
    PlayableNode* node = new (memory) PlayableNode();
    node->Link(nullptr);
    node->ClearData();
    node->m_Version = 2;
    node->m_Target = nullptr;
    return node;
}

PlayableNode* DirectorManager::AcquireNode(AtomicStack& pool)
{
    if (AtomicNode* node = pool.Pop())
        return static_cast<PlayableNode*>(node);
    return CreateNode();
}

// Raises the version before the node is offered again. A handle kept from version 2 meets version
// 4 once the node is reused, so it fails instead of naming the new owner's object.
void DirectorManager::ReleaseNode(AtomicStack& pool, PlayableNode* node)
{
    node->m_Version += 2;
    node->m_Target = nullptr;
    pool.Push(node);
}

PlayableNode* DirectorManager::AcquirePlayableNode()
{
    return AcquireNode(*m_PlayableNodes);
}

PlayableNode* DirectorManager::AcquireGraphNode()
{
    return AcquireNode(*m_GraphNodes);
}

PlayableNode* DirectorManager::AcquireOutputNode()
{
    return AcquireNode(*m_OutputNodes);
}

void DirectorManager::ReleasePlayableNode(PlayableNode* node)
{
    ReleaseNode(*m_PlayableNodes, node);
}

void DirectorManager::ReleaseGraphNode(PlayableNode* node)
{
    ReleaseNode(*m_GraphNodes, node);
}

void DirectorManager::ReleaseOutputNode(PlayableNode* node)
{
    ReleaseNode(*m_OutputNodes, node);
}

void DirectorManager::AddDeferredEvaluation(const HPlayableGraph& handle)
{
    // The list stores handles and not pointers, because the graph may be destroyed before the
    // evaluations run.
    if (PlayableGraph* graph = handle.GetTarget())
    {
        graph->RequestDeferredEvaluation();
        m_DeferredEvaluations.push_back(handle);
    }
}

void DirectorManager::AddDeferredNotification(const HPlayableGraph& handle)
{
    if (handle.IsValid())
        m_DeferredNotifications.push_back(handle);
}

// Sorts the playing graphs by phase and by whether workers may prepare them, in playing order. The
// entries are plain pointers, which is why each command that moves or frees a graph marks these
// lists stale.
void DirectorManager::RebuildWorkLists()
{
    for (uint32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_JobGraphs[phase].clear();
        m_MainThreadGraphs[phase].clear();
    }
    for (PlayableGraph* graph = m_Playing.first; graph; graph = graph->m_NextInList)
    {
        // A graph with a phase out of range is run in phase 2, the regular update.
        const uint32_t phase = graph->GetPhase() < kDirectorPhaseCount ? graph->GetPhase() : 2;
        // The entry's clock is a placeholder; PrepareGraphs copies the phase's real clock into the
        // job entries before they run.
        dynamic_array<WorkEntry>& list = graph->IsJobEligible() ? m_JobGraphs[phase] : m_MainThreadGraphs[phase];
        list.push_back(WorkEntry{DirectorClock(), graph});
    }
    m_WorkListsStale = 0;
}

// Gathers, for each phase, which processor functions want which outputs, so that a processor is
// called once with all its outputs instead of once per output. Graphs with a cycle contribute
// nothing, as RunPhase does not flush their outputs either.
void DirectorManager::RebuildProcessorLists()
{
    dynamic_array<PlayableOutputProcessorEntry> collected(kMemTempAlloc);
    struct Arrival
    {
        PlayableOutputProcessor function;
        PlayableOutput* output;
    };
    dynamic_array<Arrival> arrivals[kDirectorPhaseCount] = {
        dynamic_array<Arrival>(kMemTempAlloc), dynamic_array<Arrival>(kMemTempAlloc), dynamic_array<Arrival>(kMemTempAlloc),
        dynamic_array<Arrival>(kMemTempAlloc), dynamic_array<Arrival>(kMemTempAlloc), dynamic_array<Arrival>(kMemTempAlloc),
        dynamic_array<Arrival>(kMemTempAlloc)};
    for (PlayableGraph* graph = m_Playing.first; graph; graph = graph->m_NextInList)
    {
        if (graph->HasCycle())
            continue;
        for (uint32_t i = 0; i < graph->GetOutputCount(); ++i)
        {
            PlayableOutput* output = graph->GetOutput(i);
            collected.clear();
            output->CollectProcessors(collected);
            for (const PlayableOutputProcessorEntry& entry : collected)
            {
                if (entry.function && entry.phase < kDirectorPhaseCount)
                    arrivals[entry.phase].push_back(Arrival{entry.function, output});
            }
        }
    }
    // One entry per function, in the order the functions first arrived,
    // with its outputs in arrival order.
    for (uint32_t phase = 0; phase < kDirectorPhaseCount; ++phase)
    {
        m_Processors[phase].clear();
        m_ProcessorOutputs[phase].clear();
        dynamic_array<Arrival>& list = arrivals[phase];
        for (size_t i = 0; i < list.size(); ++i)
        {
            // With arrivals (A, o1), (B, o2), (A, o3), the first round collects o1 and o3 for A
            // and blanks both entries, the second collects o2 for B, and the third finds a blank
            // and moves on. The outputs become o1, o3, o2 with the entries A at 0 with count 2 and
            // B at 2 with count 1.
            const PlayableOutputProcessor function = list[i].function;
            if (!function)
                continue;
            const uint32_t first = static_cast<uint32_t>(m_ProcessorOutputs[phase].size());
            for (size_t j = i; j < list.size(); ++j)
            {
                if (list[j].function != function)
                    continue;
                m_ProcessorOutputs[phase].push_back(list[j].output);
                list[j].function = nullptr;
            }
            m_Processors[phase].push_back(ProcessorEntry{function, first, static_cast<uint32_t>(m_ProcessorOutputs[phase].size()) - first});
        }
    }
    m_ProcessorListsStale = 0;
}

// Prepares one block of job graphs. The phase and the ranges come from the manager's members, so
// they must not change until every block is done; PrepareGraphs waits on the fence for that
// reason.
void DirectorManager::PrepareJob(void* userData, uint32_t index)
{
    DirectorManager& manager = *static_cast<DirectorManager*>(userData);
    const BlockRange& range = manager.m_JobRanges[index];
    const dynamic_array<WorkEntry>& jobs = manager.m_JobGraphs[manager.m_JobPhase];
    const PlayableGraph::PassBatchScope passes;
    for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
        PrepareWithClock(*jobs[i].graph, jobs[i].clock, true);
}

void DirectorManager::PrepareGraphs(uint32_t phase)
{
    if (m_WorkListsStale)
        RebuildWorkLists();
    // The fixed phases have their own clock because the fixed update advances by its own step.
    const DirectorClock& clock = phase < 2 ? m_FixedClock : m_FrameClock;
    dynamic_array<WorkEntry>& jobs = m_JobGraphs[phase];
    if (!jobs.empty())
    {
        for (WorkEntry& entry : jobs)
            entry.clock = clock;
        m_JobPhase = phase;
        // The graphs go to the workers in blocks, each graph prepared by one
        // thread: a job per graph would cost more than most graphs' pass.
        const uint32_t blocks = static_cast<uint32_t>(SplitIntoBlockRangesForWorkers(m_JobRanges, jobs.size(), kGraphsPerJobBlock));
        if (GetJobQueue() && blocks > 1)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &PrepareJob, this, blocks, nullptr);
            // Waiting here keeps the main-thread graphs from overlapping with the workers, and
            // lets RunPhase flush outputs knowing that the passes are finished.
            SyncFence(fence);
        }
        else
        {
            // Without workers the job's iterations run here, as a worker would run them.
            for (uint32_t i = 0; i < blocks; ++i)
                PrepareJob(this, i);
        }
    }
    if (m_MainThreadGraphs[phase].empty())
        return;
    const PlayableGraph::PassBatchScope passes;
    for (const WorkEntry& entry : m_MainThreadGraphs[phase])
        PrepareWithClock(*entry.graph, clock, false);
}

void DirectorManager::RunPhase(uint32_t phase)
{
    if (phase >= kDirectorPhaseCount)
        return;
    // Drained first so that graphs played, stopped or destroyed since the last phase are already
    // reflected in the lists that the preparation walks.
    DrainCommands();
    PrepareGraphs(phase);
    for (dynamic_array<WorkEntry>* list : {&m_JobGraphs[phase], &m_MainThreadGraphs[phase]})
    {
        for (const WorkEntry& entry : *list)
        {
            PlayableGraph& graph = *entry.graph;
            // A graph whose outputs changed their processors raises this flag itself, without a
            // command, so it is looked for after the passes and before the processors are called.
            if (graph.GetFlags() & kPlayableGraphProcessListsStale)
                m_ProcessorListsStale = 1;
            if (!graph.HasCycle())
                graph.FlushOutputs();
        }
    }
    if (m_ProcessorListsStale)
        RebuildProcessorLists();
    for (size_t i = 0; i < m_Processors[phase].size(); ++i)
    {
        // Copied so that no reference into the list is held while the processor runs.
        const ProcessorEntry entry = m_Processors[phase][i];
        entry.function(m_ProcessorOutputs[phase].data() + entry.first, entry.count);
    }
}

void DirectorManager::RunDeferredEvaluations()
{
    dynamic_array<HPlayableGraph> evaluations(kMemDirector);
    // Swapped out before the walk: an evaluation may request another one, which then goes into the
    // emptied member list and waits for the next call instead of growing the list under the loop.
    evaluations.swap(m_DeferredEvaluations);
    for (const HPlayableGraph& handle : evaluations)
    {
        PlayableGraph* graph = handle.GetTarget();
        // The graph may be gone, or its request may have been withdrawn or met since it was
        // queued.
        if (!graph || !(graph->GetFlags() & kPlayableGraphDeferredEvaluation))
            continue;
        const bool dspClock = graph->GetTimeUpdateMode() == kPlayableGraphTimeDSPClock;
        // The evaluation uses the current sample position with a delta of zero, so it does not
        // count the frame's time a second time.
        graph->Evaluate(dspClock ? m_FrameClock.audioSamplePosition : m_FrameClock.gameSamplePosition,
                        static_cast<int32_t>(m_FrameClock.sampleRate), 0.0);
    }
    evaluations.clear();
    // Hands the emptied buffer back for reuse, unless new requests have arrived, which the swap
    // would throw away.
    if (m_DeferredEvaluations.empty())
        m_DeferredEvaluations.swap(evaluations);
    // Applies commands posted by the evaluations before notifications go out. A graph destroyed
    // here delivers its own during the destroy command, and its handle in the list below then
    // fails.
    DrainCommands();
    dynamic_array<HPlayableGraph> notifications(kMemDirector);
    notifications.swap(m_DeferredNotifications);
    for (const HPlayableGraph& handle : notifications)
    {
        if (PlayableGraph* graph = handle.GetTarget())
            graph->DeliverNotifications();
    }
    notifications.clear();
    if (m_DeferredNotifications.empty())
        m_DeferredNotifications.swap(notifications);
    DrainCommands();
}

void DirectorManager::SampleFrameTime(float deltaTime, float unscaledDeltaTime)
{
    RefillPortRecords();
    m_FrameClock.deltaTime = deltaTime;
    m_FrameClock.unscaledDeltaTime = unscaledDeltaTime;
    // Comes before the deltas are zeroed below, so the audio clock still advances by the real
    // frame time after a time reset.
    UpdateAudioClock(m_FrameClock, unscaledDeltaTime);
    if (m_ResetDeltas)
    {
        m_FrameClock.deltaTime = 0.0f;
        m_FrameClock.unscaledDeltaTime = 0.0f;
        m_ResetDeltas = 0;
    }
    if (m_WorkListsStale)
        RebuildWorkLists();
    // Each playing graph of the frame phases gets one new frame ID per frame. The fixed phases are
    // left to SampleFixedTime, which may run a different number of times.
    for (uint32_t phase = 2; phase < kDirectorPhaseCount; ++phase)
    {
        for (WorkEntry& entry : m_JobGraphs[phase])
            entry.graph->AdvanceFrameID();
        for (WorkEntry& entry : m_MainThreadGraphs[phase])
            entry.graph->AdvanceFrameID();
    }
}

void DirectorManager::SampleFixedTime(float fixedDeltaTime, float unscaledDeltaTime)
{
    m_FixedClock.deltaTime = fixedDeltaTime;
    m_FixedClock.unscaledDeltaTime = unscaledDeltaTime;
    if (m_WorkListsStale)
        RebuildWorkLists();
    for (uint32_t phase = 0; phase < 2; ++phase)
    {
        for (WorkEntry& entry : m_JobGraphs[phase])
            entry.graph->AdvanceFrameID();
        for (WorkEntry& entry : m_MainThreadGraphs[phase])
            entry.graph->AdvanceFrameID();
    }
}

// Advances two sample positions by the unscaled frame time. The game position jumps to the audio
// clock when it strays too far; the audio position is steered towards it gradually, so that
// audio-timed graphs move smoothly although the clock is read just once a frame.
void DirectorManager::UpdateAudioClock(DirectorClock& clock, float unscaledDeltaTime)
{
    IAudio* audio = GetIAudio();
    if (!audio)
    {
        ResetClock(clock);
        return;
    }
    // Rate and buffer length are asked for until they are known and then kept until the clock is
    // reset.
    if (clock.sampleRate == 0)
        clock.sampleRate = audio->GetOutputSampleRate();
    if (clock.bufferLength == 0)
        clock.bufferLength = audio->GetDSPBufferLength();
    const uint64_t reading = audio->GetDSPClock();
    if (clock.lastAudioClock == 0)
        clock.lastAudioClock = reading;

    const double u = unscaledDeltaTime;
    double samples = static_cast<double>(clock.sampleRate) * u;
    AdvanceSamplePosition(clock.gameSamplePosition, clock.gameSampleFraction, samples);
    const uint64_t apart = clock.gameSamplePosition > reading ? clock.gameSamplePosition - reading : reading - clock.gameSamplePosition;
    // With a buffer of 1024 samples, the game position may be up to 2048 away from the audio clock
    // before it snaps to it.
    if (apart > 2 * static_cast<uint64_t>(clock.bufferLength))
    {
        clock.gameSamplePosition = reading;
        clock.gameSampleFraction = 0.0;
    }
    // Zero means not started: the position begins at the reading and this first update adds no
    // time.
    if (clock.audioSamplePosition == 0)
    {
        clock.audioSampleFraction = 0.0;
        clock.drift = 0.0;
        clock.audioSamplePosition = reading;
        samples = 0.0;
    }
    // An unchanged reading says nothing new about the drift, so the old value stands until the
    // clock moves.
    if (reading != clock.lastAudioClock)
    {
        // The positions are compared as 32-bit sample counts, which wrap.
        const int32_t difference = static_cast<int32_t>(reading - clock.audioSamplePosition);
        // Averages the old drift with the new difference to damp jitter: a drift of 400 and a
        // difference of 800 give 600. A positive drift means the audio clock is ahead.
        clock.drift = clock.drift * 0.5 + static_cast<double>(difference) * 0.5;
    }
    // Drifts of up to half a buffer are tolerated. At 48000 Hz, a buffer of 1024, a drift of 600
    // and a 0.02 second frame, 600 exceeds 512, so the correction is 600 * 0.02 * 0.5 = 6 samples
    // and the advance 966 instead of 960.
    const double correction = std::fabs(clock.drift) > static_cast<double>(clock.bufferLength / 2) ? clock.drift * u * 0.5 : 0.0;
    // Clamped at zero so that a large negative correction holds the audio position still and does
    // not move it backwards.
    const double advance = std::max(samples + correction, 0.0);
    AdvanceSamplePosition(clock.audioSamplePosition, clock.audioSampleFraction, advance);
    // An audio module that reports no rate yet gives no audio time.
    clock.audioDeltaTime = clock.sampleRate ? static_cast<float>(advance / clock.sampleRate) : 0.0f;
    clock.lastAudioClock = reading;
}

void DirectorManager::ResetClocks()
{
    ResetClock(m_FrameClock);
    ResetClock(m_FixedClock);
}

// Besides restarting the clocks, asks the next frame sample to report zero deltas, so the jump in
// time does not reach the graphs as one large step.
void DirectorManager::OnTimeReset()
{
    m_ResetDeltas = 1;
    ResetClocks();
}

void DirectorManager::ClearScriptCallbackCache()
{
    m_ScriptCallbacks.ClearCallbackCache();
}
