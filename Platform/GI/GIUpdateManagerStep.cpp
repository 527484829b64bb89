// One solve step of the null solver: the systems and probe sets due this
// step take the ambient light of their environment in the solver phase,
// spread over the thread group; the systems then hand their output on.
#include <atomic>
#include <cstring>
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GIProbeSet.h"
#include "Platform/GI/GIThreadGroup.h"
#include "Platform/GI/GIUpdateManager.h"

namespace
{
const char* const kGIPhaseLabels[] = {"GI Input Lighting", "GI Solvers", "GI Dynamic Object Interpolation"};
constexpr int kGISolverPhase = 1;

struct GISolveItem
{
    GISystemBase* system = nullptr;
    GIProbeSet* probeSet = nullptr;
    float ambient[3] = {0.0f, 0.0f, 0.0f};
};

// Whether the item is solved this step: marked, or solves left; a positive
// counter goes down by one.
template <class Item>
bool TakeDueGISolve(Item& item)
{
    const bool marked = item.IsMarked();
    item.SetMarked(false);
    const int32_t counter = item.GetSolveCounter();
    if (counter > 0)
        item.SetSolveCounter(counter - 1);
    return marked || counter != 0;
}

// Coefficient 0 of each channel carries the ambient; the other eight are zero.
void WriteGIProbeOutput(GIProbeSet& probeSet, const float ambient[3])
{
    float* records = probeSet.GetOutput();
    for (int32_t probe = 0; probe < probeSet.GetProbeCount(); ++probe)
    {
        float* record = records + size_t(probe) * kGIProbeCoefficientFloats;
        std::memset(record, 0, kGIProbeRecordBytes);
        for (int channel = 0; channel < 3; ++channel)
            record[channel * (kGIProbeCoefficientFloats / 3)] = ambient[channel];
    }
    probeSet.AdvanceUpdateCounter();
}

// Gives each item to exactly one of the group's threads.
class GISolveProcessor : public GITaskProcessor
{
public:
    explicit GISolveProcessor(dynamic_array<GISolveItem>& items) : m_Items(items) {}
    bool ExecuteTask(int32_t /*threadIndex*/) override
    {
        const size_t index = m_Next.fetch_add(1, std::memory_order_acq_rel);
        if (index >= m_Items.size())
            return false;
        GISolveItem& item = m_Items[index];
        if (item.system)
        {
            if (GISolutionSpace* space = item.system->GetSolutionSpace())
                space->TakeSolution(item.ambient);
        }
        else
            WriteGIProbeOutput(*item.probeSet, item.ambient);
        return true;
    }

private:
    dynamic_array<GISolveItem>& m_Items;
    std::atomic<size_t> m_Next{0};
};

// The phases the null solver has nothing to do in.
class GIIdleProcessor : public GITaskProcessor
{
public:
    bool ExecuteTask(int32_t /*threadIndex*/) override { return false; }
};
} // namespace

void GIUpdateManager::AmbientOf(const Hash128& environment, float rgb[3]) const
{
    const bool lit = m_HasEnvironment && environment == m_EnvironmentIdentifier;
    for (int channel = 0; channel < 3; ++channel)
        rgb[channel] = lit ? m_EnvironmentMean[channel] : 0.0f;
}

void GIUpdateManager::RunStep()
{
    dynamic_array<GISolveItem> items(kMemGI);
    for (GISystemBase* system : m_Systems)
    {
        if (!system->GetSolutionSpace() || !TakeDueGISolve(*system))
            continue;
        GISolveItem& item = items.emplace_back();
        item.system = system;
        AmbientOf(system->GetEnvironment(), item.ambient);
    }
    for (GIProbeSet* probeSet : m_ProbeSets)
    {
        if (!TakeDueGISolve(*probeSet))
            continue;
        GISolveItem& item = items.emplace_back();
        item.probeSet = probeSet;
        AmbientOf(probeSet->GetEnvironment(), item.ambient);
    }

    GIThreadGroup* group = m_GroupStarted ? m_Properties.m_ThreadGroup : nullptr;
    const int32_t threadCount = group ? group->GetNumThreads() : 1;
    dynamic_array<GITaskRecord> tasks(kMemGI);
    tasks.resize(size_t(threadCount > 0 ? threadCount : 0));
    for (int phase = 0; phase < int(sizeof(kGIPhaseLabels) / sizeof(kGIPhaseLabels[0])); ++phase)
    {
        GISolveProcessor solver(items);
        GIIdleProcessor idle;
        for (int32_t thread = 0; thread < threadCount; ++thread)
            tasks[size_t(thread)] = GITaskRecord{phase == kGISolverPhase ? static_cast<GITaskProcessor*>(&solver) : &idle,
                                                 m_Properties.m_Limiter, thread};
        if (group)
            group->Execute(tasks.data(), kGIPhaseLabels[phase]);
        else
            RunGITask(tasks[0]);
    }

    for (const GISolveItem& item : items)
        if (item.system)
            item.system->UpdateTextures();
}

void GIUpdateManager::CopyInputLightingNow(const Hash128& identifier, dynamic_array<float>* out) const
{
    const GISystemBase* system = FindSystem(identifier);
    if (!out || !system)
        return;
    const GIInputWorkspace* workspace = system->GetInputWorkspace();
    const size_t points = workspace ? size_t(workspace->firstParameter) : 0;
    float ambient[3];
    AmbientOf(system->GetEnvironment(), ambient);
    out->resize_uninitialized(points * 4);
    for (size_t point = 0; point < points; ++point)
    {
        float* value = out->data() + point * 4;
        value[0] = ambient[0];
        value[1] = ambient[1];
        value[2] = ambient[2];
        value[3] = 1.0f;
    }
}
