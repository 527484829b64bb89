/*
 * Turns each public request into a small command record that either runs on the spot or is queued
 * for a single worker thread. Public methods fill the record and pass it to Request; WorkerLoop
 * takes queued records in batches, and Run applies them to the lists of systems, probe sets and
 * lights. Two sorted identifier lists belong to the requesting side and answer add and hold
 * questions without a lock, while the solver lists belong to whichever thread currently executes
 * Run. Only the queue itself is guarded by the mutex. Stop must join the worker before the caller
 * may touch the solver lists again.
 */
#include "Platform/GI/GIUpdateManager.h"
#include <algorithm>
#include "Platform/GI/GIAllocation.h"
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GINullSolutionSpace.h"
#include "Platform/GI/GIProbeSet.h"
#include "Platform/GI/GIThreadGroup.h"
#include "Platform/GI/GIUpdateManagerCommands.h"

namespace
{
const char* const kGICommandTag = "GICommand";
const char* const kGISystemTag = "GISystem";
const char* const kGISolutionSpaceTag = "GISolutionSpace";
const char* const kGIProbeSetTag = "GIProbeSet";
const char* const kGIThreadGroupTag = "GIThreadGroup";

// A system of the plain solver: its output goes to its textures, nothing else.
class GIPlainSystem : public GISystemBase
{
public:
    void UpdateTextures() override
    {
        // The space can be null here, because a kReleaseSolutionSpace command detaches it while
        // the system stays in the list.
        GISolutionSpace* space = GetSolutionSpace();
        if (space && space->HasNewOutput())
            space->HandOutput();
    }
};

// Orders by the first 64-bit word and looks at the second only on a tie, so {1, 9} comes before
// {2, 0}. The sorted identifier lists depend on every search and insert using this same order.
bool GIIdentifierLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

// Binary search, so the list must already be sorted by GIIdentifierLess. An empty list gives end()
// and therefore false.
bool ContainsIdentifier(const dynamic_array<Hash128>& sorted, const Hash128& identifier)
{
    const Hash128* at = std::lower_bound(sorted.begin(), sorted.end(), identifier, GIIdentifierLess);
    return at != sorted.end() && *at == identifier;
}

// False when it was there already.
bool InsertIdentifier(dynamic_array<Hash128>& sorted, const Hash128& identifier)
{
    Hash128* at = std::lower_bound(sorted.begin(), sorted.end(), identifier, GIIdentifierLess);
    if (at != sorted.end() && *at == identifier)
        return false;
    // The lower bound is the first entry not less than the new one, so inserting there keeps the
    // list sorted without another sort.
    sorted.insert(at, identifier);
    return true;
}

// An identifier that is not in the list is ignored, so a removal may be requested for something
// never added.
void EraseIdentifier(dynamic_array<Hash128>& sorted, const Hash128& identifier)
{
    Hash128* at = std::lower_bound(sorted.begin(), sorted.end(), identifier, GIIdentifierLess);
    if (at != sorted.end() && *at == identifier)
        sorted.erase(at);
}

// The mean colour of 6 × resolution² RGBA texels.
void GIEnvironmentMean(uint32_t resolution, const float* texels, float mean[3])
{
    // Widening before the first multiplication keeps the product in 64 bits: a resolution of 32768
    // gives 6442450944 texels, more than 32 bits can hold.
    const uint64_t count = uint64_t(6) * resolution * resolution;
    // Summed in double because a float total over millions of texels would grow too large to
    // register small additions.
    double sums[3] = {0.0, 0.0, 0.0};
    // Four floats per texel with the alpha skipped: at resolution 1 there are 6 texels, and the
    // last blue value read is index 5 * 4 + 2 = 22. A null pointer ends the loop before any read.
    for (uint64_t texel = 0; texels && texel < count; ++texel)
        for (int channel = 0; channel < 3; ++channel)
            sums[channel] += texels[texel * 4 + uint64_t(channel)];
    // A zero resolution or null texels give black instead of a division by zero.
    for (int channel = 0; channel < 3; ++channel)
        mean[channel] = count && texels ? float(sums[channel] / double(count)) : 0.0f;
}

template <class Item>
Item* FindGIItem(const dynamic_array<Item*>& items, const Hash128& identifier)
{
    for (Item* item : items)
        if (item->GetIdentifier() == identifier)
            return item;
    return nullptr;
}

// Removes the first match from the list without deleting it, so the caller becomes responsible for
// the object. The remaining items keep their order; null means nothing matched.
template <class Item>
Item* TakeGIItem(dynamic_array<Item*>& items, const Hash128& identifier)
{
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (items[i]->GetIdentifier() == identifier)
        {
            Item* item = items[i];
            items.erase(items.begin() + i);
            return item;
        }
    }
    return nullptr;
}
} // namespace

GIUpdateManager::GIUpdateManager(const GIUpdateManagerProperties& properties)
    : m_Properties(properties), m_RequestedSystems(kMemGI), m_RequestedProbeSets(kMemGI), m_Queue(kMemGI), m_Systems(kMemGI),
      m_ProbeSets(kMemGI), m_Lights(kMemGI)
{
    m_Worker.SetName("GIUpdateWorker");
}

// The order matters: Stop lets the worker finish the queue and leave the thread group, and only
// then may this thread free the lists the worker was using and delete the group.
GIUpdateManager::~GIUpdateManager()
{
    Stop();
    ReleaseEverything();
    GIDelete(m_Properties.m_ThreadGroup, kGIThreadGroupTag);
}

// Walks the solver lists without a lock, so the worker must have ended. A space still attached is
// freed along with its system here, whereas the remove command takes no such step and leaves
// spaces to ReleaseSolutionSpaces.
void GIUpdateManager::ReleaseEverything()
{
    for (GISystemBase* system : m_Systems)
    {
        GIDelete(system->GetSolutionSpace(), kGISolutionSpaceTag);
        // Cleared before the system is destroyed so that it never holds a pointer to the freed
        // space.
        system->SetSolutionSpace(nullptr);
        DestroySystem(system);
    }
    m_Systems.clear();
    for (GIProbeSet* probeSet : m_ProbeSets)
        GIDelete(probeSet, kGIProbeSetTag);
    m_ProbeSets.clear();
    m_Lights.clear();
}

GISystemBase* GIUpdateManager::CreateSystem()
{
    return GINew<GIPlainSystem>(kGISystemTag);
}

void GIUpdateManager::DestroySystem(GISystemBase* system)
{
    GIDelete(system, kGISystemTag);
}

// Without a worker the caller's own record runs before this returns. With one, the record is
// copied to the heap, since the caller's lives on its stack; pointers inside the copy still refer
// to the caller's objects.
void GIUpdateManager::Request(GICommand& command)
{
    if (!m_WorkerRunning)
    {
        Run(command);
        return;
    }
    GICommand* queued = GINew<GICommand>(kGICommandTag, command);
    if (!queued)
        return;
    {
        Mutex::AutoLock lock(m_QueueLock);
        m_Queue.push_back(queued);
    }
    // One signal per command, although the worker empties the whole queue on each wake. After
    // three quick requests the first wake may take all three, and the two later wakes then find an
    // empty queue and do nothing.
    m_WorkAvailable.Signal();
}

void GIUpdateManager::RequestFor(GICommandKind kind, const Hash128& identifier)
{
    GICommand command(kind);
    command.identifier = identifier;
    Request(command);
}

// Works because commands run in order: by the time the flush command signals, all earlier ones are
// done. Calling it from the worker would block forever, as the worker would be waiting for itself.
void GIUpdateManager::FlushAndWait()
{
    if (!m_WorkerRunning)
        return;
    // The queued copy carries the address of this local semaphore, so the function must not return
    // before the signal arrives.
    Semaphore done;
    GICommand command(GICommandKind::kFlush);
    command.done = &done;
    Request(command);
    done.WaitForSignal();
}

// A call made while busy is dropped, not postponed. With a limit of 1, a second call before the
// first step finishes does nothing; with a limit of 0 the manager counts as busy even when idle
// and no step ever runs.
void GIUpdateManager::UpdateStep()
{
    if (IsBusy())
        return;
    if (!m_WorkerRunning && !m_WorkerRefused)
        StartWorker();
    // Counted before the request, because Run subtracts it again and may do so at once, on this
    // thread or on the worker. Counting afterwards could let the total drop below zero.
    m_UnfinishedSteps.fetch_add(1, std::memory_order_acq_rel);
    GICommand command(GICommandKind::kStep);
    Request(command);
}

bool GIUpdateManager::IsBusy() const
{
    return m_UnfinishedSteps.load(std::memory_order_acquire) >= m_StepLimit.load(std::memory_order_acquire);
}

void GIUpdateManager::StartWorker()
{
    m_WorkerRunning = m_Worker.Run(&GIUpdateManager::WorkerMain, this, 0, -1, Thread::StartFailure::kCallerReports);
    // Its commands then run on the caller, as before a step: asked once, said once.
    m_WorkerRefused = !m_WorkerRunning;
    if (m_WorkerRefused)
        LogThreadStartFailure("Realtime GI steps run on the calling thread", m_Worker.GetStartError(), "Platform/GI/GIUpdateManager", __LINE__);
}

// The stop command is queued last, so earlier requests still run. A later UpdateStep may start the
// worker again, since stopping does not set m_WorkerRefused.
void GIUpdateManager::Stop()
{
    if (!m_WorkerRunning)
        return;
    GICommand command(GICommandKind::kStop);
    Request(command);
    m_Worker.WaitForExit(false);
    // Cleared only after the join. Clearing it earlier would make Request run the stop command on
    // the caller, and the worker would never see it.
    m_WorkerRunning = false;
}

void* GIUpdateManager::WorkerMain(void* userData)
{
    static_cast<GIUpdateManager*>(userData)->WorkerLoop();
    return nullptr;
}

void GIUpdateManager::WorkerLoop()
{
    // The group is started and stopped on the worker thread itself, and m_GroupStarted is true
    // only in between, and only if there is a group.
    if (m_Properties.m_ThreadGroup)
        m_Properties.m_ThreadGroup->Start();
    m_GroupStarted = m_Properties.m_ThreadGroup != nullptr;
    dynamic_array<GICommand*> taken(kMemGI);
    for (bool stopping = false; !stopping;)
    {
        m_WorkAvailable.WaitForSignal();
        {
            Mutex::AutoLock lock(m_QueueLock);
            // Swapping takes the whole batch in request order and leaves the queue an empty array,
            // so the lock is held briefly and requests can be added while commands run.
            taken.swap(m_Queue);
        }
        for (GICommand* command : taken)
        {
            // Only sets the flag, so whatever else is in this batch is still run and freed before
            // the loop ends.
            if (command->kind == GICommandKind::kStop)
                stopping = true;
            else
                Run(*command);
            GIDelete(command, kGICommandTag);
        }
        // Must be emptied before the next swap, or the queue would receive pointers to commands
        // already deleted.
        taken.clear();
    }
    m_GroupStarted = false;
    if (m_Properties.m_ThreadGroup)
        m_Properties.m_ThreadGroup->Stop();
}

// Reads the requesting side's list, so it is true as soon as AddSystem has returned, even if the
// worker has not yet put the system into m_Systems.
bool GIUpdateManager::HoldsSystem(const Hash128& identifier) const
{
    return ContainsIdentifier(m_RequestedSystems, identifier);
}

bool GIUpdateManager::HoldsProbeSet(const Hash128& identifier) const
{
    return ContainsIdentifier(m_RequestedProbeSets, identifier);
}

GISystemBase* GIUpdateManager::FindSystem(const Hash128& identifier) const
{
    return FindGIItem(m_Systems, identifier);
}

GIProbeSet* GIUpdateManager::FindProbeSet(const Hash128& identifier) const
{
    return FindGIItem(m_ProbeSets, identifier);
}

// Touches none of the manager's lists: the system remains the caller's until AddSystem accepts it,
// and then goes by the identifier read from the workspace.
GISystemBase* GIUpdateManager::AllocateSystem(const GIInputWorkspace* workspace, const GIVisibilityData* visibility, int32_t /*flags*/)
{
    Hash128 identifier;
    if (!workspace || !GetGIDataObjectIdentifier(*workspace, identifier))
        return nullptr;
    GISystemBase* system = CreateSystem();
    if (!system)
        return nullptr;
    system->SetIdentifier(identifier);
    system->SetInputs(workspace, visibility);
    system->SetSolveCounter(-1);
    return system;
}

void GIUpdateManager::DestroyUnaddedSystem(GISystemBase* system)
{
    DestroySystem(system);
}

GISolutionSpace* GIUpdateManager::AllocateSolutionSpace(const GIRadSystemCore* core, GIGpuTexture* irradiance, GIGpuTexture* directionality,
                                                        int32_t irradianceOutputFormat)
{
    if (!core)
        return nullptr;
    return GINew<GINullSolutionSpace>(kGISolutionSpaceTag, core->GetOutputWidth(), core->GetOutputHeight(), irradianceOutputFormat, irradiance,
                                      directionality);
}

// On true the manager owns the system. On false ownership stays with the caller, who gives it back
// through DestroyUnaddedSystem. The null test comes first because inserting the identifier reads
// the system.
bool GIUpdateManager::AddSystem(GISystemBase* system)
{
    if (!system || !InsertIdentifier(m_RequestedSystems, system->GetIdentifier()))
        return false;
    GICommand command(GICommandKind::kAddSystem);
    command.system = system;
    Request(command);
    return true;
}

// The identifier is free again at once, so a replacement can be added before the removal has run.
// Queue order ensures the old system leaves m_Systems before the new one enters.
void GIUpdateManager::RemoveSystem(const Hash128& identifier)
{
    EraseIdentifier(m_RequestedSystems, identifier);
    RequestFor(GICommandKind::kRemoveSystem, identifier);
}

// The array is read during this call and need not outlive it; a null array or a count of zero or
// less queues nothing.
void GIUpdateManager::ReleaseSolutionSpaces(GISolutionSpace* const* spaces, int32_t count)
{
    for (int32_t i = 0; spaces && i < count; ++i)
    {
        GICommand command(GICommandKind::kReleaseSolutionSpace);
        command.space = spaces[i];
        Request(command);
    }
}

GIProbeSet* GIUpdateManager::AllocateProbeSet(const GIRadProbeSetCore* core, int32_t /*flags*/, const void* positions, int32_t outputKind,
                                              float* destination, size_t destinationBytes)
{
    Hash128 identifier;
    if (!core || !GetGIDataObjectIdentifier(*core, identifier) || outputKind != kGIProbeOutputSH || !destination)
        return nullptr;
    // Dividing the size avoids an overflow that multiplying the probe count could cause. At 108
    // bytes per probe, 1079 bytes hold 9 records, so a core with 10 probes is refused.
    if (destinationBytes / kGIProbeRecordBytes < size_t(core->GetProbeCount()))
        return nullptr;
    GIProbeSet* probeSet = GINew<GIProbeSet>(kGIProbeSetTag, identifier, core->GetProbeCount(), positions, destination);
    if (probeSet)
        probeSet->SetSolveCounter(-1);
    return probeSet;
}

void GIUpdateManager::DestroyUnaddedProbeSet(GIProbeSet* probeSet)
{
    GIDelete(probeSet, kGIProbeSetTag);
}

bool GIUpdateManager::AddProbeSet(GIProbeSet* probeSet)
{
    if (!probeSet || !InsertIdentifier(m_RequestedProbeSets, probeSet->GetIdentifier()))
        return false;
    GICommand command(GICommandKind::kAddProbeSet);
    command.probeSet = probeSet;
    Request(command);
    return true;
}

void GIUpdateManager::RemoveProbeSet(const Hash128& identifier)
{
    EraseIdentifier(m_RequestedProbeSets, identifier);
    RequestFor(GICommandKind::kRemoveProbeSet, identifier);
}

void GIUpdateManager::RemoveLight(const Hash128& identifier)
{
    RequestFor(GICommandKind::kRemoveLight, identifier);
}

// The pointer refers into m_Lights, so a later light update or removal can move or overwrite what
// it points to. Use it before making further light requests.
const GILightCommand* GIUpdateManager::FindLight(const Hash128& identifier) const
{
    for (const GILightCommand& light : m_Lights)
        if (light.identifier == identifier)
            return &light;
    return nullptr;
}

void GIUpdateManager::UpdateLight(const GILightCommand& light)
{
    GICommand command(GICommandKind::kUpdateLight);
    command.light = light;
    Request(command);
}

void GIUpdateManager::SetWorkerProperties(const GIWorkerProperties& properties)
{
    // The limit takes effect immediately so that IsBusy on the requesting thread follows it, while
    // the other settings wait their turn in the queue.
    m_StepLimit.store(properties.maxQueuedSteps, std::memory_order_release);
    GICommand command(GICommandKind::kSetWorkerProperties);
    command.properties = properties;
    Request(command);
}

void GIUpdateManager::SetEnvironment(const Hash128& identifier, uint32_t resolution, const float* texels)
{
    GICommand command(GICommandKind::kSetEnvironment);
    command.identifier = identifier;
    // Reduced to three floats on the calling thread, so no pointer to the texels enters the queue
    // and the caller may free them after this returns.
    GIEnvironmentMean(resolution, texels, command.mean);
    Request(command);
}

void GIUpdateManager::SetEnvironmentWithoutData(const Hash128& identifier)
{
    RequestFor(GICommandKind::kEnvironmentWithoutData, identifier);
}

void GIUpdateManager::MarkAll()
{
    GICommand command(GICommandKind::kMarkAll);
    Request(command);
}

void GIUpdateManager::SetUpdateCounter(int32_t value)
{
    GICommand command(GICommandKind::kSetUpdateCounter);
    command.number = value;
    Request(command);
}

// The target travels as an identifier and is looked up when the command runs, so a system removed
// in the meantime is not reached through a stale pointer.
void GIUpdateManager::SetSystemParameter(const Hash128& target, GISystemParameterSetter setter, const Hash128& value)
{
    GICommand command(GICommandKind::kSetSystemParameter);
    command.identifier = target;
    command.systemSetter = setter;
    command.value = value;
    Request(command);
}

void GIUpdateManager::SetSystemAlbedoData(const Hash128& target, GISystemAlbedoSetter setter, const GISystemAlbedoData& value)
{
    GICommand command(GICommandKind::kSetSystemAlbedoData);
    command.identifier = target;
    command.albedoSetter = setter;
    command.albedo = value;
    Request(command);
}

void GIUpdateManager::SetProbeSetParameter(const Hash128& target, GIProbeSetParameterSetter setter, const Hash128& value)
{
    GICommand command(GICommandKind::kSetProbeSetParameter);
    command.identifier = target;
    command.probeSetSetter = setter;
    command.value = value;
    Request(command);
}

// Only the pointer is queued: the array must stay alive and untouched by the caller until the
// command has run.
void GIUpdateManager::CopyInputLighting(const Hash128& system, dynamic_array<float>* out)
{
    GICommand command(GICommandKind::kCopyInputLighting);
    command.identifier = system;
    command.out = out;
    Request(command);
}

// Executes on the worker while it runs and otherwise on the requesting thread, never on both at
// once, which is why the solver lists need no lock here.
void GIUpdateManager::Run(GICommand& command)
{
    switch (command.kind)
    {
        case GICommandKind::kAddSystem:
            m_Systems.push_back(command.system);
            break;
        case GICommandKind::kRemoveSystem:
            DestroySystem(TakeGIItem(m_Systems, command.identifier));
            break;
        case GICommandKind::kReleaseSolutionSpace:
            // Every system is checked, not just the first match, and detached before the space is
            // freed, so none is left pointing at it.
            for (GISystemBase* system : m_Systems)
                if (system->GetSolutionSpace() == command.space)
                    system->SetSolutionSpace(nullptr);
            GIDelete(command.space, kGISolutionSpaceTag);
            break;
        case GICommandKind::kAddProbeSet:
            m_ProbeSets.push_back(command.probeSet);
            break;
        case GICommandKind::kRemoveProbeSet:
            GIDelete(TakeGIItem(m_ProbeSets, command.identifier), kGIProbeSetTag);
            break;
        case GICommandKind::kRemoveLight:
        case GICommandKind::kUpdateLight:
        {
            // Refers into the command rather than into m_Lights, so it stays valid while entries
            // are erased below.
            const Hash128& identifier = command.kind == GICommandKind::kRemoveLight ? command.identifier : command.light.identifier;
            // The index steps back after an erase so that the entry moved into the gap is checked
            // too. At index 0 the unsigned value wraps to its maximum and the loop's increment
            // brings it back to 0. An update is thus an erase followed by an append, which moves
            // the light to the end.
            for (size_t i = 0; i < m_Lights.size(); ++i)
                if (m_Lights[i].identifier == identifier)
                    m_Lights.erase(m_Lights.begin() + i--);
            if (command.kind == GICommandKind::kUpdateLight)
                m_Lights.push_back(command.light);
            break;
        }
        case GICommandKind::kSetWorkerProperties:
            m_WorkerProperties = command.properties;
            break;
        case GICommandKind::kSetEnvironment:
        case GICommandKind::kEnvironmentWithoutData:
            m_EnvironmentIdentifier = command.identifier;
            m_HasEnvironment = command.kind == GICommandKind::kSetEnvironment;
            for (int channel = 0; channel < 3; ++channel)
                m_EnvironmentMean[channel] = command.mean[channel];
            break;
        case GICommandKind::kMarkAll:
            for (GISystemBase* system : m_Systems)
                system->SetMarked(true);
            for (GIProbeSet* probeSet : m_ProbeSets)
                probeSet->SetMarked(true);
            break;
        case GICommandKind::kSetUpdateCounter:
            for (GISystemBase* system : m_Systems)
                system->SetSolveCounter(command.number);
            for (GIProbeSet* probeSet : m_ProbeSets)
                probeSet->SetSolveCounter(command.number);
            break;
        case GICommandKind::kSetSystemParameter:
            if (GISystemBase* system = FindSystem(command.identifier))
                (system->*command.systemSetter)(command.value);
            break;
        case GICommandKind::kSetSystemAlbedoData:
            if (GISystemBase* system = FindSystem(command.identifier))
                (system->*command.albedoSetter)(command.albedo);
            break;
        case GICommandKind::kSetProbeSetParameter:
            if (GIProbeSet* probeSet = FindProbeSet(command.identifier))
                (probeSet->*command.probeSetSetter)(command.value);
            break;
        case GICommandKind::kCopyInputLighting:
            CopyInputLightingNow(command.identifier, command.out);
            break;
        case GICommandKind::kStep:
            RunStep();
            // Subtracted only after the step has finished, so IsBusy also counts the step being
            // solved and not just those waiting.
            m_UnfinishedSteps.fetch_sub(1, std::memory_order_acq_rel);
            m_CompletedSteps.fetch_add(1, std::memory_order_acq_rel);
            break;
        case GICommandKind::kFlush:
            command.done->Signal();
            break;
        // WorkerLoop handles this kind itself and does not pass it on to Run.
        case GICommandKind::kStop:
            break;
    }
}
